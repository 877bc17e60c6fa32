/*
 * Checks the search for missing grades in its two forms: a teacher's own list, found by walking
 * that teacher's tree, and the administration's list, merged to one row per teacher, subject and
 * class. The text, sorting and merging functions are tested alone. The other tests share a base
 * whose helpers change grades, teachers and periods with SQL, while Ecole loads the school on
 * first use. A test then builds a list of nodes, passes it to the search and compares the rows.
 */
#include "gradeentry/NotesManquantes.h"

#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "gradeentry/ArbreProfesseur.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ProfsBulletin.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QDate>
#include <memory>

using namespace espacefixture;
using namespace NotesManquantes;

namespace {

TEST(NotesManquantesTextes, CountLabelSingularPluralAndNone)
{
    const struct
    {
        int nombre;
        const char *texte;
    } cas[] = {
        {0, "Toutes les cotes ont été introduites !"},
        {1, "1 cote manquante trouvée"},
        {2, "2 cotes manquantes trouvées"},
        {17, "17 cotes manquantes trouvées"},
    };
    for (const auto &c : cas)
        EXPECT_EQ(TexteCompte(c.nombre), QString::fromUtf8(c.texte)) << c.nombre;
}

// The order is that of a dictionary: "a" comes before "A", and "É" follows "e". A sort by
// character code would put "A" before "a". Rows that compare equal must keep their order, so the
// sort has to be stable.
TEST(NotesManquantesTri, EachColumnSortsAscendingLocaleAwareAndCaseSensitiveKeepingTies)
{
    const QStringList textes = {QStringLiteral("b"), QStringLiteral("É"), QStringLiteral("A"),
                                QStringLiteral("a"), QStringLiteral("e"), QStringLiteral("b")};
    const QStringList attendu = {QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b"),
                                 QStringLiteral("b"), QStringLiteral("e"), QStringLiteral("É")};
    for (int colonne = 0; colonne < 4; ++colonne) {
        SCOPED_TRACE(colonne);
        QList<TLigneCotesManquantes> lignes;
        for (int i = 0; i < textes.size(); ++i) {
            // The cells end with the number of their row, such as "P0" and "M0" for row 0. The
            // conditional expression yields a reference to the field of the tested column, which
            // alone is overwritten; the others still tell where a row came from after the sort.
            TLigneCotesManquantes l{QStringLiteral("P%1").arg(i), QStringLiteral("M%1").arg(i),
                                    QStringLiteral("C%1").arg(i), QStringLiteral("T%1").arg(i)};
            (colonne == 0   ? l.Professeur
             : colonne == 1 ? l.Matiere
             : colonne == 2 ? l.Classe
                            : l.Periode) = textes[i];
            lignes << l;
        }
        TrieLignesManquantes(lignes, colonne);
        QStringList obtenu;
        for (const TLigneCotesManquantes &l : std::as_const(lignes))
            obtenu << TexteColonne(l, colonne);
        EXPECT_EQ(obtenu, attendu);
        // The two "b" rows keep their order (rows 0 and 5).
        const int premierB = int(obtenu.indexOf(QStringLiteral("b")));
        // The tested column now holds "b" in both rows, so the row number is read from another
        // one: the subject for column 0, otherwise the teacher.
        const int autre = colonne == 0 ? 1 : 0;
        EXPECT_EQ(TexteColonne(lignes[premierB], autre).right(1), QStringLiteral("0"));
        EXPECT_EQ(TexteColonne(lignes[premierB + 1], autre).right(1), QStringLiteral("5"));
    }
}

// AjouteLigneManquante returns whether the row was added. The cases share one list, so their order
// counts: the second " " row is refused because the first is already there. The starting row and
// the four accepted ones make 5.
TEST(NotesManquantesFusion, OneRowPerTeacherSubjectAndClassWhateverThePeriod)
{
    QList<TLigneCotesManquantes> lignes;
    EXPECT_TRUE(AjouteLigneManquante(
        lignes, {QStringLiteral("X"), QStringLiteral("Math"), QStringLiteral("1A"), QStringLiteral("Noël")}));
    const struct
    {
        const char *prof, *matiere, *classe, *periode;
        bool ajoutee;
    } cas[] = {
        {"X", "Math", "1A", "Pâques", false}, // the period is not compared
        {"X", "Math", "1B", "Noël", true},    // another class
        {"X", "Français", "1A", "Noël", true},
        {"Y", "Math", "1A", "Noël", true},
        {" ", "Math", "1A", "Noël", true},
        {" ", "Math", "1A", "Noël", false}, // rows without teacher collapse
    };
    for (const auto &c : cas)
        EXPECT_EQ(AjouteLigneManquante(lignes, {QString::fromUtf8(c.prof), QString::fromUtf8(c.matiere),
                                                QString::fromUtf8(c.classe), QString::fromUtf8(c.periode)}),
                  c.ajoutee)
            << c.prof << " " << c.matiere << " " << c.classe;
    EXPECT_EQ(lignes.size(), 5);
}

class NotesManquantesBase : public ::testing::Test
{
protected:
    // Saves the global settings before changing them, so that the destructor can put them back for
    // the tests that follow. OLDBULPROF is 1 here because the list does nothing at 4.
    NotesManquantesBase()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        fixture = ConstruitEcoleEspace();
        anneeAvant = GlobalParams.ANNEE;
        oldBulProf = GlobalParams.OLDBULPROF;
        GlobalParams.ANNEE = kAnneeEspace;
        GlobalParams.OLDBULPROF = 1;
        GlobalParams.BUL_GROUPE = false;
    }
    ~NotesManquantesBase() override
    {
        ecole.reset();
        GlobalParams.ANNEE = anneeAvant;
        GlobalParams.OLDBULPROF = oldBulProf;
    }

    void SetUp() override { ASSERT_FALSE(fixture.classeB.isEmpty()) << "the fixture lacks two full classes"; }

    // Loads the school on the first call and keeps it. Changes to teachers or periods must
    // therefore come before that call or be followed by ecole.reset(). Grades may change in
    // between, as the searches read them again.
    TEcole &Ecole()
    {
        if (!ecole)
            ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeEspace, QString(), false, TDateTime(),
                                             std::nullopt, false);
        return *ecole;
    }

    // The pupil's grade of the catalogue subject `sujet` in the open period 2.
    void Cote(int eleve, int sujet, const QVariant &cote)
    {
        // MATIEREID means two things here: in MATIERES_CLASSES it is the catalogue subject, while
        // in BULLETIN_ELEVE_MATIERE it holds a MATIERESCLASSEID, hence the inner SELECT. The
        // statement updates and never inserts, so a pupil without a line for the subject stays
        // without one.
        ExecEspace(QStringLiteral(
                       "UPDATE BULLETIN_ELEVE_MATIERE SET COTE = ? WHERE PERIODE_NUM = 2 AND BULLETINID IN "
                       "(SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = ? AND ANNEESCOLAIRE = ?) AND "
                       "MATIEREID IN (SELECT MATIERESCLASSEID FROM MATIERES_CLASSES WHERE MATIEREID = ? AND "
                       "ANNEESCOLAIRE = ?)"),
                   {cote, eleve, kAnneeEspace, fixture.school.subjectIds.at(sujet), kAnneeEspace});
    }
    void Professeur(int sujet, const QVariant &prof, const QString &classe = QString())
    {
        // The class is bound twice, once for the empty test and once for the comparison. A null
        // prof leaves the subject without a teacher.
        ExecEspace(
            QStringLiteral("UPDATE MATIERES_CLASSES SET PROFID = ? WHERE ANNEESCOLAIRE = ? AND MATIEREID "
                           "= ? AND (? = '' OR CODEETUDE = ?)"),
            {prof, kAnneeEspace, fixture.school.subjectIds.at(sujet), classe, classe});
    }
    // Closes the period of the model of that class.
    void FermeModele(const QString &classe)
    {
        // There is no filter on the period number, so all periods of the model are closed, and
        // they are closed for any other class that uses the same model. The tests rely on classeA
        // having another model than the primary class.
        ExecEspace(QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = '0' WHERE MODELEID IN (SELECT "
                                  "MODELEID FROM BULLETIN_CLASSE WHERE CODEETUDE = ? AND ANNEESCOLAIRE = ?)"),
                   {classe, kAnneeEspace});
    }
    // A primary class with pupils that hold a card.
    QPair<QString, int> ElevePrimaire()
    {
        // Takes the first class outside the secondary site that has a present pupil with a card
        // for the year, and of those pupils the one with the lowest id. If there is none the id is
        // 0, which the callers check.
        for (const SchoolFixtureClass &c : fixture.school.classList) {
            if (c.site == fixture.school.secondarySite)
                continue;
            const QList<int> ids = IdsEspace(
                QStringLiteral(
                    "SELECT e.ELEVE_ID FROM ETUDES e JOIN BULLETIN_ELEVE b ON b.ELEVEID = e.ELEVE_ID "
                    "AND b.ANNEESCOLAIRE = e.ANNEE_SCOLAIRE WHERE e.ANNEE_SCOLAIRE = ? AND "
                    "e.CLASSE_CODE = ? AND e.DATE_SORTIE IS NULL ORDER BY e.ELEVE_ID"),
                {kAnneeEspace, c.classCode});
            if (!ids.isEmpty())
                return {c.classCode, ids.first()};
        }
        return {};
    }

    std::unique_ptr<TestDataModule> env;
    TEcoleEspace fixture;
    std::unique_ptr<TEcole> ecole;
    int anneeAvant = 0;
    int oldBulProf = 0;
};

// ---- the teacher's search

class RechercheProfesseur : public NotesManquantesBase
{
protected:
    // The teacher's tree as the workspace shows it: subject, class, pupils.
    QList<TNoeudProfesseur> Noeuds(TProfBulletin &prof, bool avecClasses = true)
    {
        QList<TNoeudProfesseur> noeuds;
        // The tree is asked for a fixed day, 10 February of the following calendar year, so the
        // result does not change with the day of the run.
        TArbreProfesseur arbre =
            ListeArbreProfesseur(prof, TDateTime::FromDate(QDate(kAnneeEspace + 1, 2, 10)), kAnneeEspace);
        for (const TSujetProfesseur &s : std::as_const(arbre.Sujets)) {
            TNoeudProfesseur m;
            m.Matiere = s.Matiere;
            m.LibelleMatiere = s.Matiere->LIBELLE_OFFICIEL;
            noeuds << m;
            TClasse *classe = nullptr;
            for (const auto &ligne : s.Eleves) {
                TEleve *e = ligne.second;
                // A class node is added whenever the class differs from that of the previous
                // pupil, so the pupils must come grouped by class. As classe starts at null for
                // each subject, the same class gets a node again under the next subject.
                if (avecClasses && e->Classe != classe) {
                    classe = e->Classe;
                    TNoeudProfesseur c;
                    c.EstClasse = true;
                    c.Classe = classe;
                    noeuds << c;
                }
                TNoeudProfesseur n;
                n.Eleve = e;
                noeuds << n;
            }
        }
        return noeuds;
    }

    QList<TCoteManquanteProfesseur> Cherche(int professeurId, TRechercheProfesseur r = {},
                                            bool classes = true)
    {
        // The list profs ends with this function, while the callers still follow the Eleve
        // pointers of the rows returned. Those pupils belong to the school, so ecole must not be
        // reset before the rows have been read.
        TProfsBulletin profs(&Ecole(), professeurId);
        EXPECT_GT(profs.Count(), 0);
        if (profs.Count() == 0)
            return {};
        r.Professeur = profs.GetItem(0)->Professeur;
        return RechercheCotesManquantesProfesseur(Noeuds(*profs.GetItem(0), classes), r);
    }

    static QList<int> Ids(const QList<TCoteManquanteProfesseur> &l)
    {
        QList<int> ids;
        for (const TCoteManquanteProfesseur &c : l)
            ids << c.Eleve->ELEVE_ID;
        return ids;
    }
};

// A missing grade is null, empty or made of blanks; "NC" and "0" count as entered. All pupils of
// classeA first get "12", so that only the first one can be listed. The school is not reloaded
// between cases, as the search releases the cards it has read.
TEST_F(RechercheProfesseur, BlanksAndEmptyGradesAreMissingCodesAndGradesAreNot)
{
    const struct
    {
        QVariant cote;
        bool manquante;
    } cas[] = {
        {QVariant(), true},           {QStringLiteral("   "), true},
        {QStringLiteral(""), true},   {QStringLiteral("NC"), false},
        {QStringLiteral("0"), false},
    };
    ASSERT_GE(fixture.elevesA.size(), 3);
    // Each case alone on the first pupil: the later cases overwrite the same line.
    for (const auto &c : cas) {
        SCOPED_TRACE(c.cote.toString().toStdString());
        for (int e : fixture.elevesA)
            Cote(e, 0, QStringLiteral("12"));
        Cote(fixture.elevesA.at(0), 0, c.cote);
        const QList<TCoteManquanteProfesseur> l = Cherche(fixture.profA);
        EXPECT_EQ(Ids(l), c.manquante ? QList<int>{fixture.elevesA.at(0)} : QList<int>{});
        if (c.manquante && l.size() == 1) {
            EXPECT_EQ(l[0].Classe, l[0].Eleve->Classe->GetLibelle());
            EXPECT_EQ(l[0].Nom, l[0].Eleve->GetNomPrenom());
            EXPECT_FALSE(l[0].Matiere.isEmpty());
        }
    }
}

TEST_F(RechercheProfesseur, APupilUnderTwoSubjectsIsListedTwiceAndTheCountFollows)
{
    // Done before the first search loads the school, so the teacher has subjects 0 and 1 in
    // classeA when the tree is built.
    Professeur(1, fixture.profA, fixture.classeA);
    const int eleve = fixture.elevesA.at(0);
    Cote(eleve, 0, QVariant());
    Cote(eleve, 1, QStringLiteral("  "));
    QStringList comptes;
    TRechercheProfesseur r;
    // Trouvee is called at each find with the running count, not once at the end: 1 and then 2. It
    // writes to comptes, which must outlive the search.
    r.Trouvee = [&](const TCoteManquanteProfesseur &, int n) { comptes << TexteCompte(n); };
    const QList<TCoteManquanteProfesseur> l = Cherche(fixture.profA, r);
    EXPECT_EQ(Ids(l), (QList<int>{eleve, eleve}));
    ASSERT_EQ(l.size(), 2);
    EXPECT_NE(l[0].Matiere, l[1].Matiere);
    EXPECT_EQ(comptes, (QStringList{QStringLiteral("1 cote manquante trouvée"),
                                    QStringLiteral("2 cotes manquantes trouvées")}));
}

TEST_F(RechercheProfesseur, AClassWhoseModelHasNoOpenPeriodIsSkipped)
{
    const auto [classePrimaire, primaire] = ElevePrimaire();
    ASSERT_NE(primaire, 0);
    Cote(primaire, 0, QVariant());
    Cote(fixture.elevesA.at(0), 0, QVariant());
    const QList<int> avant = Ids(Cherche(fixture.profA));
    EXPECT_TRUE(avant.contains(primaire));
    EXPECT_TRUE(avant.contains(fixture.elevesA.at(0)));
    FermeModele(classePrimaire);
    // The first search has loaded the models with their period still open, so the school must be
    // loaded again for the closing to show.
    ecole.reset();
    EXPECT_EQ(Ids(Cherche(fixture.profA)), QList<int>{fixture.elevesA.at(0)});
}

TEST_F(RechercheProfesseur, TheWalkStopsWhenTheStepSaysSoAndReleasesTheCardsItRead)
{
    for (int e : fixture.elevesA)
        Cote(e, 0, QVariant());
    int pas = 0;
    TRechercheProfesseur r;
    // Stopped at the fourth node: the subject, the class and two pupils are walked.
    r.Pas = [&](int index) {
        ++pas;
        // True for indexes 0, 1 and 2 and false for 3, so Pas is called four times but three nodes
        // are searched. Pas therefore runs before its node is handled, and the rows found are
        // those of the pupils among nodes 0 to 2.
        return index < 3;
    };
    TProfsBulletin profs(&Ecole(), fixture.profA);
    ASSERT_GT(profs.Count(), 0);
    r.Professeur = profs.GetItem(0)->Professeur;
    const QList<TNoeudProfesseur> noeuds = Noeuds(*profs.GetItem(0));
    const QList<TCoteManquanteProfesseur> l = RechercheCotesManquantesProfesseur(noeuds, r);
    EXPECT_EQ(pas, 4);
    int eleves = 0;
    for (int i = 0; i < 3; ++i)
        eleves += noeuds[i].Eleve ? 1 : 0;
    EXPECT_EQ(l.size(), eleves);
    EXPECT_GT(eleves, 0);
    // The cards read are released unless the grid keeps them.
    for (int i = 0; i < 3; ++i)
        if (TEleve *e = noeuds[i].Eleve)
            EXPECT_TRUE(e->Cache.Slot(TCacheEleve::Bulletins, 0).IsEmpty());
}

TEST_F(RechercheProfesseur, WithoutAClassNodeGenerationOneLeavesTheClassEmpty)
{
    Cote(fixture.elevesA.at(0), 0, QVariant());
    for (const bool vide : {true, false}) {
        TRechercheProfesseur r;
        // With no class node in the list, this option decides the class text: true leaves it
        // empty, false takes the label from the pupil's own class.
        r.ClasseVideSansNoeud = vide;
        const QList<TCoteManquanteProfesseur> l = Cherche(fixture.profA, r, false);
        ASSERT_EQ(l.size(), 1);
        EXPECT_EQ(l[0].Classe, vide ? QString() : l[0].Eleve->Classe->GetLibelle());
    }
}

// ---- the administration's list

class ListeManquantes : public NotesManquantesBase
{
protected:
    // The main tree: every class node followed by its pupils.
    QList<TNoeudListe> Arbre(const QStringList &classes)
    {
        // A class node has a null pupil and an empty label; the pupils carry the label "Classe "
        // plus the code, which is the text the rows show. Calling this loads the school.
        QList<TNoeudListe> noeuds;
        for (const QString &code : classes) {
            noeuds << TNoeudListe{nullptr, QString()};
            const QList<int> ids = IdsEspace(
                QStringLiteral("SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = ? AND CLASSE_CODE = ? AND "
                               "DATE_SORTIE IS NULL ORDER BY ELEVE_ID"),
                {kAnneeEspace, code});
            for (int id : ids)
                if (TEleve *e = Ecole().GetEleveById(id))
                    noeuds << TNoeudListe{e, QStringLiteral("Classe ") + code};
        }
        return noeuds;
    }
    static QStringList Rangs(const QList<TLigneCotesManquantes> &lignes)
    {
        QStringList r;
        for (const TLigneCotesManquantes &l : lignes)
            r << l.Professeur + QLatin1Char('|') + l.Matiere + QLatin1Char('|') + l.Classe +
                     QLatin1Char('|') + l.Periode;
        return r;
    }
    QString NomProf(int id)
    {
        TProfesseur *p = Ecole().GetProfesseurs()->FindById(id);
        return p ? p->GetDisplayName() : QString();
    }
};

// Five grades are missing and give three rows. The two pupils of classeA merge into one, "NC" is
// not missing, and the two pupils of classeB without subject 3 merge as well. The rows follow the
// tree: classeA first, then classeB with subject 0 before subject 3.
TEST_F(ListeManquantes, OneRowPerTeacherSubjectAndClassWithItsOpenPeriod)
{
    // Several pupils of classeA without subject 0: one row; classeB too: a second row.
    Cote(fixture.elevesA.at(0), 0, QVariant());
    Cote(fixture.elevesA.at(2), 0, QStringLiteral("  "));
    Cote(fixture.elevesA.at(1), 0, QStringLiteral("NC"));
    Cote(fixture.elevesB.at(0), 0, QVariant());
    // Subject 3 without teacher in classeB: " ", and two pupils give one row.
    Professeur(3, QVariant(), fixture.classeB);
    Cote(fixture.elevesB.at(0), 3, QVariant());
    Cote(fixture.elevesB.at(1), 3, QVariant());
    QList<TLigneCotesManquantes> lignes;
    QList<QPair<int, int>> pas;
    const QList<TNoeudListe> noeuds = Arbre({fixture.classeA, fixture.classeB});
    ASSERT_TRUE(ListeCotesManquantes(noeuds, lignes, [&](int i, int n) { pas << qMakePair(i, n); }));
    const QString matiere0 =
        Ecole().GetMatieres()->FindById(fixture.school.subjectIds.at(0))->LIBELLE_OFFICIEL;
    const QString matiere3 =
        Ecole().GetMatieres()->FindById(fixture.school.subjectIds.at(3))->LIBELLE_OFFICIEL;
    const QString prof = NomProf(fixture.profA);
    const QString periode = lignes.isEmpty() ? QString() : lignes[0].Periode;
    EXPECT_FALSE(periode.isEmpty());
    EXPECT_EQ(Rangs(lignes),
              (QStringList{prof + "|" + matiere0 + "|Classe " + fixture.classeA + "|" + periode,
                           prof + "|" + matiere0 + "|Classe " + fixture.classeB + "|" + periode,
                           " |" + matiere3 + "|Classe " + fixture.classeB + "|" + periode}));
    for (const TLigneCotesManquantes &l : std::as_const(lignes))
        EXPECT_NE(l.MatiereClasse, nullptr);
    // Every node stepped, with the last index as maximum.
    ASSERT_EQ(pas.size(), noeuds.size());
    for (int i = 0; i < pas.size(); ++i)
        EXPECT_EQ(pas[i], qMakePair(i, int(noeuds.size()) - 1));

    // A second search gives the same list; a grade entered since leaves it.
    QList<TLigneCotesManquantes> seconde = lignes;
    ASSERT_TRUE(ListeCotesManquantes(noeuds, seconde));
    EXPECT_EQ(Rangs(seconde), Rangs(lignes));
    // This pupil was the only one in classeB without subject 0, so that row goes and two are left.
    // As seconde came in filled, this also shows that the search replaces the list instead of
    // adding to it.
    Cote(fixture.elevesB.at(0), 0, QStringLiteral("14"));
    ASSERT_TRUE(ListeCotesManquantes(noeuds, seconde));
    EXPECT_EQ(seconde.size(), 2);
    EXPECT_FALSE(
        Rangs(seconde).contains(prof + "|" + matiere0 + "|Classe " + fixture.classeB + "|" + periode));
}

TEST_F(ListeManquantes, AClassWithoutOpenPeriodIsLeftOutAndOldBulProfFourDoesNothing)
{
    const auto [classePrimaire, primaire] = ElevePrimaire();
    ASSERT_NE(primaire, 0);
    Cote(primaire, 0, QVariant());
    Cote(fixture.elevesA.at(0), 0, QVariant());
    FermeModele(classePrimaire);
    QList<TLigneCotesManquantes> lignes;
    ASSERT_TRUE(ListeCotesManquantes(Arbre({classePrimaire, fixture.classeA}), lignes));
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes[0].Classe, QStringLiteral("Classe ") + fixture.classeA);

    // At 4 the search returns false before any step and leaves the caller's list as it was, so a
    // false result does not mean an empty list. The destructor restores the setting.
    GlobalParams.OLDBULPROF = 4;
    int pas = 0;
    QList<TLigneCotesManquantes> gardees = {
        {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"), {}}};
    EXPECT_FALSE(ListeCotesManquantes(Arbre({fixture.classeA}), gardees, [&](int, int) { ++pas; }));
    EXPECT_EQ(pas, 0);
    ASSERT_EQ(gardees.size(), 1);
    EXPECT_EQ(gardees[0].Professeur, QStringLiteral("X"));
}

TEST_F(ListeManquantes, APupilWithoutCardOrModelIsSkippedAndAOneNodeTreeStepsOnce)
{
    const int eleve = fixture.elevesA.at(0);
    Cote(eleve, 0, QVariant());
    // The lines and periods are found through BULLETIN_ELEVE, so the card itself goes last.
    // Deleted first, it would leave the two subqueries without a match and the lines would stay.
    ExecEspace(
        QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID IN (SELECT BULLETINID FROM "
                       "BULLETIN_ELEVE WHERE ELEVEID = ?)"),
        {fixture.elevesA.at(1)});
    ExecEspace(
        QStringLiteral("DELETE FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID IN (SELECT BULLETINID FROM "
                       "BULLETIN_ELEVE WHERE ELEVEID = ?)"),
        {fixture.elevesA.at(1)});
    ExecEspace(QStringLiteral("DELETE FROM BULLETIN_ELEVE WHERE ELEVEID = ?"), {fixture.elevesA.at(1)});
    QList<TLigneCotesManquantes> lignes;
    ASSERT_TRUE(ListeCotesManquantes(Arbre({fixture.classeA}), lignes));
    EXPECT_EQ(lignes.size(), 1);

    QList<QPair<int, int>> pas;
    // The last index of a one-node tree is 0, so the single step is (0, 0). The label "X" differs
    // from the class of the row already in lignes, so a list that was not emptied first would hold
    // two rows.
    ASSERT_TRUE(ListeCotesManquantes({TNoeudListe{Ecole().GetEleveById(eleve), QStringLiteral("X")}}, lignes,
                                     [&](int i, int n) { pas << qMakePair(i, n); }));
    EXPECT_EQ(pas, (QList<QPair<int, int>>{{0, 0}}));
    EXPECT_EQ(lignes.size(), 1);
}

// The list reads the blank lines without reading the cards: it gives what
// each pupil's card says, row for row and in the same order.
TEST_F(ListeManquantes, TheRowsAreThoseOfThePupilsCards)
{
    QStringList classes;
    for (const SchoolFixtureClass &c : fixture.school.classList)
        if (!classes.contains(c.classCode))
            classes << c.classCode;
    const QList<int> tous =
        IdsEspace(QStringLiteral("SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = ? AND "
                                 "DATE_SORTIE IS NULL ORDER BY ELEVE_ID"),
                  {kAnneeEspace});
    // Takes every third pupil and varies subject and kind of blank: i = 0 gives subject 0 with
    // blanks, i = 3 subject 3 with null, i = 6 subject 2 with blanks, i = 9 subject 1 with null.
    for (int i = 0; i < tous.size(); i += 3)
        Cote(tous[i], i % 4, i % 2 ? QVariant() : QVariant(QStringLiteral("  ")));
    Professeur(3, QVariant(), fixture.classeB);
    const QList<TNoeudListe> noeuds = Arbre(classes);
    QList<TLigneCotesManquantes> attendues;
    for (const TNoeudListe &n : noeuds) {
        if (!n.Eleve)
            continue;
        QList<TBulletinEleveMatiere *> manquantes;
        QString periode;
        // A card that throws contributes no row here, and the comparison below requires the list
        // to leave out the same pupils.
        try {
            n.Eleve->GetBulletin()->ListeCotesManquantesPeriodeOuverte(manquantes, periode);
        } catch (const Exception &) {
            continue;
        }
        for (TBulletinEleveMatiere *m : std::as_const(manquantes)) {
            // Several teachers are joined with "/" in one cell, and a subject without a teacher
            // gets " ". The rows then go through the same merging function as those of the list.
            QList<TProfesseur *> profs;
            m->ListeProfesseurs(profs);
            QStringList noms;
            for (TProfesseur *p : std::as_const(profs))
                noms << p->GetDisplayName();
            AjouteLigneManquante(attendues,
                                 {noms.isEmpty() ? QStringLiteral(" ") : noms.join('/'),
                                  m->GetLibelleMatiere(), n.Classe, periode, m->GetMatiereClasse()});
        }
        n.Eleve->ReleaseBulletins();
    }
    // Without enough expected rows, two empty lists would compare equal and the test would prove
    // nothing.
    ASSERT_GT(attendues.size(), 3);
    QList<TLigneCotesManquantes> lignes;
    ASSERT_TRUE(ListeCotesManquantes(noeuds, lignes));
    EXPECT_EQ(Rangs(lignes), Rangs(attendues));
    // Rangs leaves out MatiereClasse, so it is compared here, by pointer. The smaller size keeps
    // the index in range when the lists differ in length.
    for (qsizetype i = 0; i < std::min(lignes.size(), attendues.size()); ++i)
        EXPECT_EQ(lignes[i].MatiereClasse, attendues[i].MatiereClasse) << i;
}

} // namespace
