#pragma once

// The fee letters: a simple letter or a letter followed by a filled
// transfer order, one per pupil, or one per instalment of a spread fee.
// Built as a TDocumentCompte data tree (one node a letter, in printing
// order, with the report-wide lines); fees/ui/ImpressionLettresFrais.h
// turns it into a report with its template and previews it.
// The fee wizard builds its letters from its own pages (TEtatLettresFrais);
// the fee list and other windows from a stored fee
// (EtatLettresFraisEnregistre).

#include "fees/DocumentsCompte.h"

#include <QList>
#include <QString>

class TEcole;
class TEleve;
class TFrais;

// The highest instalment number.
inline constexpr int kVersementsLettreMax = 10;

// What the transfer order's amount says (FMontantVirement).
enum TMontantVirement : int {
    MontantVirementTotal = 0,     // the fee's total
    MontantVirementAucun = 1,     // no amount: blank boxes
    MontantVirementVersement = 2, // one instalment, or each in turn
};

// "Tous les versements" in the instalment list; a number from 1 is that
// instalment, kVersementListeVide the list never filled.
inline constexpr int kTousLesVersements = 0;
inline constexpr int kVersementListeVide = -1;

// One row of the schedule, as shown: its own number (1 to 10), the amount
// as decimal text ("12,5") and the date as the schedule shows it.
struct TVersementLettre
{
    int Numero = 0;
    QString MontantTexte;
    QString DateTexte;
};

// What the letters read from the wizard's pages (or from a stored fee).
struct TEtatLettresFrais
{
    int FraisId = 0;
    QString LibelleFrais;
    bool AvecVirement = false;                  // FAvecVirement: the transfer order follows
    int MontantVirement = MontantVirementTotal; // FMontantVirement
    int VersementChoisi = kVersementListeVide;  // with MontantVirementVersement
    QString MontantTexte;                       // the amount edit, decimal comma
    bool Compose = false;                       // a composed fee: the sum of Composants
    QList<Currency> Composants;
    QList<TVersementLettre> Echeancier; // in schedule order; empty: not spread
    QString Contenu;                    // the letter's rich text
    bool Coordonnees = false;           // "Imprimer les coordonnées de l'élève"
    // Stored-fee letters only (the fee list's prints).
    bool ValeursFrais = true;  // MontantFrais on each letter
    QString DateFrais;         // DateFrais on each letter when not empty
    QString DateLimite;        // DateLimitePaiement on each letter when not empty
    bool ParVersement = false; // one letter per instalment even without a transfer order
    bool DateJour = true;      // the report-wide DateJour
};

// What is the same for every letter.
struct TContexteLettres
{
    TEcole *Ecole = nullptr; // the school year's label; none leaves it empty
    TEnteteDocuments Entete;
    TDateTime Aujourdhui;
};

// The amount of the letters as decimal text (A): the typed amount, the sum
// of the components for a composed fee, empty when the order carries none.
QString MontantLettres(const TEtatLettresFrais &etat);

// "Monsieur ou Madame" under 18, else "Mademoiselle" for the sex code "F",
// else "Monsieur".
QString MonsieurOuMadame(const QString &isMajeur, const QString &sexe);

// The values of one pupil's letter: COORDONNEE, the addressee block with
// MyMonsieurOuMadame, the pupil, the school's account, the year's label,
// MontantFrais (unless etat.ValeursFrais is off).
void FillPupilValues(TNoeudDocumentCompte &lettre, TEleve &eleve, const TEtatLettresFrais &etat,
                     const TContexteLettres &contexte);

// The letters for the pupils in order, with the reference and amount boxes
// and the report-wide lines. Template TestResponsable with a transfer
// order, else DocFraisSansVirement; report "Document frais". An amount
// that is no number raises EConvertError (nothing to print then); a fee or
// pupil identifier the reference cannot hold leaves that reference empty.
TDocumentCompte PrintLetters(const TEtatLettresFrais &etat, const QList<TEleve *> &eleves,
                             const TContexteLettres &contexte);

// The numbers (1 to 10) of a stored fee's instalments: an amount or a date
// in its slot.
QList<int> VersementsFrais(const TFrais &frais);

// A stored fee's letter state: `versement` 0 for the fee letter, k for the
// letters of instalment k (the fee's amount when that slot holds none).
// TYPE_DOCUMENT 1 gives the transfer order.
TEtatLettresFrais EtatLettresFraisEnregistre(const TFrais &frais, int versement);
