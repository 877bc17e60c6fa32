/*
 * Checks which subjects and pupils a teacher is given for grading, using TProfsBulletin over a
 * school written to the test database. The fixture's constructor stores subjects, grid rows and
 * teacher assignments and notes the pupils picked for special roles; the TEcole is built
 * afterwards, on a test's first call to Ecole(), so that it loads that data. The tests then go
 * from TProfsBulletin to a teacher's TProfBulletin, to its subject entries, and from an entry to
 * its pupil lines. Expected pupils are read from ETUDES with SQL, so they follow whatever the
 * fixture generated.
 */
#include "core/Database.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_ProfsBulletin.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace BulletinsBuilder;

namespace {

constexpr int kAnneeProfs = 2024;

// Subject identifiers of the catalogue, set by hand so that grid rows and expectations can name
// them. The 94xx numbers further down identify a subject's row within one grid: algebra, 9301, has
// the rows 9401, 9411 and 9421.
enum : int {
    kSujetAlgebre = 9301,
    kSujetFrancais = 9302,
    kSujetHistoire = 9303,
    kSujetSciences = 9304,
    kSujetLangue = 9305,
    kSujetAnglais = 9306,
    kSujetNeerlandais = 9307,
};

// Three grids of the year: 3G, 4G and 5G sciences.
//
// 3G: mathematics and French, main teacher T1 (T3 in French's teacher list
//     too); history without main teacher, T3 listing three pupils of whom
//     one left and one studies in 4G; English under the first modern
//     language, T2 listing one pupil.
// 4G: mathematics (T1); sciences taught in groups by T3 and T4; English
//     under the first modern language, T2 listing nobody.
// 5G: mathematics (T1); English and Dutch under the first modern language,
//     both with T2 as main teacher; the pupils' first language alternates
//     "A" and "N".
class ProfsBulletin : public ::testing::Test
{
protected:
    // Fills the database step by step and returns early, leaving pret false, if the generated
    // school cannot serve. Googletest's ASSERT macros cannot be used in a constructor, hence the
    // flag that SetUp checks. Both schemas are registered before the data module is created.
    ProfsBulletin()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 60, .year = kAnneeProfs});
        t1 = school.teacherIds.at(0);
        t2 = school.teacherIds.at(1);
        t3 = school.teacherIds.at(2);
        t4 = school.teacherIds.at(3);

        // The 5G pupils all in the sciences grid, languages alternating.
        ExecSql(QStringLiteral("UPDATE ETUDES SET GRILLE_CODE = '5G SC' WHERE ANNEE_SCOLAIRE = %1 AND "
                               "CLASSE_CODE = '5G'")
                    .arg(kAnneeProfs));
        // There is no filter on DATE_SORTIE, so pupils who left also take a place in the
        // alternation: position 0 gets "A", 1 gets "N", 2 gets "A" again.
        const QList<int> cinquiemes = Ids(QStringLiteral("SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = "
                                                         "? AND CLASSE_CODE = '5G' ORDER BY ELEVE_ID"));
        for (qsizetype i = 0; i < cinquiemes.size(); ++i)
            ExecSql(QStringLiteral("UPDATE ETUDES SET CODE_LANGUE = '%1' WHERE ELEVE_ID = %2")
                        .arg(i % 2 ? QStringLiteral("N") : QStringLiteral("A"))
                        .arg(cinquiemes[i]));

        // A pupil who left, moved into 3G.
        const auto troisieme = std::find_if(school.classList.cbegin(), school.classList.cend(),
                                            [](const auto &c) { return c.classCode == QLatin1String("3G"); });
        if (troisieme == school.classList.cend() || school.leftIds.isEmpty())
            return;
        parti = school.leftIds.first();
        // DATE_SORTIE is left as it was, so the pupil still counts as having left while his class
        // and grid now say 3G. He can then show that a leaver is dropped both from a teacher's own
        // list and from a whole grid.
        ExecSql(
            QStringLiteral("UPDATE ETUDES SET CLASSE_CODE = '3G', GRILLE_CODE = '3G', SOUS_CLASSE = '%1', "
                           "CODE_IMPLANTATION = '%2' WHERE ELEVE_ID = %3")
                .arg(troisieme->subClass, troisieme->site)
                .arg(parti));
        const QList<int> g1 = Presents(QStringLiteral("3G"), QStringLiteral("3G"));
        const QList<int> g2 = Presents(QStringLiteral("4G"), QStringLiteral("4G"));
        // History and English each list a different 3G pupil, so two are needed. One 4G pupil
        // plays the stranger to the 3G grid, and two 5G pupils are the least that give both
        // languages.
        if (g1.size() < 2 || g2.isEmpty() || cinquiemes.size() < 2)
            return;
        eleveHistoire = g1.at(0);
        eleveAnglais = g1.at(1);
        eleveAutreGrille = g2.at(0);
        ExecSql(QStringLiteral("UPDATE ELEVES SET NOM = 'Dupont', PRENOM = 'Léa' WHERE ELEVE_ID = %1")
                    .arg(eleveAnglais));

        InsereMatiere({kSujetAlgebre, QStringLiteral("Algèbre")});
        InsereMatiere({kSujetFrancais, QStringLiteral("Langue française")});
        InsereMatiere({kSujetHistoire, QStringLiteral("Histoire ancienne")});
        InsereMatiere({kSujetSciences, QStringLiteral("Sciences de base")});
        InsereMatiere({kSujetLangue, QStringLiteral("Langue moderne I"), kMatiereLangue, 1});
        // English and Dutch carry the codes "A" and "N" that were stored in CODE_LANGUE above;
        // that match is what splits the 5G pupils between them.
        InsereMatiere({kSujetAnglais, QStringLiteral("Anglais"), kMatiereLangue, 0, QStringLiteral("A")});
        InsereMatiere(
            {kSujetNeerlandais, QStringLiteral("Néerlandais"), kMatiereLangue, 0, QStringLiteral("N")});
        // A row starts with its own id, the subject and its position; further on come the id of
        // the parent row, the main teacher and the group flag. Row 9405 thus puts English under
        // row 9404 and has no main teacher, while 9402 has T1.
        InsereMatieresClasse(QStringLiteral("3G"), QStringLiteral("3G"), kAnneeProfs,
                             {{9401, kSujetAlgebre, 1, 0, 0, t1},
                              {9402, kSujetFrancais, 2, 0, 0, t1},
                              {9403, kSujetHistoire, 3},
                              {9404, kSujetLangue, 4},
                              {9405, kSujetAnglais, 5, 0, 9404}});
        InsereMatieresClasse(QStringLiteral("4G"), QStringLiteral("4G"), kAnneeProfs,
                             {{9411, kSujetAlgebre, 1, 0, 0, t1},
                              {9412, kSujetSciences, 2, 0, 0, 0, true},
                              {9413, kSujetLangue, 3},
                              {9414, kSujetAnglais, 4, 0, 9413}});
        InsereMatieresClasse(QStringLiteral("5G"), QStringLiteral("5G SC"), kAnneeProfs,
                             {{9421, kSujetAlgebre, 1, 0, 0, t1},
                              {9422, kSujetLangue, 2},
                              {9423, kSujetAnglais, 3, 0, 9422, t2},
                              {9424, kSujetNeerlandais, 4, 0, 9422, t2}});
        // T3 joins the teacher list of a subject whose main teacher is T1, so French must stay out
        // of T3's subjects.
        Attribue(9402, t3, {});
        // Of these three, one should remain in T3's history list: parti has left, and
        // eleveAutreGrille is in 4G, not in the grid of row 9403.
        Attribue(9403, t3, {eleveHistoire, parti, eleveAutreGrille});
        Attribue(9405, t2, {eleveAnglais});
        // Neither teacher gets pupils of his own here; the group flag on row 9412 is what gives
        // both of them the whole of 4G.
        Attribue(9412, t3, {});
        Attribue(9412, t4, {});
        // With an empty list, no main teacher and no group flag, this row adds nobody to T2's
        // English.
        Attribue(9414, t2, {});
        pret = true;
    }

    // A fatal failure in SetUp makes googletest skip the test body, so the tests can use the
    // picked pupil ids without checking them for 0.
    void SetUp() override { ASSERT_TRUE(pret) << "the fixture school lacks the pupils this test needs"; }

    // Runs a query and returns its first column as integers. The year is bound before the values,
    // so the first placeholder of the SQL must be ANNEE_SCOLAIRE and the others must follow the
    // order of valeurs. A failed query throws, so it cannot be mistaken for an empty result.
    static QList<int> Ids(const QString &sql, const QVariantList &valeurs = {})
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.prepare(sql);
        q.addBindValue(kAnneeProfs);
        for (const QVariant &v : valeurs)
            q.addBindValue(v);
        if (!q.exec())
            throw Exception(q.lastError().text());
        QList<int> ids;
        while (q.next())
            ids << q.value(0).toInt();
        return ids;
    }

    // The pupils of a grid who have not left, as stored.
    static QList<int> Presents(const QString &classe, const QString &grille)
    {
        return Ids(
            QStringLiteral("SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = ? AND CLASSE_CODE = ? AND "
                           "GRILLE_CODE = ? AND DATE_SORTIE IS NULL ORDER BY ELEVE_ID"),
            {classe, grille});
    }

    // Puts a teacher in the teacher list of a grid row, with the pupils he grades there. The entry
    // id is fixed first because the pupil rows refer to it; with an empty list just the teacher's
    // entry is written.
    static void Attribue(int matiereClasse, int professeur, const QList<int> &eleves)
    {
        const int entree = ++s_entree;
        ExecSql(
            QStringLiteral("INSERT INTO MATIERES_CLASSES_PROFS (MATIERESCLASSESPROF_ID, MATIERESCLASSEID, "
                           "PROFESSEUR_ID) VALUES (%1, %2, %3)")
                .arg(entree)
                .arg(matiereClasse)
                .arg(professeur));
        for (int eleve : eleves)
            ExecSql(
                QStringLiteral("INSERT INTO MATIERES_CLASSES_PROFS_ELEVES (MATIERESCLASSESPROF_ID, ELEVE_ID) "
                               "VALUES (%1, %2)")
                    .arg(entree)
                    .arg(eleve));
    }

    // Builds the school on first use and returns the same object afterwards. Tests compare
    // addresses taken from it, such as a subject of the catalogue, so it must not be rebuilt
    // within a test.
    TEcole &Ecole()
    {
        if (!ecole)
            ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeProfs, QString(), false, TDateTime(),
                                             std::nullopt, false);
        return *ecole;
    }

    static QStringList Libelles(TProfBulletin &prof)
    {
        QStringList libelles;
        for (int i = 0; i < prof.GetNbMatieres(); ++i)
            libelles << prof.GetMatiere(i)->LIBELLE_OFFICIEL;
        return libelles;
    }

    // Returns the first entry with this label, or null when the teacher has none.
    static TMatiere *Entree(TProfBulletin &prof, const QString &libelle)
    {
        for (int i = 0; i < prof.GetNbMatieres(); ++i)
            if (prof.GetMatiere(i)->LIBELLE_OFFICIEL == libelle)
                return prof.GetMatiere(i);
        return nullptr;
    }

    // Finds a grid's position by comparing addresses with what GetGrille returns, and gives -1
    // when no item matches.
    int GrilleIndex(const QString &classe, const QString &grille)
    {
        for (int i = 0; i < Ecole().Grilles->Count(); ++i)
            if (Ecole().Grilles->GetItem(i) == Ecole().Grilles->GetGrille(classe, grille))
                return i;
        return -1;
    }

    // Raised before use, so the first entry is 9501. Being static, it goes on counting across the
    // tests of a process and does not restart with each fixture object.
    static inline int s_entree = 9500;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    // Declared after env, so it is destroyed first, while the data module still exists.
    std::unique_ptr<TEcole> ecole;
    int t1 = 0, t2 = 0, t3 = 0, t4 = 0;
    int parti = 0, eleveHistoire = 0, eleveAnglais = 0, eleveAutreGrille = 0;
    bool pret = false;
};

// The id given to TProfsBulletin selects the teachers: 0 and -1 both mean everyone, a known id
// gives a list of one, and an id that matches nobody gives an empty list, not the full one.
TEST_F(ProfsBulletin, CreateListsEveryTeacherOfTheYearOrOnlyTheOneAskedFor)
{
    TProfesseurs *professeurs = Ecole().GetProfesseurs();
    // Taken in the school's own order, so the comparison below also requires TProfsBulletin to
    // keep that order.
    QList<int> tous;
    for (int i = 0; i < professeurs->Count(); ++i)
        tous << professeurs->GetItem(i)->Id;
    const struct
    {
        int professeurId;
        QList<int> attendus;
    } cas[] = {{0, tous}, {-1, tous}, {t2, {t2}}, {999999, {}}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.professeurId);
        TProfsBulletin profs(&Ecole(), c.professeurId);
        QList<int> obtenus;
        for (int i = 0; i < profs.Count(); ++i)
            obtenus << profs.GetItem(i)->Professeur->Id;
        EXPECT_EQ(obtenus, c.attendus);
        EXPECT_EQ(profs.FindByProfesseur(t2) != nullptr, c.attendus.contains(t2));
        if (TProfBulletin *p = profs.FindByProfesseur(t2))
            EXPECT_EQ(p->Professeur->Id, t2);
    }
    EXPECT_GT(professeurs->Count(), 4);
}

// A main teacher's subject is his alone; a plain subject of several grids
// and a composed one met in three grids are each listed once, in grid order.
TEST_F(ProfsBulletin, EachTeacherGetsTheSubjectsHeGradesOnceInGridOrder)
{
    // T3 has history in 3G and sciences in 4G, so his expected order depends on which grid the
    // school lists first. T1 and T2 need no such choice: algebra comes first in the three grids,
    // and English precedes Dutch in 5G, the one grid with Dutch.
    const bool histoireAvant = GrilleIndex(QStringLiteral("3G"), QStringLiteral("3G")) <
                               GrilleIndex(QStringLiteral("4G"), QStringLiteral("4G"));
    const QString histoire = QStringLiteral("Histoire ancienne");
    const QString sciences = QStringLiteral("Sciences de base");
    const struct
    {
        int professeur;
        QStringList libelles;
    } cas[] = {
        {t1, {QStringLiteral("Algèbre"), QStringLiteral("Langue française")}},
        {t2,
         {QStringLiteral("Langue moderne I : Anglais"), QStringLiteral("Langue moderne I : Néerlandais")}},
        {t3, histoireAvant ? QStringList{histoire, sciences} : QStringList{sciences, histoire}},
        {t4, {sciences}},
        {school.teacherIds.at(4), {}},
    };
    TProfsBulletin profs(&Ecole(), 0);
    for (const auto &c : cas) {
        SCOPED_TRACE(c.professeur);
        TProfBulletin *prof = profs.FindByProfesseur(c.professeur);
        ASSERT_TRUE(prof);
        EXPECT_EQ(Libelles(*prof), c.libelles);
        // Freed, the entries are built again the same.
        prof->ReleaseMatieres();
        // GetNbMatieres is the first call Libelles makes, so it has to rebuild the entries by
        // itself; a count of 0 would give an empty list here.
        EXPECT_EQ(Libelles(*prof), c.libelles);
    }
}

// A composed entry is a TMatiere that points to its parent and sub-subject, whereas a plain entry
// is the catalogue's own object, with both pointers null. The plain case is therefore checked by
// address.
TEST_F(ProfsBulletin, AComposedEntryNamesTheParentAndTheSubSubjectAndAPlainOneIsTheCatalogues)
{
    TProfsBulletin profs(&Ecole(), 0);
    TProfBulletin *t2Prof = profs.FindByProfesseur(t2);
    TProfBulletin *t1Prof = profs.FindByProfesseur(t1);
    ASSERT_TRUE(t2Prof && t1Prof);
    ASSERT_EQ(t2Prof->GetNbMatieres(), 2);
    const struct
    {
        int index;
        int sousMatiere;
    } cas[] = {{0, kSujetAnglais}, {1, kSujetNeerlandais}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.index);
        const TMatiere *entree = t2Prof->GetMatiere(c.index);
        ASSERT_TRUE(entree->MatiereEnfant && entree->MatiereParent);
        EXPECT_EQ(entree->MatiereEnfant->Id, c.sousMatiere);
        EXPECT_EQ(entree->MatiereParent->Id, kSujetLangue);
        EXPECT_EQ(entree->TYPE_MATIERE, kMatiereLangue);
        EXPECT_EQ(entree->TYPE_SOUSMATIERE, 1);
    }
    const TMatiere *maths = t1Prof->GetMatiere(0);
    EXPECT_EQ(maths, Ecole().GetMatieres()->FindById(kSujetAlgebre));
    EXPECT_EQ(maths->MatiereEnfant, nullptr);
    EXPECT_EQ(maths->MatiereParent, nullptr);
}

// Pupils: a teacher's own pupils who are still in the grid, then every
// pupil of the grids where he is main teacher or teaches in groups, by
// language for a language sub-subject.
TEST_F(ProfsBulletin, EachSubjectListsThePupilsItsTeacherGrades)
{
    const QList<int> g1 = Presents(QStringLiteral("3G"), QStringLiteral("3G"));
    const QList<int> g2 = Presents(QStringLiteral("4G"), QStringLiteral("4G"));
    const QList<int> g3 = Presents(QStringLiteral("5G"), QStringLiteral("5G SC"));
    const auto langue = [](const QString &code) {
        return Ids(
            QStringLiteral("SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = ? AND CLASSE_CODE = '5G' "
                           "AND DATE_SORTIE IS NULL AND CODE_LANGUE = ?"),
            {code});
    };
    const QList<int> anglais = langue(QStringLiteral("A"));
    const QList<int> neerlandais = langue(QStringLiteral("N"));
    ASSERT_FALSE(anglais.isEmpty());
    ASSERT_FALSE(neerlandais.isEmpty());
    // English combines two sources: eleveAnglais from T2's own list in 3G, then the 5G pupils with
    // language "A", because T2 is main teacher there. Own pupils must come first, hence premier;
    // where it is 0 the order is left open.
    const struct
    {
        int professeur;
        QString entree;
        bool avecSousMatiere;
        QList<int> attendus;
        int premier; // 0: any order
    } cas[] = {
        {t1, QStringLiteral("Langue française"), false, g1, 0},
        {t1, QStringLiteral("Algèbre"), false, g1 + g2 + g3, 0},
        {t3, QStringLiteral("Histoire ancienne"), false, {eleveHistoire}, eleveHistoire},
        {t3, QStringLiteral("Sciences de base"), false, g2, 0},
        {t4, QStringLiteral("Sciences de base"), false, g2, 0},
        {t2, QStringLiteral("Langue moderne I : Anglais"), true, QList<int>{eleveAnglais} + anglais,
         eleveAnglais},
        {t2, QStringLiteral("Langue moderne I : Néerlandais"), true, neerlandais, 0},
    };
    TProfsBulletin profs(&Ecole(), 0);
    for (const auto &c : cas) {
        SCOPED_TRACE(c.entree.toStdString());
        TProfBulletin *prof = profs.FindByProfesseur(c.professeur);
        ASSERT_TRUE(prof);
        TMatiere *entree = Entree(*prof, c.entree);
        ASSERT_TRUE(entree);
        // The list starts with a stale line whose pupil is null. ListeEleves has to empty the list
        // before filling it, or the assertion on eleve below fails.
        TEleveLines liste{{QStringLiteral("reste d'avant"), nullptr}};
        prof->ListeEleves(liste, entree, c.avecSousMatiere ? entree->MatiereEnfant : nullptr);
        QList<int> obtenus;
        for (const auto &[texte, eleve] : liste) {
            ASSERT_TRUE(eleve);
            obtenus << eleve->ELEVE_ID;
            EXPECT_EQ(texte, eleve->GetNomMajuscule() + QLatin1Char(' ') + eleve->PRENOM);
        }
        EXPECT_EQ(QSet<int>(obtenus.cbegin(), obtenus.cend()).size(), obtenus.size())
            << "a pupil listed twice";
        // Copies are sorted, so obtenus keeps its order for the check on the first pupil.
        QList<int> tries = obtenus, attendus = c.attendus;
        std::sort(tries.begin(), tries.end());
        std::sort(attendus.begin(), attendus.end());
        EXPECT_EQ(tries, attendus);
        if (c.premier && !obtenus.isEmpty())
            EXPECT_EQ(obtenus.first(), c.premier);
        // This matters for French and algebra too, where parti could come in through the whole 3G
        // grid and not through a list of pupils.
        EXPECT_FALSE(obtenus.contains(parti));
    }
}

TEST_F(ProfsBulletin, APupilIsNamedWithHisUpperCasedNameThenFirstName)
{
    TProfsBulletin profs(&Ecole(), t2);
    // With T2 as the filter the list holds one teacher. His entry 0 is English, whose first line
    // is eleveAnglais, since a teacher's own pupils precede those of whole grids.
    ASSERT_EQ(profs.Count(), 1);
    TMatiere *entree = profs.GetItem(0)->GetMatiere(0);
    TEleveLines liste;
    profs.GetItem(0)->ListeEleves(liste, entree, entree->MatiereEnfant);
    ASSERT_FALSE(liste.isEmpty());
    EXPECT_EQ(liste.first().first, QStringLiteral("DUPONT Léa"));
    EXPECT_EQ(liste.first().second->ELEVE_ID, eleveAnglais);
}

} // namespace
