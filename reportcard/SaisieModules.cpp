/*
 * Decides how the module grid's columns are laid out, what a typed cell may hold and how a cell
 * looks. ValideSaisieModule picks the check from the column and the settings; the check returns a
 * TSaisieModule holding either the normalised value or a message. The caller looks at Acceptee and
 * only then passes it to AppliqueSaisieModule, which writes the field named by Champ. The
 * permitted codes of a calculation type live in one table, read by the check, by the refusal
 * message and by the colouring. Titles, checks and colours all depend on the same TReglesModules,
 * so one grid must use one set of rules throughout.
 */
#include "reportcard/SaisieModules.h"

#include "core/GlobalRecords.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "reportcard/GrilleEvaluations.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <algorithm>

namespace {

const QString kValeursAutorisees = QStringLiteral("Les valeurs autorisées sont : ");
constexpr int kLongueurTravailJournalier = 20;

// An empty list means that the type takes a number from 0 to 100 instead of codes. The lists are
// function statics, so the returned reference stays valid. "NC" is part of the list of type 18
// only; for the other types the check and the message add it themselves.
const QStringList &CodesTypeModule(int typeTotal)
{
    static const QStringList lettres{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                     QStringLiteral("D"), QStringLiteral("E")};
    static const QStringList validation{QStringLiteral("V"), QStringLiteral("NV"), QStringLiteral("ECV")};
    static const QStringList couleurs{QStringLiteral("V"), QStringLiteral("J"), QStringLiteral("O"),
                                      QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("NC")};
    static const QStringList aucun;
    switch (typeTotal) {
    case 15:
        return lettres;
    case 17:
        return validation;
    case 18:
        return couleurs;
    default:
        return aucun;
    }
}

bool EstEntierSimple(const QString &texte, int &valeur)
{
    // Nine digits at most keep the value under the limit of int, so toInt cannot overflow. Signs,
    // decimals and an empty text do not match, and `valeur` is then left untouched.
    static const QRegularExpression chiffres(QStringLiteral("^[0-9]{1,9}$"));
    if (!chiffres.match(texte).hasMatch())
        return false;
    valeur = texte.toInt();
    return true;
}

TSaisieModule RefusModule(TChampModule champ, const QString &message)
{
    // Acceptee keeps its default of false, which is what makes this a refusal.
    TSaisieModule s;
    s.Champ = champ;
    s.Message = message;
    return s;
}

} // namespace

bool ComptageEvaluationsModules()
{
    const QString fase = GlobalParams.FASE.trimmed();
    // Without this test the function would go on to read the setting for a school that has no
    // number to compare.
    if (fase.isEmpty())
        return false;
    // The setting is a list separated by semicolons; "12;; 34" gives 12 and 34, since empty
    // entries are skipped and each one is trimmed before the comparison.
    const QStringList ecoles = QSettings()
                                   .value(QStringLiteral("Deploiement/EcolesTotalEvaluationModules"))
                                   .toString()
                                   .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return std::any_of(ecoles.begin(), ecoles.end(), [&](const QString &e) { return e.trimmed() == fase; });
}

int NombreModulesMax(int modulMax)
{
    return modulMax > 0 ? modulMax : 12;
}

// With dates each module takes two columns, the date on the odd one and the result on the even one
// after it: columns 1 and 2 give module 1, columns 3 and 4 give module 2. Column 0 gives 0 in both
// layouts.
int ModuleDeColonne(int colonne, bool dates)
{
    return dates ? colonne / 2 + colonne % 2 : colonne;
}

bool EstColonneDate(int colonne, bool dates)
{
    return dates && colonne % 2 == 1;
}

int ColonnesModulesGardees(int seuilMax, int modulesMax, bool dates)
{
    // The module count is applied last and so wins over the minimum of 2: with modulesMax at 1,
    // one module is kept. std::clamp would not do here, as its bounds may not be reversed. With 12
    // modules and dates, a seuilMax of 0 gives 5 columns and one of 15 gives 25.
    const int a = std::min(std::max(seuilMax, 2), modulesMax);
    return dates ? 2 * a + 1 : a + 1;
}

QString TitreColonneDate(const TReglesModules &regles)
{
    // The daily work comes before the evaluation count, in the same order as in
    // ValideSaisieModule. If the two orders differed, the title would announce another kind of
    // entry than the one checked.
    if (regles.TravailJournalier)
        return QStringLiteral("TJ");
    if (regles.ComptageEvaluations)
        return QStringLiteral("Tot. Eval.");
    return QStringLiteral("Date");
}

QString TitreColonneResultat(const TReglesModules &regles)
{
    // The daily work setting fixes this title whatever the calculation type is, though the values
    // accepted still depend on TypeTotal.
    if (regles.TravailJournalier)
        return QStringLiteral("BILAN");
    switch (regles.TypeTotal) {
    case 15:
        return QStringLiteral("A-E");
    case 17:
        return QStringLiteral("Eval");
    case 18:
        return QStringLiteral("Résul.");
    default:
        return QStringLiteral("%");
    }
}

QString MessageValeursAutorisees(int typeTotal)
{
    const QStringList &codes = CodesTypeModule(typeTotal);
    if (codes.isEmpty())
        return kValeursAutorisees + QStringLiteral("0 à 100") + QStringLiteral(", NC");
    QString liste = codes.join(QStringLiteral(", "));
    // Type 18 already has "NC" in its own list, so adding it again would print it twice. Type 17
    // gives "V, NV, ECV, NC".
    if (typeTotal != 18)
        liste += QStringLiteral(", NC");
    return kValeursAutorisees + liste;
}

QString MessageTendances()
{
    // These letters are written out apart from the list in ValideTendanceModule; a change to one
    // has to be made in the other.
    return QStringLiteral("Les valeurs possibles sont : ") + QStringLiteral("A B C D R");
}

QString MessageFormatEvaluations()
{
    return QStringLiteral("Veuillez entrez les évaluations effectuées sous la forme X / Y, où :") +
           QStringLiteral("\r\n\r\n") +
           QStringLiteral("X = le nombre d'évaluations effectuées par l'élève.") + QStringLiteral("\r\n") +
           QStringLiteral("Y = le nombre total d'évaluations organisées pour la classe.") +
           QStringLiteral("\r\n\r\n") +
           QStringLiteral(
               "Si aucune évaluation n'a été organisée pour la classe, vous pouvez laisser la case vide.");
}

// The text is trimmed and put in capitals first, and that form is what gets stored. Empty and "NC"
// are accepted under every setting. The letter-code switch takes precedence over TypeTotal and has
// its own message.
TSaisieModule ValideResultatModule(const TReglesModules &regles, const QString &texte)
{
    const QString valeur = texte.trimmed().toUpper();
    bool accepte = valeur.isEmpty() || valeur == QLatin1String("NC");
    if (regles.CodesLettres) {
        static const QStringList codes{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                       QStringLiteral("D"), QStringLiteral("R")};
        if (!accepte && !codes.contains(valeur))
            return RefusModule(TChampModule::Resultat,
                               QStringLiteral("La valeur introduite est incorrecte !"));
    } else if (!accepte) {
        const QStringList &codes = CodesTypeModule(regles.TypeTotal);
        int nombre = -1;
        // The number is parsed before it is compared, so the order of the two conditions matters.
        // "100" passes; "101", "-5" and "62,5" are refused.
        accepte = codes.isEmpty() ? EstEntierSimple(valeur, nombre) && nombre <= 100 : codes.contains(valeur);
        if (!accepte)
            return RefusModule(TChampModule::Resultat, MessageValeursAutorisees(regles.TypeTotal));
    }
    TSaisieModule s;
    s.Acceptee = true;
    s.Champ = TChampModule::Resultat;
    s.Texte = valeur;
    return s;
}

TSaisieModule ValideTendanceModule(const QString &texte)
{
    const QString valeur = texte.trimmed().toUpper();
    static const QStringList codes{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                   QStringLiteral("D"), QStringLiteral("R")};
    if (!valeur.isEmpty() && !codes.contains(valeur))
        return RefusModule(TChampModule::Tendance, MessageTendances());
    TSaisieModule s;
    s.Acceptee = true;
    s.Champ = TChampModule::Tendance;
    s.Texte = valeur;
    return s;
}

// Spaces are removed wherever they stand and the counts are written back in one form, so "08/10"
// becomes "8 / 10". An empty cell is accepted with both counts left at 0.
TSaisieModule ValideEvaluationsModule(const QString &texte)
{
    QString compact = texte;
    compact.remove(QLatin1Char(' '));
    TSaisieModule s;
    s.Champ = TChampModule::Evaluations;
    if (compact.isEmpty()) {
        s.Acceptee = true;
        return s;
    }
    const QStringList parties = compact.split(QLatin1Char('/'));
    int x = 0;
    int y = 0;
    // "3/" splits into two parts, the second of them empty, and is refused by EstEntierSimple. A
    // class total of 0 is refused as well, so emptying the cell is the way to enter zero counts.
    // "5/3" fails because the pupil cannot have done more than were organised.
    if (parties.size() != 2 || !EstEntierSimple(parties.at(0), x) || !EstEntierSimple(parties.at(1), y) ||
        y == 0 || y < x)
        return RefusModule(TChampModule::Evaluations, MessageFormatEvaluations());
    s.Acceptee = true;
    s.Effectuees = x;
    s.Totales = y;
    s.Texte = QString::number(x) + QStringLiteral(" / ") + QString::number(y);
    return s;
}

TSaisieModule ValideTravailJournalier(const QString &texte)
{
    // The limit applies to the trimmed text, and the case is kept as typed, unlike for the results
    // and tendencies.
    const QString valeur = texte.trimmed();
    if (valeur.size() > kLongueurTravailJournalier)
        return RefusModule(TChampModule::TravailJournalier,
                           QStringLiteral("Le travail journalier ne peut dépasser %1 caractères.")
                               .arg(kLongueurTravailJournalier));
    TSaisieModule s;
    s.Acceptee = true;
    s.Champ = TChampModule::TravailJournalier;
    s.Texte = valeur;
    return s;
}

TSaisieModule ValideDateModule(const QString &texte, QDate debut, QDate fin, QDate aujourdhui)
{
    TSaisieModule s;
    s.Champ = TChampModule::Date;
    // The date keeps its default value here, and applying this accepted entry clears the one
    // stored in the module.
    if (texte.trimmed().isEmpty()) {
        s.Acceptee = true;
        return s;
    }
    QDate d;
    if (!LitDateModule(texte, aujourdhui, d))
        return RefusModule(TChampModule::Date, MessageFormatDate(aujourdhui));
    // The date must be read before it can be placed in the school year; each step has its own
    // refusal message.
    if (!PlaceDateModuleDansAnnee(d, debut, fin))
        return RefusModule(TChampModule::Date, MessageDateHorsAnnee());
    s.Acceptee = true;
    s.Date = TDateTime::FromDate(d);
    // The text is made again from the stored date, so that the cell shows what was kept rather
    // than what was typed.
    s.Texte = DateModuleTexte(s.Date);
    return s;
}

TSaisieModule ValideSaisieModule(const TReglesModules &regles, int colonne, const QString &texte, QDate debut,
                                 QDate fin, QDate aujourdhui)
{
    // Without dates no column is a date column, so every entry is checked as a result even when
    // the daily work or the count is switched on.
    if (!EstColonneDate(colonne, regles.Dates))
        return ValideResultatModule(regles, texte);
    if (regles.TravailJournalier)
        return ValideTravailJournalier(texte);
    // Emptied, the counts mean that none was organised: both become 0.
    if (regles.ComptageEvaluations)
        return ValideEvaluationsModule(texte);
    return ValideDateModule(texte, debut, fin, aujourdhui);
}

// Acceptee is not tested here. A refused entry carries a Champ and empty values, so applying it
// would wipe the stored field; the caller has to stop refusals first.
void AppliqueSaisieModule(TBulletinEleveMatiereModule &module, const TSaisieModule &saisie)
{
    switch (saisie.Champ) {
    case TChampModule::Resultat:
        module.POURCENTAGE = saisie.Texte;
        break;
    case TChampModule::Date:
        module.DATE_OBT = saisie.Date;
        break;
    case TChampModule::Evaluations:
        module.EVALUATION_EFFECTUEE = saisie.Effectuees;
        module.EVALUATION_TOTALE = saisie.Totales;
        break;
    case TChampModule::TravailJournalier:
        module.TRAVAIL_JOURNALIER = saisie.Texte;
        break;
    // A tendency has no field in this module result, so nothing is written.
    case TChampModule::Tendance:
        break;
    }
}

QColor CouleurTendance(const QString &lettre)
{
    // The comparison is exact: a small letter or a space gives an invalid colour, so callers pass
    // a trimmed capital.
    if (lettre == QLatin1String("A"))
        return QColor(0x66, 0x9C, 0x34);
    if (lettre == QLatin1String("B"))
        return QColor(0x96, 0xD3, 0x5F);
    if (lettre == QLatin1String("C"))
        return QColor(0xF8, 0x93, 0x0F);
    if (lettre == QLatin1String("D"))
        return QColor(0xF4, 0x26, 0x11);
    return {};
}

QColor CouleurCodeLettre(const QString &code)
{
    if (code == QLatin1String("R"))
        return QColor(0x53, 0x53, 0xFF);
    return CouleurTendance(code);
}

// The look is built in layers, and a later one replaces an earlier one: the colour of the module's
// result, then that of the calculation type, then the grey of a module beyond the threshold. With
// the letter codes the first two give way to the colour of the code shown, and `module` is not
// read.
TApparenceModule ApparenceCelluleModule(const TReglesModules &regles,
                                        const TBulletinEleveMatiereModule *module, bool colonneDate,
                                        const QString &texte, bool horsSeuil)
{
    TApparenceModule a;
    const QColor rouge(Qt::red);
    const QColor vert(0x00, 0x80, 0x00);
    const QString code = texte.trimmed().toUpper();
    if (regles.CodesLettres) {
        a.Texte = Qt::black;
        const QColor c = CouleurCodeLettre(code);
        if (c.isValid()) {
            a.Texte = c;
            a.Gras = true;
        }
    } else {
        if (module) {
            if (regles.TravailJournalier) {
                // In daily work mode the two columns of a module are judged apart, each by its own
                // failure test.
                const bool echec = colonneDate ? module->IsEchecTJ() : module->IsEchec();
                a.Texte = echec ? rouge : vert;
            } else {
                // The stored result is read rather than `texte`, because a date cell takes the
                // colour of its module's result too.
                const QString resultat = module->POURCENTAGE.trimmed().toUpper();
                static const QStringList neutres{QStringLiteral("A"), QStringLiteral("B"),
                                                 QStringLiteral("C"), QStringLiteral("NC")};
                // Failure is tested first, so a result among the neutral codes still turns red
                // when the module counts it as failed.
                if (module->IsEchec())
                    a.Texte = rouge;
                else if (resultat.isEmpty() || neutres.contains(resultat))
                    a.Texte = Qt::black;
                else
                    a.Texte = vert;
            }
        }
        // Type 17 drops the colour found above and goes by the text shown; a date or "NC"
        // therefore ends up black and not bold.
        if (regles.TypeTotal == 17) {
            a.Gras = false;
            a.Texte = Qt::black;
            if (code == QLatin1String("V"))
                a.Texte = QColor(0x66, 0x9C, 0x34);
            else if (code == QLatin1String("NV"))
                a.Texte = QColor(0xF4, 0x26, 0x11);
            else if (code == QLatin1String("ECV"))
                a.Texte = QColor(0x57, 0x57, 0x57);
            a.Gras = a.Texte != QColor(Qt::black);
        } else if (regles.TypeTotal == 18) {
            static const QStringList codes = CodesTypeModule(18);
            if (codes.contains(code)) {
                a.Fond = CouleurFondCodeModule(code, false);
                // Text and background share one colour, so the cell appears as a plain patch and
                // its code is hidden. "NC" alone stays readable, in black.
                a.Texte = code == QLatin1String("NC") ? QColor(Qt::black) : a.Fond;
            }
        }
    }
    // This has to remain the last step, as it overrides every other rule; text in the background's
    // colour hides whatever the cell holds.
    if (horsSeuil) {
        a.Fond = QColor(0xEF, 0xEF, 0xEF);
        a.Texte = a.Fond;
        a.Gras = false;
    }
    return a;
}
