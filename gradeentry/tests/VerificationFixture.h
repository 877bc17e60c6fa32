/*
 * Fills a test database with one consistent school year, then offers small SQL helpers that add to
 * it or damage it. The constructor inserts in order of dependence: class code, subjects with their
 * teacher, pupil, then report-card definition. The ids it keeps in sujets and eleves are what
 * tests pass to the helpers. A helper changes only database rows, so a test loads its school after
 * calling one.
 */
#pragma once

// A year whose report cards are ready to be encoded: one common-core grid
// with every official course, each subject with its teacher and the grid
// with its report-card model. Each test then breaks what it checks.

#include "model/evaluation/EvaluationSchema.h"
#include "model/school/tests/year/YearFixture.h"

class VerificationDb : public YearDb
{
protected:
    // The order is part of the contract: sujets is filled in the same order, so sujets.at(0) is
    // code 1022 and sujets.at(1) is "Cours 1010", as the tests expect.
    static constexpr int kCodesTroncCommun[] = {1022, 1010, 7951,  1105,  3101,  2090, 6101,
                                                4419, 4420, 44211, 44212, 44213, 5241};

    VerificationDb() : YearDb({12, 0, kYear}, &RegisterEvaluationSchema)
    {
        GlobalParams.ANNEE = kYear;
        // Only the rows below are open this year.
        Exec(QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = '2024-08-31 00:00:00'"));
        AddClassCode(QStringLiteral("S1"), QStringLiteral("S1A"), 6, 1);
        // Must be set before the loop: with prof still 0, AddClassSubject would store NULL and the
        // teacher checks would find problems in a year meant to be ready.
        prof = school.teacherIds.at(0);
        // AddSubject's id feeds AddClassSubject, and only the latter's result is kept. The list
        // therefore holds MATIERESCLASSEID values, not MATIEREID ones.
        for (int code : kCodesTroncCommun)
            sujets << AddClassSubject(AddSubject(QStringLiteral("Cours %1").arg(code), code),
                                      QStringLiteral("S1A"), prof);
        eleves << AddPupilIn(QStringLiteral("Sprint"), QStringLiteral("S1A"));
        AddReportCardDefinition(QStringLiteral("S1A"));
    }

    static int AddSubject(const QString &libelle, int codeOfficiel)
    {
        const int id = DataModule1->NextCounter(QStringLiteral("MATIERES"));
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO MATIERES (MATIEREID, LIBELLE_OFFICIEL, LIBELLE_COURT, "
                                   "TYPE_MATIERE, TYPE_SOUSMATIERE, CODE_OFFICIEL) "
                                   "VALUES (:iId, :sLib, :sLib, '0', '0', :iCode)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("sLib")).SetAsString(libelle);
        q.ParamByName(QStringLiteral("iCode")).SetAsInteger(codeOfficiel);
        q.ExecSQL();
        return id;
    }

    // A common-core class subject of class code S1; prof 0: none.
    static int AddClassSubject(int matiere, const QString &grille, int professeur)
    {
        const int id = DataModule1->NextCounter(QStringLiteral("MATIERES_CLASSES"));
        TQueryInternal q;
        // The new id also serves as POS, so subjects added one after another do not share a
        // position.
        q.SQL().Add(QStringLiteral(
            "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, PROFID, TYPE_MATIERE, SEUIL, "
            "TYPE_DIVISION, POS, FLG_FORMATION_COMMUNE, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE) "
            "VALUES (:iId, :iMatiere, :iProf, '7', 10, 0, :iId, 0, 'S1', :sGrille, :iAnnee)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("iMatiere")).SetAsInteger(matiere);
        // No teacher is stored as NULL, not as id 0, which is the same state RemoveTeacher leaves.
        if (professeur)
            q.ParamByName(QStringLiteral("iProf")).SetAsInteger(professeur);
        else
            q.ParamByName(QStringLiteral("iProf")).Clear();
        q.ParamByName(QStringLiteral("sGrille")).SetAsString(grille);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kYear);
        q.ExecSQL();
        return id;
    }

    // The class is fixed to S1 and only the grid varies. Placing a pupil in a grid that has no
    // report-card definition, such as S1B, is enough to make the Bulletins check report it.
    static int AddPupilIn(const QString &nom, const QString &grille)
    {
        const int id = AddPupil(nom, QStringLiteral("Léa"));
        Etude e;
        e.classe = QStringLiteral("S1");
        e.grille = grille;
        AddStudy(id, e);
        return id;
    }

    static void AddReportCardDefinition(const QString &grille)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO BULLETIN_CLASSE (BULLETINCLASSEID, CODEETUDE, CODEGRILLE, "
                                   "MODELEID, ANNEESCOLAIRE) VALUES (:iId, 'S1', :sGrille, 1, :iAnnee)"));
        q.ParamByName(QStringLiteral("iId"))
            .SetAsInteger(DataModule1->NextCounter(QStringLiteral("BULLETIN_CLASSE")));
        q.ParamByName(QStringLiteral("sGrille")).SetAsString(grille);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kYear);
        q.ExecSQL();
    }

    // Expects an id from sujets. Only the link to the grid goes; the MATIERES row stays, and the
    // id remains in the list.
    static void DeleteClassSubject(int id)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("DELETE FROM MATIERES_CLASSES WHERE MATIERESCLASSEID = :iId"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ExecSQL();
    }

    // The class subject itself is kept, so the common-core check is not affected, while both the
    // subject and its pupil lose their teacher.
    static void RemoveTeacher(int id)
    {
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("UPDATE MATIERES_CLASSES SET PROFID = NULL WHERE MATIERESCLASSEID = :iId"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ExecSQL();
    }

    int prof = 0;
    QList<int> sujets;
    QList<int> eleves;
};
