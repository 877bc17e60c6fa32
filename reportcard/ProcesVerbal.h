#pragma once

#include "reportcard/DocumentsDeliberation.h"

#include <QList>
#include <QString>

class TClasse;
class TEleve;
class TProfesseur;

// The deliberation minutes ("Procès verbal de délibération"): for each
// class its council sheet and its minutes, one section per decision the
// class's attestations allow, built without a window.

// One section of the minutes: its text and decision code (-1: free pupils).
struct TSectionPV
{
    QString Texte;
    int Code = 0;
};
// The 29 sections in their order ("ajourne" included).
const QList<TSectionPV> &SectionsPV();

// What decides a class's sections.
struct TEntreeSectionsPV
{
    QString CodeClasse; // the code the attestations are read by
    int NiveauClasse = 0;
    int TypeEnseignement = 0;
    int AnneeScolaire = 0;     // the class's school year
    int AnneeDernierEleve = 0; // the last pupil's school year
    quint32 Attestations = 0;  // bit j: decision j attested for the code
    bool Article45 = false;    // of the last pupil placed in a section
    int ModeleDernier = 0;     // the last pupil's report-card model; 0 none
    int NiveauDernier = 0;     // the last pupil's year of study
    int NiveauPremier = 0;     // the first pupil's year of study
    bool Modele320 = false;    // the class definition's models
    bool Modele322 = false;
};

struct TSectionsPermises
{
    quint32 Codes = 0;          // bit j: decision j has its section
    bool Cache = false;         // the hide flag of "ajourne"
    bool AjourneRetire = false; // "ajourne" is left out
    bool Contient(int code) const { return code >= 0 && code < 32 && (Codes >> code) & 1u; }
};
TSectionsPermises SectionsPermisesPV(const TEntreeSectionsPV &entree);

// One pupil of the class as the minutes read him.
struct TElevePV
{
    QString Nom;
    QString Prenom;
    int TypeResultat = 0;
    int Resultat = 0;   // the decision's session
    bool Libre = false; // a free pupil
    bool Selectionne = true;
    int AttestationId = 0;
    bool Article45 = false;
    QString Branches;
};

// The section tree of a class: the root ("NomClasse"), the sections kept,
// each with its pupils or one line with an empty "Nom", numbered. The
// article-45 flag of the last pupil placed is handed back (the sections
// depend on it).
TNoeudDocument ArbrePVClasse(const QString &libelleClasse, int session, const QList<TElevePV> &eleves,
                             const std::function<TSectionsPermises(bool article45)> &sections);

// "Branches" of a pupil: first part, " - ", second part (either alone when
// the other is empty).
QString BranchesPV(int code, int session, const QString &formesSections, const QString &ajournees,
                   const QString &differees, const QString &echouees, const QString &restrictions);
// A figure of the subject texts: general format, 4 significant digits, decimal comma.
QString ChiffrePV(double valeur);

// The subject texts of a pupil's "Branches" (first-period lines, official labels).
QString TexteMatieresAjournees(TEleve &eleve);
QString TexteMatieresDifferees(TEleve &eleve);
QString TexteMatieresEchouees(TEleve &eleve);

// The class's teachers (first-period lines of the pupils who have not left),
// once each, sorted by last name.
void ListeProfesseursClasse(const TContexteDocuments &contexte, TClasse &classe,
                            QList<TProfesseur *> &professeurs);
// The council sheet ("NewPVDelibe").
TDocumentDeliberation PrintFeuilleConseil(const TContexteDocuments &contexte, TClasse &classe,
                                          const QList<TProfesseur *> &professeurs);
// The minutes of one class ("NewPV2").
TDocumentDeliberation PrintPVClasse(const TContexteDocuments &contexte, TClasse &classe,
                                    const QList<TEleve *> &eleves);
// Every class's council sheet then minutes, in order.
QList<TDocumentDeliberation> PrintProcesVerbal(const TContexteDocuments &contexte,
                                               const QList<TClasse *> &classes,
                                               const QList<TEleve *> &eleves);
