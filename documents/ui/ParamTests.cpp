#include "documents/ui/ParamTests.h"

#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"

bool TestSmsSettings(QWidget *parent, const TSaisieSmsTest &saisie)
{
    TFrmTestEnvoi fenetre(parent);
    fenetre.InitSms(saisie.MotDePasse, saisie.Acronyme, saisie.Login, saisie.Compte);
    ShowModal(fenetre);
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
