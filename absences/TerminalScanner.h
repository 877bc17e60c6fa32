#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// What a device exchange tells its window; every member may be empty.
struct TSuiviScan
{
    // The status line of the download page, painted at once.
    std::function<void(const QString &texte)> statut;
    // The shared progress window (step, total, caption, detail); false when
    // the user cancelled.
    std::function<bool(int step, int total, const QString &caption, const QString &detail)> progression;
    // Lets the window process its pending messages.
    std::function<void()> traiteMessages;
};

// The serial barcode terminal, by the calls its driver offers. Every call
// takes the terminal's address (65); 16-bit results as the driver gives them.
class TLiaisonTerminal
{
public:
    virtual ~TLiaisonTerminal();
    // A handle, 0 on failure.
    virtual quintptr Online_Create() = 0;
    // 0 on failure. dataBits '8', stopBits '1', parity 'N'.
    virtual quint16 Online_SetupEx(quintptr handle, int port, char dataBits, char stopBits, char parity) = 0;
    virtual quint16 Online_Connect(quintptr handle) = 0;
    virtual void Online_BELL(quintptr handle, int adresse) = 0;
    // 4 when the terminal starts sending the file.
    virtual quint16 Online_ESC_U(quintptr handle, int adresse, const QByteArray &nom, int longueur) = 0;
    // 1 a block (its bytes in `tampon`, at most 120, their number in
    // `nombre`), 3 the transfer is over, anything else an error.
    virtual quint16 Online_ESC_Y(quintptr handle, int adresse, QByteArray &tampon, quint8 &nombre) = 0;
    virtual void Online_ACK(quintptr handle, int adresse) = 0;
    virtual void Online_NAK(quintptr handle, int adresse) = 0;
    // 1 on failure.
    virtual quint16 Online_ESC_E(quintptr handle, int adresse, const QByteArray &nom, int longueur) = 0;
    // 1 on failure; fourteen digits "yyyymmddhhnnss".
    virtual quint16 Online_ESC_M(quintptr handle, int adresse, const QByteArray &dateHeure) = 0;
    // 1 on failure.
    virtual quint16 Online_ESC_X(quintptr handle, int adresse, const QByteArray &programme, int longueur) = 0;
    virtual void Online_Destroy(quintptr handle) = 0;
};

inline constexpr int kAdresseTerminal = 65;
inline constexpr int kTailleBlocTerminal = 120;

// The terminal as a simulator keeps it: its files, clock and started
// programs, and the faults a test asks for. It answers the frames of our
// serial framing (docs/absences.md) and serves the in-process link.
class TTerminalSimule
{
public:
    QMap<QByteArray, QByteArray> fichiers;
    QByteArray horloge;           // the last clock text set
    QStringList programmesLances;
    int sonneries = 0;
    bool refuseEffacement = false;
    bool refuseHorloge = false;
    bool refuseProgramme = false;
    int nakApresBlocs = -1; // the transfer breaks after that many blocks (-1 never)
    bool sansFin = false;   // the file being sent never ends (full blocks forever)
    int blocsEnvoyes = 0;   // over every transfer
    QList<char> commandes;  // every command received, in order

    // One request: command letter and payload; the status and the data.
    quint16 Commande(char commande, const QByteArray &donnees, QByteArray &reponse);
    // One whole frame in, one whole frame out (empty when the frame is bad).
    QByteArray TraiteTrame(const QByteArray &trame);

private:
    QByteArray m_envoi; // the file being sent
    int m_position = 0;
    int m_blocs = 0;
    bool m_present = false;
};

// Frames of our serial framing: STX, address, code, length, data, XOR of
// address to data, ETX. Code: the command letter, or the answer's status.
QByteArray TrameTerminal(quint8 code, const QByteArray &donnees, quint8 adresse = kAdresseTerminal);
// Takes one frame off the front of `tampon`: true with its code and data;
// leading bytes that cannot start a frame are dropped.
bool LitTrameTerminal(QByteArray &tampon, quint8 &code, QByteArray &donnees, bool &complete);

// The link to a simulated terminal in the same process.
class TLiaisonTerminalSimulee : public TLiaisonTerminal
{
public:
    explicit TLiaisonTerminalSimulee(TTerminalSimule *terminal) : m_terminal(terminal) {}
    quintptr Online_Create() override;
    quint16 Online_SetupEx(quintptr, int port, char, char, char) override;
    quint16 Online_Connect(quintptr) override;
    void Online_BELL(quintptr, int) override;
    quint16 Online_ESC_U(quintptr, int, const QByteArray &nom, int longueur) override;
    quint16 Online_ESC_Y(quintptr, int, QByteArray &tampon, quint8 &nombre) override;
    void Online_ACK(quintptr, int) override;
    void Online_NAK(quintptr, int) override;
    quint16 Online_ESC_E(quintptr, int, const QByteArray &nom, int longueur) override;
    quint16 Online_ESC_M(quintptr, int, const QByteArray &dateHeure) override;
    quint16 Online_ESC_X(quintptr, int, const QByteArray &programme, int longueur) override;
    void Online_Destroy(quintptr) override;
    int Port() const { return m_port; }

private:
    TTerminalSimule *m_terminal; // not owned
    int m_port = 0;
    bool m_connecte = false;
};

// The real terminal on a serial port (Qt Serial Port), speaking our framing.
class TLiaisonTerminalSerie : public TLiaisonTerminal
{
public:
    TLiaisonTerminalSerie();
    ~TLiaisonTerminalSerie() override;
    quintptr Online_Create() override;
    quint16 Online_SetupEx(quintptr, int port, char dataBits, char stopBits, char parity) override;
    quint16 Online_Connect(quintptr) override;
    void Online_BELL(quintptr, int adresse) override;
    quint16 Online_ESC_U(quintptr, int adresse, const QByteArray &nom, int longueur) override;
    quint16 Online_ESC_Y(quintptr, int adresse, QByteArray &tampon, quint8 &nombre) override;
    void Online_ACK(quintptr, int adresse) override;
    void Online_NAK(quintptr, int adresse) override;
    quint16 Online_ESC_E(quintptr, int adresse, const QByteArray &nom, int longueur) override;
    quint16 Online_ESC_M(quintptr, int adresse, const QByteArray &dateHeure) override;
    quint16 Online_ESC_X(quintptr, int adresse, const QByteArray &programme, int longueur) override;
    void Online_Destroy(quintptr) override;

private:
    // Sends a request and waits for its answer; false (status 0) on a
    // timeout or a broken frame.
    bool Echange(int adresse, char commande, const QByteArray &donnees, quint16 &statut, QByteArray &reponse);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The serial device of a port number: the workstation setting
// "Deploiement/PeripheriqueScanner" ("%1" replaced by the number) or
// "/dev/ttyS<number - 1>" (COM1 is ttyS0).
QString PeripheriqueScanner(int port);

using TFabriqueLiaisonTerminal = std::function<std::unique_ptr<TLiaisonTerminal>()>;
// An empty factory brings the serial link back; the workstation setting
// "Deploiement/ScannerDemo" (a scan file) gives simulated devices that hold it.
void SetFabriqueLiaisonTerminal(TFabriqueLiaisonTerminal fabrique);
std::unique_ptr<TLiaisonTerminal> CreeLiaisonTerminal();
// The scan file of the demo setting; empty without it.
QByteArray ContenuScannerDemo();

inline const QByteArray kFichierTerminal = QByteArrayLiteral("FORM.DAT");
inline const QByteArray kProgrammeTerminal = QByteArrayLiteral("PRESENCE.EXE");
inline const QString kMessagePortScannerAbsent =
    QStringLiteral("Le port du scanner n'est pas défini sur ce poste (valeur \"ScannerPort\").");

// Bounds of one download: a terminal that never ends its file (or a line
// that keeps answering) is stopped instead of filling the disk for hours. A
// school's scans of several weeks are a few hundred kilobytes; 2 MB take
// about 45 minutes at 9600 baud with the block round trips.
struct TLimitesTerminal
{
    int blocs = 50000;
    qint64 octets = 2 * 1024 * 1024;
    qint64 dureeMs = 60 * 60 * 1000;
};

// Results of ReceiveTerminalFile.
enum : int {
    kTerminalRecu = 0,
    kTerminalRienARecevoir = 1,
    kTerminalErreur = 2,
    kTerminalTropVolumineux = 3, // more blocks or bytes than TLimitesTerminal
    kTerminalTropLong = 4,       // longer than TLimitesTerminal::dureeMs
    kTerminalAnnule = 5,         // the progress window's cancel
};

QString MessageTerminalTropVolumineux(const TLimitesTerminal &limites);
QString MessageTerminalTropLong(const TLimitesTerminal &limites);
inline const QString kMessageTerminalAnnule =
    QStringLiteral("Téléchargement du scanner annulé : rien n'a été enregistré et le fichier reste sur le scanner.");

// Receiving "FORM.DAT" into `fichierLocal` (results above). The local file is
// written only when the transfer ends well: a stopped or broken transfer
// leaves none. After each block suivi.progression(bytes received, 0, status,
// detail) is asked; false stops the transfer.
int ReceiveTerminalFile(TLiaisonTerminal &liaison, quintptr handle, const QString &fichierLocal,
                        const TSuiviScan &suivi = {}, const TLimitesTerminal &limites = {});

// The download of the terminal's file: true when it was received and erased
// on the terminal, so that the caller reads it. attenteSonnerieMs: the pause
// after the beep.
bool DownloadTerminal(TLiaisonTerminal &liaison, const QString &fichierLocal, const TSuiviScan &suivi = {},
                      int attenteSonnerieMs = 4000, const TLimitesTerminal &limites = {});
// Sets the terminal's clock and/or starts its attendance program; true when
// every step asked succeeded.
bool ConfigureTerminal(TLiaisonTerminal &liaison, bool regleHorloge, bool lanceProgramme,
                       const TSuiviScan &suivi = {}, int attenteSonnerieMs = 4000);
