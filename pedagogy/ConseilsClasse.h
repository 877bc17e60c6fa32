#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>

class TClasse;
class TConseilClasse;
class TConseilsClasse;
class TEcole;
class TEleve;
class TMatiere;
class TProfesseur;
class TRemediationType;

// One subject line of the first period of a pupil's report card, as the
// council window shows it.
struct TLigneConseil
{
    int MatiereId = 0;
    TMatiere *Matiere = nullptr;
    QString Libelle;                   // LIBELLE_OFFICIEL
    QString Professeurs;               // the line's teachers joined by "/"
    TProfesseur *Professeur = nullptr; // null when the line has none
};

// The subject lines of the first period of the pupil's report card; empty
// without report card or period.
QList<TLigneConseil> LignesPremierePeriode(TEleve &eleve);

// "Conseil de classe  du dd/mm/yyyy", then "  (Pn)" for a report-card period.
QString LibelleConseil(const TConseilClasse &conseil);

// The entry of the council list to select (-1: none). A remembered date
// selects the council of that moment; 0 selects the last one and becomes its
// date. The titular mode without remembered date takes the last council of
// today or later.
int SelectionConseil(const TConseilsClasse &conseils, TDateTime &dateMemorisee, bool modeTitulaire,
                     TDateTime aujourdhui);

// The number of observations a council shows: its educator text, then its
// follow-ups.
int NombreObservations(TConseilClasse &conseil);
// Another observation fits while there are fewer than subject lines + 1.
bool PeutAjouterObservation(TConseilClasse &conseil, int nbLignes);

// The remediation rules of a council, each saved at once. Ticking a type
// makes sure one remediation of it exists; unticking deletes them all.
void CocheTypeRemediation(TConseilClasse &conseil, TRemediationType *type);
void DecocheTypeRemediation(TConseilClasse &conseil, TRemediationType *type);
// A type's ticked state.
bool HasTypeRemediation(TConseilClasse &conseil, const TRemediationType *type);
// The check list of a type of TYPE_CHAMPS 2 (subjects) or 3 (teachers):
// ticked items are kept, unticked ones removed.
struct TElementListe
{
    int Id = 0; // MATIERE_ID or PROFESSEUR_ID
    bool Coche = false;
};
void AppliqueListeRemediation(TConseilClasse &conseil, TRemediationType *type,
                              const QList<TElementListe> &items);

// Who a council is created for or deleted from.
enum class TPorteeConseil { Eleve, Classe, Niveau, Ecole };
struct TCibleConseil
{
    TPorteeConseil Portee = TPorteeConseil::Eleve;
    TEleve *Eleve = nullptr;   // Eleve
    TClasse *Classe = nullptr; // Classe
    int Niveau = 0;            // Niveau
};

// One council on that day for each pupil of the scope (pupils who left are
// skipped for a class, a level or the school); a pupil with a council at
// that moment keeps it as it is. One transaction; the other pupils' cached
// councils are released. Returns the councils made.
int CreeConseils(TEcole &ecole, const TCibleConseil &cible, TDateTime date, int periode,
                 TEleve *eleveDialogue);
// Deletes the councils of that day of every pupil of the scope (those who
// left included), with their follow-ups and remediations, in one transaction.
// Returns the councils deleted.
int SupprimeConseils(TEcole &ecole, const TCibleConseil &cible, TDateTime date, TEleve *eleveDialogue);

// The pupils of the scope, in class order.
QList<TEleve *> ElevesPortee(TEcole &ecole, const TCibleConseil &cible, bool avecSortis);
