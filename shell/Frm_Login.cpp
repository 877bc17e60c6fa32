#include "shell/Frm_Login.h"

#include "core/Class_LogTechnique.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"

#include <QApplication>
#include <QGridLayout>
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
    static const QString leurre = Secrets::HashPassword(QStringLiteral("leurre"));
    Secrets::VerifyPassword(password, leurre);
}

QString UpperEquals(const QString &column)
{
    return DataModule1->DBItm->Dialect().CaseInsensitiveEquals(column, QStringLiteral(":sCode"));
}
} // namespace

TLoginResult VerifyLogin(const QString &typedCode, const QString &password)
{
    TLoginResult r;
    const QString code = typedCode.trimmed();
    if (code.isEmpty())
        return r;
    bool hashed = false;

    TQueryInternal users;
    users.SetRequestLive(false);
    users.SQL().Add(QStringLiteral("SELECT USER_CODE, MOTPASSE FROM UTILISATEUR WHERE ") +
                    UpperEquals(QStringLiteral("USER_CODE")) + QStringLiteral(" ORDER BY USER_CODE"));
    users.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    users.Open();
    for (; !users.Eof(); users.Next()) {
        const QString stored = users.FieldByName(QStringLiteral("MOTPASSE")).AsString();
        hashed = hashed || stored.startsWith(QLatin1String("pbkdf2$"));
        if (Secrets::VerifyPassword(password, stored)) {
            r.Kind = TLoginKind::Utilisateur;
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
        hashed = hashed || stored.startsWith(QLatin1String("pbkdf2$"));
        if (!TeacherPasswordMatches(password, stored))
            continue;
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
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
    }
    if (ServerInstallHook())
        ServerInstallHook()(code);
}

void StartSession(const TLoginResult &login)
{
    // A session opened over another ends the other's connection row.
    CloseConnectionRecord(CurrentUser.ConnexionId);
    CurrentUser = TUser{};
    TQuery &q = DataModule1->QryUtilisateur;
    q.Close();
    TParam &code = q.ParamByName(QStringLiteral("sCodeUtilisateur"));
    if (login.Kind == TLoginKind::Utilisateur)
        code.SetAsString(login.Code);
    else
        code.Clear();
    q.Open();

    if (login.Kind == TLoginKind::Utilisateur) {
        CurrentUser.NomUtilisateur = login.Code;
        CurrentUser.DroitLumeval =
            (q.FieldByName(QStringLiteral("AUTORISATION")).AsLargeInt() >> kBitLumeval) & 1;
        CurrentUser.DroitModification =
            q.FieldByName(QStringLiteral("FLG_MODIFICATION")).AsString() == QLatin1String("1");
        CurrentUser.RestreintImplantation =
            !q.FieldByName(QStringLiteral("CODE_IMPLANTATION")).AsString().trimmed().isEmpty();
        CurrentUser.Distant = q.FieldByName(QStringLiteral("FLG_REMOTE")).AsInteger() == 1;
        CurrentUser.NumCompte = q.FieldByName(QStringLiteral("NUM_COMPTE")).AsString();
    } else {
        CurrentUser.NomUtilisateur = login.NomProfesseur;
        CurrentUser.RestreintImplantation = !GlobalParams.IMPLANTA.trimmed().isEmpty();
    }
    ApplyFinanceRule(CurrentUser);
    ApplyAccountRule(CurrentUser);
    // A teacher is recorded under the login code, the name being no code.
    CurrentUser.ConnexionId = OpenConnectionRecord(login.Code);
    CreateGlobalLogTechnique();

    GlobalVar.LogoImage = GlobalParams.Logo;
    GlobalVar.InfoCommunication = TQuioCommunicationInfo{};
    GlobalVar.SmsVariante2 = false;
}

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
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOK, &QPushButton::clicked, this, &TFrmLogin::btnOKClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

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
        if (login.Kind == TLoginKind::Utilisateur || login.Kind == TLoginKind::Professeur) {
            StartSession(login);
            UpgradeAtLogin(login.Code);
        }
    } catch (const Exception &e) {
        ShowError(kErreur + QStringLiteral("\r\n") + e.Message());
        return;
    }
    if (login.Kind != TLoginKind::Refuse) {
        m_resultat = login;
        accept();
        return;
    }
    edtMotPasse->clear();
    if (++m_echecs >= kTentativesMax) {
        ShowError(kRefus + QStringLiteral("\r\n") + kDerniereTentative);
        reject();
        return;
    }
    ShowError(kRefus);
    edtMotPasse->setFocus();
}
