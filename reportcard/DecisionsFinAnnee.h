#pragma once

#include "core/base/TDateTime.h"
#include "internships/Class_Attestations.h"
#include "model/student/Class_Eleve.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TDiplome;
class TEcole;
class TEleve;

// The year-end decision of the deliberation: which decisions a pupil's
// class offers, the texts of the forms-sections, restrictions and
// orientations, the decision page's template and the qualification texts.

// ------------------------------------------------------------ forms-sections

inline constexpr int NombreFormesSections = 6;
// 1 "Général de transition" .. 6 "Professionnel de qualification"; else "".
QString NomFormeSection(int formeSection);
// FORME_SECTION_AUTORISE: bit i (2 to the power i) for form-section i.
int BitsFormesSections(const QList<int> &formesSections);
QList<int> FormesSectionsDesBits(int bits);
// The checked items of the six-item combo (item k is form-section k+1).
int BitsFormesSectionsCoches(const QList<bool> &coches);
// The names in order, joined by ", "; Exclues: those not in the set.
QString TexteFormesSections(int bits);
QString TexteFormesSectionsExclues(int bits);

// --------------------------------------------- restrictions and orientations

// Each restriction: "Toutes" gives its form-section's name, another text
// with a form-section "text (name)"; the others nothing. Multiline: CR LF
// after each; else ", " and no separator left at the end.
QString TexteRestrictions(const TRestriction (&restrictions)[5], bool multiligne);
// Each orientation with a form-section: "text (name)".
QString TexteOrientations(const TRestriction (&orientations)[5], bool multiligne);
QString TexteRestrictions(const tEtudeEleve &etude, bool multiligne);
QString TexteOrientations(const tEtudeEleve &etude, bool multiligne);
// RESTRICTION1..5 and CONSEIL1..5 of the study row.
void ChargeRestrictions(const tEtudeEleve &etude, TRestriction (&restrictions)[5],
                        TRestriction (&orientations)[5]);

// ------------------------------------------------------------ decision buttons

// What the decision buttons of a pupil depend on.
struct TDecContexteBoutons
{
    QString CodeClasse;       // the pupil's class code
    int NiveauClasse = 0;     // the class's year of study
    int TypeEnseignement = 0; // the class's teaching type
    bool EleveAffiche = true; // false: the class alone, no pupil
    QString SourceDonnees;    // the setting SRCINFELEV
    int Annee = 0;            // the setting ANNEE (the current school year)
    int AnneeScolaire = 0;    // the school year shown
    int Session = 1;          // 1 or 2
    int ResultatCEB = -1;     // result of the pupil's C.E.B. row; -1: no row
    TDateTime Naissance;
};

struct TDecBoutons
{
    // Differentiated first degree without a C.E.B. row: no button, the
    // prompt to record the C.E.B. first.
    bool DemandeCEB = false;
    QString CodeClasse; // the code the attestations are looked up by
    quint32 Codes = 0;  // bit j: decision j offered
    QList<int> Liste() const;
};

// Differentiated first degree (year 1 or 2, teaching type 8 or 9): the
// buttons are rebuilt for every pupil.
bool DecisionsParEleve(int niveauClasse, int typeEnseignement);
// Outside the SIEL sources, a code that is not an ordinary secondary one
// stands for the class's year and teaching type.
QString CodeClasseDecision(const QString &codeClasse, int niveauClasse, int typeEnseignement,
                           const QString &sourceDonnees);
// "1 D1 1D", "1 D1 2D" and "1 D1 2DS": decisions by age and C.E.B.
bool IsCodeDifferencie(const QString &codeClasse);
// Whole years between the birth date and 31 December of the school year's
// second calendar year.
int AgeDecision(TDateTime naissance, int anneeScolaire);
// 7 when the C.E.B. was obtained (result 1 or 17), else 0.
int TypeCertificatDecision(int resultatCEB);
// The older code whose attestations a class code takes (SIGES codes, and
// codes before 2016), told by the pupil's own class code, which the SIEL-less
// sources would otherwise lose to the year's code; empty when none.
QString CodeRemplacementDecision(const QString &codeClasse, const QString &sourceDonnees, int annee);
TDecBoutons DecisionsPermises(const TDecContexteBoutons &contexte, const TAttestations &attestations);
// A button is enabled for the ajournement or when the session has an attestation.
bool DecisionActive(const TAttestations &attestations, const QString &codeClasse, int decision, int session);
// The annexes offered for a decision (empty for 0 and 3).
TAttestationLines AttestationsDecision(const TDecContexteBoutons &contexte, const TAttestations &attestations,
                                       int decision);

// ----------------------------------------------------- decision page template

struct TDecEntreeModele
{
    QString CodeClasse;
    int Niveau = 0; // the class's level 1..7
    int AnneeScolaire = 0;
    bool ModelePEQ = false;    // the definition uses a model of IsBulletinModelSetB
    bool Modele322 = false;    // takes no part in the choice
    bool Article45 = false;    // the study row's flag
    bool ModeleCommun = false; // model 28, 60, 307 or 503
    int TypeEnseignement = 0;
};

// The school number (FASE) for which the article-45 classes take the second
// degree's page: the workstation setting Deploiement/EcoleDecisionArticle45,
// empty (off) by default.
QString EcoleDecisionArticle45();
// The rules in order, a later match replacing an earlier one; "Bul6" when
// none matches. `fase`: the school's number.
QString NomReportDecision(const TDecEntreeModele &entree, const QString &fase);
// The name when the store holds that template, else empty (the pupil gets
// no decision page).
QString GetReportDecision(const TDecEntreeModele &entree, const QString &fase,
                          const std::function<bool(const QString &)> &existe);

// ------------------------------------------------------ qualification texts

struct TDecTextesQualification
{
    QString Profils;        // printed as CQNonObtenu
    QString Qualifications; // printed as CQObtenu
};

// From the certificate and what the pupil's grid offers: its profiles, its
// official label and its option's label.
TDecTextesQualification TexteQualificationsCertificat(const TDiplome &diplome,
                                                      const QStringList &profilsOfferts,
                                                      const QString &libelleGrille,
                                                      const QString &libelleOption);
// The same for a pupil of the year, the profiles of his grid's option taken
// from the year's learning units.
TDecTextesQualification TexteQualificationsCertificat(TEcole &ecole, TEleve &eleve, const TDiplome &diplome);
