#pragma once

// The fees of a year as the payment statistics see them, written through
// the fee collections:
// - "Voyage" 100 to A (paid 30), B (paid 100) and C (nothing paid, but 150
//   on no fee and a 10 refund: C is in credit overall);
// - "Classe verte" 50, individual, to D, marked to be refunded, paid 50;
// - "Séjour" 400 in four instalments of 100 to A (paid 250), B and D (to be
//   refunded);
// - "Ordinateur" 300 spread over two years (100 this year, 200 the next) to
//   A, who paid 50;
// - "Cotisation" 123,45 to B;
// - "Photos", a catalogue fee: A has two items (24 + 6) and paid 20; Z,
//   the last pupil of the last class, one item of 12;
// - 5 on no fee to A, remarked "Transfert de l'année précédente".

#include "core/GlobalRecords.h"
#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"

#include <gtest/gtest.h>

struct StatistiqueFixture
{
    int A = 0, B = 0, C = 0, D = 0, Z = 0;
    int voyage = 0, classeVerte = 0, sejour = 0, ordinateur = 0, cotisation = 0, photos = 0;

    static Currency Eur(double e) { return Currency::FromDouble(e); }

    static void DonneDroits()
    {
        CurrentUser.SessionOuverte = CurrentUser.DroitModification = CurrentUser.DroitFinance = true;
        CurrentUser.CompteFraisUtilisateur = true;
        CurrentUser.Autorisation = ~qint64(0);
    }

    static TFrais *Frais(TAllFrais &frais, const char *libelle, int type, double montant, int annee)
    {
        auto *f = new TFrais;
        f->LIBELLE = QString::fromUtf8(libelle);
        f->TYPE_FRAIS = type;
        f->MONTANT = Eur(montant);
        f->ANNEE_SCOLAIRE = annee;
        return frais.Add(f);
    }

    static void Paie(TPaiementsEleves &p, int eleve, int fraisId, double montant, bool remboursement = false,
                     const QString &remarque = QString())
    {
        auto *m = new TPaiementEleve;
        m->ELEVE_ID = eleve;
        m->FRAIS_ID = fraisId;
        m->MONTANT = Eur(montant);
        m->TYPE_PAIEMENT = kPaiementFraisLiquide;
        m->FLG_REMBOURSEMENT = remboursement;
        m->REMARQUE = remarque;
        m->DATE_PAIEMENT = TDateTime::EncodeDate(2024, 10, 2);
        p.AddWithoutGuard(m);
    }

    void Ecrit(int annee, int a, int b, int c, int d, int z)
    {
        A = a, B = b, C = c, D = d, Z = z;
        DonneDroits();
        TAllFrais frais(annee);
        TFrais *fVoyage = Frais(frais, "Voyage", kFraisSimple, 100, annee);
        TFrais *fVerte = Frais(frais, "Classe verte", kFraisSimple, 50, annee);
        fVerte->FLG_FRAIS_INDIVIDUEL = true;
        TFrais *fSejour = Frais(frais, "Séjour", kFraisSimple, 400, annee);
        for (int k = 0; k < 4; ++k) {
            fSejour->DATE_ETALER[static_cast<std::size_t>(k)] =
                TDateTime::EncodeDate(annee + (k == 3 ? 1 : 0), k == 3 ? 1 : 10 + k, 1);
            fSejour->MONTANT_ETALER[static_cast<std::size_t>(k)] = Eur(100);
        }
        TFrais *fOrdi = Frais(frais, "Ordinateur", kFraisSimple, 300, annee);
        fOrdi->ANNEE_SCOLAIRE2 = annee + 1;
        fOrdi->DATE_ETALER[0] = TDateTime::EncodeDate(annee, 10, 1);
        fOrdi->MONTANT_ETALER[0] = Eur(100);
        fOrdi->DATE_ETALER[1] = TDateTime::EncodeDate(annee + 1, 10, 1);
        fOrdi->MONTANT_ETALER[1] = Eur(200);
        TFrais *fCotisation = Frais(frais, "Cotisation", kFraisSimple, 123.45, annee);
        TFrais *fPhotos = Frais(frais, "Photos", kFraisAdaptatif, 0, annee);
        fPhotos->TYPE_ADAPTATIF = kAdaptatifCatalogue;
        ASSERT_TRUE(frais.Save());
        voyage = fVoyage->Id;
        classeVerte = fVerte->Id;
        sejour = fSejour->Id;
        ordinateur = fOrdi->Id;
        cotisation = fCotisation->Id;
        photos = fPhotos->Id;

        TFraisItems items(&frais);
        auto item = [&](const char *libelle, double prix) {
            auto *i = new TFraisItem;
            i->FRAIS_PARENT_ID = photos;
            i->LIBELLE = QString::fromUtf8(libelle);
            i->PRIX = Eur(prix);
            return items.Add(i);
        };
        TFraisItem *classe = item("Photo de classe", 12);
        TFraisItem *portrait = item("Portrait", 6);
        ASSERT_TRUE(items.Save());
        TFraisItemsEleves lignesItems(&items);
        for (const auto &[eleve, it, qte] : {std::tuple{A, classe, 2}, {A, portrait, 1}, {Z, classe, 1}}) {
            auto *l = new TFraisItemEleve;
            l->FRAIS_ITEM_ID = it->Id;
            l->ELEVE_ID = eleve;
            l->QTE = qte;
            l->COUT_UNIT = it->PRIX;
            l->COUT_TOTAL = Currency::FromRaw(it->PRIX.Raw() * qte);
            lignesItems.Add(l);
        }
        ASSERT_TRUE(lignesItems.Save());

        TFraisEleves2 lignes(annee);
        auto attribue = [&](int eleve, int fraisId, bool aRembourser = false) {
            auto *r = new TFraisEleve2;
            r->ELEVE_ID = eleve;
            r->FRAIS_ID = fraisId;
            r->FLG_A_REMBOURSER = aRembourser;
            lignes.Add(r);
        };
        attribue(A, voyage);
        attribue(B, voyage);
        attribue(C, voyage);
        attribue(D, classeVerte, true);
        attribue(A, sejour);
        attribue(B, sejour);
        attribue(D, sejour, true);
        attribue(A, ordinateur);
        attribue(B, cotisation);
        ASSERT_TRUE(lignes.Save());

        TPaiementsEleves p(annee);
        Paie(p, A, voyage, 30);
        Paie(p, B, voyage, 100);
        Paie(p, C, 0, 150);
        Paie(p, C, 0, -10, true);
        Paie(p, D, classeVerte, 50);
        Paie(p, A, sejour, 250);
        Paie(p, A, ordinateur, 50);
        Paie(p, A, photos, 20);
        Paie(p, A, 0, 5, false, QStringLiteral("Transfert de l'année précédente"));
        ASSERT_TRUE(p.Save());
    }
};
