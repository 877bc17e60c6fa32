#pragma once

#include "model/student/Class_Eleve.h"
#include "reportcard/DocumentsDeliberation.h"

#include <QList>
#include <QString>
#include <QStringList>

class TEcole;
class TInfoEleveAnnee;

// The full PIA view's rules, without a window.
namespace PIAFull {

// The sections in display order.
enum TSection {
    Observations,
    Actions,
    Competences,
    Indicateurs,
    Projets,
    Difficultes,
    Engagements,
    NbSections
};

struct TDefinitionSection
{
    QString Bouton; // the toggle button's object name
    QString Bulle;  // its hint
    QString Entete; // the section header
};
const TDefinitionSection &DefinitionSection(TSection section);

// The memo tag of a text section (1-3, 11-13, 21-23), 0 for a list section.
int TagMemo(TSection section, int periode);
// The record's column a memo tag writes; null for an unknown tag.
QString *ColonneMemo(TInfoEleveAnnee &info, int tag);
QString NomColonneMemo(int tag);
QString TexteMemo(const TInfoEleveAnnee *info, int tag);

// Consecutive lines of one subject, titled "label (count)".
struct TGroupeMatiere
{
    QString Titre;
    QString Matiere;
    QList<TLigneSuiviPeriode> Lignes;
};
QList<TGroupeMatiere> GroupeParMatiere(const QList<TLigneSuiviPeriode> &lignes);
// The grouped list's items "competence;commitment 1;commitment 2".
QStringList ItemsEngagements(const TGroupeMatiere &groupe);

// What a period's printout of one pupil reads.
struct TDonneesPeriode
{
    QString Nom;
    QString Classe;
    QString Besoins;
    QList<TLigneSuiviPeriode> Observations;
    QStringList Actions;
    QList<TLigneSuiviPeriode> Competences;
    QString Indicateur;
    QString Projet;
    QString Difficultes;
    QList<TLigneSuiviPeriode> Engagements;
};
// Reads them for the pupil and period (the record of the year's `infos`).
TDonneesPeriode LitDonneesPeriode(TEleve &eleve, TEcole &ecole, int periode);
// The pupil's node of the printout, its sections only when they have content.
TNoeudDocument NoeudPeriode(const TDonneesPeriode &donnees, int periode);

} // namespace PIAFull
