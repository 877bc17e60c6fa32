/*
 * Fills the test tables with a small school and gives the tests short ways to load, build and
 * inspect its timetables. The constructor writes the rows first and creates the two catalogues
 * afterwards, so the catalogues can find what was inserted. Lists and new class subjects then
 * receive raw pointers to these catalogues, which lets a test compare subjects and teachers by
 * address, and means the fixture must outlive every list a test loads.
 */
#pragma once

#include "model/evaluation/MatieresClasseCompetences.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/tests/catalogues/SchoolTestTables.h"

#include <QList>
#include <memory>

// A timetable of class "1 D2 3 G", grid "G3", 2024: mathematics (1), French
// as a threshold competence (2), a religion course (3) with two religions
// (3) and history (5), stored out of order; further timetables of the same
// class in 2023 and of a class whose code holds an apostrophe.
class ClassSubjects : public SchoolDb
{
protected:
    static constexpr int kYear = 2024;

    // The values are the MATIEREID keys inserted by the constructor, from Maths = 1 to Histoire =
    // 11. A new enumerator in the middle would shift the later ones away from their rows.
    enum Subject {
        Maths = 1,
        Francais,
        Religion,
        Catholique,
        Islamique,
        Langues,
        Anglais,
        Neerlandais,
        EducationPhysique,
        GymFilles,
        Histoire
    };
    // These are MATIERESCLASSEID keys, 100 to 105, in key order and not in timetable order:
    // FrancaisId is 104 but stands at position 2.
    enum ClassSubjectId { MathsId = 100, ReligionId, CatholiqueId, IslamiqueId, FrancaisId, HistoireId };

    ClassSubjects()
    {
        Exec(QStringLiteral(
            "INSERT INTO MATIERES (MATIEREID, LIBELLE_OFFICIEL, TYPE_MATIERE, CODE_LIEN, TYPE_SOUSMATIERE) "
            "VALUES "
            "(1, 'Mathématique', '0', NULL, '0'), (2, 'Français', '0', NULL, '0'), "
            "(3, 'Religion', '1', NULL, '0'), (4, 'Religion catholique', '1', 'C', '0'), "
            "(5, 'Religion islamique', '1', 'I', '0'), (6, 'Langue moderne 1', '2', NULL, '1'), "
            "(7, 'Anglais', '2', 'A', '1'), (8, 'Néerlandais', '2', 'N', '1'), "
            "(9, 'Éducation physique', '3', NULL, '0'), (10, 'Gymnastique filles', '3', 'F', '0'), "
            "(11, 'Histoire', '0', NULL, '0')"));
        Exec(QStringLiteral("INSERT INTO PROFESSEUR (PROFESSEUR_ID, NOM, PRENOM) VALUES "
                            "(1, 'Dupont', 'Anne'), (2, 'Martin', 'Paul'), (3, 'Leroy', 'Marc')"));
        // Rows 102 and 103 name root 101, which is inserted last, so a load cannot rely on
        // insertion order. In '5 P''A' the doubled quote is SQL escaping; the stored code is 5
        // P'A.
        Exec(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, ROOT_MATIERECLASSE, "
                            "POS, PROFID, SEUIL, "
                            "TYPE_MATIERE, NB_HEURE_MATIERE, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE) VALUES "
                            "(102, 4, 101, 3, 2, 50, '0', 1, '1 D2 3 G', 'G3', 2024), "
                            "(103, 5, 101, 3, NULL, 50, '0', 1, '1 D2 3 G', 'G3', 2024), "
                            "(104, 2, NULL, 2, NULL, 50, '3', 5, '1 D2 3 G', 'G3', 2024), "
                            "(105, 11, NULL, 5, NULL, 0, 'A', 2, '1 D2 3 G', 'G3', 2024), "
                            "(110, 1, NULL, 1, NULL, 50, '0', 4, '1 D2 3 G', 'G3', 2023), "
                            "(111, 1, NULL, 1, NULL, 50, '0', 4, '5 P''A', 'X', 2024)"));
        // Mathematics fills the optional columns with mostly distinct values, such as 20, 40 and
        // 60 for the three maxima, so that a swapped column shows up in a test.
        Exec(QStringLiteral(
            "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, POS, PROFID, PROFID1, PROFID2, "
            "SEUIL, "
            "TYPE_MATIERE, NB_HEURE_MATIERE, CODE_MATIERE, MAX_PERIODE, MAX_BILAN, MAX_BILAN2, TYPE_EI, "
            "FLG_EPREUVE_CERTIF, FONCTION_ID, FONCTION_ID8, TYPE_STATUT_PROF, TYPE_STATUT_PROF8, "
            "NB_HEURE_PROF, "
            "HEURE_PROF1, HEURE_PROF8, FLG_GROUPE_PROF, FLG_FORMATION_COMMUNE, CODEETUDE, CODEGRILLE, "
            "ANNEESCOLAIRE) VALUES (100, 1, 1, 1, 3, 2, 50, '0', 4.5, 'MATH', 20, 40, 60, 1, 1, 11, 18, 1, "
            "3, 2.5, "
            "1.5, 0.5, 1, 1, '1 D2 3 G', 'G3', 2024)"));
        Exec(QStringLiteral(
            "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, POS, SEUIL, TYPE_MATIERE, "
            "TYPE_DIVISION, "
            "NB_HEURE_MATIERE, FLG_FORMATION_COMMUNE, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE) VALUES "
            "(101, 3, 3, 50, '0', 1, 2, 1, '1 D2 3 G', 'G3', 2024)"));
        // Above the highest key used here, 111, so the first class subject saved by a test draws
        // 201.
        Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 200 WHERE TABLE_NAME = 'MATIERES_CLASSES'"));
        matieres = std::make_unique<TMatieres>();
        professeurs = std::make_unique<TProfesseurs>();
    }

    // Each call reads the tables afresh, so a second call after a save shows what was really
    // stored.
    std::unique_ptr<TMatieresClasse> List(const QString &classCode = QStringLiteral("1 D2 3 G"),
                                          const QString &gridCode = QStringLiteral("G3"), int year = kYear)
    {
        return std::make_unique<TMatieresClasse>(classCode, gridCode, year, matieres.get(),
                                                 professeurs.get());
    }

    TMatiere *Sujet(int id) const { return matieres->FindById(id); }
    TProfesseur *Prof(int id) const { return professeurs->FindById(id); }

    // A new class subject of that subject.
    TMatiereClasse *Nouvelle(int subject, int pos = 0) const
    {
        // The caller owns the object until a list accepts it. The threshold of 50 makes it count
        // as evaluated unless a test changes it.
        auto *mc = new TMatiereClasse(professeurs.get());
        mc->Matiere = Sujet(subject);
        mc->POS = pos;
        mc->SEUIL = 50;
        return mc;
    }

    // Keeps list order, so comparing the result checks the sorting as well as the content.
    static QList<int> Ids(const TDistributor &list)
    {
        QList<int> ids;
        for (const TBaseObject *item : list.Items)
            ids << item->Id;
        return ids;
    }

    static QList<int> Positions(const TMatieresClasse &list)
    {
        QList<int> positions;
        for (int i = 0; i < list.Count(); ++i)
            positions << list.GetItem(i)->POS;
        return positions;
    }

    // Both arguments are pasted into the SQL text, so quotes inside a value must already be
    // doubled by the caller. An empty condition counts the whole table.
    static int Rows(const QString &table, const QString &where = QString())
    {
        return Count(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                     (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    }

    std::unique_ptr<TMatieres> matieres;
    std::unique_ptr<TProfesseurs> professeurs;
};
