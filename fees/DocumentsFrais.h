#pragma once

// The account's documents about one fee or one payment: the payment
// receipt, the fee letter (document 0), the effective-fees recap
// (document 1) and the adaptive-fee invoices (documents 12 and 13). Each
// builder fills a TDocumentCompte from the year's collections already
// loaded; the window shows it.

#include "fees/DocumentsCompte.h"

#include <optional>

class TPaiementEleve;

// The logged-in user as the receipt names him.
struct TUtilisateurDocument
{
    QString Nom;
    QString Prenom;
    QString Fonction; // UTILISATEUR.FONCTION as stored
};
// Read by the user code (bound); empty fields for an unknown code.
TUtilisateurDocument LitUtilisateurDocument(const QString &userCode);

// "d'" + the function when it begins with an unaccented vowel or Y (either
// case), else "de " + the function ("de " alone for none).
QString FonctionPrecedee(const QString &fonction);

struct TDonneesRecu
{
    QString Modele = QStringLiteral("DocRecu"); // or "DocRecuEleve"
    TEleve *Eleve = nullptr;
    const TFrais *Frais = nullptr; // the current fee; none leaves the motive empty
    // The caller's amount (meal and childcare accounts); none: the window's
    // last payment, as an absolute value.
    std::optional<Currency> Montant;
    QString Remarque;
    const TPaiementEleve *DernierPaiement = nullptr;
    TUtilisateurDocument Utilisateur;
    TEnteteDocuments Entete;
    TDateTime Aujourdhui;
};
TDocumentCompte ConstruitRecu(const TDonneesRecu &donnees);

// Document 0, for the fee selected in the tree (demande.FraisSelectionne).
// Template TestResponsable (TYPE_DOCUMENT 1, transfer form) or
// DocFraisSansVirement (2). A fee whose identifier the bank reads as
// another code is refused.
TDocumentCompte ConstruitLettreFrais(const TDemandeDocument &demande);

extern const QString kDocRecapVide;   // the recap has no pupil left
extern const QString kDocFactureVide; // an invoice has no pupil left

// Document 1: per pupil, the compulsory then the optional fees of the
// period (a fee over several years whatever its date), then the adaptive
// fees he has item lines of (any date).
TDocumentCompte ConstruitRecapFrais(const TDemandeDocument &demande);

// Documents 12 (negatifsSeulement) and 13, for demande.FraisCourant.
TDocumentCompte ConstruitFactureAdaptative(const TDemandeDocument &demande, bool negatifsSeulement);
