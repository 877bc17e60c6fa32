// Refunds, cancellations and payment changes of the fee account from two
// workstations on one database: the second one, whose collections were read
// before the first one's commit, is refused in French (or, for the group
// refund, passes the pupils over) and writes nothing; while the first one
// holds the money lock, the second waits, then is refused with nothing
// written. The money is counted in the tables.

#include "core/TransactionArgent.h"
#include "core/base/tests/TestCases.h"
#include "fees/ArbreCompte.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/DetailsPaiement.h"
#include "fees/FeesSchema.h"
#include "fees/OperationsCompte.h"
#include "fees/RelectureCompteFrais.h"
#include "fees/RemboursementsCautions.h"
#include "fees/RemboursementsFrais.h"
#include "fees/SaisiePaiement.h"
#include "fees/tests/ArbreCompteFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/tests/year/YearFixture.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/AutrePoste.h"

#include <functional>

namespace {

using RcFx = ArbreCompteFixture;

// Each test is written from the second workstation's side. Affiche fixes what its window holds,
// TAutrePoste then plays the first workstation with a year of its own from Load, and the test
// repeats the operation on the held year. Results are read back with SQL through Mouvements and
// the counting helpers, so a collection that is merely out of date can't hide or fake a movement.
class RemboursementsConcurrence : public YearDb
{
protected:
    RemboursementsConcurrence() : YearDb({30, 0, kYear}, &RegisterFeesSchema)
    {
        RcFx::DonneTousLesDroits();
        // Pupils who left are skipped and the order of studentIds is kept, so a given index in
        // eleves stands for the same pupil throughout a test.
        for (int id : school.studentIds)
            if (!school.leftIds.contains(id))
                eleves << id;
        TAllFrais frais(kYear);
        TFrais *v = RcFx::Frais(frais, "Voyage", kFraisSimple, 70, kYear);
        TFrais *c = RcFx::Frais(frais, "Caution casier", kFraisSimple, 20, kYear);
        // The kind of accounting is set before Save so that the stored fee carries it. The trip
        // keeps what RcFx::Frais gave it, which leaves one ordinary fee of 70 and one deposit of
        // 20 for the tests to tell apart.
        c->TYPE_COMPTABILISATION = kComptabilisationCaution;
        EXPECT_TRUE(frais.Save());
        // Only the ids outlive the constructor, because the collection that holds the two rows is
        // local to it. Tests look the fee up again by id in the TEcole they work on.
        voyage = v->Id;
        caution = c->Id;
    }
    // The wait is a static setting that outlasts the fixture, and several tests shorten it to 300.
    // Putting it back here also covers a test that an ASSERT left early.
    ~RemboursementsConcurrence() override { TTransactionArgent::SetDelaiAttente(10000); }

    // The pupil n, charged with the trip and the deposit, and what he paid.
    int Eleve(int n, double paye, double paieCaution = 0)
    {
        // Cases of one test share the database, so each case passes a new n. Reusing an index
        // would charge the same pupil twice and mix his earlier movements into the expected lists.
        const int e = eleves.at(n);
        TFraisEleves2 rows(kYear);
        RcFx::Attribue(rows, e, voyage);
        RcFx::Attribue(rows, e, caution);
        EXPECT_TRUE(rows.Save());
        TPaiementsEleves p(kYear);
        // Zero means no payment row at all, not a row of 0. Eleve(0, 0, 20) therefore stores a
        // single movement, "0 20 0", on the deposit and none on the trip.
        if (paye != 0)
            RcFx::Paie(p, e, voyage, paye);
        if (paieCaution != 0)
            RcFx::Paie(p, e, caution, paieCaution);
        EXPECT_TRUE(p.Save());
        return e;
    }

    // The year as a window shows it: its fee collections read now, stale
    // once another workstation writes.
    static std::unique_ptr<TEcole> Affiche()
    {
        // The three getters are called for their effect alone. They must run before the other
        // workstation commits: collections first read afterwards would already show its refund,
        // and the test would no longer exercise a stale window.
        auto ecole = Load();
        ecole->GetAllFrais();
        ecole->GetFraisEleves();
        ecole->GetPaiementsEleves();
        return ecole;
    }

    // The pupil's movements of a fee (0: of any fee) as stored: "kind
    // amount refund-flag".
    static QStringList Mouvements(int eleve, int frais)
    {
        QStringList out;
        TQueryInternal q;
        // Ordering by FRAIS_PAIEMENT_ID gives the order in which the rows were written, which the
        // expected lists depend on. With frais at 0 the second placeholder becomes empty and the
        // movements of all the pupil's fees come back.
        q.SQL().Add(
            QStringLiteral("SELECT TYPE_PAIEMENT, MONTANT, FLG_REMBOURSEMENT FROM FRAIS_PAIEMENT WHERE "
                           "ELEVE_ID = %1 %2 ORDER BY FRAIS_PAIEMENT_ID")
                .arg(eleve)
                .arg(frais ? QStringLiteral("AND FRAIS_ID = %1").arg(frais) : QString()));
        q.Open();
        // The amount is formatted as a plain double, so 70 euros reads "70" and not "70.00". A
        // cancellation of a payment of 70 gives "6 -70 1": kind, signed amount, refund flag.
        for (; !q.Eof(); q.Next())
            out << QStringLiteral("%1 %2 %3")
                       .arg(q.Fields(0).AsInteger())
                       .arg(q.Fields(1).AsCurrency().ToDouble())
                       .arg(q.Fields(2).AsInteger());
        return out;
    }
    // Every movement of the year, to see that nothing at all was written.
    static int TousMouvements()
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT")).toInt();
    }
    static int RembourseStocke(int eleve, int frais)
    {
        // This is the mark on the pupil's fee row, distinct from FLG_REMBOURSEMENT on a movement.
        // A missing row or a null also converts to 0, so an expected 0 says "not marked" but
        // doesn't prove that the row exists.
        return Scalar(QStringLiteral(
                          "SELECT FLG_REMBOURSER FROM FRAIS_ELEVE WHERE ELEVE_ID = %1 AND FRAIS_ID = %2")
                          .arg(eleve)
                          .arg(frais))
            .toInt();
    }

    TContextePaiement Contexte(TEcole &ecole, int eleve, int fraisId, TPaiementEleve *paiement = nullptr)
    {
        TContextePaiement c;
        c.EleveId = eleve;
        // The fee is looked up in the TEcole passed in, not shared between workstations. It goes
        // into FraisParent when an existing payment is being changed, and into Frais when a new
        // movement is being created; the other pointer keeps its default.
        TFrais *f = ecole.GetAllFrais()->GetFraisById(fraisId);
        if (paiement)
            c.FraisParent = f;
        else
            c.Frais = f;
        c.Paiement = paiement;
        // The shown fees are built from the caller's collections. For the second workstation they
        // still describe the account before the other's commit, as its open dialog would.
        c.FraisAffiches = BuildAccountRows(TAccountSource::Of(ecole, ecole.GetEleveById(eleve)),
                                           QStringLiteral("Autres paiements"))
                              .ShownFees;
        return c;
    }
    // A refund as the account's dialog gives it back.
    TPaiementEleve *Rembourse(TEcole &ecole, int eleve, int fraisId, TOptionRemboursement option,
                              double montant, QString *refus = nullptr)
    {
        // The amount is entered as a positive figure and the stored movement is negative: 70 here
        // becomes "1 -70 1" in the table. A refusal by the dialog's limits comes back as a null
        // result with its text in refus, whereas a conflict with the other workstation is raised
        // and caught by MessageLeve.
        TSaisiePaiement s;
        s.Montant = RcFx::Eur(montant);
        s.Date = RcFx::Jour(kYear, 11, 5);
        s.Type = kPaiementFraisVirement;
        s.Frais = ecole.GetAllFrais()->GetFraisById(fraisId);
        s.Option = option;
        return CreePaiementCompte(ecole, Contexte(ecole, eleve, fraisId), kModeDialogueRemboursement, s,
                                  refus);
    }
    TPaiementEleve *PaiementDe(TEcole &ecole, int eleve, int fraisId)
    {
        // The search is in the collections, not the tables, so a payment already deleted by the
        // other workstation is still found on the stale side. Refund rows are skipped by their
        // flag; the result is null when the pupil has no ordinary payment of that fee.
        for (TPaiementEleve *p : ecole.GetPaiementsEleves()->RowsOfPupil(eleve))
            if (p->FRAIS_ID == fraisId && !p->FLG_REMBOURSEMENT)
                return p;
        return nullptr;
    }
    // The payment's amount changed as the account's dialog gives it back.
    void ChangeMontant(TEcole &ecole, int eleve, double montant)
    {
        // Date, type and fee are copied from the existing payment, so the amount is the one thing
        // that changes. That is why the second workstation's refusal is expected to name "Montant"
        // and no other field.
        TPaiementEleve *p = PaiementDe(ecole, eleve, voyage);
        ASSERT_NE(p, nullptr);
        TSaisiePaiement s;
        s.Montant = RcFx::Eur(montant);
        s.Date = p->DATE_PAIEMENT;
        s.Type = p->TYPE_PAIEMENT;
        s.Frais = ecole.GetAllFrais()->GetFraisById(voyage);
        ModifiePaiementCompte(ecole, Contexte(ecole, eleve, voyage, p), kModeDialoguePaiement, *p, s);
    }
    void SupprimePaiement(TEcole &ecole, int eleve)
    {
        // Success is checked inside the helper, so it suits the workstation that goes first. The
        // one expected to be refused calls SupprimePaiementCompte itself.
        EXPECT_EQ(SupprimePaiementCompte(ecole, PaiementDe(ecole, eleve, voyage), false),
                  TResultatSuppression::Supprimee);
    }
    TRemboursementCaution RemboursementCaution(double montant)
    {
        // The amount is per pupil, not for the group: 20 given for two pupils ends as a total of
        // -40 in the table.
        return {RcFx::Eur(montant), kPaiementFraisLiquide, RcFx::Jour(kYear, 12, 1), QString()};
    }
    QList<int> ElevesNonRembourses(TEcole &ecole)
    {
        // Pupils are gathered across the deposits listed as not refunded, from the collections of
        // the given TEcole. On a stale one, the list still holds those refunded elsewhere, and
        // that is the list the second workstation submits.
        QList<int> ids;
        for (const TCautionAffichee &c : ChargeCautions(ecole, TOngletCautions::NonRemboursees))
            for (const TEleveCaution &e : c.Eleves)
                ids << e.Eleve->ELEVE_ID;
        return ids;
    }
    static int RemboursementsCaution(int cautionId)
    {
        // Refunding deposits creates refund fees tied to the deposit by CAUTION_ID, one for each
        // pupil in these tests. The count thus shows whether a second run added any, and
        // SommeRemboursementsCaution follows the same link to add up the money.
        return Scalar(QStringLiteral(
                          "SELECT COUNT(*) FROM FRAIS WHERE CAUTION_ID = %1 AND FLG_REMBOURSEMENT = 1")
                          .arg(cautionId))
            .toInt();
    }
    static double SommeRemboursementsCaution(int cautionId)
    {
        // SUM over no rows is null, which converts to 0. Refunds are negative, so two refunds of
        // 20 give -40 and a repeated run would show as -80.
        return Scalar(QStringLiteral(
                          "SELECT SUM(MONTANT) FROM FRAIS_PAIEMENT WHERE FRAIS_ID IN (SELECT FRAIS_ID "
                          "FROM FRAIS WHERE CAUTION_ID = %1)")
                          .arg(cautionId))
            .toDouble();
    }

    QList<int> eleves;
    int voyage = 0, caution = 0;
};

// Which refund, what the first workstation leaves, and what the second one,
// a step behind, is told.
struct RcCasRemboursement
{
    const char *nom;
    double paye, paieCaution;
    bool surCaution; // the refund of the deposit, else of the trip
    TOptionRemboursement option;
    double montant;
    QStringList apres; // the pupil's movements once the first one refunded
    QString refus;
};

} // namespace

// The fee of 70, paid, refunded from two workstations that had both loaded
// the account: one refund (and one cancellation) only.
TEST_F(RemboursementsConcurrence, TheSameRefundFromASecondWorkstationIsRefusedAndWritesNothing)
{
    // A full refund of 70 adds a cancellation (kind 6) and then the refund (kind 1). With 40
    // withheld both carry 30 instead. An overpayment is 90 - 70 = 20 and adds the refund alone,
    // with no cancellation; it is also the one case refused with kArgentCompteModifie rather than
    // as a fee already refunded.
    const QList<RcCasRemboursement> cas{
        {"complet",
         70,
         0,
         false,
         TOptionRemboursement::Complet,
         70,
         {"0 70 0", "6 -70 1", "1 -70 1"},
         kArgentFraisDejaRembourse},
        {"avec retenue",
         70,
         0,
         false,
         TOptionRemboursement::Retenue,
         30,
         {"0 70 0", "6 -30 1", "1 -30 1"},
         kArgentFraisDejaRembourse},
        {"trop perçu",
         90,
         0,
         false,
         TOptionRemboursement::TropPercu,
         20,
         {"0 90 0", "1 -20 1"},
         kArgentCompteModifie},
        {"caution",
         0,
         20,
         true,
         TOptionRemboursement::Caution,
         20,
         {"0 20 0", "1 -20 1"},
         kArgentFraisDejaRembourse},
    };
    int n = 0;
    for (const RcCasRemboursement &k : cas) {
        SCOPED_TRACE(k.nom);
        const int e = Eleve(n++, k.paye, k.paieCaution);
        const int frais = k.surCaution ? caution : voyage;
        auto ecole = Affiche();
        // The number of payments held is taken before the other workstation acts, to check
        // afterwards that the refused refund left no unsaved row behind in the collections.
        const int tenus = ecole->GetPaiementsEleves()->Count();
        TAutrePoste autre;
        autre.Execute([&] {
            auto sien = Load();
            ASSERT_NE(Rembourse(*sien, e, frais, k.option, k.montant), nullptr);
        });
        // An ASSERT inside the lambda leaves only the lambda. Checking the stored movements here
        // stops the test if the first refund did not go through; otherwise the refusal below would
        // be judged on the wrong starting state. All fees are read, so a movement written on
        // another fee shows up too.
        ASSERT_EQ(Mouvements(e, 0), k.apres);

        EXPECT_EQ(MessageLeve([&] { Rembourse(*ecole, e, frais, k.option, k.montant); }), k.refus);
        EXPECT_EQ(Mouvements(e, 0), k.apres);
        EXPECT_EQ(ecole->GetPaiementsEleves()->Count(), tenus);
        // A refusal must also close its transaction. Left open, it would carry over into the next
        // case, which runs on the same connection.
        EXPECT_FALSE(DataModule1->DBItm->InTransaction());
    }
}

TEST_F(RemboursementsConcurrence, AFullRefundWaitsForTheOtherWorkstationsLockThenFindsTheFeeRefunded)
{
    const int e = Eleve(0, 70);
    auto ecole = Affiche();
    // The wait is cut from 10000 to 300 before the blocked attempt, so that the test doesn't sit
    // through the full delay.
    TTransactionArgent::SetDelaiAttente(300);
    TAutrePoste autre;
    // The other workstation does its refund but keeps the transaction open until Valide. Meanwhile
    // the tables still read "0 70 0" from here, and the attempt must fail on the lock, not on the
    // refund.
    autre.TientVerrouArgent([&] {
        auto sien = Load();
        ASSERT_NE(Rembourse(*sien, e, voyage, TOptionRemboursement::Complet, 70), nullptr);
    });
    EXPECT_EQ(MessageLeve([&] { Rembourse(*ecole, e, voyage, TOptionRemboursement::Complet, 70); }),
              MessageVerrouArgent());
    EXPECT_EQ(Mouvements(e, voyage), QStringList{"0 70 0"});
    EXPECT_EQ(RembourseStocke(e, voyage), 0);

    // Once committed, the same stale collections are used again without being reloaded. The
    // refusal changes from the lock's message to the fee's, which shows that the stored state is
    // consulted once the lock is obtained.
    autre.Valide();
    EXPECT_EQ(MessageLeve([&] { Rembourse(*ecole, e, voyage, TOptionRemboursement::Complet, 70); }),
              kArgentFraisDejaRembourse);
    EXPECT_EQ(Mouvements(e, voyage), (QStringList{"0 70 0", "6 -70 1", "1 -70 1"}));
}

// The dialog's limits, checked by the logic whatever the window let through.
TEST_F(RemboursementsConcurrence, ARefundAboveWhatWasPaidOrOfNothingIsRefusedByTheLogic)
{
    struct Cas
    {
        const char *nom;
        double paye, paieCaution;
        int frais; // 0: the trip, 1: the deposit
        TOptionRemboursement option;
        double montant;
        QString refus;
    };
    // The limit is what was paid, not the price of the fee. Withholding asks for 50 when 40 was
    // paid on a fee of 70, and the deposit case asks for 15 when 10 was paid out of 20: both are
    // below the price and still refused. The overpayment is 90 - 70 = 20, so 30 is too much.
    const QList<Cas> cas{
        {"complet au-delà du payé", 70, 0, 0, TOptionRemboursement::Complet, 500, kMontantSuperieurPaye},
        {"retenue au-delà du payé", 40, 0, 0, TOptionRemboursement::Retenue, 50, kMontantSuperieurPaye},
        {"trop perçu au-delà du surplus", 90, 0, 0, TOptionRemboursement::TropPercu, 30,
         kMontantSuperieurTropPercu},
        {"rien", 70, 0, 0, TOptionRemboursement::Complet, 0, kMontantInvalide},
        {"caution au-delà du payé", 0, 10, 1, TOptionRemboursement::Caution, 15, kMontantSuperieurPaye},
    };
    int n = 0;
    for (const Cas &k : cas) {
        SCOPED_TRACE(k.nom);
        const int e = Eleve(n++, k.paye, k.paieCaution);
        auto ecole = Affiche();
        // The whole table is counted, with the payments of the earlier cases in it, so the test
        // compares before and after rather than expecting a fixed number.
        const int avant = TousMouvements();
        QString refus;
        EXPECT_EQ(Rembourse(*ecole, e, k.frais ? caution : voyage, k.option, k.montant, &refus), nullptr);
        EXPECT_EQ(refus, k.refus);
        EXPECT_EQ(TousMouvements(), avant);
        EXPECT_EQ(RembourseStocke(e, voyage), 0);
    }
}

TEST_F(RemboursementsConcurrence, TheSameCancellationFromASecondWorkstationIsRefused)
{
    const int e = Eleve(0, 70);
    auto ecole = Affiche();
    TAutrePoste autre;
    autre.Execute([&] {
        auto sien = Load();
        ASSERT_TRUE(AjouteAnnulationCompte(*sien, e, *sien->GetAllFrais()->GetFraisById(voyage)));
    });
    // The payment itself stays in place when a fee is cancelled; a movement of kind 6 is added to
    // offset it. A second cancellation would bring the account to 70 - 70 - 70 = -70.
    EXPECT_EQ(
        MessageLeve([&] { AjouteAnnulationCompte(*ecole, e, *ecole->GetAllFrais()->GetFraisById(voyage)); }),
        kArgentFraisDejaAnnule);
    EXPECT_EQ(Mouvements(e, voyage), (QStringList{"0 70 0", "6 -70 1"}));
}

// A payment changed or deleted on one workstation, then changed or deleted
// on another that still shows it as it was.
TEST_F(RemboursementsConcurrence, APaymentChangedOrDeletedElsewhereIsNeitherChangedNorDeletedAgain)
{
    struct Cas
    {
        const char *nom;
        bool premierSupprime, secondSupprime;
        QString refus;
        QStringList apres;
    };
    // The first workstation changes 70 to 60 and the second tries 50, so "0 60 0" proves that the
    // first change stood and the second was dropped. After a deletion no movement must remain: a
    // late change must not bring the payment back.
    const QList<Cas> cas{
        {"changé puis changé", false, false, MessagePaiementModifie({QStringLiteral("Montant")}), {"0 60 0"}},
        {"changé puis supprimé",
         false,
         true,
         MessagePaiementModifie({QStringLiteral("Montant")}),
         {"0 60 0"}},
        {"supprimé puis changé", true, false, kArgentPaiementSupprime, {}},
        {"supprimé puis supprimé", true, true, kArgentPaiementSupprime, {}},
    };
    int n = 0;
    for (const Cas &k : cas) {
        SCOPED_TRACE(k.nom);
        const int e = Eleve(n++, 70);
        auto ecole = Affiche();
        TAutrePoste autre;
        autre.Execute([&] {
            auto sien = Load();
            if (k.premierSupprime)
                SupprimePaiement(*sien, e);
            else
                ChangeMontant(*sien, e, 60);
        });
        EXPECT_EQ(MessageLeve([&] {
                      if (k.secondSupprime)
                          SupprimePaiementCompte(*ecole, PaiementDe(*ecole, e, voyage), false);
                      else
                          ChangeMontant(*ecole, e, 50);
                  }),
                  k.refus);
        EXPECT_EQ(Mouvements(e, voyage), k.apres);
        // The collections are as the window showed them.
        ASSERT_NE(PaiementDe(*ecole, e, voyage), nullptr);
        // The held payment must still say 70, not the 50 that was asked for. A refused change that
        // had already altered the row in memory would show the user an amount that was never
        // stored.
        EXPECT_EQ(PaiementDe(*ecole, e, voyage)->MONTANT, RcFx::Eur(70));
    }
}

TEST_F(RemboursementsConcurrence, APaymentChangeWaitsForTheOtherWorkstationsLockThenFindsItChanged)
{
    const int e = Eleve(0, 70);
    auto ecole = Affiche();
    TTransactionArgent::SetDelaiAttente(300);
    TAutrePoste autre;
    autre.TientVerrouArgent([&] {
        auto sien = Load();
        ChangeMontant(*sien, e, 60);
    });
    // The change to 60 is not yet committed, so the refusal is about the lock and the stored
    // amount is still 70. After Valide the same call finds 60 where its own collections hold 70
    // and is refused for that reason.
    EXPECT_EQ(MessageLeve([&] { ChangeMontant(*ecole, e, 50); }), MessageVerrouArgent());
    EXPECT_EQ(Mouvements(e, voyage), QStringList{"0 70 0"});
    autre.Valide();
    EXPECT_EQ(MessageLeve([&] { ChangeMontant(*ecole, e, 50); }),
              MessagePaiementModifie({QStringLiteral("Montant")}));
    EXPECT_EQ(Mouvements(e, voyage), QStringList{"0 60 0"});
}

TEST_F(RemboursementsConcurrence, ARefundDeletedElsewhereIsNotDeletedAgain)
{
    const int e = Eleve(0, 90);
    {
        auto ecole = Affiche();
        ASSERT_NE(Rembourse(*ecole, e, voyage, TOptionRemboursement::TropPercu, 20), nullptr);
    }
    // The year is loaded anew after the setup block so that the window holds the refund of 20. The
    // collections are then made stale by the other workstation's deletion, not by the refund
    // itself.
    auto ecole = Affiche();
    auto supprime = [&](TEcole &sienne) {
        // DeleteRefund asks for confirmation, so a Yes is scripted for each call. The refund is
        // looked up in the TEcole passed in, because each workstation must hand over its own row.
        ScriptedMessageResponder oui{MessageAnswer::Yes};
        TPaiementEleve *r = nullptr;
        for (TPaiementEleve *p : sienne.GetPaiementsEleves()->RowsOfPupil(e))
            if (p->FLG_REMBOURSEMENT)
                r = p;
        return DeleteRefund(sienne, sienne.GetEleveById(e), nullptr, r, false);
    };
    TAutrePoste autre;
    autre.Execute([&] {
        auto sienne = Load();
        EXPECT_TRUE(supprime(*sienne));
    });
    EXPECT_EQ(MessageLeve([&] { supprime(*ecole); }), kArgentPaiementSupprime);
    EXPECT_EQ(Mouvements(e, voyage), QStringList{"0 90 0"});
}

TEST_F(RemboursementsConcurrence,
       TheSameDepositRefundFromASecondWorkstationIsRefusedAndTheListReadAgainShowsIt)
{
    Eleve(0, 0, 20);
    Eleve(1, 0, 20);
    auto ecole = Affiche();
    // The ids are read before the other workstation's refund, and both workstations submit this
    // same list. It plays the part of the ticks made in a window that is out of date.
    const QList<int> ids = ElevesNonRembourses(*ecole);
    ASSERT_EQ(ids.size(), 2);
    const TFrais &depot = *ecole->GetAllFrais()->GetFraisById(caution);
    TAutrePoste autre;
    autre.Execute([&] {
        auto sienne = Load();
        ASSERT_NE(RefundDeposits(*sienne, *sienne->GetAllFrais()->GetFraisById(caution), ids,
                                 RemboursementCaution(20)),
                  nullptr);
    });
    // Refunding deposits adds fees to the year, so the held fee collection is counted as well.
    // This is still the stale count, without the other workstation's two refund fees, and the
    // refusal must leave it so.
    const int fraisTenus = ecole->GetAllFrais()->Count();
    EXPECT_EQ(MessageLeve([&] { RefundDeposits(*ecole, depot, ids, RemboursementCaution(20)); }),
              MessageCautionDejaRemboursee(2));
    // Two fees and -40 are the first workstation's work alone. A second run let through would give
    // four fees and -80.
    EXPECT_EQ(RemboursementsCaution(caution), 2);
    EXPECT_DOUBLE_EQ(SommeRemboursementsCaution(caution), -40);
    EXPECT_EQ(ecole->GetAllFrais()->Count(), fraisTenus);

    // Read again, the window lists them as refunded, with the other
    // workstation's refund fees.
    RelitComptesFrais(*ecole);
    EXPECT_TRUE(ElevesNonRembourses(*ecole).isEmpty());
    const QList<TCautionAffichee> rembourses = ChargeCautions(*ecole, TOngletCautions::Remboursees);
    ASSERT_EQ(rembourses.size(), 1);
    EXPECT_EQ(rembourses.first().Eleves.size(), 2);
}

TEST_F(RemboursementsConcurrence, ADepositRefundWaitsForTheOtherWorkstationsLockThenFindsThePupilsRefunded)
{
    Eleve(0, 0, 20);
    auto ecole = Affiche();
    const QList<int> ids = ElevesNonRembourses(*ecole);
    ASSERT_EQ(ids.size(), 1);
    const TFrais &depot = *ecole->GetAllFrais()->GetFraisById(caution);
    TTransactionArgent::SetDelaiAttente(300);
    TAutrePoste autre;
    autre.TientVerrouArgent([&] {
        auto sienne = Load();
        ASSERT_NE(RefundDeposits(*sienne, *sienne->GetAllFrais()->GetFraisById(caution), ids,
                                 RemboursementCaution(20)),
                  nullptr);
    });
    EXPECT_EQ(MessageLeve([&] { RefundDeposits(*ecole, depot, ids, RemboursementCaution(20)); }),
              MessageVerrouArgent());
    EXPECT_EQ(RemboursementsCaution(caution), 0);
    autre.Valide();
    // The argument of the message is the number of pupils already refunded, 1 here and 2 in the
    // test with two pupils.
    EXPECT_EQ(MessageLeve([&] { RefundDeposits(*ecole, depot, ids, RemboursementCaution(20)); }),
              MessageCautionDejaRemboursee(1));
    EXPECT_EQ(RemboursementsCaution(caution), 1);
    EXPECT_DOUBLE_EQ(SommeRemboursementsCaution(caution), -20);
}

TEST_F(RemboursementsConcurrence, ADepositRefundOfNothingOrAboveWhatWasPaidIsRefusedByTheLogic)
{
    Eleve(0, 0, 20);
    auto ecole = Affiche();
    const QList<int> ids = ElevesNonRembourses(*ecole);
    ASSERT_EQ(ids.size(), 1);
    // 25 exceeds the 20 paid and 0 is not an amount. RefundDeposits raises both refusals, whereas
    // the refund of a single account returns null and fills in refus.
    for (const auto &cas : {std::pair{25.0, kMontantSuperieurPaye}, std::pair{0.0, kMontantInvalide}}) {
        SCOPED_TRACE(cas.first);
        EXPECT_EQ(MessageLeve([&] {
                      RefundDeposits(*ecole, *ecole->GetAllFrais()->GetFraisById(caution), ids,
                                     RemboursementCaution(cas.first));
                  }),
                  cas.second);
        EXPECT_EQ(RemboursementsCaution(caution), 0);
        EXPECT_EQ(ElevesNonRembourses(*ecole), ids);
    }
}

// Two group refunds of the trip, the second one started from collections
// read before the first one's commit: every pupil is refunded once; the
// second passes over, and counts, those the first one refunded.
TEST_F(RemboursementsConcurrence, TwoOverlappingGroupRefundsRefundEachPupilOnce)
{
    for (bool verrou : {false, true}) {
        SCOPED_TRACE(verrou ? "pendant le verrou de l'autre poste"
                            : "après le remboursement de l'autre poste");
        // The second round takes pupils 3 to 5, since pupils 0 to 2 were already dealt with in the
        // first. Its collections are loaded after those refunds, so the earlier pupils are not
        // counted among those passed over.
        const int base = verrou ? 3 : 0;
        const int a = Eleve(base, 70), b = Eleve(base + 1, 30), c = Eleve(base + 2, 0);
        auto ecole = Affiche();
        TFrais &voyageA = *ecole->GetAllFrais()->GetFraisById(voyage);
        const auto rembourseAutre = [&] {
            auto sienne = Load();
            EXPECT_GE(GroupRefund(*sienne, *sienne->GetAllFrais()->GetFraisById(voyage), {}), 2);
        };
        TAutrePoste autre;
        if (verrou) {
            TTransactionArgent::SetDelaiAttente(300);
            autre.TientVerrouArgent(rembourseAutre);
            EXPECT_EQ(MessageLeve([&] { GroupRefund(*ecole, voyageA, {}); }), MessageVerrouArgent());
            EXPECT_EQ(Mouvements(a, voyage), QStringList{"0 70 0"});
            autre.Valide();
        } else {
            autre.Execute(rembourseAutre);
        }
        int passes = -1;
        // The group refund doesn't raise a conflict for pupils refunded elsewhere. It returns 0
        // refunded and reports 2 passed over, a and b; c paid nothing and is in neither count.
        // Starting passes at -1 shows that it really was set.
        EXPECT_EQ(GroupRefund(*ecole, voyageA, {}, &passes), 0);
        EXPECT_EQ(passes, 2);
        // The group refund writes the refund before the cancellation, the reverse of the single
        // refund above. The amount is what each pupil paid, so b gets 30 back on a fee of 70.
        EXPECT_EQ(Mouvements(a, voyage), (QStringList{"0 70 0", "1 -70 1", "6 -70 1"}));
        EXPECT_EQ(Mouvements(b, voyage), (QStringList{"0 30 0", "1 -30 1", "6 -30 1"}));
        EXPECT_TRUE(Mouvements(c, voyage).isEmpty());
        EXPECT_EQ(RembourseStocke(a, voyage), 1);

        // Read again, nobody is left to refund and nobody is passed over.
        RelitComptesFrais(*ecole);
        // With the accounts read again, a and b are known to be refunded from the start and no
        // longer count as passed over. The figure covers only pupils whose refund the collections
        // didn't yet show.
        passes = -1;
        EXPECT_EQ(GroupRefund(*ecole, voyageA, {}, &passes), 0);
        EXPECT_EQ(passes, 0);
        TTransactionArgent::SetDelaiAttente(10000);
    }
}
