#include "core/GlobalRecords.h"

#include "core/TBaseClasse.h"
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
    if (account.isEmpty())
        return;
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

bool VersionAtLeast(const QString &have, const QString &need)
{
    const QStringList a = have.split(u'.');
    const QStringList b = need.split(u'.');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        int x = 0, y = 0;
        if ((i < a.size() && !TryStrToInt(a[i], x)) || (i < b.size() && !TryStrToInt(b[i], y)) || x < 0)
            return false;
        if (x != y)
            return x > y;
    }
    return true;
}
