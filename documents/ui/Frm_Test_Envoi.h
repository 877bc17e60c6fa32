#pragma once

#include "documents/SmsRoutes.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The mail settings being typed in the school parameters window. They stay
// in memory: nothing here writes or traces them.
struct TParametresMailTest
{
    QString Serveur;
    int Port = 0;
    bool Tls = false;
    QString Utilisateur;
    QString MotDePasse;
    QString NomExpediteur;
    QString AdresseReponse;
    QString AdresseEcole;
};

// TSmtpParam::Security of the settings: 2 with TLS, else 1 (STARTTLS) when a
// user and a password are given, else 0.
int ModeSecuriteSmtp(bool tls, const QString &utilisateur, const QString &motDePasse);

// The test text: the short name, ">" and the sentence.
QString TexteTestEnvoi(const QString &acronyme);
inline const QString kSujetTestMail = QStringLiteral("Message de test");
inline const QString kErreurTestEnvoi =
    QStringLiteral("Une erreur s'est produite pendant l'envoi du message : \r\n");

// The communication library's mail failures (curl's English) in French, the
// library's own text kept after it; a text it does not know is kept as it is.
QString TraduitErreurMail(const QString &texte);

// "Test d'envoi de sms" / "Test d'envoi de mail": one test SMS to a typed
// number with the account being typed, or one test mail with the settings
// being typed; the window closes itself after the attempt. Nothing is logged.
class TFrmTestEnvoi : public QDialog
{
public:
    explicit TFrmTestEnvoi(QWidget *parent = nullptr);

    void InitSms(const QString &motDePasse, const QString &acronyme, const QString &login,
                 const QString &compte);
    void InitMail(const TParametresMailTest &parametres);

    // btnEnvoi: the test, then the window closes (accepted after a mail that
    // went out, rejected otherwise).
    void SendTest();

    // An SMS went out (by any route).
    bool Envoye() const { return m_envoye; }
    // A failure was reported.
    bool Erreur() const { return m_erreur; }
    bool ModeMail() const { return m_mail; }

    QLabel *lblNumMail;
    QLineEdit *edNumMail;
    QPushButton *btnEnvoi;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void SendTestSms();
    void SendTestMail();
    void Refus(const QString &erreur);

    bool m_mail = false;
    TCompteSms m_compte;
    TParametresMailTest m_smtp;
    bool m_envoye = false;
    bool m_erreur = false;
};
