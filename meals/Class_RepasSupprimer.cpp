/*
 * Writes and reads the log of deleted meals through one live query that stays open for the
 * object's life. The constructor opens it and checks the table's column order; LogDeletion then
 * appends rows by position, and ListLignes and Count work on the same open result. Because that
 * query is shared, listing or logging moves its current row, and no method relies on where another
 * left it.
 */
#include "meals/Class_RepasServices.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/SqlValues.h"
#include "core/base/Exception.h"
#include "core/base/NumberRoutines.h"
#include "meals/Class_RepasEleves.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

// The index is the field position used by LogDeletion and ListLignes, so a change of order here
// must be made in both. Position 0 is the log row's own key.
const char *const kColonnesRepasSupprimer[13] = {
    "REPAS_ELEVE_SUPP_ID", "REPAS_ELEVE_ID",   "DATE_REPAS", "HEURE_REPAS", "REPAS_TYPE_ID",
    "ELEVE_ID",            "PERSONNEL_ID",     "COUT",       "DATE_SUPPRESSION", "CODE_USER",
    "PROF_ID",             "NOM_MACHINE",      "ANNEE_SCOLAIRE"};

namespace {

// The log is written by position: a table whose columns stand otherwise
// (altered by hand, or by another program) would get each value in the wrong
// column, so it is refused before anything is written.
void VerifieOrdreRepasSupprimer(TQuery &q)
{
    const QStringList noms = q.FieldNames();
    // The size test comes first and guards the indexing below. Further columns after the
    // thirteenth are accepted, and case is ignored; the loop stops at the first name that differs,
    // for example at 5 if ELEVE_ID and PERSONNEL_ID are swapped.
    bool ok = noms.size() >= 13;
    for (int i = 0; ok && i < 13; ++i)
        ok = noms[i].compare(QLatin1String(kColonnesRepasSupprimer[i]), Qt::CaseInsensitive) == 0;
    if (!ok)
        throw Exception(QStringLiteral("Les colonnes de la table REPAS_ELEVE_SUPPRIMER ne sont pas dans "
                                       "l'ordre attendu (%1) : le log des suppressions de repas ne peut pas "
                                       "être écrit.")
                            .arg(noms.join(QStringLiteral(", "))));
}

// A null date gives an empty text, so the line keeps its twelve values in place.
QString TexteDateLog(const TField &f, const char *format)
{
    return f.IsNull() ? QString() : f.AsDateTime().ToDateTime().toString(QLatin1String(format));
}

} // namespace

// m_db is declared before m_query in the class, so it is already resolved when the query is built
// on it.
TRepasSupprimer::TRepasSupprimer(TDateTime depuis, TDatabase *db)
    : m_db(db ? db : DataModule1->DBItm), m_depuis(depuis), m_query(std::make_unique<TQuery>(m_db))
{
    // Set before opening: LogDeletion appends to this result, which must therefore be updatable.
    m_query->SetRequestLive(true);
    m_query->SQL().Add(QStringLiteral("SELECT * FROM REPAS_ELEVE_SUPPRIMER WHERE DATE_SUPPRESSION > :sDate "
                                      "ORDER BY DATE_SUPPRESSION DESC"));
    m_query->ParamByName(QStringLiteral("sDate")).SetAsDateTime(m_depuis);
    m_query->Open();
    // An exception here ends the construction: the query is destroyed with it, and no object
    // remains through which a row could be written.
    VerifieOrdreRepasSupprimer(*m_query);
}

// Defined here, where TQuery is a complete type; the header only declares it, which is not enough
// to destroy the unique_ptr.
TRepasSupprimer::~TRepasSupprimer() = default;

void TRepasSupprimer::LogDeletion(const TRepasEleve &repas, const QString &codeUser, TDateTime quand,
                                  const QString &machine, int identifiant)
{
    // Logged only by who may delete the meal: no log row for a refused one.
    // A teacher's session deletes its own reservations.
    ExigeDroit({.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas, .Professeur = identifiant});
    // No identity column on both servers: the key comes from its counter.
    const int id = DataModule1->NextCounter(QStringLiteral("REPAS_ELEVE_SUPPRIMER"));
    // Tested before Append, so a failed counter leaves no row begun and nothing to cancel.
    if (id <= 0)
        throw Exception(QStringLiteral("Le compteur REPAS_ELEVE_SUPPRIMER n'a pas pu être tiré : la suppression "
                                       "du repas n'est pas journalisée."));
    TQuery &q = *m_query;
    // Outside the try block: Cancel is only for a row that was really begun.
    q.Append();
    try {
        q.Fields(0).SetAsInteger(id);
        q.Fields(1).SetAsInteger(repas.Id);
        q.Fields(2).SetAsDateTime(repas.DATE_REPAS);
        q.Fields(3).SetAsDateTime(repas.HEURE_REPAS);
        q.Fields(4).SetAsInteger(repas.REPAS_TYPE_ID);
        q.Fields(5).SetAsInteger(repas.ELEVE_ID);
        q.Fields(6).SetAsInteger(repas.PERSONNEL_ID);
        q.Fields(7).SetAsCurrency(repas.COUT);
        q.Fields(8).SetAsDateTime(quand);
        SetFieldText(q.Fields(9), codeUser);
        q.Fields(10).SetAsInteger(identifiant);
        // Cut to its first 50 characters; the user code is passed on uncut.
        SetFieldText(q.Fields(11), machine.left(50));
        q.Fields(12).SetAsInteger(repas.ANNEE_SCOLAIRE);
        q.Post();
    } catch (...) {
        // Drops the half-filled row so that the shared query does not stay in insert state, then
        // lets the error through: the caller must learn that the deletion was not logged.
        q.Cancel();
        throw;
    }
}

void TRepasSupprimer::ListLignes(QStringList &liste)
{
    liste.clear();
    TQuery &q = *m_query;
    // Starts again from the first row, wherever the last append or listing left the query.
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList v;
        // Begins at position 1, leaving out the log's own key.
        v << QString::number(q.Fields(1).AsInteger()) << TexteDateLog(q.Fields(2), "dd/MM/yyyy")
          << TexteDateLog(q.Fields(3), "hh:mm:ss") << QString::number(q.Fields(4).AsInteger())
          << QString::number(q.Fields(5).AsInteger()) << QString::number(q.Fields(6).AsInteger())
          << FloatToStr(q.Fields(7).AsCurrency().ToDouble()) << TexteDateLog(q.Fields(8), "dd/MM/yyyy hh:mm:ss")
          << q.Fields(9).AsString() << QString::number(q.Fields(10).AsInteger()) << q.Fields(11).AsString()
          << QString::number(q.Fields(12).AsInteger());
        // A line may read "812;14/03/2024;12:15:00;3;57;0;4;14/03/2024 09:30:00;ABC;0;PC1;2023".
        liste.append(v.join(QLatin1Char(';')));
    }
}

int TRepasSupprimer::Count()
{
    // Counts through the open query, so within its date condition and not over the whole table.
    return m_query->RecordCount();
}
