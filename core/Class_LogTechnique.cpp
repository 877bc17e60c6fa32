/*
 * Adds numbered lines to the technical log table, stamped with the server's time. Write draws its
 * number through the global data module, while WriteLogTechniqueOnce stays on the connection it is
 * given and skips a line that is already there. Both cut long texts to the same limits before
 * storing them. CreateGlobalLogTechnique must run before code that reaches the logger through
 * GlobalVar.
 */
#include "core/Class_LogTechnique.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <memory>

// Database errors are not caught here, so a caller for whom the log is secondary has to handle
// them.
void TLogTechnique::Write(quint8 typeLog, quint8 typeAction, const QString &message,
                          const QString &computerName, const QString &programVersion, const QString &user,
                          quint8 typeErreur)
{
    const int id = DataModule1->NextCounter(QStringLiteral("LOG_TECHNIQUE"));
    // The draw has already told the user what went wrong.
    if (id <= 0)
        throw Exception(QStringLiteral("La ligne du journal technique n'a pas pu être numérotée."));
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("INSERT INTO LOG_TECHNIQUE (LOG_TECHNIQUE_ID, DATE_LOG, TYPE_LOG, TYPE_ACTION, "
                       "NOM_PC, VERSION_QUIO, NOM_USER, MESSAGE, TYPE_ERREUR)"));
    // getdate(): the server's clock, whatever the workstation's says.
    q.SQL().Add(
        QStringLiteral("VALUES (:iId, getdate(), :iTypeLog, :iTypeAction, :sNomPc, :sVersion, :sUser, "
                       ":sMessage, :iTypeErreur)"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("iTypeLog")).SetAsInteger(typeLog);
    q.ParamByName(QStringLiteral("iTypeAction")).SetAsInteger(typeAction);
    // The texts are cut from the right to fixed lengths, so a message that is too long loses its
    // end.
    q.ParamByName(QStringLiteral("sNomPc")).SetAsString(computerName.left(kLongueurNomPc));
    q.ParamByName(QStringLiteral("sVersion")).SetAsString(programVersion.left(kLongueurVersion));
    q.ParamByName(QStringLiteral("sUser")).SetAsString(user.left(kLongueurUtilisateur));
    q.ParamByName(QStringLiteral("sMessage")).SetAsString(message.left(kLongueurMessage));
    q.ParamByName(QStringLiteral("iTypeErreur")).SetAsInteger(typeErreur);
    q.ExecSQL();
}

// Looks for the line numbered 1 and no other, so the answer rests on that line alone, whatever
// other numbers the table holds.
bool TLogTechnique::IsLogEmpty() const
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT LOG_TECHNIQUE_ID FROM LOG_TECHNIQUE WHERE LOG_TECHNIQUE_ID = 1"));
    q.Open();
    return q.IsEmpty();
}

// Returns true when the line was added, false when it was already there. No transaction is opened
// here, so the lookup, the counter and the insert hold together only inside one opened by the
// caller.
bool WriteLogTechniqueOnce(TDatabase &db, quint8 typeLog, quint8 typeAction, const QString &message,
                           quint8 typeErreur)
{
    // Cut before the lookup because the stored text is cut too. Compared at full length, a message
    // over the limit would never match its earlier line and would be added at each call.
    const QString texte = message.left(TLogTechnique::kLongueurMessage);
    TQuery deja(&db);
    deja.SetRequestLive(false);
    // Kind, action and message make a line the same; the computer, the version and the error type
    // are not compared.
    deja.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM LOG_TECHNIQUE WHERE TYPE_LOG = :iTypeLog AND "
                                  "TYPE_ACTION = :iTypeAction AND MESSAGE = :sMessage"));
    deja.ParamByName(QStringLiteral("iTypeLog")).SetAsInteger(typeLog);
    deja.ParamByName(QStringLiteral("iTypeAction")).SetAsInteger(typeAction);
    deja.ParamByName(QStringLiteral("sMessage")).SetAsString(texte);
    deja.Open();
    if (deja.Fields(0).AsInteger() > 0)
        return false;
    // The update first: the counter's row stays locked to the transaction's end.
    TQuery compteur(&db);
    compteur.SQL().Add(QStringLiteral("UPDATE COUNTERS SET VALUE = VALUE + 1 WHERE TABLE_NAME = 'LOG_TECHNIQUE'"));
    compteur.ExecSQL();
    // Without the counter's row, the INSERT ... SELECT below would find nothing to select and add
    // no line without any error, so the function stops here.
    if (compteur.RowsAffected() != 1)
        throw Exception(QStringLiteral("Le compteur de table LOG_TECHNIQUE n'existe pas !"));
    TQuery q(&db);
    q.SQL().Add(
        QStringLiteral("INSERT INTO LOG_TECHNIQUE (LOG_TECHNIQUE_ID, DATE_LOG, TYPE_LOG, TYPE_ACTION, "
                       "NOM_PC, VERSION_QUIO, NOM_USER, MESSAGE, TYPE_ERREUR)"));
    // The number is taken from the counter just raised: at 41 before the update, the new line gets
    // 42. The user is stored as NULL, since none is passed in.
    q.SQL().Add(QStringLiteral("SELECT VALUE, getdate(), :iTypeLog, :iTypeAction, :sNomPc, :sVersion, NULL, "
                               ":sMessage, :iTypeErreur FROM COUNTERS WHERE TABLE_NAME = 'LOG_TECHNIQUE'"));
    q.ParamByName(QStringLiteral("iTypeLog")).SetAsInteger(typeLog);
    q.ParamByName(QStringLiteral("iTypeAction")).SetAsInteger(typeAction);
    q.ParamByName(QStringLiteral("sNomPc")).SetAsString(GetComputerNameStr().left(TLogTechnique::kLongueurNomPc));
    q.ParamByName(QStringLiteral("sVersion"))
        .SetAsString(GetProgramVersion().left(TLogTechnique::kLongueurVersion));
    q.ParamByName(QStringLiteral("sMessage")).SetAsString(texte);
    q.ParamByName(QStringLiteral("iTypeErreur")).SetAsInteger(typeErreur);
    q.ExecSQL();
    return true;
}

// A repeated call makes no second logger; it points GlobalVar at the same one again.
TLogTechnique &CreateGlobalLogTechnique()
{
    // Lives to the end of the process; holds no database resource.
    static std::unique_ptr<TLogTechnique> owner;
    if (!owner)
        owner = std::make_unique<TLogTechnique>();
    GlobalVar.LogTechnique = owner.get();
    return *owner;
}
