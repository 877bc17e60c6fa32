#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TEcole;
class TEleve;

// The month phrases ("de janvier" ... "de décembre", "Juillet" and "Août"
// as they are) of the meals page and the invoice; index = month - 1.
extern const QStringList MoisDeRepas;
// The calendar year of a month of the school year: the school year for
// September to December, the next one otherwise.
int AnneeCivileMoisRepas(int anneeScolaire, int mois);

// One line of an invoice section.
struct TLigneFactureRepas
{
    QString Nom;     // the node's text
    QString Detail;  // DetailRubrique
    Currency Montant; // MontantRubrique
};

// A pupil's meal invoice of month `Mois`, figures only.
struct TFactureRepas
{
    TEleve *Eleve = nullptr;
    int Mois = 0;
    // The meal days of the month, one line each at the meal price, when the
    // month is not paid; TotalMois is then the month's meal amount.
    QList<TLigneFactureRepas> RepasDuMois;
    Currency TotalMois;
    // Unpaid months with meals before the invoiced one in school order
    // (September to June), then the legacy rows still owing.
    QList<TLigneFactureRepas> Rappel;
    Currency TotalRappel;
    // Legacy rows with a negative due, as positive amounts.
    QList<TLigneFactureRepas> Credits;
    Currency TotalCredits;

    // TotalMois + TotalRappel - TotalCredits; no invoice when zero.
    Currency TotalGeneral() const { return TotalMois + TotalRappel - TotalCredits; }
};

// The invoice of the pupil for month `mois` of the pupil's year.
TFactureRepas CalculeFactureRepas(TEcole &ecole, TEleve &eleve, int mois);

// A pupil in debt over a period, with the debt as a positive amount.
struct TImpayeRepas
{
    TEleve *Eleve = nullptr;
    Currency MontantDu;
};

// Progress of a long search: position i (from 1) of n, and the pupil's name.
using TProgressionRepas = std::function<void(int position, int total, const QString &texte)>;

// The pupils whose meal balance over the period (TEleve::GetSoldeRepasPeriode)
// is negative, in the order given.
QList<TImpayeRepas> CalculeRepasImpayes(const QList<TEleve *> &eleves, TDateTime fin, TDateTime debut,
                                        const TProgressionRepas &progression = {});

// "du <début> au <fin>" (long dates) when the days differ, else "pour le <date>".
QString TextePeriodeRepas(TDateTime debut, TDateTime fin);
