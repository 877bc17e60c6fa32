/*
 * Sends one test SMS or mail to the number or address typed in a small dialog, using account
 * settings handed over beforehand. InitSms or InitMail stores the settings and picks the mode,
 * showEvent clears the outcome flags and labels the field, and the button runs SendTest, which
 * branches on that mode. The sending itself goes through RunInBackground under a wait cursor.
 * Failures pass through Refus or are told by a library's own box, and the dialog closes after an
 * attempt.
 */
#include "documents/ui/Frm_Test_Envoi.h"

#include "core/CommLibrary.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/SmsSending.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/ui/BackgroundCall.h"
#include "documents/ui/Frm_EnvoiSMS.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The test window's own cursor, restored however the sending ends.
struct TestEnvoiSablier
{
    // Qt stacks override cursors, so each set needs exactly one restore; tying the pair to a scope
    // keeps them matched on early exits too.
    TestEnvoiSablier() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TestEnvoiSablier() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// TLS gives 2 whatever the credentials. Without it, 1 needs both a user name and a password, so a
// user name alone still gives 0.
int ModeSecuriteSmtp(bool tls, const QString &utilisateur, const QString &motDePasse)
{
    if (tls)
        return 2;
    return !utilisateur.isEmpty() && !motDePasse.isEmpty() ? 1 : 0;
}

QString TexteTestEnvoi(const QString &acronyme)
{
    return acronyme +
           QStringLiteral(">Ceci est un message de test envoyé à partir de votre application Quio.");
}

// Puts a French explanation before the server's or library's message, which is kept in brackets
// for diagnosis. A text matching no entry comes back unchanged.
QString TraduitErreurMail(const QString &texte)
{
    static const struct
    {
        const char *indice;
        const char *francais;
    } connus[] = {
        {"Login denied", "Le serveur de messagerie a refusé l'utilisateur ou le mot de passe."},
        {"Authentication failed", "Le serveur de messagerie a refusé l'utilisateur ou le mot de passe."},
        {"Could not resolve host", "Le nom du serveur de messagerie est introuvable."},
        {"Couldn't resolve host", "Le nom du serveur de messagerie est introuvable."},
        {"SSL certificate", "Le certificat du serveur de messagerie n'est pas reconnu."},
        {"SSL peer certificate", "Le certificat du serveur de messagerie n'est pas reconnu."},
        {"no alternative certificate subject name",
         "Le certificat du serveur de messagerie n'est pas reconnu."},
        {"SSL connect error", "La connexion sécurisée (TLS) avec le serveur de messagerie a échoué."},
        {"STARTTLS", "La connexion sécurisée (TLS) avec le serveur de messagerie a échoué."},
        {"Couldn't connect", "Le serveur de messagerie ne répond pas : vérifiez son adresse et son port."},
        {"Could not connect", "Le serveur de messagerie ne répond pas : vérifiez son adresse et son port."},
        {"Failed to connect", "Le serveur de messagerie ne répond pas : vérifiez son adresse et son port."},
        {"Timeout", "Le serveur de messagerie n'a pas répondu à temps."},
        {"timed out", "Le serveur de messagerie n'a pas répondu à temps."},
        {"RCPT", "Le serveur de messagerie a refusé l'adresse du destinataire."},
        {"Recipient", "Le serveur de messagerie a refusé l'adresse du destinataire."},
    };
    // The first match wins, so table order matters: "Failed to connect: timed out" gets the
    // address-and-port explanation, because that entry stands before "timed out".
    for (const auto &c : connus)
        if (texte.contains(QLatin1String(c.indice), Qt::CaseInsensitive))
            return QString::fromUtf8(c.francais) + QStringLiteral("\r\n(") + texte + QLatin1Char(')');
    return texte;
}

TFrmTestEnvoi::TFrmTestEnvoi(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmTestEnvoi"));
    setWindowTitle(QStringLiteral("Test d'envoi de sms"));
    auto *racine = new QVBoxLayout(this);
    auto *ligne = new QHBoxLayout;
    lblNumMail = new QLabel(QStringLiteral("Numéro de téléphone :"), this);
    lblNumMail->setObjectName(QStringLiteral("lblNumMail"));
    edNumMail = new QLineEdit(this);
    edNumMail->setObjectName(QStringLiteral("edNumMail"));
    ligne->addWidget(lblNumMail);
    ligne->addWidget(edNumMail, 1);
    racine->addLayout(ligne);
    btnEnvoi = new QPushButton(QStringLiteral("Envoyer"), this);
    btnEnvoi->setObjectName(QStringLiteral("btnEnvoi"));
    // Buttons in a QDialog are auto-default, so Enter in the text field would otherwise trigger
    // the sending.
    btnEnvoi->setAutoDefault(false);
    racine->addWidget(btnEnvoi, 0, Qt::AlignRight);
    connect(btnEnvoi, &QPushButton::clicked, this, [this] { SendTest(); });
}

// The password comes first here, while TCompteSms is filled as account, login, password, acronym.
// All four are strings, so a swapped argument would compile unnoticed.
void TFrmTestEnvoi::InitSms(const QString &motDePasse, const QString &acronyme, const QString &login,
                            const QString &compte)
{
    m_mail = false;
    m_compte = TCompteSms{compte, login, motDePasse, acronyme};
    setWindowTitle(QStringLiteral("Test d'envoi de sms"));
}

void TFrmTestEnvoi::InitMail(const TParametresMailTest &parametres)
{
    m_mail = true;
    m_smtp = parametres;
    setWindowTitle(QStringLiteral("Test d'envoi de mail"));
}

// Resetting the flags on each show lets the same dialog serve several tests. The label is chosen
// here because the mode is set after construction, so the Init call has to come before showing.
void TFrmTestEnvoi::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_envoye = false;
    m_erreur = false;
    lblNumMail->setText(m_mail ? QStringLiteral("Adresse de messagerie :")
                               : QStringLiteral("Numéro de téléphone :"));
}

// Records the failure and shows it, but leaves the dialog open; closing is up to the caller.
void TFrmTestEnvoi::Refus(const QString &erreur)
{
    m_erreur = true;
    ShowError(kErreurTestEnvoi + erreur);
}

void TFrmTestEnvoi::SendTest()
{
    if (m_mail)
        SendTestMail();
    else
        SendTestSms();
}

void TFrmTestEnvoi::SendTestSms()
{
    const int sender = GlobalParams.SMS_SENDER;
    const bool module = GlobalParams.NouveauModuleSmsActif;
    // Route 3 and the module each send: the test checks both accounts.
    const bool extraPro = sender == 3;
    // The module replaces route 4 but adds to route 3. With the module on, sender 3 tests ExtraPro
    // and Spryng while sender 4 tests Spryng alone; with it off, a sender other than 3 or 4 ends
    // in the warning.
    const bool ovh = sender == 4 && !module;
    const bool spryng = module;
    if (!extraPro && !ovh && !spryng) {
        ShowWarning(kAucunModeSms);
        done(QDialog::Rejected);
        return;
    }
    const QString texte = TexteTestEnvoi(m_compte.Acronyme);
    const QString saisi = edNumMail->text();
    const int smsId = DataModule1->NextGlobalCounter(QStringLiteral("CPT_SMS"));
    {
        const TestEnvoiSablier sablier;
        // Each route has its own number format, so the typed text is converted again per route. An
        // empty or non-digit result is reported and skips that route only; the next one still
        // runs.
        auto numeroPour = [&](TRouteSms route, QString &numero) {
            numero = FormeNumeroSms(route, saisi);
            if (numero.isEmpty() || !IsDigits(numero)) {
                Refus(QStringLiteral("Numéro incorrect"));
                return false;
            }
            return true;
        };
        QString numero;
        if (extraPro && numeroPour(TRouteSms::ExtraPro, numero)) {
            QString erreur;
            const TCompteSms c = m_compte;
            // The lambda captures locals by reference, erreur included. This holds because
            // RunInBackground hands back the lambda's result, so the call has finished before they
            // go out of scope.
            if (RunInBackground<bool>(this, [&] {
                    return SendSmsThroughGateway(c.Compte, c.Login, c.MotDePasse, c.Acronyme, numero, texte,
                                                 smsId, erreur);
                }))
                m_envoye = true;
            else
                Refus(erreur);
        }
        if (ovh && numeroPour(TRouteSms::Ovh, numero)) {
            // The readiness check comes before the account is read and the call started, so an
            // unavailable library costs no sending attempt.
            if (!OvhPret()) {
                m_erreur = true; // the library's own box has told why
            } else {
                QString erreur;
                int idOvh = 0;
                const TCompteSms c = m_compte;
                const QString compteOvh = CompteOvhEditeur();
                if (RunInBackground<bool>(this, [&] {
                        return SendSmsThroughLibrary(OptionsOvh(TFenetreSms::TestEnvoi), compteOvh, c.Login,
                                                     c.MotDePasse, c.Compte, numero, texte, idOvh, erreur);
                    }))
                    m_envoye = true;
                else
                    Refus(erreur);
            }
        }
        // Spryng takes the school's stored sub-account, not the typed values.
        if (spryng && numeroPour(TRouteSms::Spryng, numero)) {
            if (!SpryngPret()) {
                m_erreur = true;
            } else {
                QString reponse;
                if (RunInBackground<bool>(this, [&] { return SpryngUn(texte, numero, reponse); }))
                    m_envoye = true;
                else
                    Refus(reponse.isEmpty() ? QStringLiteral("SMS non envoyé") : TranslateSmsError(reponse));
            }
        }
    }
    // The result code is Rejected whether or not an SMS left; the outcome is in m_envoye and
    // m_erreur. Both can be true when one route succeeds and the other fails.
    done(QDialog::Rejected);
}

void TFrmTestEnvoi::SendTestMail()
{
    // The loaded library is kept in GlobalVar, so later calls reuse it; a failed load leaves it
    // null and is tried again at the next test.
    if (!GlobalVar.CommLibrary)
        GlobalVar.CommLibrary = LoadCommLibrary();
    if (!GlobalVar.CommLibrary) {
        m_erreur = true; // the loader's box has told why
        done(QDialog::Rejected);
        return;
    }
    QLibrary *lib = GlobalVar.CommLibrary;
    const TSmtpParam smtp{m_smtp.Serveur, m_smtp.Port,
                          ModeSecuriteSmtp(m_smtp.Tls, m_smtp.Utilisateur, m_smtp.MotDePasse),
                          m_smtp.Utilisateur, m_smtp.MotDePasse};
    // The school's address sends; the reply address stands in when it is blank.
    const QString expediteur = m_smtp.AdresseEcole.trimmed().isEmpty() ? m_smtp.AdresseReponse.trimmed()
                                                                       : m_smtp.AdresseEcole.trimmed();
    const QString nom = m_smtp.NomExpediteur;
    const QString destinataire = edNumMail->text().trimmed();
    const QString corps = TexteTestEnvoi(QString());
    QString erreur;
    {
        const TestEnvoiSablier sablier;
        // An empty string means success here; otherwise the string is the error text.
        erreur = RunInBackground<QString>(this, [&] {
            return SendMailViaComm(lib, smtp, kSujetTestMail, nom, expediteur, destinataire, QString(), corps,
                                   QString(), QString());
        });
    }
    // Unlike the SMS path, success is told by the Accepted result. The cursor's scope has already
    // ended, so the error box appears with the normal cursor.
    if (erreur.isEmpty()) {
        done(QDialog::Accepted);
        return;
    }
    Refus(TraduitErreurMail(erreur));
    done(QDialog::Rejected);
}
