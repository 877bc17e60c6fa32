#pragma once

#include "reportcard/DecisionsFinAnnee.h"

#include <QList>
#include <QPoint>
#include <QString>

class TAttestation;
class TAttestations;

// What the report-card window's decision panels show, computed without a
// window: the run-time decision buttons and their places, the fixed row of
// buttons by model, level and year, and the states of the attestation inputs.

extern const QString kDemandeCEBDecision;
extern const QString kQuestionEffaceDecision;
extern const QString kToutesFormesSections;

// ---------------------------------------------------------- run-time buttons

inline constexpr int kLargeurBoutonDecision = 210;
inline constexpr int kBoutonsParColonne = 4;

struct TBoutonDecision
{
    int Code = 0;
    QString Libelle;
    int Couleur = 0; // Windows BGR value
    int Gauche = 0;
    int Haut = 0;
    bool Actif = false;
};

// One button per allowed decision in ascending order, four a column,
// columns left to right; enabled for the ajournement or when the class code
// has an attestation of that decision for any session or this one.
QList<TBoutonDecision> BoutonsDecision(const TDecBoutons &permis, const TAttestations &attestations,
                                       int session, int hauteurBouton);
// The right edge of the last button (0 without buttons).
int LargeurBoutonsDecision(const QList<TBoutonDecision> &boutons);
// The place of the i-th button (from 0).
QPoint PositionBoutonDecision(int index, int hauteurBouton);

// ------------------------------------------------------------ fixed row

struct TContexteLigneFixe
{
    int Modele = 0;       // the card's model number; 0 without a card
    QString CodeClasse;   // the pupil's class code
    int NiveauEtude = 0;  // NIVEAU of the study row
    int NiveauClasse = 0; // the class's year
    int TypeEnseignement = 0;
    bool Modele322 = false; // the class's definition uses model 322
    int AnneeScolaire = 0;
    int Session = 1;
    int TypeResultat = 0; // the stored decision
};

struct TLigneFixe
{
    bool Aoa = true, Aob = true, Aoc = true, Ajourne = true;
    bool C3D = false, Epreuve = false, RapportCompetence = false;
    bool AobActif = true;
    // In 2019 and 2020 a few third-degree codes take the C3D in the AOA's place.
    bool C3DALaPlaceAoa = false;
    // rbAdmis2, rbOrient1C, rbOrient2C and lbl1Degre (before 2008).
    bool PremierDegre = false;
    // The AOB inputs: ccbRestriction/edConseil before 2016, PanAOB from 2016.
    bool RestrictionConseil = false;
    bool PanneauAOB = false;
    bool Ajrn = false; // the grid's postponed-subjects column
};

TLigneFixe LigneFixeDecision(const TContexteLigneFixe &c);
// The codes the fixed row has a button for (1..7, 13, 23, 26).
bool EstCodeFixe(int code);

// "décision sous réserve" goes only with AOA, AOB, AOC and C3D.
bool SousReservePermise(int code);

// The form-sections (1..6) whose name occurs in the stored RESTRICTIONS text.
QList<int> FormesSectionsCitees(const QString &restrictions);

// ---------------------------------------------------------- attestation inputs

struct TEtatAttestation
{
    bool Combo = false;        // cmbAttestation and its label
    bool Restrictions = false; // PanAOBDecision1erDegre
    bool Orientations = false; // PanAReO
};
TEtatAttestation EtatAttestationDecision(int code);
// The information link: an attestation with a non-blank REMARQUES.
bool InformationAttestation(const TAttestation *attestation);
// The forms-sections combo: an attestation whose OPTIONS_TYPE is 1.
bool FormesSectionsAttestation(const TAttestation *attestation);
// After a new run-time decision: one or two annexes select the first.
bool SelectionAnnexeAutomatique(int nombreAnnexes);

// ------------------------------------------------------------------- layout

// PanAOB's width: at most 468, inside the panel with a margin of 10.
int LargeurPanAOB(int largeurPanResultat, int gauchePanAOB);
// The information pop-up above the attestation combo (the combo's place in
// the window's coordinates).
QPoint PositionInformationAttestation(QPoint combo, int largeurPopup, int hauteurPopup);
