#pragma once

#include "documents/ui/Frm_Test_Envoi.h"

class QWidget;

// The two test buttons of the school parameters window: each opens the test
// window with the values being typed (not the saved settings), modally, and
// tells the outcome.

// The SMS account being typed (edSmsPassword, edSmsAcroEcole,
// edSmsCodeUtilisateur, edSmsCptClient).
struct TSaisieSmsTest
{
    QString MotDePasse;
    QString Acronyme;
    QString Login;
    QString Compte;
};

inline const QString kSmsTestEnvoye = QStringLiteral("Un message SMS a été envoyé sur le numéro indiqué. Il "
                                                     "arrivera dans quelques instant sur votre téléphone.");
inline const QString kMailTestEnvoye =
    QStringLiteral("Le message de test a été envoyé à l'adresse indiquée. Vérifiez qu'il est bien arrivé "
                   "dans cette boîte de messagerie.");

// True when an SMS went out (its confirmation shown).
bool TestSmsSettings(QWidget *parent, const TSaisieSmsTest &saisie);
// True when the mail went out (its confirmation shown).
bool TestMailSettings(QWidget *parent, const TParametresMailTest &saisie);

class TFrmParam;

// The typed SMS account and mail settings of the parameters window; a secret
// field left untouched stands for the stored secret, deciphered in memory.
TSaisieSmsTest SaisieSmsDe(const TFrmParam &fenetre);
TParametresMailTest SaisieMailDe(const TFrmParam &fenetre);

// Sets the window's two test buttons (ParamHooks) to the tests above.
void InstallParamTestButtons();
