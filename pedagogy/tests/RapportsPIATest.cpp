// The PIA reports' data trees and the copy of last year's PIA.

#include "pedagogy/RapportsPIA.h"

#include "core/GlobalRecords.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_CompetencesEngagements.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/tests/FixtureRapportsPIA.h"
#include "pedagogy/tests/FixtureRemediations.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QSettings>

#include <gtest/gtest.h>

using namespace BulletinsBuilder;
using namespace RapportsPIA;

using namespace FixtureRapportsPIA;

namespace {

// Takes one field from each sibling node and keeps the tree's order, so the comparisons below
// check both the names and their sequence.
QStringList Noms(const QList<TNoeudRapport> &noeuds, const char *champ)
{
    QStringList noms;
    for (const auto &n : noeuds)
        noms << n.Valeur(QString::fromLatin1(champ));
    return noms;
}

} // namespace

// The tree has three levels: subject, then period, then competence. A period appears under a
// subject only when a not acquired code was found there, which is why French has one period here
// and mathematics two.
TEST_F(RapportsPIAFixture, CommitmentReportListsEachNotAcquiredCodeWithItsCommitments)
{
    // Has to come before EvalueRap, which writes the pupil's codes; after that call the tree is no
    // longer empty.
    EXPECT_TRUE(BuildCommitmentReport(eleve, ecole.get(), 3).isEmpty()) << "no code, no page";
    EvalueRap();
    const QList<TNoeudRapport> arbre = BuildCommitmentReport(eleve, ecole.get(), 3);
    // A fatal assertion, because arbre[0] and arbre[1] are indexed below without any further size
    // check.
    ASSERT_EQ(arbre.size(), 2);
    EXPECT_EQ(Noms(arbre, "NomMatiere"),
              QStringList({QStringLiteral("Français"), QStringLiteral("Mathématique")}));

    const TNoeudRapport &francais = arbre[0];
    ASSERT_EQ(Noms(francais.Enfants, "NomPeriode"), QStringList{QStringLiteral("Période 1")});
    ASSERT_EQ(francais.Enfants[0].Enfants.size(), 1);
    const TNoeudRapport &lire = francais.Enfants[0].Enfants[0];
    EXPECT_EQ(lire.Valeur(QStringLiteral("NomCompetence")), QStringLiteral("Lire"));
    // The two commitments of one code come back as a single value joined by a line break, in the
    // order they were entered.
    EXPECT_EQ(lire.Valeur(QStringLiteral("Engagement")), QStringLiteral("Je lis\nJe relis"));
    // The sentence depends on the number of commitments: the plural form here for two, the
    // singular form for Calculer below, and a sentence of its own when there is none.
    EXPECT_EQ(lire.Valeur(QStringLiteral("PhraseCompl")),
              eleve->PRENOM + QStringLiteral(" a pris les engagements suivants:"));

    const TNoeudRapport &math = arbre[1];
    ASSERT_EQ(Noms(math.Enfants, "NomPeriode"),
              QStringList({QStringLiteral("Période 1"), QStringLiteral("Période 2")}));
    // A not acquired code without commitments still gets its node; the sentence says that none was
    // defined.
    EXPECT_EQ(Noms(math.Enfants[0].Enfants, "PhraseCompl"),
              QStringList{QStringLiteral("aucun engagement n'a été defini.")});
    // value(0) gives a default node if the list is empty, so a missing competence fails the
    // expectations below instead of reading out of range. The const reference keeps that returned
    // copy alive to the end of the test.
    const TNoeudRapport &calculer = math.Enfants[1].Enfants.value(0);
    EXPECT_EQ(calculer.Valeur(QStringLiteral("NomCompetence")), QStringLiteral("Calculer"));
    EXPECT_EQ(calculer.Valeur(QStringLiteral("Engagement")), QStringLiteral("Je compte"));
    EXPECT_EQ(calculer.Valeur(QStringLiteral("PhraseCompl")),
              eleve->PRENOM + QStringLiteral(" a pris l'engagement suivant:"));

    // Periods beyond the year's PIA periods are not read.
    EXPECT_EQ(BuildCommitmentReport(eleve, ecole.get(), 1)[1].Enfants.size(), 1);
}

// Both forms of the summary show one line per competence, whatever the number of periods coded.
// French Lire is in the not acquired report for period 1, yet stands here as A because a later
// code replaces it.
TEST_F(RapportsPIAFixture, SummariesTakeTheLatestCodeOfEachCompetence)
{
    EXPECT_TRUE(ArbreRecapitulatif(eleve, ecole.get(), true).isEmpty());
    EvalueRap();
    const struct
    {
        // False gives the short form with the acquired and not acquired columns; true adds the
        // column for work in progress. Ecrire, coded CA, has no place in the short form and drops
        // out of it, while the complete form lists it.
        bool complet;
        QStringList francais; // Competence:Acquis[/EnCours]/NonAcquis
        QStringList math;
    } cas[] = {
        {false, {QStringLiteral("Lire:A/")}, {QStringLiteral("Calculer:/NA"), QStringLiteral("Lire:/NA")}},
        {true,
         {QStringLiteral("Lire:A//"), QStringLiteral("Ecrire:/CA/")},
         {QStringLiteral("Calculer://NA"), QStringLiteral("Lire://NA")}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.complet ? "complet" : "acquis");
        const QList<TNoeudRapport> arbre = ArbreRecapitulatif(eleve, ecole.get(), c.complet);
        // The pupil is the single root and carries his identity fields; subjects are his children
        // and competences his grandchildren.
        ASSERT_EQ(arbre.size(), 1);
        EXPECT_EQ(arbre[0].Valeur(QStringLiteral("NomEleve")), eleve->GetNomPrenom());
        EXPECT_FALSE(arbre[0].Valeur(QStringLiteral("DateNaissance")).isEmpty());
        ASSERT_EQ(Noms(arbre[0].Enfants, "NomMatiere"),
                  QStringList({QStringLiteral("Français"), QStringLiteral("Mathématique")}));
        for (int m = 0; m < 2; ++m) {
            QStringList lignes;
            for (const auto &n : arbre[0].Enfants[m].Enfants) {
                // Flattens a line to one string with a slash between columns, so that an empty
                // column stays visible. In the complete form Ecrire becomes "Ecrire:" + "" + "/CA"
                // + "/" = "Ecrire:/CA/".
                QString l = n.Valeur(QStringLiteral("Competence")) + QLatin1Char(':') +
                            n.Valeur(QStringLiteral("Acquis"));
                // EnCours is read only for the complete form, so short lines hold one slash and
                // complete lines two, matching the expected strings.
                if (c.complet)
                    l += QLatin1Char('/') + n.Valeur(QStringLiteral("EnCours"));
                l += QLatin1Char('/') + n.Valeur(QStringLiteral("NonAcquis"));
                lignes << l;
            }
            EXPECT_EQ(lignes, m == 0 ? c.francais : c.math);
        }
    }
}

// Unlike the summaries, the grid does not look for the latest code: it marks what was coded in the
// period asked for. Mathematics Lire is NA in period 1 and blank in period 2, although no newer
// code replaces it in the summary.
TEST_F(RapportsPIAFixture, PeriodicGridMarksTheChosenPeriodOnlyAndGreysForeignSubjects)
{
    EvalueRap();
    const struct
    {
        int periode;
        // Changes the mark, not the choice of cells: in period 2 Calculer shows NA when false and
        // X when true.
        bool aTravailler;
        // Outer lists are rows, inner lists columns. "N" means that the competence does not belong
        // to that subject, a blank that it does but has no mark. Sport has none of the four
        // competences, so its column is N throughout.
        QList<QStringList> cellules; // Titre, Lire, Ecrire, Calculer x French, maths, sport
    } cas[] = {
        {1, false, {{" ", "N", "N"}, {"NA", "NA", "N"}, {" ", "N", "N"}, {"N", " ", "N"}}},
        {2, false, {{" ", "N", "N"}, {" ", " ", "N"}, {" ", "N", "N"}, {"N", "NA", "N"}}},
        {2, true, {{" ", "N", "N"}, {" ", " ", "N"}, {" ", "N", "N"}, {"N", "X", "N"}}},
        {3, true, {{" ", "N", "N"}, {" ", " ", "N"}, {" ", "N", "N"}, {"N", " ", "N"}}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(QStringLiteral("période %1 %2").arg(c.periode).arg(c.aTravailler).toStdString());
        // Without a codes argument the grid uses the pupil's own codes; this result is the
        // reference for the second call below.
        const TGrillePeriodique g = FillPeriodicGrid(eleve, ecole.get(), c.periode, c.aTravailler);
        EXPECT_EQ(g.Colonnes, QStringList({QStringLiteral("Français"), QStringLiteral("Mathématique"),
                                           QStringLiteral("Sport")}));
        // Rows follow the order in which competences are first met going through the columns:
        // French brings Titre, Lire and Ecrire, then mathematics adds Calculer. Lire, shared by
        // both subjects, is not repeated.
        EXPECT_EQ(g.Competences, QStringList({QStringLiteral("Titre"), QStringLiteral("Lire"),
                                              QStringLiteral("Ecrire"), QStringLiteral("Calculer")}));
        EXPECT_EQ(g.Cellules, c.cellules);
        // The same grid from the period's codes read at once.
        const TCodesPeriodePIA codes(kAnneeRap, c.periode);
        EXPECT_EQ(FillPeriodicGrid(eleve, ecole.get(), c.periode, c.aTravailler, &codes).Cellules,
                  c.cellules);
    }
    EXPECT_EQ(NomRapportPeriodique(false), QStringLiteral("Compétences non acquises"));
    EXPECT_EQ(NomRapportPeriodique(true), QStringLiteral("Compétences à travailler"));
}

// The period's codes read at once mark what the pupil's own codes mark: a
// code only "NA" as written, not in other case nor padded.
TEST_F(RapportsPIAFixture, PeriodicGridFromTheReadCodesMarksOnlyCodesNA)
{
    EvalueRap();
    // Three codes in the same period: lower case, padded with a space, and exact. Only the last
    // may be marked, so the two near misses must leave blank cells in both ways of reading.
    InsereEvalRap(7, premier.eleveId, kAnneeRap, 3, kFrancaisRap, kLire, "na");
    InsereEvalRap(8, premier.eleveId, kAnneeRap, 3, kMathRap, kLire, "NA ");
    InsereEvalRap(9, premier.eleveId, kAnneeRap, 3, kMathRap, kCalculer, "NA");
    // The rows above went straight into the table, past the pupil object. Dropping his PIA cache
    // makes the next grid read them; codes cached earlier would lack them.
    eleve->Cache.Release(TCacheEleve::PIA);
    // The Lire row stays blank for French ("na") and mathematics ("NA "); Calculer carries the one
    // mark.
    const QList<QStringList> attendu{{" ", "N", "N"}, {" ", " ", "N"}, {" ", "N", "N"}, {"N", "NA", "N"}};
    EXPECT_EQ(FillPeriodicGrid(eleve, ecole.get(), 3, false).Cellules, attendu);
    // Created after the inserts, so that the bulk reading sees the same rows as the pupil's own
    // codes.
    const TCodesPeriodePIA codes(kAnneeRap, 3);
    EXPECT_EQ(FillPeriodicGrid(eleve, ecole.get(), 3, false, &codes).Cellules, attendu);
    // Codes of another period are not taken for this one.
    EXPECT_EQ(FillPeriodicGrid(eleve, ecole.get(), 2, false, &codes).Cellules,
              FillPeriodicGrid(eleve, ecole.get(), 2, false).Cellules);
}

TEST_F(RapportsPIAFixture, ProgressOnlyForSeveralPupils)
{
    QList<TEleve *> tous;
    // Keeps the first three pupils that the opened school can resolve; identifiers it returns null
    // for are passed over.
    for (int id : std::as_const(school.studentIds))
        if (TEleve *e = ecole->GetEleveById(id); e && tous.size() < 3)
            tous << e;
    ASSERT_EQ(tous.size(), 3);
    // One pupil and several pupils take different paths: the work is done in both cases, but
    // progress is reported only in the second.
    for (int n : {1, 3}) {
        QStringList appels;
        int traites = 0;
        // The first callback receives a zero-based index, the last index and the pupil's name, so
        // three pupils count from 0/2 to 2/2. The second does the work for one pupil.
        PourChaqueEleve(
            tous.mid(0, n),
            [&](int i, int dernier, const QString &nom) {
                // The name is substituted last, so a percent sign followed by a digit in it could
                // not be taken for a placeholder.
                appels << QStringLiteral("%1/%2 %3").arg(i).arg(dernier).arg(nom);
            },
            [&](TEleve *) { ++traites; });
        EXPECT_EQ(traites, n);
        if (n == 1)
            EXPECT_TRUE(appels.isEmpty());
        else
            EXPECT_EQ(appels, QStringList({QStringLiteral("0/2 ") + tous[0]->GetNomPrenom(),
                                           QStringLiteral("1/2 ") + tous[1]->GetNomPrenom(),
                                           QStringLiteral("2/2 ") + tous[2]->GetNomPrenom()}));
    }
}

// Each pupil's columns read together for many grids are the ones his own
// card gives: its lowest stored period (not always the first), the lines in
// the class subjects' order, the pupil's first card of his definition, a
// line of a class subject that is not the card's left out. A pupil whose card
// is in memory, or who has none, is left to his card.
TEST_F(RapportsPIAFixture, GridColumnsReadTogetherAreThoseOfEachPupilsCard)
{
    EvalueRap();
    // Selects the class subjects of one year, class and grid. The update below mirrors their
    // positions: with 1, 2 and 3, 4 - POS gives 3, 2 and 1. Column order then differs from the
    // fixture's, so a reader that ignored POS would be noticed.
    const QString grille = QStringLiteral("ANNEESCOLAIRE = %1 AND CODEETUDE = '%2' AND CODEGRILLE = '%3'")
                               .arg(kAnneeRap)
                               .arg(premier.classe, premier.grille);
    // Sport first, mathematics, then French.
    ExecSql(QStringLiteral("UPDATE MATIERES_CLASSES SET POS = 4 - POS WHERE ") + grille);
    // The place in this list is the case number used in the rest of the test: 0 is the fixture's
    // carded pupil, 1 to 6 are the pupils prepared below.
    QList<int> ids{premier.eleveId};
    TQueryInternal autres;
    autres.SQL().Add(
        QStringLiteral("SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = :iAnnee AND DATE_SORTIE "
                       "IS NULL AND ELEVE_ID <> :iEleve ORDER BY ELEVE_ID"));
    autres.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kAnneeRap);
    autres.ParamByName(QStringLiteral("iEleve")).SetAsInteger(premier.eleveId);
    autres.Open();
    for (; !autres.Eof() && ids.size() < 7; autres.Next())
        ids << autres.Fields(0).AsInteger();
    // The cases address pupils by fixed index up to 6, so fewer than seven would make the later
    // accesses invalid.
    ASSERT_EQ(ids.size(), 7);
    QStringList liste;
    for (int id : ids.mid(1))
        liste << QString::number(id);
    // Moves the six others into the first pupil's class and grid, so that the same class subjects
    // apply to all seven. This is done before the school is opened, which then loads them with
    // their new class.
    ExecSql(
        QStringLiteral("UPDATE ETUDES SET CLASSE_CODE = '%1', GRILLE_CODE = '%2' WHERE ANNEE_SCOLAIRE = %3 "
                       "AND ELEVE_ID IN (%4)")
            .arg(premier.classe, premier.grille)
            .arg(kAnneeRap)
            .arg(liste.join(QLatin1Char(','))));
    // The pupils collected below are plain pointers obtained from this school and are not deleted
    // here; it has to stay open as long as they are used.
    std::unique_ptr<TEcole> ouverte = FixtureRemediations::OuvreEcole(kAnneeRap);
    QList<TEleve *> eleves;
    for (int id : std::as_const(ids)) {
        TEleve *e = ouverte->GetEleveById(id);
        ASSERT_TRUE(e);
        eleves << e;
    }
    // Pupils 1 to 5 get a card and pupil 6 stays without. Releasing the cards matters twice: the
    // SQL changes below would not reach a card held in memory, and a card in memory would take the
    // pupil out of the bulk reading.
    for (int i = 1; i < 6; ++i) {
        ASSERT_TRUE(eleves[i]->CreeBulletin());
        eleves[i]->ReleaseBulletins();
    }
    // Finds the card by pupil alone, without an order. This is clear-cut while he has a single
    // card, so pupil 4's identifier is taken before his second card is inserted.
    auto carte = [&](int i) {
        return FirstValue(
                   QStringLiteral("SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = %1").arg(ids[i]))
            .toInt();
    };
    // 1: no first period, no sport in the second.
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND (PERIODE_NUM = 1 OR "
                           "MATIEREID = %2)")
                .arg(carte(1))
                .arg(kSportRap));
    // With the period row gone as well, period 2 is the lowest one stored for this pupil. His
    // columns come from there, and having lost sport they are mathematics and French.
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID = %1 AND PERIODE_NUM = 1")
                .arg(carte(1)));
    // 2: no period at all; 3: a first period without lines.
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1").arg(carte(2)));
    // Nothing is left under this card, yet the card itself remains: the pupil counts as read, with
    // no columns, unlike pupil 6 who has no card.
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID = %1").arg(carte(2)));
    // Only the lines go; the period row stays. Period 1 is therefore still the lowest and gives no
    // columns, even though later periods have lines.
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND PERIODE_NUM = 1")
                .arg(carte(3)));
    // 4: a line of another grid's class subject on his card, and a later card
    // of the same definition with sport only.
    const int premiere = carte(4);
    // 99999 stands for a subject outside this grid's class subjects. The expected columns for
    // pupil 4 are the usual three, so the extra line must be ignored.
    ExecSql(QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID) VALUES "
                           "(%1, 1, 99999)")
                .arg(premiere));
    // A higher identifier makes this the later card of the two.
    const int seconde = premiere + 1000;
    // Copies pupil, year and definition from the first card, so only the identifier tells the two
    // apart.
    ExecSql(
        QStringLiteral("INSERT INTO BULLETIN_ELEVE (BULLETINID, ELEVEID, ANNEESCOLAIRE, BULLETINCLASSEID) "
                       "SELECT %1, ELEVEID, ANNEESCOLAIRE, BULLETINCLASSEID FROM BULLETIN_ELEVE WHERE "
                       "BULLETINID = %2")
            .arg(seconde)
            .arg(premiere));
    ExecSql(QStringLiteral("INSERT INTO BULLETIN_ELEVE_PERIODE (BULLETINID, PERIODE_NUM, COTETOTALE) VALUES "
                           "(%1, 1, 0)")
                .arg(seconde));
    // Sport alone makes a wrong choice visible: taking this card would give one column instead of
    // three.
    ExecSql(QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID) VALUES "
                           "(%1, 1, %2)")
                .arg(seconde)
                .arg(kSportRap));
    // 5: his card in memory; 6: no card.
    ASSERT_TRUE(eleves[5]->GetBulletin());

    const QStringList tout{QStringLiteral("Sport"), QStringLiteral("Mathématique"),
                           QStringLiteral("Français")};
    const struct
    {
        // Tells whether the bulk reading returns lines for the pupil at all. Pupils 2 and 3 expect
        // a non-null but empty result, whereas null for 5 and 6 means that the grid must turn to
        // the card.
        bool lu;
        QStringList colonnes;
    } cas[] = {
        {true, tout}, {true, {QStringLiteral("Mathématique"), QStringLiteral("Français")}},
        {true, {}},   {true, {}},
        {true, tout}, {false, tout},
        {false, {}},
    };
    const TCodesPeriodePIA codes(kAnneeRap, 1);
    // Built after the table changes and while pupil 5's card is in memory, since both decide what
    // it holds for each pupil.
    const TColonnesGrillesPIA colonnes(eleves);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(colonnes.Lignes(eleves[i]) != nullptr, cas[i].lu);
        // Without a card there is no grid to compare; for pupil 6 the null result above is the
        // whole check.
        if (i == 6)
            continue;
        // For pupil 5 the columns object has no lines, so this call also covers the fallback to
        // the card in memory.
        const TGrillePeriodique lue = FillPeriodicGrid(eleves[i], ouverte.get(), 1, false, &codes, &colonnes);
        EXPECT_EQ(lue.Colonnes, cas[i].colonnes);
        // Frees what the first grid may have left on the pupil, so that the second one starts from
        // the stored card. Pupil 5 is spared because his loaded card is the very case under test.
        if (i != 5)
            LibereEleve(eleves[i], nullptr);
        // Leaving out the columns argument forces the path through the pupil's card, the reference
        // for titles, rows and cells.
        const TGrillePeriodique parCarte = FillPeriodicGrid(eleves[i], ouverte.get(), 1, false, &codes);
        EXPECT_EQ(lue.Colonnes, parCarte.Colonnes);
        EXPECT_EQ(lue.Competences, parCarte.Competences);
        EXPECT_EQ(lue.Cellules, parCarte.Cellules);
    }
    // The first pupil's codes, in his columns' order: Calculer, Lire, Titre,
    // Ecrire by sport, mathematics, French.
    EXPECT_EQ(FillPeriodicGrid(eleves[0], ouverte.get(), 1, false, &codes, &colonnes).Cellules,
              QList<QStringList>({{"N", " ", "N"}, {"N", "NA", "NA"}, {"N", "N", " "}, {"N", "N", " "}}));
}

// Zero takes the singular, as French does, and the plural starts at 2. The button names the year
// before the one given: 2024 yields 2023-2024.
TEST(RecopiePIATextes, CountWordsButtonAndSchools)
{
    const struct
    {
        int n;
        const char *texte;
    } cas[] = {{0, "0 compétence recopiée."},
               {1, "1 compétence recopiée."},
               {2, "2 compétences recopiées."},
               {15, "15 compétences recopiées."}};
    for (const auto &c : cas)
        EXPECT_EQ(MessageRecopie(c.n), QString::fromUtf8(c.texte));
    EXPECT_EQ(LibelleBoutonRecopie(2024), QStringLiteral("Recopier le PIA 2023-2024"));

    // The setting is stored outside the test, so a value left from elsewhere is cleared first;
    // with no list, the copy is off for the school.
    QSettings().remove(QStringLiteral("Deploiement/FaseRecopiePIA"));
    EXPECT_FALSE(RecopieActivee(QStringLiteral("1234")));
    // The list is split on semicolons and spaces around an entry do not count: "1234 " matches
    // 1234. The match is on the whole entry, so 123 is refused although it begins one.
    QSettings().setValue(QStringLiteral("Deploiement/FaseRecopiePIA"), QStringLiteral("99;1234 "));
    EXPECT_TRUE(RecopieActivee(QStringLiteral("1234")));
    EXPECT_FALSE(RecopieActivee(QStringLiteral("123")));
    EXPECT_FALSE(RecopieActivee(QString()));
    // Removes the stored list so that it does not carry over into other tests or the next run.
    QSettings().remove(QStringLiteral("Deploiement/FaseRecopiePIA"));
}

namespace {

// The parts of an existing enrolment that are reused to enrol pupils in the same class a year
// later.
struct EtudeRap
{
    QString grille, sousClasse, site;
};

// Takes the open enrolment with the lowest identifier in class 2G for the year, so the choice is
// repeatable. With no such enrolment the fields come back empty, and the caller checks the grid
// before going on.
EtudeRap EtudeDeuxieme(int annee)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT GRILLE_CODE, SOUS_CLASSE, CODE_IMPLANTATION FROM ETUDES WHERE "
                               "ANNEE_SCOLAIRE = :iAnnee AND CLASSE_CODE = '2G' AND DATE_SORTIE IS NULL "
                               "ORDER BY ETUDE_ID"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    if (q.Eof())
        return {};
    return {q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString()};
}

// Enrols a pupil in class 2G. An empty sortie means that he is still there.
void InscritRap(int etudeId, int eleveId, int annee, const EtudeRap &e, const QString &sortie)
{
    TQueryInternal q;
    q.SQL().Add(QStringLiteral(
        "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, "
        "SOUS_CLASSE, CODE_IMPLANTATION, INSCRIPTION_DATE, DATE_SORTIE, DATE_MAJ) VALUES "
        "(:iId, :iEleve, :iAnnee, '2G', :sGrille, :sSous, :sSite, :sDebut, :sSortie, :sDebut)"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(etudeId);
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ParamByName(QStringLiteral("sGrille")).SetAsString(e.grille);
    q.ParamByName(QStringLiteral("sSous")).SetAsString(e.sousClasse);
    q.ParamByName(QStringLiteral("sSite")).SetAsString(e.site);
    // One parameter fills both the enrolment date and the update date: 2024 gives 2024-09-01
    // 00:00:00.
    q.ParamByName(QStringLiteral("sDebut")).SetAsString(QStringLiteral("%1-09-01 00:00:00").arg(annee));
    // An absent exit date must be stored as NULL, not as empty text, because open enrolments are
    // found with DATE_SORTIE IS NULL.
    if (sortie.isEmpty())
        q.ParamByName(QStringLiteral("sSortie")).Clear();
    else
        q.ParamByName(QStringLiteral("sSortie")).SetAsString(sortie);
    q.ExecSQL();
}

int CompteRap(const QString &sql)
{
    return FirstValue(sql).toInt();
}

} // namespace

// Last year is the fixture's year; this year's 2nd-year class receives the
// carded pupil, a pupil who was not in the school last year and one who left.
TEST_F(RapportsPIAFixture, CopyCarriesLastYearsThirdPeriodIntoThisYearsFirst)
{
    const int courante = kAnneeRap + 1;
    const int id = premier.eleveId;
    // Four codes, of which two should travel: 11 and 12 have a value in period 3. Code 13 is empty
    // and 14 belongs to period 2, so both stay behind.
    InsereEvalRap(11, id, kAnneeRap, 3, kFrancaisRap, kLire, "NA");
    InsereEvalRap(12, id, kAnneeRap, 3, kMathRap, kCalculer, "A");
    InsereEvalRap(13, id, kAnneeRap, 3, kFrancaisRap, kEcrire, "");
    InsereEvalRap(14, id, kAnneeRap, 2, kMathRap, kLire, "NA");
    // Tied to code 11, so it should follow that code into the new year.
    InsereEngagementRap(11, id, kAnneeRap, 11, QStringLiteral("Je lis"), QStringLiteral("Je relis"));

    const EtudeRap deuxieme = EtudeDeuxieme(kAnneeRap);
    ASSERT_FALSE(deuxieme.grille.isEmpty());
    // Repeats last year's subclasses under the new year, so that the enrolments below refer to
    // subclasses that exist in it.
    ExecSql(QStringLiteral(
                "INSERT INTO SOUSCLASSE (CLASSE_CODE, SOUS_CLASSE, IMPLANTATION, LIBELLE, TITULAIRE, "
                "ANNEE_SCOLAIRE) SELECT CLASSE_CODE, SOUS_CLASSE, IMPLANTATION, LIBELLE, TITULAIRE, %1 "
                "FROM SOUSCLASSE WHERE ANNEE_SCOLAIRE = %2")
                .arg(courante)
                .arg(kAnneeRap));
    InscritRap(990001, id, courante, deuxieme, QString());
    // A pupil known only this year, and one who left this year, both with
    // codes of last year's third period under their identifier.
    int nouveau = 0, parti = 0;
    // The first pupil who is neither the carded one nor already gone; the next loop also excludes
    // this one, so the roles fall to different pupils.
    for (int e : std::as_const(school.studentIds))
        if (e != id && !school.leftIds.contains(e) && !nouveau)
            nouveau = e;
    for (int e : std::as_const(school.studentIds))
        if (e != id && e != nouveau && !school.leftIds.contains(e) && !parti)
            parti = e;
    // Removes the whole enrolment history before adding this year's, which is what makes him
    // unknown to last year's school.
    ExecSql(QStringLiteral("DELETE FROM ETUDES WHERE ELEVE_ID = %1").arg(nouveau));
    InscritRap(990002, nouveau, courante, deuxieme, QString());
    InscritRap(990003, parti, courante, deuxieme, QStringLiteral("%1-10-01 00:00:00").arg(courante));
    // Both pupils have a code that would qualify by year, period and value. If the copy looked at
    // codes alone it would return 4 instead of 2.
    InsereEvalRap(15, nouveau, kAnneeRap, 3, kFrancaisRap, kLire, "NA");
    InsereEvalRap(16, parti, kAnneeRap, 3, kFrancaisRap, kLire, "NA");

    // This year's class subjects are rows of their own; codes are filed
    // under the subject, the same both years.
    InsereGrilleRap(QStringLiteral("2G"), deuxieme.grille, courante, 100);
    InsereModele({kModeleRap + 1, QStringLiteral("Secondaire"), 5, TroisPeriodes(courante)});
    // Opened after the enrolments, the grid and the model are written, so that the school can find
    // them all.
    auto cetteAnnee = FixtureRemediations::OuvreEcole(courante);
    TClassesBulletins *definitions = cetteAnnee->GetClassesBulletins();
    // The class definition is made from the model and saved before the pupil's card is created, as
    // the card is based on it.
    definitions->CreeDepuisModele(QStringLiteral("2G"), deuxieme.grille,
                                  cetteAnnee->GetModelesBulletins()->FindById(kModeleRap + 1));
    ASSERT_TRUE(definitions->Save());
    TEleve *eleveCourant = cetteAnnee->GetEleveById(id);
    ASSERT_TRUE(eleveCourant && eleveCourant->Classe);
    ASSERT_TRUE(eleveCourant->CreeBulletin());
    eleveCourant->ReleaseBulletins();

    // Kept without a closing condition so that further criteria can be appended, as the check on
    // other pupils does.
    const QString lignes =
        QStringLiteral("SELECT COUNT(*) FROM EVALUATION_COMPETENCE_PIA WHERE ANNEE_SCOLAIRE = %1")
            .arg(courante);
    // The second pass proves that the copy can be repeated: it reports 2 again while the table
    // still holds 2 codes and 1 commitment, so rows are not doubled.
    for (int passage = 1; passage <= 2; ++passage) {
        SCOPED_TRACE(passage == 1 ? "first run" : "second run");
        auto precedente = EcolePrecedente(*cetteAnnee);
        EXPECT_EQ(RecopiePIA(*cetteAnnee, *precedente), 2);
        EXPECT_EQ(CompteRap(lignes), 2);
        EXPECT_EQ(CompteRap(lignes + QStringLiteral(" AND ELEVE_ID <> %1").arg(id)), 0);
        // Source code 11 was in period 3; it must now be found in period 1 with the same subject,
        // competence and value.
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT EVALUATION FROM EVALUATION_COMPETENCE_PIA WHERE "
                                            "ANNEE_SCOLAIRE = %1 AND PERIODE_NUM = 1 AND MATIERE_ID = %2 AND "
                                            "COMPETENCE_ID = %3")
                                 .arg(courante)
                                 .arg(kFrancaisRap)
                                 .arg(kLire))
                      .toString(),
                  QStringLiteral("NA"));
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT EVALUATION FROM EVALUATION_COMPETENCE_PIA WHERE "
                                            "ANNEE_SCOLAIRE = %1 AND PERIODE_NUM = 1 AND MATIERE_ID = %2 AND "
                                            "COMPETENCE_ID = %3")
                                 .arg(courante)
                                 .arg(kMathRap)
                                 .arg(kCalculer))
                      .toString(),
                  QStringLiteral("A"));
        EXPECT_EQ(CompteRap(QStringLiteral("SELECT COUNT(*) FROM ENGAGEMENTS_ELEVE WHERE ANNEE_SCOLAIRE = %1")
                                .arg(courante)),
                  1);
        // Reaches the commitment through the identifier of its code, then compares both texts in
        // one string, which also checks that they were not swapped.
        EXPECT_EQ(
            FirstValue(QStringLiteral("SELECT ENGAGEMENT1 || '/' || ENGAGEMENT2 FROM ENGAGEMENTS_ELEVE E, "
                                      "EVALUATION_COMPETENCE_PIA V WHERE E.ANNEE_SCOLAIRE = %1 AND "
                                      "E.EVALUATION_COMPETENCE_PIA_ID = V.EVALUATION_COMPETENCE_PIA_ID AND "
                                      "V.COMPETENCE_ID = %2")
                           .arg(courante)
                           .arg(kLire))
                .toString(),
            QStringLiteral("Je lis/Je relis"));
    }
    // This year's first period shows the copied code.
    EXPECT_EQ(FillPeriodicGrid(eleveCourant, cetteAnnee.get(), 1, false).Cellules.value(1).value(0),
              QStringLiteral("NA"));

    // A pupil whose card cannot be read stops the copy: nothing of this run
    // stays written, and the next run is whole again.
    int sansCarte = 0;
    // Picks a pupil with no role so far, enrolled this year below but given no card.
    for (int e : std::as_const(school.studentIds))
        if (e != id && e != nouveau && e != parti && !school.leftIds.contains(e) && !sansCarte)
            sansCarte = e;
    // Changes the source value after two good runs. The row count alone could not reveal a partial
    // copy, since rewritten rows would still number 2; a CA in this year's rows would.
    ExecSql(QStringLiteral("UPDATE EVALUATION_COMPETENCE_PIA SET EVALUATION = 'CA' WHERE "
                           "EVALUATION_COMPETENCE_PIA_ID = 11"));
    InscritRap(990004, sansCarte, courante, deuxieme, QString());
    {
        // The school is opened again because the one above was loaded before this pupil's
        // enrolment.
        auto cetteAnneeBis = FixtureRemediations::OuvreEcole(courante);
        auto precedente = EcolePrecedente(*cetteAnneeBis);
        // He must be known last year too; otherwise he would be passed over like the new pupil and
        // the copy would have no reason to stop.
        ASSERT_TRUE(precedente->GetEleveById(sansCarte));
        EXPECT_ANY_THROW(RecopiePIA(*cetteAnneeBis, *precedente));
    }
    EXPECT_EQ(CompteRap(lignes), 2);
    // No CA in this year's rows means that the earlier copy survived the failed run with its old
    // value.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_COMPETENCE_PIA WHERE ANNEE_SCOLAIRE = "
                                  "%1 AND EVALUATION = 'CA'")
                       .arg(courante))
            .toInt(),
        0);

    // The answer depends on both arguments: 2 gives false for the year that already holds copied
    // codes, while for the following year, where this test writes none, 0 gives false and 1 gives
    // true.
    EXPECT_FALSE(AvertirRecopie(2, courante));
    EXPECT_FALSE(AvertirRecopie(0, courante + 1));
    EXPECT_TRUE(AvertirRecopie(1, courante + 1));
}
