/*
 * Turns the credits read from a bank file into import rows, without writing anything. A
 * provisional line is built for each credit and looked up among the year's lines, then among the
 * previous year's. Only a credit found in neither keeps its provisional line; the others drop it
 * at the end of their pass.
 */
#include "fees/MouvementsImport.h"

#include "fees/CommunicationsStructurees.h"
#include "fees/HistoriqueVirements.h"

TMouvementsImport ConstruitMouvements(QList<TMouvementLu> lus, TExtraits &extraits,
                                      const TLiensExtraits &liens, const QString &nomFichier,
                                      const QString &compteModule)
{
    NormaliseCommunications(lus);
    TMouvementsImport import;
    for (const TMouvementLu &m : lus) {
        auto ligne = std::make_unique<TExtrait>();
        ligne->Id = -1;
        ligne->DONNEUR_ORDRE = m.DonneurOrdre;
        ligne->DATE_VIREMENT = m.DateVirement;
        ligne->MONTANT = m.Montant;
        ligne->COMMUNICATION = m.Communication;
        ligne->NUM_CPT_DONNEUR = m.NumCptDonneur;
        ligne->TRANSACTION_REF = m.TransactionRef;
        ligne->NOM_FICHIER = nomFichier;
        ligne->NUM_COMPTE = m.NumCompte.isEmpty() ? compteModule : m.NumCompte;
        // Matched and shown as its row will hold it.
        CoupeAuxColonnes(*ligne);
        TLigneImport row;
        if (TExtrait *stockee = extraits.FindSame(*ligne)) {
            row.Movement = stockee;
            const TLienExtrait lien = liens.Lien(stockee->Id);
            row.EleveId = lien.EleveId;
            row.PersonnelId = lien.PersonnelId;
            row.Etat = lien.Lie() ? TEtatMouvement::Comptabilise : TEtatMouvement::Inconnu;
        } else if (extraits.FindSameInPreviousYear(*ligne)) {
            row.Etat = TEtatMouvement::AnneeAnterieure;
        } else {
            // The pointer is taken before the move. The line stays at the same address when
            // Nouvelles takes it over or grows, so the row is valid as long as the import lives.
            row.Movement = ligne.get();
            import.Nouvelles.push_back(std::move(ligne));
        }
        import.Lignes.append(row);
    }
    return import;
}
