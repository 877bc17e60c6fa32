#pragma once

// The documents the student record window prints through the print wizard:
// the offer of the active page, the chosen pupils and classes, and each
// document built as a data tree (one node per pupil, "name=value" fields)
// that the report builder prints. The builders only fill the tree and give
// back their refusal text, so the trees can be read in tests.

#include "core/base/TDateTime.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class QTreeWidget;
class TReportDataTree;
struct tEtudeEleve;
class TClasse;
class TEcole;
class TEleve;
class TImplantation;
class TFrmEtudiant;
class TPrintChoiceMessage;

// The page that decides the offer.
enum class TPageImpression { Repas, Historique, Autre };

// Indexes of the general pages' offer; letters for unpaid fees follow.
enum TDocumentEtudiant : int {
    kDocListeIdentification = 0,
    kDocAttestationPartielle = 1,
    kDocLibreAbsencesLibre = 2,
    kDocLibreAbsencesRegulier = 3,
    kDocLibreLibre = 4,
    kDocLibreRegulier = 5,
    kDocAttestationReguliere = 6,
    kDocFicheInscription = 7,
    kDocCahierMatricule = 8,
    kDocAccesEngagements = 9,
    kDocPremierCourrier = 10,
};

struct TOffreEtudiant
{
    bool ChoixClasses = false;
    bool ChoixEleves = false;
    bool ChoixPeriode = false;
    bool ChoixProfesseurs = false;
    QStringList Documents; // empty: nothing is offered
};

// The meals page's documents, filled by the meals page when it exists; the
// page offers nothing while Documents is empty.
struct TImpressionRepas
{
    QStringList Documents;
    std::function<void(TFrmEtudiant &fenetre, int index, const QList<TEleve *> &eleves, TDateTime du, TDateTime au)>
        Imprime;
};
TImpressionRepas &ImpressionRepasEtudiant();

// The orientation certificate of the history page's selected line, filled by
// the report cards; while empty the choice says it is not available yet.
std::function<void(TFrmEtudiant &fenetre)> &AttestationOrientationEtudiant();
inline const QString kOrientationIndisponible =
    QStringLiteral("L'attestation d'orientation n'est pas encore disponible dans cette version d'QUIO.");
// The history page's beep (index 1); tests listen to it.
std::function<void()> &BipImpressionEtudiant();

TOffreEtudiant OffreImpressionEtudiant(TPageImpression page, const QStringList &modelesCourrier);

// The chosen pupils, then the pupils of the chosen classes found in the
// year (struck-off ones only when the main window shows them).
struct TSelectionImpression
{
    QList<TEleve *> Eleves;
    QList<TClasse *> Classes;
};
TSelectionImpression SelectionImpressionEtudiant(const TEcole &ecole, const QStringList &eleveIds,
                                                 const QStringList &clesClasses, bool afficheSortis);

// Attestations of attendance.
enum class TAttestation { Partielle, Reguliere, Libre };
struct TEtatAttestationImpression
{
    bool Sorti = false;
    bool Libre = false;
    QString Niveau;
    QString LibelleOfficiel;
};
enum class TDecisionAttestation { Garde, Ecarte, Refuse };
// Refused: a class above level 2 whose grid has no official label.
TDecisionAttestation DecideAttestation(TAttestation sorte, const TEtatAttestationImpression &etat);

// The regular and free-student attestations are dated the end of the year
// for a past year or from 20 June of the year + 1 on, else today.
TDateTime DateDocumentAttestation(int anneeScolaire, bool anneePassee, TDateTime finAnnee, TDateTime aujourdhui);

// A teaching-type-5 class's site values that replace or add to the school's
// (name=value lines); none for another type or an unknown site.
QStringList ValeursImplantationAttestation(int typeEnseignement, const TImplantation *implantation);

// The school's values read from PARAM.
struct TValeursEcole
{
    QString NomEcole, NomOfficiel, Adresse, Numero, CodePostal, Localite, Telephone, DirNom, DirPrenom, Fase,
        AdresseWeb;
    int DirTitre = 0;
};
TValeursEcole LitValeursEcole();

// One attestation: the nodes of the kept pupils on `arbre`, the report
// variables, and the texts of the refusals already shown. Returns the
// warning to show when nothing is printable (empty when nodes were made or
// a pupil was refused).
struct TAttestationConstruite
{
    QString NomModele;
    QString Titre;
    QStringList Variables;       // name=value
    QStringList Refus;           // the label warnings, one a refused pupil
    QString Avertissement;       // nothing printable
};
TAttestationConstruite ConstruitAttestation(QTreeWidget *arbre, TAttestation sorte, bool modeleAbsences,
                                            bool libelleLibre, const QList<TEleve *> &eleves,
                                            const TEcole &ecole, const TValeursEcole &valeurs,
                                            TDateTime aujourdhui);

// The identification list: a node per class found, with its pupils. Returns
// the information to show when no class was chosen.
QString ConstruitListeIdentification(QTreeWidget *arbre, const TEcole &ecole, const QStringList &clesClasses,
                                     bool afficheSortis);

// The commitments-module access letter: a node per chosen pupil with a
// password. Returns the warning (empty when nodes were made).
QString ConstruitLettreAcces(QTreeWidget *arbre, const QList<TEleve *> &eleves, TDateTime aujourdhui);

// The pupils (ELEVE_ID) a letter for unpaid fees goes to: those whose
// library fee is not paid for sub-family 1, else all.
QStringList ElevesCourrierImpayes(const QList<TEleve *> &eleves, int sousFamille);
inline const QString kAucunEleveImpayes =
    QStringLiteral("Il n'y a aucun élève sélectionné pour lequel envoyer un courrier pour des frais impayés.");

// The registration sheet and the register book: a node per chosen class of
// the year with a line per pupil not struck off, numbered from 1 across the
// classes. Returns the warning when no chosen class is found.
QString ConstruitRegistreMatricule(TReportDataTree &arbre, const TEcole &ecole, const QStringList &clesClasses);
// The pupil's classes by school year ("2023 - 2024", class code), oldest
// enrolment first, the first row of each year only.
QList<QPair<QString, QString>> HistoriqueAnneesClasses(QList<tEtudeEleve> etudes);

// The templates held by the window, made in code.
QByteArray ModeleImpressionEtudiant(const QString &nomModele);
