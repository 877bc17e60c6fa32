#pragma once

#include <functional>

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

enum class TLoginKind { Refuse, Utilisateur, Professeur, Famille };

// Who logged in: a user of the program, a teacher, or a family whose pupil
// opens the pupil mode.
struct TLoginResult
{
    TLoginKind Kind = TLoginKind::Refuse;
    // The code as stored (USER_CODE, the teacher's CODE_LOGIN), or the
    // family's login as typed.
    QString Code{};
    int ProfesseurId = -1;
    QString NomProfesseur{};
    int EleveId = -1;
};

// The users of the program first, then the teachers, then the families;
// the first whose code and password both match is the one. Codes are
// compared without regard to case (the family login as FindParentLogin
// compares it), passwords exactly.
TLoginResult VerifyLogin(const QString &code, const QString &password);

// A user's or a teacher's session: CurrentUser with its rights, QryUtilisateur
// open on the user's row (on no row for a teacher), and the run-time
// variables that a login starts afresh.
void StartSession(const TLoginResult &login);

// An office user's session reads again its own row (QryUtilisateur) and
// rights after a change to it; the modules the main window shows stay those
// of the login.
void RefreshSessionRights();

// After a user's or a teacher's login: the ordinary database upgrade when this
// program is newer than the database (or its version cannot be read), then
// the server's first-run installation hook. A failed upgrade is shown and
// the login goes on.
void UpgradeAtLogin(const QString &code);
// What the first run of a database installs on its server (set by the
// program; none in tests unless they set one).
using TServerInstallHook = std::function<void(const QString &userCode)>;
void SetServerInstallHook(TServerInstallHook hook);

// A database nobody can log in to (a school's own new database): no
// UTILISATEUR row holds a password hash. Rows without a password (the
// system's own accounts) and clear texts of older rows never let anybody in.
bool FirstAdministratorNeeded();

// The password rules of the program's users: at least kLongueurMotPasseMin
// characters with a capital, a small letter, a digit and another sign (the
// form of the passwords the program generates), not containing the user's
// code, typed twice alike. The French reason of a refusal, empty when the
// password is accepted.
constexpr int kLongueurMotPasseMin = 10;
QString PasswordRuleError(const QString &password, const QString &confirmation, const QString &userCode);

// What the first administrator is made of, as typed.
struct TNewAdministrator
{
    QString Code;
    QString Nom;
    QString Prenom;
    QString MotPasse;
    QString Confirmation;
};
// Creates the first administrator: the code upper-cased, every module right,
// the modification right, the password as the salted hash the login checks.
// Only while FirstAdministratorNeeded(), checked again by the insert itself:
// once a user can log in, accounts are made by a logged-in administrator.
// Returns the French reason of a refusal (rules, a code already taken or
// reserved, a user created meanwhile), empty when created; storedCode gets
// the code as stored. Database errors raise as usual.
QString CreateFirstAdministrator(const TNewAdministrator &admin, QString *storedCode = nullptr);

// The login window: three refused attempts close it. On a database nobody can
// log in to, it also offers to create the first administrator.
class TFrmLogin : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmLogin(QWidget *parent = nullptr);

    static constexpr int kTentativesMax = 3;

    QLabel *lblCode;
    QLineEdit *edtCode;
    QLabel *lblMotPasse;
    QLineEdit *edtMotPasse;
    QPushButton *btnOK;
    QPushButton *btnAnnuler;

    // The first administrator's offer, made only when FirstAdministratorNeeded().
    QGroupBox *gbPremierAdministrateur = nullptr;
    QLabel *lblPremierAdministrateur = nullptr;
    QLineEdit *edtAdminCode = nullptr;
    QLineEdit *edtAdminNom = nullptr;
    QLineEdit *edtAdminPrenom = nullptr;
    QLineEdit *edtAdminMotPasse = nullptr;
    QLineEdit *edtAdminConfirmation = nullptr;
    QPushButton *btnCreerAdministrateur = nullptr;

    const TLoginResult &Resultat() const { return m_resultat; }
    int Echecs() const { return m_echecs; }

public Q_SLOTS:
    void btnOKClick();
    void btnCreerAdministrateurClick();

private:
    void BuildFirstAdministratorOffer();
    void HideFirstAdministratorOffer();

    TLoginResult m_resultat;
    int m_echecs = 0;
    // The administrator created in this window, until his first login.
    QString m_adminCree;
};
