/*
 * Makes login codes from names, converts title codes, and tells whether a login code belongs to
 * one of the deployment's special accounts. The account codes are read from the settings at each
 * call, so the tests follow a changed setting without a restart.
 */
#include "core/UserCodes.h"

#include <QSettings>

namespace {

// The folding of the accented vowels, then upper case for a to z only: the
// codes of the existing users were made this way, so no other letter may
// change.
QString UserCodeFold(const QString &text)
{
    // The two texts run in parallel and must keep the same length and order: "ê" at index 9
    // becomes the "E" at index 9. A letter missing from the first, such as "ù" or a capital "É",
    // passes through unchanged.
    static const QString from = QStringLiteral("äëïöüàéèâêîôû");
    static const QString to = QStringLiteral("AEIOUAEEAEIOU");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const qsizetype i = from.indexOf(c);
        if (i >= 0)
            out += to[i];
        else if (c >= u'a' && c <= u'z')
            out += QChar(c.unicode() - u'a' + u'A');
        else
            out += c;
    }
    return out;
}

} // namespace

QString MakeUserCode(const QString &surname, const QString &firstName)
{
    QString s = surname;
    // Only spaces go; a hyphen or an apostrophe stays in the code. An empty first name leaves the
    // surname alone.
    s.remove(QLatin1Char(' '));
    const QString first = firstName.trimmed();
    return UserCodeFold(first.left(1)) + UserCodeFold(s);
}

QString CiviliteCode(int titleCode)
{
    if (titleCode == 0)
        return QString();
    return titleCode == 1 ? QStringLiteral("M") : QStringLiteral("F");
}

int ClampTitleCode(int value)
{
    return value == 0 || value == 1 ? value : 2;
}

namespace {
QString DeploymentUserCode(const char *key, const char *defaultCode)
{
    const QString code = QSettings().value(QStringLiteral("Deploiement/") + QLatin1String(key)).toString().trimmed();
    // A setting of blanks counts as not set. The result is therefore never empty, which
    // IsFundamentalUser needs: every text contains the empty text.
    return code.isEmpty() ? QString::fromLatin1(defaultCode) : code;
}
} // namespace

QString FundamentalUserCode()
{
    return DeploymentUserCode("UtilisateurFondamental", "ROVADUVAVO");
}

QString TechnicalUserCode()
{
    return DeploymentUserCode("UtilisateurTechnique", "ZAVEZUZID");
}

QString HiddenUserCode()
{
    return DeploymentUserCode("UtilisateurMasque", "VWTLTZVTZ");
}

bool IsFundamentalUser(const QString &userCode)
{
    return userCode.toUpper().contains(FundamentalUserCode().toUpper());
}

bool IsProtectedUser(const QString &userCode)
{
    return userCode == TechnicalUserCode() || userCode == FundamentalUserCode();
}

bool IsHiddenUser(const QString &userCode)
{
    return userCode.toUpper() == HiddenUserCode().toUpper();
}
