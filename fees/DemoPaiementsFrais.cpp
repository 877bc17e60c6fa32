/*
 * Writes a fixed set of payments, reminders and one bank statement line for the demo pupils,
 * inside one transaction. Small helpers build a row and add it to its collection, and the main
 * function completes flags and links through the returned pointer before it saves. The saves come
 * in stages because a later row needs the Id that an earlier save gave. A refused save throws, so
 * the commit at the end is not reached with part of the rows.
 */
#include "fees/DemoPaiementsFrais.h"

#include "core/PaymentReference.h"
#include "core/SaveTransaction.h"
#include "core/base/Clock.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_FraisRappel.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/DemoFrais.h"

namespace {

Currency DemoPaiementsCentimes(int cents)
{
    // One cent is 100 raw units, so 1500 cents become raw 150000. The cast comes before the
    // multiplication, which therefore runs in 64 bits.
    return Currency::FromRaw(std::int64_t(cents) * 100);
}

TPaiementEleve *DemoMouvement(TPaiementsEleves &p, int eleve, int fraisId, int cents, int type,
                              TDateTime jour, const QString &remarque = QString())
{
    auto *m = new TPaiementEleve;
    m->ELEVE_ID = eleve;
    m->FRAIS_ID = fraisId;
    m->MONTANT = DemoPaiementsCentimes(cents);
    m->TYPE_PAIEMENT = type;
    m->DATE_PAIEMENT = jour;
    m->REMARQUE = remarque;
    m->AJOUTER_PAR = QStringLiteral("DEMO");
    m->DATE_AJOUT = Clock::Now();
    // The collection holds the movement from here on; callers use the returned pointer to set more
    // fields before the next save.
    return p.AddWithoutGuard(m);
}

TFraisRappel *DemoRappel(TAllFraisRappel &r, int eleve, int fraisId, TDateTime jour)
{
    auto *rappel = new TFraisRappel;
    rappel->ELEVE_ID = eleve;
    rappel->FRAIS_ID = fraisId;
    rappel->DATE_RAPPEL = jour;
    return r.Add(rappel);
}

void DemoEnregistre(TDistributor &liste)
{
    // Save reports a refusal by returning false. Raising here stops the steps that would otherwise
    // copy Ids from rows that were not stored.
    if (!liste.Save())
        throw Exception(QStringLiteral("Les paiements de démonstration n'ont pas pu être enregistrés."));
}

} // namespace

void BuildDemoPaiementsFrais(const TDemoFraisResult &f)
{
    const QList<int> &e = f.eleveIds;
    // The highest index used below is e[5], hence six pupils.
    if (e.size() < 6)
        return;
    const int y = f.annee;
    // Months 9 to 12 fall in the year y and months 1 to 8 in the next: with y = 2024, jour(10, 3)
    // is 3 October 2024 and jour(6, 28) is 28 June 2025.
    auto jour = [y](int mois, int j) { return TDateTime::EncodeDate(mois >= 9 ? y : y + 1, mois, j); };
    TSaveTransaction tx;
    TPaiementsEleves p(y);
    tx.Track(p);
    DemoMouvement(p, e[0], f.simpleId, 1500, kPaiementFraisLiquide, jour(9, 12));
    TPaiementEleve *virement =
        DemoMouvement(p, e[0], f.composeId, 12000, kPaiementFraisVirement, jour(10, 3));
    DemoMouvement(p, e[1], f.composeId, 8000, kPaiementFraisEnLigne, jour(10, 5));
    DemoMouvement(p, e[1], f.composeId, 2000, kPaiementFraisReduction, jour(10, 6),
                  QStringLiteral("Fratrie"));
    // A carry-over stands on no fee (FRAIS_ID 0), and its negative amount is a debt of 40.00
    // brought into the year.
    DemoMouvement(p, e[2], 0, -4000, kPaiementFraisTransfertAnnee, jour(9, 1),
                  QStringLiteral("Report du solde de l'année précédente"))
        ->FLG_REPORT_QUIO = true;
    DemoMouvement(p, e[3], f.simpleId, 1500, kPaiementFraisAnnulation, jour(11, 20),
                  QStringLiteral("Exempté"));
    DemoMouvement(p, e[4], 0, 5000, kPaiementFraisVirement, jour(9, 20), QStringLiteral("Provision"));
    // An id of 0 means that the fee was not made. The refund is nested here because it gives back
    // the deposit paid just above, with the opposite amount.
    if (f.cautionId != 0) {
        DemoMouvement(p, e[0], f.cautionId, 5000, kPaiementFraisLiquide, jour(9, 12));
        if (f.remboursementCautionId != 0)
            DemoMouvement(p, e[0], f.remboursementCautionId, -5000, kPaiementFraisLiquide, jour(6, 28))
                ->FLG_REMBOURSEMENT = true;
    }
    // This save must come before the transfer: both of its movements take virement->Id as their
    // parent.
    DemoEnregistre(p);
    // The first pupil paid the trip twice over: half of it goes to the
    // second pupil's trip, two movements pointing at each other.
    TPaiementEleve *sortie = DemoMouvement(p, e[0], f.composeId, -6000, kPaiementFraisTransfert, jour(10, 10),
                                           QStringLiteral("Transfert vers un autre élève"));
    TPaiementEleve *entree = DemoMouvement(p, e[1], f.composeId, 6000, kPaiementFraisTransfert, jour(10, 10),
                                           QStringLiteral("Transfert d'un autre élève"));
    sortie->PARENT_PAIEMENT_ID = entree->PARENT_PAIEMENT_ID = virement->Id;
    // The two movements need each other's Id, which exists only after this save. They are then
    // linked, passed to Add again and saved once more; their amounts, -60.00 and +60.00, cancel
    // out.
    DemoEnregistre(p);
    sortie->TRANSFERT_LIER_ID = entree->Id;
    entree->TRANSFERT_LIER_ID = sortie->Id;
    p.Add(sortie);
    p.Add(entree);
    DemoEnregistre(p);

    // The fifth pupil has not paid the photocopies: two reminders, the
    // first withdrawn.
    TAllFraisRappel rappels;
    tx.Track(rappels);
    TFraisRappel *retire = DemoRappel(rappels, e[5], f.simpleId, jour(11, 15));
    retire->FLG_OBSOLETE = true;
    retire->DATE_SUPPRESSION = jour(11, 16);
    DemoRappel(rappels, e[5], f.simpleId, jour(12, 1));
    DemoEnregistre(rappels);

    // The spread fee's first instalment, paid by transfer: its bank
    // statement line carries the fee's structured reference.
    if (f.etaleId != 0) {
        TExtraits extraits(y);
        tx.Track(extraits);
        auto *ligne = new TExtrait;
        ligne->DONNEUR_ORDRE = QStringLiteral("Famille de démonstration");
        ligne->DATE_VIREMENT = jour(10, 14);
        ligne->MONTANT = DemoPaiementsCentimes(4000);
        ligne->COMMUNICATION = GetCommunicationStructuree(f.etaleId, e[4]);
        ligne->NUM_CPT_DONNEUR = QStringLiteral("BE68539007547034");
        ligne->AJOUTER_PAR = QStringLiteral("DEMO");
        ligne->DATE_AJOUT = Clock::Now();
        extraits.Add(ligne);
        // The bank line is saved before the payment is made, so that EXTRAIT_ID receives its
        // stored Id.
        DemoEnregistre(extraits);
        DemoMouvement(p, e[4], f.etaleId, 4000, kPaiementFraisVirement, jour(10, 15),
                      QStringLiteral("Premier versement"))
            ->EXTRAIT_ID = ligne->Id;
        DemoEnregistre(p);
    }
    tx.Commit();
}
