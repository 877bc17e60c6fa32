/*
 * Prepares a school year for document tests in two phases. SetUp creates the test database, the
 * pupils and the empty fee collections, and the helpers then write fees, items, charges and
 * payments through those collections. Ouvre comes next and loads the year into ecole; Eleve,
 * FraisAnnee and Demande dereference or pass on that pointer, so they need it first. A fee pointer
 * from NouveauFrais belongs to the writing side, and FraisAnnee finds the year's own object by the
 * same id.
 */
#pragma once

// A small school of 2024 for the account documents: pupils with their
// classes, fees written through the fee collections before the year is
// opened, so that the year reads them as the window would.

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "demo/SchoolFixture.h"
#include "documents/DocumentsSchema.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/DocumentsCompte.h"
#include "fees/FeesSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class DocumentsCompteFixture : public ::testing::Test
{
protected:
    static constexpr int kAnnee = 2024;

    static Currency Eur(double e) { return Currency::FromDouble(e); }
    static TDateTime Jour(int y, int m, int d) { return TDateTime::EncodeDate(y, m, d); }

    void SetUp() override
    {
        RegisterDemoSchema();
        // The letter rows of DOCUMENTS.
        RegisterDocumentsSchema();
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({nombreEleves, 0, kAnnee});
        // Six ids are kept however many pupils are made, and at() requires that many to exist.
        for (int i = 0; i < 6; ++i)
            ids << school.studentIds.at(i);
        frais = std::make_unique<TAllFrais>(kAnnee);
        // The item collections receive raw pointers to the collection they depend on, which fixes
        // the order of creation here and the reverse order in TearDown.
        items = std::make_unique<TFraisItems>(frais.get());
        lignesItems = std::make_unique<TFraisItemsEleves>(items.get());
        attributions = std::make_unique<TFraisEleves2>(kAnnee);
        paiements = std::make_unique<TPaiementsEleves>(kAnnee);
    }
    void TearDown() override
    {
        ecole.reset();
        paiements.reset();
        attributions.reset();
        lignesItems.reset();
        items.reset();
        frais.reset();
    }

    // `regle` sets the fee's other columns before it is written.
    TFrais *NouveauFrais(const char *libelle, double montant, TDateTime date, bool facultatif = false,
                         const std::function<void(TFrais &)> &regle = {})
    {
        auto *f = new TFrais;
        f->LIBELLE = QString::fromUtf8(libelle);
        f->MONTANT = Eur(montant);
        f->ANNEE_SCOLAIRE = kAnnee;
        f->DATE_FRAIS = date;
        f->FLG_FALCULTATIF = facultatif;
        // Runs after the defaults, so it can override them too. An empty function tests false and
        // is skipped.
        if (regle)
            regle(*f);
        frais->Add(f);
        // A fatal ASSERT cannot be used in a function that returns a value, hence EXPECT. The save
        // comes before the return because the other helpers link their rows through f->Id.
        EXPECT_TRUE(frais->Save());
        return f;
    }
    TFraisItem *NouvelArticle(const TFrais *f, const char *libelle)
    {
        auto *item = new TFraisItem;
        item->FRAIS_PARENT_ID = f->Id;
        item->LIBELLE = QString::fromUtf8(libelle);
        items->Add(item);
        EXPECT_TRUE(items->Save());
        return item;
    }
    // The total is taken as given, not computed from quantity and unit price, so the caller must
    // pass matching figures, such as 1, 2 and 2.
    void Ligne(int eleve, const TFraisItem *item, int qte, double unit, double total,
               TDateTime date = TDateTime())
    {
        auto *l = new TFraisItemEleve;
        l->FRAIS_ITEM_ID = item->Id;
        l->ELEVE_ID = eleve;
        l->QTE = qte;
        l->COUT_UNIT = Eur(unit);
        l->COUT_TOTAL = Eur(total);
        l->DATE_FRAIS = date;
        lignesItems->Add(l);
        EXPECT_TRUE(lignesItems->Save());
    }
    // Charges a pupil with an ordinary fee; for an adaptive fee the charge comes from an item line
    // written by Ligne.
    void Attribue(int eleve, const TFrais *f)
    {
        auto *r = new TFraisEleve2;
        r->ELEVE_ID = eleve;
        r->FRAIS_ID = f->Id;
        attributions->Add(r);
        EXPECT_TRUE(attributions->Save());
    }
    // A null fee is stored as FRAIS_ID 0, money on no fee. The refund flag does not change the
    // sign: a refund of 40 is passed as -40 with the flag set.
    void Paie(int eleve, const TFrais *f, double montant, int type = kPaiementFraisLiquide,
              bool remboursement = false)
    {
        auto *m = new TPaiementEleve;
        m->ELEVE_ID = eleve;
        m->FRAIS_ID = f ? f->Id : 0;
        m->MONTANT = Eur(montant);
        m->TYPE_PAIEMENT = type;
        m->FLG_REMBOURSEMENT = remboursement;
        m->DATE_PAIEMENT = Jour(kAnnee, 10, 2);
        paiements->AddWithoutGuard(m);
        EXPECT_TRUE(paiements->Save());
    }
    // The year as the window sees it, once the rows are written.
    TEcole &Ouvre()
    {
        // A second call destroys the previous year, so references to it must be fetched again.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
        return *ecole;
    }
    // Takes a position from 0 to 5 in ids, not a pupil id, whereas FraisAnnee takes the fee's real
    // id.
    TEleve *Eleve(int i) const { return ecole->GetEleveById(ids.at(i)); }
    TFrais *FraisAnnee(int id) const { return ecole->GetAllFrais()->GetFraisById(id); }

    TEnteteDocuments Entete() const
    {
        TEnteteDocuments e;
        e.NomEcole = QStringLiteral("Athénée fictif");
        e.NomOfficiel = QStringLiteral("Athénée royal fictif");
        // The school has its house number in a field of its own; the transfer address holds street
        // and number in one text.
        e.AdresseEcole = QStringLiteral("Rue des Tilleuls");
        e.NumeroEcole = QStringLiteral("12");
        e.CPEcole = QStringLiteral("5000");
        e.LocaliteEcole = QStringLiteral("Namur");
        e.TelephoneEcole = QStringLiteral("081 00 00 00");
        e.CompteVirement = QStringLiteral("BE68539007547034");
        e.BicVirement = QStringLiteral("GKCCBEBB");
        e.NomVirement = QStringLiteral("Athénée fictif");
        e.AdresseVirement = QStringLiteral("Rue des Tilleuls 12");
        e.CPVirement = QStringLiteral("5000");
        e.LocaliteVirement = QStringLiteral("Namur");
        return e;
    }
    // The pupils are positions in ids: {0, 2} gives the first and third. The period and today's
    // date are fixed, so results do not depend on the clock. The request points into ecole and
    // must not outlive it.
    TDemandeDocument Demande(int numero, const QList<int> &eleves) const
    {
        TDemandeDocument d;
        d.Ecole = ecole.get();
        d.Numero = numero;
        for (int i : eleves)
            d.Entrees.append({QString(), Eleve(i)});
        d.Debut = Jour(kAnnee, 9, 1);
        d.Fin = Jour(kAnnee, 12, 31);
        d.Entete = Entete();
        d.Aujourdhui = Jour(kAnnee, 11, 5);
        return d;
    }

    // SetUp reads this after construction, so a derived fixture changes it in its constructor; it
    // must be at least 6.
    int nombreEleves = 8;
    // Declared before the collections, hence destroyed after them.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    QList<int> ids;
    std::unique_ptr<TAllFrais> frais;
    std::unique_ptr<TFraisItems> items;
    std::unique_ptr<TFraisItemsEleves> lignesItems;
    std::unique_ptr<TFraisEleves2> attributions;
    std::unique_ptr<TPaiementsEleves> paiements;
    std::unique_ptr<TEcole> ecole;
};
