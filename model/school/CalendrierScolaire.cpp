#include "model/school/CalendrierScolaire.h"

#include "core/Droits.h"
#include "core/SaveTransaction.h"
#include "model/school/Class_Conge.h"
#include "model/school/Class_PeriodeCours.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

const QString kHeureIncorrecte =
    QStringLiteral("« %1 » n'est pas une heure correcte : tapez-la sous la forme hh:mm.");
const QString kPeriodeHorsOrdre = QStringLiteral(
    "La période %1 doit commencer après le début de la période précédente et avant celui de la "
    "période suivante.");
const QString kPeriodeApresDerniere =
    QStringLiteral("Une nouvelle période doit commencer après le début de la dernière période (%1).");
const QString kAucunePeriode = QStringLiteral("Il n'y a aucune période à supprimer.");
const QString kIntituleObligatoire = QStringLiteral("L'intitulé du congé est obligatoire.");
const QString kFinAvantDebut =
    QStringLiteral("La date de fin du congé ne peut pas précéder sa date de début.");
const QString kCongeDesRepas =
    QStringLiteral("Ce jour de fermeture a été ajouté dans les paramètres des repas : il se modifie là.");

void RefuseCongeDesRepas(const TConge *conge)
{
    if (conge && conge->AJOUT_MODULE_REPAS)
        throw ECalendrierScolaire(kCongeDesRepas);
}

} // namespace

TDateTime LitHeurePeriode(const QString &texte)
{
    static const QRegularExpression forme(QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})\\s*$"));
    const QRegularExpressionMatch m = forme.match(texte);
    const int h = m.hasMatch() ? m.captured(1).toInt() : -1;
    const int mn = m.hasMatch() ? m.captured(2).toInt() : -1;
    if (h < 0 || h > 23 || mn < 0 || mn > 59)
        throw ECalendrierScolaire(kHeureIncorrecte.arg(texte.trimmed()));
    return TDateTime::EncodeTime(h, mn, 0);
}

bool ChangeHeurePeriode(TPeriodeCours &periodes, int periode, TDateTime heure)
{
    ExigeDroit(kDroitParametresEcole);
    if (periode < 1 || periode > periodes.Count || !periodes.IsHeureValide(periode, heure))
        throw ECalendrierScolaire(kPeriodeHorsOrdre.arg(periode));
    return periodes.SetHeure(periode, heure);
}

bool AjoutePeriodeCours(TPeriodeCours &periodes, TDateTime heure)
{
    ExigeDroit(kDroitParametresEcole);
    if (!periodes.IsHeureValide(periodes.Count + 1, heure))
        throw ECalendrierScolaire(kPeriodeApresDerniere.arg(periodes.Heures.value(periodes.Count - 1)));
    return periodes.AjoutePeriode(heure);
}

bool SupprimeDernierePeriodeCours(TPeriodeCours &periodes)
{
    ExigeDroit(kDroitParametresEcole);
    if (periodes.Count == 0)
        throw ECalendrierScolaire(kAucunePeriode);
    return periodes.SupprimeDernierePeriode();
}

QList<TConge *> CongesScolaires(const TConges &conges)
{
    QList<TConge *> liste;
    for (int i = 0; i < conges.Count(); ++i)
        if (!conges.GetItem(i)->AJOUT_MODULE_REPAS)
            liste << conges.GetItem(i);
    std::stable_sort(liste.begin(), liste.end(),
                     [](const TConge *a, const TConge *b) { return a->DATE_DEBUT < b->DATE_DEBUT; });
    return liste;
}

TConge *EnregistreCongeScolaire(TConges &conges, TConge *existant, const TCongeScolaireSaisi &saisie)
{
    ExigeDroit(kDroitParametresEcole);
    RefuseCongeDesRepas(existant);
    if (saisie.libelle.trimmed().isEmpty())
        throw ECalendrierScolaire(kIntituleObligatoire);
    const TDateTime debut = DateOnly(saisie.debut);
    const TDateTime fin = DateOnly(saisie.fin.IsZero() ? saisie.debut : saisie.fin);
    if (fin < debut)
        throw ECalendrierScolaire(kFinAvantDebut);

    // One day is stored without an end, as the holidays always were.
    const TDateTime finStockee = fin == debut ? TDateTime() : fin;
    conges.VerifieDansAnnee(debut, finStockee);

    TConge *c = existant ? existant : new TConge;
    const TConge avant = *c;
    c->DATE_DEBUT = debut;
    c->DATE_FIN = finStockee;
    c->LIBELLE = saisie.libelle.trimmed();
    c->TYPE_ENSEIGNEMENT_CONCERNE = saisie.niveau;
    try {
        conges.Add(c);
        SaveDansTransaction(conges);
    } catch (...) {
        if (existant) {
            *existant = avant;
        } else {
            conges.Remove(c);
            delete c;
        }
        throw;
    }
    return c;
}

void SupprimeCongeScolaire(TConges &conges, TConge *conge)
{
    if (!conge || !conges.Items.contains(conge))
        return;
    ExigeDroit(kDroitParametresEcole);
    RefuseCongeDesRepas(conge);
    const qsizetype at = conges.Items.indexOf(conge);
    conges.Delete(conge);
    try {
        SaveDansTransaction(conges);
    } catch (...) {
        // The row is still there: so is the holiday.
        conges.Deleted.removeOne(conge);
        conge->State = osNoChange;
        conges.Items.insert(at, conge);
        throw;
    }
}
