/*
 * Connects each statement, closing, supply and reminder request to its builder and hands the
 * document to AfficheDocumentCompte, which shows the report or the builder's message. The
 * functions keep no state, and their widget parameter is unused.
 */
#include "fees/ui/ImpressionReleves.h"

#include "core/GlobalRecords.h"
#include "fees/DocumentsCloture.h"
#include "fees/RelevesCompte.h"
#include "fees/ui/ImpressionCompte.h"

void PrintStatement(QWidget *, const TDemandeDocument &demande, int variante)
{
    AfficheDocumentCompte(ConstruitReleve(demande, OptionsReleve(variante)));
}

void PrintProvisionStatement(QWidget *, const TDemandeDocument &demande)
{
    AfficheDocumentCompte(ConstruitReleveProvision(demande));
}

void PrintClosingDocument(QWidget *, const TDemandeDocument &demande)
{
    AfficheDocumentCompte(ConstruitCloture(demande));
}

void PrintSupplyDocument(QWidget *, const TDemandeDocument &demande)
{
    // An empty list says so before any letter is read.
    if (demande.Entrees.isEmpty()) {
        // The builder is still called, with an empty letter, because the message for an empty list
        // comes from the document it returns.
        AfficheDocumentCompte(ConstruitApprovisionnement(demande, {}, GlobalParams.PROV_FRAIS));
        return;
    }
    AfficheDocumentCompte(ConstruitApprovisionnement(demande, ChargeLettreApprovisionnement(GlobalParams.PRJ_DOCUSE),
                                                     GlobalParams.PROV_FRAIS));
}

void PrintReminderRecap(QWidget *, const TDemandeDocument &demande)
{
    AfficheDocumentCompte(ConstruitRecapRappels(demande));
}
