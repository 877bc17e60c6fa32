/*
 * Checks how competence codes are named, shown, stored and refused, first on plain values and then
 * against a school built in a test database. The fixture writes the rows and loads a TEcole from
 * them on first use; a test that changes rows afterwards either drops ecole to have them read
 * again, or keeps it to work with a stale copy. Ligne goes from the pupil to his open period and
 * on to the subject's line with its competences, which is what DonneCode takes. The results are
 * then compared both in the loaded objects and in the stored rows.
 */
#include "gradeentry/ArbreCompetences.h"

#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "gradeentry/tests/ArbreCompetencesFixture.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <memory>

using namespace arbrecompetencesfixture;

namespace {

TEST(CodesCompetence, TheSevenCaptionsAndTheirCells)
{
    // The position in the list is the code number: the null string at 0 means no code, "A" is 1
    // and "/" is 7. A caption inserted in the middle would shift the numbers after it.
    const QStringList attendus{QString(),
                               QStringLiteral("A"),
                               QStringLiteral("EC+"),
                               QStringLiteral("EC"),
                               QStringLiteral("EC-"),
                               QStringLiteral("NA"),
                               QStringLiteral("CM"),
                               QStringLiteral("/")};
    for (int n = 0; n < attendus.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(CodeCompetence(n), attendus[n]);
        // The way back must give the same number, so the two functions have to change together.
        // The null string gives 0, which is also the answer for a text that is no code.
        EXPECT_EQ(NumeroCodeCompetence(attendus[n]), n);
    }
    // Numbers just outside 0 to 7, on either side, give an empty text.
    EXPECT_EQ(CodeCompetence(8), QString());
    EXPECT_EQ(CodeCompetence(-1), QString());
    // Stored texts are compared exactly: another case or a stray blank is no code.
    for (const char *texte : {"ec", "EC ", "AA", "0"})
        EXPECT_EQ(NumeroCodeCompetence(QString::fromLatin1(texte)), 0) << texte;

    // Seven cells stand for codes 1 to 7, and a cell that does not hold the code shows "0". "EC"
    // is code 3 and lands at index 2; "/" is code 7 and lands at index 6.
    EXPECT_EQ(CellulesCodes(QStringLiteral("EC")), (QList<QString>{"0", "0", "EC", "0", "0", "0", "0"}));
    EXPECT_EQ(CellulesCodes(QStringLiteral("/")), (QList<QString>{"0", "0", "0", "0", "0", "0", "/"}));
    // No code and an unknown text look the same in the grid: seven "0" cells.
    EXPECT_EQ(CellulesCodes(QString()), (QList<QString>{"0", "0", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(CellulesCodes(QStringLiteral("X")), (QList<QString>{"0", "0", "0", "0", "0", "0", "0"}));
}

TEST(LigneDeMatiere, WhichLinesBelongToTheCurrentSubject)
{
    auto matiere = [](int id, int type) {
        auto m = std::make_unique<TMatiere>();
        m->Id = id;
        m->TYPE_MATIERE = type;
        return m;
    };
    const struct
    {
        int courante, typeCourante, ligne, typeLigne;
        int libelle; // the subject the label list carries; 0 none
        bool attendu;
    } cas[] = {
        {1, 0, 1, 0, 0, true},  // the subject itself
        {1, 0, 2, 0, 0, false}, // another subject
        {1, 1, 2, 1, 0, true},  // religion: any religion line
        {1, 3, 2, 3, 0, true},  // both type 3
        {1, 1, 2, 3, 0, false}, // religion against type 3
        {1, 2, 2, 2, 2, true},  // language: the one the label list carries
        {1, 2, 2, 2, 3, false}, // another language
        {1, 2, 2, 2, 0, false}, // no entry in the label list
        {1, 0, 2, 0, 2, false}, // the label list only counts for type 2
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(testing::Message() << c.courante << "/" << c.typeCourante << " " << c.ligne << "/"
                                        << c.typeLigne << " " << c.libelle);
        // These subjects must stay in locals until the end of the pass, because mc and ligne hold
        // bare pointers into them.
        auto courante = matiere(c.courante, c.typeCourante);
        auto deLigne = matiere(c.ligne, c.typeLigne);
        auto libelle = matiere(c.libelle, c.typeLigne);
        TMatiereClasse mc(nullptr);
        mc.Matiere = deLigne.get();
        TBulletinEleveMatiere ligne;
        ligne.MatiereClasse = &mc;
        EXPECT_EQ(LigneDeMatiere(ligne, *courante, c.libelle ? libelle.get() : nullptr), c.attendu);
    }
    // A line whose MatiereClasse was never set belongs to no subject and gives false. The
    // temporary subject below lives until the end of the full expression, long enough for the
    // call.
    TBulletinEleveMatiere sansCours;
    EXPECT_FALSE(LigneDeMatiere(sansCours, *matiere(1, 0), nullptr));
}

// Gives each test its own database and a year that is loaded on demand. The constructor prepares
// the rows and switches the global year, SetUp stops the test if the school is unusable, and the
// destructor drops the loaded year before it restores the global one.
class ArbreCompetences : public ::testing::Test
{
protected:
    ArbreCompetences()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        fixture = ConstruitEcoleEspace();
        // An empty classeB means the school lacks its two full classes, so there is nothing to
        // prepare. The failure is left to SetUp, since a fatal assertion cannot be used in a
        // constructor.
        if (!fixture.classeB.isEmpty())
            PrepareArbreCompetences(fixture);
        // GlobalParams is shared by the whole test process; without this copy, later tests would
        // run in the fixture's year.
        anneeAvant = GlobalParams.ANNEE;
        GlobalParams.ANNEE = kAnneeEspace;
    }
    ~ArbreCompetences() override
    {
        ecole.reset();
        GlobalParams.ANNEE = anneeAvant;
    }

    void SetUp() override { ASSERT_FALSE(fixture.classeB.isEmpty()) << "the fixture lacks two full classes"; }

    // Loads the year on the first call and hands out the same object afterwards. Rows written
    // before that call are therefore seen, and after ecole.reset() the next call reads the
    // database again.
    TEcole &Ecole()
    {
        if (!ecole)
            ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeEspace, QString(), false, TDateTime(),
                                             std::nullopt, false);
        return *ecole;
    }

    // Goes through Ecole(), so a call after ecole.reset() loads the year again and finds the pupil
    // among the new objects.
    TEleve *Eleve(int id) { return Ecole().GetEleveById(id); }
    TMatiere *Matiere0() { return Ecole().GetMatieres()->FindById(fixture.school.subjectIds.at(0)); }

    // The pupil's line of the first subject in his open period, with its competences.
    TLigneArbre Ligne(int eleveId)
    {
        TBulletinElevePeriode *periode = PeriodeCompetences(Eleve(eleveId));
        // A fatal assertion needs a function that returns void, so the failure is recorded here
        // and the method returns a default line, which the caller has to check.
        EXPECT_NE(periode, nullptr);
        if (!periode)
            return {};
        const QList<TLigneArbre> lignes = LignesArbre(*periode, *Matiere0(), nullptr);
        EXPECT_EQ(lignes.size(), 1);
        // value(0) gives a default line for an empty list, where an index would be out of range.
        return lignes.value(0);
    }

    // Declared before ecole so that it is destroyed after it: members go in reverse order, and the
    // loaded year must not outlive its database.
    std::unique_ptr<TestDataModule> env;
    TEcoleEspace fixture;
    std::unique_ptr<TEcole> ecole;
    int anneeAvant = 0;
};

// Takes one rule through three states. The loaded year is dropped before each change of rows, so
// that the next EtatGroupe works on a fresh reading.
TEST_F(ArbreCompetences, AGroupShowsTheGridOnlyForAnOpenPeriodOfACompetenceModel)
{
    const TEtatGroupe ouvert = EtatGroupe(Eleve(fixture.elevesA.at(0)));
    EXPECT_EQ(ouvert.Affichage, TAffichageGroupe::Grille);
    // The index counts from 0 and PERIODE_NUM from 1: index 1 is the period numbered 2 checked
    // below.
    EXPECT_EQ(ouvert.IndexOuvert, 1);
    ASSERT_NE(PeriodeCompetences(Eleve(fixture.elevesA.at(0))), nullptr);
    EXPECT_EQ(PeriodeCompetences(Eleve(fixture.elevesA.at(0)))->PERIODE_NUM, 2);
    EXPECT_EQ(EtatGroupe(nullptr).Affichage, TAffichageGroupe::Cadenas);
    ecole.reset();

    // Another model with an open period: the padlock, and no period to code.
    AutreModele(fixture);
    const TEtatGroupe autre = EtatGroupe(Eleve(fixture.elevesB.at(0)));
    EXPECT_EQ(autre.Affichage, TAffichageGroupe::Cadenas);
    // The open period is still found, so the padlock comes from the model here and not from the
    // period.
    EXPECT_EQ(autre.IndexOuvert, 1);
    EXPECT_EQ(PeriodeCompetences(Eleve(fixture.elevesB.at(0))), nullptr);
    ecole.reset();

    // No open period.
    FermePeriodes(kModeleArbreCodes);
    const TEtatGroupe ferme = EtatGroupe(Eleve(fixture.elevesA.at(0)));
    EXPECT_EQ(ferme.Affichage, TAffichageGroupe::Cadenas);
    // -1 means that no period is open. PeriodeCompetences then gives null, which callers must test
    // before using it.
    EXPECT_EQ(ferme.IndexOuvert, -1);
    EXPECT_EQ(PeriodeCompetences(Eleve(fixture.elevesA.at(0))), nullptr);
}

TEST_F(ArbreCompetences, LinesCarryTheClassSubjectsCompetencesInOrder)
{
    const TLigneArbre a = Ligne(fixture.elevesA.at(0));
    ASSERT_NE(a.Ligne, nullptr);
    QStringList libelles;
    for (const TCompetence *c : a.Competences)
        libelles << c->Libelle;
    // Compared as ordered lists: the right competences in another order would fail too.
    EXPECT_EQ(libelles, LibellesCompetences());
    // classeB's class subject has none: the line is there without competences.
    const TLigneArbre b = Ligne(fixture.elevesB.at(0));
    EXPECT_NE(b.Ligne, nullptr);
    EXPECT_TRUE(b.Competences.isEmpty());
}

// The pupil's line hangs on the generic class subject, while the competences come from the child
// that fits his CODE_RELIGION. The rows are written before the first call of Ecole(), so the
// loaded year contains them.
TEST_F(ArbreCompetences, AReligionLineShowsTheCompetencesOfThePupilsOwnReligion)
{
    const int eleve = fixture.elevesA.at(0);
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.prepare(QStringLiteral("SELECT GRILLE_CODE FROM ETUDES WHERE ELEVE_ID = ? AND ANNEE_SCOLAIRE = ?"));
    q.addBindValue(eleve);
    q.addBindValue(kAnneeEspace);
    // exec() also succeeds when no row is found, so next() has to be checked as well.
    ASSERT_TRUE(q.exec() && q.next());
    const QString grilleEleve = q.value(0).toString();
    auto matiere = [](const char *court) {
        const QList<int> ids =
            IdsEspace(QStringLiteral("SELECT MATIEREID FROM MATIERES WHERE LIBELLE_COURT = ?"),
                      {QString::fromUtf8(court)});
        return ids.value(0);
    };
    const int philo = matiere("PHILO");
    ASSERT_GT(philo, 0);
    // The generic class subject with two religions under it.
    const struct
    {
        int id;
        int matiere;
        // A null QVariant is stored as SQL NULL, which makes 9901 the root; the other two point to
        // it.
        QVariant racine;
    } cours[] = {{9901, philo, QVariant()}, {9902, matiere("REL C"), 9901}, {9903, matiere("REL I"), 9901}};
    // The position is derived from the id, which keeps the three apart: 9901 - 9890 = 11, then 12
    // and 13.
    for (const auto &c : cours)
        ExecEspace(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, "
                                  "ANNEESCOLAIRE, MATIEREID, POS, TYPE_MATIERE, NB_HEURE_MATIERE, "
                                  "ROOT_MATIERECLASSE) VALUES (?, ?, ?, ?, ?, ?, '0', 2, ?)"),
                   {c.id, fixture.classeA, grilleEleve, kAnneeEspace, c.matiere, c.id - 9890, c.racine});
    // Each religion gets one competence, and not the same one: the first id under 9902, the next
    // under 9903. The id found at the end therefore tells which child was used.
    ExecEspace(QStringLiteral("INSERT INTO MATIERES_CLASSES_COMPETENCES (MATIERESCLASSECOMPETENCE_ID, "
                              "COMPETENCE_ID, MATIERESCLASSE_ID, POS) VALUES (?, ?, ?, 1), (?, ?, ?, 1)"),
               {9951, kPremiereCompetenceArbre, 9902, 9952, kPremiereCompetenceArbre + 1, 9903});
    ExecEspace(
        QStringLiteral("UPDATE ETUDES SET CODE_RELIGION = ? WHERE ELEVE_ID = ? AND ANNEE_SCOLAIRE = ?"),
        {QStringLiteral("I"), eleve, kAnneeEspace});
    const QList<int> cartes = IdsEspace(
        QStringLiteral("SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = ? AND ANNEESCOLAIRE = ?"),
        {eleve, kAnneeEspace});
    ASSERT_EQ(cartes.size(), 1);
    // The line is stored in period 2, the open one, and its MATIEREID holds the class subject id
    // 9901, not the id of the subject itself.
    ExecEspace(
        QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID) VALUES "
                       "(?, 2, ?)"),
        {cartes.first(), 9901});

    TBulletinElevePeriode *periode = PeriodeCompetences(Eleve(eleve));
    ASSERT_NE(periode, nullptr);
    TMatiere *religion = Ecole().GetMatieres()->FindById(philo);
    ASSERT_NE(religion, nullptr);
    const QList<TLigneArbre> lignes = LignesArbre(*periode, *religion, nullptr);
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes.first().Ligne->Id, 9901);
    ASSERT_EQ(lignes.first().Competences.size(), 1);
    EXPECT_EQ(lignes.first().Competences.first()->Id, kPremiereCompetenceArbre + 1) << "Islamic religion's";
}

TEST_F(ArbreCompetences, CodesAreSetReplacedAndClearedAtOnce)
{
    const int eleve = fixture.elevesA.at(0);
    const int matiere = fixture.school.subjectIds.at(0);
    TLigneArbre l = Ligne(eleve);
    ASSERT_EQ(l.Competences.size(), 3);
    // Both references lead to objects reached through the loaded year, so the one id needed after
    // ecole.reset() is copied beforehand.
    TCompetence &lire = *l.Competences[0];
    TCompetence &ecrire = *l.Competences[1];

    EXPECT_EQ(DonneCode(*l.Ligne, lire, 1), TResultatCode::Enregistre);
    // Read from the database straight after the call: DonneCode stores the code itself, with no
    // separate save.
    EXPECT_EQ(EvaluationStockee(eleve, matiere, lire.Id), QStringLiteral("A"));
    // "EC" over "A": one row, holding "EC" only.
    EXPECT_EQ(DonneCode(*l.Ligne, lire, 3), TResultatCode::Enregistre);
    EXPECT_EQ(EvaluationStockee(eleve, matiere, lire.Id), QStringLiteral("EC"));
    EXPECT_EQ(CellulesCodes(EvaluationCompetence(*l.Ligne, lire)),
              (QList<QString>{"0", "0", "EC", "0", "0", "0", "0"}));
    // Giving the code that is already there is reported as unchanged.
    EXPECT_EQ(DonneCode(*l.Ligne, lire, 3), TResultatCode::Inchange);
    EXPECT_EQ(DonneCode(*l.Ligne, ecrire, 7), TResultatCode::Enregistre);

    // Removing: the text becomes empty; removing a code never given adds no row.
    EXPECT_EQ(DonneCode(*l.Ligne, lire, 0), TResultatCode::Enregistre);
    EXPECT_EQ(EvaluationStockee(eleve, matiere, lire.Id), QString());
    EXPECT_EQ(DonneCode(*l.Ligne, *l.Competences[2], 0), TResultatCode::Inchange);
    // A cleared code and a missing row are kept apart: the first reads back as an empty text, the
    // second as "-".
    EXPECT_EQ(EvaluationStockee(eleve, matiere, l.Competences[2]->Id), QStringLiteral("-"));

    // A year read again shows what is stored.
    const int ecrireId = ecrire.Id;
    ecole.reset();
    TLigneArbre relue = Ligne(eleve);
    ASSERT_EQ(relue.Competences.size(), 3);
    EXPECT_EQ(EvaluationCompetence(*relue.Ligne, *relue.Competences[0]), QString());
    EXPECT_EQ(relue.Competences[1]->Id, ecrireId);
    EXPECT_EQ(EvaluationCompetence(*relue.Ligne, *relue.Competences[1]), QStringLiteral("/"));
    // Other pupils are untouched.
    EXPECT_EQ(EvaluationStockee(fixture.elevesA.at(1), matiere, ecrireId), QStringLiteral("-"));
}

TEST_F(ArbreCompetences, APeriodClosedElsewhereTakesNoCode)
{
    // The loaded year is kept on purpose. The objects still show an open period while the rows say
    // closed, so DonneCode must go by the stored state to refuse.
    const int eleve = fixture.elevesA.at(0);
    TLigneArbre l = Ligne(eleve);
    ASSERT_EQ(l.Competences.size(), 3);
    ASSERT_EQ(DonneCode(*l.Ligne, *l.Competences[0], 2), TResultatCode::Enregistre);
    // Another workstation closes the period after the group was loaded.
    FermePeriodes(kModeleArbreCodes);
    // The refusal covers the three kinds of change: replacing a code, giving a first one and
    // removing one.
    EXPECT_EQ(DonneCode(*l.Ligne, *l.Competences[0], 5), TResultatCode::PeriodeFermee);
    EXPECT_EQ(DonneCode(*l.Ligne, *l.Competences[1], 5), TResultatCode::PeriodeFermee);
    EXPECT_EQ(DonneCode(*l.Ligne, *l.Competences[0], 0), TResultatCode::PeriodeFermee);
    const int matiere = fixture.school.subjectIds.at(0);
    EXPECT_EQ(EvaluationStockee(eleve, matiere, l.Competences[0]->Id), QStringLiteral("EC+"));
    EXPECT_EQ(EvaluationStockee(eleve, matiere, l.Competences[1]->Id), QStringLiteral("-"));
    // The loaded object must not run ahead of the database: it still holds code 2, "EC+", and not
    // the refused code 5.
    EXPECT_EQ(EvaluationCompetence(*l.Ligne, *l.Competences[0]), QStringLiteral("EC+"));
}

} // namespace
