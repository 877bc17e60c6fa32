/*
 * Holds the program-wide settings and login state, and fills in the rights of a TUser that depend
 * on them or on the database. ApplyAccountRule compares the user's account with those in
 * GlobalParams, so the settings must be loaded first, while ApplyFinanceRule queries the user
 * table. The connection functions insert a row and later stamp its end through the same
 * identifier.
 */
#include "core/GlobalRecords.h"

#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Exception.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"

TQuioGlobalParams GlobalParams;
TQuioGlobalVar GlobalVar;
TUser CurrentUser;
bool OfflineMode = false;
bool StartedOffline = false;

namespace {
QString NormalizedAccount(const QString &account)
{
    // Both sides of a comparison pass through here, so "be12 3456" and "BE123456" are equal.
    return TrimBlanks(account).toUpper().remove(u' ');
}
} // namespace

void ApplyAccountRule(TUser &user)
{
    if (!GlobalParams.FLG_LIMITA) {
        user.CompteFraisUtilisateur = user.CompteRepasUtilisateur = user.CompteGarderieUtilisateur = true;
        return;
    }
    // No match must not leave the rights of a previous login.
    user.CompteFraisUtilisateur = user.CompteRepasUtilisateur = user.CompteGarderieUtilisateur = false;
    const QString account = NormalizedAccount(user.NumCompte);
    // Without this stop, a user with no account would match a school account that is empty too.
    if (account.isEmpty())
        return;
    // The first match wins: if two school accounts are identical, only the earlier one in this
    // chain is granted.
    if (account == NormalizedAccount(GlobalParams.VIR_COMPTE))
        user.CompteFraisUtilisateur = true;
    else if (account == NormalizedAccount(GlobalParams.REPA_COMPT))
        user.CompteRepasUtilisateur = true;
    else if (account == NormalizedAccount(GlobalParams.CompteGarderie))
        user.CompteGarderieUtilisateur = true;
}

QStringList ReadFinanceUserCodes()
{
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("select USER_CODE from utilisateur where FLG_FINANCE=1"));
    q.Open();
    QStringList codes;
    for (; !q.Eof(); q.Next())
        codes << q.Fields(0).AsString();
    return codes;
}

bool HasFinanceRight(const QStringList &financeUserCodes, const QString &nomUtilisateur)
{
    return financeUserCodes.isEmpty() || financeUserCodes.contains(nomUtilisateur, Qt::CaseSensitive);
}

void ApplyFinanceRule(TUser &user)
{
    user.DroitFinance = HasFinanceRight(ReadFinanceUserCodes(), user.NomUtilisateur);
}

int OpenConnectionRecord(const QString &userCode)
{
    // The identifier is drawn before the insert because the caller needs it to close the row
    // later.
    const int id = DataModule1->NextCounter(QStringLiteral("USER_QUIO"));
    if (id <= 0)
        throw Exception(QStringLiteral("La connexion de ce poste n'a pas pu être enregistrée."));
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO USER_QUIO (USER_ID, USER_CODE, NOM_PC, VERSION_QUIO, DATE_CONNEXION) "
                               "VALUES (:iId, :sCode, :sNomPc, :sVersion, getdate())"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("sCode")).SetAsString(userCode.left(40));
    q.ParamByName(QStringLiteral("sNomPc")).SetAsString(GetComputerNameStr().left(40));
    q.ParamByName(QStringLiteral("sVersion")).SetAsString(GetProgramVersion().left(20));
    q.ExecSQL();
    return id;
}

void CloseConnectionRecord(int connexionId)
{
    if (connexionId <= 0)
        return;
    TQueryInternal q;
    // The first end counts: a second close must not move it.
    q.SQL().Add(QStringLiteral("UPDATE USER_QUIO SET DATE_FIN = getdate() WHERE USER_ID = :iId AND DATE_FIN IS NULL"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(connexionId);
    q.ExecSQL();
}

bool VersionAtLeast(const QString &have, const QString &need)
{
    const QStringList a = have.split(u'.');
    const QStringList b = need.split(u'.');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        int x = 0, y = 0;
        // A part missing on one side counts as 0, so "1.6" satisfies "1.6.0".
        if ((i < a.size() && !TryStrToInt(a[i], x)) || (i < b.size() && !TryStrToInt(b[i], y)) || x < 0)
            return false;
        if (x != y)
            return x > y;
    }
    return true;
}
