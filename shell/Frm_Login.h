#pragma once

#include <functional>

#include <QDialog>
#include <QString>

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

// After a user's or a teacher's login: the ordinary database upgrade when this
// program is newer than the database (or its version cannot be read), then
// the server's first-run installation hook. A failed upgrade is shown and
// the login goes on.
void UpgradeAtLogin(const QString &code);
// What the first run of a database installs on its server (set by the
// program; none in tests unless they set one).
using TServerInstallHook = std::function<void(const QString &userCode)>;
void SetServerInstallHook(TServerInstallHook hook);

// The login window: three refused attempts close it.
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

    const TLoginResult &Resultat() const { return m_resultat; }
    int Echecs() const { return m_echecs; }

public Q_SLOTS:
    void btnOKClick();

private:
    TLoginResult m_resultat;
    int m_echecs = 0;
};
