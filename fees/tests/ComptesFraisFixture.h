/*
 * Writes a small set of fees and payments to the database and holds the totals that balance
 * calculations over them should give. Ecrit is the entry point: it saves the fees, then the
 * catalogue item, its line, the attributions and last the payments, since later stages refer to
 * ids read from rows saved before them. The fee ids stay in the int members, which are 0 until the
 * fees are saved. NouveauFrais and Paie build single rows and leave saving to Ecrit. The constants
 * hold only for the amounts in Ecrit, so the two must change together.
 */
#pragma once

// The fee accounts of three pupils of a year, written through the fee
// collections: one with a fee of every kind, refunds, a cancellation, money
// on no fee and on a fee not his; one with nothing; one with an unpaid fee.

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"

#include <gtest/gtest.h>

struct ComptesFraisFixture
{
    int simple = 0, compose = 0, composant = 0, caution = 0, adaptatif = 0, etale = 0, autre = 0;

    // Expected for the first pupil: per fee 101 -38, composed -25, adaptive
    // -4 (20 paid, 24 asked), spread -50 (50 of the 100 of 2024), 15 on no
    // fee, 5 on a fee not his.
    static Currency Eur(double e) { return Currency::FromDouble(e); }
    // The terms add up to -97. For the simple fee 60 + 10 - 8 = 62 is set against 100, which gives
    // -38; the cancellation of 30 enters no term.
    static constexpr double kSoldeA = -38 - 25 - 4 - 50 + 15 + 5;
    // Same sum with the spread fee's -50 replaced by 0, so -47.
    static constexpr double kSoldeReportA = -38 - 25 - 4 + 0 + 15 + 5;
    // Comes to 202: the reduction of 10 counts as paid, the refund takes 8 off, and the
    // cancellation of 30 is absent.
    static constexpr double kPayeA = 60 + 10 - 8 + 50 + 20 + 50 + 15 + 5;

    static TFrais *NouveauFrais(TAllFrais &frais, const char *libelle, int type, double montant, int annee)
    {
        auto *f = new TFrais;
        f->LIBELLE = QString::fromUtf8(libelle);
        f->TYPE_FRAIS = type;
        f->MONTANT = Eur(montant);
        f->ANNEE_SCOLAIRE = annee;
        return frais.Add(f);
    }
    static void Paie(TPaiementsEleves &p, int eleve, int fraisId, double montant,
                     int type = kPaiementFraisLiquide, bool remboursement = false)
    {
        auto *m = new TPaiementEleve;
        m->ELEVE_ID = eleve;
        m->FRAIS_ID = fraisId;
        m->MONTANT = Eur(montant);
        m->TYPE_PAIEMENT = type;
        m->FLG_REMBOURSEMENT = remboursement;
        m->DATE_PAIEMENT = TDateTime::EncodeDate(2024, 10, 2);
        p.AddWithoutGuard(m);
    }

    void Ecrit(int annee, int a, int c)
    {
        TAllFrais frais(annee);
        TFrais *fSimple = NouveauFrais(frais, "Voyage", kFraisSimple, 100, annee);
        // Amount 0 here, because what is asked comes from the two components, 40 + 35 = 75; with
        // 50 paid that leaves the -25.
        TFrais *fCompose = NouveauFrais(frais, "Rentrée", kFraisCompose, 0, annee);
        TFrais *fAdaptatif = NouveauFrais(frais, "Photos", kFraisAdaptatif, 0, annee);
        fAdaptatif->TYPE_ADAPTATIF = kAdaptatifCatalogue;
        TFrais *fEtale = NouveauFrais(frais, "Ordinateur", kFraisSimple, 300, annee);
        // The 300 is split 100 and 200 over two school years; only the first 100 is held against
        // the 50 paid, giving -50.
        fEtale->ANNEE_SCOLAIRE2 = annee + 1;
        fEtale->DATE_ETALER[0] = TDateTime::EncodeDate(annee, 10, 1);
        fEtale->MONTANT_ETALER[0] = Eur(100);
        fEtale->DATE_ETALER[1] = TDateTime::EncodeDate(annee + 1, 10, 1);
        fEtale->MONTANT_ETALER[1] = Eur(200);
        TFrais *fAutre = NouveauFrais(frais, "Théâtre", kFraisSimple, 50, annee);
        // The components below need fCompose->Id as their parent, so the parents are saved before
        // it is read.
        ASSERT_TRUE(frais.Save());
        TFrais *fComposant = NouveauFrais(frais, "Cours", kFraisSimple, 40, annee);
        fComposant->FRAIS_PARENT_ID = fCompose->Id;
        TFrais *fCaution = NouveauFrais(frais, "Caution casier", kFraisSimple, 35, annee);
        fCaution->FRAIS_PARENT_ID = fCompose->Id;
        fCaution->TYPE_COMPTABILISATION = kComptabilisationCaution;
        ASSERT_TRUE(frais.Save());
        simple = fSimple->Id;
        compose = fCompose->Id;
        composant = fComposant->Id;
        caution = fCaution->Id;
        adaptatif = fAdaptatif->Id;
        etale = fEtale->Id;
        autre = fAutre->Id;

        TFraisItems items(&frais);
        auto *item = new TFraisItem;
        item->FRAIS_PARENT_ID = adaptatif;
        item->LIBELLE = QStringLiteral("Photo de classe");
        item->PRIX = Eur(12);
        items.Add(item);
        ASSERT_TRUE(items.Save());
        TFraisItemsEleves lignesItems(&items);
        auto *ligne = new TFraisItemEleve;
        ligne->FRAIS_ITEM_ID = item->Id;
        ligne->ELEVE_ID = a;
        ligne->QTE = 2;
        ligne->COUT_UNIT = Eur(12);
        ligne->COUT_TOTAL = Eur(24);
        lignesItems.Add(ligne);
        ASSERT_TRUE(lignesItems.Save());

        TFraisEleves2 lignes(annee);
        // The adaptive fee gets no row here: pupil a owes it through the item line, 2 x 12 = 24.
        // The fee autre has none either, which makes the 5 paid on it money on a fee not his.
        for (const auto &[eleve, fraisId] : {std::pair{a, simple}, {a, compose}, {a, etale}, {c, simple}}) {
            auto *r = new TFraisEleve2;
            r->ELEVE_ID = eleve;
            r->FRAIS_ID = fraisId;
            lignes.Add(r);
        }
        ASSERT_TRUE(lignes.Save());

        TPaiementsEleves p(annee);
        Paie(p, a, simple, 60);
        Paie(p, a, simple, 10, kPaiementFraisReduction);
        Paie(p, a, simple, -8, kPaiementFraisLiquide, true);
        Paie(p, a, simple, 30, kPaiementFraisAnnulation);
        Paie(p, a, compose, 50, kPaiementFraisVirement);
        Paie(p, a, adaptatif, 20);
        Paie(p, a, etale, 50);
        Paie(p, a, 0, 15, kPaiementFraisEnLigne);
        Paie(p, a, autre, 5);
        ASSERT_TRUE(p.Save());
    }
};
