/*
 * Writes one set of fee accounts for eight pupils and loads them back for any year a test asks
 * for. Ecrit builds fees, items, item lines, attributions and payments in memory through the small
 * static helpers, saves each collection in turn, and keeps the resulting ids in the fixture's
 * fields. ArbreCompteAnnee then reads a year from the database into fresh objects, so it has to be
 * created after Ecrit. The two share nothing but the database and those ids.
 */
#pragma once

// Eight pupils' fee accounts of a year, written through the collections:
// one-year, composed, adaptive (catalogue and closed check-in) and refund
// fees, a deposit given back, a cancelled fee, two spread fees paid in their
// first year, a payment of last year's fee, and a pupil with nothing.

#include "core/GlobalRecords.h"
#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/SoldesFrais.h"

#include <gtest/gtest.h>

#include <QList>

struct ArbreCompteFixture
{
    // P[0] one-year fee, reduction and money on no fee; P[1] composed and two
    // adaptive fees; P[2] a deposit refund fee paid out; P[3] a cancelled fee;
    // P[4] a deposit given back and a fee to refund; P[5] two spread fees;
    // P[6] a payment of last year's fee; P[7] nothing.
    QList<int> P;
    // Fee ids, zero until Ecrit has saved the fees. ancien belongs to the year before the one
    // written, so a lookup among that year's own fees does not find it.
    int simple = 0, compose = 0, adaptatif = 0, pointage = 0, rembours = 0, caution = 0, etale = 0,
        manuel = 0, ancien = 0, autre = 0;
    int itemPhoto = 0, itemSoir = 0;

    static Currency Eur(double e) { return Currency::FromDouble(e); }
    static TDateTime Jour(int y, int m, int d) { return TDateTime::EncodeDate(y, m, d); }

    // Changes the global CurrentUser and does not put it back itself. The complement of zero sets
    // all 64 bits of Autorisation.
    static void DonneTousLesDroits()
    {
        CurrentUser.SessionOuverte = true;
        CurrentUser.DroitModification = true;
        CurrentUser.DroitFinance = true;
        CurrentUser.CompteFraisUtilisateur = true;
        CurrentUser.Autorisation = ~qint64(0);
    }

    // Hands the new fee to the collection and returns what Add gives back, so that the caller can
    // set further fields before Save and read Id after it.
    static TFrais *Frais(TAllFrais &frais, const char *libelle, int type, double montant, int annee)
    {
        auto *f = new TFrais;
        f->LIBELLE = QString::fromUtf8(libelle);
        f->TYPE_FRAIS = type;
        f->MONTANT = Eur(montant);
        f->ANNEE_SCOLAIRE = annee;
        return frais.Add(f);
    }
    static TFraisEleve2 *Attribue(TFraisEleves2 &rows, int eleve, int fraisId, bool aRembourser = false,
                                  bool rembourse = false)
    {
        auto *r = new TFraisEleve2;
        r->ELEVE_ID = eleve;
        r->FRAIS_ID = fraisId;
        r->FLG_A_REMBOURSER = aRembourser;
        r->FLG_REMBOURSER = rembourse;
        return rows.Add(r);
    }
    // Refunds and cancellations are passed as negative amounts together with remboursement. The
    // default date is fixed in 2024 and does not follow the year given to Ecrit.
    static TPaiementEleve *Paie(TPaiementsEleves &p, int eleve, int fraisId, double montant,
                                int type = kPaiementFraisLiquide, bool remboursement = false,
                                TDateTime date = Jour(2024, 10, 2))
    {
        auto *m = new TPaiementEleve;
        m->ELEVE_ID = eleve;
        m->FRAIS_ID = fraisId;
        m->MONTANT = Eur(montant);
        m->TYPE_PAIEMENT = type;
        m->FLG_REMBOURSEMENT = remboursement;
        m->DATE_PAIEMENT = date;
        return p.AddWithoutGuard(m);
    }
    // The total is passed separately and is not computed from unit and qte, so a line can carry a
    // zero total.
    static void Ligne(TFraisItemsEleves &lignes, int item, int eleve, double unit, double total, int qte,
                      TDateTime date)
    {
        auto *l = new TFraisItemEleve;
        l->FRAIS_ITEM_ID = item;
        l->ELEVE_ID = eleve;
        l->COUT_UNIT = Eur(unit);
        l->COUT_TOTAL = Eur(total);
        l->QTE = qte;
        l->DATE_FRAIS = date;
        lignes.Add(l);
    }

    // The order matters: each later step uses ids that an earlier Save produced. A failed ASSERT
    // leaves this method only, with the remaining rows unwritten and the later ids still zero.
    void Ecrit(int y, const QList<int> &eleves)
    {
        ASSERT_GE(eleves.size(), 8);
        P = eleves.mid(0, 8);
        {
            TAllFrais precedent(y - 1);
            TFrais *t = Frais(precedent, "Théâtre", kFraisSimple, 50, y - 1);
            ASSERT_TRUE(precedent.Save());
            ancien = t->Id;
        }
        TAllFrais frais(y);
        TFrais *fSimple = Frais(frais, "Voyage", kFraisSimple, 100, y);
        TFrais *fCompose = Frais(frais, "Rentrée", kFraisCompose, 0, y);
        TFrais *fAdaptatif = Frais(frais, "Photos", kFraisAdaptatif, 0, y);
        fAdaptatif->TYPE_ADAPTATIF = kAdaptatifCatalogue;
        TFrais *fPointage = Frais(frais, "Garderie du soir", kFraisAdaptatif, 0, y);
        fPointage->TYPE_ADAPTATIF = kAdaptatifPointage;
        fPointage->FLG_CLOTURE = true;
        TFrais *fRembours = Frais(frais, "Remboursement caution", kFraisSimple, 15, y);
        fRembours->FLG_REMBOURSEMENT = true;
        fRembours->TYPE_COMPTABILISATION = kComptabilisationCaution;
        TFrais *fCaution = Frais(frais, "Caution badge", kFraisSimple, 20, y);
        fCaution->TYPE_COMPTABILISATION = kComptabilisationCaution;
        TFrais *fEtale = Frais(frais, "Ordinateur", kFraisSimple, 300, y);
        fEtale->ANNEE_SCOLAIRE2 = y + 1;
        fEtale->ANNEE_SCOLAIRE3 = y + 2;
        // Three instalments of 100, due on 1 October of y, y+1 and y+2, give a cumulative due of
        // 100, 200 and 300.
        for (int n = 0; n < 3; ++n) {
            fEtale->DATE_ETALER[n] = Jour(y + n, 10, 1);
            fEtale->MONTANT_ETALER[n] = Eur(100);
        }
        TFrais *fManuel = Frais(frais, "Manuel", kFraisSimple, 90, y);
        // Two years but no instalment dates or amounts: the tests expect its first-year due to
        // follow what was paid.
        fManuel->ANNEE_SCOLAIRE2 = y + 1;
        TFrais *fAutre = Frais(frais, "Atelier", kFraisSimple, 25, y);
        ASSERT_TRUE(frais.Save());
        // The children need the parent's Id, hence the Save before them and another after. Their
        // 40 + 35 make the 75 due on "Rentrée", whose own amount is 0.
        Frais(frais, "Cours", kFraisSimple, 40, y)->FRAIS_PARENT_ID = fCompose->Id;
        TFrais *fCasier = Frais(frais, "Caution casier", kFraisSimple, 35, y);
        fCasier->FRAIS_PARENT_ID = fCompose->Id;
        fCasier->TYPE_COMPTABILISATION = kComptabilisationCaution;
        ASSERT_TRUE(frais.Save());
        simple = fSimple->Id;
        compose = fCompose->Id;
        adaptatif = fAdaptatif->Id;
        pointage = fPointage->Id;
        rembours = fRembours->Id;
        caution = fCaution->Id;
        etale = fEtale->Id;
        manuel = fManuel->Id;
        autre = fAutre->Id;

        TFraisItems items(&frais);
        auto *photo = new TFraisItem;
        photo->FRAIS_PARENT_ID = adaptatif;
        photo->LIBELLE = QStringLiteral("Photo de classe");
        photo->PRIX = Eur(12);
        items.Add(photo);
        auto *soir = new TFraisItem;
        soir->FRAIS_PARENT_ID = pointage;
        soir->LIBELLE = QStringLiteral("Soir");
        soir->PRIX = Eur(3);
        items.Add(soir);
        ASSERT_TRUE(items.Save());
        itemPhoto = photo->Id;
        itemSoir = soir->Id;
        TFraisItemsEleves lignes(&items);
        Ligne(lignes, itemPhoto, P[1], 12, 24, 2, Jour(y, 10, 1));
        // Both check-in lines have a zero total and quantity, yet the row is expected to owe 6:
        // two lines at 3.
        Ligne(lignes, itemSoir, P[1], 3, 0, 0, Jour(y, 10, 3));
        Ligne(lignes, itemSoir, P[1], 3, 0, 0, Jour(y, 10, 4));
        ASSERT_TRUE(lignes.Save());

        TFraisEleves2 rows(y);
        Attribue(rows, P[0], simple);
        Attribue(rows, P[1], compose);
        Attribue(rows, P[2], rembours);
        Attribue(rows, P[3], simple, true, true);
        Attribue(rows, P[4], caution);
        Attribue(rows, P[4], compose, true);
        Attribue(rows, P[5], etale);
        Attribue(rows, P[5], manuel);
        ASSERT_TRUE(rows.Save());

        TPaiementsEleves p(y);
        Paie(p, P[0], simple, 60);
        Paie(p, P[0], simple, 10, kPaiementFraisReduction);
        Paie(p, P[0], 0, 15, kPaiementFraisEnLigne);
        Paie(p, P[1], compose, 50, kPaiementFraisVirement);
        Paie(p, P[1], adaptatif, 20);
        Paie(p, P[2], rembours, -15, kPaiementFraisVirement, true);
        Paie(p, P[3], simple, 60);
        // The cancellation lowers the due from 100 to 60, which the 60 already paid covers, so the
        // balance is 0.
        Paie(p, P[3], simple, -40, kPaiementFraisAnnulation, true, Jour(y, 10, 5));
        Paie(p, P[4], caution, 20);
        Paie(p, P[4], caution, -20, kPaiementFraisLiquide, true);
        TPaiementEleve *e = Paie(p, P[5], etale, 150);
        // The later years are set before Save so that the payment is also loaded when y+1 or y+2
        // is read.
        e->ANNEE_SCOLAIRE2 = y + 1;
        e->ANNEE_SCOLAIRE3 = y + 2;
        Paie(p, P[5], manuel, 30)->ANNEE_SCOLAIRE2 = y + 1;
        Paie(p, P[6], ancien, 5);
        ASSERT_TRUE(p.Save());
    }
};

// The year's collections, read afresh, as a window's year holds them.
struct ArbreCompteAnnee
{
    // Members are initialised in declaration order: items takes the address of frais and lignes
    // that of items, so frais, items and lignes must stay declared in this order.
    explicit ArbreCompteAnnee(int y) : frais(y), items(&frais), lignes(&items), rows(y), paiements(y) {}
    TAllFrais frais;
    TFraisItems items;
    TFraisItemsEleves lignes;
    TFraisEleves2 rows;
    TPaiementsEleves paiements;

    // The patch test changes this object's collections after calling C() and expects the result to
    // show it, so keep the object alive as long as the result is used.
    TCollectionsFrais C() { return {frais, items, lignes, rows, paiements}; }
};
