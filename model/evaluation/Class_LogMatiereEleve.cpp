/*
 * Writes rejected grades to BULLETIN_ELEVE_MATIERE_REJET through one parameterised insert. The
 * constructor builds the statement once on the shared database connection, and each call of Log
 * binds its values and executes it. An object is therefore worth keeping for a whole series of
 * rejects.
 */
#include "model/evaluation/Class_LogMatiereEleve.h"

#include "core/Database.h"
#include "core/base/Exception.h"
#include "platform/TQuery.h"

TLogMatiereEleve::TLogMatiereEleve()
{
    // Tested before the query is made, so that a missing connection gives a readable message at
    // construction.
    if (!DataModule1 || !DataModule1->DBItm)
        throw Exception(QStringLiteral("La base de données n'est pas disponible."));
    m_query = std::make_unique<TQuery>(DataModule1->DBItm);
    m_query->SQL().Add(
        QStringLiteral("Insert into BULLETIN_ELEVE_MATIERE_REJET (ELEVE_ID, DATE_LOG, PERIODE_NUM, "
                       "MATIEREID, COTE, COTE_COMPORTEMENT, DATE_ENCODAGE, REMARQUES, "
                       "OBSERVATIONS_CONSEIL_CLASSE) values "));
    // The values follow the column list by position: getdate() fills DATE_LOG, so a column added
    // above needs its value at the same rank here.
    m_query->SQL().Add(
        QStringLiteral("(:sEleveId, getdate(), :sPeriodeNum, :sMatiereId, :sCote, :sCoteComportement, "
                       ":sDateEncodage, :sRemarques, :sObservationsConseilClasse)"));
    m_query->SetKeepPrepared(true);
}

// Defined here, where TQuery is a complete type; the header only declares it, and unique_ptr
// cannot delete it there.
TLogMatiereEleve::~TLogMatiereEleve() = default;

void TLogMatiereEleve::Log(int eleveId, int periodeNum, int matiereId, TDateTime dateEncodage,
                           const QString &cote, const QString &coteComportement, const QString &remarques,
                           const QString &observationsConseilClasse)
{
    // The same query serves successive calls, so each parameter is set again and no value of the
    // previous row is left behind.
    m_query->ParamByName(QStringLiteral("sEleveId")).SetAsInteger(eleveId);
    m_query->ParamByName(QStringLiteral("sPeriodeNum")).SetAsInteger(periodeNum);
    m_query->ParamByName(QStringLiteral("sMatiereId")).SetAsInteger(matiereId);
    TParam &date = m_query->ParamByName(QStringLiteral("sDateEncodage"));
    if (dateEncodage.IsZero())
        date.Clear();
    else
        date.SetAsDateTime(dateEncodage);
    m_query->ParamByName(QStringLiteral("sCote")).SetAsString(cote);
    m_query->ParamByName(QStringLiteral("sCoteComportement")).SetAsString(coteComportement);
    m_query->ParamByName(QStringLiteral("sRemarques")).SetAsString(remarques);
    m_query->ParamByName(QStringLiteral("sObservationsConseilClasse")).SetAsString(observationsConseilClasse);
    m_query->ExecSQL();
}
