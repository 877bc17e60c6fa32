#include "core/Database.h"
#include "core/base/TextRoutines.h"

#include "core/ConnectionSettings.h"
#include "core/DatabaseUpgrade.h"
#include "core/base/Messages.h"
#include "platform/Schema.h"
#include "platform/TIdentifierBlocks.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <limits>

TDataModule1 *DataModule1 = nullptr;

namespace {
// A draw that lost the race to another workstation tries again after a short
// random pause, so that tight loops on several workstations cannot starve one.
constexpr int kMaxDrawAttempts = 25;

QString ServerChecklist()
{
    return QStringList{QStringLiteral("La connexion au serveur QUIO a échoué."),
                       QStringLiteral("Veuillez contrôler les points suivants:"),
                       QString(),
                       QStringLiteral("-1- Vérifiez si le serveur QUIO est allumé."),
                       QStringLiteral("-2- Vérifiez si votre connexion au réseau fonctionne."),
                       QStringLiteral("-3- Vérifiez si votre machine peut accéder au serveur."),
                       QStringLiteral("-4- Vérifiez si QUIO démarre sur le serveur.")}
        .join(CRLF);
}

constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Takes the group's and the others' rights away and leaves the owner's as they
// are: a folder its owner made read-only stays so.
void KeepOwnerRightsOnly(const QString &path)
{
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                           QFileDevice::WriteUser | QFileDevice::ExeUser;
    const QFileDevice::Permissions now = QFile::permissions(path);
    if (now & ~owner)
        QFile::setPermissions(path, now & owner);
}

// Creates an empty file that only its owner may read (SQLite takes an empty
// file for a new database, and keeps the mode for its journals). False when
// the file exists or cannot be made: the open then tells why.
bool CreateOwnerOnlyDatabaseFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnlyFile);
}

// The embedded default database holds the school's pupils: its folder and
// file are the user's alone, also when an older version made them readable
// by every account of the machine. True when the file is new.
bool PrepareEmbeddedDatabase(const TConnectionProfile &p)
{
    if (p.kind != SqlDialect::Kind::SQLite || !p.createIfMissing || p.path.isEmpty())
        return false;
    const QFileInfo file(p.path);
    const QString folder = file.absolutePath();
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        QDir().mkdir(folder, kOwnerOnlyFolder);
    }
    KeepOwnerRightsOnly(folder);
    if (file.exists()) {
        KeepOwnerRightsOnly(p.path);
        // No bytes, no database: what a first start stopped short leaves.
        return file.size() == 0;
    }
    return CreateOwnerOnlyDatabaseFile(p.path);
}

void RemoveSqliteFiles(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

void WriteConnectionFailureLine(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}
} // namespace

TDataModule1::TDataModule1(std::unique_ptr<TDatabase> mainDatabase)
{
    // A connection handed in keeps its profile; our own follows the alias.
    m_ownProfile = !mainDatabase;
    m_main = mainDatabase ? std::move(mainDatabase) : std::make_unique<TDatabase>(QStringLiteral("dbitm"));
    DBItm = m_main.get();
    for (TQuery *q : {&qryCounters, &qryCompteurFonc, &QryGetDateHeure, &TblParam, &TblUtilisateur,
                      &QryUtilisateur, &QRY_GENERIC, &TBLGRILLE, &TBLCLASSE})
        q->SetDatabase(DBItm);

    qryCounters.SQL().Add(QStringLiteral("SELECT * FROM COUNTERS"));
    qryCounters.SetRequestLive(true);
    qryCompteurFonc.SQL().Add(QStringLiteral("SELECT * FROM COMPTEUR_FONCTIONEL"));
    qryCompteurFonc.SetRequestLive(true);
    QryGetDateHeure.SQL().Add(DBItm->Dialect().ServerDateTimeSql());

    TblParam.SQL().Add(QStringLiteral("select * from PARAM"));
    TblParam.SetRequestLive(true);

    TblUtilisateur.SQL().Add(QStringLiteral("select * from UTILISATEUR order by  NOM, PRENOM"));
    TblUtilisateur.SetRequestLive(true);
    const struct { const char *name; const char *label; bool required; } userFields[] = {
        {"USER_CODE", "Code identité", true},
        {"NOM", "Nom", true},
        {"PRENOM", "Prénom", true},
        {"MOTPASSE", "Mot de passe", true},
    };
    for (const auto &f : userFields) {
        TblUtilisateur.SetFieldDisplayLabel(QString::fromUtf8(f.name), QString::fromUtf8(f.label));
        TblUtilisateur.SetFieldRequired(QString::fromUtf8(f.name), f.required);
    }
    TblUtilisateur.AddCalculatedField(QStringLiteral("NOMPRENOM"), TFieldType::ftString, 80);
    TblUtilisateur.AddCalculatedField(QStringLiteral("LISTE_AUTORISATION"), TFieldType::ftString, 200);

    QryUtilisateur.SQL().Add(QStringLiteral("Select  *"));
    QryUtilisateur.SQL().Add(QStringLiteral("from UTILISATEUR"));
    QryUtilisateur.SQL().Add(QStringLiteral("where USER_CODE = :sCodeUtilisateur"));
    QryUtilisateur.SetRequestLive(true);
    QryUtilisateur.SetUpdateMode(TUpdateMode::upWhereKeyOnly);

    QRY_GENERIC.SetRequestLive(true);

    TblUtilisateur.BeforeDelete = [this](TQuery &q) { TblUtilisateurBeforeDelete(q); };
    TblUtilisateur.BeforeEdit = [this](TQuery &q) { TblUtilisateurBeforeEdit(q); };
    TblUtilisateur.OnCalcFields = [this](TQuery &q) { TblUtilisateurCalcFields(q); };

    TBLGRILLE.SQL().Add(QStringLiteral("select * from GRILLE "));
    TBLGRILLE.SQL().Add(QStringLiteral("where GRILLE_CODE <> '' "));
    TBLGRILLE.SQL().Add(QStringLiteral("order by CLASSE_CODE, GRILLE_CODE"));
    TBLGRILLE.SetRequestLive(true);
    TBLGRILLE.SetFieldDisplayLabel(QStringLiteral("CLASSE_CODE"), QStringLiteral("Code Classe"));
    TBLGRILLE.SetFieldRequired(QStringLiteral("CLASSE_CODE"));
    TBLGRILLE.SetFieldDisplayLabel(QStringLiteral("GRILLE_CODE"), QStringLiteral("Code Grille"));
    TBLGRILLE.SetFieldRequired(QStringLiteral("GRILLE_CODE"));
    TBLGRILLE.BeforePost = [this](TQuery &q) { TBLGRILLEBeforePost(q); };

    TBLCLASSE.SQL().Add(QStringLiteral("select * from CLASSE"));
    TBLCLASSE.SetRequestLive(true);
    TBLCLASSE.SetFieldDisplayLabel(QStringLiteral("CLASSE_CODE"), QStringLiteral("Sigle Classe"));
    TBLCLASSE.SetFieldRequired(QStringLiteral("CLASSE_CODE"));
    TBLCLASSE.SetFieldDisplayLabel(QStringLiteral("DEGRE"), QStringLiteral("Degré"));
    TBLCLASSE.SetFieldRequired(QStringLiteral("DEGRE"));
    TBLCLASSE.SetFieldDisplayLabel(QStringLiteral("ANNEE"), QStringLiteral("Année"));
    TBLCLASSE.SetFieldRequired(QStringLiteral("ANNEE"));
    TBLCLASSE.AddCalculatedField(QStringLiteral("LIBELLE_ENSEIGNEMENT"), TFieldType::ftString, 100);
    TBLCLASSE.AddCalculatedField(QStringLiteral("LIBELLE_ANNEE"), TFieldType::ftString, 30);
    TBLCLASSE.OnCalcFields = [this](TQuery &q) { TBLCLASSECalcFields(q); };
}

TDataModule1::~TDataModule1()
{
    if (DataModule1 == this)
        DataModule1 = nullptr;
    for (TQuery *q : {&qryCounters, &qryCompteurFonc, &QryGetDateHeure, &TblParam, &TblUtilisateur,
                      &QryUtilisateur, &QRY_GENERIC, &TBLGRILLE, &TBLCLASSE})
        q->SetDatabase(nullptr);
    DBDocuments = nullptr;
    m_counterBlocks.reset();
    m_documents.reset();
    m_main.reset();
}

void TDataModule1::DataModule1Create()
{
    UseAlternativeLogin = 0;
    PrepareConnection();
    SetLoginParams(0);
}

void TDataModule1::PrepareConnection()
{
    Disconnect();
    if (m_ownProfile) {
        TAliasProfile p = ProfileForAlias(DatabaseAlias);
        if (p.profile.kind == SqlDialect::Kind::PostgreSQL) {
            // Lets the server's administrator see which workstation holds a session.
            QString app = QStringLiteral("application_name=Quio@") + QHostInfo::localHostName();
            p.profile.options = p.profile.options.isEmpty() ? app : p.profile.options + QLatin1Char(';') + app;
        }
        DBItm->SetProfile(p.profile);
        AlternativeUser = p.alternativeUser;
        QryGetDateHeure.SQL().Clear();
        QryGetDateHeure.SQL().Add(DBItm->Dialect().ServerDateTimeSql());
    }
}

void TDataModule1::Disconnect()
{
    DBItm->Close();
}

void TDataModule1::SetLoginParams(int alternative)
{
    if (DBItm->Connected())
        return;
    m_loginUser = (alternative == 1 && !AlternativeUser.isEmpty()) ? AlternativeUser : DBItm->Profile().user;
    DBItm->SetLoginUser(m_loginUser);
}

bool TDataModule1::SwitchGiven(const QString &sw) const
{
    for (int i = 0; i < std::min<qsizetype>(2, CommandLineSwitches.size()); ++i)
        if (CommandLineSwitches[i].toUpper() == sw)
            return true;
    return false;
}

bool TDataModule1::Connect()
{
    BothLoginsRefused = false;
    DbErrorKind kind = DbErrorKind::Other;
    QString message;
    TConnectStage stage = TConnectStage::Open;
    const bool created = PrepareEmbeddedDatabase(DBItm->Profile());
    if (created)
        m_createdFile = DBItm->Profile().path;
    try {
        SetLoginParams(UseAlternativeLogin);
        try {
            DBItm->Open();
        } catch (const Exception &) {
            // The next step opens again and reports the error.
        }
        if (!DBItm->Connected())
            DBItm->Open();
        stage = TConnectStage::Upgrade;
        Schema::Ensure(*DBItm);
        ProtectClearSecretsAtStart(*DBItm);
        stage = TConnectStage::Parameters;
        LoadParameters();
        m_lastError.clear();
        m_lastCause.clear();
        return true;
    } catch (const EDatabaseError &e) {
        kind = e.Kind();
        message = e.Message();
    } catch (const Exception &e) {
        message = e.Message();
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    }
    m_lastError = message;
    m_lastStage = stage;
    m_lastCause.clear();
    if (created) {
        // A file made by this attempt holds nothing yet: the next start makes
        // it again (and fills it then) rather than finding an empty school.
        // The cause is read while the file is still there to look at.
        m_lastCause = LastConnectionFailureCause();
        RemoveCreatedDatabase();
    }

    const bool refused = kind == DbErrorKind::LoginRefused;
    auto retry = [this] {
        UseAlternativeLogin = 1;
        return Connect();
    };
    // The dedicated terminals show their own screen: one line for the logs.
    auto quiet = [this, &message] {
        WriteConnectionFailureLine(QStringLiteral("QUIO : connexion impossible (") + LoginUser() +
                                   QStringLiteral(") : ") + message.simplified());
        return false;
    };
    if (SwitchGiven(QStringLiteral("-CU")) && refused) {
        if (UseAlternativeLogin == 0)
            return retry();
        BothLoginsRefused = true;
        return quiet();
    }
    if (SwitchGiven(QStringLiteral("-CO")))
        return UseAlternativeLogin == 0 ? retry() : quiet();
    if (kind == DbErrorKind::CannotConnect) {
        ShowError(ServerChecklist() + CRLF + CRLF + LastConnectionFailureCause());
        return false;
    }
    if (refused && UseAlternativeLogin == 0)
        return retry();
    ShowError(QStringLiteral("Une erreur s'est produite durant la connexion au serveur QUIO.") + CRLF +
              QStringLiteral("Veuillez communiquer l'erreur suivante à votre responsable QUIO :") + CRLF + CRLF +
              message + CRLF + CRLF + LastConnectionFailureCause());
    return false;
}

bool TDataModule1::DatabaseCreatedThisStart() const
{
    return !m_createdFile.isEmpty() && m_createdFile == DBItm->Profile().path;
}

void TDataModule1::RemoveCreatedDatabase()
{
    if (!DatabaseCreatedThisStart())
        return;
    Disconnect();
    RemoveSqliteFiles(m_createdFile);
    m_createdFile.clear();
}

QString TDataModule1::LastConnectionFailureCause() const
{
    if (!m_lastCause.isEmpty())
        return m_lastCause;
    return ConnectionFailureCause(DBItm->Profile(), m_loginUser, m_lastStage, m_lastError);
}

void TDataModule1::ConnectDbDocuments()
{
    if (!m_documents)
        m_documents = std::make_unique<TDatabase>(QStringLiteral("DOCUMENTS"));
    DBDocuments = m_documents.get();
    TConnectionProfile p = DBItm->Profile();
    const bool server = p.kind != SqlDialect::Kind::SQLite;
    if (server) {
        // The documents live in their own schema of the same database.
        const QString path = QStringLiteral("options='-c search_path=documents'");
        p.options = p.options.isEmpty() ? path : p.options + QLatin1Char(';') + path;
    } else {
        QFileInfo main(p.path);
        p.path = main.dir().filePath(main.completeBaseName() + QStringLiteral("-documents.db"));
        p.createIfMissing = true;
        if (!QFileInfo::exists(p.path))
            CreateOwnerOnlyDatabaseFile(p.path);
    }
    m_documents->SetProfile(p);
    m_documents->SetLoginUser(m_loginUser);
    m_documents->Open();
    if (server) {
        // Creating a schema needs a right that the everyday login may lack
        // once the schema exists.
        TQuery exists(m_documents.get());
        exists.SQL().Add(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = 'documents'"));
        exists.Open();
        if (exists.IsEmpty())
            m_documents->Execute(QStringLiteral("CREATE SCHEMA IF NOT EXISTS documents"));
    }
    Schema::Ensure(*m_documents);
}

namespace {

// The embedded database answers when its file opens and still starts as a
// database file (an empty one is a database not yet written).
bool DatabasePingFichier(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray entete = f.read(16);
    return entete.isEmpty() || entete == QByteArray("SQLite format 3", 16);
}

QString DatabasePingHote(const TConnectionProfile &p)
{
    return p.host.isEmpty() ? QStringLiteral("localhost") : p.host;
}

} // namespace

bool TDataModule1::PingServer()
{
    TConnectionProfile p = ProfileForAlias(QStringLiteral("QUIO")).profile;
    if (p.kind == SqlDialect::Kind::SQLite)
        return DatabasePingFichier(p.path);
    QTcpSocket socket;
    socket.connectToHost(DatabasePingHote(p), static_cast<quint16>(p.port));
    return socket.waitForConnected(4000);
}

void TDataModule1::PingServerAsync(QObject *contexte, std::function<void(bool)> reponse, int delaiMs)
{
    PingServerAsync(ProfileForAlias(QStringLiteral("QUIO")).profile, contexte, std::move(reponse), delaiMs);
}

void TDataModule1::PingServerAsync(const TConnectionProfile &profil, QObject *contexte,
                                   std::function<void(bool)> reponse, int delaiMs)
{
    if (!contexte || !reponse)
        return;
    if (profil.kind == SqlDialect::Kind::SQLite) {
        const bool ok = DatabasePingFichier(profil.path);
        QTimer::singleShot(0, contexte, [reponse = std::move(reponse), ok] { reponse(ok); });
        return;
    }
    auto *socket = new QTcpSocket(contexte);
    auto *delai = new QTimer(socket);
    delai->setSingleShot(true);
    // One answer, whichever of the connection, the refusal or the delay comes first.
    auto fin = [socket, reponse = std::move(reponse), fait = std::make_shared<bool>(false)](bool ok) {
        if (*fait)
            return;
        *fait = true;
        socket->abort();
        socket->deleteLater();
        reponse(ok);
    };
    QObject::connect(socket, &QTcpSocket::connected, socket, [fin] { fin(true); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [fin] { fin(false); });
    QObject::connect(delai, &QTimer::timeout, socket, [fin] { fin(false); });
    delai->start(std::max(1, delaiMs));
    socket->connectToHost(DatabasePingHote(profil), static_cast<quint16>(profil.port));
}

int TDataModule1::Draw(TQuery &q, const QString &name, bool global)
{
    auto report = [&](const QString &msg) {
        if (global)
            ShowMessage(msg);
        else
            ShowError(QStringLiteral("L'erreur suivante s'est produite : ") + CRLF + msg + CRLF +
                      QStringLiteral("Veuillez signaler cette erreur à votre support technique"));
        return global ? -1 : -2;
    };
    for (int attempt = 1;; ++attempt) {
        bool ownTransaction = false;
        try {
            if (!q.Active())
                q.Open();
            q.First();
            if (!q.LocateByIndex({0}, {name})) {
                // Closed, so that a counter row added meanwhile is seen by the next draw.
                q.Close();
                ShowMessage((global ? QStringLiteral("Le compteur global ") : QStringLiteral("Le compteur de table ")) +
                            name + QStringLiteral(" n'existe pas !"));
                return -1;
            }
            // Inside a caller's transaction the draw joins it.
            ownTransaction = !DBItm->InTransaction();
            if (ownTransaction)
                DBItm->StartTransaction();
            q.Edit();
            TField &value = q.Fields(1);
            const qint64 next = value.AsLargeInt() + 1;
            // Identifiers are 32-bit everywhere: never hand out a wrapped one.
            if (next > std::numeric_limits<qint32>::max())
                throw Exception(QStringLiteral("Le compteur %1 a atteint sa valeur maximale.").arg(name));
            value.SetAsInteger(next);
            const int result = static_cast<int>(next);
            q.Post();
            if (ownTransaction)
                DBItm->Commit();
            q.Close();
            return result;
        } catch (const Exception &e) {
            q.Cancel();
            if (ownTransaction)
                DBItm->Rollback();
            q.Close();
            const auto *db = dynamic_cast<const EDatabaseError *>(&e);
            const bool raced = db && (db->Kind() == DbErrorKind::RowChanged || db->Kind() == DbErrorKind::Busy);
            if (raced && ownTransaction && attempt < kMaxDrawAttempts) {
                QThread::msleep(QRandomGenerator::global()->bounded(1u, 3u + 2u * static_cast<unsigned>(attempt)));
                continue;
            }
            return report(e.Message());
        }
    }
}

void TDataModule1::ForgetConnection(const TDatabase &db)
{
    if (m_counterBlocks && &m_counterBlocks->Database() == &db)
        m_counterBlocks.reset();
}

TIdentifierBlocks &TDataModule1::CounterBlocks()
{
    if (!m_counterBlocks || &m_counterBlocks->Database() != DBItm)
        m_counterBlocks = std::make_unique<TIdentifierBlocks>(*DBItm, QStringLiteral("COUNTERS"),
                                                              QStringLiteral("TABLE_NAME"), QStringLiteral("VALUE"));
    return *m_counterBlocks;
}

int TDataModule1::NextCounters(const QString &name, int count)
{
    if (!DBItm->InTransaction())
        throw Exception(QStringLiteral("Les identifiants du compteur %1 se tirent dans une transaction.").arg(name));
    const qint64 first = CounterBlocks().NextRange(name, count);
    if (first == 0)
        throw Exception(QStringLiteral("Le compteur de table %1 n'existe pas !").arg(name));
    return static_cast<int>(first);
}

int TDataModule1::NextCounter(const QString &name)
{
    if (!DBItm->InTransaction())
        return Draw(qryCounters, name, false);
    // Inside a caller's transaction the identifiers come in blocks, reserved
    // in the counter's row until the transaction ends. A draw that loses its
    // race to another workstation cannot be tried again (the caller's writes
    // and snapshot stay), and a save that went on without its identifier
    // would leave the item unsaved while the rest commits: the failure is the
    // caller's save's.
    try {
        const qint64 id = CounterBlocks().Next(name);
        if (id == 0)
            return Draw(qryCounters, name, false); // tells the user that the counter is missing
        return static_cast<int>(id);
    } catch (const EDatabaseError &e) {
        if (e.Kind() != DbErrorKind::RowChanged && e.Kind() != DbErrorKind::Busy)
            throw;
        throw EDatabaseError(
            e.Kind(),
            QStringLiteral("Un autre poste a tiré un identifiant du compteur %1 au même moment : "
                           "l'enregistrement a été annulé. Veuillez le recommencer.")
                .arg(name),
            e.NativeCode());
    }
}

int TDataModule1::NextGlobalCounter(const QString &name)
{
    return Draw(qryCompteurFonc, name, true);
}

TDateTime TDataModule1::GetServerDateTime()
{
    QryGetDateHeure.Close();
    QryGetDateHeure.Open();
    return QryGetDateHeure.FieldByName(QStringLiteral("DATE_HEURE_JOUR")).AsDateTime();
}

TDateTime TDataModule1::GetServerDate()
{
    return DateOnly(GetServerDateTime());
}

TDateTime ServerDateTime()
{
    return DataModule1->GetServerDateTime();
}

QByteArray FileSha256(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}
