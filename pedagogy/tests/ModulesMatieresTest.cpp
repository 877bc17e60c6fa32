// The modules of class subjects: which class subjects are listed and under
// which text, the module rows made on selection, the typed row, and last
// year's copy that never overwrites and reports its anomalies.

#include "pedagogy/ModulesMatieres.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Class_MatieresModules.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kMmAnnee = 2025;

// The label fills both the official and the short name, since %2 stands twice in the statement. An
// empty lien is written as SQL NULL; any other value is quoted here because %4 carries no quotes
// of its own.
void MmInsereMatiere(int id, const QString &libelle, int type, const QString &lien)
{
    ExecSql(QStringLiteral("INSERT INTO MATIERES (MATIEREID, LIBELLE_OFFICIEL, LIBELLE_COURT, TYPE_MATIERE, "
                           "TYPE_SOUSMATIERE, CODE_LIEN) VALUES (%1, '%2', '%2', '%3', '0', %4)")
                .arg(id)
                .arg(libelle)
                .arg(type)
                .arg(lien.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(lien)));
}

// seuil is the number of modules the class subject should have: 94003 gets 3 and ends up with
// three module rows. parent is the id of another MATIERES_CLASSES row; its default 0 stands for no
// parent and is stored as NULL.
void MmInsereMatiereClasse(int id, const QString &classe, const QString &grille, int annee, int matiereId,
                           int pos, int seuil, int parent = 0)
{
    ExecSql(QStringLiteral(
                "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE, "
                "MATIEREID, POS, TYPE_MATIERE, SEUIL, ROOT_MATIERECLASSE) VALUES (%1, '%2', '%3', %4, "
                "%5, %6, '0', %7, %8)")
                .arg(id)
                .arg(classe, grille)
                .arg(annee)
                .arg(matiereId)
                .arg(pos)
                .arg(seuil)
                .arg(parent ? QString::number(parent) : QStringLiteral("NULL")));
}

void MmInsereModule(int id, int annee, int matiereClasse, int num, const QString &libelle, int poids)
{
    ExecSql(QStringLiteral(
                "INSERT INTO MATIERES_CLASSES_MODULES (MATIERES_CLASSES_MODULES_ID, ANNEESCOLAIRE, "
                "MATIERESCLASSEID, NUM_MODULE, LIBELLE, PONDERATION) VALUES (%1, %2, %3, %4, '%5', %6)")
                .arg(id)
                .arg(annee)
                .arg(matiereClasse)
                .arg(num)
                .arg(libelle)
                .arg(poids));
}

// The rows go in by SQL and are then read through a TEcole, so the tests see what the model makes
// of stored data. Checks on saved data go back to the table through Modules.
class ModulesMatieres : public ::testing::Test
{
protected:
    ModulesMatieres()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 20, .year = kMmAnnee});
        classe =
            FirstValue(QStringLiteral("SELECT MIN(CLASSE_CODE) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                                      "DATE_SORTIE IS NULL")
                           .arg(kMmAnnee))
                .toString();
        // The grid is looked up within the class just chosen. Two independent minimums could give
        // a class and a grid that no pupil attends together, and Ouvre might then find no match.
        grille =
            FirstValue(QStringLiteral("SELECT MIN(GRILLE_CODE) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                                      "CLASSE_CODE = '%2' AND DATE_SORTIE IS NULL")
                           .arg(kMmAnnee)
                           .arg(classe))
                .toString();
        MmInsereMatiere(93001, QStringLiteral("Pratique professionnelle"), 0, {});
        MmInsereMatiere(93002, QStringLiteral("Atelier"), 1, {});
        MmInsereMatiere(93003, QStringLiteral("Soudure"), 1, QStringLiteral("L1"));
        MmInsereMatiere(93004, QStringLiteral("Dessin"), 0, {});
        MmInsereMatiere(93005, QStringLiteral("Sans module"), 0, {});
        // This year: the parent without modules, a typed subject replaced by
        // the sub-subject after it, a plain subject, one with SEUIL 0.
        MmInsereMatiereClasse(94001, classe, grille, kMmAnnee, 93001, 1, 0);
        MmInsereMatiereClasse(94002, classe, grille, kMmAnnee, 93002, 2, 2);
        MmInsereMatiereClasse(94003, classe, grille, kMmAnnee, 93003, 3, 3, 94001);
        // Two modules this year, against the three that the previous-year test gives its
        // counterpart 84004; that difference triggers the count anomaly.
        MmInsereMatiereClasse(94004, classe, grille, kMmAnnee, 93004, 4, 2);
        MmInsereMatiereClasse(94005, classe, grille, kMmAnnee, 93005, 5, 0);
        Ouvre();
    }

    // Pointers taken from the former TEcole must be fetched again after this, which is why
    // laClasse is set anew here. The check sits in a void method because ASSERT_TRUE returns on
    // failure, which a constructor cannot do in that form; the return leaves Ouvre alone, not its
    // caller.
    void Ouvre()
    {
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kMmAnnee, QString(), true, TDateTime(),
                                         std::nullopt, false);
        for (int i = 0; i < ecole->NbClasses(); ++i)
            if (ecole->GetClasse(i)->ClasseCode == classe && ecole->GetClasse(i)->GrilleCode == grille)
                laClasse = ecole->GetClasse(i);
        ASSERT_TRUE(laClasse);
    }

    TMatiereClasse *MatiereClasse(int id)
    {
        return ecole->Grilles->GetOrCreateGrille(classe, grille)->GetMatieresClasse()->FindById(id);
    }

    // Counts stored rows, so module rows still waiting in memory do not show until Save.
    int Modules(const QString &condition = QStringLiteral("1 = 1")) const
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM MATIERES_CLASSES_MODULES WHERE ") + condition)
            .toInt();
    }

    // Members are destroyed in reverse order, so the school goes before the data module, which is
    // declared first.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    QString classe;
    QString grille;
    std::unique_ptr<TEcole> ecole;
    TClasse *laClasse = nullptr;
};

} // namespace

TEST_F(ModulesMatieres, TreeOfClassSubjectsWithModules)
{
    // Five class subjects give two nodes. 94003 takes the place of 94002 and shows under its
    // parent's label; 94001 and 94005 have SEUIL 0 and get no node of their own.
    const QList<TNoeudModule> noeuds = MatieresAvecModules(*ecole, laClasse);
    QStringList textes;
    for (const TNoeudModule &n : noeuds)
        textes << n.Texte;
    EXPECT_EQ(textes,
              (QStringList{QStringLiteral("Pratique professionnelle : Soudure"), QStringLiteral("Dessin")}));
    ASSERT_EQ(noeuds.size(), 2);
    // The node carries the sub-subject itself, under whose id the module rows are stored, not the
    // parent 94001.
    EXPECT_EQ(noeuds.at(0).MatiereClasse->Id, 94003);
}

// Module rows are made on first selection, once; a typed weight that is no
// integer is 0; the next save stores them all.
TEST_F(ModulesMatieres, RowsCreatedOnSelectionAndStored)
{
    TMatieresModules *modules = ecole->GetMatieresModules();
    const QList<TMatiereModule *> rangees = ModulesDeMatiere(*modules, MatiereClasse(94003));
    ASSERT_EQ(rangees.size(), 3);
    // The lists hold pointers, so equality means the very same objects in the same order.
    EXPECT_EQ(ModulesDeMatiere(*modules, MatiereClasse(94003)), rangees);
    EXPECT_EQ(modules->Count(), 3);
    StoreRow(*modules, rangees.at(0), QStringLiteral("Assemblage"), QStringLiteral("12"));
    StoreRow(*modules, rangees.at(1), QStringLiteral("Finition"), QStringLiteral("douze"));
    EXPECT_TRUE(modules->IsModified());
    modules->Save();
    EXPECT_EQ(Modules(QStringLiteral("MATIERESCLASSEID = 94003")), 3);
    EXPECT_EQ(Modules(QStringLiteral("LIBELLE = 'Assemblage' AND PONDERATION = 12 AND NUM_MODULE = 1")), 1);
    EXPECT_EQ(Modules(QStringLiteral("LIBELLE = 'Finition' AND PONDERATION = 0")), 1);
    // The third row was never typed, yet it is stored with its number. COALESCE accepts a NULL
    // title as well as an empty one.
    EXPECT_EQ(Modules(QStringLiteral("NUM_MODULE = 3 AND COALESCE(LIBELLE, '') = '' AND PONDERATION = 0")),
              1);
}

// Last year's titles go only into empty modules; a changed number of modules
// and a module missing last year are reported, and a second run adds its
// lines to the first's.
TEST_F(ModulesMatieres, PreviousYearCopyNeverOverwrites)
{
    MmInsereMatiereClasse(84003, classe, grille, kMmAnnee - 1, 93003, 3, 3);
    MmInsereMatiereClasse(84004, classe, grille, kMmAnnee - 1, 93004, 4, 3);
    // Last year has modules 1 and 2 for this subject although its SEUIL is 3, so module 3 has
    // nothing to copy from.
    MmInsereModule(85001, kMmAnnee - 1, 84003, 1, QStringLiteral("Ancien 1"), 4);
    MmInsereModule(85002, kMmAnnee - 1, 84003, 2, QStringLiteral("Ancien 2"), 6);
    MmInsereModule(86001, kMmAnnee, 94003, 1, QStringLiteral("Déjà saisi"), 0);
    Ouvre();
    TEcole precedente(QStringLiteral("0"), kMmAnnee - 1, QString(), false, TDateTime(), std::nullopt, true);
    const QList<QPair<TClasse *, TMatiereClasse *>> noeuds = {{laClasse, MatiereClasse(94003)},
                                                              {laClasse, MatiereClasse(94004)}};
    QStringList anomalies;
    RecopieAnneePrecedente(*ecole, precedente, noeuds, anomalies);
    const QString debut = classe + QStringLiteral(" - ") + grille + QStringLiteral(" : ");
    // Soudure has three modules in both years, so it is compared module by module and number 3 is
    // reported. Dessin has 2 against 3, so a single line covers the whole subject.
    EXPECT_EQ(
        anomalies,
        (QStringList{debut + QStringLiteral("Soudure - Module 3 : Module non présent l'année dernière"),
                     debut + QStringLiteral("Dessin : Le nombre total de modules est différent par rapport à "
                                            "l'année dernière")}));
    ecole->GetMatieresModules()->Save();
    EXPECT_EQ(
        Modules(QStringLiteral("MATIERESCLASSEID = 94003 AND NUM_MODULE = 1 AND LIBELLE = 'Déjà saisi'")), 1);
    // Module 2 was still empty this year, so it takes last year's title together with its weight
    // 6.
    EXPECT_EQ(
        Modules(QStringLiteral("MATIERESCLASSEID = 94003 AND NUM_MODULE = 2 AND LIBELLE = 'Ancien 2' AND "
                               "PONDERATION = 6")),
        1);
    EXPECT_EQ(Modules(QStringLiteral("MATIERESCLASSEID = 94004")), 0);

    // The call appends to anomalies without clearing it: two lines plus the same two make 4.
    // Module 3 is still empty and still missing last year; module 2, now filled, adds nothing.
    RecopieAnneePrecedente(*ecole, precedente, noeuds, anomalies);
    EXPECT_EQ(anomalies.size(), 4);
    EXPECT_EQ(anomalies.at(2), anomalies.at(0));
}
