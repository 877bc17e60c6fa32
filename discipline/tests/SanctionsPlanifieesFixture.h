/*
 * Inserts planned sanction days and sanction types directly by SQL, taking each new id from the
 * data module's counter, so DataModule1 must be ready before either function is called.
 */
#pragma once

#include "core/Database.h"
#include "core/base/TDateTime.h"
#include "discipline/tests/DisciplineFixture.h"
#include "platform/TQuery.h"

#include <QString>

// Planned days of sanctions as the sanction tab writes them.
inline int AddPlannedDay(int sanction, TDateTime day, bool done, TDateTime start = TDateTime(),
                         TDateTime end = TDateTime())
{
    const int id = DataModule1->NextCounter(QStringLiteral("SANCTION_PLANIFICATION"));
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO SANCTION_PLANIFICATION (SANCTION_PLANIFICATION_ID, SANCTION_ID, "
                               "DATESANCTION, HEURE_DEBUT, HEURE_FIN, REALISE) VALUES (:iId, :iSanction, "
                               ":dJour, :dDebut, :dFin, :sRealise)"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("iSanction")).SetAsInteger(sanction);
    q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(day);
    // A zero time is written as NULL, not as a time of day. Midnight has that same zero value, so
    // a start of 00:00 is also stored as no start.
    for (const auto &[nom, heure] :
         {std::pair{QStringLiteral("dDebut"), start}, std::pair{QStringLiteral("dFin"), end}}) {
        if (heure.IsZero())
            q.ParamByName(nom).Clear();
        else
            q.ParamByName(nom).SetAsDateTime(heure);
    }
    // REALISE is a text flag: "1" marks a day as done, "0" leaves it open.
    q.ParamByName(QStringLiteral("sRealise")).SetAsString(done ? QStringLiteral("1") : QStringLiteral("0"));
    q.ExecSQL();
    return id;
}

// Adds a type under a new id without looking for an existing label, so a second call with the same
// label attempts another row.
inline void AddSanctionType(const QString &label, const QString &family)
{
    const int id = DataModule1->NextCounter(QStringLiteral("TYPE_SANCTION"));
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("INSERT INTO TYPE_SANCTION (LIBELLE, FAMILLE, TYPE_SANCTION_ID) VALUES (:sLibelle, "
                       ":sFamille, :iId)"));
    q.ParamByName(QStringLiteral("sLibelle")).SetAsString(label);
    q.ParamByName(QStringLiteral("sFamille")).SetAsString(family);
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    q.ExecSQL();
}
