/*
 * Builds a fixed set of demo fees around one school year and attributes them to the given pupils.
 * Fees are saved first, then items, then the pupils' rows, because each stage stores identifiers
 * that the stage before obtained from its Save. Which pupil gets what depends on the position in
 * the list, not on the identifier, so the same list gives the same spread. The result carries the
 * identifiers and the row counts, and one transaction spans the whole build.
 */
#include "fees/DemoFrais.h"

#include "core/SaveTransaction.h"
#include "core/base/Clock.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_TypeFrais.h"

#include <memory>

namespace {
// The raw unit is a ten-thousandth, hence the factor 100: 1250 cents give 125000, which is 12.50.
// Widening before the product keeps it out of int range limits.
Currency DemoFraisCentimes(int cents)
{
    return Currency::FromRaw(std::int64_t(cents) * 100);
}

TDateTime DemoFraisJour(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

// Adds a fee dated 1 September and due 31 October of its school year. The caller goes on changing
// the returned object, which works because nothing is written before Save; until then its Id must
// not be used.
TFrais *NouveauFrais(TAllFrais &fees, const QString &libelle, int annee, int cents)
{
    auto *f = new TFrais;
    f->LIBELLE = libelle;
    f->ANNEE_SCOLAIRE = annee;
    f->MONTANT = DemoFraisCentimes(cents);
    f->DATE_FRAIS = DemoFraisJour(annee, 9, 1);
    f->DATE_ECHEANCE = DemoFraisJour(annee, 10, 31);
    f->AJOUTER_PAR = QStringLiteral("DEMO");
    f->DATE_AJOUT = Clock::Now();
    return fees.Add(f);
}

// The amount is 0 because the prices of an adaptive fee sit on its items.
TFrais *NouveauAdaptatif(TAllFrais &fees, const QString &libelle, int annee, int kind)
{
    TFrais *f = NouveauFrais(fees, libelle, annee, 0);
    f->TYPE_FRAIS = kFraisAdaptatif;
    f->TYPE_ADAPTATIF = kind;
    return f;
}

TFraisItem *NouvelItem(TFraisItems &items, int feeId, const QString &libelle, int cents)
{
    auto *item = new TFraisItem;
    item->FRAIS_PARENT_ID = feeId;
    item->LIBELLE = libelle;
    item->PRIX = DemoFraisCentimes(cents);
    return items.Add(item);
}

// Adds one attribution row and raises the caller's counter; the counter follows rows added, not
// rows saved.
void NouvelleLigne(TFraisEleves2 &rows, int feeId, int eleveId, int &compte)
{
    auto *r = new TFraisEleve2;
    r->ELEVE_ID = eleveId;
    r->FRAIS_ID = feeId;
    r->AJOUTER_PAR = QStringLiteral("DEMO");
    r->DATE_AJOUT = Clock::Now();
    rows.Add(r);
    ++compte;
}

TFraisItemEleve *NouvelItemEleve(TFraisItemsEleves &rows, int itemId, int eleveId, int &compte)
{
    auto *r = new TFraisItemEleve;
    r->FRAIS_ITEM_ID = itemId;
    r->ELEVE_ID = eleveId;
    rows.Add(r);
    ++compte;
    return r;
}
} // namespace

TDemoFraisResult BuildDemoFrais(int annee, const QList<int> &eleveIds)
{
    TDemoFraisResult r;
    r.annee = annee;
    r.eleveIds = eleveIds;
    TSaveTransaction tx;

    auto categories = std::make_unique<TCategoriesFrais>();
    auto *categorie = new TCategorieFrais;
    categorie->LIBELLE = QStringLiteral("Activités");
    categories->Add(categorie);
    categories->Save();
    // Read only after Save, since the fees below store this identifier in CATEGORIE_ID.
    r.categorieId = categorie->Id;

    // The year before: a fee of its own and one spread over three years.
    {
        TAllFrais avant(annee - 1);
        TFrais *ancien = NouveauFrais(avant, QStringLiteral("Excursion de fin d'année"), annee - 1, 2000);
        TFrais *etale = NouveauFrais(avant, QStringLiteral("Ordinateur portable"), annee - 1, 24000);
        etale->ANNEE_SCOLAIRE2 = annee;
        etale->ANNEE_SCOLAIRE3 = annee + 1;
        // Two instalments for each of the three school years, in October and the following
        // February. With annee 2024 they run from 15 October 2023 to 15 February 2026.
        const TDateTime dates[] = {DemoFraisJour(annee - 1, 10, 15), DemoFraisJour(annee, 2, 15),
                                   DemoFraisJour(annee, 10, 15),     DemoFraisJour(annee + 1, 2, 15),
                                   DemoFraisJour(annee + 1, 10, 15), DemoFraisJour(annee + 2, 2, 15)};
        for (int n = 0; n < 6; ++n) {
            etale->DATE_ETALER[n] = dates[n];
            // Six times 40.00 makes the 240.00 of the fee; a change of one amount needs a change
            // of the other.
            etale->MONTANT_ETALER[n] = DemoFraisCentimes(4000);
        }
        avant.Save();
        r.ancienId = ancien->Id;
        r.etaleId = etale->Id;
        TFraisEleves2 lignes(annee - 1);
        // Rows of the year before are left out of the count in the result, so they go to a
        // throwaway counter.
        int ignore = 0;
        for (int i = 0; i < eleveIds.size(); ++i)
            if (i % 4 == 1)
                NouvelleLigne(lignes, r.ancienId, eleveIds[i], ignore);
        lignes.Save();
    }

    TAllFrais fees(annee);
    TFrais *simple = NouveauFrais(fees, QStringLiteral("Frais de photocopies"), annee, 1250);
    simple->CATEGORIE_ID = r.categorieId;
    simple->TYPE_DOCUMENT = kDocumentVirement;
    simple->FLG_ADRESSE = true;
    simple->CONTENU = QStringLiteral("{\\rtf1 Frais de photocopies de l'année.}");
    // Has no amount of its own: its components, Transport at 80.00 and Logement at 45.50, come to
    // 125.50.
    TFrais *compose = NouveauFrais(fees, QStringLiteral("Voyage scolaire"), annee, 0);
    compose->TYPE_FRAIS = kFraisCompose;
    // The composed fee without components: it keeps an amount of 10.00 and no other fee names it
    // as parent.
    TFrais *composeVide = NouveauFrais(fees, QStringLiteral("Sortie annulée"), annee, 1000);
    composeVide->TYPE_FRAIS = kFraisCompose;
    TFrais *pointage = NouveauAdaptatif(fees, QStringLiteral("Piscine"), annee, kAdaptatifPointage);
    pointage->CATEGORIE_ID = r.categorieId;
    TFrais *catalogue =
        NouveauAdaptatif(fees, QStringLiteral("Photos de classe"), annee, kAdaptatifCatalogue);
    TFrais *caution = NouveauFrais(fees, QStringLiteral("Caution casier"), annee, 5000);
    caution->TYPE_COMPTABILISATION = kComptabilisationCaution;
    TFrais *individuel = NouveauFrais(fees, QStringLiteral("Duplicata de bulletin"), annee, 500);
    individuel->FLG_FRAIS_INDIVIDUEL = true;
    fees.Save();
    // Components and the deposit's refund need their parents' identifiers.
    TFrais *transport = NouveauFrais(fees, QStringLiteral("Transport"), annee, 8000);
    transport->FRAIS_PARENT_ID = compose->Id;
    TFrais *logement = NouveauFrais(fees, QStringLiteral("Logement"), annee, 4550);
    logement->FRAIS_PARENT_ID = compose->Id;
    TFrais *remboursement =
        NouveauFrais(fees, QStringLiteral("Remboursement caution \"%1\"").arg(caution->LIBELLE), annee, 5000);
    // Ties the refund to its deposit, which has the same amount of 50.00.
    remboursement->CAUTION_ID = caution->Id;
    remboursement->FLG_REMBOURSEMENT = true;
    remboursement->TYPE_COMPTABILISATION = kComptabilisationCaution;
    fees.Save();
    // Copied after the second Save, because the components and the refund fee have no identifier
    // before it.
    r.simpleId = simple->Id;
    r.composeId = compose->Id;
    r.composeVideId = composeVide->Id;
    r.composantTransportId = transport->Id;
    r.composantLogementId = logement->Id;
    r.pointageId = pointage->Id;
    r.catalogueId = catalogue->Id;
    r.cautionId = caution->Id;
    r.remboursementCautionId = remboursement->Id;
    r.individuelId = individuel->Id;

    TFraisItems items(&fees);
    TFraisItem *seance = NouvelItem(items, r.pointageId, QStringLiteral("Séance"), 350);
    TFraisItem *groupe = NouvelItem(items, r.catalogueId, QStringLiteral("Photo de groupe"), 800);
    TFraisItem *portrait = NouvelItem(items, r.catalogueId, QStringLiteral("Portrait"), 500);
    items.Save();
    // The rows for last year's debt at the end of the build hang on this item, so it has to exist
    // before they are made.
    TFraisItem *impayes = items.GetOrCreateUnpaidItem();
    r.impayesId = fees.GetOrCreateUnpaidFee()->Id;
    r.pointageItemId = seance->Id;
    r.photoGroupeItemId = groupe->Id;
    r.photoPortraitItemId = portrait->Id;
    r.impayesItemId = impayes->Id;

    TFraisEleves2 lignes(annee);
    // The remainders mix the cases. Position 0 gets photocopies, trip, cancelled outing and
    // deposit; position 1 gets photocopies and the laptop, a fee created in the year before that
    // still runs in this one.
    for (int i = 0; i < eleveIds.size(); ++i) {
        const int id = eleveIds[i];
        NouvelleLigne(lignes, r.simpleId, id, r.lignes);
        if (i % 2 == 0)
            NouvelleLigne(lignes, r.composeId, id, r.lignes);
        if (i % 7 == 0)
            NouvelleLigne(lignes, r.composeVideId, id, r.lignes);
        if (i % 6 == 0)
            NouvelleLigne(lignes, r.cautionId, id, r.lignes);
        if (i % 3 == 1)
            NouvelleLigne(lignes, r.etaleId, id, r.lignes);
    }
    // An empty list has no element 0 to read. The first pupil already holds the deposit, as 0 is a
    // multiple of 6, so the refund has something to pay back.
    if (!eleveIds.isEmpty()) {
        // The first pupil: an individual fee and his deposit paid back.
        NouvelleLigne(lignes, r.individuelId, eleveIds[0], r.lignes);
        NouvelleLigne(lignes, r.remboursementCautionId, eleveIds[0], r.lignes);
        // NouvelleLigne returns no pointer, so the refund row is fetched as the last of the
        // collection; no other row may be added in between.
        lignes.GetItem(lignes.Count() - 1)->FLG_REMBOURSER = true;
    }
    lignes.Save();

    TFraisItemsEleves itemsEleves(&items);
    const TDateTime seances[] = {DemoFraisJour(annee, 10, 7), DemoFraisJour(annee, 10, 14),
                                 DemoFraisJour(annee, 10, 21)};
    for (int i = 0; i < eleveIds.size(); ++i) {
        const int id = eleveIds[i];
        // Every third pupil gets one row per session, at 3.50 each, so three check-ins.
        if (i % 3 == 0)
            for (const TDateTime &d : seances) {
                TFraisItemEleve *row = NouvelItemEleve(itemsEleves, seance->Id, id, r.items);
                row->COUT_UNIT = seance->PRIX;
                row->DATE_FRAIS = d;
            }
        if (i % 4 == 0) {
            TFraisItemEleve *g = NouvelItemEleve(itemsEleves, groupe->Id, id, r.items);
            g->QTE = 2;
            g->COUT_UNIT = groupe->PRIX;
            // The total is stored next to quantity and unit price and must agree with them: 2
            // times 8.00 is 16.00.
            g->COUT_TOTAL = groupe->PRIX * 2;
            g->DATE_FRAIS = DemoFraisJour(annee, 11, 5);
            TFraisItemEleve *p = NouvelItemEleve(itemsEleves, portrait->Id, id, r.items);
            p->QTE = 1;
            p->COUT_UNIT = portrait->PRIX;
            p->COUT_TOTAL = portrait->PRIX;
            p->DATE_FRAIS = DemoFraisJour(annee, 11, 5);
        }
        if (i % 5 == 1) {
            // Last year's debt, carried as a negative balance.
            TFraisItemEleve *c = NouvelItemEleve(itemsEleves, impayes->Id, id, r.items);
            // The amount varies with the position: 1 owes 25.00, 6 owes 20.00 and 11 owes 30.00,
            // each stored with a minus sign.
            c->COUT_TOTAL = -DemoFraisCentimes(2000 + (i % 3) * 500);
            c->DATE_FRAIS = DemoFraisJour(annee, 9, 1);
        }
    }
    itemsEleves.Save();
    // Reached only after the last Save, so an exception on the way leaves the build uncommitted.
    tx.Commit();
    return r;
}
