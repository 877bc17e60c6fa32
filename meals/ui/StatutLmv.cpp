/*
 * Hands each status text to the windows as a pointer to a local copy, valid during the send.
 */
#include "meals/ui/StatutLmv.h"

#include "shell/WindowMessages.h"

TEchangeRepasLmv::TEnvoiStatut StatutLmvBarrePrincipale()
{
    return [](const QString &texte) {
        QString copie = texte;
        TWindowMessage message(MSG_TEXTE_STATUT, TWindowMessage::FromPointer(&copie));
        SendToAllWindows(message);
    };
}
