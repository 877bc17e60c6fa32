/*
 * Builds the database that tests of the fee documents run on. The constructor registers the
 * schemas, opens the test data module, creates the pupils and has Ecrit write their accounts; the
 * payment modules come last, because their answers are keyed by the ids of saved transfers. Frais,
 * Attribue, Paie and Transfert add rows to the collections of ecole without saving them, and Ecrit
 * saves each collection before other rows use its ids. Demande turns pupil ids into a document
 * request on the same ecole, while Libelles and Cases flatten a document tree into something a
 * test can compare.
 */
#pragma once

// Four pupils' accounts of 2024 for the statements and the closing, supply
// and recap documents, written through the year's collections:
// A: a fee with a reduction and a refund, arrears, an optional fee
//    cancelled, an adaptive fee, a cancellation of a deleted fee, money on no
//    fee and transfers to B, to the meal and childcare accounts;
// B: a fee of three years in instalments, paid 250 of 300, and B's end of
//    A's transfer;
// C: last year's arrears only; D: nothing.

#include "core/GlobalRecords.h"
#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "demo/SchoolFixture.h"
#include "documents/DocumentsSchema.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/DocumentsCompte.h"
#include "fees/FeesSchema.h"
#include "fees/PaiementsAutresModules.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QHash>
#include <memory>

// Another module's payments for the transfer labels: each linked id names
// its pupil.
class TModuleFactice : public IPaiementsModule
{
public:
    QHash<int, TPaiementLie> parLien; // fee payment Id -> the other end
    bool Actif() const override { return true; }
    TPaiementLie TrouveParExtrait(TEcole &, int) override { return {}; }
    bool ReserveExtrait(TEcole &, int, const TExtrait &, unsigned) override { return false; }
    int AjouteTransfertEntrant(TEcole &, int, bool, Currency, int, int, const QString &) override { return 0; }
    void SupprimePaiement(TEcole &, int) override {}
    TPaiementLie PaiementLie(TEcole &, int lierId, TModulePaiement, int paiementId) override
    {
        // An unknown payment gives a default link. The id check also empties the answer when the
        // caller's link id is not the recorded one: the payment of versRepas answers to 500 but
        // not to 501.
        const TPaiementLie lie = parLien.value(paiementId);
        return lie.Id == lierId ? lie : TPaiementLie{};
    }
    Currency Reste(TEcole &, int) override { return {}; }
    TDistributor *Paiements(TEcole &) override { return nullptr; }
    void Oublie(TEcole &) override {}
};

class RelevesFixture : public ::testing::Test
{
protected:
    // The school year is named by its first calendar year: 2024 runs from 1 September 2024 to 31
    // August 2025, the period Demande asks for.
    static constexpr int kAnnee = 2024;
    static Currency Eur(double e) { return Currency::FromDouble(e); }
    static TDateTime Jour(int y, int m, int d) { return TDateTime::EncodeDate(y, m, d); }

    RelevesFixture()
    {
        // The three schemas are registered before the data module exists, and so before any row is
        // written.
        RegisterDemoSchema();
        RegisterDocumentsSchema();
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({4, 0, kAnnee});
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(), std::nullopt,
                                         false);
        // at(3) needs the four pupils asked of BuildSchoolFixture above; Ecrit uses these ids, so
        // they are set before it runs.
        a = school.studentIds.at(0);
        b = school.studentIds.at(1);
        c = school.studentIds.at(2);
        d = school.studentIds.at(3);
        CurrentUser.SessionOuverte = true;
        CurrentUser.DroitModification = true;
        CurrentUser.DroitFinance = true;
        CurrentUser.CompteFraisUtilisateur = true;
        // Sets all 64 bits, so no right tested in this mask is missing.
        CurrentUser.Autorisation = ~qint64(0);
        GlobalParams.PRJ_GARDERI = true;
        Ecrit();
        auto repas = std::make_unique<TModuleFactice>();
        // Three answers for the transfer labels: versRepas ends at the same pupil a,
        // versRepasAutre at an id that belongs to none of the four pupils, and versGarderie below
        // at b.
        repas->parLien.insert(versRepas->Id, {500, a, 0, Eur(7)});
        repas->parLien.insert(versRepasAutre->Id, {501, 999999, 0, Eur(2)});
        InstallePaiementsModule(TModulePaiement::Repas, std::move(repas));
        auto garderie = std::make_unique<TModuleFactice>();
        garderie->parLien.insert(versGarderie->Id, {600, b, 0, Eur(3)});
        InstallePaiementsModule(TModulePaiement::Garderie, std::move(garderie));
    }
    ~RelevesFixture() override
    {
        // The modules and the parameter are global and would outlive this fixture, so they are
        // cleared before the next test. The school goes while env, and with it the database, still
        // exists.
        InstallePaiementsModule(TModulePaiement::Repas, nullptr);
        InstallePaiementsModule(TModulePaiement::Garderie, nullptr);
        GlobalParams.PRJ_GARDERI = false;
        ecole.reset();
    }

    // The fee's Id is to be read only after GetAllFrais()->Save(). annee differs from kAnnee just
    // for a fee that began in an earlier year.
    TFrais *Frais(const char *libelle, double montant, TDateTime date, int annee = kAnnee)
    {
        auto *f = new TFrais;
        f->LIBELLE = QString::fromUtf8(libelle);
        f->MONTANT = Eur(montant);
        f->ANNEE_SCOLAIRE = annee;
        f->DATE_FRAIS = date;
        return ecole->GetAllFrais()->Add(f);
    }
    TFraisEleve2 *Attribue(int eleve, const TFrais *f, bool rembourser = false)
    {
        auto *r = new TFraisEleve2;
        r->ELEVE_ID = eleve;
        r->FRAIS_ID = f->Id;
        r->FLG_REMBOURSER = rembourser;
        return ecole->GetFraisEleves()->Add(r);
    }
    // The sign of montant and the remboursement flag are independent: a refund needs both a
    // negative amount and true. A fraisId of 0 records money that belongs to no fee.
    TPaiementEleve *Paie(int eleve, int fraisId, double montant, int type = kPaiementFraisLiquide,
                         bool remboursement = false, TDateTime date = Jour(2024, 10, 2))
    {
        auto *m = new TPaiementEleve;
        m->ELEVE_ID = eleve;
        m->FRAIS_ID = fraisId;
        m->MONTANT = Eur(montant);
        m->TYPE_PAIEMENT = type;
        m->FLG_REMBOURSEMENT = remboursement;
        m->DATE_PAIEMENT = date;
        return ecole->GetPaiementsEleves()->AddWithoutGuard(m);
    }
    // A negative amount leaves the pupil's account and a positive one arrives. The link may stay 0
    // until the other end has an id.
    TPaiementEleve *Transfert(int eleve, double montant, int module, int lienId = 0)
    {
        TPaiementEleve *p = Paie(eleve, 0, montant, kPaiementFraisTransfert);
        p->MODULE_TYPE_TRANSFERT = module;
        p->TRANSFERT_LIER_ID = lienId;
        return p;
    }

    // A separate void function, because the ASSERT macros of GoogleTest return from the function
    // they stand in and cannot be used in a constructor.
    void Ecrit()
    {
        voyage = Frais("Voyage", 100, Jour(2024, 10, 1));
        impaye = Frais("Impayés 2023", 30, Jour(2024, 9, 1));
        sortie = Frais("Sortie", 20, Jour(2025, 3, 1));
        sortie->FLG_FALCULTATIF = true;
        ordinateur = Frais("Ordinateur", 300, Jour(2023, 9, 1), 2023);
        ordinateur->ANNEE_SCOLAIRE2 = 2024;
        ordinateur->ANNEE_SCOLAIRE3 = 2025;
        // Three instalments of 100, due on 1 October 2023, 2024 and 2025, which add up to MONTANT.
        // The 250 paid by B covers two of them and half of the third.
        for (int i = 0; i < 3; ++i) {
            ordinateur->DATE_ETALER[std::size_t(i)] = Jour(2023 + i, 10, 1);
            ordinateur->MONTANT_ETALER[std::size_t(i)] = Eur(100);
        }
        // The fee itself is worth 0; what a pupil owes comes from his item rows. A takes 2 photos
        // at 12, so owes 24, and pays 20 below.
        photos = Frais("Photos", 0, Jour(2024, 11, 1));
        photos->TYPE_FRAIS = kFraisAdaptatif;
        photos->TYPE_ADAPTATIF = kAdaptatifCatalogue;
        ASSERT_TRUE(ecole->GetAllFrais()->Save());

        auto *item = new TFraisItem;
        item->FRAIS_PARENT_ID = photos->Id;
        item->LIBELLE = QStringLiteral("Photo de classe");
        item->PRIX = Eur(12);
        ecole->GetFraisItems()->Add(item);
        ASSERT_TRUE(ecole->GetFraisItems()->Save());
        auto *ligne = new TFraisItemEleve;
        ligne->FRAIS_ITEM_ID = item->Id;
        ligne->ELEVE_ID = a;
        ligne->QTE = 2;
        ligne->COUT_UNIT = Eur(12);
        ligne->COUT_TOTAL = Eur(24);
        ligne->DATE_FRAIS = Jour(2024, 11, 5);
        ecole->GetFraisItemsEleves()->Add(ligne);
        ASSERT_TRUE(ecole->GetFraisItemsEleves()->Save());

        // Attributions copy the Id of each fee, which is why the fees were saved first. Pupil d
        // gets none, for the case of an empty account.
        voyageA = Attribue(a, voyage);
        Attribue(a, impaye);
        Attribue(a, sortie, true);
        Attribue(b, ordinateur);
        Attribue(c, impaye);
        ASSERT_TRUE(ecole->GetFraisEleves()->Save());

        // On the trip of 100, A has 60 paid, 10 of reduction and 8 given back: 60 + 10 - 8 = 62.
        Paie(a, voyage->Id, 60);
        Paie(a, voyage->Id, 10, kPaiementFraisReduction);
        Paie(a, voyage->Id, -8, kPaiementFraisLiquide, true, Jour(2024, 11, 3));
        Paie(a, sortie->Id, -20, kPaiementFraisAnnulation, true, Jour(2025, 3, 2));
        // No fee has this id, so the row stands for the cancellation of a fee that was deleted
        // since.
        Paie(a, 99999, -4, kPaiementFraisAnnulation, true, Jour(2025, 3, 3));
        Paie(a, photos->Id, 20);
        Paie(a, 0, 15, kPaiementFraisEnLigne, false, Jour(2024, 10, 20));
        versB = Transfert(a, -5, kTransfertDansFrais);
        versRepas = Transfert(a, -7, kTransfertVersRepas, 500);
        versGarderie = Transfert(a, -3, kTransfertVersGarderie, 600);
        versRepasAutre = Transfert(a, -2, kTransfertVersRepas, 501);
        Paie(b, ordinateur->Id, 250);
        deA = Transfert(b, 5, kTransfertDansFrais);
        ASSERT_TRUE(ecole->GetPaiementsEleves()->Save());
        // Each end of the transfer holds the id of the other, and both ids must exist first. Hence
        // the second Save, with the two rows marked as modified.
        versB->TRANSFERT_LIER_ID = deA->Id;
        deA->TRANSFERT_LIER_ID = versB->Id;
        versB->State = osModified;
        deA->State = osModified;
        ASSERT_TRUE(ecole->GetPaiementsEleves()->Save());
    }

    TDemandeDocument Demande(const QList<int> &eleves, int numero = DocReleve)
    {
        TDemandeDocument dd;
        dd.Ecole = ecole.get();
        dd.Numero = numero;
        for (int id : eleves) {
            TEleve *e = ecole->GetEleveById(id);
            dd.Entrees.append({e->GetNomMajuscule(), e});
        }
        // Fixed period and fixed current day, so that the documents do not change with the date of
        // the test run.
        dd.Debut = Jour(2024, 9, 1);
        dd.Fin = Jour(2025, 8, 31);
        dd.Options = OptionsReleve(numero);
        dd.Entete.CompteVirement = QStringLiteral("BE68539007547034");
        dd.Entete.NomVirement = QStringLiteral("Ecole fictive");
        dd.Aujourdhui = Jour(2025, 6, 15);
        return dd;
    }

    // The lines of a pupil's section: LIBELLE of each.
    static QStringList Libelles(const TNoeudDocumentCompte &eleve, const QString &section)
    {
        // A missing section and a section without lines both give an empty list.
        QStringList l;
        if (const TNoeudDocumentCompte *s = eleve.Enfant(section))
            for (const TNoeudDocumentCompte &ligne : s->Enfants)
                l << ligne.Valeur(QStringLiteral("LIBELLE"));
        return l;
    }
    // Joins the values named prefixe1 to prefixe followed by nombre, without a separator; an empty
    // cell leaves no trace in the result.
    static QString Cases(const TNoeudDocumentCompte &n, const QString &prefixe, int nombre)
    {
        QString t;
        for (int i = 1; i <= nombre; ++i)
            t += n.Valeur(prefixe + QString::number(i));
        return t;
    }

    // Declared before ecole, so destroyed after it.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    int a = 0, b = 0, c = 0, d = 0;
    // Plain pointers to rows handed to the collections of ecole; the fixture never deletes them,
    // and they are not to be used once ecole is reset.
    TFrais *voyage = nullptr, *impaye = nullptr, *sortie = nullptr, *ordinateur = nullptr, *photos = nullptr;
    TFraisEleve2 *voyageA = nullptr;
    TPaiementEleve *versB = nullptr, *versRepas = nullptr, *versGarderie = nullptr, *versRepasAutre = nullptr,
                   *deA = nullptr;
};
