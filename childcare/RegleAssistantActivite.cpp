/*
 * Turns the texts of the wizard's boxes into numbers, padded hours, a final cost and a list of
 * complaints, keeping no state between calls. Text that is no number is treated in two ways: an
 * hour or minute becomes 0, while an amount makes the reading fail. LignesManquantes takes a
 * filled TFormulaireActivite, goes through it block by block, and lets a separate flag, not the
 * collected lines, decide whether the request is complete. Its result therefore depends on the
 * visibility flags as much as on the texts.
 */
#include "childcare/RegleAssistantActivite.h"

#include "core/base/NumberRoutines.h"

#include <cmath>

namespace {

// Empty or unreadable text gives 0, which lies inside the limits of both hours and minutes, so
// PremiereHeureHorsLimite does not object to an empty box.
int RegleActiviteEntier(const QString &texte)
{
    int v = 0;
    return TryStrToInt(texte.trimmed(), v) ? v : 0;
}

QString RegleActiviteRang(int i)
{
    return i == 1 ? QStringLiteral("1er") : QString::number(i) + QLatin1Char('e');
}

} // namespace

// The thresholds are inclusive: 25 pupils give box 1 and 26 give box 2. The result stops at 5, the
// last box, so 71 pupils and 200 give the same answer.
int CaseEncadrementRequise(int participants)
{
    if (participants <= 0)
        return 0;
    if (participants <= 25)
        return 1;
    if (participants <= 40)
        return 2;
    if (participants <= 55)
        return 3;
    if (participants <= 70)
        return 4;
    return 5;
}

// Changes both texts in place. "8" with an empty minute becomes "08" and "00"; an empty hour
// leaves an empty minute empty. Only the length is looked at, not whether the character is a
// digit.
void NormaliseHeureMinute(QString &heure, QString &minute)
{
    if (heure.size() == 1)
        heure.prepend(QLatin1Char('0'));
    if (minute.size() == 1)
        minute.prepend(QLatin1Char('0'));
    if (!heure.isEmpty() && minute.isEmpty())
        minute = QStringLiteral("00");
}

int PremiereHeureHorsLimite(const QString &heureDepart, const QString &minuteDepart, const QString &heureRetour,
                            const QString &minuteRetour)
{
    // The position in this array is the value returned, so the order of the four boxes must match
    // that of the limits below.
    const int valeurs[4] = {RegleActiviteEntier(heureDepart), RegleActiviteEntier(minuteDepart),
                            RegleActiviteEntier(heureRetour), RegleActiviteEntier(minuteRetour)};
    const int limites[4] = {24, 60, 24, 60};
    // The first misfit ends the search: a start hour of 25 with a start minute of 70 returns 0,
    // and the minute is reported only once the hour fits.
    for (int i = 0; i < 4; ++i)
        if (valeurs[i] >= limites[i] || valeurs[i] < 0)
            return i;
    return -1;
}

bool LitMontantActivite(const QString &texte, double &valeur)
{
    const QString t = texte.trimmed();
    if (t.isEmpty()) {
        valeur = 0;
        return true;
    }
    return TryStrToFloat(t, valeur);
}

QString CoutFinalTexte(const QString &cout, const QString &contribution)
{
    // Emptiness must be tested first, because LitMontantActivite reads an empty box as 0 and a
    // cost would then appear before both boxes are filled.
    if (cout.trimmed().isEmpty() || contribution.trimmed().isEmpty())
        return {};
    double c = 0, a = 0;
    if (!LitMontantActivite(cout, c) || !LitMontantActivite(contribution, a))
        return {};
    // Halves to even, as the cost was always shown.
    const double centimes = std::nearbyint((c - a) * 100.0);
    // For example 12.5 minus 0.375 is 1212.5 cents, which becomes 1212. A contribution above the
    // cost gives a negative result.
    return FloatToStr(centimes / 100.0);
}

QString MessageEncadrantDouble(int caseEgale)
{
    QString m = QStringLiteral("Cette personne est déjà sélectionnée comme encadrante");
    if (caseEgale < 3)
        m += QLatin1Char('.');
    return m;
}

QStringList LignesManquantes(const TFormulaireActivite &f)
{
    QStringList l;
    // This case adds no line of its own, so the result can consist of just the closing advice.
    bool incomplet = f.Modification && f.ChoixVide;

    if (f.Nom.isEmpty() || f.Rue.isEmpty() || f.Numero.isEmpty() || f.CodePostal.isEmpty() || f.Telephone.isEmpty()) {
        incomplet = true;
        if (f.Nom.isEmpty())
            l << QStringLiteral("- Le libellé l'activité est manquant");
        if (f.Rue.isEmpty())
            l << QStringLiteral("- L'adresse du lieu de l'activité est manquante");
        if (f.Numero.isEmpty())
            l << QStringLiteral("- Le numéro du lieu de l'activité est manquant");
        if (f.CodePostal.isEmpty())
            l << QStringLiteral("- Le code postal du lieu de l'activité est manquant");
        if (f.Telephone.isEmpty())
            l << QStringLiteral("- Le numéro de téléphone du lieu de l'activité est manquant");
    }

    const bool debutVide = f.HeureDepart.isEmpty() || f.MinuteDepart.isEmpty();
    const bool retourVide = f.HeureRetour.isEmpty() || f.MinuteRetour.isEmpty();
    const bool departVide = f.LieuDepartVisible && f.LieuDepart.isEmpty();
    const bool retourLieuVide = f.LieuRetourVisible && f.LieuRetour.isEmpty();
    // The return place sits in a sub-panel: alone it does not fail the page.
    if (debutVide || retourVide || departVide) {
        incomplet = true;
        if (debutVide)
            l << QStringLiteral("- L'heure de début de l'activité est manquante");
        if (retourVide)
            l << QStringLiteral("- L'heure de retour de l'activité est manquante");
        if (departVide)
            l << QStringLiteral("- Le lieu de départ de l'activité est manquant");
        if (retourLieuVide)
            l << QStringLiteral("- Le lieu de retour de l'activité est manquant");
    }

    bool encadrantVide = false;
    for (int i = 0; i < 5; ++i)
        if (f.EncadrantVisible[i] && f.Encadrants[i].trimmed().isEmpty())
            encadrantVide = true;
    // A blank organiser or course does not open this block. Those lines are added only when a
    // visible supervisor box is blank or the supervision is insufficient.
    if (encadrantVide || !f.EncadrementSuffisant) {
        incomplet = true;
        if (f.Organisateur.trimmed().isEmpty())
            l << QStringLiteral("- Le nom de l'organisateur de l'activité est manquant");
        if (!f.EncadrementSuffisant)
            l << QStringLiteral("- Le nombre de personne pour l'encadrement est insuffisant");
        // Box 1 is checked whatever its visibility flag says; the other boxes count only when
        // shown.
        for (int i = 0; i < 5; ++i)
            if ((i == 0 || f.EncadrantVisible[i]) && f.Encadrants[i].trimmed().isEmpty())
                l << QStringLiteral("- Le nom du %1 encadrement de l'activité est manquant").arg(RegleActiviteRang(i + 1));
        for (int i = 0; i < 5; ++i)
            if ((i == 0 || f.CoursVisible[i]) && f.Cours[i].trimmed().isEmpty())
                l << QStringLiteral("- Le nom du %1 cours cooncerné de l'activité est manquant").arg(RegleActiviteRang(i + 1));
    }

    const bool societeVide = f.SocieteVisible && f.Societe.isEmpty();
    const bool informationVide = f.InformationVisible && f.Information.isEmpty();
    if (f.Cout.isEmpty() || societeVide || informationVide) {
        incomplet = true;
        if (f.Cout.isEmpty())
            l << QStringLiteral("- Le coût de l'activité est manquant");
        if (informationVide)
            l << QStringLiteral("- L'information sur le transport de l'activité est manquant");
        if (societeVide)
            l << QStringLiteral("- Le nom de la société de transport de l'activité est manquant");
    }

    // The whole-day parts are compared, so a date must be tomorrow or later: with today at
    // 45000.6, a date of 45000 is refused and 45001 passes. One line covers all wrong dates, and
    // an empty list raises no complaint.
    for (const TDateTime &d : f.Dates)
        if (std::floor(d.Value()) <= std::floor(f.Aujourdhui.Value())) {
            incomplet = true;
            l << QStringLiteral("- Le(s) date(s) de l'activité ne sont pas correctes");
            break;
        }
    if (f.Objectifs.trimmed().isEmpty()) {
        incomplet = true;
        l << QStringLiteral("- L'intérêt pédagogique de l'activité est manquant");
    }
    if (f.Participants <= 0) {
        incomplet = true;
        l << QStringLiteral("- Aucun élève n'a été choisi pour cette activité");
    }
    // Tested after the last block, since each of them may set the flag.
    if (!incomplet)
        return {};
    l << QString() << QString()
      << QStringLiteral("Vous pouvez appuyer sur le bouton \"Précédent\" pour modifier les informations manquantes")
      << QStringLiteral("ou appuyer sur le bouton \"Terminer\" pour sauvegarder les informations actuelles, celles-ci "
                        "seront modifiables ultérieurement.");
    return l;
}
