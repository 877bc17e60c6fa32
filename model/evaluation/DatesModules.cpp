/*
 * Turns module dates into short French text and typed text back into dates. Typed text goes
 * through LitDateModule, and its result can then be fitted into the school year by
 * PlaceDateModuleDansAnnee; both write their output only on success. The two message functions
 * supply the wording for a bad format and for a date outside the year.
 */
#include "model/evaluation/DatesModules.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The date separator of the program's fixed French (Belgium) locale.
const QString kSeparateurDateModule = QStringLiteral("/");

bool EntierDateModule(const QString &texte, int &valeur)
{
    static const QRegularExpression chiffres(QStringLiteral("^[0-9]{1,9}$"));
    if (!chiffres.match(texte).hasMatch())
        return false;
    // At most nine digits reach this point, so the largest value, 999999999, fits an int.
    valeur = texte.toInt();
    return true;
}

} // namespace

QString DateModuleTexte(TDateTime date)
{
    if (date.IsZero())
        return {};
    static const char *const mois[] = {"jan", "fév", "mar", "avr", "mai", "jui",
                                       "jui", "aou", "sep", "oct", "nov", "dec"};
    const QDate d = date.ToDate();
    // The year keeps two digits: 2005 gives "05".
    return QString::number(d.day()) + QLatin1Char(' ') + QString::fromUtf8(mois[d.month() - 1]) +
           QLatin1Char(' ') + QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0'));
}

bool LitDateModule(const QString &texte, QDate aujourdhui, QDate &date)
{
    const QStringList parties = texte.trimmed().split(kSeparateurDateModule);
    if (parties.size() < 2 || parties.size() > 3)
        return false;
    int valeurs[3] = {0, 0, aujourdhui.year()};
    for (int i = 0; i < parties.size(); ++i)
        if (!EntierDateModule(parties.at(i).trimmed(), valeurs[i]))
            return false;
    // The length typed decides, not the value: "5/3/24" means 2024, while "5/3/024" stays in the
    // year 24.
    if (parties.size() == 3 && parties.at(2).trimmed().size() <= 2)
        valeurs[2] += 2000;
    // Typed order is day, month, year; QDate wants the reverse. An impossible day such as 31/2
    // fails the check below.
    const QDate d(valeurs[2], valeurs[1], valeurs[0]);
    if (!d.isValid())
        return false;
    date = d;
    return true;
}

bool PlaceDateModuleDansAnnee(QDate &date, QDate debut, QDate fin)
{
    QDate d = date;
    // For a year from 1 September 2023 to 31 August 2024, 5 October 2024 becomes 5 October 2023.
    if (d > fin)
        d = d.addMonths(-12);
    if (d < debut || d > fin)
        return false;
    date = d;
    return true;
}

QString MessageFormatDate(QDate aujourdhui)
{
    const QString s = kSeparateurDateModule;
    const QString y = QString::number(aujourdhui.year());
    return QStringLiteral("Le format de date est incorrect !") + QStringLiteral("\r\n\r\n") +
           QStringLiteral("Veuillez entrer votre date dans les formats suivants : ") +
           QStringLiteral("\r\n\r\n") + QStringLiteral("jour") + s + QStringLiteral("mois (exemple : 5") + s +
           QStringLiteral("3 pour le 5 mars ") + y + QStringLiteral(")") + QStringLiteral("\r\n") +
           QStringLiteral("ou") + QStringLiteral("\r\n") + QStringLiteral("jour") + s +
           QStringLiteral("mois") + s + QStringLiteral("année (exemple : 5") + s + QStringLiteral("3") + s +
           y + QStringLiteral(" pour le 5 mars ") + y + QStringLiteral(")");
}

QString MessageDateHorsAnnee()
{
    return QStringLiteral("La date entrée se situe en dehors de l'année scolaire !");
}
