#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "core/base/Exception.h"

class TBulletinEleve;
class TBulletinElevePeriode;
class TDetailUAA;
class TEleve;
class TEleveUAA;
class TMatiere;

// The report variables of a printed report card: name=value lines that the
// template's fields read. Setting a name replaces its line, an empty value
// removes it (a field whose name is absent prints nothing); names are looked
// up without regard to case and written as the templates spell them.

// What the printing knows of one pupil's card.
struct TContexteVariables
{
    TEleve *Eleve = nullptr;
    TBulletinEleve *Bulletin = nullptr;
    int Genre = 0;               // the print kind, 0 the report card itself
    bool BulletinAncien = false; // the earlier card of the year is printed
    bool CodesLettres = false;   // the window's letter-grade switch
    // Font (fond false) and background colours of a module result of
    // calculation type 18; none: no colour variable.
    std::function<int(const QString &pourcentage, bool daltonien, bool fond)> CouleurModule;
    // Receives the integrated-test subjects (label, subject), for the fillers
    // that follow; none: a list of the call's own.
    QList<QPair<QString, TMatiere *>> *MatieresEpreuves = nullptr;
};

// The run stops before any preview: the message is shown as it is.
class EArretImpression : public Exception
{
public:
    using Exception::Exception;
};

// The fillers of the secondary templates.
// Names pass (first period, `noms` true): subject labels and maxima; period
// pass: grades, totals, percentage and absences of that period.
void AjouteVariablesPeriodeBilan(TBulletinElevePeriode *periode, QStringList &variables, bool noms);
// Every period of the card, then POURCENTTOTAN.
void SetPourcentageTotalAnnuel(TBulletinEleve *bulletin, QStringList &variables);
// Two-year first-degree cards: the previous year's periods first.
void AjouteVariablesPremierDegre(TBulletinEleve *bulletin, QStringList &variables, int genre);
// Two-year upper-degree cards: the first year's periods in slots 1 to 5.
void AjouteVariablesDegreSuperieur(TBulletinEleve *bulletin, QStringList &variables);

// The variables common to every report card, in the order they are set.
// School, pupil, class, decision, titular, educator.
void AjouteVariablesCommunes(const TContexteVariables &c, QStringList &variables);
// The final period has started (or models 54, 215, or a past year).
bool EstAnnuel(const TContexteVariables &c);
// Subject families with their annual results.
void AjouteFamillesMatieres(const TContexteVariables &c, QStringList &variables, bool annuel);
// White modules of the two particular schools, then the modular subjects.
void AjouteVariablesModules(const TContexteVariables &c, QStringList &variables);
// Integrated-test subjects (EIMAT).
void AjouteMatieresEpreuvesIntegrees(const TContexteVariables &c, QStringList &variables);
// Period results, absences, remarks and comments when no filler replaces them.
void AjouteVariablesPeriodes(const TContexteVariables &c, QStringList &variables, bool annuel);

// A model-specific filler of the printing: when it applies and what it sets.
struct TRemplisseurBulletin
{
    QString Nom;
    std::function<bool(const TContexteVariables &)> Applique;
    std::function<void(const TContexteVariables &, QStringList &)> Remplit;
};
// Alternatives to the period variables, tried in order (the first that
// applies replaces them); later fillers insert their row where it belongs.
std::vector<TRemplisseurBulletin> &RemplisseursAlternatifs();
// Applied afterwards, in order, whenever they apply.
std::vector<TRemplisseurBulletin> &RemplisseursAdditionnels();

// Year-end decision texts: "DecisionFinAnnee" (the postponed subjects of the
// first period listed for code 3) and "DECFINANNEE"; other codes leave them.
void SetDecisionFinAnnee(TEleve *eleve, TBulletinEleve *bulletin, QStringList &variables);
void SetDecFinAnnee(TEleve *eleve, TBulletinEleve *bulletin, QStringList &variables);
// Specialised phases: decisions, then the current periods (from 4 after a
// previous year's card, whose periods take 1, 2, 3).
void SetVariablesSpecialise(TBulletinEleve *bulletin, QStringList &variables);
// Qualification cards over two or three years (slots from 1, 6 and 11).
void AjouteVariablesQualification(TBulletinEleve *bulletin, QStringList &variables);
// Training-year cards; `periodeSelectionnee` is the last graded period.
void AjouteVariablesAnneesFormation(TBulletinEleve *bulletin, QStringList &variables,
                                    int periodeSelectionnee);
// The models those two fillers serve.
bool ModeleQualification(int modele);
bool ModeleAnneesFormation(int modele);
// Integrated tests of the pupil's grid over the printed subjects.
void AjouteVariablesEpreuvesIntegrees(TEleve *eleve, const QList<QPair<QString, TMatiere *>> &matieres,
                                      QStringList &variables);
void AjouteVariablesUnitesQualification(TEleve *eleve, QStringList &variables);
// `periode` 1 or 4 reads moment 1, 2 moment 2, 3 or 5 moment 3.
void AjouteVariablesCriteresPVE(TEleve *eleve, QStringList &variables, int periode);

// The rows of the unit grid: one per training year and period, a cell per
// unit column holding the pupil's result, or a new empty one (held in
// `Nouveaux` until the grid stores it).
struct TLigneGrilleUAA
{
    QString Libelle;
    int AnneeFormation = 0;
    bool Complementaire = false;
    int Periode = 0;
    QList<TEleveUAA *> Resultats; // one per unit given, null for a null unit
    QString Resultat(int colonne) const;
};
struct TLignesGrilleUAA
{
    QList<TLigneGrilleUAA> Lignes;
    std::vector<std::unique_ptr<TEleveUAA>> Nouveaux;
};
TLignesGrilleUAA AjouteLignesGrilleUAA(TEleve *eleve, const QList<TDetailUAA *> &unites);

// Every variable of one pupil's card, as the printing fills it. Raises
// EArretImpression for a card that cannot be printed at all (models 376 and
// 377 without the year of formation in the degree).
void RemplitVariablesBulletin(const TContexteVariables &c, QStringList &variables);
