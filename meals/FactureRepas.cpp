/*
 * Works out meal invoices and meal debts as plain figures, and provides the French wording that
 * goes with them. An invoice starts from the pupil's meal days, read month by month, prices them
 * at the single PRIX_REPAS, and uses the recorded payments to decide which months are still owed.
 * It then adds the unpaid fee rows as reminders and the negative ones as credits. The search for
 * debts is separate: it relies on each pupil's balance over a period, not on the invoice. Nothing
 * is stored here; the results are returned to the caller.
 */
#include "meals/FactureRepas.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "fees/Class_FraisEleve.h"
#include "fees/Class_Paiements.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <algorithm>

const QStringList MoisDeRepas = {
    QStringLiteral("de janvier"),   QStringLiteral("de février"), QStringLiteral("de mars"),
    QStringLiteral("d'avril"),      QStringLiteral("de mai"),     QStringLiteral("de juin"),
    QStringLiteral("Juillet"),      QStringLiteral("Août"),       QStringLiteral("de septembre"),
    QStringLiteral("d'octobre"),    QStringLiteral("de novembre"), QStringLiteral("de décembre"),
};

// For school year 2023, month 9 gives 2023 and month 3 gives 2024.
int AnneeCivileMoisRepas(int anneeScolaire, int mois)
{
    return mois >= 9 ? anneeScolaire : anneeScolaire + 1;
}

namespace {

// Position of a month in the school year: September 0 ... August 11.
int FactureRangScolaire(int mois)
{
    // Makes months comparable in school order: September (9 + 3) % 12 = 0, January 4, August 11.
    return (mois + 3) % 12;
}

// The pupil's meal days of the year by month (index 1 to 12), from the
// year's presences as the meals page counts them.
struct FactureJoursRepas
{
    QList<TDateTime> jours[13];
};

FactureJoursRepas FactureLitJours(TEcole &ecole, int eleveId)
{
    FactureJoursRepas r;
    QStringList textes;
    // The dates arrive as texts holding a number of days; a text that does not parse is skipped
    // without error. They are sorted so that the invoice lines follow the calendar.
    for (int mois = 1; mois <= 12; ++mois) {
        ecole.GetDatesPresencesRepasMois(eleveId, mois, textes);
        for (const QString &texte : textes) {
            double valeur = 0;
            if (TryStrToFloat(texte, valeur))
                r.jours[mois] << DateOnly(TDateTime(valeur));
        }
        std::sort(r.jours[mois].begin(), r.jours[mois].end());
    }
    return r;
}

} // namespace

TFactureRepas CalculeFactureRepas(TEcole &ecole, TEleve &eleve, int mois)
{
    TFactureRepas f;
    f.Eleve = &eleve;
    f.Mois = mois;
    TPaiements *paiements = ecole.GetPaiements();
    const FactureJoursRepas repas = FactureLitJours(ecole, eleve.ELEVE_ID);
    const Currency prix = GlobalParams.PRIX_REPAS;

    // A month already paid leaves the lines empty and TotalMois at zero, but reminders and credits
    // are still worked out below.
    if (!paiements->Exists(eleve.ELEVE_ID, mois)) {
        for (TDateTime jour : repas.jours[mois]) {
            const QString texte = FormatDayMonth(jour);
            f.RepasDuMois << TLigneFactureRepas{texte, texte, prix};
        }
        f.TotalMois = prix * repas.jours[mois].size();
    }

    // Earlier unpaid months only: the walk ends at the invoiced month (or the
    // first after it), whether that one is paid or not, so that a paid month
    // never lets the later ones be reminded before they are invoiced.
    static const int ordre[] = {9, 10, 11, 12, 1, 2, 3, 4, 5, 6};
    // For January (rank 4) the walk takes September to December and stops. July and August are not
    // in the list, so their meals are never reminded, yet an invoice for either goes through all
    // ten months.
    for (int m : ordre) {
        if (FactureRangScolaire(m) >= FactureRangScolaire(mois))
            break;
        const Currency montant = prix * repas.jours[m].size();
        if (montant <= Currency() || paiements->Exists(eleve.ELEVE_ID, m))
            continue;
        const QString phrase = MoisDeRepas[m - 1];
        const QString detail = QStringLiteral("Repas ") + (m >= 9 ? phrase : Mois[m]);
        f.Rappel << TLigneFactureRepas{phrase, detail, montant};
        f.TotalRappel += montant;
    }

    // Only the part still owing is reminded: 50 due with 20 paid adds 30. A pupil without a fee
    // list simply skips both loops.
    TAllFraisEleve *frais = eleve.GetFraisEleve();
    for (int i = 0; frais && i < frais->Count(); ++i) {
        const TFraisEleve *row = frais->GetItem(i);
        if (row->MONTANT_DU > row->MONTANT_VERSE) {
            const Currency reste = row->MONTANT_DU - row->MONTANT_VERSE;
            f.Rappel << TLigneFactureRepas{row->REMARQUE, row->REMARQUE, reste};
            f.TotalRappel += reste;
        }
    }
    for (int i = 0; frais && i < frais->Count(); ++i) {
        const TFraisEleve *row = frais->GetItem(i);
        if (row->MONTANT_DU < Currency()) {
            // The sign is turned because TotalGeneral subtracts the credits: a due of -15 becomes
            // a credit of 15.
            const Currency credit = Currency() - row->MONTANT_DU;
            f.Credits << TLigneFactureRepas{row->REMARQUE, row->REMARQUE, credit};
            f.TotalCredits += credit;
        }
    }
    return f;
}

QList<TImpayeRepas> CalculeRepasImpayes(const QList<TEleve *> &eleves, TDateTime fin, TDateTime debut,
                                        const TProgressionRepas &progression)
{
    QList<TImpayeRepas> impayes;
    const int n = int(eleves.size());
    for (int i = 0; i < n; ++i) {
        TEleve *eleve = eleves[i];
        // The callback is optional and is called before the balance is computed, so the name shown
        // is that of the pupil in progress.
        if (progression)
            progression(i + 1, n, eleve->GetNomPrenom());
        // Mind the order of the arguments: the end of the period comes before its start, here as
        // in this function's own parameters.
        const Currency solde = eleve->GetSoldeRepasPeriode(fin, debut);
        if (solde < Currency())
            impayes << TImpayeRepas{eleve, Currency() - solde};
    }
    return impayes;
}

QString TextePeriodeRepas(TDateTime debut, TDateTime fin)
{
    // The cast drops the time of day, so two moments of the same day read as a single date.
    if (int(debut.Value()) != int(fin.Value()))
        return QStringLiteral("du ") + FormatDateLong(debut) + QStringLiteral(" au ") + FormatDateLong(fin);
    return QStringLiteral("pour le ") + FormatDateLong(debut);
}
