/*
 * Keeps a journal of deleted presences, read and written through one query that stays open for the
 * object's lifetime. The constructor opens it on the deletions after a given moment; logging
 * appends to that same open query and posts at once. Refresh runs the query again to pick up rows
 * added elsewhere.
 */
#include "childcare/Class_GarderieEleveSupprimer.h"

#include "childcare/Class_GarderieEleve.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "core/base/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

// A null `db` falls back to the main database. `m_db` is declared before `m_query`, so it is ready
// when the query is built on it.
TGarderieSupprimer::TGarderieSupprimer(TDateTime depuis, TDatabase *db)
    : m_db(db ? db : DataModule1->DBItm), m_depuis(depuis), m_query(std::make_unique<TQuery>(m_db))
{
    // Asks for an editable result, which the Append in LogDeletion needs; it is set before the
    // query opens.
    m_query->SetRequestLive(true);
    m_query->SQL().Add(QStringLiteral("SELECT * FROM PRESENCES_SUPPRIMER WHERE DATE_SUPPRESSION > :sDate "
                                      "ORDER BY DATE_SUPPRESSION DESC, PRESENCE_SUPPRIMER_ID DESC"));
    m_query->ParamByName(QStringLiteral("sDate")).SetAsDateTime(m_depuis);
    m_query->Open();
}

TGarderieSupprimer::~TGarderieSupprimer() = default;

void TGarderieSupprimer::LogDeletion(const TGarderieEleve &presence, const QString &codeUser,
                                     const QString &nomMachine, TDateTime quand)
{
    // Logged only by who may delete the presence: no row for a refused one.
    ExigeDroit({.Module = ModuleDroit::Garderie, .Compte = TCompteDroit::Garderie});
    // The number is drawn before Append, so a failed draw throws without leaving the query in the
    // middle of an insertion.
    const int id = DataModule1->NextCounter(QStringLiteral("PRESENCES_SUPPRIMER"));
    if (id <= 0)
        throw Exception(QStringLiteral("Le compteur PRESENCES_SUPPRIMER n'a pas pu être tiré : la suppression "
                                       "de la présence n'est pas journalisée."));
    TQuery &q = *m_query;
    q.Append();
    try {
        q.FieldByName(QStringLiteral("PRESENCE_SUPPRIMER_ID")).SetAsInteger(id);
        q.FieldByName(QStringLiteral("PRESENCE_ID")).SetAsInteger(presence.Id);
        q.FieldByName(QStringLiteral("ELEVE_ID")).SetAsInteger(presence.ELEVE_ID);
        // The same value that presences receive when written to PRESENCES.
        q.FieldByName(QStringLiteral("TYPE_PRESENCE")).SetAsInteger(1);
        q.FieldByName(QStringLiteral("DATE_RELEVE")).SetAsDateTime(presence.DATE_RELEVE);
        q.FieldByName(QStringLiteral("HEURE_ENTREE")).SetAsDateTime(presence.HEURE_ENTREE);
        q.FieldByName(QStringLiteral("HEURE_SORTIE")).SetAsDateTime(presence.HEURE_SORTIE);
        SetFieldText(q.FieldByName(QStringLiteral("CODE_IMPLANTATION")), presence.CODE_IMPLANTATION);
        q.FieldByName(QStringLiteral("MONTANT")).SetAsCurrency(presence.MONTANT);
        SetFieldText(q.FieldByName(QStringLiteral("CODE_USER")), presence.CODE_USER.left(10));
        SetStamp(q.FieldByName(QStringLiteral("DATE_ENREGISTREMENT")), presence.DATE_ENREGISTREMENT);
        q.FieldByName(QStringLiteral("DATE_SUPPRESSION")).SetAsDateTime(quand);
        SetFieldText(q.FieldByName(QStringLiteral("CODE_USER_SUPP")), codeUser.left(10));
        SetFieldText(q.FieldByName(QStringLiteral("NOM_MACHINE")), nomMachine.left(50));
        q.Post();
    } catch (...) {
        // Drops the half-filled row so the shared query can be used again, then passes the error
        // on so the caller knows nothing was logged.
        q.Cancel();
        throw;
    }
}

int TGarderieSupprimer::Count() const
{
    return m_query->RecordCount();
}

void TGarderieSupprimer::Refresh()
{
    // The parameter is kept, so the starting moment does not move forward with time.
    m_query->Close();
    m_query->Open();
}
