#include "childcare/ChildcareSchema.h"
#include "core/Database.h"
#include "core/base/DateRoutines.h"
#include "core/base/tests/TestCases.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/StudentSchema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

namespace {

struct ChildcareSchemaFirst
{
    // The pupils' tables too: the year object reads them when it is made.
    ChildcareSchemaFirst()
    {
        RegisterStudentSchema();
        RegisterChildcareSchema();
    }
};

constexpr int kAnnee = 2024;

class SoldeGarderieDb : private ChildcareSchemaFirst, public ::testing::Test
{
protected:
    static Currency Cents(int cents) { return Currency::FromRaw(std::int64_t(cents) * 100); }

    void Paiement(int eleve, int annee, int cents, bool remboursement = false)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral(
            "INSERT INTO GARDERIE_PAIEMENT (GARDERIE_PAIEMENT_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, DATE_PAIEMENT,"
            " EXTRAIT_ID, ANNEE_SCOLAIRE, FLG_REMBOURSEMENT, PARENT_PAIEMENT_ID, TRANSFERT_LIER_ID,"
            " MODULE_TYPE_TRANSFERT) VALUES (:iId, :iEleve, :cMontant, 0, :dJour, 0, :iAnnee, :iRemb, 0, 0, 0)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(++m_id);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
        q.ParamByName(QStringLiteral("cMontant")).SetAsCurrency(Cents(cents));
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(D(annee, 10, 1));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
        q.ParamByName(QStringLiteral("iRemb")).SetAsInteger(remboursement ? 1 : 0);
        q.ExecSQL();
    }

    void Presence(int eleve, TDateTime jour, int cents)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral(
            "INSERT INTO PRESENCES (PRESENCE_ID, ELEVE_ID, TYPE_PRESENCE, DATE_RELEVE, HEURE_ENTREE, HEURE_SORTIE,"
            " MONTANT) VALUES (:iId, :iEleve, 1, :dJour, :dEntree, :dSortie, :cMontant)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(++m_id);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("dEntree")).SetAsDateTime(TDateTime::EncodeTime(7, 0, 0));
        q.ParamByName(QStringLiteral("dSortie")).SetAsDateTime(TDateTime::EncodeTime(8, 0, 0));
        q.ParamByName(QStringLiteral("cMontant")).SetAsCurrency(Cents(cents));
        q.ExecSQL();
    }

    TestDataModule env;

private:
    int m_id = 0;
};

// Payments of the year (refunds are negative rows) minus the presences dated
// within the year's first and last days, bounds included whatever the time
// of day; another year's payments and presences outside the year are not the
// year's.
TEST_F(SoldeGarderieDb, PaymentsOfTheYearMinusPresencesWithinIt)
{
    const TDateTime septembre = TDateTime::EncodeDate(kAnnee, 9, 1);
    const TDateTime premier = SchoolYearStartDate(septembre);
    const TDateTime dernier = SchoolYearEndDate(septembre);

    // Pupil 1: 50.00 paid, 7.50 refunded, 30.00 paid the year before.
    Paiement(1, kAnnee, 5000);
    Paiement(1, kAnnee, -750, true);
    Paiement(1, kAnnee - 1, 3000);
    // Presences of pupil 1: the first day, the last day late in the
    // afternoon, and the days just outside.
    Presence(1, premier, 300);
    Presence(1, dernier + 0.75, 450);
    Presence(1, premier - 1, 1000);
    Presence(1, dernier + 1, 2000);
    // Pupil 2 owes: presences only. Pupil 3 has only a payment of 0.
    Presence(2, premier + 10, 325);
    Presence(2, premier + 11, 325);
    Paiement(3, kAnnee, 0);

    struct Case
    {
        int eleve;
        int annee;
        int cents;
    };
    const Case cases[] = {
        {1, kAnnee, 5000 - 750 - 300 - 450},
        {2, kAnnee, -650},
        {3, kAnnee, 0},
        {4, kAnnee, 0},              // nothing at all
        {1, kAnnee - 1, 3000}, // the year before: its payment; the summer presence is neither year's
    };
    for (const Case &c : cases) {
        TEleve eleve(c.annee);
        eleve.ELEVE_ID = c.eleve;
        EXPECT_EQ(eleve.GetSoldeGarderie().Raw(), Cents(c.cents).Raw()) << c.eleve << " " << c.annee;
    }
}

// A pupil of a year object takes that object's first day: a start forced into
// the year before brings the spring before into the year.
TEST_F(SoldeGarderieDb, TheYearObjectsBoundsDecide)
{
    const TDateTime mai = TDateTime::EncodeDate(kAnnee, 5, 15);
    Presence(5, mai, 400);
    TEcole ecole(QStringLiteral("0"), kAnnee, QString(), false, TDateTime::EncodeDate(kAnnee, 7, 20), std::nullopt,
                 false);
    ASSERT_LE(ecole.GetDateDebutAnnee(), mai);
    struct Case
    {
        TEcole *annee;
        int cents;
    };
    const Case cases[] = {{nullptr, 0}, {&ecole, -400}};
    for (const Case &c : cases) {
        TEleve eleve(kAnnee);
        eleve.ELEVE_ID = 5;
        eleve.Ecole = c.annee;
        EXPECT_EQ(eleve.GetSoldeGarderie().Raw(), Cents(c.cents).Raw()) << (c.annee ? "with" : "without");
    }
}

} // namespace
