/*
 * Ends an SMS run by showing its failures and then telling the open windows.
 */
#include "documents/ui/SmsRunEnd.h"

#include "documents/ui/Frm_RecapitulatifErreur.h"
#include "shell/WindowMessages.h"

void BroadcastMessagesSent()
{
    TWindowMessage message(MSG_MESSAGES_ENVOYES);
    SendToAllWindows(message);
}

void TermineEnvoiSms(const TResultatEnvoiSms &resultat, QWidget *parent, MontreErreurs montre)
{
    // The list is modal, so the windows are told only after it closes; without montre,
    // TFrmRecapitulatifErreur shows it.
    if (resultat.AErreurs())
        (montre ? montre : &TFrmRecapitulatifErreur::ShowErrors)(kTitreErreursSms, kDescriptionErreursSms,
                                                                 resultat.Erreurs, parent);
    if (resultat.DoitDiffuser)
        BroadcastMessagesSent();
}
