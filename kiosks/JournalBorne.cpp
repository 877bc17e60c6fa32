/*
 * Keeps the kiosk's sales in one text file a day and turns them into stored meals once the
 * database is back. A sale appends a line, a cancellation takes the last lines away, and a
 * separate file holds the moment the connection was lost. ReplayOfflineMeals walks the days from
 * that moment to today, and ReplayDay pairs the lines with the stored meals so that only the
 * missing ones are added. Unreadable lines, and those whose person or meal type is unknown, go to
 * a quarantine file. The loss file is removed last, so an interrupted replay can be run again.
 */
#include "kiosks/JournalBorne.h"

#include "core/GlobalRecords.h"
#include "core/TransactionArgent.h"
#include "core/base/Clock.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Folders.h"
#include "core/base/TextRoutines.h"
#include "core/base/TraceLogs.h"
#include "kiosks/PrixBorne.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/QUIOCLASSE.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>

#include <cmath>
#include <memory>
#include <unistd.h>

// The readers compare this first line exactly, spaces included: after a change here, the files
// already written are no longer recognised as movement files.
const QString kEnteteMouvements =
    QStringLiteral("Matricule de l'élève ou du personnel;Type de repas; Date du repas; Heure du repas");
const QString kEntetePerte = QStringLiteral("Date de la perte; Heure de la perte");
const QString kEnteteImpression = QStringLiteral("Date impression; Heure impression");
const QString kFichierPerte = QStringLiteral("HorsConnexion.csv");
const QString kFichierImpression = QStringLiteral("LogImpression.csv");
const QString kFichierEtatRejeu = QStringLiteral("RejeuHorsConnexion.txt");
const QString kFichierQuarantaine = QStringLiteral("MouvementsRejetes.csv");

namespace {

// JournalLitDate and JournalLitHeure read these two forms by position, so a change here has to be
// made there too.
const QString kJournalFormatDate = QStringLiteral("dd/MM/yyyy");
const QString kJournalFormatHeure = QStringLiteral("HH:mm:ss");
const QString kJournalEnteteQuarantaine = QStringLiteral("Fichier;Motif;Ligne");

// Windows-1252, one byte for each UTF-16 unit. A character without a code becomes '?', so such a
// text does not come back as it was.
QByteArray JournalEncode(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const int code = Cp1252Code(c);
        bytes.append(code < 0 ? '?' : char(code));
    }
    return bytes;
}

QString JournalDecode(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes)
        text.append(Cp1252Char(static_cast<unsigned char>(b)));
    return text;
}

QString JournalDate(TDateTime d)
{
    return d.ToDate().toString(kJournalFormatDate);
}

QString JournalHeure(TDateTime t)
{
    return t.ToTime().toString(kJournalFormatHeure);
}

// Two decimal digits at `at`; -1 otherwise.
int JournalDeuxChiffres(const QString &text, int at)
{
    // The caller has checked the length: both `at` and `at` + 1 must lie within the text.
    const QChar a = text[at], b = text[at + 1];
    if (a < QLatin1Char('0') || a > QLatin1Char('9') || b < QLatin1Char('0') || b > QLatin1Char('9'))
        return -1;
    return (a.unicode() - '0') * 10 + (b.unicode() - '0');
}

// Exactly the pinned form: "1/3/2024" or "12:3:00" are not dates of ours.
// Read by hand: the replay reads thousands of them.
std::optional<TDateTime> JournalLitDate(const QString &text)
{
    if (text.size() != 10 || text[2] != QLatin1Char('/') || text[5] != QLatin1Char('/'))
        return std::nullopt;
    const int d = JournalDeuxChiffres(text, 0), m = JournalDeuxChiffres(text, 3);
    const int y1 = JournalDeuxChiffres(text, 6), y2 = JournalDeuxChiffres(text, 8);
    if (d < 0 || m < 0 || y1 < 0 || y2 < 0)
        return std::nullopt;
    // The year comes in two halves: "2024" is read as 20 and 24, then 20 * 100 + 24. QDate refuses
    // a day that does not exist, such as 31/02/2024.
    const QDate date(y1 * 100 + y2, m, d);
    if (!date.isValid())
        return std::nullopt;
    return TDateTime::FromDate(date);
}

std::optional<TDateTime> JournalLitHeure(const QString &text)
{
    if (text.size() != 8 || text[2] != QLatin1Char(':') || text[5] != QLatin1Char(':'))
        return std::nullopt;
    const int h = JournalDeuxChiffres(text, 0), mi = JournalDeuxChiffres(text, 3),
              s = JournalDeuxChiffres(text, 6);
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return std::nullopt;
    return TDateTime::EncodeTime(h, mi, s);
}

// Rounds instead of cutting, because a time kept as a fraction of a day is seldom exact: 12:00:01
// may come back as 43200.9999 seconds and must still give 43201. The modulo turns a fraction that
// rounds up to 86400 into 0, so the result stays between 0 and 86399.
int JournalSecondeDuJour(TDateTime t)
{
    const double v = t.Value();
    const double frac = v - std::floor(v);
    return int(std::llround(frac * 86400.0) % 86400);
}

qint64 JournalJour(TDateTime d)
{
    return qint64(std::floor(d.Value()));
}

QString JournalErreurCsv(const QString &error)
{
    return QStringLiteral(
               "Une erreur s'est produite pendant l'ouverture du fichier csv.\r\nLe code d'erreur est :") +
           error;
}

QString JournalErreurLecture(const QString &error)
{
    return QStringLiteral(
               "Une erreur s'est produite pendant l'ouverture du fichier.\r\nLe code d'erreur est :") +
           error;
}

// An exception from the log stops here, so that the error paths calling this still return their
// own result. Line breaks are replaced to keep the message on one line of the log.
void JournalTrace(const QString &message)
{
    try {
        WriteTraceLog(QStringLiteral("Journal de la borne : ") + ReplaceLineBreaks(message));
    } catch (const Exception &) {
        // The screen line is all that is left to tell it.
    }
}

// flush hands over what Qt still holds, and fsync waits until the system has passed it to the
// disk. Callers report success only after both.
bool JournalSync(QFile &f)
{
    return f.flush() && ::fsync(f.handle()) == 0;
}

// Created with its first line when absent, all at once: another kiosk of
// the computer never sees it half made, and one created meanwhile is kept.
bool JournalCreeAvecEntete(const QString &path, const QString &entete, QString &erreur)
{
    if (QFileInfo::exists(path))
        return true;
    const QFileInfo info(path);
    // Made in the same folder because link() cannot cross file systems. The content is synced
    // before the file gets its final name; the temporary name goes away with `temp`, while the
    // linked name keeps the data.
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!temp.open()) {
        erreur = temp.errorString();
        return false;
    }
    if (temp.write(JournalEncode(entete + CRLF)) < 0 || !JournalSync(temp)) {
        erreur = temp.errorString();
        return false;
    }
    // link() never replaces: of two kiosks creating it, one header wins.
    if (::link(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0 &&
        errno != EEXIST) {
        erreur = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    return true;
}

struct JournalContenu
{
    QString Entete;
    QStringList Lignes;     // complete data lines, blank ones included
    QString Fragment;       // a last line without its line end: torn
    qint64 FinComplete = 0; // bytes up to the last line end
};

// Cuts the file at its last CRLF: before it the lines are complete, after it stands the torn
// fragment. "H\r\nA\r\nB" gives FinComplete 6, Entete "H", Lignes {"A"} and Fragment "B". Without
// any CRLF the whole content is the fragment and Entete stays empty. The cut can be made on bytes
// because one byte is one character here.
bool JournalLit(const QString &path, JournalContenu &c, QString &erreur)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        erreur = JournalErreurLecture(f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        erreur = JournalErreurLecture(f.errorString());
        return false;
    }
    const qsizetype fin = bytes.lastIndexOf("\r\n");
    c.FinComplete = fin < 0 ? 0 : fin + 2;
    c.Fragment = JournalDecode(bytes.mid(c.FinComplete));
    QStringList lignes = JournalDecode(bytes.left(c.FinComplete)).split(CRLF);
    if (!lignes.isEmpty())
        lignes.removeLast(); // after the last line end
    if (!lignes.isEmpty())
        c.Entete = lignes.takeFirst();
    c.Lignes = lignes;
    return true;
}

QString JournalLigneQuarantaine(const QString &source, const QString &motif, const QString &ligne)
{
    return source + QLatin1Char(';') + motif + QLatin1Char(';') + ligne;
}

} // namespace

// Drops the milliseconds: 12:30:45.900 becomes 12:30:45. If they were kept, JournalSecondeDuJour
// would round that time to second 46 while the text in the file says 45, and the two would not
// pair.
TDateTime MomentCommande(TDateTime now)
{
    const QTime t = now.ToTime();
    return TDateTime(DateOnly(now).Value() + TDateTime::EncodeTime(t.hour(), t.minute(), t.second()).Value());
}

// Day and month are not padded: 5 March 2024 gives "5-3-2024". Writing, cancelling and replaying
// all find a day's file through this name.
QString GetMovementFileName(TDateTime date)
{
    const QDate d = date.ToDate();
    return QStringLiteral("%1-%2-%3").arg(d.day()).arg(d.month()).arg(d.year());
}

QString FormatLigneMouvement(const TLigneMouvement &ligne)
{
    return ligne.Matricule + QLatin1Char(';') + QString::number(ligne.TypeRepasId) + QLatin1Char(';') +
           JournalDate(ligne.Date) + QLatin1Char(';') + JournalHeure(ligne.Heure);
}

// Wants exactly four fields, each in the form FormatLigneMouvement writes. An empty Matricule is
// accepted here; ReplayDay counts such lines apart.
std::optional<TLigneMouvement> LitLigneMouvement(const QString &texte)
{
    const QStringList champs = texte.split(QLatin1Char(';'));
    if (champs.size() != 4)
        return std::nullopt;
    bool ok = false;
    const int type = champs[1].toInt(&ok);
    // toInt would also take "+3", "03" or " 3"; comparing with the number written back leaves only
    // "3".
    if (!ok || champs[1] != QString::number(type))
        return std::nullopt;
    const auto date = JournalLitDate(champs[2]);
    const auto heure = JournalLitHeure(champs[3]);
    if (!date || !heure)
        return std::nullopt;
    TLigneMouvement l;
    l.Matricule = champs[0];
    l.TypeRepasId = type;
    l.Date = *date;
    l.Heure = *heure;
    return l;
}

// The two lookups hold the cache by reference, so it must outlive the returned context.
TContexteRejeu ContexteRejeu(const TCacheBorne &cache, int anneeScolaire, int borneId)
{
    TContexteRejeu c;
    c.AnneeScolaire = anneeScolaire;
    c.BorneId = borneId;
    c.FindStudent = [&cache](const QString &code) { return cache.FindStudent(code); };
    c.FindStaff = [&cache](const QString &code) { return cache.FindStaff(code); };
    return c;
}

// Reduces a stored meal to the values the replay compares. Without the time Seconde is -1, which
// no time of day gives, so a key with a time never equals one without.
TCleRepas CleRepas(const TRepasEleve &repas, bool withTime)
{
    TCleRepas k;
    k.EleveId = repas.ELEVE_ID;
    k.PersonnelId = repas.PERSONNEL_ID;
    k.TypeId = repas.REPAS_TYPE_ID;
    k.Jour = JournalJour(repas.DATE_REPAS);
    k.Seconde = withTime ? JournalSecondeDuJour(repas.HEURE_REPAS) : -1;
    return k;
}

// Must use no field that the equality of TCleRepas ignores: equal keys need equal hashes, or the
// lookup in ApparieRepas misses them.
size_t qHash(const TCleRepas &k, size_t seed = 0)
{
    return qHashMulti(seed, k.EleveId, k.PersonnelId, k.TypeId, k.Jour, k.Seconde);
}

// Gives for each movement, in order, the index of the stored row it takes, or -1 when none is
// left. A row is taken once, so two identical sales need two stored rows: movements {A, A, B}
// against rows {A, B} give {0, -1, 1}.
QList<int> ApparieRepas(const QList<TCleRepas> &mouvements, const QList<TCleRepas> &lignes)
{
    QHash<TCleRepas, QList<int>> libres;
    for (int i = lignes.size() - 1; i >= 0; --i)
        libres[lignes[i]].append(i); // taken from the back: the first row first
    QList<int> paires;
    paires.reserve(mouvements.size());
    for (const TCleRepas &m : mouvements) {
        auto it = libres.find(m);
        if (it == libres.end() || it->isEmpty()) {
            paires.append(-1);
            continue;
        }
        paires.append(it->takeLast());
    }
    return paires;
}

// ---- The files

TJournalBorne::TJournalBorne(const QString &folder) : m_folder(folder.isEmpty() ? GetAppDataFolder() : folder)
{
}

QString TJournalBorne::Path(const QString &fileName) const
{
    return m_folder + QLatin1Char('/') + fileName;
}

QString TJournalBorne::MovementFilePath(TDateTime date) const
{
    return Path(GetMovementFileName(date) + QStringLiteral(".csv"));
}

bool TJournalBorne::AppendMovementLine(const QString &matricule, int typeId, TDateTime moment,
                                       QString &erreur)
{
    erreur.clear();
    // With type -1 there is no line to write, and that counts as a success.
    if (typeId == -1)
        return true;
    TLigneMouvement ligne;
    ligne.Matricule = matricule;
    ligne.TypeRepasId = typeId;
    const TDateTime stamp = MomentCommande(moment);
    ligne.Date = DateOnly(stamp);
    // What remains once the whole day is taken off is the time of day: 45350.5 leaves 0.5, noon.
    ligne.Heure = TDateTime(stamp.Value() - ligne.Date.Value());
    const QString path = MovementFilePath(moment);
    QString cause;
    if (!JournalCreeAvecEntete(path, kEnteteMouvements, cause)) {
        erreur = JournalErreurCsv(cause);
        JournalTrace(erreur);
        return false;
    }
    QFile f(path);
    // Read access is needed to look at the end of the file; with Append, writes still go to the
    // end wherever the reading left the position.
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        erreur = JournalErreurCsv(f.errorString());
        JournalTrace(erreur);
        return false;
    }
    // A crash in the middle of a write leaves a line without its end: it is
    // set aside, so that the new line is not glued to it.
    const qint64 taille = f.size();
    if (taille > 0) {
        // A complete file ends with CRLF. A file of a single byte is read from its start, yields
        // less than two bytes and so counts as torn.
        f.seek(taille - 2 < 0 ? 0 : taille - 2);
        if (f.read(2) != "\r\n") {
            f.seek(0);
            const QByteArray tout = f.readAll();
            const qsizetype fin = tout.lastIndexOf("\r\n");
            // The number of bytes to keep, last CRLF included. Without any CRLF it is 0: the file
            // is emptied and the header is written again with the new line.
            const qint64 garde = fin < 0 ? 0 : fin + 2;
            const QString fragment = JournalDecode(tout.mid(garde));
            // The fragment is copied to the quarantine file before the resize cuts it off. A stop
            // between the two leaves it in both places, and SetAside does not add it a second
            // time.
            SetAside({JournalLigneQuarantaine(GetMovementFileName(moment) + QStringLiteral(".csv"),
                                              QStringLiteral("ligne tronquée"), fragment)},
                     nullptr);
            JournalTrace(QStringLiteral("ligne tronquée mise de côté dans %1 : %2")
                             .arg(kFichierQuarantaine, fragment));
            if (!f.resize(garde)) {
                erreur = JournalErreurCsv(f.errorString());
                JournalTrace(erreur);
                return false;
            }
        }
    }
    // Opened to append: two kiosks of the computer never write over each other.
    // A file left empty by the setting aside gets its header back.
    const QByteArray bytes = JournalEncode((f.size() == 0 ? kEnteteMouvements + CRLF : QString()) +
                                           FormatLigneMouvement(ligne) + CRLF);
    // Header, if needed, and line go out in one write. A short write is a failure just like an
    // error, and true is answered only after the sync.
    if (f.write(bytes) != bytes.size() || !JournalSync(f)) {
        erreur = JournalErreurCsv(f.errorString());
        JournalTrace(erreur);
        return false;
    }
    return true;
}

// Takes the last `count` complete lines off the file of the day of `moment`, so `moment` must fall
// on the day they were written. Asking for more lines than there are leaves the header alone; a
// count of zero or less, or no file, is a success. A file with another header is refused, not
// rewritten.
bool TJournalBorne::RemoveLastMovementLines(int count, TDateTime moment, QString &erreur)
{
    erreur.clear();
    const QString path = MovementFilePath(moment);
    if (count <= 0 || !QFileInfo::exists(path))
        return true;
    JournalContenu c;
    if (!JournalLit(path, c, erreur)) {
        JournalTrace(erreur);
        return false;
    }
    if (c.Entete != kEnteteMouvements) {
        erreur = QStringLiteral("Le fichier %1 n'est pas un fichier de mouvements : il n'a pas été modifié.")
                     .arg(QFileInfo(path).fileName());
        JournalTrace(erreur);
        return false;
    }
    // A torn line belongs to no order: the cancelled order's lines are before it.
    for (int i = 0; i < count && !c.Lignes.isEmpty(); ++i)
        c.Lignes.removeLast();
    QString texte = c.Entete + CRLF;
    for (const QString &l : std::as_const(c.Lignes))
        texte += l + CRLF;
    // Put back without a line end, so that the next append still recognises it as torn and sets it
    // aside.
    texte += c.Fragment;
    // QSaveFile replaces the file only at commit: if anything fails before that, the old content
    // is still whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(JournalEncode(texte)) < 0 || !f.commit()) {
        erreur = JournalErreurCsv(f.errorString());
        JournalTrace(erreur);
        return false;
    }
    return true;
}

// Here a missing file is an error, while the replay merely counts the day. Lines that do not
// parse, and a torn last line, are left out without a message.
bool TJournalBorne::ReadMovementLines(TDateTime date, QList<TLigneMouvement> &lignes, QString &erreur) const
{
    lignes.clear();
    erreur.clear();
    const QString path = MovementFilePath(date);
    if (!QFileInfo::exists(path)) {
        erreur = QStringLiteral("Le fichier de mouvement %1 n'existe pas.").arg(QFileInfo(path).fileName());
        return false;
    }
    JournalContenu c;
    if (!JournalLit(path, c, erreur))
        return false;
    if (c.Entete != kEnteteMouvements) {
        erreur = QStringLiteral("Le fichier %1 n'est pas un fichier de mouvements : il n'a pas été lu.")
                     .arg(QFileInfo(path).fileName());
        return false;
    }
    for (const QString &texte : std::as_const(c.Lignes))
        if (const auto l = LitLigneMouvement(texte))
            lignes.append(*l);
    return true;
}

bool TJournalBorne::WriteConnectionLossFile(TDateTime moment, QString &erreur)
{
    erreur.clear();
    // The first loss is the one to keep: a later moment would make the replay skip the sales made
    // in between.
    if (ConnectionLossFilePresent())
        return true;
    // The moment is passed along with the header so that both lines appear together: a reader
    // never finds a loss file with its header alone.
    if (!JournalCreeAvecEntete(
            Path(kFichierPerte),
            kEntetePerte + CRLF + JournalDate(moment) + QLatin1Char(';') + JournalHeure(moment), erreur)) {
        erreur = JournalErreurCsv(erreur);
        JournalTrace(erreur);
        return false;
    }
    return true;
}

bool TJournalBorne::ConnectionLossFilePresent() const
{
    return QFileInfo::exists(Path(kFichierPerte));
}

// There are three outcomes. True gives the moment. False means nothing to replay: no file, no
// complete first line, or nothing after the header. An exception means that the file cannot be
// read, has a foreign header or holds a moment that does not parse; the output values are then
// left untouched.
bool TJournalBorne::ReadConnectionLoss(TDateTime &lossDate, TDateTime &lossTime) const
{
    if (!ConnectionLossFilePresent())
        return false;
    JournalContenu c;
    QString erreur;
    if (!JournalLit(Path(kFichierPerte), c, erreur))
        throw Exception(erreur);
    // A moment line without its line end is accepted, since the strict reading below refuses one
    // that is cut short. A missing field reads as an empty text and is refused in the same way.
    const QString ligne = c.Lignes.isEmpty() ? c.Fragment : c.Lignes.first();
    if (c.Entete != kEntetePerte || TrimBlanks(ligne).isEmpty()) {
        if (c.Entete == kEntetePerte || c.Entete.isEmpty())
            return false;
        throw Exception(
            QStringLiteral("Le fichier %1 n'est pas un fichier de perte de connexion : il n'a pas "
                           "été lu.")
                .arg(kFichierPerte));
    }
    const QStringList champs = ligne.split(QLatin1Char(';'));
    const auto date = JournalLitDate(champs.value(0));
    const auto heure = JournalLitHeure(champs.value(1));
    if (!date || !heure)
        throw Exception(
            QStringLiteral("La date et l'heure de la perte de connexion (« %1 ») ne peuvent pas être "
                           "lues dans %2 : rien n'a été enregistré.")
                .arg(ligne, kFichierPerte));
    lossDate = *date;
    lossTime = *heure;
    return true;
}

// One file takes the prints of all days, unlike the movement files; the text format cuts `moment`
// to the second.
bool TJournalBorne::AppendPrintLog(TDateTime moment, QString &erreur)
{
    erreur.clear();
    const QString path = Path(kFichierImpression);
    QString cause;
    if (!JournalCreeAvecEntete(path, kEnteteImpression, cause)) {
        erreur = JournalErreurCsv(cause);
        JournalTrace(erreur);
        return false;
    }
    QFile f(path);
    const QByteArray bytes =
        JournalEncode(JournalDate(moment) + QLatin1Char(';') + JournalHeure(moment) + CRLF);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered) ||
        f.write(bytes) != bytes.size() || !JournalSync(f)) {
        erreur = JournalErreurCsv(f.errorString());
        JournalTrace(erreur);
        return false;
    }
    return true;
}

// ---- The replay

void TJournalBorne::SetAside(const QStringList &lignes, TRapportRejeu *rapport)
{
    if (lignes.isEmpty())
        return;
    const QString path = Path(kFichierQuarantaine);
    QString erreur;
    // A day taken up again after an interruption sets its lines aside once.
    QSet<QString> deja;
    JournalContenu c;
    // If the quarantine file cannot be read, `deja` stays empty: a line may then be written twice,
    // but none is held back.
    if (QFileInfo::exists(path) && JournalLit(path, c, erreur))
        deja = QSet<QString>(c.Lignes.cbegin(), c.Lignes.cend());
    QByteArray bytes;
    // `deja` grows along the way, so identical lines within one call are written once as well.
    for (const QString &l : lignes)
        if (!deja.contains(l)) {
            bytes += JournalEncode(l + CRLF);
            deja.insert(l);
        }
    // Set even when no line is new, because the replay's closing message names the file where the
    // rejected lines are.
    if (rapport)
        rapport->FichierQuarantaine = path;
    if (bytes.isEmpty())
        return;
    // A failure from here on is traced and put in the report, but not returned: the caller carries
    // on and counts the lines as rejected.
    if (!JournalCreeAvecEntete(path, kJournalEnteteQuarantaine, erreur)) {
        JournalTrace(JournalErreurCsv(erreur));
        if (rapport)
            rapport->Messages << JournalErreurCsv(erreur);
        return;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered) ||
        f.write(bytes) != bytes.size() || !JournalSync(f)) {
        JournalTrace(JournalErreurCsv(f.errorString()));
        if (rapport)
            rapport->Messages << JournalErreurCsv(f.errorString());
    }
}

namespace {

// The replay's progress: the loss it belongs to, then the days done.
struct JournalEtat
{
    QString Perte;
    QSet<QString> Jours;
};

// A state file that is absent or cannot be opened gives an empty Perte, which equals no real loss:
// all the days are taken again, and the pairing in ReplayDay keeps stored meals from being added
// twice.
JournalEtat JournalLitEtat(const QString &path)
{
    JournalEtat e;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return e;
    const QStringList lignes = JournalDecode(f.readAll()).split(CRLF, Qt::SkipEmptyParts);
    if (lignes.isEmpty())
        return e;
    e.Perte = lignes.first();
    for (qsizetype i = 1; i < lignes.size(); ++i)
        e.Jours.insert(lignes[i]);
    return e;
}

// Writes the whole list again each time; QSaveFile leaves either the former list or the new one,
// not a half.
bool JournalEcritEtat(const QString &path, const QString &perte, const QStringList &jours, QString &erreur)
{
    QSaveFile f(path);
    QString texte = perte + CRLF;
    for (const QString &j : jours)
        texte += j + CRLF;
    if (!f.open(QIODevice::WriteOnly) || f.write(JournalEncode(texte)) < 0 || !f.commit()) {
        erreur = JournalErreurCsv(f.errorString());
        return false;
    }
    return true;
}

// A line that passed the first checks, with its buyer and its pairing key. Only one of Eleve and
// Personnel is set, since the staff are searched only when no student has the code.
struct JournalCandidat
{
    TLigneMouvement Ligne;
    std::optional<TEleveCds> Eleve;
    std::optional<TPersonnelCds> Personnel;
    TCleRepas Cle;
};

} // namespace

// Handles one day in two passes. The first filters the lines and finds their buyers without
// opening the transaction; the second pairs them with the stored rows and adds a meal for each
// line left over. Refused lines are added to `rejets`, which the caller has to set aside.
bool TJournalBorne::ReplayDay(TDateTime jour, const QList<TLigneMouvement> &lignes, TDateTime lossDate,
                              TDateTime lossTime, const TContexteRejeu &contexte, TRapportRejeu &rapport,
                              QStringList &rejets)
{
    const QString source = GetMovementFileName(jour) + QStringLiteral(".csv");
    // A zero loss date means that no loss is known: -1 then matches no ordinary day, and no line
    // is dropped as earlier than the loss.
    const qint64 jourPerte = lossDate.Value() == 0 ? -1 : JournalJour(lossDate);
    const int secondePerte = JournalSecondeDuJour(lossTime);
    QList<JournalCandidat> candidats;
    QHash<QString, std::pair<std::optional<TEleveCds>, std::optional<TPersonnelCds>>> personnes;
    bool session2 = false;
    for (const TLigneMouvement &l : lignes) {
        // The stored rows are read for `jour` alone, so a line of another day would find no
        // partner and be added even if it is stored.
        if (JournalJour(l.Date) != JournalJour(jour)) {
            rejets << JournalLigneQuarantaine(source, QStringLiteral("date d'un autre jour"),
                                              FormatLigneMouvement(l));
            continue;
        }
        // With a loss at 12:30:00, a line of 12:29:59 is only counted, while one of 12:30:00 goes
        // on to the pairing.
        if (JournalJour(l.Date) == jourPerte && JournalSecondeDuJour(l.Heure) < secondePerte) {
            ++rapport.AvantPerte;
            continue;
        }
        // Without a code there is nobody to attach the meal to. These lines are counted for the
        // closing message and do not go to quarantine.
        if (l.Matricule.isEmpty()) {
            ++rapport.SansMatricule;
            continue;
        }
        // Each code is searched once per call. An unknown one is kept too, as a pair of empty
        // values, so its further lines are refused without another search.
        auto it = personnes.find(l.Matricule);
        if (it == personnes.end()) {
            std::optional<TEleveCds> e =
                contexte.FindStudent ? contexte.FindStudent(l.Matricule) : std::nullopt;
            std::optional<TPersonnelCds> p;
            if (!e && contexte.FindStaff)
                p = contexte.FindStaff(l.Matricule);
            it = personnes.insert(l.Matricule, {e, p});
        }
        if (!it->first && !it->second) {
            rejets << JournalLigneQuarantaine(source, QStringLiteral("matricule inconnu"),
                                              FormatLigneMouvement(l));
            continue;
        }
        JournalCandidat c;
        c.Ligne = l;
        c.Eleve = it->first;
        c.Personnel = it->second;
        // Must be filled as CleRepas fills a stored row's key, with 0 for the identifier that does
        // not apply; any difference would keep the two from pairing, and the meal would be added
        // again.
        c.Cle.EleveId = c.Eleve ? c.Eleve->Id : 0;
        c.Cle.PersonnelId = c.Eleve ? 0 : c.Personnel->Id;
        c.Cle.TypeId = l.TypeRepasId;
        c.Cle.Jour = JournalJour(l.Date);
        c.Cle.Seconde = JournalSecondeDuJour(l.Heure);
        session2 = session2 || (c.Eleve && c.Eleve->Session2);
        candidats.append(c);
    }
    // Leaves before the transaction opens, so a day with nothing to store does not wait for the
    // money lock. The answer is true although no row was written.
    if (candidats.isEmpty())
        return true;

    TTypesRepas types;
    const QString machine = contexte.Machine.isEmpty() ? GetComputerNameStr() : contexte.Machine;
    const QString version = contexte.Version.isEmpty() ? GetVersionApplication() : contexte.Version;

    // The stored rows are read under the money lock: a second kiosk of the
    // computer replaying the same files waits, then pairs with these rows.
    TTransactionArgent transaction;
    TRepasDateDuJour annee(contexte.AnneeScolaire, jour, false);
    std::unique_ptr<TRepasDateDuJour> precedente;
    // The meals of Session2 students are kept under the preceding school year: 2023 when
    // AnneeScolaire is 2024. Without these rows, their stored meals would look missing.
    if (session2)
        precedente = std::make_unique<TRepasDateDuJour>(contexte.AnneeScolaire - 1, jour, false);
    QList<TCleRepas> stockees;
    for (TRepasDateDuJour *c : {&annee, precedente.get()})
        if (c)
            for (int i = 0; i < c->Count(); ++i)
                stockees.append(CleRepas(*c->GetItem(i)));
    QList<TCleRepas> cles;
    cles.reserve(candidats.size());
    for (const JournalCandidat &c : std::as_const(candidats))
        cles.append(c.Cle);
    // In the order of `candidats`, so paires[i] belongs to candidats[i].
    const QList<int> paires = ApparieRepas(cles, stockees);

    bool ecrit = false;
    int nouveaux = 0;
    int presents = 0;
    for (qsizetype i = 0; i < candidats.size(); ++i) {
        if (paires[i] >= 0) {
            ++presents;
            continue;
        }
        const JournalCandidat &c = candidats[i];
        // Looked up after the pairing: a meal already stored counts as present even if its type no
        // longer exists.
        const TTypeRepas *type = types.FindById(c.Ligne.TypeRepasId);
        if (!type) {
            rejets << JournalLigneQuarantaine(source, QStringLiteral("type de repas inconnu"),
                                              FormatLigneMouvement(c.Ligne));
            continue;
        }
        TAcheteurBorne acheteur;
        // These pointers lead into `candidats`, which must not change while `acheteur` is in use.
        acheteur.Eleve = c.Eleve ? &*c.Eleve : nullptr;
        acheteur.Personnel = c.Eleve ? nullptr : &*c.Personnel;
        auto *r = new TRepasEleve;
        if (c.Eleve)
            r->ELEVE_ID = c.Eleve->Id;
        else
            r->PERSONNEL_ID = c.Personnel->Id;
        r->REPAS_TYPE_ID = type->Id;
        r->DATE_REPAS = DateOnly(c.Ligne.Date);
        r->HEURE_REPAS = c.Ligne.Heure;
        // The movement line carries no amount, so the price is worked out at the replay from the
        // meal type and the buyer as they are known then.
        r->COUT = GetRecordedPrice(TarifsTypeBorne(*type), acheteur, SetPricingFlags(acheteur),
                                   GlobalParams.FLG_TARIF);
        r->FLG_FACTURER = c.Eleve ? c.Eleve->Facturer : c.Personnel->FlagFacturer;
        // When this is true `precedente` exists, because the same flag set `session2` in the first
        // pass.
        const bool deSession2 = c.Eleve && c.Eleve->Session2;
        r->ANNEE_SCOLAIRE = contexte.AnneeScolaire - (deSession2 ? 1 : 0);
        r->DATE_REPAS_PRIS = TDateTime(DateOnly(c.Ligne.Date).Value() + c.Ligne.Heure.Value());
        r->FLG_REPAS_PRIS = true;
        r->TYPE_REPAS_PRIS = 1;
        r->FLG_RESERVATION = contexte.Reservation;
        r->MACHINE_PRIS = machine;
        r->VERSION_QUIO = version;
        r->BORNE_ID = contexte.BorneId;
        (deSession2 ? *precedente : annee).Add(r);
        ++nouveaux;
        ecrit = true;
    }
    if (ecrit) {
        // Both years are saved before the single commit, so the day's meals belong to one
        // transaction.
        annee.Save();
        if (precedente)
            precedente->Save();
    }
    transaction.Commit();
    // The totals move only after the commit: a day that raises an exception adds nothing to them.
    rapport.Ecrits += nouveaux;
    rapport.DejaPresents += presents;
    return ecrit;
}

// Replays a single line by the rules of ReplayDay and answers true only when a row was written. A
// blank line leaves the report untouched; otherwise its counters tell a rejected line from one
// already stored or earlier than the loss.
bool TJournalBorne::ReplayMovementLine(const QString &ligne, const TContexteRejeu &contexte,
                                       TRapportRejeu &rapport)
{
    if (TrimBlanks(ligne).isEmpty())
        return false;
    const auto l = LitLigneMouvement(ligne);
    QStringList rejets;
    if (!l) {
        rejets << JournalLigneQuarantaine(QString(), QStringLiteral("ligne illisible"), ligne);
        SetAside(rejets, &rapport);
        rapport.Rejetes += int(rejets.size());
        return false;
    }
    TDateTime lossDate, lossTime;
    // The loss moment serves only as a filter here. Absent or unreadable, it is reset, and the
    // line is replayed as if no loss were known.
    try {
        if (!ReadConnectionLoss(lossDate, lossTime))
            lossDate = lossTime = TDateTime();
    } catch (const Exception &) {
        lossDate = lossTime = TDateTime();
    }
    // The count is compared because ReplayDay also answers true when it had nothing to store.
    const int avant = rapport.Ecrits;
    ReplayDay(l->Date, {*l}, lossDate, lossTime, contexte, rapport, rejets);
    SetAside(rejets, &rapport);
    rapport.Rejetes += int(rejets.size());
    return rapport.Ecrits > avant;
}

// Termine is set only when there is no loss file or once it has been removed. The other returns
// leave that file in place, so the next run comes back to the same loss and skips the days already
// noted.
TRapportRejeu TJournalBorne::ReplayOfflineMeals(const TContexteRejeu &contexte)
{
    TRapportRejeu rapport;
    if (!ConnectionLossFilePresent()) {
        rapport.Termine = true;
        return rapport;
    }
    TDateTime lossDate, lossTime;
    bool aRejouer = false;
    try {
        // False means that the loss file holds no moment: no day is replayed, and the file is
        // removed below.
        aRejouer = ReadConnectionLoss(lossDate, lossTime);
    } catch (const Exception &e) {
        rapport.Messages << e.Message();
        JournalTrace(e.Message());
        return rapport;
    }
    const QString etatPath = Path(kFichierEtatRejeu);
    if (aRejouer) {
        // This text ties the state file to one loss. After another loss it differs, and the days
        // noted for the earlier one are ignored.
        const QString perte = JournalDate(lossDate) + QLatin1Char(';') + JournalHeure(lossTime);
        JournalEtat etat = JournalLitEtat(etatPath);
        QStringList faits;
        if (etat.Perte == perte)
            faits = QStringList(etat.Jours.cbegin(), etat.Jours.cend());
        // Day numbers, both ends included: a loss on 30/12 replayed on 02/01 goes through four
        // days, across the change of year.
        const qint64 premier = JournalJour(lossDate);
        const qint64 dernier = JournalJour(Clock::Today());
        for (qint64 j = premier; j <= dernier; ++j) {
            const TDateTime jour = TDateTime(double(j));
            const QString cle = JournalDate(jour);
            if (faits.contains(cle))
                continue;
            const QString path = MovementFilePath(jour);
            const QString nom = QFileInfo(path).fileName();
            QStringList rejets;
            if (!QFileInfo::exists(path)) {
                // Not noted as done: a loss read far back would rewrite the
                // state once for each day since, and a second look costs nothing.
                ++rapport.JoursManquants;
                continue;
            }
            JournalContenu c;
            QString erreur;
            // A file that exists but cannot be read stops the walk. Going on would end with the
            // removal of the loss file, and no later run would return to this day.
            if (!JournalLit(path, c, erreur)) {
                rapport.Messages << erreur;
                JournalTrace(erreur);
                return rapport;
            }
            // A foreign header does not stop the walk: the message is given, and the day is noted
            // as done below, so it is not tried again for this loss.
            if (c.Entete != kEnteteMouvements) {
                rapport.Messages << QStringLiteral(
                                        "Le fichier %1 n'est pas un fichier de mouvements : il n'a "
                                        "pas été lu.")
                                        .arg(nom);
            } else {
                QList<TLigneMouvement> lignes;
                for (const QString &texte : std::as_const(c.Lignes)) {
                    if (TrimBlanks(texte).isEmpty())
                        continue;
                    if (const auto l = LitLigneMouvement(texte))
                        lignes.append(*l);
                    else
                        rejets << JournalLigneQuarantaine(nom, QStringLiteral("ligne illisible"), texte);
                }
                if (!c.Fragment.isEmpty())
                    rejets << JournalLigneQuarantaine(nom, QStringLiteral("ligne tronquée"), c.Fragment);
                // On an exception the walk stops and `rejets` is dropped unwritten. The day is not
                // noted, so the next run reads it again and finds the same lines.
                try {
                    ReplayDay(jour, lignes, lossDate, lossTime, contexte, rapport, rejets);
                } catch (const Exception &e) {
                    const QString message =
                        QStringLiteral("Les repas hors connexion du %1 n'ont pas pu être enregistrés : rien "
                                       "n'a été écrit pour ce jour, ils le seront au prochain démarrage.\r\n")
                            .arg(cle) +
                        e.Message();
                    rapport.Messages << message;
                    JournalTrace(message);
                    return rapport;
                }
            }
            // Set aside before the day is noted as done: in the other order, a stop between the
            // two would keep these lines out of the quarantine file, since the day would then be
            // skipped.
            if (!rejets.isEmpty()) {
                SetAside(rejets, &rapport);
                rapport.Rejetes += int(rejets.size());
            }
            faits << cle;
            // Written after each replayed day, so an interruption costs at most the day under way.
            if (!JournalEcritEtat(etatPath, perte, faits, erreur)) {
                // The rows are stored; a later run pairs them and writes nothing again.
                rapport.Messages << erreur;
                JournalTrace(erreur);
                return rapport;
            }
        }
    }
    // Reached only when no day stopped the walk. If the removal fails, the noted days remain and
    // the next run skips them on its way back here.
    if (!QFile::remove(Path(kFichierPerte))) {
        const QString erreur = JournalErreurCsv(QFile(Path(kFichierPerte)).errorString());
        rapport.Messages << erreur;
        JournalTrace(erreur);
        return rapport;
    }
    // Goes after the loss file: the other way round, a stop in between would have every day
    // replayed again. A state file left behind does no harm, as its text will not match another
    // loss.
    QFile::remove(etatPath);
    // Both counts cover this run alone; days noted by an earlier run add nothing to them.
    if (rapport.SansMatricule > 0)
        rapport.Messages << QStringLiteral(
                                "%1 vente(s) au comptoir sans matricule n'ont pas été enregistrée(s).")
                                .arg(rapport.SansMatricule);
    if (rapport.Rejetes > 0)
        rapport.Messages << QStringLiteral(
                                "%1 ligne(s) de mouvement n'ont pas pu être enregistrée(s) : elles sont "
                                "dans le fichier %2.")
                                .arg(rapport.Rejetes)
                                .arg(rapport.FichierQuarantaine);
    rapport.Termine = true;
    return rapport;
}
