#pragma once

#include "core/base/TDateTime.h"
#include "internships/Class_Attestations.h"

#include <QList>
#include <QString>

struct tEtudeEleve;

// The deliberation decisions of the competence report card, computed from
// plain inputs so that the window only places what these return. The
// regulations (years, class codes, model numbers) stay as the former program
// applied them; docs/gradeentry.md lists them.

// -------------------------------------------------------------- result page

enum class TPageResultat { CommentaireTitulaire, General, Dynamique };

struct TContextePageResultat
{
    bool Deliberation = false;
    int AnneeScolaire = 0;
    int NiveauClasse = 0;
    QString CodeClasse;
    bool Article45 = false; // FLG_ARTICLE45, or "P 45" in the class code
};

TPageResultat ChooseResultPage(const TContextePageResultat &c);

// ---------------------------------------------------------- fixed decisions

struct TContexteDecisionGenerale
{
    int Niveau = 0;        // NIVEAU of the study row
    bool Bulletin = false; // the pupil has a report card
    int Modele = 0;        // its model number
    int AnneeScolaire = 0;
    QString CodeClasse;
    int NiveauClasse = 0;
    int TypeEnseignement = 0;
    bool Modele322 = false; // the class's definition uses model 322
    int Session = 1;
};

struct TBoutonsDecisionGenerale
{
    bool Aoa = true, Aob = true, Aoc = true, Ajourne = true;
    bool C3D = false, Epreuve = false, RapportCompetence = false;
    bool AobActif = true;
};

// The fixed buttons' visibility, the rules applied in order, a later one
// overriding an earlier; "Ajourné" is never offered in the second session.
TBoutonsDecisionGenerale BoutonsDecisionGenerale(const TContexteDecisionGenerale &c);
// The fixed button a stored decision ticks: 1, 2, 3, 4, 13, 23 or 26; 0 else.
int CodeBoutonFixe(int typeResultat);

struct TPanneauxAOB
{
    bool RestrictionConseil = false; // ccbRestriction and edConseil, before 2016
    bool PanneauAOB = false;         // PanAOB, from 2016
};
TPanneauxAOB PanneauxAOB(bool aobCoche, int anneeScolaire);

// "décision sous réserve" goes only with AOA, AOB or AOC.
bool SousReserveCompetencePermise(int typeResultat);

// ------------------------------------------------------- dynamic decisions

struct TContexteDecisionsDynamiques
{
    QString CodeClasse; // the pupil's class code
    int NiveauClasse = 0;
    int TypeEnseignement = 0;
    QString SourceDonnees; // SRCINFELEV
    int Annee = 0;         // ANNEE, the program's current school year
    int AnneeScolaire = 0; // the displayed school year
    int Session = 1;
    int ResultatCEB = -1; // the pupil's C.E.B. result; -1 without a record
    TDateTime Naissance;
};

struct TDecisionsDynamiques
{
    bool DemandeCEB = false; // no button: the invitation to record the C.E.B.
    quint32 Types = 0;       // bit t: decision type t offered
    QList<int> Liste() const;
};

// Buttons four a column, columns left to right.
inline constexpr int kLargeurDecisionDynamique = 208;
struct TPlaceDecision
{
    int Gauche = 0;
    int Haut = 0;
};
TPlaceDecision PlaceDecisionDynamique(int rang, int hauteurBouton);

extern const QString kInvitationCEB;

TDecisionsDynamiques DecisionsDynamiques(const TContexteDecisionsDynamiques &c,
                                         const TAttestations &attestations);
// A dynamic button is enabled for the postponement or when an attestation
// of the code and type exists for that session.
bool DecisionDynamiqueActive(const TAttestations &attestations, const QString &codeClasse, int type,
                             int session);

// The annexes offered with a decision (none for 0 and 3).
TAttestationLines AttestationsCompetence(const TContexteDecisionsDynamiques &c,
                                         const TAttestations &attestations, int type);

// ---------------------------------------------------------- forms-sections

// FORME_SECTION_AUTORISE from the six ticks of the list (entry i is
// form-section i+1, stored as bit i+1), and back.
int OctetFormesSections(const QList<bool> &coches);
QList<bool> CochesFormesSections(int octet);

// -------------------------------------------------------------- texts

// The AOB's restrictions and the ARéO's orientations of the study row, one a
// line or separated by ", ".
QString RestrictionsText(const tEtudeEleve &etude, bool uneParLigne);
QString OrientationsText(const tEtudeEleve &etude, bool uneParLigne);

// The age line of the header: "14 ans", and for level 2 or less the birth
// date ("14 ans (née le 03/05/2010)").
QString TexteAgeEleve(int age, int niveau, const QString &sexe, TDateTime naissance);

// -------------------------------------------------------------- internships

// STAGE_EFFECTUE written by "Non": 0 (cleared) when it already says 2.
int ValeurStageNon(int stocke);
