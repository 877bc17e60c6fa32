#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <functional>
#include <vector>

class TEcole;
class TEleve;

// Late arrivals of a school year as the late-arrivals list reads them. One
// rule everywhere (list, totals, step rule, the n-th day): a late arrival is
// justified only by a justification whose model is valid; one lower bound,
// the year's first day included.

// The SQL condition that the ABSENCES row `alias` has no valid justification
// (none, a lost one, or one whose model is not valid).
QString ConditionRetardInjustifie(const QString &alias);

// One late arrival of the list.
struct TLigneRetard
{
    int EleveId = 0;
    QString Nom; // upper case
    QString Prenom;
    TDateTime Date;
    TDateTime HeureRetard; // 0: none recorded
    int Periode = 0;
    QString Classe;
    QString TelResp1;
    QString TelResp2;
    bool Justifie = false;
    TEleve *Eleve = nullptr; // the year's pupil, not owned
};

// A pupil's number of late arrivals without valid justification.
struct TTotalRetard
{
    int Nombre = 0;
    TEleve *Eleve = nullptr;
    QString TelResp1;
    QString TelResp2;
};

// The late arrivals of the year it is made for; the rows of pupils the year
// does not know are dropped.
class TRetard
{
public:
    explicit TRetard(TEcole *ecole) : m_ecole(ecole) {}
    TEcole *Ecole() const { return m_ecole; }

    // The rows of [from, to] by date, arrival time and period; null when a
    // date lies outside the year or on a database error. The list is the
    // object's, rebuilt at each call.
    const std::vector<TLigneRetard> *GetListeRetards(TDateTime from, TDateTime to);
    // One entry a pupil with unjustified late arrivals in [from, to], in
    // pupil order; 0 and an empty list when a date lies outside the year.
    int GetTotauxInjustifies(std::vector<TTotalRetard> &liste, TDateTime from, TDateTime to);

private:
    bool DansAnnee(TDateTime from, TDateTime to) const;
    TEcole *m_ecole;
    std::vector<TLigneRetard> m_lignes;
};

// The late-arrival step of a count: count div N, 0 when N is 0 or less.
int NiveauRetard(int nombre, int parNiveau);

// The day of the n-th unjustified late arrival from `premierJour` (two late
// periods of a day count twice); 0 when there are fewer.
TDateTime JourRetardInjustifieAtteint(int eleveId, int n, TDateTime premierJour);

// The pupil's unjustified late arrivals of the year, as the panel shows them
// and the step rule counts them: from the year's first day to its last.
int CountRetardsInjustifiesAnnee(TEleve &eleve);

// What the window asks of the discipline file when a sanction is attributed:
// the dialog's number and dates, the fact's day and level.
struct TDemandeFaitRetard
{
    TEcole *Ecole = nullptr;
    TEleve *Eleve = nullptr;
    int Nombre = 0;
    TDateTime Premier; // 0: the number is a threshold reached on `Dernier`
    TDateTime Dernier;
    TDateTime DateFait;
    int Niveau = 0;
    QString CodeUser;
};

// The fact's request for the selected pupil. With N > 0: the step of his
// year count, the day its threshold was reached, no first date; false when
// he has not reached a step. With N = 0: his unjustified late arrivals of
// [from, to], dated on `to`, level 0.
bool PrepareFaitRetard(TEcole &ecole, TEleve &eleve, int parNiveau, int nombreAnnee, TDateTime from,
                       TDateTime to, const QString &codeUser, TDemandeFaitRetard &demande);

// The discipline file installs it (absences cannot reach it): asks the
// user and records the fact; true when a fact was recorded.
using TAttributionSanctionRetard = std::function<bool(const TDemandeFaitRetard &)>;
void SetAttributionSanctionRetard(TAttributionSanctionRetard attribution);
const TAttributionSanctionRetard &AttributionSanctionRetard();

// The grid's content of the detail view: the rows passing the filters, the
// counts of every row of known pupils still at school.
struct TDetailRetards
{
    bool Valide = false; // false: the list could not be read (empty grid)
    std::vector<const TLigneRetard *> Lignes;
    int Justifies = 0;
    int Injustifies = 0;
};
TDetailRetards ChargeDetailRetards(TRetard &retard, TDateTime from, TDateTime to, bool cacheJustifies,
                                   bool cacheInjustifies);
// The totals view: entries of known pupils still at school.
std::vector<TTotalRetard> ChargeTotalRetards(TRetard &retard, TDateTime from, TDateTime to);

// "aucun retard justifié", "1 retard justifié", "n retards justifiés" (and
// the unjustified forms).
QString TexteRetardsJustifies(int n);
QString TexteRetardsInjustifies(int n);
// The panel's "n retard(s) injustifié(s)".
QString TexteTotalRetards(int n);
// The printed title of the view and filters.
QString TitreListeRetards(bool total, bool cacheJustifies, bool cacheInjustifies);
