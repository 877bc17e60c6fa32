// The childcare side of bank-statement booking: code 5000 booked to a pupil
// of the year with the module on and off, a second pass, the look-ups'
// precedence, the rights, re-assignment to childcare and back, and the
// module's answers about a payment.

#include "childcare/PaiementsGarderieExtraits.h"
#include "childcare/ChildcareSchema.h"
#include "childcare/Class_GarderiePaiement.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/PaymentReference.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "fees/AttributionVirements.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/FeesSchema.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/ReservationsBancaires.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Garderies.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct SchemaGarderieExtraitsAvant
{
    SchemaGarderieExtraitsAvant()
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        RegisterChildcareSchema();
    }
};

// One stored childcare payment, read with its own statement.
struct GarderieStockee
{
    int id = 0, eleve = 0, type = 0, annee = 0, parent = 0, lier = 0, module = 0;
    Currency montant;
    TDateTime date;
    bool remboursement = false;
    bool remarqueNulle = false;
};

QList<GarderieStockee> GarderiesDeLigne(int extraitId)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT * FROM GARDERIE_PAIEMENT WHERE EXTRAIT_ID = :iExtrait "
                               "ORDER BY GARDERIE_PAIEMENT_ID"));
    q.ParamByName(QStringLiteral("iExtrait")).SetAsInteger(extraitId);
    q.Open();
    QList<GarderieStockee> rows;
    for (; !q.Eof(); q.Next()) {
        auto f = [&q](const char *name) -> TField & { return q.FieldByName(QLatin1String(name)); };
        GarderieStockee g;
        g.id = f("GARDERIE_PAIEMENT_ID").AsInteger();
        g.eleve = f("ELEVE_ID").AsInteger();
        g.type = f("TYPE_PAIEMENT").AsInteger();
        g.annee = f("ANNEE_SCOLAIRE").AsInteger();
        g.parent = f("PARENT_PAIEMENT_ID").AsInteger();
        g.lier = f("TRANSFERT_LIER_ID").AsInteger();
        g.module = f("MODULE_TYPE_TRANSFERT").AsInteger();
        g.montant = f("MONTANT").AsCurrency();
        g.date = f("DATE_PAIEMENT").AsDateTime();
        g.remboursement = f("FLG_REMBOURSEMENT").AsInteger() == 1;
        g.remarqueNulle = f("REMARQUE").IsNull();
        rows << g;
    }
    return rows;
}

int CompteGarderie(const QString &table, const QString &condition, int valeur)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + condition);
    q.ParamByName(QStringLiteral("iV")).SetAsInteger(valeur);
    q.Open();
    return q.Fields(0).AsInteger();
}

int AnneeDeLigne(int extraitId)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("select ANNEE_SCOLAIRE from EXTRAITS where EXTRAIT_ID=:iV"));
    q.ParamByName(QStringLiteral("iV")).SetAsInteger(extraitId);
    q.Open();
    return q.Eof() ? 0 : q.Fields(0).AsInteger();
}

class PaiementsGarderieExtraits : private SchemaGarderieExtraitsAvant, public ::testing::Test
{
protected:
    static constexpr int kYear = 2024;

    PaiementsGarderieExtraits()
    {
        savedParams = GlobalParams;
        savedUser = CurrentUser;
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({40, 0, kYear});
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
        CurrentUser = UtilisateurTousDroits();
        GlobalParams.FLG_LIMITA = false;
        GlobalParams.PRJ_GARDERI = true;
        InstallChildcarePaiementsExtraits();
        y = Annee(kYear);
        y1 = Annee(kYear - 1);
        extraits = std::make_unique<TExtraits>(kYear);
        for (int id : school.studentIds) {
            TEleve *e = y->GetEleveById(id);
            if (!e || e->FlgSortie)
                continue;
            (eleveA ? eleveB : eleveA) = id;
            if (eleveB)
                break;
        }
    }
    ~PaiementsGarderieExtraits() override
    {
        InstallePaiementsModule(TModulePaiement::Garderie, nullptr);
        CurrentUser = savedUser;
        GlobalParams = savedParams;
        Clock::Reset();
    }

    static std::unique_ptr<TEcole> Annee(int annee)
    {
        auto e = std::make_unique<TEcole>(QStringLiteral("0"), annee, QString(), false, TDateTime(),
                                          std::nullopt, false);
        e->CodeUtilisateur = QStringLiteral("SECR");
        return e;
    }

    static TExtrait *NouvelleLigne(TExtraits &lignes, int code, int personne, double montant, int jour)
    {
        auto *l = new TExtrait;
        l->DONNEUR_ORDRE = QStringLiteral("Payeur fictif");
        l->DATE_VIREMENT = TDateTime::EncodeDate(lignes.AnneeScolaire, 10, jour);
        l->MONTANT = Currency::FromDouble(montant);
        l->COMMUNICATION = GetCommunicationStructuree(code, personne);
        l->NUM_CPT_DONNEUR = QStringLiteral("BE00 0000 0000 0002");
        l->NUM_COMPTE = QStringLiteral("BE00 ECOLE");
        return lignes.Add(l);
    }

    TLigneImport Ligne(int code, int personne, double montant = 12.5, int jour = 2)
    {
        TLigneImport ligne;
        ligne.Movement = NouvelleLigne(*extraits, code, personne, montant, jour);
        return ligne;
    }

    // A saved line of that year's own list.
    static int LigneSauvee(int annee, int code, int personne, double montant)
    {
        TExtraits lignes(annee);
        TExtrait *l = NouvelleLigne(lignes, code, personne, montant, 3);
        EXPECT_TRUE(lignes.Save());
        return l->Id;
    }

    TAnneesReservation Annees() { return {y.get(), y1.get(), nullptr, extraits.get()}; }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams savedParams;
    TUser savedUser;
    ScriptedMessageResponder boxes; // a box no test expects fails the test
    std::unique_ptr<TEcole> y, y1;
    std::unique_ptr<TExtraits> extraits;
    int eleveA = 0, eleveB = 0;
};

// Module on: a pupil of the year gets his payment, with the line's amount and
// date; an identifier the year does not know and a staff-looking code stay
// unknown. Module off: code 5000 books nothing. A second memorising writes
// nothing and the unknown lines stay unknown.
TEST_F(PaiementsGarderieExtraits, BookingPassWithTheModuleOnAndOff)
{
    ASSERT_NE(eleveA, 0);
    for (const bool actif : {true, false}) {
        SCOPED_TRACE(actif ? "garderie active" : "garderie inactive");
        GlobalParams.PRJ_GARDERI = actif;
        y = Annee(kYear);
        extraits = std::make_unique<TExtraits>(kYear);
        const double montant = actif ? 42.25 : 17;
        // Each round its own credits: a credit stored once is not stored again.
        QList<TLigneImport> lignes{Ligne(5000, eleveA, montant, 4), Ligne(5000, 99999, actif ? 9 : 10, 5)};

        const TResultatMemorisation m = SaveAndBookMovements(Annees(), lignes);
        EXPECT_EQ(m.Nouvelles, 2);
        EXPECT_EQ(m.Reservation.Comptabilises, actif ? 1 : 0);
        EXPECT_EQ(m.Reservation.Inconnus, actif ? 1 : 2);
        EXPECT_EQ(lignes[0].Etat, actif ? TEtatMouvement::Comptabilise : TEtatMouvement::Inconnu);
        EXPECT_EQ(lignes[0].EleveId, actif ? eleveA : 0);
        EXPECT_EQ(lignes[1].Etat, TEtatMouvement::Inconnu);
        EXPECT_TRUE(GarderiesDeLigne(lignes[1].Movement->Id).isEmpty());

        const QList<GarderieStockee> rows = GarderiesDeLigne(lignes[0].Movement->Id);
        ASSERT_EQ(rows.size(), actif ? 1 : 0);
        if (actif) {
            const GarderieStockee &g = rows[0];
            EXPECT_EQ(g.eleve, eleveA);
            EXPECT_EQ(g.montant, Currency::FromDouble(montant));
            EXPECT_EQ(g.date, TDateTime::EncodeDate(kYear, 10, 4));
            EXPECT_EQ(g.type, kPaiementGarderieVirement);
            EXPECT_EQ(g.annee, kYear);
            EXPECT_TRUE(g.remarqueNulle);
            EXPECT_FALSE(g.remboursement);
            EXPECT_EQ(g.parent + g.lier + g.module, 0);
            // The line now belongs to the pupil in the year's look-ups.
            EXPECT_EQ(y->GetTypeExtrait(lignes[0].Movement->Id), 3);
            ASSERT_NE(y->GetEleveByExtrait(lignes[0].Movement->Id), nullptr);
            EXPECT_EQ(y->GetEleveByExtrait(lignes[0].Movement->Id)->ELEVE_ID, eleveA);
        }

        const int avant =
            CompteGarderie(QStringLiteral("GARDERIE_PAIEMENT"), QStringLiteral("ANNEE_SCOLAIRE=:iV"), kYear);
        y = Annee(kYear);
        const TResultatMemorisation encore = SaveAndBookMovements(Annees(), lignes);
        EXPECT_EQ(encore.Nouvelles, 0);
        EXPECT_EQ(encore.Reservation.Comptabilises, 0);
        EXPECT_EQ(encore.Reservation.Inconnus, actif ? 1 : 2);
        EXPECT_EQ(
            CompteGarderie(QStringLiteral("GARDERIE_PAIEMENT"), QStringLiteral("ANNEE_SCOLAIRE=:iV"), kYear),
            avant);
    }
}

// A line carried by a fee payment of one pupil and a childcare payment of
// another belongs to the childcare pupil while the module is on, to the fee
// pupil when it is off.
TEST_F(PaiementsGarderieExtraits, ChildcareWinsTheLookUpsOnlyWhileTheModuleIsOn)
{
    ASSERT_NE(eleveB, 0);
    const int l = LigneSauvee(kYear, 20000, eleveA, 30);
    TExtraits lignes(kYear);
    TExtrait *ligne = lignes.FindById(l);
    ASSERT_NE(ligne, nullptr);
    y->EnregistrePaiementFraisExtrait(0, eleveA, *ligne);
    ASSERT_TRUE(y->GetGarderies()->AddPaiementExtrait(eleveB, ligne));
    // A second booking of the line in the year writes nothing.
    EXPECT_FALSE(y->GetGarderies()->AddPaiementExtrait(eleveA, ligne));
    EXPECT_EQ(GarderiesDeLigne(l).size(), 1);

    const struct
    {
        bool actif;
        int type;
        int eleve;
    } cas[] = {{true, 3, eleveB}, {false, 1, eleveA}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.actif ? "garderie active" : "garderie inactive");
        GlobalParams.PRJ_GARDERI = c.actif;
        EXPECT_EQ(y->GetTypeExtrait(l), c.type);
        ASSERT_NE(y->GetEleveByExtrait(l), nullptr);
        EXPECT_EQ(y->GetEleveByExtrait(l)->ELEVE_ID, c.eleve);
    }
}

// Under FLG_LIMITA the childcare account is needed; without the module's
// right the save is refused, and the refused row is not left pending for the
// next booking of the line to trip on.
TEST_F(PaiementsGarderieExtraits, RightsRefuseAndLeaveNothingPending)
{
    ASSERT_NE(eleveA, 0);
    QList<TLigneImport> lignes{Ligne(5000, eleveA, 8)};
    ASSERT_TRUE(extraits->Save());
    const int l = lignes[0].Movement->Id;

    GlobalParams.FLG_LIMITA = true;
    CurrentUser.CompteGarderieUtilisateur = false;
    const TResultatReservation r = BookMovements(Annees(), lignes);
    EXPECT_EQ(r.Comptabilises, 0);
    EXPECT_EQ(r.Inconnus, 1);
    EXPECT_EQ(lignes[0].Etat, TEtatMouvement::Inconnu);
    EXPECT_FALSE(y->GetGarderies()->AddPaiementExtrait(eleveA, lignes[0].Movement));
    EXPECT_TRUE(GarderiesDeLigne(l).isEmpty());

    GlobalParams.FLG_LIMITA = false;
    CurrentUser.Autorisation &= ~(qint64(1) << ModuleDroit::Garderie);
    EXPECT_THROW(y->GetGarderies()->AddPaiementExtrait(eleveA, lignes[0].Movement), EDroitRefuse);
    IPaiementsModule *module = PaiementsModule(TModulePaiement::Garderie);
    ASSERT_NE(module, nullptr);
    EXPECT_THROW(module->AjouteTransfertEntrant(*y, eleveA, false, Currency::FromDouble(2), 55, 1, QString()),
                 EDroitRefuse);
    EXPECT_TRUE(GarderiesDeLigne(l).isEmpty());
    EXPECT_EQ(y->GetGarderies()->GetPaiements()->Count(), 0);

    CurrentUser = UtilisateurTousDroits();
    EXPECT_TRUE(y->GetGarderies()->AddPaiementExtrait(eleveA, lignes[0].Movement));
    EXPECT_EQ(GarderiesDeLigne(l).size(), 1);
    EXPECT_EQ(CompteGarderie(QStringLiteral("GARDERIE_PAIEMENT"), QStringLiteral("ELEVE_ID=:iV"), eleveA), 1);
}

// A line of last year booked to a fee is re-assigned to the childcare of the
// displayed year, then back to a fee: each time the former payment and the
// transfers made from it go, the new one is written and the line is in Y.
// With the module off, a re-assignment to childcare is refused untouched.
TEST_F(PaiementsGarderieExtraits, ReassignmentToChildcareAndBack)
{
    ASSERT_NE(eleveA, 0);
    const int l = LigneSauvee(kYear - 1, 20000, eleveA, 50);
    {
        TPaiementsEleves frais(kYear - 1);
        auto *p = new TPaiementEleve;
        p->ELEVE_ID = eleveA;
        p->MONTANT = Currency::FromDouble(50);
        p->TYPE_PAIEMENT = kPaiementFraisVirement;
        p->EXTRAIT_ID = l;
        p->DATE_PAIEMENT = TDateTime::EncodeDate(kYear - 1, 10, 3);
        frais.AddWithoutGuard(p);
        ASSERT_TRUE(frais.Save());
    }
    const auto fraisDeLigne = [l]() {
        return CompteGarderie(QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("EXTRAIT_ID=:iV"), l);
    };

    // Module off: nothing moves.
    GlobalParams.PRJ_GARDERI = false;
    {
        TExtraits anciennes(kYear - 1);
        const TResultatReattribution r =
            ReassignMovement(anciennes, *anciennes.FindById(l), 1, {.Module = 3, .EleveId = eleveA}, kYear,
                             ReservationDansAnnee(*y), false);
        EXPECT_FALSE(r.Fait);
        EXPECT_FALSE(r.Message.isEmpty());
        EXPECT_EQ(fraisDeLigne(), 1);
        EXPECT_EQ(AnneeDeLigne(l), kYear - 1);
    }

    GlobalParams.PRJ_GARDERI = true;
    {
        TExtraits anciennes(kYear - 1);
        const TResultatReattribution r =
            ReassignMovement(anciennes, *anciennes.FindById(l), 1, {.Module = 3, .EleveId = eleveB}, kYear,
                             ReservationDansAnnee(*y), true);
        EXPECT_TRUE(r.Fait) << r.Message.toStdString();
    }
    EXPECT_EQ(fraisDeLigne(), 0);
    EXPECT_EQ(AnneeDeLigne(l), kYear);
    QList<GarderieStockee> rows = GarderiesDeLigne(l);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].eleve, eleveB);
    EXPECT_EQ(rows[0].annee, kYear);
    const int paiement = rows[0].id;

    // Money taken from the childcare payment to the fee account: the pair
    // goes with it on the way back.
    ExecSql(QStringLiteral(
                "INSERT INTO GARDERIE_PAIEMENT (GARDERIE_PAIEMENT_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, "
                "DATE_PAIEMENT, EXTRAIT_ID, ANNEE_SCOLAIRE, FLG_REMBOURSEMENT, PARENT_PAIEMENT_ID, "
                "TRANSFERT_LIER_ID, MODULE_TYPE_TRANSFERT) VALUES (90001, %1, -10, 5, '2024-11-01 "
                "00:00:00', 0, 2024, 0, %2, 90002, 1)")
                .arg(eleveB)
                .arg(paiement));
    ExecSql(
        QStringLiteral("INSERT INTO FRAIS_PAIEMENT (FRAIS_PAIEMENT_ID, ELEVE_ID, FRAIS_ID, MONTANT, "
                       "TYPE_PAIEMENT, DATE_PAIEMENT, EXTRAIT_ID, ANNEE_SCOLAIRE, PARENT_PAIEMENT_ID, "
                       "TRANSFERT_LIER_ID, MODULE_TYPE_TRANSFERT) VALUES (90002, %1, 0, 10, 4, '2024-11-01 "
                       "00:00:00', 0, 2024, %2, 90001, 3)")
            .arg(eleveB)
            .arg(paiement));

    auto annee = Annee(kYear);
    {
        TExtraits courantes(kYear);
        const TResultatReattribution r =
            ReassignMovement(courantes, *courantes.FindById(l), 3, {.Module = 1, .EleveId = eleveA}, kYear,
                             ReservationDansAnnee(*annee), true);
        EXPECT_TRUE(r.Fait) << r.Message.toStdString();
    }
    EXPECT_TRUE(GarderiesDeLigne(l).isEmpty());
    EXPECT_EQ(CompteGarderie(QStringLiteral("GARDERIE_PAIEMENT"), QStringLiteral("GARDERIE_PAIEMENT_ID=:iV"),
                             90001),
              0);
    EXPECT_EQ(
        CompteGarderie(QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("FRAIS_PAIEMENT_ID=:iV"), 90002), 0);
    EXPECT_EQ(fraisDeLigne(), 1);
    EXPECT_EQ(AnneeDeLigne(l), kYear);
    // The year's cache still holds the payment deleted behind it until the
    // module forgets it.
    IPaiementsModule *module = PaiementsModule(TModulePaiement::Garderie);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(module->TrouveParExtrait(*y, l).Id, 0);
    module->Oublie(*y);
    EXPECT_EQ(module->TrouveParExtrait(*y, l).Id, 0);
}

// What fees/ asks of a childcare payment: its remainder after what was taken
// from it, the row linked to another module's row, an incoming transfer, a
// deletion, and the stored form of each.
TEST_F(PaiementsGarderieExtraits, RemainderLinkedPaymentAndTransfers)
{
    ASSERT_NE(eleveA, 0);
    IPaiementsModule *module = PaiementsModule(TModulePaiement::Garderie);
    ASSERT_NE(module, nullptr);
    const int l = LigneSauvee(kYear, 5000, eleveA, 40);
    TExtraits lignes(kYear);
    ASSERT_TRUE(module->ReserveExtrait(*y, eleveA, *lignes.FindById(l), kReservationEleve));
    // Staff have no childcare account; an unknown pupil is not booked.
    const int l2 = LigneSauvee(kYear, 5000, eleveA, 5);
    TExtraits lignes2(kYear);
    EXPECT_FALSE(module->ReserveExtrait(*y, eleveA, *lignes2.FindById(l2), kReservationPersonnel));
    EXPECT_FALSE(module->ReserveExtrait(*y, 99999, *lignes2.FindById(l2), kReservationEleve));
    EXPECT_TRUE(GarderiesDeLigne(l2).isEmpty());

    const TPaiementLie source = module->TrouveParExtrait(*y, l);
    ASSERT_NE(source.Id, 0);
    EXPECT_EQ(source.EleveId, eleveA);
    EXPECT_EQ(source.Montant, Currency::FromDouble(40));
    EXPECT_EQ(module->TrouveParExtrait(*y, 0).Id, 0);

    // 15 sent to the pupil's brother within childcare: taken once, by its
    // outgoing row (a transfer to fees or meals has no incoming row here).
    TGarderiesPaiements *paiements = y->GetGarderies()->GetPaiements();
    for (const double montant : {-15.0, 15.0}) {
        auto *t = new TGarderiesPaiement;
        t->ELEVE_ID = montant < 0 ? eleveA : eleveB;
        t->MONTANT = Currency::FromDouble(montant);
        t->TYPE_PAIEMENT = kPaiementGarderieTransfert;
        t->DATE_PAIEMENT = TDateTime::EncodeDate(kYear, 11, 5);
        t->PARENT_PAIEMENT_ID = source.Id;
        paiements->Add(t);
    }
    ASSERT_TRUE(paiements->Save());
    EXPECT_EQ(module->Reste(*y, source.Id), Currency::FromDouble(25));
    EXPECT_EQ(module->Reste(*y, 123456), Currency());
    EXPECT_EQ(paiements->TotalPaid(eleveA), Currency::FromDouble(25));
    EXPECT_EQ(paiements->TotalPaid(0), Currency());

    // An incoming transfer from a meal row 777 is found as the row that
    // meal row names, naming it back, from the meal module only.
    const int entrant = module->AjouteTransfertEntrant(*y, eleveB, false, Currency::FromDouble(6), 777, 2,
                                                       QStringLiteral("Repas"));
    ASSERT_GT(entrant, 0);
    const TPaiementLie lie = module->PaiementLie(*y, entrant, TModulePaiement::Repas, 777);
    EXPECT_EQ(lie.Id, entrant);
    EXPECT_EQ(lie.EleveId, eleveB);
    EXPECT_EQ(lie.Montant, Currency::FromDouble(6));
    EXPECT_EQ(module->PaiementLie(*y, entrant, TModulePaiement::Frais, 777).Id, 0);
    EXPECT_EQ(module->PaiementLie(*y, entrant, TModulePaiement::Repas, 778).Id, 0);
    EXPECT_EQ(module->PaiementLie(*y, 0, TModulePaiement::Repas, 777).Id, 0);
    EXPECT_EQ(module->AjouteTransfertEntrant(*y, eleveB, true, Currency::FromDouble(6), 778, 2, QString()),
              0);

    TGarderiesPaiements relus(kYear);
    const TGarderiesPaiement *r = relus.FindById(entrant);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->TYPE_PAIEMENT, kPaiementGarderieTransfert);
    EXPECT_EQ(r->TRANSFERT_LIER_ID, 777);
    EXPECT_EQ(r->MODULE_TYPE_TRANSFERT, 2);
    EXPECT_EQ(r->REMARQUE, QStringLiteral("Repas"));
    EXPECT_EQ(r->ANNEE_SCOLAIRE, kYear);
    EXPECT_EQ(relus.TotalPaid(eleveB), Currency::FromDouble(21));

    module->SupprimePaiement(*y, entrant);
    EXPECT_EQ(CompteGarderie(QStringLiteral("GARDERIE_PAIEMENT"), QStringLiteral("GARDERIE_PAIEMENT_ID=:iV"),
                             entrant),
              0);
    EXPECT_EQ(module->PaiementLie(*y, entrant, TModulePaiement::Repas, 777).Id, 0);
    EXPECT_EQ(module->Paiements(*y), paiements);
}

// Saving childcare movements is money of the childcare account and data of
// the childcare module: each user lacking one of them is refused, nothing
// written.
TEST_F(PaiementsGarderieExtraits, SavingMovementsNeedsTheChildcareRights)
{
    ASSERT_NE(eleveA, 0);
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        SCOPED_TRACE(u.nom);
        const int avant =
            CompteGarderie(QStringLiteral("GARDERIE_PAIEMENT"), QStringLiteral("ELEVE_ID=:iV"), eleveA);
        const bool refuse = RefuseAttendu(u.manque, {.argent = true, .module = true});
        SessionDroits session(u.user);
        TGarderiesPaiements paiements(kYear);
        auto *p = new TGarderiesPaiement;
        p->ELEVE_ID = eleveA;
        p->MONTANT = Currency::FromDouble(3);
        p->DATE_PAIEMENT = TDateTime::EncodeDate(kYear, 12, 1);
        paiements.Add(p);
        if (refuse) {
            EXPECT_THROW(paiements.Save(), EDroitRefuse);
        } else {
            EXPECT_TRUE(paiements.Save());
        }
        EXPECT_EQ(CompteGarderie(QStringLiteral("GARDERIE_PAIEMENT"), QStringLiteral("ELEVE_ID=:iV"), eleveA),
                  avant + (refuse ? 0 : 1));
    }
}

} // namespace
