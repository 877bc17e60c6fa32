#pragma once

// The fee list's prints without its window: the offer for the current fee,
// the pupils chosen, and each document as a data tree (the classes' lists,
// the pupils in order of payment, the account situation, the fee and
// instalment letters, the tally summary of an adaptive fee). A document
// that cannot print carries its warning instead.

#include "core/base/TDateTime.h"
#include "fees/DocumentsCompte.h"
#include "fees/LettresFrais.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TClasse;
class TEcole;
class TEleve;
class TExtraits;
class TFrais;

enum class TDocImpressionFrais {
    ListeClasses,  // "Liste des élèves concernés par le frais (tri par classe)"
    EnOrdre,       // "Liste des élèves en ordre de paiement pour le frais"
    Situation,     // "Situation de compte des élèves concernés par le frais"
    Remboursement, // "Document de remboursement"
    Lettre,        // "Document relatif au frais"
    Versement,     // "Document relatif au ke étalement"
    ResumePeriode, // "Résumé du frais selon la période"
};

struct TEntreeImpressionFrais
{
    QString Titre;
    TDocImpressionFrais Document = TDocImpressionFrais::ListeClasses;
    int Versement = 0; // its own number (1 to 10) for an instalment letter
};

// What the print wizard is offered for the fee: pupils and classes for a
// simple or composed fee, the period for an adaptive one.
struct TOffreImpressionFrais
{
    QList<TEntreeImpressionFrais> Entrees;
    bool Eleves = false;
    bool Classes = false;
    bool Periode = false;
    QStringList Titres() const;
};
TOffreImpressionFrais OffreImpressionFrais(const TFrais &frais);

// "Document relatif au 1er étalement", "... au 2e étalement" ...
QString TitreVersement(int numero);

extern const QString kAucunFraisSelectionne; // "Aucun frais n'est sélectionné"
extern const QString kAucuneClasse;          // "Aucune classe sélectionnée"
extern const QString kAucuneClasseConcernee; // "Aucune classe sélectionnée n'est concernée par ce frais"
extern const QString kPasDeDocument; // "Il n'y a pas de document à imprimer pour la sélection éffectuée"
extern const QString kFraisSansCourrier; // "Ce frais n'a pas de courrier associé."

// The pupils of a print: those chosen by name, then those of the chosen
// classes (except for the class list) who have not left; each with a row
// of the fee. For the class list, the chosen classes instead.
struct TSelectionImpressionFrais
{
    QList<TEleve *> Eleves;
    QList<QPair<QString, TClasse *>> Classes; // label, class
};
TSelectionImpressionFrais SelectionImpressionFrais(TEcole &ecole, const TFrais &frais,
                                                   const QStringList &elevesChoisis,
                                                   const QStringList &clesClasses,
                                                   TDocImpressionFrais document);

// The list pages' common lines: AnneeScolaire, NomEcole, DateDocument.
struct TContexteImpressionFrais
{
    QString NomEcole;
    TDateTime Maintenant;
};

TDocumentCompte ConstruitListeClassesFrais(TEcole &ecole, const TFrais &frais,
                                           const QList<QPair<QString, TClasse *>> &classes,
                                           const TContexteImpressionFrais &contexte);
TDocumentCompte ConstruitListeEnOrdre(TEcole &ecole, const TFrais &frais, const QList<TEleve *> &eleves,
                                      const TContexteImpressionFrais &contexte);
TDocumentCompte ConstruitSituationCompte(TEcole &ecole, const TFrais &frais, const QList<TEleve *> &eleves,
                                         const TContexteImpressionFrais &contexte);
// The days of the period (swapped when given backwards) with tallies, and
// their total.
TDocumentCompte ConstruitResumePeriode(TEcole &ecole, const TFrais &frais, TDateTime debut, TDateTime fin,
                                       const TContexteImpressionFrais &contexte);

// The letters of the fee (versement 0) or of one of its instalments for the
// pupils in order; a fee without letter and an empty list are refused.
TDocumentCompte ConstruitLettresListeFrais(const TFrais &frais, int versement, const QList<TEleve *> &eleves,
                                           const TContexteLettres &contexte);

// The built-in layouts of the list's own prints (DocumentProfesseur,
// DocPaiementEnOrdre, DocumentProfesseurAvecSolde, DocRemboursement,
// ResumeFraisAdaptatif); a school's stored layout of the same name wins.
// Empty for any other name. They print the trees above without their fee
// node, whose values become report-wide (SansRacineFrais).
QByteArray ModeleImpressionsFrais(const QString &nom);
TDocumentCompte SansRacineFrais(const TDocumentCompte &document);
