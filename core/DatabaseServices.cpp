/*
 * Serves settings, school images, student documents, logins and registry modes for the data
 * module. Several methods share the one query QRY_GENERIC, so each copies what it needs and closes
 * it before another reuses it. The PIA documents live in a second database, reached through
 * Documents with queries of their own. Secret values are enciphered on the way to the tables and
 * deciphered on the way back, while GlobalParams holds the values the running program works with.
 */
#include "core/Database.h"
#include "core/base/TextRoutines.h"

#include "core/GlobalRecords.h"
#include "core/ParamValues.h"
#include "core/Secrets.h"
#include "core/WorkstationSettings.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace {
// Registry value names shared by the loader and the two setters; renaming one loses what
// workstations have already saved.
const QString kKiosk = QStringLiteral("ModeTerminalKiosk");
const QString kDebug = QStringLiteral("ModeDebug");

// The PIA documents stop at this size, in whole kibibytes.
constexpr qint64 kPiaRefusedKiB = 8801;

// The PARAM_ECOLE rows holding the SMS sub-account's API key.
bool IsSecretSchoolParameter(int id)
{
    return id == 1 || id == 2;
}

// The hourglass while a long database write runs, restored on every way out.
class WaitCursor
{
public:
    // Without a QGuiApplication there is no cursor to change; m_set remembers this so the
    // destructor restores only what was pushed.
    WaitCursor() : m_set(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_set)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }
    // Qt stacks override cursors, so a copy would pop one more than was pushed.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    const bool m_set;
};
} // namespace

// Returns the shared query open on the row of this id, or empty when there is none; the SQL must
// name its parameter iId. The reference is to QRY_GENERIC itself, so the next call discards the
// previous result. Callers that insert, edit or delete through it pass live as true.
TQuery &TDataModule1::GenericById(const QString &sql, int id, bool live)
{
    QRY_GENERIC.Close();
    QRY_GENERIC.SQL().Clear();
    QRY_GENERIC.SQL().Add(sql);
    QRY_GENERIC.SetRequestLive(live);
    QRY_GENERIC.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    QRY_GENERIC.Open();
    return QRY_GENERIC;
}

// Connects on first use and again when the connection is down, so callers should take the database
// from here rather than from DBDocuments.
TDatabase &TDataModule1::Documents()
{
    if (!DBDocuments || !DBDocuments->Connected())
        ConnectDbDocuments();
    return *DBDocuments;
}

// The value is enciphered before ExecSQL, so an exception from Encrypt leaves the row as it was.
// Only an existing row is updated; an unknown code creates none.
void TDataModule1::SetParameter(const QString &code, const QString &value)
{
    TQuery q(DBItm);
    q.SQL().Add(QStringLiteral("UPDATE PARAM SET VALEUR = :sValeur WHERE CODE_PARAM = :sCode"));
    q.ParamByName(QStringLiteral("sValeur"))
        .SetAsString(Secrets::IsSecretParamCode(code) ? Secrets::Encrypt(value) : value);
    q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    q.ExecSQL();
    ReloadParameters();
}

// Closing first and reopening last makes TblParam fetch its rows again, so a change written
// through another query, as in SetParameter, shows up in it.
void TDataModule1::ReloadParameters()
{
    TblParam.Close();
    LoadParameters();
    TblParam.Open();
}

void TDataModule1::TouchPhotoTimestamp()
{
    // Whole seconds: the value kept in memory is the one the text gives back.
    QDateTime clock = Clock::Now().ToDateTime();
    // The new time has zero milliseconds: 10:15:30.742 becomes 10:15:30.000.
    clock.setTime(QTime(clock.time().hour(), clock.time().minute(), clock.time().second()));
    const TDateTime now = TDateTime::FromDateTime(clock);
    if (!TblParam.Active())
        TblParam.Open();
    // Without a TABL_PHOTO row neither the table nor the memory changes; with one, memory follows
    // only after Post.
    if (!TblParam.Locate(QStringLiteral("CODE_PARAM"), QStringLiteral("TABL_PHOTO")))
        return;
    TblParam.Edit();
    TblParam.FieldByName(QStringLiteral("VALEUR")).SetAsString(FormatParamDateTime(now));
    TblParam.Post();
    GlobalParams.TABL_PHOTO = now;
}

QString TDataModule1::GetSchoolParameter(int id)
{
    TQuery &q = GenericById(QStringLiteral("select VALEUR FROM PARAM_ECOLE WHERE PARAM_ECOLE_ID = :iId"), id, false);
    // Copied before Close. A missing row reads as empty text, which for ids 1 and 2 still goes
    // through Decrypt.
    const QString stored = q.IsEmpty() ? QString() : q.Fields(0).AsString();
    q.Close();
    // A key that this workstation cannot open raises Secrets::ESecretError.
    return IsSecretSchoolParameter(id) ? Secrets::Decrypt(stored) : stored;
}

void TDataModule1::SetSchoolParameter(int id, const QString &value)
{
    // Enciphered first: a refused key leaves no row in edit.
    const QString stored = IsSecretSchoolParameter(id) ? Secrets::Encrypt(value) : value;
    TQuery &q = GenericById(QStringLiteral("select * FROM PARAM_ECOLE WHERE PARAM_ECOLE_ID = :iId"), id, true);
    // The id is written only for a new row. Fields are reached by position, so PARAM_ECOLE must
    // keep the id first and the value second.
    if (q.IsEmpty()) {
        q.Insert();
        q.Fields(0).SetAsInteger(id);
    } else {
        q.Edit();
    }
    q.Fields(1).SetAsString(stored);
    q.Post();
    q.Close();
    // Memory keeps the clear key while the row holds the enciphered one; coming after Post, it
    // stays unchanged when the write raises.
    if (id == 1)
        GlobalParams.CleSmsNouveauModule = value;
}

void TDataModule1::SaveSchoolImage(int id, const QImage &image)
{
    // Encoded in memory before the query opens, so an image that cannot become JPEG leaves the
    // stored row untouched.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 100))
        throw Exception(QStringLiteral("L'image ne peut pas être enregistrée au format JPEG."));
    TQuery &q =
        GenericById(QStringLiteral("select IMAGE_ID, IMAGE_PIC from IMAGE_ECOLE WHERE IMAGE_ID = :iId"), id, true);
    if (q.IsEmpty())
        q.Insert();
    else
        q.Edit();
    q.Fields(0).SetAsInteger(id);
    q.Fields(1).SetAsBytes(jpeg);
    q.Post();
    q.Close();
}

// Returns false silently when nothing is stored, and with a warning when the bytes are not a
// readable JPEG. The caller's image is replaced only on success.
bool TDataModule1::LoadSchoolImage(int id, QImage &image)
{
    const QByteArray bytes = LoadSchoolImageGraphic(id);
    if (bytes.isEmpty())
        return false;
    QImage loaded;
    if (!loaded.loadFromData(bytes, "JPG")) {
        ShowWarning(QStringLiteral("Le format de l'image de fond de la carte d'étudiant est incorrect.") + CRLF +
                    QStringLiteral("Veuillez modifier celle-ci en remplaçant le fond ou en le supprimant"));
        return false;
    }
    image = loaded;
    return true;
}

QByteArray TDataModule1::LoadSchoolImageGraphic(int id)
{
    TQuery &q =
        GenericById(QStringLiteral("select IMAGE_ID, IMAGE_PIC from IMAGE_ECOLE WHERE IMAGE_ID = :iId"), id, false);
    const QByteArray bytes = !q.IsEmpty() && q.Fields(0).AsInteger() == id ? q.Fields(1).AsBytes() : QByteArray();
    q.Close();
    return bytes;
}

void TDataModule1::DeleteSchoolImage(int id)
{
    TQuery &q =
        GenericById(QStringLiteral("select IMAGE_ID, IMAGE_PIC from IMAGE_ECOLE WHERE IMAGE_ID = :iId"), id, true);
    if (!q.IsEmpty())
        q.Delete();
    q.Close();
}

int TDataModule1::StorePiaDocument(int studentId, int documentType, const QString &fileName)
{
    // The division drops the remainder: 9012223 bytes give 8800 and pass, 9012224 give 8801 and
    // are refused. The test runs on the size on disk, then on the bytes actually read.
    auto tooBig = [](qint64 bytes) {
        if (bytes / 1024 < kPiaRefusedKiB)
            return false;
        ShowWarning(QStringLiteral("Le fichier sélectionné est trop grand.") + CRLF +
                    QStringLiteral("La taille maximale ne peut dépasser ") + QString::number(8) +
                    QStringLiteral("Mb."));
        return true;
    };
    if (tooBig(QFileInfo(fileName).size()))
        return 0;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Le fichier \"%1\" ne peut pas être lu : %2").arg(fileName, file.errorString()));
    // Read no further than the limit: a file that grew meanwhile is refused too.
    const QByteArray content = file.read(kPiaRefusedKiB * 1024);
    if (tooBig(content.size()))
        return 0;

    TDatabase &documents = Documents();
    WaitCursor wait;
    TQuery q(&documents);
    q.SQL().Add(QStringLiteral("SELECT * FROM PIA WHERE ELEVE_ID = :sEleveID AND TYPE_DOCUMENT = :sTypeDocument"));
    q.SetRequestLive(true);
    q.ParamByName(QStringLiteral("sEleveID")).SetAsInteger(studentId);
    q.ParamByName(QStringLiteral("sTypeDocument")).SetAsInteger(documentType);
    q.Open();
    int id = 0;
    // A student and document type already stored keep their id, so storing again replaces the date
    // and content; a new pair draws its id from the DBDOC_PIA counter.
    if (q.IsEmpty()) {
        id = NextCounter(QStringLiteral("DBDOC_PIA"));
        // The draw has told the user what went wrong; no row under a bad id.
        if (id <= 0)
            return 0;
        q.Insert();
    } else {
        id = q.Fields(0).AsInteger();
        q.Edit();
    }
    // Positions follow SELECT *, so the columns of PIA must stay in this order; ExtractPiaDocument
    // also reads the content at index 4.
    q.Fields(0).SetAsInteger(id);
    q.Fields(1).SetAsInteger(studentId);
    q.Fields(2).SetAsInteger(documentType);
    q.Fields(3).SetAsDateTime(Clock::Today());
    q.Fields(4).SetAsBytes(content);
    q.Post();
    return id;
}

// Writes the document to a file named after its id, such as 12.pdf, in one temporary directory
// kept by the data module. QTemporaryDir deletes its content when destroyed, so the returned path
// lasts no longer than that object. Extracting the same id again overwrites the file.
QString TDataModule1::ExtractPiaDocument(int piaId)
{
    if (!m_extractDir || !m_extractDir->isValid())
        m_extractDir = std::make_unique<QTemporaryDir>();
    if (!m_extractDir->isValid())
        throw Exception(QStringLiteral("Le dossier temporaire ne peut pas être créé : %1")
                            .arg(m_extractDir->errorString()));
    const QString fileName = m_extractDir->filePath(QString::number(piaId) + QStringLiteral(".pdf"));
    TQuery q(&Documents());
    q.SQL().Add(QStringLiteral("SELECT * FROM PIA WHERE PIA_ID = :iPiaId"));
    q.ParamByName(QStringLiteral("iPiaId")).SetAsInteger(piaId);
    q.Open();
    if (q.IsEmpty()) {
        ShowWarning(QStringLiteral("Aucun document n'a été trouvé dans la base de donnée !"));
        return QString();
    }
    QFile out(fileName);
    // The flush pushes buffered bytes out, so a write error is raised here instead of after the
    // name has been returned.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        out.write(q.Fields(4).AsBytes()) < 0 || !out.flush())
        throw Exception(QStringLiteral("Le fichier \"%1\" ne peut pas être écrit : %2").arg(fileName, out.errorString()));
    return fileName;
}

void TDataModule1::DeletePiaDocument(int piaId)
{
    TQuery q(&Documents());
    q.SQL().Add(QStringLiteral("DELETE FROM PIA WHERE PIA_ID = :iPiaId"));
    q.ParamByName(QStringLiteral("iPiaId")).SetAsInteger(piaId);
    q.ExecSQL();
}

// An error is shown rather than passed on, and the list then keeps the years read before it.
void TDataModule1::GetSchoolYears(QStringList &list)
{
    list.clear();
    try {
        QRY_GENERIC.Close();
        QRY_GENERIC.SQL().Clear();
        QRY_GENERIC.SQL().Add(
            QStringLiteral("select distinct ANNEE_SCOLAIRE from ETUDES where ecole_id is null order by 1 desc"));
        QRY_GENERIC.SetRequestLive(false);
        QRY_GENERIC.Open();
        for (QRY_GENERIC.First(); !QRY_GENERIC.Eof(); QRY_GENERIC.Next())
            if (!QRY_GENERIC.Fields(0).IsNull())
                list << QRY_GENERIC.Fields(0).AsString();
        QRY_GENERIC.Close();
    } catch (const Exception &e) {
        QRY_GENERIC.Close();
        ShowMessage(e.Message());
    }
}

int TDataModule1::FindParentLogin(const QString &login, const QString &password)
{
    // A family without a password has no login.
    if (password.isEmpty())
        return -1;
    QRY_GENERIC.Close();
    QRY_GENERIC.SQL().Clear();
    QRY_GENERIC.SQL().Add(QStringLiteral("select ELEVE_ID, MAIL_PASSWORD from INFO_ELEVE where CODE_LOGIN = :sLogin"));
    QRY_GENERIC.SetRequestLive(false);
    QRY_GENERIC.ParamByName(QStringLiteral("sLogin")).SetAsString(login);
    QRY_GENERIC.Open();
    // The rows are copied and the shared query closed first, because Decrypt may raise and would
    // otherwise leave QRY_GENERIC open.
    QList<QPair<int, QString>> rows;
    for (QRY_GENERIC.First(); !QRY_GENERIC.Eof(); QRY_GENERIC.Next())
        rows.append({QRY_GENERIC.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger(),
                     QRY_GENERIC.FieldByName(QStringLiteral("MAIL_PASSWORD")).AsString()});
    QRY_GENERIC.Close();
    // A password this workstation cannot decipher is an error (no key, another
    // key), not a refusal: the message says which file to copy.
    for (const auto &[eleveId, stored] : rows) {
        // Several rows may carry the same login; the first whose password matches gives the
        // ELEVE_ID.
        const QString clear = Secrets::Decrypt(stored);
        if (!clear.isEmpty() && Secrets::SameSecret(clear, password))
            return eleveId;
    }
    return -1;
}

// Locate moves the current row of TblUtilisateur, and the table stays open afterwards.
QString TDataModule1::GetUserFullName(const QString &userCode)
{
    if (userCode.trimmed().isEmpty())
        return QString();
    if (!TblUtilisateur.Active())
        TblUtilisateur.Open();
    if (!TblUtilisateur.Locate(QStringLiteral("USER_CODE"), userCode, loCaseInsensitive))
        return QString();
    return TblUtilisateur.FieldByName(QStringLiteral("NOM")).AsString() + QLatin1Char(' ') +
           TblUtilisateur.FieldByName(QStringLiteral("PRENOM")).AsString();
}

void TDataModule1::LoadRegistrySettings()
{
    GlobalParams.ModeTerminalKiosk = false;
    // The machine's kiosk value counts only in a remote session; the user's
    // own value, when there is one, replaces it.
    auto machine = MachineRegistryKey();
    if (machine->contains(kKiosk))
        GlobalParams.ModeTerminalKiosk = IsRemoteSession() && machine->value(kKiosk).toInt() == 1;
    auto user = UserRegistryKey();
    // In a remote session, machine 1 with user 0 gives false; outside one the result is false
    // whatever is stored.
    if (user->contains(kKiosk))
        GlobalParams.ModeTerminalKiosk = IsRemoteSession() && user->value(kKiosk).toInt() == 1;
    if (user->contains(kDebug))
        GlobalParams.ModeDebug = user->value(kDebug).toInt() == 1;
}

// The argument is inverted: true writes 0 and false writes 1. Memory becomes false either way, so
// a saved 1 counts only when LoadRegistrySettings reads it again.
void TDataModule1::SetKioskTerminalMode(bool off)
{
    GlobalParams.ModeTerminalKiosk = false;
    WriteRegistryInteger(kKiosk, off ? 0 : 1);
}

// Does nothing without the user's key, and changes memory only after a successful write, so the
// two stay in step.
void TDataModule1::SetDebugMode(bool on)
{
    if (!UserRegistryKeyExists())
        return;
    if (WriteRegistryInteger(kDebug, on ? 1 : 0))
        GlobalParams.ModeDebug = on;
}

void TDataModule1::ShowBulkCopyNotice()
{
    ShowMessage(QStringLiteral("La fonction SelectIntoBulkCopy doit ête activé par le support."));
}
