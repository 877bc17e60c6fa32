/*
 * Prepares payment references and fills the one-character boxes of printed forms. The structured
 * communication and the suffixed number share PaymentMod97, which replaces a remainder of 0 by 97.
 * The two Set functions write numbered report variables, one character each, counting from 1.
 */
#include "core/PaymentReference.h"

#include "core/base/Currency.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/base/ReportVariables.h"

#include <cstdlib>

namespace {

// n mod 97, 97 when that is 0; the sign of a negative n stays.
qint64 PaymentMod97(qint64 n)
{
    const qint64 reste = n % 97;
    return reste == 0 ? 97 : reste;
}

} // namespace

QString GetCommunicationStructuree(int fraisId, int personneId)
{
    if (personneId <= 0)
        return QString();
    // Padding never shortens, so an identifier that is too long keeps its length for the size
    // tests below.
    const QString frais = QString::number(fraisId).rightJustified(5, QLatin1Char('0'));
    const QString personne = QString::number(personneId).rightJustified(5, QLatin1Char('0'));
    if (frais.size() >= 6) {
        ShowError(QStringLiteral("L'identifiant frais est trop grand pour générer une communication structurée !"));
        return QString();
    }
    if (personne.size() >= 6) {
        ShowError(QStringLiteral("L'identifiant élève est trop grand pour générer une communication structurée !"));
        return QString();
    }
    const QString base = frais + personne;
    // A negative fee puts its minus sign inside the ten digits.
    for (QChar c : base)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
    // Fee 12 and person 345 give "0001200345"; 1200345 mod 97 is 67, hence "+++000/1200/34567+++".
    const QString chiffres =
        base + QString::number(PaymentMod97(base.toLongLong())).rightJustified(2, QLatin1Char('0'));
    return QStringLiteral("+++") + chiffres.left(3) + QLatin1Char('/') + chiffres.mid(3, 4) + QLatin1Char('/') +
           chiffres.mid(7, 5) + QStringLiteral("+++");
}

QString AppendMod97Check(const QString &numero)
{
    const QString texte = numero.trimmed();
    int n = 0;
    if (texte.isEmpty() || !TryStrToInt(texte, n) || n == 0)
        return numero;
    // The check is not padded: "100" becomes "100-3". Blanks are ignored for the reading only and
    // stay in the result.
    return numero + QLatin1Char('-') + QString::number(PaymentMod97(n));
}

void SetAmountDigitVariables(const QString &prefix, const QString &montant, int width, TReportVariables &variables)
{
    double valeur = 0;
    if (!TryStrToFloat(montant.trimmed(), valeur))
        throw EConvertError(QStringLiteral("'%1' n'est pas un montant valide").arg(montant));
    // To the cent, ties away from zero, then to eight significant digits.
    qint64 centimes = Currency::FromDouble(valeur).Raw();
    // Raw counts ten-thousandths: 12,345 is 123450, plus 50 makes 123500, so 1235 cents.
    centimes = (centimes + (centimes < 0 ? -50 : 50)) / 100;
    qint64 pas = 1;
    for (qint64 limite = 100'000'000; std::llabs(centimes) >= limite; limite *= 10)
        pas *= 10;
    // For 123456789 cents pas is 10, and the result is 123456790: the length stays, the last digit
    // becomes 0.
    if (pas > 1)
        centimes = (centimes + (centimes < 0 ? -pas / 2 : pas / 2)) / pas * pas;
    const qint64 absolu = std::llabs(centimes);
    // Cents always take two digits, so 5 cents give "005".
    QString texte = (centimes < 0 ? QStringLiteral("-") : QString()) + QString::number(absolu / 100) +
                    QString::number(absolu % 100).rightJustified(2, QLatin1Char('0'));
    texte = texte.rightJustified(width, QLatin1Char(' '), true);
    for (int i = 1; i <= width; ++i)
        variables.SetVariable(prefix + QString::number(i), texte.mid(i - 1, 1));
}

void SetTextCharVariables(const QString &prefix, const QString &valeur, int width, TReportVariables &variables)
{
    // Every box is written, so a shorter text leaves no character of an earlier one behind.
    for (int i = 1; i <= width; ++i)
        variables.SetVariable(prefix + QString::number(i),
                              i <= valeur.size() ? valeur.mid(i - 1, 1) : QStringLiteral(" "));
}
