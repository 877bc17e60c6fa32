/*
 * Checks a pupil's DASPA card, its six period placements, the competence results tied to those
 * placements and the pupil's yearly decisions, against a test database. The helpers store cards
 * through the list class and results by bare SQL. A test then works on a list or a pupil object,
 * and reads the outcome back through a second list or a direct query, so that a value left only in
 * memory does not pass for a saved one. Two tests also change the global program year, which
 * decides what gets planned, and put it back before they end.
 */
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "model/evaluation/Class_BulletinDASPA.h"
#include "model/evaluation/Class_CompetencesEleve.h"
#include "model/evaluation/Class_DecisionsEleve.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// The expected texts below spell these numbers out, as in "61:2024:2" or "62:2024:1", and another
// test uses 63 as its third pupil. Changing a value here means changing those texts too.
constexpr int kDaspaEleve = 61;
constexpr int kDaspaAutreEleve = 62;

using TPlan = std::array<TPlaceDaspa, TDetailDASPA::kNbPeriodes>;

// Googletest builds a new fixture object for each test, so each one gets its own data module. The
// tests count on finding the card and result tables empty: several count rows or read a first
// value with no pupil in the WHERE clause.
class BulletinDaspa : public ::testing::Test
{
protected:
    BulletinDaspa()
    {
        // The schema is registered before the data module is made; the tests then use the
        // evaluation tables without creating them.
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
    }

    std::unique_ptr<TestDataModule> env;
};

// Writes the six places as "year/period" with a blank after each one, the last included; an
// unplaced period gives "0/0 ". Literals compared with this text must keep that final blank.
// Comparing texts also makes a failure show the whole plan.
std::string DaspaPlanTexte(const TPlan &plan)
{
    std::string s;
    for (const TPlaceDaspa &p : plan)
        s += std::to_string(p.Annee) + "/" + std::to_string(p.NumPeriode) + " ";
    return s;
}

// A pupil's card stored with the given placements and start period.
void DaspaCarte(int eleve, const TPlan &plan, int depart = 0)
{
    // For a pupil without a card, GetDetail gives a blank one that is not yet in the list. It is
    // filled first and enters the list with Add, which is what lets Save write it.
    TBulletinDASPA liste(eleve);
    TDetailDASPA *c = liste.GetDetail();
    c->P = plan;
    c->NUM_PERIODE_DEPART = depart;
    liste.Add(c);
    // A failed ASSERT leaves this helper only; the calling test goes on, and its later checks then
    // fail as well.
    ASSERT_TRUE(liste.Save());
}

// "eleve:annee:periode" of every competence result, in identifier order.
QString DaspaResultats()
{
    TQueryInternal q;
    q.SQL().Add(QStringLiteral(
        "SELECT ELEVE_ID, ANNEE_SCOLAIRE, PERIODE_NUM FROM COMPETENCE_ELEVE ORDER BY COMPETENCE_ELEVE_ID"));
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next())
        out << QStringLiteral("%1:%2:%3")
                   .arg(q.Fields(0).AsInteger())
                   .arg(q.Fields(1).AsInteger())
                   .arg(q.Fields(2).AsInteger());
    // Joined without a final blank, unlike the plan text, so a test can append further rows that
    // start with their own blank. No rows give an empty text.
    return out.join(QLatin1Char(' '));
}

// The number given as id fills both places marked %1: the row's identifier and its general
// competence. Results with different ids therefore concern different competences, all in subject
// 5.
void DaspaResultat(int id, int eleve, int annee, int periode)
{
    ExecSql(QStringLiteral(
                "INSERT INTO COMPETENCE_ELEVE (COMPETENCE_ELEVE_ID, ELEVE_ID, ANNEE_SCOLAIRE, "
                "MATIERE_ID, COMPETENCE_GENERALE_ID, PERIODE_NUM, RESULTAT) VALUES (%1, %2, %3, 5, %1, "
                "%4, '2')")
                .arg(id)
                .arg(eleve)
                .arg(annee)
                .arg(periode));
}

// A failure of the database on every update that writes period 3.
void DaspaPanne()
{
    TDatabase *db = DataModule1->DBItm;
    // The two dialects need different triggers: PostgreSQL runs a function, which must exist
    // before the trigger that names it, while SQLite holds the body in the trigger itself.
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL) {
        db->Execute(
            QStringLiteral("CREATE OR REPLACE FUNCTION panne_recale() RETURNS trigger LANGUAGE plpgsql "
                           "AS $$ BEGIN RAISE EXCEPTION 'panne simulée'; END $$"));
        // The condition looks at the new value and at updates alone, so a test can still insert a
        // result of period 3 before or after this call.
        db->Execute(
            QStringLiteral("CREATE TRIGGER panne_recale BEFORE UPDATE ON COMPETENCE_ELEVE FOR EACH ROW "
                           "WHEN (NEW.PERIODE_NUM = 3) EXECUTE FUNCTION panne_recale()"));
    } else {
        // In SQLite, ABORT undoes the failing statement but leaves the transaction open with its
        // earlier updates. Undoing those is then up to the code under test.
        db->Execute(QStringLiteral("CREATE TRIGGER panne_recale BEFORE UPDATE ON COMPETENCE_ELEVE WHEN "
                                   "NEW.PERIODE_NUM = 3 BEGIN SELECT RAISE(ABORT, 'panne simulée'); END"));
    }
}

} // namespace

// The cases fix the rule: a year is placed as periods 1 to 3 in the free places after the last
// one, if it directly follows the last year placed, and whatever goes beyond the sixth place is
// dropped.
TEST_F(BulletinDaspa, PlanifierPlacesTheFollowingYearsPeriodsOnWhatIsAlreadyPlaced)
{
    // With 2024/2 and 2024/3 placed, 2025 takes places 3 to 5 and 2026 has room for its period 1
    // only. With 2024/3 alone, planning 2026 changes nothing because 2025 is missing, and 2024 is
    // already there. Places not listed in a plan are 0/0.
    const struct
    {
        const char *name;
        TPlan depart;
        std::vector<int> annees; // planned one after the other
        TPlan attendu;
    } cases[] = {
        {"started in the last period of a year, then two years",
         {{{2024, 3}}},
         {2025, 2026},
         {{{2024, 3}, {2025, 1}, {2025, 2}, {2025, 3}, {2026, 1}, {2026, 2}}}},
        {"a whole first year",
         {{{2024, 1}, {2024, 2}, {2024, 3}}},
         {2025, 2026},
         {{{2024, 1}, {2024, 2}, {2024, 3}, {2025, 1}, {2025, 2}, {2025, 3}}}},
        {"two periods in the first year, then two years",
         {{{2024, 2}, {2024, 3}}},
         {2025, 2026},
         {{{2024, 2}, {2024, 3}, {2025, 1}, {2025, 2}, {2025, 3}, {2026, 1}}}},
        {"the same year twice places it once",
         {{{2024, 3}}},
         {2025, 2025},
         {{{2024, 3}, {2025, 1}, {2025, 2}, {2025, 3}}}},
        {"a year skipped places nothing", {{{2024, 3}}}, {2026, 2024}, {{{2024, 3}}}},
        {"first period not placed: never changed",
         {{{0, 0}, {2024, 1}}},
         {2025, 2026},
         {{{0, 0}, {2024, 1}}}},
    };
    // Raised before use, so the cases run on pupils 101, 102 and so on, and no case sees the card
    // of another.
    int eleve = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name));
        ++eleve;
        DaspaCarte(eleve, c.depart);
        {
            // Save is not called here: the second reading below shows that Planifier stores the
            // plan itself.
            TBulletinDASPA liste(eleve);
            for (int annee : c.annees)
                liste.Planifier(annee);
            EXPECT_EQ(DaspaPlanTexte(liste.GetDetail()->P), DaspaPlanTexte(c.attendu));
        }
        // Saved as placed, on the one card.
        TBulletinDASPA relue(eleve);
        // Still one card, so planning updated the stored row and did not add a second one.
        EXPECT_EQ(relue.Count(), 1);
        EXPECT_EQ(DaspaPlanTexte(relue.GetDetail()->P), DaspaPlanTexte(c.attendu));
    }
}

// The pupil object is made for 2024 while the program's year is 2025. The places added are those
// of 2025, so the plan follows the global year and not the pupil's.
TEST_F(BulletinDaspa, ThePupilsCardIsPlannedForTheProgramsYearOnFirstUse)
{
    DaspaCarte(kDaspaEleve, {{{2024, 3}}});
    // The year is global and outlives the test. The checks up to its restoration are EXPECTs,
    // which carry on after a failure; an ASSERT would return and leave 2025 to the tests that
    // follow.
    const int avant = GlobalParams.ANNEE;
    GlobalParams.ANNEE = 2025;
    {
        TEleve eleve(2024);
        eleve.ELEVE_ID = kDaspaEleve;
        TBulletinDASPA *carte = eleve.GetBulletinDASPA();
        // The second call must give the same object: the pupil keeps the card list once it is
        // made.
        EXPECT_EQ(eleve.GetBulletinDASPA(), carte);
        EXPECT_EQ(DaspaPlanTexte(carte->GetDetail()->P),
                  DaspaPlanTexte({{{2024, 3}, {2025, 1}, {2025, 2}, {2025, 3}}}));
        // A pupil without a card gets none from the plan.
        TEleve sans(2024);
        sans.ELEVE_ID = kDaspaAutreEleve;
        EXPECT_EQ(sans.GetBulletinDASPA()->Count(), 0);
    }
    GlobalParams.ANNEE = avant;
    // The first place held 2024/3, so the three periods of 2025 fill places 2 to 4. The fourth
    // year being 2025 in the table shows that the whole plan was saved.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT P4_ANNEE FROM BULLETIN_DASPA WHERE ELEVE_ID = %1").arg(kDaspaEleve))
            .toInt(),
        2025);
    // One row in the whole table: asking for the card of the pupil without one stored nothing.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_DASPA")).toInt(), 1);
}

// The answer is the place's number counted from 1, or 0 when the year and period are not placed.
TEST_F(BulletinDaspa, GetNumPeriodeDaspaGivesTheHighestPeriodPlacedThere)
{
    // The card is neither added nor saved, so the lookup has to work on the blank card's places in
    // memory.
    TBulletinDASPA liste(kDaspaEleve);
    TDetailDASPA *c = liste.GetDetail();
    // Period 3 placed twice on purpose: the later one answers.
    c->P = {{{2024, 3}, {2025, 1}, {2025, 2}, {2025, 3}, {2025, 2}, {2026, 2}}};
    // 2025/2 stands in places 3 and 5 and must give 5. 2026/1 gives 0 although 2026/2 is placed:
    // year and period have to match together.
    const struct
    {
        int annee;
        int periode;
        int attendu;
    } cases[] = {
        {2024, 3, 1}, {2025, 1, 2}, {2025, 2, 5}, {2025, 3, 4}, {2026, 2, 6},
        {2023, 1, 0}, {2026, 1, 0}, {2024, 1, 0}, {0, 0, 0},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(std::to_string(t.annee) + "/" + std::to_string(t.periode));
        EXPECT_EQ(liste.GetNumPeriodeDaspa(t.annee, t.periode), t.attendu);
    }
    // Unplaced periods of a card are never a DASPA period.
    TBulletinDASPA vide(kDaspaAutreEleve);
    // All six places of this card are 0/0, so a bare comparison would find a match and answer 6.
    // The 0/0 asked of the full card above could not show this.
    EXPECT_EQ(vide.GetNumPeriodeDaspa(0, 0), 0);
    EXPECT_EQ(vide.GetNumPeriodeDaspa(2025, 1), 0);
}

// The blank card must belong to its list: if lists shared one, what is typed for a pupil would
// turn up in the next pupil's card.
TEST_F(BulletinDaspa, EachListHasItsOwnEmptyCardWhichAddTurnsIntoAListedCard)
{
    TBulletinDASPA premier(kDaspaEleve);
    TBulletinDASPA second(kDaspaAutreEleve);
    TDetailDASPA *vide1 = premier.GetDetail();
    TDetailDASPA *vide2 = second.GetDetail();
    ASSERT_NE(vide1, nullptr);
    ASSERT_NE(vide2, nullptr);
    EXPECT_NE(vide1, vide2);
    EXPECT_EQ(premier.Count(), 0);

    vide1->FLG_SCOLARITE_ANTERIEURE = 2;
    vide1->LANGUE1 = QStringLiteral("Arabe");
    vide1->NIVEAU_FRANCAIS_RECEPT_ORALE = 4;
    vide1->P[0] = {2025, 1};
    // The other pupil's empty card does not see it.
    EXPECT_EQ(vide2->FLG_SCOLARITE_ANTERIEURE, 0);
    EXPECT_TRUE(vide2->LANGUE1.isEmpty());

    // The returned pointer is the listed card, and the test goes on with it instead of the blank
    // one it passed in.
    TDetailDASPA *carte = premier.Add(vide1);
    ASSERT_EQ(premier.Count(), 1);
    EXPECT_EQ(premier.GetItem(0), carte);
    // The state marks a card with no row yet, which the Save below has to insert.
    EXPECT_EQ(carte->State, osNew);
    EXPECT_EQ(carte->LANGUE1, QStringLiteral("Arabe"));
    EXPECT_EQ(premier.GetDetail(), carte);
    ASSERT_TRUE(premier.Save());

    // A list made after it, for a pupil without a card, starts empty.
    TBulletinDASPA troisieme(kDaspaAutreEleve + 1);
    // One list was made before the first pupil's card was filled and the other after it was saved,
    // so values leaking at either moment would show.
    for (const TDetailDASPA *v : {second.GetDetail(), troisieme.GetDetail()}) {
        EXPECT_EQ(v->FLG_SCOLARITE_ANTERIEURE, 0);
        EXPECT_TRUE(v->LANGUE1.isEmpty());
        EXPECT_EQ(v->NIVEAU_FRANCAIS_RECEPT_ORALE, 0);
        EXPECT_EQ(v->P[0].Annee, 0);
        // An Id of -1 tells a card that has no stored row.
        EXPECT_EQ(v->Id, -1);
    }
    EXPECT_EQ(second.Count(), 0);

    TBulletinDASPA relu(kDaspaEleve);
    ASSERT_EQ(relu.Count(), 1);
    EXPECT_EQ(relu.GetDetail()->FLG_SCOLARITE_ANTERIEURE, 2);
    EXPECT_EQ(relu.GetDetail()->LANGUE1, QStringLiteral("Arabe"));
    EXPECT_EQ(relu.GetDetail()->NIVEAU_FRANCAIS_RECEPT_ORALE, 4);
    // The extra parentheses are needed: the preprocessor does not group by braces, and the comma
    // inside them would split the macro's argument in two.
    EXPECT_EQ(relu.GetDetail()->P[0], (TPlaceDaspa{2025, 1}));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT ELEVE_ID FROM BULLETIN_DASPA")).toInt(), kDaspaEleve);
}

TEST_F(BulletinDaspa, DatesKeepTheirTimeAndAMissingDateIsStoredNull)
{
    // The half past ten matters: a column or conversion that kept the day alone would lose it, and
    // the comparison after reading would fail.
    const TDateTime diagnostic = TDateTime::EncodeDateTime(2025, 9, 15, 10, 30, 0, 0);
    {
        TBulletinDASPA liste(kDaspaEleve);
        TDetailDASPA *c = liste.GetDetail();
        c->DATE_DIAGNOSTIC = diagnostic;
        c->DATE_ENTREE_DASPA = TDateTime::EncodeDate(2025, 9, 1);
        liste.Add(c);
        ASSERT_TRUE(liste.Save());
    }
    const struct
    {
        const char *colonne;
        bool nul;
    } colonnes[] = {{"DATE_DIAGNOSTIC", false}, {"DATE_ENTREE_DASPA", false}, {"DATE_SORTIE_DASPA", true}};
    for (const auto &c : colonnes) {
        SCOPED_TRACE(std::string(c.colonne));
        // The table holds a single card, so the count is 1 when the column is null and 0 when it
        // has a value.
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_DASPA WHERE %1 IS NULL")
                                 .arg(QLatin1String(c.colonne)))
                      .toInt(),
                  c.nul ? 1 : 0);
    }
    TBulletinDASPA relu(kDaspaEleve);
    EXPECT_EQ(relu.GetDetail()->DATE_DIAGNOSTIC, diagnostic);
    EXPECT_EQ(relu.GetDetail()->DATE_ENTREE_DASPA, TDateTime::EncodeDate(2025, 9, 1));
    EXPECT_TRUE(relu.GetDetail()->DATE_SORTIE_DASPA.IsZero());
}

TEST_F(BulletinDaspa, LongTextsAreCutToTheirColumnsInTheCardAsInTheRow)
{
    // 800 characters, longer than both limits tested, 750 and 255. The accented letter comes last
    // and falls outside both cuts.
    const QString long800 = QString(799, QLatin1Char('a')) + QStringLiteral("é");
    TBulletinDASPA liste(kDaspaEleve);
    TDetailDASPA *c = liste.GetDetail();
    c->AVIS_CONSEIL_CLASSE = long800;
    c->NIVEAU_ETUDE_ATTRIBUE = long800;
    // A surrogate pair across the limit is kept whole or not at all.
    c->LANGUE1 = QString(254, QLatin1Char('x')) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("zz");
    // From here on c is the card in the list, the one whose texts must be cut like those of the
    // row.
    c = liste.Add(c);
    ASSERT_TRUE(liste.Save());
    EXPECT_EQ(c->AVIS_CONSEIL_CLASSE, long800.left(750));
    EXPECT_EQ(c->NIVEAU_ETUDE_ATTRIBUE, long800.left(255));
    // The limit of 255 counts characters, not UTF-16 units: 254 letters and the emoji make 255
    // characters but 256 units. Cutting at 255 units would leave half of the pair.
    EXPECT_EQ(c->LANGUE1, QString(254, QLatin1Char('x')) + QString::fromUcs4(U"\U0001F600"));
    TBulletinDASPA relu(kDaspaEleve);
    EXPECT_EQ(relu.GetDetail()->AVIS_CONSEIL_CLASSE, c->AVIS_CONSEIL_CLASSE);
    EXPECT_EQ(relu.GetDetail()->NIVEAU_ETUDE_ATTRIBUE, c->NIVEAU_ETUDE_ATTRIBUE);
    EXPECT_EQ(relu.GetDetail()->LANGUE1, c->LANGUE1);
}

// The shift is the card's start period minus the lowest period among its DASPA results. With
// periods 1, 2, 3 and a start of 2 it is +1, giving 2, 3, 4; with 2, 3, 4 and a start of 1 it is
// -1. A start of 0 moves nothing.
TEST_F(BulletinDaspa, RecaleCompetencesMovesThePupilsDaspaRowsByTheDifference)
{
    const struct
    {
        const char *name;
        std::vector<int> periodes; // the pupil's results of 2024 and 2025
        int depart;
        bool deplace;
        const char *attendu;
    } cases[] = {
        {"three periods moved one up", {1, 2, 3}, 2, true, "61:2024:2 61:2024:3 61:2025:4"},
        {"three periods moved one down", {2, 3, 4}, 1, true, "61:2024:1 61:2024:2 61:2025:3"},
        {"later periods follow at the same distance",
         {1, 2, 3, 4, 5},
         2,
         true,
         "61:2024:2 61:2024:3 61:2025:4 61:2025:5 61:2025:6"},
        {"start period already the lowest", {2, 3, 4}, 2, false, "61:2024:2 61:2024:3 61:2025:4"},
        {"no start period", {1, 2, 3}, 0, false, "61:2024:1 61:2024:2 61:2025:3"},
    };
    // The card places 2024 and 2025; the rows of 2022, period 0 and the
    // other pupil's are not DASPA rows of this card.
    const QString autres = QStringLiteral(" 61:2022:1 61:2024:0 62:2024:1");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name));
        ExecSql(QStringLiteral("DELETE FROM COMPETENCE_ELEVE"));
        ExecSql(QStringLiteral("DELETE FROM BULLETIN_DASPA"));
        DaspaCarte(kDaspaEleve, {{{2024, 2}, {2024, 3}, {2025, 1}, {2025, 2}, {2025, 3}}}, c.depart);
        // The first two in 2024, the others in 2025.
        for (int i = 0; i < int(c.periodes.size()); ++i)
            DaspaResultat(i + 1, kDaspaEleve, i < 2 ? 2024 : 2025, c.periodes[size_t(i)]);
        // These three rows must neither move nor count for the lowest period. In the case that
        // goes down from 2 to 1, the row 2022/1 would make the lowest period 1 already, and
        // nothing would move. Identifiers 50 to 52 keep them after the case's own rows in the
        // text.
        DaspaResultat(50, kDaspaEleve, 2022, 1);
        DaspaResultat(51, kDaspaEleve, 2024, 0);
        DaspaResultat(52, kDaspaAutreEleve, 2024, 1);
        TBulletinDASPA liste(kDaspaEleve);
        EXPECT_EQ(liste.RecaleCompetences(), c.deplace);
        EXPECT_EQ(DaspaResultats(), QString::fromLatin1(c.attendu) + autres);
    }
}

// A start of 2 against a lowest period of 1 shifts the rows by one: 1 to 2, 2 to 3, 3 to 4. The
// trigger refuses the new period 3, which is the second row's move.
TEST_F(BulletinDaspa, RecaleCompetencesIsAllOrNothing)
{
    DaspaCarte(kDaspaEleve, {{{2024, 1}, {2024, 2}, {2024, 3}}}, 2);
    DaspaResultat(1, kDaspaEleve, 2024, 1);
    DaspaResultat(2, kDaspaEleve, 2024, 2);
    DaspaResultat(3, kDaspaEleve, 2024, 3);
    const QString avant = DaspaResultats();
    // The second row's move fails, after the first one's.
    DaspaPanne();
    TBulletinDASPA liste(kDaspaEleve);
    EXPECT_THROW(liste.RecaleCompetences(), EDistributor);
    EXPECT_EQ(DaspaResultats(), avant);
    // The failed call must also close its transaction, or later work on the connection would land
    // inside it.
    EXPECT_FALSE(DataModule1->DBItm->InTransaction());
}

TEST_F(BulletinDaspa, DecisionsAreTheStudentsOfTheYearFoundByMoment)
{
    {
        // The two other rows each differ from the one wanted by a single key, the year or the
        // pupil, so a reading that forgot either filter would give a count of 2.
        const struct
        {
            int eleve;
            int annee;
            int moment;
            const char *texte;
        } lignes[] = {{kDaspaEleve, 2025, kMomentPhase2, "Passe en phase 3"},
                      {kDaspaEleve, 2024, kMomentPhase2, "Année précédente"},
                      {kDaspaAutreEleve, 2025, kMomentPhase2, "Autre élève"}};
        for (const auto &l : lignes) {
            TDecisionsEleve liste(l.eleve, l.annee);
            auto *d = new TDecisionEleve;
            d->TYPE_MOMENT = l.moment;
            d->COMMENTAIRE = QString::fromUtf8(l.texte);
            d->TYPE_PROLONGATION = kProlongationNon;
            liste.Add(d);
            ASSERT_TRUE(liste.Save());
        }
    }
    // Here the year comes from the pupil object; the global year, which drives the card's plan, is
    // not set.
    TEleve eleve(2025);
    eleve.ELEVE_ID = kDaspaEleve;
    TDecisionsEleve *decisions = eleve.GetDecisionsSpecialise();
    EXPECT_EQ(eleve.GetDecisionsSpecialise(), decisions);
    ASSERT_EQ(decisions->Count(), 1);
    ASSERT_NE(decisions->FindByMoment(kMomentPhase2), nullptr);
    EXPECT_EQ(decisions->FindByMoment(kMomentPhase2)->COMMENTAIRE, QStringLiteral("Passe en phase 3"));
    EXPECT_EQ(decisions->FindByMoment(kMomentPhase2)->TYPE_PROLONGATION, kProlongationNon);
    // A moment without a decision gives null, so callers have to test the result before using it.
    EXPECT_EQ(decisions->FindByMoment(kMomentPhase3), nullptr);

    // The texts are held to their columns, in the decision as in the row.
    auto *jury = new TDecisionEleve;
    jury->TYPE_MOMENT = kMomentPhase3;
    jury->COMMENTAIRE = QString(800, QLatin1Char('c'));
    jury->DECISION_QUALIFICATION = QString(300, QLatin1Char('q'));
    decisions->Add(jury);
    ASSERT_TRUE(decisions->Save());
    // The object passed to Add is itself shortened, so what the caller still holds agrees with the
    // row.
    EXPECT_EQ(jury->COMMENTAIRE.size(), TDecisionEleve::kLongueurCommentaire);
    EXPECT_EQ(jury->DECISION_QUALIFICATION.size(), TDecisionEleve::kLongueurDecisionQualification);
    TDecisionsEleve relues(kDaspaEleve, 2025);
    ASSERT_NE(relues.FindByMoment(kMomentPhase3), nullptr);
    EXPECT_EQ(relues.FindByMoment(kMomentPhase3)->COMMENTAIRE, jury->COMMENTAIRE);
    EXPECT_EQ(relues.FindByMoment(kMomentPhase3)->DECISION_QUALIFICATION, jury->DECISION_QUALIFICATION);
}

// Cards and results loaded for several pupils at once must behave like those each pupil reads
// alone, for reading, planning, refused saves, new rows and deletions.
TEST_F(BulletinDaspa, PrechargeDaspaFillsThePupilsCardsAsTheirOwnReadsAndSavesAgainstThem)
{
    constexpr int kTroisieme = 63;
    DaspaCarte(kDaspaEleve, {{{2024, 3}}});
    DaspaCarte(kTroisieme, {{{2024, 1}, {2024, 2}}}, 1);
    ExecSql(QStringLiteral(
                "UPDATE BULLETIN_DASPA SET LANGUE1 = 'Arabe', NIVEAU_ECRIT_SCRIPT = 1 WHERE ELEVE_ID = %1")
                .arg(kTroisieme));
    DaspaResultat(101, kDaspaEleve, 2024, 3);
    DaspaResultat(102, kTroisieme, 2024, 1);
    DaspaResultat(103, kTroisieme, 2024, 2);
    const int avant = GlobalParams.ANNEE;
    GlobalParams.ANNEE = 2025;
    {
        TEleve a(2024), sans(2024), c(2024);
        a.ELEVE_ID = kDaspaEleve;
        sans.ELEVE_ID = kDaspaAutreEleve;
        c.ELEVE_ID = kTroisieme;
        // A pupil listed twice is read once; one read already is left alone.
        TCompetencesEleve *dejaLues = c.GetCompetencesEleve();
        // The null entry must be skipped, and the first pupil appears twice.
        PrechargeDaspa({&a, &sans, nullptr, &c, &a});
        EXPECT_EQ(c.GetCompetencesEleve(), dejaLues);
        const struct
        {
            TEleve *eleve;
            const char *plan;
            int resultats;
        } cas[] = {
            // The plan of the year is placed and saved, as on a first use.
            {&a, "2024/3 2025/1 2025/2 2025/3 0/0 0/0 ", 1},
            {&sans, "0/0 0/0 0/0 0/0 0/0 0/0 ", 0},
            {&c, "2024/1 2024/2 2025/1 2025/2 2025/3 0/0 ", 2},
        };
        for (const auto &k : cas) {
            SCOPED_TRACE(k.eleve->ELEVE_ID);
            TBulletinDASPA *carte = k.eleve->GetBulletinDASPA();
            // A list read alone from the database serves as the reference. It shows the places of
            // 2025 too, since the preload has already saved them.
            TBulletinDASPA seule(k.eleve->ELEVE_ID);
            EXPECT_EQ(carte->Count(), seule.Count());
            EXPECT_EQ(DaspaPlanTexte(carte->GetDetail()->P), k.plan);
            EXPECT_EQ(DaspaPlanTexte(carte->GetDetail()->P), DaspaPlanTexte(seule.GetDetail()->P));
            EXPECT_EQ(carte->GetDetail()->LANGUE1, seule.GetDetail()->LANGUE1);
            EXPECT_EQ(carte->GetDetail()->Id, seule.GetDetail()->Id);
            EXPECT_EQ(k.eleve->GetCompetencesEleve()->Count(), k.resultats);
        }
        EXPECT_EQ(
            FirstValue(
                QStringLiteral("SELECT P4_ANNEE FROM BULLETIN_DASPA WHERE ELEVE_ID = %1").arg(kDaspaEleve))
                .toInt(),
            2025);

        // Another workstation changes the language meanwhile: the save is
        // refused as for a card read alone, and the next one writes only
        // our own change.
        ExecSql(
            QStringLiteral("UPDATE BULLETIN_DASPA SET LANGUE1 = 'Dari' WHERE ELEVE_ID = %1").arg(kTroisieme));
        TBulletinDASPA *carteC = c.GetBulletinDASPA();
        TDetailDASPA *detailC = carteC->GetDetail();
        detailC->NIVEAU_ECRIT_SCRIPT = 3;
        carteC->Add(detailC);
        EXPECT_THROW(carteC->Save(), EDistributor);
        // Still 1: the refused save wrote none of its change.
        EXPECT_EQ(
            FirstValue(QStringLiteral("SELECT NIVEAU_ECRIT_SCRIPT FROM BULLETIN_DASPA WHERE ELEVE_ID = %1")
                           .arg(kTroisieme))
                .toInt(),
            1);
        // After the refusal the card is fetched again and the change made a second time; the new
        // save then goes through.
        detailC = carteC->GetDetail();
        detailC->NIVEAU_ECRIT_SCRIPT = 3;
        carteC->Add(detailC);
        EXPECT_TRUE(carteC->Save());
        // The other workstation's language survives because the save leaves the columns we did not
        // change alone.
        EXPECT_EQ(
            FirstValue(
                QStringLiteral("SELECT LANGUE1 FROM BULLETIN_DASPA WHERE ELEVE_ID = %1").arg(kTroisieme))
                .toString(),
            QStringLiteral("Dari"));
        EXPECT_EQ(
            FirstValue(QStringLiteral("SELECT NIVEAU_ECRIT_SCRIPT FROM BULLETIN_DASPA WHERE ELEVE_ID = %1")
                           .arg(kTroisieme))
                .toInt(),
            3);
        // The card of the pupil who had none is a new row; his first result too,
        // and a result removed from a pupil's list is deleted.
        TBulletinDASPA *carteSans = sans.GetBulletinDASPA();
        TDetailDASPA *nouvelle = carteSans->Add(carteSans->GetDetail());
        nouvelle->LANGUE1 = QStringLiteral("Tigrinya");
        EXPECT_TRUE(carteSans->Save());
        TCompetencesEleve *resultatsA = a.GetCompetencesEleve();
        resultatsA->Delete(resultatsA->GetItem(0));
        EXPECT_TRUE(resultatsA->Save());
        // Neither pupil nor year is set on the new result. The final rows show 62 and 2024, so
        // both come from the list of the pupil it is added to.
        auto *r = new TCompetenceEleve;
        r->MATIERE_ID = 5;
        r->COMPETENCE_GENERALE_ID = 7;
        r->PERIODE_NUM = 1;
        TCompetencesEleve *resultatsSans = sans.GetCompetencesEleve();
        resultatsSans->Add(r);
        EXPECT_TRUE(resultatsSans->Save());
    }
    GlobalParams.ANNEE = avant;
    EXPECT_EQ(
        FirstValue(
            QStringLiteral("SELECT LANGUE1 FROM BULLETIN_DASPA WHERE ELEVE_ID = %1").arg(kDaspaAutreEleve))
            .toString(),
        QStringLiteral("Tigrinya"));
    // Three cards: the two stored at the start and the one created for the pupil who had none.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_DASPA")).toInt(), 3);
    // Sorted because the new result's identifier, and so its position in the text, is not fixed by
    // the test. Pupil 61 is absent since his one result was deleted.
    QStringList resultats = DaspaResultats().split(QLatin1Char(' '));
    resultats.sort();
    EXPECT_EQ(resultats.join(QLatin1Char(' ')), QStringLiteral("62:2024:1 63:2024:1 63:2024:2"));
}
