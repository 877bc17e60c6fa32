#include "core/Class_LogTechnique.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Exception.h"

#include <memory>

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
    q.ParamByName(QStringLiteral("sNomPc")).SetAsString(computerName.left(kLongueurNomPc));
    q.ParamByName(QStringLiteral("sVersion")).SetAsString(programVersion.left(kLongueurVersion));
    q.ParamByName(QStringLiteral("sUser")).SetAsString(user.left(kLongueurUtilisateur));
    q.ParamByName(QStringLiteral("sMessage")).SetAsString(message.left(kLongueurMessage));
    q.ParamByName(QStringLiteral("iTypeErreur")).SetAsInteger(typeErreur);
    q.ExecSQL();
}

bool TLogTechnique::IsLogEmpty() const
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT LOG_TECHNIQUE_ID FROM LOG_TECHNIQUE WHERE LOG_TECHNIQUE_ID = 1"));
    q.Open();
    return q.IsEmpty();
}

TLogTechnique &CreateGlobalLogTechnique()
{
    // Lives to the end of the process; holds no database resource.
    static std::unique_ptr<TLogTechnique> owner;
    if (!owner)
        owner = std::make_unique<TLogTechnique>();
    GlobalVar.LogTechnique = owner.get();
    return *owner;
}
