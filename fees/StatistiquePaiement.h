#pragma once

// The school-wide view of a year's fees: who still owes what by fee, by
// pupil, by instalment or by provision, who is in credit, the year's eleven
// totals, the tick rules, the selection the letters read, the sorting and
// the removal of the latest reminder. Logic only: the window
// (fees/ui/Frm_Statistique_Paiement.h) shows a TStatistiquePaiement as it is.

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class TAllFraisRappel;
class TClasse;
class TDatabase;
class TEcole;
class TEleve;
class TFrais;
class TFraisEleve2;
class TFraisRappel;

enum class TVueStatistique {
    Frais,     // per fee
    Eleve,     // per pupil
    Etalement, // per instalment
    Provision, // per class, the provision's remainders (FLG_PROVIS)
    Positif,   // the pupils in credit; the per-fee rules otherwise
};

// The grid's columns.
enum TColonneStatistique : int {
    ColStatNom = 0,
    ColStatClasse,
    ColStatMontant,
    ColStatRappel1,
    ColStatRappel2,
    ColStatRappel3,
    ColStatNbRappels,
    ColStatDernierRappel,
    ColStatEcheance,
    NbColonnesStatistique
};
// "Nom de l'élève", "Classe", ... with their widths.
const QStringList &TitresColonnesStatistique();
const std::array<int, NbColonnesStatistique> &LargeursColonnesStatistique();

// One node of the grid and the object it carries (at most one of Frais,
// Attribution, Eleve, Classe; an instalment node carries its number only).
struct TNoeudStatistique
{
    std::array<QString, NbColonnesStatistique> Textes;
    bool Case = true;
    bool Coche = false;
    bool Gris = false; // the pupil has left the school
    TFrais *Frais = nullptr;
    TFraisEleve2 *Attribution = nullptr;
    TEleve *Eleve = nullptr;
    TClasse *Classe = nullptr;
    int Etalement = 0; // an instalment node: 1 to 10
    Currency Montant;
    TNoeudStatistique *Parent = nullptr;
    std::vector<std::unique_ptr<TNoeudStatistique>> Enfants;

    TNoeudStatistique &Ajoute();
    bool PorteEleve() const { return Eleve != nullptr || Attribution != nullptr; }
};

struct TStatistiquePaiement
{
    TVueStatistique Vue = TVueStatistique::Frais;
    std::vector<std::unique_ptr<TNoeudStatistique>> Racines;

    TNoeudStatistique &AjouteRacine();
    // Every node in grid order (a parent before its children).
    QList<TNoeudStatistique *> Noeuds() const;
    QList<TNoeudStatistique *> Coches() const;
};

// A year's active reminders read once, by pupil and fee.
class TRappelsAnnee
{
public:
    explicit TRappelsAnnee(TDatabase *db = nullptr);
    ~TRappelsAnnee();
    // Reads them again (after a recording or a withdrawal elsewhere).
    void Recharge();
    const QList<TFraisRappel *> &De(int feeId, int eleveId) const;
    TAllFraisRappel &Collection() { return *m_rappels; }

private:
    TDatabase *m_db;
    std::unique_ptr<TAllFraisRappel> m_rappels;
    QHash<qint64, QList<TFraisRappel *>> m_par;
};

// The grid's texts: "12,5 €" and the short date (empty for none).
QString TexteMontantStatistique(Currency montant);
QString TexteDateStatistique(TDateTime date);

// Builds the view from the year's collections (FLG_PROVIS, PROV_FRAIS as
// loaded). Per-fee, instalment and provision views come sorted by class then
// name; the pupil and positive views in class order.
TStatistiquePaiement ConstruitVueStatistique(TEcole &ecole, TVueStatistique vue,
                                             const TRappelsAnnee &rappels);

// Columns 3 to 7 of a row of an attribution or of a pupil of an adaptive
// fee (its parent's fee), from the reminders as they are now.
void RemplitColonnesRappel(TNoeudStatistique &noeud, const TRappelsAnnee &rappels);

// The provision reminder dates of the year's pupils (INFO_ELEVE_ANNEE), one
// bound select.
using TDatesProvision = std::array<TDateTime, 3>;
QHash<int, TDatesProvision> LitDatesProvision(int anneeScolaire);

// ---------------------------------------------------------------------------
// Totals

// The eleven figures in their order.
struct TTotauxStatistique
{
    std::array<Currency, 11> Valeurs{};
};
TTotauxStatistique CalculeTotaux(TEcole &ecole);
const QStringList &LibellesTotauxStatistique();
QColor CouleurTotalStatistique(int index);
// "1 234,50  €": grouped, two decimals, a blank, then " €".
QString TexteTotalStatistique(Currency montant);

// ---------------------------------------------------------------------------
// Ticks and sorting

// The rules of the view after `clique` was toggled (its Coche already new).
void AppliqueCoche(TStatistiquePaiement &s, TNoeudStatistique &clique);
void CocheTout(TStatistiquePaiement &s, bool coche);
// The instalment of the ticks (instalment view); 0 when nothing is ticked.
int CurrentInstalment(const TStatistiquePaiement &s);

// <0, 0, >0: a before b in that direction. Amounts and counts compare as
// numbers, dates as dates, instalment labels by their number, the rest as
// case-insensitive text.
int CompareNoeudsStatistique(TVueStatistique vue, int colonne, const TNoeudStatistique &a,
                             const TNoeudStatistique &b, bool ascendant);
// Every level, stable.
void TrieStatistique(TStatistiquePaiement &s, int colonne, bool ascendant);

// ---------------------------------------------------------------------------
// Selection and the latest reminder's removal

// One ticked row the letters and lists read: an attribution, or a pupil
// with the fee of his parent node (an adaptive fee; none in the pupil and
// provision views).
struct TEntreeStatistique
{
    TNoeudStatistique *Noeud = nullptr;
    TFraisEleve2 *Attribution = nullptr;
    TEleve *Eleve = nullptr;
    TFrais *Frais = nullptr;
};
QList<TEntreeStatistique> CollectSelection(TEcole &ecole, const TStatistiquePaiement &s);

extern const QString kStatAucunEleveSelectionne; // "Aucun élève sélectionné"

// Removes the latest reminder of each ticked attribution (a letter date
// cleared, or a row withdrawn) and of each ticked pupil of an adaptive fee
// (its latest row), in one transaction, and refills the rows' columns 3 to
// 7. False, writing nothing, when no pupil or attribution is ticked. On
// failure nothing is withdrawn, the dates come back and the error is raised.
bool DeleteLastReminder(TEcole &ecole, TStatistiquePaiement &s, TRappelsAnnee &rappels);
