/*
 * Drives a serial barcode terminal: downloads its scan file, erases it there, sets its clock and
 * starts its program. The two top-level sequences open the link through the same helper, send one
 * request at a time through the TLiaisonTerminal interface and destroy the handle when done.
 * Behind that interface, the serial link packs a request into a checksummed frame and waits for
 * the answer, while the simulated link hands the same command letters straight to an in-memory
 * terminal. Statuses follow no single convention: 1 means success for some commands and failure
 * for others, so each result has to be tested against its own values.
 */
#include "absences/TerminalScanner.h"

#include "absences/ReglagesScanner.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QSerialPort>
#include <QSettings>
#include <QThread>

namespace {

constexpr char kStxTerminal = 0x02;
constexpr char kEtxTerminal = 0x03;

// XOR of the bytes given; the writer and the reader both pass address to data, so STX, ETX and the
// sum itself stay out of it.
quint8 SommeTrameTerminal(const QByteArray &octets)
{
    quint8 s = 0;
    for (char c : octets)
        s ^= static_cast<quint8>(c);
    return s;
}

TFabriqueLiaisonTerminal &FabriqueLiaisonTerminal()
{
    // Built on first use, so a factory can be set during static initialisation too; the reference
    // returned lets the setter replace it in place.
    static TFabriqueLiaisonTerminal fabrique;
    return fabrique;
}

void StatutTerminal(const TSuiviScan &suivi, const QString &texte)
{
    // Both callbacks are optional, and calling an empty std::function would throw. Messages are
    // processed after the text is set, so that the window can show it before the blocking call
    // that follows.
    if (suivi.statut)
        suivi.statut(texte);
    if (suivi.traiteMessages)
        suivi.traiteMessages();
}

// Steps 3 to 6 of every exchange: handle, port, connection, beep. 0 when one
// failed (its message shown).
quintptr OuvreTerminal(TLiaisonTerminal &liaison, const TSuiviScan &suivi, int attenteSonnerieMs)
{
    // From here on, each failure has to destroy the handle before returning 0, because the callers
    // only destroy a handle they received.
    const quintptr h = liaison.Online_Create();
    if (h == 0) {
        ShowInfo(QStringLiteral("Erreur d'appel à la fonction Online_Create"));
        return 0;
    }
    StatutTerminal(suivi, QStringLiteral("Configuration de la communication..."));
    // An absent setting is kept apart from a port that fails to open: it has its own message and
    // no device is touched.
    const std::optional<int> port = ReadScannerPort();
    if (!port) {
        ShowError(kMessagePortScannerAbsent);
        liaison.Online_Destroy(h);
        return 0;
    }
    if (liaison.Online_SetupEx(h, *port, '8', '1', 'N') == 0) {
        ShowInfo(QStringLiteral("Erreur d'appel à la fonction Online_SetupEx"));
        liaison.Online_Destroy(h);
        return 0;
    }
    StatutTerminal(suivi, QStringLiteral("Connexion au scanner..."));
    if (liaison.Online_Connect(h) == 0) {
        ShowInfo(QStringLiteral("Impossible de se connecter au scanner !"));
        liaison.Online_Destroy(h);
        return 0;
    }
    StatutTerminal(suivi, QStringLiteral("Initialisation du scanner..."));
    // The beep returns no result, so a terminal that does not answer it is not noticed here.
    liaison.Online_BELL(h, kAdresseTerminal);
    // The pause blocks the calling thread and no messages are processed meanwhile; 0 skips it.
    if (attenteSonnerieMs > 0)
        QThread::msleep(static_cast<unsigned long>(attenteSonnerieMs));
    return h;
}

} // namespace

TLiaisonTerminal::~TLiaisonTerminal() = default;

// --- framing -----------------------------------------------------------

QByteArray TrameTerminal(quint8 code, const QByteArray &donnees, quint8 adresse)
{
    QByteArray corps;
    corps.append(static_cast<char>(adresse));
    corps.append(static_cast<char>(code));
    // The length travels in one byte, so it and the data are cut at the same 255: 300 bytes give a
    // length of 255 and the first 255 bytes, which keeps the frame consistent.
    corps.append(static_cast<char>(qMin<qsizetype>(donnees.size(), 255)));
    corps.append(donnees.left(255));
    QByteArray trame;
    trame.append(kStxTerminal);
    trame.append(corps);
    // For command 'C' (0x43) to address 65 (0x41) without data the sum is 0x41 ^ 0x43 ^ 0x00 =
    // 0x02, and the frame is 02 41 43 00 02 03. A sum or a data byte can thus equal STX, which is
    // why the reader relies on the length and not on markers.
    trame.append(static_cast<char>(SommeTrameTerminal(corps)));
    trame.append(kEtxTerminal);
    return trame;
}

// Three outcomes: true is a good frame, removed from the buffer; false with `complete` false means
// more bytes are needed; false with `complete` true means a damaged frame was rejected and the
// caller should call again before waiting. `code` and `donnees` are written only on success.
bool LitTrameTerminal(QByteArray &tampon, quint8 &code, QByteArray &donnees, bool &complete)
{
    complete = false;
    const qsizetype debut = tampon.indexOf(kStxTerminal);
    if (debut < 0) {
        tampon.clear();
        return false;
    }
    tampon.remove(0, debut);
    // The length sits at index 3, after STX, address and code, so it cannot be read before four
    // bytes are there.
    if (tampon.size() < 4)
        return false;
    const int longueur = static_cast<quint8>(tampon.at(3));
    // STX, three header bytes, the data, then sum and ETX: 6 bytes without data, 126 for a full
    // block of 120.
    const qsizetype total = 1 + 3 + longueur + 2;
    if (tampon.size() < total)
        return false;
    complete = true;
    const QByteArray corps = tampon.mid(1, 3 + longueur);
    const bool bonne = static_cast<quint8>(tampon.at(total - 2)) == SommeTrameTerminal(corps) &&
                       tampon.at(total - 1) == kEtxTerminal;
    // Only the start byte goes, not the whole supposed frame: a false STX may carry a wrong
    // length, and a real frame may begin inside the bytes it claimed.
    if (!bonne) {
        // Resynchronise on the next start byte.
        tampon.remove(0, 1);
        return false;
    }
    tampon.remove(0, total);
    code = static_cast<quint8>(corps.at(1));
    donnees = corps.mid(3);
    return true;
}

// --- simulator ---------------------------------------------------------

quint16 TTerminalSimule::Commande(char commande, const QByteArray &donnees, QByteArray &reponse)
{
    // Recorded before any check, so refused and unknown commands appear in the list as well.
    commandes.append(commande);
    reponse.clear();
    switch (commande) {
    case 'C':
        return 1;
    case 'B':
        ++sonneries;
        return 1;
    case 'U':
        // A missing file is refused at its first block, as the terminal does.
        m_present = fichiers.contains(donnees);
        // A new request restarts the transfer from the first byte, whatever the previous one had
        // reached. Status 4 is returned even for a missing file.
        m_envoi = fichiers.value(donnees);
        m_position = 0;
        m_blocs = 0;
        return 4;
    case 'Y':
        if (!m_present)
            return 2;
        // The limit counts blocks of the current transfer: with 2, two blocks are served and the
        // third request is refused; with 0 the first one already is.
        if (nakApresBlocs >= 0 && m_blocs >= nakApresBlocs)
            return 2;
        if (sansFin) {
            reponse = QByteArray(kTailleBlocTerminal, '9');
            ++m_blocs;
            ++blocsEnvoyes;
            return 1;
        }
        // The end is a request of its own: 250 bytes go out as 120, 120 and 10, then the fourth
        // request gets 3. An empty file gets 3 at once.
        if (m_position >= m_envoi.size())
            return 3;
        reponse = m_envoi.mid(m_position, kTailleBlocTerminal);
        // The position moves when the block is handed out, so the acknowledgement 'A' has nothing
        // to do and a block is not sent twice.
        m_position += static_cast<int>(reponse.size());
        ++m_blocs;
        ++blocsEnvoyes;
        return 1;
    case 'A':
        return 1;
    case 'N':
        // Ends the sending: a later 'Y' is refused until another 'U' finds its file.
        m_present = false;
        m_envoi.clear();
        m_position = 0;
        return 1;
    case 'E':
        // For 'E', 'M' and 'X' 0 is success and 1 is failure, the reverse of 'C' and 'B'.
        if (refuseEffacement || !fichiers.contains(donnees))
            return 1;
        fichiers.remove(donnees);
        return 0;
    case 'M':
        if (refuseHorloge || donnees.size() != 14)
            return 1;
        horloge = donnees;
        return 0;
    case 'X':
        if (refuseProgramme)
            return 1;
        programmesLances.append(QString::fromLatin1(donnees));
        return 0;
    }
    return 0;
}

// Runs the request through the same command handler as the in-process link; the status takes the
// code position of the answer frame.
QByteArray TTerminalSimule::TraiteTrame(const QByteArray &trame)
{
    QByteArray tampon = trame;
    quint8 code = 0;
    QByteArray donnees;
    bool complete = false;
    if (!LitTrameTerminal(tampon, code, donnees, complete))
        return {};
    QByteArray reponse;
    const quint16 statut = Commande(static_cast<char>(code), donnees, reponse);
    return TrameTerminal(static_cast<quint8>(statut), reponse);
}

quintptr TLiaisonTerminalSimulee::Online_Create()
{
    // The handle is only a non-zero mark; the other methods ignore it and use the terminal
    // pointer, which must outlive the link.
    return m_terminal ? 1 : 0;
}

quint16 TLiaisonTerminalSimulee::Online_SetupEx(quintptr, int port, char, char, char)
{
    m_port = port;
    return port > 0 ? 1 : 0;
}

quint16 TLiaisonTerminalSimulee::Online_Connect(quintptr)
{
    QByteArray r;
    m_connecte = m_terminal->Commande('C', {}, r) == 1;
    return m_connecte ? 1 : 0;
}

void TLiaisonTerminalSimulee::Online_BELL(quintptr, int)
{
    QByteArray r;
    m_terminal->Commande('B', {}, r);
}

quint16 TLiaisonTerminalSimulee::Online_ESC_U(quintptr, int, const QByteArray &nom, int longueur)
{
    QByteArray r;
    return m_terminal->Commande('U', nom.left(longueur), r);
}

quint16 TLiaisonTerminalSimulee::Online_ESC_Y(quintptr, int, QByteArray &tampon, quint8 &nombre)
{
    const quint16 s = m_terminal->Commande('Y', {}, tampon);
    // The simulator's blocks hold at most 120 bytes, so the count fits in eight bits.
    nombre = static_cast<quint8>(tampon.size());
    return s;
}

void TLiaisonTerminalSimulee::Online_ACK(quintptr, int)
{
    QByteArray r;
    m_terminal->Commande('A', {}, r);
}

void TLiaisonTerminalSimulee::Online_NAK(quintptr, int)
{
    QByteArray r;
    m_terminal->Commande('N', {}, r);
}

quint16 TLiaisonTerminalSimulee::Online_ESC_E(quintptr, int, const QByteArray &nom, int longueur)
{
    QByteArray r;
    return m_terminal->Commande('E', nom.left(longueur), r);
}

quint16 TLiaisonTerminalSimulee::Online_ESC_M(quintptr, int, const QByteArray &dateHeure)
{
    QByteArray r;
    return m_terminal->Commande('M', dateHeure, r);
}

quint16 TLiaisonTerminalSimulee::Online_ESC_X(quintptr, int, const QByteArray &programme, int longueur)
{
    QByteArray r;
    return m_terminal->Commande('X', programme.left(longueur), r);
}

void TLiaisonTerminalSimulee::Online_Destroy(quintptr)
{
    m_connecte = false;
}

// --- serial link ---------------------------------------------------------

struct TLiaisonTerminalSerie::Impl
{
    QSerialPort port;
    // Bytes received but not yet taken as a frame; they stay here between reads, since a frame can
    // arrive in several pieces.
    QByteArray recu;
    int delaiMs = 3000;
};

TLiaisonTerminalSerie::TLiaisonTerminalSerie() : m_impl(std::make_unique<Impl>())
{
    m_impl->delaiMs = QSettings().value(QStringLiteral("Deploiement/DelaiScanner"), 3000).toInt();
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
TLiaisonTerminalSerie::~TLiaisonTerminalSerie() = default;

quintptr TLiaisonTerminalSerie::Online_Create()
{
    // The address of the private data serves as a non-zero handle; the methods reach that data
    // through m_impl and ignore the handle passed to them.
    return reinterpret_cast<quintptr>(m_impl.get());
}

quint16 TLiaisonTerminalSerie::Online_SetupEx(quintptr, int port, char dataBits, char stopBits, char parity)
{
    // Allows a second setup on the same link: the port has to be closed before it is opened under
    // a possibly different name.
    if (m_impl->port.isOpen())
        m_impl->port.close();
    m_impl->port.setPortName(PeripheriqueScanner(port));
    m_impl->port.setBaudRate(QSerialPort::Baud9600);
    m_impl->port.setDataBits(dataBits == '7' ? QSerialPort::Data7 : QSerialPort::Data8);
    m_impl->port.setStopBits(stopBits == '2' ? QSerialPort::TwoStop : QSerialPort::OneStop);
    m_impl->port.setParity(parity == 'E' ? QSerialPort::EvenParity
                                         : parity == 'O' ? QSerialPort::OddParity : QSerialPort::NoParity);
    m_impl->port.setFlowControl(QSerialPort::NoFlowControl);
    return m_impl->port.open(QIODevice::ReadWrite) ? 1 : 0;
}

// One request, one answer. On false, `statut` is 0 and `reponse` is empty; each caller turns that
// into the failure value of its own command.
bool TLiaisonTerminalSerie::Echange(int adresse, char commande, const QByteArray &donnees, quint16 &statut,
                                    QByteArray &reponse)
{
    statut = 0;
    reponse.clear();
    QSerialPort &p = m_impl->port;
    if (!p.isOpen())
        return false;
    p.write(TrameTerminal(static_cast<quint8>(commande), donnees, static_cast<quint8>(adresse)));
    if (!p.waitForBytesWritten(m_impl->delaiMs))
        return false;
    // The clock starts once the request is written and covers the whole answer, so bytes trickling
    // in do not extend the wait: with 3000 ms, a piece arriving after 2000 leaves at most 1000 for
    // the rest.
    QElapsedTimer chrono;
    chrono.start();
    for (;;) {
        quint8 code = 0;
        bool complete = false;
        // The buffer is tried before waiting, because a complete frame may already be in it.
        if (LitTrameTerminal(m_impl->recu, code, reponse, complete)) {
            statut = code;
            return true;
        }
        if (complete)
            continue; // a damaged frame was dropped; look at what follows
        const qint64 reste = m_impl->delaiMs - chrono.elapsed();
        if (reste <= 0 || !p.waitForReadyRead(static_cast<int>(reste)))
            return false;
        m_impl->recu.append(p.readAll());
    }
}

quint16 TLiaisonTerminalSerie::Online_Connect(quintptr)
{
    quint16 s = 0;
    QByteArray r;
    // Bytes left from before the connection would otherwise be read as the answer to 'C'.
    m_impl->recu.clear();
    return Echange(kAdresseTerminal, 'C', {}, s, r) && s == 1 ? 1 : 0;
}

void TLiaisonTerminalSerie::Online_BELL(quintptr, int adresse)
{
    quint16 s = 0;
    QByteArray r;
    Echange(adresse, 'B', {}, s, r);
}

quint16 TLiaisonTerminalSerie::Online_ESC_U(quintptr, int adresse, const QByteArray &nom, int longueur)
{
    quint16 s = 0;
    QByteArray r;
    // 0 differs from the 4 that means the terminal is starting to send, so a timeout counts as a
    // refusal.
    return Echange(adresse, 'U', nom.left(longueur), s, r) ? s : 0;
}

quint16 TLiaisonTerminalSerie::Online_ESC_Y(quintptr, int adresse, QByteArray &tampon, quint8 &nombre)
{
    quint16 s = 0;
    nombre = 0;
    // 0 is neither a block (1) nor the end (3), so a timeout in mid-transfer ends the download
    // instead of passing for a finished file.
    if (!Echange(adresse, 'Y', {}, s, tampon))
        return 0;
    if (tampon.size() > kTailleBlocTerminal)
        return 0; // not a block of this protocol
    nombre = static_cast<quint8>(tampon.size());
    return s;
}

void TLiaisonTerminalSerie::Online_ACK(quintptr, int adresse)
{
    quint16 s = 0;
    QByteArray r;
    Echange(adresse, 'A', {}, s, r);
}

void TLiaisonTerminalSerie::Online_NAK(quintptr, int adresse)
{
    quint16 s = 0;
    QByteArray r;
    Echange(adresse, 'N', {}, s, r);
}

quint16 TLiaisonTerminalSerie::Online_ESC_E(quintptr, int adresse, const QByteArray &nom, int longueur)
{
    quint16 s = 0;
    QByteArray r;
    // Here a lost answer becomes 1, the failure value callers test for; 0 would read as a
    // successful erase. The clock and program commands do the same.
    return Echange(adresse, 'E', nom.left(longueur), s, r) ? s : 1;
}

quint16 TLiaisonTerminalSerie::Online_ESC_M(quintptr, int adresse, const QByteArray &dateHeure)
{
    quint16 s = 0;
    QByteArray r;
    return Echange(adresse, 'M', dateHeure, s, r) ? s : 1;
}

quint16 TLiaisonTerminalSerie::Online_ESC_X(quintptr, int adresse, const QByteArray &programme, int longueur)
{
    quint16 s = 0;
    QByteArray r;
    return Echange(adresse, 'X', programme.left(longueur), s, r) ? s : 1;
}

void TLiaisonTerminalSerie::Online_Destroy(quintptr)
{
    if (m_impl->port.isOpen())
        m_impl->port.close();
    m_impl->recu.clear();
}

// --- settings and factory ---------------------------------------------------

QString PeripheriqueScanner(int port)
{
    const QString modele = QSettings().value(QStringLiteral("Deploiement/PeripheriqueScanner")).toString();
    // The number goes into the setting unchanged: "/dev/ttyUSB%1" with port 3 gives
    // "/dev/ttyUSB3", whereas the default name below subtracts one. Without "%1" the setting is
    // used as it stands for every port.
    if (!modele.isEmpty())
        return modele.contains(QLatin1String("%1")) ? modele.arg(port) : modele;
    // Port 1 gives ttyS0; qMax keeps port 0 from producing a negative number.
    return QStringLiteral("/dev/ttyS") + QString::number(qMax(0, port - 1));
}

void SetFabriqueLiaisonTerminal(TFabriqueLiaisonTerminal fabrique)
{
    FabriqueLiaisonTerminal() = std::move(fabrique);
}

namespace {

// The demo's terminal: it holds the scan file named by the setting.
class TLiaisonTerminalDemo : public TLiaisonTerminalSimulee
{
public:
    // The base class is built before m_terminal, which is fine only because its constructor merely
    // stores the pointer.
    explicit TLiaisonTerminalDemo(const QByteArray &contenu) : TLiaisonTerminalSimulee(&m_terminal)
    {
        // The content is a copy in memory: erasing it through this link leaves the file on disk as
        // it was, and the next link created holds it again.
        m_terminal.fichiers[kFichierTerminal] = contenu;
    }

private:
    TTerminalSimule m_terminal;
};

} // namespace

QByteArray ContenuScannerDemo()
{
    const QString chemin = QSettings().value(QStringLiteral("Deploiement/ScannerDemo")).toString();
    if (chemin.isEmpty())
        return {};
    QFile f(chemin);
    // An unreadable file gives empty content, like a missing setting; the demo terminal then still
    // holds its file, with zero bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::unique_ptr<TLiaisonTerminal> CreeLiaisonTerminal()
{
    // A factory that was set wins over the demo setting, and the serial link comes last.
    if (FabriqueLiaisonTerminal())
        return FabriqueLiaisonTerminal()();
    if (!QSettings().value(QStringLiteral("Deploiement/ScannerDemo")).toString().isEmpty())
        return std::make_unique<TLiaisonTerminalDemo>(ContenuScannerDemo());
    return std::make_unique<TLiaisonTerminalSerie>();
}

// --- sequences ----------------------------------------------------------

QString MessageTerminalTropVolumineux(const TLimitesTerminal &limites)
{
    return QStringLiteral("Le scanner envoie plus de données qu'un fichier de présences n'en contient (plus de ") +
           QString::number(limites.octets / 1024) + QStringLiteral(" Ko ou de ") + QString::number(limites.blocs) +
           QStringLiteral(" blocs) : le téléchargement est arrêté, rien n'a été enregistré et le fichier reste sur "
                          "le scanner.");
}

QString MessageTerminalTropLong(const TLimitesTerminal &limites)
{
    // Whole minutes, at least one: the default 3600000 ms gives 60, while 30000 ms would give 0
    // and is shown as 1.
    const qint64 minutes = qMax<qint64>(1, limites.dureeMs / 60000);
    return QStringLiteral("Le téléchargement du scanner dépasse ") + QString::number(minutes) +
           (minutes > 1 ? QStringLiteral(" minutes") : QStringLiteral(" minute")) +
           QStringLiteral(" : il est arrêté, rien n'a été enregistré et le fichier reste sur le scanner.");
}

int ReceiveTerminalFile(TLiaisonTerminal &liaison, quintptr handle, const QString &fichierLocal,
                        const TSuiviScan &suivi, const TLimitesTerminal &limites)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a stopped
    // transfer also leaves an earlier file of that name untouched.
    QSaveFile fichier(fichierLocal);
    if (!fichier.open(QIODevice::WriteOnly))
        return kTerminalErreur;
    if (liaison.Online_ESC_U(handle, kAdresseTerminal, kFichierTerminal, static_cast<int>(kFichierTerminal.size())) !=
        4) {
        fichier.cancelWriting();
        return kTerminalErreur;
    }
    QElapsedTimer chrono;
    chrono.start();
    int blocs = 0;
    qint64 octets = 0;
    const auto arrete = [&](int resultat) {
        // Refusing the block ends the terminal's sending; what came is dropped.
        liaison.Online_NAK(handle, kAdresseTerminal);
        fichier.cancelWriting();
        return resultat;
    };
    for (;;) {
        QByteArray tampon;
        quint8 nombre = 0;
        const quint16 statut = liaison.Online_ESC_Y(handle, kAdresseTerminal, tampon, nombre);
        if (statut == 1) {
            ++blocs;
            // The smaller of the announced count and the bytes present is counted, the same number
            // that left(nombre) writes below.
            octets += qMin<qsizetype>(nombre, tampon.size());
            // Checked before the block is acknowledged or written. With the default limits and
            // full blocks the bytes stop it first: 17476 blocks make 2097120 bytes, under 2097152,
            // and the next one exceeds it. The block limit catches endless short or empty blocks.
            if (blocs > limites.blocs || octets > limites.octets)
                return arrete(kTerminalTropVolumineux);
            if (chrono.elapsed() > limites.dureeMs)
                return arrete(kTerminalTropLong);
            // The total is passed as 0 because the terminal does not announce the file's size.
            if (suivi.progression &&
                !suivi.progression(static_cast<int>(octets), 0, QStringLiteral("Téléchargement des données..."),
                                   QString::number(octets) + QStringLiteral(" octets reçus")))
                return arrete(kTerminalAnnule);
            liaison.Online_ACK(handle, kAdresseTerminal);
            fichier.write(tampon.left(nombre));
            continue;
        }
        // An end without any block before it also counts as received and commits an empty file.
        if (statut == 3) {
            liaison.Online_ACK(handle, kAdresseTerminal);
            break;
        }
        // A refusal after blocks arrived broke a transfer: never take the
        // part received for the whole file.
        return arrete(blocs > 0 ? kTerminalErreur : kTerminalRienARecevoir);
    }
    // An earlier failed write makes commit fail too, so the result of each write need not be
    // tested in the loop.
    return fichier.commit() ? kTerminalRecu : kTerminalErreur;
}

bool DownloadTerminal(TLiaisonTerminal &liaison, const QString &fichierLocal, const TSuiviScan &suivi,
                      int attenteSonnerieMs, const TLimitesTerminal &limites)
{
    StatutTerminal(suivi, QString());
    const quintptr h = OuvreTerminal(liaison, suivi, attenteSonnerieMs);
    if (h == 0)
        return false;
    // Becomes true only after the erase, so the caller does not read scans that are still on the
    // terminal and would come again at the next download.
    bool recu = false;
    StatutTerminal(suivi, QStringLiteral("Téléchargement des données..."));
    switch (ReceiveTerminalFile(liaison, h, fichierLocal, suivi, limites)) {
    case kTerminalRienARecevoir:
        ShowInfo(QStringLiteral("Aucune donnée à récupérer"));
        break;
    case kTerminalErreur:
        ShowInfo(QStringLiteral("Erreur durant le téléchargement"));
        break;
    case kTerminalTropVolumineux:
        ShowWarning(MessageTerminalTropVolumineux(limites));
        break;
    case kTerminalTropLong:
        ShowWarning(MessageTerminalTropLong(limites));
        break;
    case kTerminalAnnule:
        ShowInfo(kMessageTerminalAnnule);
        break;
    default:
        StatutTerminal(suivi, QStringLiteral("Effacement du fichier..."));
        // The erase comes after the local file is committed; in the other order a failed save
        // would lose the scans.
        if (liaison.Online_ESC_E(h, kAdresseTerminal, kFichierTerminal, static_cast<int>(kFichierTerminal.size())) ==
            1) {
            ShowInfo(QStringLiteral("Impossible d'effacer le fichier"));
            ShowInfo(QStringLiteral("Aucune données à effacer"));
        } else {
            recu = true;
        }
    }
    liaison.Online_Destroy(h);
    return recu;
}

bool ConfigureTerminal(TLiaisonTerminal &liaison, bool regleHorloge, bool lanceProgramme, const TSuiviScan &suivi,
                       int attenteSonnerieMs)
{
    StatutTerminal(suivi, QString());
    const quintptr h = OuvreTerminal(liaison, suivi, attenteSonnerieMs);
    if (h == 0)
        return false;
    // A failed step is remembered but does not stop the next: the program is still started when
    // the clock was refused. With neither step asked, the link is opened, the terminal beeps and
    // the result is true.
    bool ok = true;
    if (regleHorloge) {
        StatutTerminal(suivi, QStringLiteral("Sychronisation de l'heure..."));
        // Fourteen digits without separators, on a 24-hour clock: 5 March 2024, 08:15:00 becomes
        // 20240305081500.
        const QByteArray texte = Clock::Now().ToDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
        if (liaison.Online_ESC_M(h, kAdresseTerminal, texte) == 1) {
            ShowInfo(QStringLiteral("Impossible de mettre à jour la date"));
            ok = false;
        }
    }
    if (lanceProgramme) {
        StatutTerminal(suivi, QStringLiteral("Exécution du programme de présences..."));
        if (liaison.Online_ESC_X(h, kAdresseTerminal, kProgrammeTerminal,
                                 static_cast<int>(kProgrammeTerminal.size())) == 1) {
            ShowInfo(QStringLiteral("Impossible de lancer le programme de présences sur le scanner"));
            ok = false;
        }
    }
    liaison.Online_Destroy(h);
    return ok;
}
