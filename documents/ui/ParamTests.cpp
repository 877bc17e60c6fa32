/*
 * Runs the SMS and mail tests of the parameters window on what is typed there. The hooks set by
 * InstallParamTestButtons read the fields through SaisieSmsDe or SaisieMailDe, then pass them to
 * TestSmsSettings or TestMailSettings, which open the test window and confirm a success.
 */
#include "documents/ui/ParamTests.h"

#include "core/Secrets.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "shell/Frm_Param.h"

#include <QCheckBox>
#include <QLineEdit>

bool TestSmsSettings(QWidget *parent, const TSaisieSmsTest &saisie)
{
    TFrmTestEnvoi fenetre(parent);
    fenetre.InitSms(saisie.MotDePasse, saisie.Acronyme, saisie.Login, saisie.Compte);
    ShowModal(fenetre);
    // The window's result code cannot serve here: it is accepted only after a mail, so Envoye()
    // tells whether an SMS left.
    if (!fenetre.Envoye())
        return false;
    ShowInfo(kSmsTestEnvoye);
    return true;
}

bool TestMailSettings(QWidget *parent, const TParametresMailTest &saisie)
{
    TFrmTestEnvoi fenetre(parent);
    fenetre.InitMail(saisie);
    const int resultat = ShowModal(fenetre);
    if (resultat != QDialog::Accepted || fenetre.Erreur())
        return false;
    ShowInfo(kMailTestEnvoye);
    return true;
}

namespace {
QString SecretSaisi(const TFrmParam &fenetre, const QString &code, const QLineEdit *champ)
{
    // An untouched field does not yield the secret itself, so the value read is deciphered;
    // Decrypt can throw Secrets::ESecretError, which the button hooks catch.
    return fenetre.SecretIntact(code) ? Secrets::Decrypt(fenetre.ValeurLue(code)) : champ->text();
}
} // namespace

TSaisieSmsTest SaisieSmsDe(const TFrmParam &fenetre)
{
    return {SecretSaisi(fenetre, QStringLiteral("SMS_PASCLI"), fenetre.edSmsPassword),
            fenetre.edSmsAcroEcole->text(), fenetre.edSmsCodeUtilisateur->text(), fenetre.edSmsCptClient->text()};
}

TParametresMailTest SaisieMailDe(const TFrmParam &fenetre)
{
    TParametresMailTest p;
    p.Serveur = fenetre.edSMTP->text().trimmed();
    // Text that is not a number gives port 0.
    p.Port = fenetre.edSmtpPort->text().trimmed().toInt();
    p.Tls = fenetre.chkSmtpTls->isChecked();
    p.Utilisateur = fenetre.edSmtpUser->text();
    p.MotDePasse = SecretSaisi(fenetre, QStringLiteral("SMTP_PASS"), fenetre.edSmtpPassword);
    p.NomExpediteur = fenetre.edLibelleExpediteur->text();
    p.AdresseReponse = fenetre.edEmailReponse->text().trimmed();
    p.AdresseEcole = fenetre.edEmailEcole->text().trimmed();
    return p;
}

void InstallParamTestButtons()
{
    ParamHooks().TestSms = [](TFrmParam &fenetre) {
        try {
            // The fields are read before the call, so a secret that cannot be deciphered shows the
            // warning and no test window opens.
            TestSmsSettings(&fenetre, SaisieSmsDe(fenetre));
        } catch (const Secrets::ESecretError &e) {
            ShowWarning(e.Message());
        }
    };
    ParamHooks().TestMail = [](TFrmParam &fenetre) {
        try {
            TestMailSettings(&fenetre, SaisieMailDe(fenetre));
        } catch (const Secrets::ESecretError &e) {
            ShowWarning(e.Message());
        }
    };
}
