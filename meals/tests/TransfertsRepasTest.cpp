// A fee payment moved to the pupil's meal or childcare account: the two rows
// and their links, the meal source's maximum, and a fault in the meal row
// that leaves no fee row behind.

#include "meals/tests/RepasAnneeFixture.h"

#include "childcare/Class_GarderiePaiement.h"
#include "childcare/PaiementsGarderieExtraits.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/TransfertsPaiement.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/PaiementsRepasExtraits.h"
#include "model/student/Class_Garderies.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// A base class so that its constructor runs first: bases are built in the order they are listed,
// so the fee schema is registered before RepasAnneeDb is constructed. As a member of the fixture
// it would come after that base.
struct SchemaFraisTransferts
{
    SchemaFraisTransferts() { RegisterFeesSchema(); }
};

// Returns void because ASSERT_TRUE needs it. A failed statement is reported and ends this helper
// alone; the calling test goes on.
void TrExec(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
}

class TransfertsRepas : private SchemaFraisTransferts, public RepasAnneeDb
{
protected:
    // Leaves each test with one fee of 100 and one payment of 100 on it, held in source. The
    // checks are EXPECT because ASSERT returns from the function, which a constructor does not
    // allow.
    TransfertsRepas() : RepasAnneeDb(false)
    {
        // CurrentUser is global and outlives the test, so the destructor needs this copy to put it
        // back.
        savedUser = CurrentUser;
        CurrentUser = UtilisateurTousDroits();
        GlobalParams.FLG_LIMITA = false;
        GlobalParams.PRJ_GARDERI = true;
        InstallePaiementsRepasExtraits();
        InstallChildcarePaiementsExtraits();
        y = LoadYear();
        eleve = PupilOfClass(*y, 'P');
        auto *f = new TFrais;
        f->LIBELLE = QStringLiteral("Voyage");
        f->MONTANT = Currency::FromInt(100);
        f->ANNEE_SCOLAIRE = kYear;
        y->GetAllFrais()->Add(f);
        EXPECT_TRUE(y->GetAllFrais()->Save());
        // The fee has been saved by now, so f->Id can be copied into the payment as its link.
        auto *p = new TPaiementEleve;
        p->ELEVE_ID = eleve->ELEVE_ID;
        p->FRAIS_ID = f->Id;
        p->MONTANT = Currency::FromInt(100);
        p->DATE_PAIEMENT = Day(2024, 10, 2);
        source = y->GetPaiementsEleves()->AddWithoutGuard(p);
        EXPECT_TRUE(y->GetPaiementsEleves()->Save());
    }
    // The two module registrations outlive the fixture as well, so they are set back to nullptr
    // here and do not reach the next test.
    ~TransfertsRepas() override
    {
        CurrentUser = savedUser;
        InstallePaiementsModule(TModulePaiement::Repas, nullptr);
        InstallePaiementsModule(TModulePaiement::Garderie, nullptr);
    }

    // Reads the first value of the result as an int, which suits the COUNT queries below.
    static int Compte(const QString &sql) { return FirstValue(sql).toInt(); }

    TUser savedUser;
    std::unique_ptr<TEcole> y;
    TEleve *eleve = nullptr;
    TPaiementEleve *source = nullptr;
};

// To the same pupil's meal and childcare accounts: the incoming row is that
// module's transfer kind, names the fee side as its origin and points at
// the outgoing row, which points back and tells where the money went.
TEST_F(TransfertsRepas, ToTheSamePupilsMealAndChildcareAccounts)
{
    // One destination per entry. table and cle are put into the SQL text as names, so they must
    // match the schema exactly.
    struct Cas
    {
        QString module, table, cle, remarque;
        int typeModule;
    };
    const QList<Cas> cas{{kModuleTransfertRepas, QStringLiteral("REPAS_PAIEMENT"), QStringLiteral("REPAS_PAIEMENT_ID"),
                          QStringLiteral("Transfert vers le compte repas"), kTransfertVersRepas},
                         {kModuleTransfertGarderie, QStringLiteral("GARDERIE_PAIEMENT"),
                          QStringLiteral("GARDERIE_PAIEMENT_ID"), QStringLiteral("Transfert vers le compte garderie"),
                          kTransfertVersGarderie}};
    // Carried from one pass to the next, since both transfers draw on the same payment: 100, then
    // 70 after the meal account, then 40 after the childcare account.
    Currency reste = Currency::FromInt(100);
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.module.toStdString());
        // The amount is asked for as a positive 30; the outgoing row carries it as -30 and the
        // incoming row as 30.
        const TResultatTransfert r =
            TransferePaiement(*y, *source, *eleve, {c.module, eleve, nullptr, Currency::FromInt(30), QStringLiteral("r")});
        ASSERT_TRUE(r.Refus.isEmpty()) << r.Refus.toStdString();
        ASSERT_NE(r.Sortant, nullptr);
        EXPECT_TRUE(r.MemeEleve);
        EXPECT_EQ(r.Sortant->MONTANT, Currency::FromInt(-30));
        EXPECT_EQ(r.Sortant->MODULE_TYPE_TRANSFERT, c.typeModule);
        EXPECT_EQ(r.Sortant->REMARQUE, c.remarque);
        EXPECT_EQ(r.Sortant->TRANSFERT_LIER_ID, r.EntrantId);
        // The first arg call fills %1 and %2 together; each later call fills the lowest marker
        // left, so the ids must stay in the order %3, %4, %5.
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3 AND ELEVE_ID = %4 AND MONTANT = 30 AND "
                                        "TYPE_PAIEMENT = 5 AND TRANSFERT_LIER_ID = %5 AND MODULE_TYPE_TRANSFERT = 1")
                              .arg(c.table, c.cle)
                              .arg(r.EntrantId)
                              .arg(eleve->ELEVE_ID)
                              .arg(r.Sortant->Id)),
                  1);
        // r.Sortant is the object in memory. This query shows that its link to the incoming row
        // was stored too, along with the payment it was taken from.
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE FRAIS_PAIEMENT_ID = %1 AND "
                                        "TRANSFERT_LIER_ID = %2 AND PARENT_PAIEMENT_ID = %3")
                              .arg(r.Sortant->Id)
                              .arg(r.EntrantId)
                              .arg(source->Id)),
                  1);
        reste -= Currency::FromInt(30);
        EXPECT_EQ(MaximumTransfert(*y, {TSourceTransfert::Frais, source, 0, eleve->ELEVE_ID, true}), reste);
    }

    // A meal source: its maximum through the meal payments.
    TRepasPaiements *repas = y->GetRepasPaiements();
    // The last payment in the list is taken as the row of the meal transfer. It received 30, so 30
    // is the most that can be moved on from it.
    const int repasId = repas->GetItem(repas->Count() - 1)->Id;
    EXPECT_EQ(MaximumTransfert(*y, {TSourceTransfert::Repas, nullptr, repasId, eleve->ELEVE_ID, false}),
              Currency::FromInt(30));
}

// The meal row cannot be written: no fee row stays, and both lists are as
// they were.
TEST_F(TransfertsRepas, FaultInTheMealRowLeavesNoFeeRow)
{
    // The two databases write a failing trigger differently. PostgreSQL needs a separate function,
    // which stays after the trigger is dropped; CREATE OR REPLACE lets a later run define it
    // again.
    const bool pg = DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL;
    if (pg) {
        TrExec(QStringLiteral("CREATE OR REPLACE FUNCTION repas_panne() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                              "'panne'; END $$ LANGUAGE plpgsql"));
        TrExec(QStringLiteral("CREATE TRIGGER repas_panne BEFORE INSERT ON REPAS_PAIEMENT FOR EACH ROW EXECUTE "
                              "FUNCTION repas_panne()"));
    } else {
        // RAISE(ABORT) undoes the failing INSERT alone and leaves an open transaction as it was,
        // so a fee row written before it goes away only if the transfer itself rolls back.
        TrExec(QStringLiteral("CREATE TRIGGER repas_panne BEFORE INSERT ON REPAS_PAIEMENT BEGIN SELECT RAISE(ABORT, "
                              "'panne'); END"));
    }
    // Rows in the tables and items in the lists are counted separately, because a rollback in the
    // database does not take an object out of a list in memory.
    const int frais = y->GetPaiementsEleves()->Count();
    const int lignesFrais = Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT"));
    const int lignesRepas = Compte(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT"));
    const int repas = y->GetRepasPaiements()->Count();
    EXPECT_THROW(TransferePaiement(*y, *source, *eleve,
                                   {kModuleTransfertRepas, eleve, nullptr, Currency::FromInt(30), QString()}),
                 Exception);
    // Must come before the second transfer, which would fail on the same trigger. PostgreSQL wants
    // the table named as well.
    TrExec(pg ? QStringLiteral("DROP TRIGGER repas_panne ON REPAS_PAIEMENT") : QStringLiteral("DROP TRIGGER repas_panne"));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT")), lignesFrais);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT")), lignesRepas);
    EXPECT_EQ(y->GetPaiementsEleves()->Count(), frais);
    EXPECT_EQ(y->GetRepasPaiements()->Count(), repas);
    // The same request on the same objects now succeeds, so the failed attempt left them usable.
    // The meal table then holds exactly one row more than before the fault.
    EXPECT_TRUE(TransferePaiement(*y, *source, *eleve,
                                  {kModuleTransfertRepas, eleve, nullptr, Currency::FromInt(30), QString()})
                    .Refus.isEmpty());
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT")), lignesRepas + 1);
}

} // namespace
