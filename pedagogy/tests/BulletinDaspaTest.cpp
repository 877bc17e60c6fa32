// The DASPA card's rules without a window: the links between DASPA periods
// and school periods with their labels, which period may be changed, the
// choice grids, the save that moves the competence results (and its
// refusal), the school periods of two class definitions and the absence
// flags.

#include "pedagogy/BulletinDaspa.h"

#include "core/TBaseClasse.h"
#include "model/evaluation/Class_BulletinDASPA.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/EcritureEleves.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

using namespace BulletinDaspa;

namespace {

TDateTime JourDaspa(int a, int m, int j)
{
    return TDateTime::FromDate(QDate(a, m, j));
}

// `n` school periods: 2023/1-3 then 2024/1-3, each a month long.
void PeriodesEcoleDaspa(TPeriodeDaspa (&p)[6], int n)
{
    // Entries from n on stay blank, which ends the list. Entry 4 becomes 2024, period 2, from 1 to
    // 28 October 2024.
    for (int i = 0; i < 6; ++i) {
        p[i] = TPeriodeDaspa();
        if (i >= n)
            continue;
        p[i].AnneeScolaire = 2023 + i / 3;
        p[i].Periode = i % 3 + 1;
        p[i].DateDebut = JourDaspa(2023 + i / 3, 9 + i % 3, 1);
        p[i].DateFin = JourDaspa(2023 + i / 3, 9 + i % 3, 28);
    }
}

// Writes the places as one string, so that a whole mapping is compared at once. A place whose
// Annee is 0 prints as "-".
QString PlanDaspa(const TDetailDASPA &c)
{
    QStringList s;
    for (const TPlaceDaspa &p : c.P)
        s << (p.Annee ? QStringLiteral("%1/%2").arg(p.Annee).arg(p.NumPeriode) : QStringLiteral("-"));
    return s.join(QLatin1Char(' '));
}

} // namespace

// LiePeriodes puts the chosen school period at the place of the start period, then both lists
// advance together. With start 3 and index 1, the third place takes 2023/2 and the sixth 2024/2,
// and 2024/3 finds no place left. When the school periods run out first, the remaining places are
// unlinked.
TEST(BulletinDaspaRegles, SchoolPeriodsAreLinkedFromTheStartPeriodOnAndLabelled)
{
    const struct
    {
        int depart;
        int index; // the chosen school period, -1 none
        int listees;
        const char *plan;
        // An unlinked place can be labelled in two ways. With start 2, index 3 and four periods
        // listed, the third and fourth places are both "-", but the third shows blank dates and
        // the fourth "hors école".
        const char *libelles; // "h" hors école, "d" with the dates of that entry, "v" empty dates
    } cas[] = {
        // Start period 3, second school period of six.
        {3, 1, 6, "- - 2023/2 2023/3 2024/1 2024/2", "h h d1 d2 d3 d4"},
        // Start period 1, fifth of six: the walk stays on the last one.
        {1, 4, 6, "2024/2 2024/3 - - - -", "d4 d5 h h h h"},
        // Four listed, the walk starting at the fourth.
        {2, 3, 4, "- 2024/1 - - - -", "h d3 v h h h"},
        // No school period chosen, or no start period: nothing linked.
        {2, -1, 6, "- - - - - -", "h v h h h h"},
        {0, 2, 6, "- - - - - -", "v h h h h h"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.depart).arg(c.index).arg(c.listees).toStdString());
        TPeriodeDaspa periodes[6];
        PeriodesEcoleDaspa(periodes, c.listees);
        TDetailDASPA carte;
        carte.NUM_PERIODE_DEPART = c.depart;
        // A year that no school period has: if LiePeriodes left the sixth place alone, or returned
        // early without a start or a choice, PlanDaspa would print 1999/1.
        carte.P[5] = {1999, 1}; // unlinked by every mapping
        LiePeriodes(carte, periodes, c.index, NombrePeriodesEcole(periodes));
        EXPECT_EQ(PlanDaspa(carte), QString::fromLatin1(c.plan));
        EXPECT_EQ(IndexPeriodeEcole(carte, periodes), c.depart > 0 && c.index >= 0 ? c.index : -1);

        const QStringList libelles = LibellesPeriodesDaspa(carte, periodes);
        const QStringList attendus = QString::fromLatin1(c.libelles).split(QLatin1Char(' '));
        ASSERT_EQ(libelles.size(), 6);
        for (int n = 0; n < 6; ++n) {
            const QString debut = QStringLiteral("Période DASPA ") + QString::number(n + 1);
            const QString &a = attendus[n];
            if (a == QLatin1String("h")) {
                EXPECT_EQ(libelles[n], debut + QStringLiteral(" (hors école)"));
            } else if (a == QLatin1String("v")) {
                EXPECT_EQ(libelles[n], debut + QStringLiteral(" (  au  )"));
            } else {
                // The digit after "d" is an index into periodes: "d4" is entry 4, so the label
                // ends in " ( 01/10/2024 au 28/10/2024 )".
                const TPeriodeDaspa &e = periodes[a.mid(1).toInt()];
                EXPECT_EQ(libelles[n], debut + QStringLiteral(" ( ") +
                                           e.DateDebut.ToDate().toString("dd/MM/yyyy") +
                                           QStringLiteral(" au ") +
                                           e.DateFin.ToDate().toString("dd/MM/yyyy") + QStringLiteral(" )"));
            }
        }
    }
}

TEST(BulletinDaspaRegles, SchoolPeriodItemsAndTheTwoWarnings)
{
    TPeriodeDaspa periodes[6];
    PeriodesEcoleDaspa(periodes, 2);
    EXPECT_EQ(LibellesPeriodesEcole(periodes),
              QStringList({QStringLiteral("du 1 septembre 2023 au 28 septembre 2023"),
                           QStringLiteral("du 1 octobre 2023 au 28 octobre 2023")}));

    TDetailDASPA carte;
    // The three checks build on each other: no start period gives the first warning, start 2 with
    // its place unlinked the second, and linking 2023/1 to P[1] removes it.
    EXPECT_EQ(AvertissementPeriode(carte),
              QStringLiteral("Veuillez indiquer la période d'évaluation initiale de l'élève dans l'onglet "
                             "\"Parcours DASPA\""));
    carte.NUM_PERIODE_DEPART = 2;
    EXPECT_EQ(AvertissementPeriode(carte),
              QStringLiteral("Veuillez préciser les dates de la période d'évaluation initiale dans l'onglet "
                             "\"Parcours DASPA\""));
    LiePeriodes(carte, periodes, 0, 2);
    EXPECT_EQ(AvertissementPeriode(carte), QString());
}

TEST(BulletinDaspaRegles, APeriodIsEditableFromTheStartOnInTheDisplayedYear)
{
    TDetailDASPA carte;
    // The start period counts from 1 and the index from 0, so start 2 means P[1]. P[1] reaches the
    // start but lies in 2023, P[0] lies in 2024 but before the start, and P[4] is blank; P[2] and
    // P[3] meet both conditions.
    carte.NUM_PERIODE_DEPART = 2;
    carte.P[1] = {2023, 3};
    carte.P[2] = {2024, 1};
    carte.P[3] = {2024, 2};
    carte.P[0] = {2024, 3}; // before the start period
    const struct
    {
        const TDetailDASPA *carte;
        int index;
        bool editable;
    } cas[] = {
        {nullptr, 2, false}, {&carte, 0, false}, {&carte, 1, false},  {&carte, 2, true},
        {&carte, 3, true},   {&carte, 4, false}, {&carte, -1, false}, {&carte, 6, false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(IsPeriodEditable(c.carte, c.index, 2024), c.editable);
    }
    // Without a start period the answer is true even for index -1, so a true result does not prove
    // that the index lies inside P.
    TDetailDASPA sansDepart;
    EXPECT_TRUE(IsPeriodEditable(&sansDepart, -1, 2024));
}

TEST(BulletinDaspaRegles, AChoiceRowChecksOneCellAndUnchecksItAgain)
{
    // Columns count from 1, and the level is the column holding the "1", or 0 for an empty row.
    // From {"", "1", ""}, column 3 moves the mark and gives level 3, while column 2 removes it and
    // gives 0. Column 0 changes nothing.
    const struct
    {
        QStringList avant;
        int colonne;
        QStringList apres;
        int niveau;
    } cas[] = {
        {{"", "", ""}, 2, {"", "1", ""}, 2}, {{"", "1", ""}, 3, {"", "", "1"}, 3},
        {{"", "1", ""}, 2, {"", "", ""}, 0}, {{"1", "", "", "", "", ""}, 6, {"", "", "", "", "", "1"}, 6},
        {{"", "", ""}, 0, {"", "", ""}, 0},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.colonne);
        const QStringList ligne = ToggleChoice(c.avant, c.colonne);
        EXPECT_EQ(ligne, c.apres);
        EXPECT_EQ(GetChoice(ligne), c.niveau);
        EXPECT_EQ(SetChoice(c.niveau, ligne.size()), c.apres);
    }
}

TEST(BulletinDaspaRegles, AbsenceAndLatenessFlagBoundaries)
{
    // The middle band includes both its limits: absences from 10 to 20, latenesses from 3 to 5.
    // Each row expects exactly one flag to be set.
    const struct
    {
        int n;
        bool retards;
        bool moins, entre, plus;
    } cas[] = {
        {0, false, true, false, false},  {9, false, true, false, false},  {10, false, false, true, false},
        {20, false, false, true, false}, {21, false, false, false, true}, {2, true, true, false, false},
        {3, true, false, true, false},   {5, true, false, true, false},   {6, true, false, false, true},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.n);
        const TDrapeaux d = c.retards ? DrapeauxRetards(c.n) : DrapeauxAbsences(c.n);
        EXPECT_EQ(d.Moins, c.moins);
        EXPECT_EQ(d.Entre, c.entre);
        EXPECT_EQ(d.Plus, c.plus);
    }
}

namespace {

constexpr int kEleveCarteDaspa = 71;
constexpr int kAutreEleveCarteDaspa = 72;

class CarteDaspa : public ::testing::Test
{
protected:
    CarteDaspa()
    {
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
    }

    // The id also fills COMPETENCE_GENERALE_ID, as %1 stands twice in the statement, so the rows
    // belong to different competences and a shift of periods cannot make two of them alike.
    static void Resultat(int id, int eleve, int periode)
    {
        ExecSql(QStringLiteral(
                    "INSERT INTO COMPETENCE_ELEVE (COMPETENCE_ELEVE_ID, ELEVE_ID, ANNEE_SCOLAIRE, "
                    "MATIERE_ID, COMPETENCE_GENERALE_ID, PERIODE_NUM, RESULTAT) VALUES (%1, %2, 2024, 5, "
                    "%1, %3, '4')")
                    .arg(id)
                    .arg(eleve)
                    .arg(periode));
    }

    // Reads the table and not the model. The order is by id, so each number keeps the position of
    // its result when "2 3 5" becomes "3 4 6".
    static QString Periodes(int eleve)
    {
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("SELECT PERIODE_NUM FROM COMPETENCE_ELEVE WHERE ELEVE_ID = :iEleve ORDER BY "
                           "COMPETENCE_ELEVE_ID"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
        q.Open();
        QStringList s;
        for (; !q.Eof(); q.Next())
            s << q.Fields(0).AsString();
        return s.join(QLatin1Char(' '));
    }

    static int Depart(int eleve)
    {
        return FirstValue(QStringLiteral("SELECT NUM_PERIODE_DEPART FROM BULLETIN_DASPA WHERE ELEVE_ID = %1")
                              .arg(eleve))
            .toInt();
    }

    std::unique_ptr<TestDataModule> env;
};

} // namespace

TEST_F(CarteDaspa, TheFirstSaveCreatesTheCardAndMovesNothing)
{
    Resultat(1, kEleveCarteDaspa, 1);
    TBulletinDASPA bulletin(kEleveCarteDaspa);
    // v is a copy: the bulletin keeps the former start period while v carries the new one, and the
    // shift is the difference between them. Editing through the pointer would make them equal.
    TDetailDASPA v = *bulletin.GetDetail();
    v.NUM_PERIODE_DEPART = 3;
    v.LANGUE1 = QStringLiteral("Arabe");
    v.DATE_DIAGNOSTIC = JourDaspa(2024, 9, 16);
    // False means that no result moved: there was no former start period to measure a difference
    // from.
    EXPECT_FALSE(EnregistreCarte(bulletin, v));
    EXPECT_EQ(bulletin.Count(), 1);
    EXPECT_EQ(Depart(kEleveCarteDaspa), 3);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT LANGUE1 FROM BULLETIN_DASPA")).toString(),
              QStringLiteral("Arabe"));
    EXPECT_EQ(Periodes(kEleveCarteDaspa), QStringLiteral("1"));
    // The next save updates the same row.
    v = *bulletin.GetDetail();
    v.LANGUE1 = QStringLiteral("Tigrinya");
    EnregistreCarte(bulletin, v);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_DASPA")).toInt(), 1);
}

// The shift is the new start minus the old one, applied to all of the pupil's results or to none.
// From 2 to 4, the results in 2 and 3 would fit, but 5 would not, so the whole save is refused.
TEST_F(CarteDaspa, ResultsMoveOnlyWhenTheStartPeriodMovesAndNeverOutOfOneToSix)
{
    const struct
    {
        int depart;
        int nouveau;
        const char *apres; // nullptr: refused
    } cas[] = {
        {2, 2, "2 3 5"},                  // the same start: nothing moves
        {2, 3, "3 4 6"},                  // by the difference
        {2, 1, "1 2 4"}, {2, 4, nullptr}, // 5 would become 7
        {3, 1, nullptr},                  // 2 would become 0
        {2, 0, "2 3 5"},                  // no start period: the numbers stay
        {0, 3, "2 3 5"},
    };
    int id = 10;
    for (const auto &c : cas) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(c.depart).arg(c.nouveau).toStdString());
        ExecSql(QStringLiteral("DELETE FROM COMPETENCE_ELEVE"));
        ExecSql(QStringLiteral("DELETE FROM BULLETIN_DASPA"));
        for (int p : {2, 3, 5})
            Resultat(++id, kEleveCarteDaspa, p);
        // Another pupil at 6, where a shift of +1 applied without regard to the pupil would show
        // as 7.
        Resultat(++id, kAutreEleveCarteDaspa, 6);
        TBulletinDASPA bulletin(kEleveCarteDaspa);
        TDetailDASPA v = *bulletin.GetDetail();
        v.NUM_PERIODE_DEPART = c.depart;
        // This save stores the old start and, with none before it, leaves the results at 2, 3 and
        // 5. The second save is the one under test.
        EnregistreCarte(bulletin, v);
        v = *bulletin.GetDetail();
        v.NUM_PERIODE_DEPART = c.nouveau;
        v.LANGUE1 = QStringLiteral("Dari");
        if (c.apres) {
            EXPECT_EQ(EnregistreCarte(bulletin, v), QString::fromLatin1(c.apres) != QLatin1String("2 3 5"));
            EXPECT_EQ(Periodes(kEleveCarteDaspa), QString::fromLatin1(c.apres));
            EXPECT_EQ(Depart(kEleveCarteDaspa), c.nouveau);
        } else {
            EXPECT_THROW(EnregistreCarte(bulletin, v), ERecalageRefuse);
            EXPECT_EQ(Periodes(kEleveCarteDaspa), QStringLiteral("2 3 5"));
            // Nothing written, and the card still holds what is stored.
            EXPECT_EQ(Depart(kEleveCarteDaspa), c.depart);
            // Had the card taken v over before the refusal, the next save would measure its shift
            // from a start period that was never stored.
            EXPECT_EQ(bulletin.GetDetail()->NUM_PERIODE_DEPART, c.depart);
            EXPECT_TRUE(bulletin.GetDetail()->LANGUE1.isEmpty());
        }
        EXPECT_EQ(Periodes(kAutreEleveCarteDaspa), QStringLiteral("6"));
    }
}
