/*
 * Checks the named variables that fill a printed competence report card, and the choice of the
 * pupils who get one. The first tests work on values built by hand: the report names offered, then
 * one small card whose variables are compared one by one. The last test prepares a school through
 * SQL, lets ComposeBulletins read it and looks at the same variables, so it covers the path from
 * the tables to the card. All changes to the tables come before the school year is loaded for
 * composing. The pupils left out are checked through the result and through the note made from it.
 */
#include "gradeentry/ImpressionBulletinCompetence.h"

#include "absences/AbsencesSchema.h"
#include "absences/Class_Absences.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "gradeentry/tests/EvaluationsCompetencesFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ImpressionBulletinCompetence;

namespace {

// Returns "<absent>" for a name that isn't in the list, because a variable that is present but
// empty is a different outcome and the tests expect both. With a repeated name the first value
// wins, so NombreImp is needed to notice duplicates.
QString ValeurImp(const TVariables &v, const QString &nom)
{
    for (const auto &[n, valeur] : v)
        if (n == nom)
            return valeur;
    return QStringLiteral("<absent>");
}

// Counts the entries of one name; the list is a sequence of pairs and does not by itself rule out
// repeats.
int NombreImp(const TVariables &v, const QString &nom)
{
    int n = 0;
    for (const auto &p : v)
        n += p.first == nom ? 1 : 0;
    return n;
}

// Teacher mode, the first argument, empties the list whatever the other two say. Otherwise the
// second argument chooses between the four period reports and the ten year-end ones, and the third
// is the session.
TEST(ImpressionCompetence, NothingOfferedInTeacherMode)
{
    EXPECT_TRUE(NomsRapports(true, false, 0).isEmpty());
    EXPECT_TRUE(NomsRapports(true, true, 2).isEmpty());
    EXPECT_EQ(NomsRapports(false, false, 0), (QStringList{"Bulletin de 1re période", "Bulletin de 2e période",
                                                          "Bulletin de 3e période", "Bulletin de juin"}));
    const QStringList session2 = NomsRapports(false, true, 2);
    // Fatal on purpose: the lines below index up to 9 and would read past a shorter list.
    ASSERT_EQ(session2.size(), 10);
    EXPECT_EQ(session2[0], QStringLiteral("Décision de fin d'année (2e session)"));
    // Not every title changes with the session: this one carries no "(2e session)", unlike its
    // neighbours checked here.
    EXPECT_EQ(session2[3], QStringLiteral("Registre préparatoire aux délibérations"));
    EXPECT_EQ(session2[9], QStringLiteral("Liste des résultats par matricule (2e session)"));
    EXPECT_EQ(NomsRapports(false, true, 1)[0], QStringLiteral("Décision de fin d'année"));
}

// A small card over plain values: both series, a line of another type, a
// religion whose evaluations and competences are its sub-subject's.
TEST(ImpressionCompetence, VariablesOfASmallCard)
{
    TCarteImpression c;
    c.EleveId = 7;
    c.Nom = QStringLiteral("Dupont");
    c.Prenom = QStringLiteral("Léa");
    c.Classe = QStringLiteral("1A");
    c.AnneeScolaire = QStringLiteral("2024 - 2025");
    c.NomPeriode = QStringLiteral("Pâques");
    c.CommentaireTitulaire = QStringLiteral("Bon trimestre");
    c.PeriodeNum = 2;
    // The fraction is dropped before scaling: 7,5 on 10 gives 15 on a total of 20, whereas 20.7
    // would give 15,53.
    c.CoteTotale = 20.7;
    // Evaluations and competences are matched on this study code, not on the printed class "1A",
    // which differs from it deliberately.
    c.ClasseCode = QStringLiteral("1C");
    c.AbsencesJustifiees = 2;
    c.AbsencesNonJustifiees = 1;
    c.Retards = 3;
    // Each line holds the name, teacher, type, global mark, remark, subject and sub-subject, with
    // 0 for no sub-subject. Type 1 goes to the ACT series and the types 0 and 4 to the MAT series,
    // so Sport takes no MAT number and the religion becomes MAT2.
    c.Lignes = {
        {QStringLiteral("Français"), QStringLiteral("M. A"), 0, QStringLiteral("1"), QStringLiteral("Bien"),
         10, 0},
        {QStringLiteral("Sport"), QStringLiteral("M. B"), 1, QStringLiteral("3"), QString(), 11, 0},
        {QStringLiteral("Religion catholique"), QStringLiteral("M. C"), 0, QStringLiteral("5"),
         QStringLiteral("  "), 12, 13},
        {QStringLiteral("Projet"), QString(), 4, QString(), QStringLiteral("À revoir"), 14, 0},
        {QStringLiteral("Math"), QStringLiteral("Mme D"), 0, QStringLiteral("4"), QString(), 15, 0},
    };

    TEvaluationsImpression e;
    using Ev = TEvaluationsImpression::TEvaluation;
    // French: two evaluations of period 2 (one encoded), one of period 0
    // (competences only), one of period 1, one of another class.
    e.AjouteEvaluation(Ev{1, 10, 2, 10, 3, QStringLiteral("1C"), QString()});
    // Its result will be "NC", so it counts among the evaluations given but not among those
    // encoded: "1 de 2". Its maximum of 20 stays out of the result, which would otherwise fall to
    // 20 × 7,5 ÷ 30 = 5.
    e.AjouteEvaluation(Ev{2, 10, 2, 20, 2, QStringLiteral("1C"), QString()});
    // Period 0 is taken along with the card's period for the levels, which is why competence 100
    // is counted a second time below.
    e.AjouteEvaluation(Ev{3, 10, 0, 0, 1, QStringLiteral("1C"), QString()});
    e.AjouteEvaluation(Ev{4, 10, 1, 10, 3, QStringLiteral("1C"), QString()});
    // Same subject and period but another study code. With its 10 on 10, entered below, the result
    // would be 20 × 17,5 ÷ 20 = 17,50 instead of 15.
    e.AjouteEvaluation(Ev{5, 10, 2, 10, 3, QStringLiteral("2C"), QString()});
    e.AjouteResultat(7, 1, QStringLiteral("7,5"));
    e.AjouteResultat(7, 2, QStringLiteral("NC"));
    e.AjouteNiveau(7, 1, 100, 1);
    e.AjouteNiveau(7, 1, 101, 2);
    // Levels are counted per entry and competences once each. Competence 100 has level 1 in
    // evaluation 1 and level 2 here, so level 2 is counted twice, with competence 101, while the
    // competences evaluated remain two.
    e.AjouteNiveau(7, 3, 100, 2);
    e.AjouteNiveau(7, 3, 102, 0); // a row without level: not evaluated
    e.AjouteNiveau(7, 4, 103, 4); // period 1
    e.AjouteNiveau(8, 1, 103, 4); // another pupil
    e.AjouteResultat(7, 5, QStringLiteral("10"));
    // Only a number of competences is registered per study code and subject. Three calls give the
    // 3 of "2 de 3", and no identifiers are needed.
    for (int i = 0; i < 3; ++i)
        e.AjouteCompetence(QStringLiteral("1C"), 10);
    // The religion has none of its own: its sub-subject 13 has them.
    e.AjouteEvaluation(Ev{6, 13, 2, 20, 3, QStringLiteral("1C"), QString()});
    e.AjouteResultat(7, 6, QStringLiteral("15"));
    e.AjouteNiveau(7, 6, 200, 3);
    e.AjouteCompetence(QStringLiteral("1C"), 13);
    e.AjouteCompetence(QStringLiteral("1C"), 13);
    // Math has competences under "2C" alone, so for this card its total is blank and not "0 de 1".
    e.AjouteCompetence(QStringLiteral("2C"), 15); // another study code

    const TVariables v = VariablesBulletin(c, e);
    struct Cas
    {
        const char *nom;
        QString valeur;
    };
    // The expected values also fix when a variable is blank and when it is missing. A level nobody
    // reached is blank, and so are the figures of a subject without evaluations. The class teacher
    // is missing while the name is empty, and so is the CODE variable for a global mark of 5;
    // marks 1, 3 and 4 give the letters v, n and l. REMMAT skips remarks that are empty or just
    // spaces and ends each remaining one with a line break.
    const Cas cas[] = {
        {"NomEleve", "DUPONT"},
        {"PrenomEleve", "Léa"},
        {"Classe", "1A"},
        {"Titulaire", "<absent>"},
        {"AnneeScolaire", "2024 - 2025"},
        {"NomPeriode", "Pâques"},
        {"MAT1", "Français"},
        {"PRO1", "M. A"},
        {"MAT1GLOB", "1"},
        {"MAT1CODE", "v"},
        {"MAT1TOTEVAL", "1 de 2"},
        // 7,5 on 10 (the evaluation marked NC is left out) on 20.
        {"MAT1RES", "15"},
        {"MAT1RESECHEC", "0"},
        {"MAT1MAIT1", "1"},
        {"MAT1ACQU1", "2"},
        {"MAT1ENCO1", ""},
        {"MAT1NACQ1", ""},
        {"MAT1TOTCOMP", "2 de 3"},
        {"ACT1", "Sport"},
        {"ACTPRO1", "M. B"},
        {"ACT1CODE", "n"},
        {"ACT1TOTEVAL", ""},
        {"ACT1RES", ""},
        {"ACT1TOTCOMP", ""},
        {"MAT2", "Religion catholique"},
        {"MAT2GLOB", "5"},
        {"MAT2CODE", "<absent>"},
        {"MAT2TOTEVAL", "1 de 1"},
        {"MAT2RES", "15"},
        {"MAT2ENCO1", "1"},
        {"MAT2TOTCOMP", "1 de 2"},
        // Another type carries on the subjects' numbers.
        {"MAT3", "Projet"},
        {"PRO3", ""},
        {"MAT3TOTCOMP", ""},
        {"MAT4", "Math"},
        {"PRO4", "Mme D"},
        {"MAT4CODE", "l"},
        {"MAT4TOTCOMP", ""},
        {"MAT5", "<absent>"},
        {"ACT2", "<absent>"},
        {"REMMAT", "Français : Bien\nProjet : À revoir\n"},
        {"REMTITULAIRE", "Bon trimestre"},
        {"ABSJUS", "2"},
        {"ABSNJUS", "1"},
        {"RET", "3"},
    };
    for (const Cas &k : cas) {
        SCOPED_TRACE(k.nom);
        EXPECT_EQ(ValeurImp(v, QString::fromUtf8(k.nom)), k.valeur);
    }
    // Each name once.
    for (const auto &p : v)
        EXPECT_EQ(NombreImp(v, p.first), 1) << p.first.toStdString();

    // The counterpart of the "<absent>" expected above: once the name is filled in, the variable
    // appears.
    c.Titulaire = QStringLiteral("M. Titulaire");
    EXPECT_EQ(ValeurImp(VariablesBulletin(c, e), QStringLiteral("Titulaire")),
              QStringLiteral("M. Titulaire"));
}

// The cards and evaluations read from the database.
class ImpressionCompetenceBase : public ::testing::Test
{
protected:
    // The copy is taken in the initialiser list, before the body changes GlobalParams. Taken
    // later, it would preserve the test's own values.
    ImpressionCompetenceBase() : sauve(GlobalParams)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterAbsencesSchema();
        Clock::SetFixed(TDateTime::FromDate(QDate(competencesfixture::kAnneeEspace + 1, 2, 10)));
        env = std::make_unique<TestDataModule>();
        // Three competences for the subject in classeA, which become the second figure in "2 de
        // 3".
        c = competencesfixture::ConstruitEcoleCompetences(3);
        // These limits cut the day into morning and afternoon for the absence count. The absences
        // of the test use hours 1 to 4, which lie within the morning.
        GlobalParams.TOTPERIODE = 8;
        GlobalParams.ABS_AM_FIN = 5;
        GlobalParams.ABS_PM_DEB = 6;
    }
    // GlobalParams and the clock are shared by the whole test program, so both are put back even
    // when a test has failed.
    ~ImpressionCompetenceBase() override
    {
        GlobalParams = sauve;
        Clock::Reset();
    }

    // The test takes the first and third pupils of classeA, which is filled only if a class with
    // at least three present pupils was found. Checking classeB covers that too, since it is
    // filled after classeA.
    void SetUp() override
    {
        ASSERT_FALSE(c.espace.classeB.isEmpty()) << "the fixture lacks two full classes";
    }

    std::unique_ptr<TEcole> Annee() const
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), competencesfixture::kAnneeEspace, QString(),
                                        false, TDateTime(), std::nullopt, false);
    }

    const TQuioGlobalParams sauve;
    std::unique_ptr<TestDataModule> env;
    competencesfixture::TEcoleCompetences c;
};

TEST_F(ImpressionCompetenceBase, CardsReadWithTheirEvaluationsAndAbsences)
{
    using namespace competencesfixture;
    const int annee = kAnneeEspace;
    const QString &classe = c.espace.classeA;
    // The layouts make the models printable.
    ExecEspace(QStringLiteral("UPDATE BULLETIN_MODELE SET LAYOUT = ? WHERE MODELEID = ?"),
               {QByteArray(R"({"pages": [{}]})"), kModeleCompetences});
    // Second subject an activity, third of another type.
    const QList<int> &sujets = c.espace.school.subjectIds;
    // Type 1 moves the second subject to the ACT series, and type 4 below leaves the third among
    // the MAT numbers. The printed order is therefore MAT1, ACT1, MAT2, then MAT3 for the fourth
    // line.
    ExecEspace(QStringLiteral("UPDATE MATIERES_CLASSES SET TYPE_MATIERE = ? WHERE ANNEESCOLAIRE = ? AND "
                              "CODEETUDE = ? AND MATIEREID = ?"),
               {1, annee, classe, sujets.at(1)});
    ExecEspace(QStringLiteral("UPDATE MATIERES_CLASSES SET TYPE_MATIERE = ? WHERE ANNEESCOLAIRE = ? AND "
                              "CODEETUDE = ? AND MATIEREID = ?"),
               {4, annee, classe, sujets.at(2)});
    const int eleve = c.espace.elevesA.at(0);
    // This pupil will lose period 2 and must be left out. Being third in the list, he leaves the
    // first two cards in their places for the checks by position.
    const int autre = c.espace.elevesA.at(2);
    // The fourth line becomes the philosophy course, whose evaluations and
    // competences are those of the religion the pupil follows.
    const int philo = sujets.at(12), catho = sujets.at(13);
    ExecEspace(
        QStringLiteral("UPDATE MATIERES_CLASSES SET MATIEREID = ? WHERE ANNEESCOLAIRE = ? AND CODEETUDE = ? "
                       "AND MATIEREID = ?"),
        {philo, annee, classe, sujets.at(3)});
    // The class may have one such line per grid, so each gets a religion line of its own, tied to
    // it by ROOT_MATIERECLASSE. The copied fields keep both lines in the same class, grid and
    // year.
    for (int parent :
         IdsEspace(QStringLiteral("SELECT MATIERESCLASSEID FROM MATIERES_CLASSES WHERE ANNEESCOLAIRE = ? "
                                  "AND CODEETUDE = ? AND MATIEREID = ?"),
                   {annee, classe, philo}))
        ExecEspace(QStringLiteral(
                       "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, "
                       "ANNEESCOLAIRE, MATIEREID, POS, TYPE_MATIERE, NB_HEURE_MATIERE, ROOT_MATIERECLASSE) "
                       "SELECT ?, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE, ?, 5, TYPE_MATIERE, 0, "
                       "MATIERESCLASSEID FROM MATIERES_CLASSES WHERE MATIERESCLASSEID = ?"),
                   {DataModule1->NextCounter(QStringLiteral("MATIERES_CLASSES")), catho, parent});
    // The religion code on the pupil's enrolment selects the sub-subject; the other pupils are
    // left as they were.
    ExecEspace(
        QStringLiteral("UPDATE ETUDES SET CODE_RELIGION = 'C' WHERE ELEVE_ID = ? AND ANNEE_SCOLAIRE = ?"),
        {eleve, annee});
    QList<int> competencesCatho;
    for (int i = 0; i < 2; ++i) {
        competencesCatho << DataModule1->NextCounter(QStringLiteral("COMPETENCE_MATIERE"));
        ExecEspace(
            QStringLiteral("INSERT INTO COMPETENCE_MATIERE (COMPETENCE_MATIERE_ID, MATIERE_ID, CODE_ETUDE, "
                           "NUMERO, LIBELLE) VALUES (?, ?, ?, ?, ?)"),
            {competencesCatho.last(), catho, classe, QStringLiteral("R%1").arg(i + 1),
             QStringLiteral("Religion %1").arg(i + 1)});
    }
    // An evaluation of period 2, on 20 points, entered for the sub-subject and not for the
    // philosophy course. MAT3 can obtain figures only by following the link to the religion.
    const int evalCatho = DataModule1->NextCounter(QStringLiteral("EVALUATION_MATIERE"));
    ExecEspace(QStringLiteral(
                   "INSERT INTO EVALUATION_MATIERE (EVALUATION_MATIERE_ID, MATIERE_ID, PERIODE_NUM, LIBELLE, "
                   "POINT_MAX, CLASSE_CODE, SOUS_CLASSE, EVALUATION_NUM, TYPE_EVALUATION, PROFESSEUR_ID, "
                   "ANNEE_SCOLAIRE) VALUES (?, ?, 2, ?, 20, ?, '', 1, 3, ?, ?)"),
               {evalCatho, catho, QStringLiteral("Religion"), classe, c.espace.profA, annee});
    // Gives 16 points and, for the first pupil in the list, level 1 in the first competence and
    // level 2 in the second.
    RemplitResultats({eleve}, {evalCatho}, competencesCatho, QStringLiteral("16"));
    // Here MATIEREID on the card's line holds the identifier of the class's subject line, not that
    // of the subject, hence the inner query through MATIERES_CLASSES.
    ExecEspace(
        QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET REMARQUE1 = ?, COTE_3 = ? WHERE PERIODE_NUM = 2 "
                       "AND BULLETINID IN (SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = ?) AND "
                       "MATIEREID IN (SELECT MATIERESCLASSEID FROM MATIERES_CLASSES WHERE MATIEREID = ? "
                       "AND ANNEESCOLAIRE = ?)"),
        {QStringLiteral("Attention"), QStringLiteral("2"), eleve, sujets.at(0), annee});
    // The other pupil's card lost its second period.
    ExecEspace(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE WHERE PERIODE_NUM = 2 AND BULLETINID IN "
                              "(SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = ?)"),
               {autre});
    // The period itself goes after its subject lines. Without this row the card still exists but
    // has no period 2 to print.
    ExecEspace(QStringLiteral("DELETE FROM BULLETIN_ELEVE_PERIODE WHERE PERIODE_NUM = 2 AND BULLETINID IN "
                              "(SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = ?)"),
               {autre});
    // Two of the three competences in period 2, one of them in period 1.
    const int e2 =
        AjouteEvaluationCompetences(c, c.espace.profA, 2, 3, 20, {c.competences[0], c.competences[1]});
    // Another period and no points possible. It receives the same levels as the other evaluation
    // on the next line; if they were counted, MAT1MAIT1 and MAT1ACQU1 would be 2 instead of 1.
    const int e1 = AjouteEvaluationCompetences(c, c.espace.profA, 1, 1, 0, {c.competences[2]});
    RemplitResultats({eleve}, {e2, e1}, {c.competences[0], c.competences[1]}, QStringLiteral("12"));
    // Absences: one morning inside the period, one before it, a late arrival inside.
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) VALUES (:iEleve, "
                       ":dJour, :iHeure, :iType)"));
    // One insert statement serves all the absences: every parameter is set anew before each
    // execution, for the same pupil.
    auto absence = [&](const QDate &jour, int heure, int type) {
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(TDateTime::FromDate(jour));
        q.ParamByName(QStringLiteral("iHeure")).SetAsInteger(heure);
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(type);
        q.ExecSQL();
    };
    // Four hours of one morning must count as a single absence, so the expected figure is 1. It
    // would be 4 if hours were counted, and 2 if the December morning were let in.
    for (int h = 1; h <= 4; ++h) {
        absence(QDate(annee + 1, 2, 4), h, kAbsent); // Tuesday, period 2
        absence(QDate(annee, 12, 3), h, kAbsent);    // period 1
    }
    // A late arrival is counted apart from the absences. Its date lies after the fixed clock date,
    // so the count reaches to dates of the period still to come.
    absence(QDate(annee + 1, 3, 4), 1, kRetard);

    // Loaded only now, so that the objects reflect all the SQL above.
    auto ecole = Annee();
    QList<TEleve *> eleves;
    for (int id : c.espace.elevesA)
        eleves << ecole->GetEleveById(id);
    TDemandeImpression d;
    d.Ecole = ecole.get();
    d.Eleves = eleves;
    d.Periode = 2;
    QList<int> positions;
    // Called once per pupil, including the one who gets no card. The second argument is the last
    // position, not the number of pupils, hence the size minus one.
    d.Progression = [&](int position, int dernier, const QString &) {
        positions << position;
        EXPECT_EQ(dernier, eleves.size() - 1);
    };
    const TResultatImpression r = ComposeBulletins(d);
    EXPECT_EQ(positions.size(), eleves.size());
    EXPECT_EQ(r.SansPeriode, QStringList{ecole->GetEleveById(autre)->GetNomPrenom()});
    // The remaining checks read the first two cards. With at least three pupils in the class and
    // one left out, this assertion guarantees that both exist.
    ASSERT_EQ(r.Bulletins.size(), eleves.size() - 1);
    // All the cards use the same model, which must be listed once and not once per card.
    ASSERT_EQ(r.Modeles.size(), 1);
    const TVariables &v = r.Bulletins.first().Variables;
    TEleve *lui = ecole->GetEleveById(eleve);
    EXPECT_EQ(r.Bulletins.first().NomAffiche, lui->GetNomPrenom());
    EXPECT_EQ(ValeurImp(v, QStringLiteral("NomEleve")), lui->NOM.toUpper());
    EXPECT_EQ(ValeurImp(v, QStringLiteral("NomPeriode")), QStringLiteral("Pâques"));
    EXPECT_EQ(ValeurImp(v, QStringLiteral("AnneeScolaire")), QStringLiteral("2024 - 2025"));
    EXPECT_EQ(ValeurImp(v, QStringLiteral("MAT1GLOB")), QStringLiteral("2"));
    // The global mark 2 gives the letter u, the case that the small card does not cover.
    EXPECT_EQ(ValeurImp(v, QStringLiteral("MAT1CODE")), QStringLiteral("u"));
    EXPECT_EQ(ValeurImp(v, QStringLiteral("MAT1TOTEVAL")), QStringLiteral("1 de 1"));
    // 12 on 20 on the period's 20.
    EXPECT_EQ(ValeurImp(v, QStringLiteral("MAT1RES")), QStringLiteral("12"));
    // Levels 1 + (0 + k) % 4 for k = 0, 1: one at 1, one at 2.
    EXPECT_EQ(ValeurImp(v, QStringLiteral("MAT1MAIT1")), QStringLiteral("1"));
    EXPECT_EQ(ValeurImp(v, QStringLiteral("MAT1ACQU1")), QStringLiteral("1"));
    EXPECT_EQ(ValeurImp(v, QStringLiteral("MAT1TOTCOMP")), QStringLiteral("2 de 3"));
    // The second subject appears as an activity, so the MAT numbers run on without it.
    EXPECT_NE(ValeurImp(v, QStringLiteral("ACT1")), QStringLiteral("<absent>"));
    EXPECT_NE(ValeurImp(v, QStringLiteral("MAT3")), QStringLiteral("<absent>"));
    // The class has four lines and one is an activity. A MAT4 would mean that the religion line
    // was printed as a subject of its own beside the philosophy course.
    EXPECT_EQ(ValeurImp(v, QStringLiteral("MAT4")), QStringLiteral("<absent>"));
    // The philosophy course through the pupil's religion.
    EXPECT_EQ(ValeurImp(v, QStringLiteral("MAT3TOTEVAL")), QStringLiteral("1 de 1"));
    // 16 on 20, carried to the period's total of 20, stays 16.
    EXPECT_EQ(ValeurImp(v, QStringLiteral("MAT3RES")), QStringLiteral("16"));
    EXPECT_EQ(ValeurImp(v, QStringLiteral("MAT3MAIT1")), QStringLiteral("1"));
    EXPECT_EQ(ValeurImp(v, QStringLiteral("MAT3ACQU1")), QStringLiteral("1"));
    EXPECT_EQ(ValeurImp(v, QStringLiteral("MAT3TOTCOMP")), QStringLiteral("2 de 2"));
    EXPECT_EQ(ValeurImp(v, QStringLiteral("REMMAT")),
              ValeurImp(v, QStringLiteral("MAT1")) + QStringLiteral(" : Attention\n"));
    EXPECT_EQ(ValeurImp(v, QStringLiteral("ABSNJUS")), QStringLiteral("1"));
    // Absence counters print 0, unlike the level counters, which stay blank when nothing was
    // counted.
    EXPECT_EQ(ValeurImp(v, QStringLiteral("ABSJUS")), QStringLiteral("0"));
    EXPECT_EQ(ValeurImp(v, QStringLiteral("RET")), QStringLiteral("1"));
    // Another pupil of the class has no result.
    const TVariables &v2 = r.Bulletins.at(1).Variables;
    // An evaluation without a result for this pupil still counts as given, so the text is "0 de 1"
    // and not blank.
    EXPECT_EQ(ValeurImp(v2, QStringLiteral("MAT1TOTEVAL")), QStringLiteral("0 de 1"));
    EXPECT_EQ(ValeurImp(v2, QStringLiteral("MAT1TOTCOMP")), QStringLiteral("0 de 3"));
    EXPECT_EQ(ValeurImp(v2, QStringLiteral("ABSNJUS")), QStringLiteral("0"));

    // The omitted pupil must be named in the note together with the reason, because no card is
    // there to show the gap.
    const QString note = NoteElevesOmis(r, 2);
    EXPECT_TRUE(note.contains(QStringLiteral("pas de période 2"))) << note.toStdString();
    EXPECT_TRUE(note.contains(ecole->GetEleveById(autre)->GetNomPrenom()));

    // A model without layout is left out without a word.
    ExecEspace(QStringLiteral("UPDATE BULLETIN_MODELE SET LAYOUT = NULL WHERE MODELEID = ?"),
               {kModeleCompetences});
    // A second school year is loaded after the layout is cleared, so the model read by the first
    // one plays no part. The request names a pupil who had a card before, which leaves the layout
    // as the only difference for him.
    auto ecole2 = Annee();
    TDemandeImpression d2;
    d2.Ecole = ecole2.get();
    d2.Eleves = {ecole2->GetEleveById(eleve)};
    d2.Periode = 2;
    // No progress function is set on this request, so composing has to work without one.
    const TResultatImpression r2 = ComposeBulletins(d2);
    EXPECT_TRUE(r2.Bulletins.isEmpty());
    // A pupil left out for lack of a layout isn't reported, unlike one without the period.
    EXPECT_TRUE(NoteElevesOmis(r2, 2).isEmpty());
}

} // namespace
