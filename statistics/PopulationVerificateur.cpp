/*
 * Computes the figures of two screens from TEcole objects. The population chart opens one school
 * per year found in the database, in ascending order, and counts the secondary pupils present and
 * gone. The attendance checker works on a school it is given: it lists weekdays from one end of
 * the year, then fills a fifteen-row tab with the expected pupils and the absences of each day.
 */
#include "statistics/PopulationVerificateur.h"

#include "core/Database.h"
#include "core/base/DateRoutines.h"
#include "model/school/QUIOCLASSE.h"

#include <algorithm>
#include <memory>

namespace PopulationEcole {

QString TitreGraphique()
{
    return QStringLiteral("Evolution de la population au secondaire");
}

QString NomSerieReguliers()
{
    return QStringLiteral("Elèves réguliers     ");
}

QString NomSerieRadies()
{
    return QStringLiteral("Elèves radiés");
}

TMiseEnPage MiseEnPage(int nbAnnees)
{
    // Up to 10 years the axis stays at 10 with wide bars; from 11 on it ends at the last index, so
    // 12 years give 11, and the bars narrow to 30.
    if (nbAnnees < 11)
        return {10, 65, 35, 50};
    return {nbAnnees - 1, 30, 0, 15};
}

QList<int> AnneesPresentes()
{
    QStringList textes;
    DataModule1->GetSchoolYears(textes);
    QList<int> annees;
    for (const QString &t : std::as_const(textes))
        annees << t.toInt();
    std::sort(annees.begin(), annees.end());
    return annees;
}

QList<TBarres> Barres(const TEcole &courante, int anneeCourante,
                      const std::function<void(const TBarres &)> &apresAnnee)
{
    QList<TBarres> barres;
    for (int annee : AnneesPresentes()) {
        TBarres b;
        b.Annee = annee;
        b.Libelle = QStringLiteral("      ") + QString::number(annee);
        {
            // This school lives for the inner block, so it is destroyed before apresAnnee runs.
            // The last argument is true for the years before anneeCourante.
            TEcole ecole(QStringLiteral("0"), annee, courante.CodeImplantationFiltre, false, TDateTime(),
                         courante.ListeImplantations, annee < anneeCourante);
            b.Reguliers = ecole.GetNbElevesPresentsSecondaire();
            b.Radies = ecole.GetNbElevesSortisSecondaire();
        }
        barres << b;
        if (apresAnnee)
            apresAnnee(b);
    }
    return barres;
}

} // namespace PopulationEcole

namespace VerificateurPresences {

QString LibelleAnnee(const TEcole &ecole)
{
    return QStringLiteral("Année Scolaire ") + ecole.GetLibelleAnneeScolaireCourt();
}

QString TitreDebut()
{
    return QStringLiteral("Début de l'année scolaire");
}

QString TitreFin()
{
    return QStringLiteral("Fin de l'année scolaire");
}

QStringList EnTetes()
{
    return {QStringLiteral("Date"), QStringLiteral("Nombre d'élève attendu à l'école"),
            QStringLiteral("Nombre d'élève absents (certificat médical)"),
            QStringLiteral("Nombre d'élève absents (autres absences justifiées)"),
            QStringLiteral("Nombre d'élève absents (Absences non justifiées)")};
}

QStringList TLigneJour::Cellules() const
{
    return {Jour.ToDate().toString(QStringLiteral("dd/MM/yyyy")), QString::number(Attendus),
            QString::number(Medical), QString::number(Justifies), QString::number(NonJustifies)};
}

QList<TDateTime> JoursOuvrables(TDateTime depart, int sens, int etendue)
{
    QList<TDateTime> jours;
    const TDateTime d = DateOnly(depart);
    // Both limits apply: with 29 the loop may look at 30 days, the start included, but it stops at
    // 15 weekdays. Forwards from a Monday, that is offset 18.
    for (int ecart = 0; ecart <= etendue && jours.size() < kJours; ++ecart) {
        const TDateTime jour = d + ecart * (sens < 0 ? -1 : 1);
        if (!IsWeekend(jour))
            jours << jour;
    }
    return jours;
}

TOnglet Remplit(TEcole &ecole, const QList<TDateTime> &jours, bool depuisLeBas)
{
    TOnglet onglet;
    for (int i = 0; i < jours.size() && i < kJours; ++i) {
        TLigneJour l;
        l.Jour = jours[i];
        l.Attendus = ecole.GetNbElevesInscrits(l.Jour);
        ecole.GetAbsencesDuJour(l.Medical, l.Justifies, l.Jour, l.NonJustifies);
        // From the bottom, the first day goes to index 14 and the next to 13; rows without a day
        // keep their empty optional.
        onglet[size_t(depuisLeBas ? kJours - 1 - i : i)] = l;
    }
    return onglet;
}

TOnglet OngletDebut(TEcole &ecole)
{
    return Remplit(ecole, JoursOuvrables(ecole.GetDateDebutAnnee(), 1), false);
}

TOnglet OngletFin(TEcole &ecole)
{
    return Remplit(ecole, JoursOuvrables(ecole.GetDateFinAnnee(), -1), true);
}

} // namespace VerificateurPresences
