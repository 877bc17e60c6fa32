/*
 * Decides who may log in, opens the session and, on a database where nobody can log in yet,
 * creates the first administrator. TFrmLogin hands the typed code and password to VerifyLogin,
 * which searches users, teachers and families in turn. For a user or a teacher, StartSession then
 * fills CurrentUser and QryUtilisateur before UpgradeAtLogin looks after the database. A family
 * gets no session here, just a result that names its pupil. SomebodyCanLogIn is asked when the
 * window opens and again under a table lock in CreateFirstAdministrator, so two workstations
 * cannot both create the first account.
 */
#include "shell/Frm_Login.h"

#include "shell/ComptesUtilisateurs.h"

#include "core/Class_LogTechnique.h"
#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/DatabaseUpgrade.h"
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/TBaseClasse.h"
#include "core/UserCodes.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TraceLogs.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kRefus = QStringLiteral("Code utilisateur ou mot de passe incorrect.");
const QString kCodeVide = QStringLiteral("Veuillez introduire votre code utilisateur.");
const QString kDerniereTentative = QStringLiteral("Trois tentatives ont échoué : QUIO va se fermer.");
const QString kErreur = QStringLiteral("Une erreur s'est produite pendant l'identification :");
// The bit of the online-platform module in AUTORISATION.
constexpr int kBitLumeval = 11;
constexpr int kLongueurCode = 80;

// Teachers' passwords are kept as hashes, enciphered, or still in clear in
// older rows; a clear one is accepted only when typed exactly.
bool TeacherPasswordMatches(const QString &password, const QString &stored)
{
    // Tested first, so that a row without a password is refused before the plain comparison below,
    // where an empty typed password could equal it.
    if (stored.isEmpty())
        return false;
    if (stored.startsWith(QLatin1String("pbkdf2$")))
        return Secrets::VerifyPassword(password, stored);
    // Enciphered under a key this workstation lacks: Secrets::ESecretError,
    // whose message names the key file, rather than a plain refusal.
    if (Secrets::IsEncrypted(stored))
        return Secrets::SameSecret(Secrets::Decrypt(stored), password);
    return Secrets::SameSecret(stored, password);
}

// An unknown code costs the same hash as a known one, so that the answer's
// delay does not tell which codes exist.
void SpendOneHash(const QString &password)
{
    // Static, so the decoy is hashed at the first call and kept; its verification below is run for
    // the time it takes and its result is dropped.
    static const QString leurre = Secrets::HashPassword(QStringLiteral("leurre"));
    Secrets::VerifyPassword(password, leurre);
}

// Gives a condition in the SQL of the connected database that compares the column with the
// parameter :sCode. A query built with it must bind sCode before it is opened.
QString UpperEquals(const QString &column)
{
    return DataModule1->DBItm->Dialect().CaseInsensitiveEquals(column, QStringLiteral(":sCode"));
}
} // namespace

// The result starts as Refuse and is returned as soon as one row matches. A wrong password on a
// matching code does not end the search: if the same code belongs to a user and to a teacher and
// the password typed is the teacher's, the user row fails and the teacher row logs in. An
// exception from a query or from a password that cannot be deciphered leaves the function without
// a result.
TLoginResult VerifyLogin(const QString &typedCode, const QString &password)
{
    TLoginResult r;
    // The code loses its outer spaces, the password does not: spaces are part of a password.
    const QString code = typedCode.trimmed();
    if (code.isEmpty())
        return r;
    // Remembers whether a row with a hash was met, so that the end of the function spends the
    // decoy hash just when no real one was checked.
    bool hashed = false;

    TQueryInternal users;
    users.SetRequestLive(false);
    // Several rows can match when codes differ by case alone, such as dupont and DUPONT. The order
    // makes the row tried first the same at each login.
    users.SQL().Add(QStringLiteral("SELECT USER_CODE, MOTPASSE FROM UTILISATEUR WHERE ") +
                    UpperEquals(QStringLiteral("USER_CODE")) + QStringLiteral(" ORDER BY USER_CODE"));
    users.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    users.Open();
    for (; !users.Eof(); users.Next()) {
        const QString stored = users.FieldByName(QStringLiteral("MOTPASSE")).AsString();
        hashed = hashed || stored.startsWith(QLatin1String("pbkdf2$"));
        if (Secrets::VerifyPassword(password, stored)) {
            r.Kind = TLoginKind::Utilisateur;
            // The stored spelling replaces the typed one, because StartSession looks the row up
            // again by this code and btnOKClick compares it with the administrator just created.
            r.Code = users.FieldByName(QStringLiteral("USER_CODE")).AsString();
            return r;
        }
    }

    TQueryInternal teachers;
    teachers.SetRequestLive(false);
    teachers.SQL().Add(
        QStringLiteral("SELECT PROFESSEUR_ID, NOM, PRENOM, CODE_TITRE, CODE_LOGIN, MOT_PASSE, OBSOLETE "
                       "FROM PROFESSEUR WHERE ") +
        UpperEquals(QStringLiteral("CODE_LOGIN")) + QStringLiteral(" ORDER BY PROFESSEUR_ID"));
    teachers.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    teachers.Open();
    for (; !teachers.Eof(); teachers.Next()) {
        // A teacher who left the school keeps no access.
        if (teachers.FieldByName(QStringLiteral("OBSOLETE")).AsString() == QLatin1String("1"))
            continue;
        const QString stored = teachers.FieldByName(QStringLiteral("MOT_PASSE")).AsString();
        // Reached after the rows of departed teachers are skipped, so a code that belongs to such
        // a teacher alone still costs the decoy hash, like an unknown code.
        hashed = hashed || stored.startsWith(QLatin1String("pbkdf2$"));
        if (!TeacherPasswordMatches(password, stored))
            continue;
        // A temporary teacher filled with the name and the title, from which GetDisplayName makes
        // the name the session shows. It is not saved.
        TProfesseur p;
        p.NOM = teachers.FieldByName(QStringLiteral("NOM")).AsString();
        p.PRENOM = teachers.FieldByName(QStringLiteral("PRENOM")).AsString();
        p.SetCodeTitre(teachers.FieldByName(QStringLiteral("CODE_TITRE")).AsInteger());
        r.Kind = TLoginKind::Professeur;
        r.Code = teachers.FieldByName(QStringLiteral("CODE_LOGIN")).AsString();
        r.ProfesseurId = teachers.FieldByName(QStringLiteral("PROFESSEUR_ID")).AsInteger();
        r.NomProfesseur = p.GetDisplayName();
        return r;
    }

    // A family is looked up last. A pupil number of 0 or more is a match, a negative one means
    // that no family has this login and password.
    const int eleveId = DataModule1->FindParentLogin(code, password);
    if (eleveId >= 0) {
        r.Kind = TLoginKind::Famille;
        r.Code = code;
        r.EleveId = eleveId;
        return r;
    }
    if (!hashed)
        SpendOneHash(password);
    return r;
}

namespace {
const QString kSignesMotPasse = QStringLiteral("@ - * + / . ?");

// Lists in French what the password lacks, empty when it lacks nothing. Whatever is neither
// capital, small letter nor digit counts as a sign, a space inside the password included. For
// abcdefgh12 the list names a capital and a sign, separated by a comma.
QString MissingPasswordClasses(const QString &password)
{
    bool majuscule = false, minuscule = false, chiffre = false, signe = false;
    for (const QChar c : password) {
        if (c.isUpper())
            majuscule = true;
        else if (c.isLower())
            minuscule = true;
        else if (c.isDigit())
            chiffre = true;
        else
            signe = true;
    }
    QStringList manque;
    if (!majuscule)
        manque << QStringLiteral("une majuscule");
    if (!minuscule)
        manque << QStringLiteral("une minuscule");
    if (!chiffre)
        manque << QStringLiteral("un chiffre");
    if (!signe)
        manque << QStringLiteral("un signe autre qu'une lettre ou un chiffre");
    return manque.join(QStringLiteral(", "));
}

// For lines written once the work itself has succeeded: an exception that escaped here would make
// the caller report a failure for something already done.
void WriteExceptionLogQuietly(const QString &line)
{
    try {
        WriteExceptionLog(line);
    } catch (...) {
        // A log that cannot be written costs its line, not the account.
    }
}
} // namespace

namespace {
// A NULL column makes the comparison unknown in SQL, so the row is left out just like one that
// holds spaces alone.
QString NotBlank(const QString &column)
{
    return QStringLiteral("TRIM(%1) <> ''").arg(column);
}

// Whoever VerifyLogin could let in: an office user with any password (a
// clear one of an older row is hashed at the next start), a teacher still at
// the school with a login code and a password, a family with both.
bool SomebodyCanLogIn()
{
    // The three tables are joined by UNION ALL and cut at one row: whether a row exists is the
    // answer, not how many there are. The conditions must follow those of VerifyLogin, or the
    // offer would appear on a database somebody can already enter, or stay away from one nobody
    // can.
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT 1 FROM UTILISATEUR WHERE ") + NotBlank(QStringLiteral("MOTPASSE")));
    q.SQL().Add(QStringLiteral("UNION ALL SELECT 1 FROM PROFESSEUR WHERE COALESCE(OBSOLETE, '') <> '1' AND ") +
                NotBlank(QStringLiteral("CODE_LOGIN")) + QStringLiteral(" AND ") +
                NotBlank(QStringLiteral("MOT_PASSE")));
    q.SQL().Add(QStringLiteral("UNION ALL SELECT 1 FROM INFO_ELEVE WHERE ") +
                NotBlank(QStringLiteral("CODE_LOGIN")) + QStringLiteral(" AND ") +
                NotBlank(QStringLiteral("MAIL_PASSWORD")));
    q.SQL().Add(QStringLiteral("LIMIT 1"));
    q.Open();
    return !q.IsEmpty();
}
} // namespace

// Without an open connection the answer is no, so the login window makes no offer that it could
// not carry out.
bool FirstAdministratorNeeded()
{
    if (!DataModule1 || !DataModule1->DBItm || !DataModule1->DBItm->Connected())
        return false;
    return !SomebodyCanLogIn();
}

// The rules are tried in order and the first one broken gives the message, so the user corrects
// one thing at a time. With the code DUPONT, the password Xdupont-2024 meets the length and the
// four kinds of characters but is refused for containing the code, whatever the case.
QString PasswordRuleError(const QString &password, const QString &confirmation, const QString &userCode)
{
    if (password.isEmpty())
        return QStringLiteral("Veuillez introduire le mot de passe.");
    if (password != confirmation)
        return QStringLiteral("Les deux mots de passe introduits ne sont pas identiques.");
    if (password.size() < kLongueurMotPasseMin)
        return QStringLiteral("Le mot de passe doit compter au moins %1 caractères.").arg(kLongueurMotPasseMin);
    // The first and last characters can be read here because the tests above have already refused
    // an empty or short password.
    if (password.front().isSpace() || password.back().isSpace())
        return QStringLiteral("Le mot de passe ne peut ni commencer ni finir par un espace.");
    const QString manque = MissingPasswordClasses(password);
    if (!manque.isEmpty())
        return QStringLiteral("Le mot de passe doit contenir au moins une majuscule, une minuscule, un chiffre et "
                              "un autre signe (par exemple %1) ; il y manque : %2.")
            .arg(kSignesMotPasse, manque);
    const QString code = userCode.trimmed();
    // An empty code is left out of this test, since an empty text is contained in any password and
    // would refuse them all.
    if (!code.isEmpty() && password.contains(code, Qt::CaseInsensitive))
        return QStringLiteral("Le mot de passe ne peut pas contenir le code utilisateur.");
    return QString();
}

// Works in two passes: the typed values are checked without a lock and refused with a message,
// then the account is checked again and inserted inside a transaction. A refusal comes back as
// text and leaves storedCode untouched; a database error rolls back and is thrown on to the
// caller.
QString CreateFirstAdministrator(const TNewAdministrator &admin, QString *storedCode)
{
    // Trimmed and upper-cased before the checks, so that the rules, the search for a duplicate and
    // the insert see the same code: " dupont " is tested and stored as DUPONT.
    const QString code = admin.Code.trimmed().toUpper();
    const QString nom = admin.Nom.trimmed();
    const QString prenom = admin.Prenom.trimmed();
    if (code.isEmpty())
        return QStringLiteral("Veuillez introduire le code de l'administrateur.");
    if (const QString regleCode = UserCodeRuleError(code); !regleCode.isEmpty())
        return regleCode;
    if (ReservedUserCode(code))
        return QStringLiteral("Le code « %1 » est réservé aux comptes du système.").arg(code);
    if (nom.isEmpty())
        return QStringLiteral("Veuillez introduire le nom de l'administrateur.");
    if (prenom.isEmpty())
        return QStringLiteral("Veuillez introduire le prénom de l'administrateur.");
    if (nom.size() > kLongueurNomUtilisateur || prenom.size() > kLongueurNomUtilisateur)
        return QStringLiteral("Le nom et le prénom comptent chacun au plus %1 caractères.").arg(kLongueurNomUtilisateur);
    const QString regle = PasswordRuleError(admin.MotPasse, admin.Confirmation, code);
    if (!regle.isEmpty())
        return regle;
    const QString dejaUnUtilisateur =
        QStringLiteral("Un utilisateur peut déjà se connecter à cette base de données : identifiez-vous ; les "
                       "autres comptes se créent après l'identification.");
    // Answers early, without locking the table, when an account already exists. It does not settle
    // the matter: another workstation may create one before the lock below is held, so both tests
    // are repeated there.
    if (!FirstAdministratorNeeded())
        return dejaUnUtilisateur;
    if (UserCodeTaken(code))
        return QStringLiteral("Le code « %1 » est déjà utilisé.").arg(code);

    // Hashed before the transaction begins, so that the slow part is over when the table is
    // locked.
    const QString motPasse = Secrets::HashPassword(admin.MotPasse);
    // Every creator takes the same lock before its check: of two workstations
    // creating at once, the second sees the first's account and is refused.
    TDatabase &db = *DataModule1->DBItm;
    db.StartTransaction();
    try {
        db.Execute(db.Dialect().LockTableSql(QStringLiteral("UTILISATEUR")));
        if (SomebodyCanLogIn()) {
            // The rollback ends the transaction before the refusal is returned; a plain return
            // would leave it open with the table locked.
            db.Rollback();
            return dejaUnUtilisateur;
        }
        if (UserCodeTaken(code)) {
            db.Rollback();
            return QStringLiteral("Le code « %1 » est déjà utilisé.").arg(code);
        }
        TQueryInternal q;
        // FLG_MODIFICATION is written as '1', the value that ReadUserRights takes for the right to
        // modify.
        q.SQL().Add(QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM, MOTPASSE, FLG_MODIFICATION, "
                                   "AUTORISATION)"));
        q.SQL().Add(QStringLiteral("VALUES (:sCode, :sNom, :sPrenom, :sMotPasse, '1', :iAutorisation)"));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
        q.ParamByName(QStringLiteral("sNom")).SetAsString(nom);
        q.ParamByName(QStringLiteral("sPrenom")).SetAsString(prenom);
        q.ParamByName(QStringLiteral("sMotPasse")).SetAsString(motPasse);
        q.ParamByName(QStringLiteral("iAutorisation")).SetAsInteger(AllModuleRights());
        q.ExecSQL();
        db.Commit();
    } catch (...) {
        // Catches whatever was thrown, so that no kind of error leaves the transaction open, then
        // passes it on unchanged.
        db.Rollback();
        throw;
    }
    // Logged after the commit, and quietly, so that the log tells of an account that exists and
    // cannot turn the creation into an error.
    WriteExceptionLogQuietly(QStringLiteral("Premier administrateur « %1 » (%2 %3) créé depuis le poste %4.")
                                 .arg(code, nom, prenom, GetComputerNameStr()));
    if (storedCode)
        *storedCode = code;
    return QString();
}

namespace {
// Built at the first call, so the hook can be set from code that runs early. It is empty until
// SetServerInstallHook is called, and UpgradeAtLogin then skips it.
TServerInstallHook &ServerInstallHook()
{
    static TServerInstallHook hook;
    return hook;
}
} // namespace

void SetServerInstallHook(TServerInstallHook hook)
{
    ServerInstallHook() = std::move(hook);
}

// Needs the session opened by StartSession, which btnOKClick calls just before. The upgrade runs
// when the comparison gives 1, or when it throws, since needed starts as true; the hook runs after
// it in both cases. An exception from the scripts or from the hook goes on to the caller.
void UpgradeAtLogin(const QString &code)
{
    bool needed = true;
    try {
        needed = CompareVersionApplication(true) == 1;
    } catch (const Exception &) {
        // An unreadable version: the upgrade says what is wrong with it.
    }
    if (needed) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            DataModule1->RunUpdateScripts(false, code);
        } catch (...) {
            // The override cursor is a stack in Qt: each set needs its restore, on the error path
            // too, or the wait cursor would stay over the whole program.
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
    }
    if (ServerInstallHook())
        ServerInstallHook()(code);
}

namespace {
// The user's own row as QryUtilisateur holds it.
void ReadUserRights(TQuery &q, TUser &user)
{
    // AUTORISATION keeps one right per bit, so the value is shifted down by 11 and its lowest bit
    // kept: 2048 gives 1, 1024 gives 0. It is read as a 64-bit number to keep the high bits.
    user.DroitLumeval = (q.FieldByName(QStringLiteral("AUTORISATION")).AsLargeInt() >> kBitLumeval) & 1;
    user.DroitModification = q.FieldByName(QStringLiteral("FLG_MODIFICATION")).AsString() == QLatin1String("1");
    user.Autorisation = q.FieldByName(QStringLiteral("AUTORISATION")).AsLargeInt();
    // The presence of a site code is what restricts the user; which site it is stays in the row,
    // where the main window reads it.
    user.RestreintImplantation = !q.FieldByName(QStringLiteral("CODE_IMPLANTATION")).AsString().trimmed().isEmpty();
    user.Distant = q.FieldByName(QStringLiteral("FLG_REMOTE")).AsInteger() == 1;
    user.NumCompte = q.FieldByName(QStringLiteral("NUM_COMPTE")).AsString();
}
} // namespace

// Does nothing without an open session. The name in CurrentUser serves as the key of the row,
// which holds for an office user, whose name is the user code.
void RefreshSessionRights()
{
    if (!CurrentUser.SessionOuverte)
        return;
    TQuery &q = DataModule1->QryUtilisateur;
    // Closed first, so that the next opening reads the row again instead of keeping the values of
    // the login.
    q.Close();
    q.ParamByName(QStringLiteral("sCodeUtilisateur")).SetAsString(CurrentUser.NomUtilisateur);
    q.Open();
    // A row gone meanwhile leaves no right at all.
    if (q.IsEmpty()) {
        CurrentUser.DroitLumeval = CurrentUser.DroitModification = CurrentUser.Distant = false;
        CurrentUser.Autorisation = 0;
        CurrentUser.NumCompte.clear();
    } else {
        ReadUserRights(q, CurrentUser);
    }
    // The two rules come after the rights have been read, in the same order as in StartSession:
    // applied earlier, their effect would be overwritten by the row.
    ApplyFinanceRule(CurrentUser);
    ApplyAccountRule(CurrentUser);
}

// Rebuilds the session from nothing: the previous connection is closed, CurrentUser is reset, the
// user's row is opened and the rights are read from it. The order matters, since the reset on the
// next line also wipes the ConnexionId needed to close the old record.
void StartSession(const TLoginResult &login)
{
    // A session opened over another ends the other's connection row.
    CloseConnectionRecord(CurrentUser.ConnexionId);
    CurrentUser = TUser{};
    TQuery &q = DataModule1->QryUtilisateur;
    q.Close();
    // For a teacher the parameter is set to NULL rather than to the login code, so that a user
    // whose code happens to be the same does not lend the teacher a row of rights.
    TParam &code = q.ParamByName(QStringLiteral("sCodeUtilisateur"));
    if (login.Kind == TLoginKind::Utilisateur)
        code.SetAsString(login.Code);
    else
        code.Clear();
    q.Open();

    if (login.Kind == TLoginKind::Utilisateur) {
        CurrentUser.NomUtilisateur = login.Code;
        ReadUserRights(q, CurrentUser);
    } else {
        CurrentUser.NomUtilisateur = login.NomProfesseur;
        if (login.Kind == TLoginKind::Professeur)
            CurrentUser.ProfesseurId = login.ProfesseurId;
        // A teacher has no row in UTILISATEUR to name a site, so the restriction comes from the
        // site set in GlobalParams.
        CurrentUser.RestreintImplantation = !GlobalParams.IMPLANTA.trimmed().isEmpty();
    }
    ApplyFinanceRule(CurrentUser);
    ApplyAccountRule(CurrentUser);
    CurrentUser.SessionOuverte = true;
    // A teacher is recorded under the login code, the name being no code.
    CurrentUser.ConnexionId = OpenConnectionRecord(login.Code);
    CreateGlobalLogTechnique();

    GlobalVar.LogoImage = GlobalParams.Logo;
    GlobalVar.InfoCommunication = TQuioCommunicationInfo{};
    GlobalVar.SmsVariante2 = false;
}

// Builds the login fields, then adds the first administrator's group below them if the database
// needs one. The need is tested once here, so gbPremierAdministrateur stays null for the life of
// the window on an ordinary database.
TFrmLogin::TFrmLogin(QWidget *parent)
    : QDialog(parent), lblCode(new QLabel(this)), edtCode(new QLineEdit(this)), lblMotPasse(new QLabel(this)),
      edtMotPasse(new QLineEdit(this)), btnOK(new QPushButton(this)), btnAnnuler(new QPushButton(this))
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("Identification"));

    lblCode->setObjectName(QStringLiteral("lblCode"));
    lblCode->setText(QStringLiteral("Code utilisateur :"));
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->setMaxLength(kLongueurCode);
    lblCode->setBuddy(edtCode);
    lblMotPasse->setObjectName(QStringLiteral("lblMotPasse"));
    lblMotPasse->setText(QStringLiteral("Mot de passe :"));
    edtMotPasse->setObjectName(QStringLiteral("edtMotPasse"));
    edtMotPasse->setEchoMode(QLineEdit::Password);
    lblMotPasse->setBuddy(edtMotPasse);

    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setText(QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    btnAnnuler->setText(QStringLiteral("Annuler"));

    auto *champs = new QGridLayout;
    champs->addWidget(lblCode, 0, 0);
    champs->addWidget(edtCode, 0, 1);
    champs->addWidget(lblMotPasse, 1, 0);
    champs->addWidget(edtMotPasse, 1, 1);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(btnOK);
    boutons->addWidget(btnAnnuler);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(champs);
    layout->addLayout(boutons);
    // The window takes the size its layout asks for, so it shrinks by itself when the offer is
    // hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOK, &QPushButton::clicked, this, &TFrmLogin::btnOKClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);

    if (FirstAdministratorNeeded()) {
        BuildFirstAdministratorOffer();
        layout->addWidget(gbPremierAdministrateur);
    }
}

// Called at most once, by the constructor, which then places the group in its layout. The fields
// are children of the group, so hiding or disabling the group acts on all of them.
void TFrmLogin::BuildFirstAdministratorOffer()
{
    gbPremierAdministrateur = new QGroupBox(QStringLiteral("Premier administrateur"), this);
    gbPremierAdministrateur->setObjectName(QStringLiteral("gbPremierAdministrateur"));
    lblPremierAdministrateur = new QLabel(
        QStringLiteral("Aucun utilisateur ne peut encore se connecter à cette base de données. Créez ici le "
                       "premier administrateur : il reçoit tous les modules et le droit de modification, puis "
                       "crée les autres comptes.\nMot de passe : au moins %1 caractères, avec une majuscule, une "
                       "minuscule, un chiffre et un autre signe (par exemple %2).")
            .arg(kLongueurMotPasseMin)
            .arg(kSignesMotPasse),
        gbPremierAdministrateur);
    lblPremierAdministrateur->setObjectName(QStringLiteral("lblPremierAdministrateur"));
    lblPremierAdministrateur->setWordWrap(true);
    lblPremierAdministrateur->setMinimumWidth(420);

    // Makes one field of the group. The lengths passed for the code and the names are the limits
    // of the stored values, so that the user cannot type more than the account can hold.
    auto edit = [this](const char *name, int length, bool password) {
        auto *e = new QLineEdit(gbPremierAdministrateur);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(length);
        if (password)
            e->setEchoMode(QLineEdit::Password);
        return e;
    };
    edtAdminCode = edit("edtAdminCode", kLongueurCodeUtilisateur, false);
    edtAdminNom = edit("edtAdminNom", kLongueurNomUtilisateur, false);
    edtAdminPrenom = edit("edtAdminPrenom", kLongueurNomUtilisateur, false);
    edtAdminMotPasse = edit("edtAdminMotPasse", 128, true);
    edtAdminConfirmation = edit("edtAdminConfirmation", 128, true);
    btnCreerAdministrateur = new QPushButton(QStringLiteral("Créer l'administrateur"), gbPremierAdministrateur);
    btnCreerAdministrateur->setObjectName(QStringLiteral("btnCreerAdministrateur"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Code :"), edtAdminCode);
    form->addRow(QStringLiteral("Nom :"), edtAdminNom);
    form->addRow(QStringLiteral("Prénom :"), edtAdminPrenom);
    form->addRow(QStringLiteral("Mot de passe :"), edtAdminMotPasse);
    form->addRow(QStringLiteral("Confirmation :"), edtAdminConfirmation);
    auto *bouton = new QHBoxLayout;
    bouton->addStretch();
    bouton->addWidget(btnCreerAdministrateur);
    auto *box = new QVBoxLayout(gbPremierAdministrateur);
    box->addWidget(lblPremierAdministrateur);
    box->addLayout(form);
    box->addLayout(bouton);

    connect(btnCreerAdministrateur, &QPushButton::clicked, this, &TFrmLogin::btnCreerAdministrateurClick);
    // Enter in the offer's fields creates; in the login's fields it logs in.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!gbPremierAdministrateur || !now || now->window() != this)
            return;
        // Just one button at a time is the default, chosen by where the focus is. Focus in another
        // window, or nowhere, was filtered out above and leaves the choice as it is.
        const bool offre = gbPremierAdministrateur->isAncestorOf(now);
        btnCreerAdministrateur->setDefault(offre);
        btnOK->setDefault(!offre);
    });
}

// Closes the offer for good in this window. The group is hidden and disabled rather than deleted,
// because a click handler of its own button is still running when this is called.
void TFrmLogin::HideFirstAdministratorOffer()
{
    if (!gbPremierAdministrateur)
        return;
    btnCreerAdministrateur->setDefault(false);
    btnOK->setDefault(true);
    // The typed passwords go with the offer.
    edtAdminMotPasse->clear();
    edtAdminConfirmation->clear();
    gbPremierAdministrateur->hide();
    gbPremierAdministrateur->setEnabled(false);
}

void TFrmLogin::btnCreerAdministrateurClick()
{
    // A disabled group means that the account has been made or that the offer no longer applies,
    // so a late call of this slot does nothing.
    if (!gbPremierAdministrateur || !gbPremierAdministrateur->isEnabled())
        return;
    QString code;
    QString refus;
    try {
        refus = CreateFirstAdministrator({edtAdminCode->text(), edtAdminNom->text(), edtAdminPrenom->text(),
                                          edtAdminMotPasse->text(), edtAdminConfirmation->text()},
                                         &code);
    } catch (const Exception &e) {
        ShowError(QStringLiteral("Le premier administrateur n'a pas pu être créé :\r\n") + e.Message());
        return;
    }
    if (!refus.isEmpty()) {
        // After a refusal the names and the code stay for correction and both passwords are typed
        // again.
        edtAdminMotPasse->clear();
        edtAdminConfirmation->clear();
        ShowWarning(refus);
        // The refusal may come from an account made elsewhere meanwhile. The database is asked
        // again: if somebody can log in now, the offer goes and the login fields take over;
        // otherwise the user may try once more.
        if (!FirstAdministratorNeeded()) {
            HideFirstAdministratorOffer();
            edtCode->setFocus();
        } else {
            edtAdminMotPasse->setFocus();
        }
        return;
    }
    // Kept until this administrator logs in here, so that btnOKClick can record that first login.
    m_adminCree = code;
    HideFirstAdministratorOffer();
    edtCode->setText(code);
    edtMotPasse->clear();
    ShowInfo(QStringLiteral("L'administrateur « %1 » a été créé. Identifiez-vous maintenant avec son code et son "
                            "mot de passe.")
                 .arg(code));
    edtMotPasse->setFocus();
}

// One attempt to log in. It ends in one of three ways: the window is accepted with m_resultat
// filled, the attempt is refused and counted, or an error is shown and nothing is counted. An
// empty code is not an attempt either.
void TFrmLogin::btnOKClick()
{
    if (edtCode->text().trimmed().isEmpty()) {
        ShowWarning(kCodeVide);
        edtCode->setFocus();
        return;
    }
    TLoginResult login;
    try {
        login = VerifyLogin(edtCode->text(), edtMotPasse->text());
        // A family skips this block: its login has neither rights nor a session to open, and it
        // starts no upgrade.
        if (login.Kind == TLoginKind::Utilisateur || login.Kind == TLoginKind::Professeur) {
            StartSession(login);
            UpgradeAtLogin(login.Code);
            // After the first run's installation, which reads an empty
            // technical log as a new database.
            if (login.Kind == TLoginKind::Utilisateur && !m_adminCree.isEmpty() && login.Code == m_adminCree) {
                const QString texte =
                    QStringLiteral("Première connexion du premier administrateur « %1 », créé sur ce poste.")
                        .arg(login.Code);
                WriteExceptionLogQuietly(texte);
                // A technical log that cannot be written is noted in the exception log and does
                // not stop the login.
                try {
                    CreateGlobalLogTechnique().Write(0, 0, texte, GetComputerNameStr(), GetProgramVersion(),
                                                     login.Code, 0);
                } catch (const Exception &e) {
                    WriteExceptionLogQuietly(QStringLiteral("Journal technique non écrit : ") + e.Message());
                }
                // Cleared, so that the first login is recorded once.
                m_adminCree.clear();
            }
            // Told at each start to whoever may act on it, until the key is here.
            if (login.Kind == TLoginKind::Utilisateur && CurrentUser.DroitModification &&
                !ClearSecretsWarning().isEmpty())
                ShowWarning(ClearSecretsWarning());
        }
    } catch (const Exception &e) {
        // The failure of a query or of the upgrade says nothing about the password, so the count
        // of attempts stays as it was and the window stays open.
        ShowError(kErreur + QStringLiteral("\r\n") + e.Message());
        return;
    }
    if (login.Kind != TLoginKind::Refuse) {
        m_resultat = login;
        accept();
        return;
    }
    edtMotPasse->clear();
    // Counted before the comparison: with kTentativesMax at 3, the third refusal brings the count
    // to 3 and closes the window as rejected.
    if (++m_echecs >= kTentativesMax) {
        ShowError(kRefus + QStringLiteral("\r\n") + kDerniereTentative);
        reject();
        return;
    }
    ShowError(kRefus);
    edtMotPasse->setFocus();
}
