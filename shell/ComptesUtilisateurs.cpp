/*
 * Holds the checks made on an account code before it is stored, and the full set of rights. The
 * three code checks are independent: reserved codes, spelling and presence in the table each need
 * their own call. Only the last one reads the database.
 */
#include "shell/ComptesUtilisateurs.h"

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "core/UserCodes.h"

bool ReservedUserCode(const QString &upperCode)
{
    return upperCode == TechnicalUserCode().toUpper() || upperCode == FundamentalUserCode().toUpper() ||
           upperCode == HiddenUserCode().toUpper() || IsFundamentalUser(upperCode);
}

QString UserCodeRuleError(const QString &upperCode)
{
    if (upperCode.isEmpty())
        return QStringLiteral("Veuillez introduire le code utilisateur.");
    if (upperCode.size() > kLongueurCodeUtilisateur)
        return QStringLiteral("Le code utilisateur compte au plus %1 caractères.")
            .arg(kLongueurCodeUtilisateur);
    // Lower-case letters are refused too, so the caller must upper-case the code first.
    for (const QChar c : upperCode)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'_'))
            return QStringLiteral(
                "Le code utilisateur ne peut contenir que des lettres sans accent, des chiffres, "
                "des points, des tirets et des soulignés.");
    return QString();
}

bool UserCodeTaken(const QString &code, const QString &saufCode)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT 1 FROM UTILISATEUR WHERE ") +
                DataModule1->DBItm->Dialect().CaseInsensitiveEquals(QStringLiteral("USER_CODE"),
                                                                    QStringLiteral(":sCode")));
    // Without this clause, a row saved under its own code would find itself. The parameter is
    // bound below under the same condition, as it exists only with the clause.
    if (!saufCode.isEmpty())
        q.SQL().Add(QStringLiteral("AND USER_CODE <> :sSauf"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    if (!saufCode.isEmpty())
        q.ParamByName(QStringLiteral("sSauf")).SetAsString(saufCode);
    q.Open();
    return !q.IsEmpty();
}

int AllModuleRights()
{
    int rights = 0;
    // Bit 0 is skipped: with 15 entries, bits 1 to 14 give 32766.
    for (int bit = 1; bit < ModulesDroits.size(); ++bit)
        rights |= 1 << bit;
    return rights;
}
