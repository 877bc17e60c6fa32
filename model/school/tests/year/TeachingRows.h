/*
 * Provides a fixture whose helpers write teaching rows straight into the test database and read
 * study rows back by SQL. The insert helpers take a new id from a counter and return it, so a test
 * can pass the id of a class subject on as a parent, to a shared teacher or to a group row.
 * Parents therefore come before what refers to them, and a test that wants the rows in a loaded
 * year writes them before loading. An id of 0 for a main teacher, a group's teacher or a parent
 * means none and is stored as an empty value.
 */
#pragma once

#include "model/school/tests/year/YearFixture.h"
#include "model/student/Class_Eleve.h"

#include <QSet>

// Teaching assignments written as rows beside the fixture's school: class
// subjects, their shared teachers and restricted pupils, class groups.
class TeachingDb : public YearDb
{
protected:
    // The fixture's subjects, by their place in its catalogue.
    enum Sujet {
        // The values are positions in school.subjectIds, not database ids, so they must follow the
        // order of the fixture's catalogue. Pass them through SubjectId before writing them into a
        // row.
        Francais = 0,
        Mathematique = 1,
        Histoire = 2,
        Sciences = 4,
        CoursPhilosophiques = 12,
        ReligionCatholique = 13,
        Morale = 14,
        LangueModerneI = 18,
        Neerlandais = 19,
        Anglais = 20,
    };

    int SubjectId(Sujet s) const { return school.subjectIds.at(s); }
    // A subject teacher of the secondary school, by rank among them.
    int SpecialistId(int rank) const { return school.teacherIds.at(school.classList.size() + rank); }

    // Callers fill this by position: {subject, 0, "1G", "1C", lm1} means no main teacher and lm1
    // as parent. A field put in the middle would shift the values of those calls. Fields left out
    // keep their defaults, which give a root subject of kYear.
    struct ClassSubject
    {
        int matiere = 0;
        int prof = 0; // main teacher; 0 for none
        QString classe;
        QString grille;
        int parent = 0; // parent class subject; 0 for a root
        bool groupeEnseignant = false;
        int annee = kYear;
    };

    static int AddClassSubject(const ClassSubject &c)
    {
        const int id = DataModule1->NextCounter(QStringLiteral("MATIERES_CLASSES"));
        TQueryInternal q;
        q.SQL().Add(QStringLiteral(
            "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, PROFID, TYPE_MATIERE, SEUIL, "
            "ROOT_MATIERECLASSE, TYPE_DIVISION, POS, FLG_GROUPE_ENSEIGNANT, CODEETUDE, CODEGRILLE, "
            "ANNEESCOLAIRE) "
            "VALUES (:iId, :iMatiere, :iProf, '0', 10, :iRoot, 0, :iPos, :iGroupe, :sClasse, :sGrille, "
            ":iAnnee)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("iMatiere")).SetAsInteger(c.matiere);
        IntOrNull(q, "iProf", c.prof);
        IntOrNull(q, "iRoot", c.parent);
        // The position reuses the new id, so class subjects get distinct positions without the
        // caller having to number them.
        q.ParamByName(QStringLiteral("iPos")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("iGroupe")).SetAsInteger(c.groupeEnseignant ? 1 : 0);
        q.ParamByName(QStringLiteral("sClasse")).SetAsString(c.classe);
        q.ParamByName(QStringLiteral("sGrille")).SetAsString(c.grille);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(c.annee);
        q.ExecSQL();
        return id;
    }

    // A teacher of a class subject without main teacher, restricted to
    // `pupils` when some are given.
    static int AddSharedTeacher(int classSubject, int prof, const QList<int> &pupils = {})
    {
        // This id ties the teacher to the restricted pupils below, so the teacher row is written
        // first.
        const int id = DataModule1->NextCounter(QStringLiteral("MATIERESCLASSESPROF"));
        Exec(QStringLiteral("INSERT INTO MATIERES_CLASSES_PROFS (MATIERESCLASSESPROF_ID, MATIERESCLASSEID, "
                            "PROFESSEUR_ID) VALUES (%1, %2, %3)")
                 .arg(id)
                 .arg(classSubject)
                 .arg(prof));
        // With an empty list nothing is written here, and the teacher stands without any
        // restriction to pupils.
        for (int pupil : pupils)
            Exec(
                QStringLiteral("INSERT INTO MATIERES_CLASSES_PROFS_ELEVES (MATIERESCLASSESPROF_ID, ELEVE_ID) "
                               "VALUES (%1, %2)")
                    .arg(id)
                    .arg(pupil));
        return id;
    }

    // The class code, site and year are stored as given, not looked up from the pupil or the class
    // subject. The caller has to keep them in agreement, as with a pupil of 1G, a class subject of
    // 1G and the code "1G".
    static int AddGroupRow(int pupil, int classSubject, const QString &nom, int prof, const QString &classe,
                           const QString &site, int annee = kYear)
    {
        const int id = DataModule1->NextCounter(QStringLiteral("GROUPE_CLASSES"));
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO GROUPE_CLASSES (GROUPE_CLASSE_ID, ELEVE_ID, "
                                   "MATIERECLASSE_ID, NOM_GROUPE, PROFESSEUR_ID, "
                                   "CODE_CLASSE, IMPLANTATION, ANNEE_SCOLAIRE) VALUES (:iId, :iEleve, :iMc, "
                                   ":sNom, :iProf, :sClasse, "
                                   ":sSite, :iAnnee)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(pupil);
        q.ParamByName(QStringLiteral("iMc")).SetAsInteger(classSubject);
        q.ParamByName(QStringLiteral("sNom")).SetAsString(nom);
        IntOrNull(q, "iProf", prof);
        q.ParamByName(QStringLiteral("sClasse")).SetAsString(classe);
        q.ParamByName(QStringLiteral("sSite")).SetAsString(site);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
        q.ExecSQL();
        return id;
    }

    // The pupils whose open study row of the year matches the condition on
    // ETUDES, read straight from the table.
    static QSet<int> OpenStudies(const QString &condition)
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        // The condition is joined on after arg() has run, so a percent sign in it is not taken for
        // a placeholder. It follows an AND as plain SQL: a condition with OR needs its own
        // parentheses, or it would escape the limits on year and leaving date.
        q.SQL().Add(
            QStringLiteral("SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND DATE_SORTIE IS NULL "
                           "AND ")
                .arg(kYear) +
            condition);
        q.Open();
        // A set, so a pupil with several matching rows counts once.
        QSet<int> ids;
        for (; !q.Eof(); q.Next())
            ids.insert(q.Fields(0).AsInteger());
        return ids;
    }

    // Every pupil of the year's study rows of that class code, left or not.
    static QList<int> AllOfClass(const QString &classe)
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        // DISTINCT keeps a pupil with two rows in the class from coming twice, and the order by id
        // makes positions such as the first pupil of 1G the same on each run.
        q.SQL().Add(QStringLiteral("SELECT DISTINCT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                                   "CLASSE_CODE = '%2' ORDER BY ELEVE_ID")
                        .arg(kYear)
                        .arg(classe));
        q.Open();
        QList<int> ids;
        for (; !q.Eof(); q.Next())
            ids << q.Fields(0).AsInteger();
        return ids;
    }

    // Order and repeats are lost, so this suits comparisons of membership only. Each pointer is
    // read, so the list must not hold a null.
    static QSet<int> Ids(const QList<TEleve *> &eleves)
    {
        QSet<int> ids;
        for (const TEleve *e : eleves)
            ids.insert(e->ELEVE_ID);
        return ids;
    }

    // The grid code of the pupil's open study row.
    static QString GridOf(int pupil)
    {
        // Rows with a leaving date are passed over, so a pupil who changed class gives the grid of
        // the row still open and not that of the one he left.
        return Scalar(QStringLiteral(
                          "SELECT GRILLE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND ELEVE_ID = %2 "
                          "AND DATE_SORTIE IS NULL")
                          .arg(kYear)
                          .arg(pupil))
            .toString();
    }

private:
    // Turns the value 0 into an empty parameter, so that "none" is not stored as a reference to a
    // row with id 0. A real 0 cannot be written this way; the flag for a teaching group is set
    // directly for that reason.
    static void IntOrNull(TQuery &q, const char *name, int value)
    {
        if (value == 0)
            q.ParamByName(QLatin1String(name)).Clear();
        else
            q.ParamByName(QLatin1String(name)).SetAsInteger(value);
    }
};
