/*
 * Inserts discipline facts and sanctions straight into the tables for tests, using bound
 * parameters. Both helpers draw their ids from the counters of the global `DataModule1`, which
 * must therefore exist first, and the id returned for a fact is what links a sanction to it.
 */
#pragma once

#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"
#include "discipline/Class_Discipline.h"
#include "discipline/DisciplineSchema.h"

#include <QString>

// Facts and sanctions as the discipline windows write them.
struct DisciplineFact
{
    int eleve = 0;
    TDateTime day;
    TDateTime time; // 0: none
    // `resume` and `detail` go to RESUMES and DETAILS, while the `Defaut` pair goes to RESUME_FAIT
    // and DETAIL_FAIT, the columns read when the first are empty.
    QString resume, detail, resumeDefaut, detailDefaut;
    QString teacher, room, document;
};

inline int AddDisciplineFact(const DisciplineFact &f)
{
    const int id = DataModule1->NextCounter(QStringLiteral("FAIT"));
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO FAIT_DISCIPLINE (FAIT_ID, ELEVE_ID, DATE_FAIT, HEURE, RESUMES, DETAILS, "
                               "RESUME_FAIT, DETAIL_FAIT, NOM_PROFESSEUR, LOCAL, NUM_DOCUMENT) VALUES (:iId, :iEleve, "
                               ":dJour, :dHeure, :sResume, :sDetail, :sResumeDefaut, :sDetailDefaut, :sProf, "
                               ":sLocal, :sDoc)"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(f.eleve);
    q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(f.day);
    // A time left at its default is stored as NULL and not as a zero time, which lets a test
    // create a fact without an hour.
    if (f.time.IsZero())
        q.ParamByName(QStringLiteral("dHeure")).Clear();
    else
        q.ParamByName(QStringLiteral("dHeure")).SetAsDateTime(f.time);
    // Texts left empty are bound as they are; only the hour has a NULL case here.
    q.ParamByName(QStringLiteral("sResume")).SetAsString(f.resume);
    q.ParamByName(QStringLiteral("sDetail")).SetAsString(f.detail);
    q.ParamByName(QStringLiteral("sResumeDefaut")).SetAsString(f.resumeDefaut);
    q.ParamByName(QStringLiteral("sDetailDefaut")).SetAsString(f.detailDefaut);
    q.ParamByName(QStringLiteral("sProf")).SetAsString(f.teacher);
    q.ParamByName(QStringLiteral("sLocal")).SetAsString(f.room);
    q.ParamByName(QStringLiteral("sDoc")).SetAsString(f.document);
    q.ExecSQL();
    return id;
}

// Can be called several times for one fact, giving it several sanctions. `postponements` is stored
// in AGRAV_LVL, the level by which the register picks the sanction it shows, and REALISE is set to
// '1' for every row.
inline int AddDisciplineSanction(int fait, const QString &type, int postponements)
{
    const int id = DataModule1->NextCounter(QStringLiteral("SANCTION"));
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO SANCTION_DISCIPLINE (SANCTION_ID, FAIT_ID, TYPE, REALISE, AGRAV_LVL) "
                               "VALUES (:iId, :iFait, :sType, '1', :iNiveau)"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("iFait")).SetAsInteger(fait);
    q.ParamByName(QStringLiteral("sType")).SetAsString(type);
    q.ParamByName(QStringLiteral("iNiveau")).SetAsInteger(postponements);
    q.ExecSQL();
    return id;
}
