/*
 * Counts a year's pupils in a table of age bracket by sex. The school version flattens the classes
 * into plain records and hands them to the list version, which drops pupils gone by the end of the
 * year and adds one to a single cell for each of the others. Totals are summed from the cells on
 * demand, so they cannot disagree with them.
 */
#include "students/ComptageAges.h"

#include "core/base/DateParsing.h"
#include "core/base/DateRoutines.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

int TComptageAges::TotalGarcons() const
{
    int total = 0;
    for (int t = 0; t < kNbTranchesAge; ++t)
        total += Garcons(t);
    return total;
}

int TComptageAges::TotalFilles() const
{
    int total = 0;
    for (int t = 0; t < kNbTranchesAge; ++t)
        total += Filles(t);
    return total;
}

TTrancheAge TrancheAge(int age)
{
    if (age >= 15 && age <= 17)
        return kTranche15a17;
    if (age >= 18 && age <= 20)
        return kTranche18a20;
    if (age >= 21 && age <= 25)
        return kTranche21a25;
    // Ages under 15 land here as well as those over 25, so the result is always a valid index into
    // Nombres.
    return kTrancheAutres;
}

int AgeAu31Decembre(TDateTime naissance, int annee)
{
    return YearsBetween(naissance, MakeDate(31, 12, annee));
}

bool EstGarcon(const QString &sexe)
{
    return sexe == QLatin1String("M");
}

TComptageAges CompteParAge(const QList<TEleveComptage> &eleves, int annee, TDateTime finAnnee)
{
    TComptageAges comptage;
    for (const TEleveComptage &e : eleves) {
        // A zero date means still present. If the year ends on 5 July, a leaver of 5 July is
        // skipped whatever the hour, one of 6 July is counted.
        if (!e.Sortie.IsZero() && DateOnly(e.Sortie) <= DateOnly(finAnnee))
            continue;
        const int tranche = TrancheAge(AgeAu31Decembre(e.Naissance, annee));
        // Born on 10 June 2008 with annee 2024: age 16, bracket 0, so "M" adds one to
        // Nombres[0][0].
        ++comptage.Nombres.at(tranche)[EstGarcon(e.Sexe) ? 0 : 1];
    }
    return comptage;
}

TComptageAges CompteParAge(const TEcole &ecole)
{
    QList<TEleveComptage> eleves;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        const TClasse *classe = ecole.GetClasse(c);
        for (int i = 0; classe && i < classe->NbEleves(); ++i)
            if (const TEleve *eleve = classe->GetEleve(i))
                eleves.append({eleve->NAISSANCE_DATE, eleve->DATE_SORTIE, eleve->GetInfo().SEXE_TYPE});
    }
    return CompteParAge(eleves, ecole.AnneeScolaire, ecole.GetDateFinAnnee());
}

QString LibelleTrancheAge(int ligne)
{
    switch (ligne) {
    case 1:
        return QStringLiteral("15 - 18 ans (*)");
    case 2:
        return QStringLiteral("18 - 21 ans (*)");
    case 3:
        return QStringLiteral("21 - 25 ans (*)");
    case 4:
        return QStringLiteral("Autres");
    case 5:
        return QStringLiteral("TOTAUX");
    default:
        return {};
    }
}
