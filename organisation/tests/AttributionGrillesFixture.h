/*
 * Builds a demo school in a test database, adds its own set of subjects, and opens the year
 * through TAttributionEtat. Tests then work on the first course grid: they either change its
 * pupils' options in the database, which reopens the year, or add courses to its list in memory.
 * Reopening replaces the school object and the current grid, so options are best set before
 * courses are added.
 */
#pragma once

// The demo school opened as the attribution wizard opens it, with the option
// subjects (philosophy, languages 1 and 2, girls/boys) and the options of the
// first course grid's pupils set by the test.

#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "organisation/AttributionEtat.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QMap>

// As the first base of the fixture it registers the demo schema before the fixture's constructor
// creates the data module.
struct AttributionGrillesSchemaFirst
{
    AttributionGrillesSchemaFirst() { RegisterDemoSchema(); }
};

// Subjects written by the fixture, by short name.
enum MatiereFixture : int {
    // The following values count up from here, mfReligion being 910002 and mfFrancais 910015. They
    // are written as the MATIEREID of the inserted rows, so Matiere can find a subject by its enum
    // name.
    mfMath = 910001,
    mfReligion,
    mfCatholique, // link "C"
    mfMorale,     // link "M"
    mfIslam,      // link "I"
    mfProtestant, // link "P", followed by no pupil
    mfLangue1,
    mfLangue2,
    mfAnglais,     // language, link "A"
    mfNeerlandais, // language, link "N"
    mfGym,
    mfGymFilles,  // link "F"
    mfGymGarcons, // link "M"
    mfConduite,   // category 5
    mfFrancais,
};

// Derive from this class to get an opened year with grille set to its first grid. The members
// below read or change that grid unless told otherwise.
class AttributionGrillesFixture : private AttributionGrillesSchemaFirst, public ::testing::Test
{
protected:
    AttributionGrillesFixture()
    {
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture();
        GlobalParams.ANNEE = school.year;
        // Link codes are unique only within a category: "M" is both mfMorale in category 1 and
        // mfGymGarcons in category 3. Subjects with a blank link include the general ones of
        // categories 1 to 3, and only the two "Langue" subjects have a sub-type, 1 and 2.
        const struct
        {
            int id;
            const char *libelle;
            int categorie;
            const char *lien;
            int sous;
        } matieres[] = {
            {mfMath, "Mathématiques", 0, "", 0},
            {mfReligion, "Religion", 1, "", 0},
            {mfCatholique, "Religion catholique", 1, "C", 0},
            {mfMorale, "Morale", 1, "M", 0},
            {mfIslam, "Religion islamique", 1, "I", 0},
            {mfProtestant, "Religion protestante", 1, "P", 0},
            {mfLangue1, "Langue 1", 2, "", 1},
            {mfLangue2, "Langue 2", 2, "", 2},
            {mfAnglais, "Anglais", 2, "A", 0},
            {mfNeerlandais, "Néerlandais", 2, "N", 0},
            {mfGym, "Education physique", 3, "", 0},
            {mfGymFilles, "Gym filles", 3, "F", 0},
            {mfGymGarcons, "Gym garçons", 3, "M", 0},
            {mfConduite, "Conduite", 5, "", 0},
            {mfFrancais, "Français", 0, "", 0},
        };
        // Inserted before Ouvre so that the subjects are in the table when the year is opened.
        // Quotes in a label are doubled to keep the SQL text valid.
        for (const auto &m : matieres)
            ExecSql(QStringLiteral(
                        "INSERT INTO MATIERES (MATIEREID, LIBELLE_OFFICIEL, TYPE_MATIERE, CODE_LIEN, "
                        "TYPE_SOUSMATIERE, FLG_FONDAMENTAL, CODE_OFFICIEL) VALUES (%1, '%2', '%3', '%4', "
                        "'%5', 0, 0)")
                        .arg(m.id)
                        .arg(QString::fromUtf8(m.libelle).replace(QLatin1Char('\''), QStringLiteral("''")))
                        .arg(m.categorie)
                        .arg(QString::fromLatin1(m.lien))
                        .arg(m.sous));
        Ouvre();
    }

    void Ouvre()
    {
        // The state is closed before the school it was opened on is replaced; on the first call
        // nothing has been opened yet. If fewer than two grids are found, the assertion leaves
        // this function and grille keeps its former value.
        etat.Ferme();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        etat.Ouvre(ecole.get(), false, false);
        ASSERT_GE(etat.Grilles.size(), 2);
        grille = etat.Grilles.first();
    }

    // The present pupils of the first grid, in the class's order.
    QList<int> Eleves() const
    {
        QList<int> ids;
        for (int i = 0; i < grille->NbEleves(); ++i)
            if (!grille->GetEleve(i)->FlgSortie)
                ids << grille->GetEleve(i)->ELEVE_ID;
        return ids;
    }

    // Options of the first grid's pupils in order (missing ones blank), then
    // the year opened again.
    void Options(const QStringList &religions, const QStringList &sexes, const QStringList &langues1 = {},
                 const QStringList &langues2 = {})
    {
        // A list shorter than the number of pupils gives blanks: religions {"C", "M"} for four
        // pupils clear the code of the last two. Lists left out clear their option for everyone.
        const QList<int> ids = Eleves();
        for (int i = 0; i < ids.size(); ++i) {
            ExecSql(QStringLiteral(
                        "UPDATE ETUDES SET CODE_RELIGION = '%1', CODE_LANGUE = '%2', CODE_LANGUE_2 = '%3' "
                        "WHERE ELEVE_ID = %4 AND ANNEE_SCOLAIRE = %5")
                        .arg(religions.value(i), langues1.value(i), langues2.value(i))
                        .arg(ids.at(i))
                        .arg(school.year));
            // The sex is stored on the pupil and not on the study row, so this update has no year
            // condition.
            ExecSql(QStringLiteral("UPDATE ELEVES SET SEXE_TYPE = '%1' WHERE ELEVE_ID = %2")
                        .arg(sexes.value(i))
                        .arg(ids.at(i)));
        }
        // Needed for the new options to be read. Pointers taken from the previous opening should
        // be fetched again.
        Ouvre();
    }

    TMatieresClasse &Liste(TClasse *g = nullptr) { return *etat.MatieresClasse(g ? g : grille); }
    TMatiere *Matiere(int id) { return etat.Matieres->FindById(id); }

    // A course of the first grid, in memory.
    TMatiereClasse *Ajoute(int matiereId, TProfesseur *commun = nullptr, TMatiereClasse *parent = nullptr)
    {
        // The new course is handed to the list, and callers should use the pointer the list
        // returns. POS is the current count plus one, so a fourth course gets 4.
        auto *mc = new TMatiereClasse(etat.Professeurs);
        mc->Matiere = Matiere(matiereId);
        mc->Professeur = commun;
        mc->POS = Liste().Count() + 1;
        if (parent)
            return Liste().AddSousMatiere(parent, mc);
        return Liste().Add(mc);
    }

    // Link codes of the courses directly under the given parent, in list order. A null parent
    // selects the top-level courses.
    QStringList Liens(const TMatiereClasse *parent)
    {
        QStringList l;
        for (int i = 0; i < Liste().Count(); ++i)
            if (Liste().GetItem(i)->Parent == parent)
                l << Liste().GetItem(i)->Matiere->CODE_LIEN;
        return l;
    }

    int Compte(const QString &sql) { return FirstValue(sql).toInt(); }
    // Counts stored rows, so courses added by Ajoute do not show here until something saves them.
    // The year is a parameter so that tests can look at other years too.
    int LignesGrille(int annee)
    {
        return Compte(
            QStringLiteral("SELECT COUNT(*) FROM MATIERES_CLASSES WHERE CODEETUDE = '%1' AND CODEGRILLE = "
                           "'%2' AND ANNEESCOLAIRE = %3")
                .arg(grille->ClasseCode, grille->GrilleCode)
                .arg(annee));
    }
    TProfesseur *Professeur(int i) { return etat.Professeurs->FindById(school.teacherIds.at(i)); }

    // Members are destroyed in reverse order of declaration: the state first, then the school,
    // then the data module. Keep this order, as there is no destructor to enforce it.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    TAttributionEtat etat;
    TClasse *grille = nullptr;
};
