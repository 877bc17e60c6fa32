#pragma once

// What every document of the fee account shares: the data tree a builder
// fills (pupil, section, line, each with "name=value" lines, plus the
// report-wide lines), the school header, the addressee block, the transfer
// form's boxes, the structured communication, and the print request the
// account window hands to each builder once the pupils are resolved.
// Logic only: the window turns a TDocumentCompte into a report and shows it
// (fees/ui/ImpressionCompte.h).

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TEcole;
class TEleve;
class TFrais;

// ---------------------------------------------------------------------------
// Data tree

// A node: a pupil (level 1), a section of the pupil (level 2) or a line of
// a section (level 3). Names are compared without regard to case.
struct TNoeudDocumentCompte
{
    QString Texte;
    QStringList Valeurs; // "name=value"
    std::vector<TNoeudDocumentCompte> Enfants;

    // Appends a child; the reference holds until the next child is added.
    TNoeudDocumentCompte &Ajoute(const QString &texte);
    // The node's own value of that name; empty when it has none.
    QString Valeur(const QString &nom) const;
    bool Possede(const QString &nom) const;
    // The first child of that text; null when none.
    const TNoeudDocumentCompte *Enfant(const QString &texte) const;
};

// One document: the template to print it with, its tree and report-wide
// lines. A document with a Message prints nothing: the window shows the
// message (a warning, or a plain box when MessageSimple).
struct TDocumentCompte
{
    QString NomRapport; // the preview's title
    QString Modele;     // "DocRecu", "TestResponsable", ... (fees/ui/modeles/<Modele>.json)
    QStringList Variables;
    std::vector<TNoeudDocumentCompte> Eleves;
    QList<QByteArray> Rtf; // rich texts MyRTF0, MyRTF1, ...
    bool Logo = false;     // the school logo in the views MyLogo
    QString Message;
    bool MessageSimple = false;

    TNoeudDocumentCompte &AjouteEleve(const QString &texte);
    QString Variable(const QString &nom) const;
    bool Vide() const { return Eleves.empty(); }
    // Nothing to refuse and at least one pupil.
    bool Imprimable() const { return Message.isEmpty() && !Eleves.empty(); }
};

// A stored rich text (a QString) as the RTF reader takes it: ASCII as it
// is, other characters as their Windows-1252 byte, else as \uN? (UTF-16
// units). Nothing is lost, whatever the text holds.
QByteArray OctetsRtf(const QString &rtf);

// The value a template reads at a line (or section, or pupil) reached by
// `chemin` (pupil first): the deepest node first, then its parents, then
// the report-wide lines.
QString ResoutValeurDocument(const TDocumentCompte &document,
                             const std::vector<const TNoeudDocumentCompte *> &chemin, const QString &nom);

// name=value in a node's (or the report's) lines, replacing the value of
// the same name whatever its case. An empty value is kept as "name=": it
// hides a parent's value of that name.
void SetNodeValue(QStringList &valeurs, const QString &nom, const QString &valeur);
void SetNodeValue(TNoeudDocumentCompte &noeud, const QString &nom, const QString &valeur);

// nom1 .. nomN = the characters of the text, one each; nothing for an
// empty text (the names past its end stay unset and print empty).
void SetCharacterValues(const QString &nom, const QString &texte, QStringList &valeurs);
void SetCharacterValues(const QString &nom, const QString &texte, TNoeudDocumentCompte &noeud);

// The amount to the cent as the boxes read it, from Currency alone
// (ties away from zero): "12,50", "-3,00".
QString TexteMontantCases(Currency montant);

enum class TCasesMontant {
    Toujours,          // every amount, a negative one with its sign
    VidesSiNonPositif, // 0 or less leaves the boxes blank (a family in credit)
};

// nom1 .. nom<largeur>: the amount's digits without the comma, right
// aligned with blanks before ("12,5" on 10 boxes: six blanks then "1250").
void SetAmountBoxesOnReportNode(const QString &nom, Currency montant, QStringList &valeurs, int largeur = 10,
                                TCasesMontant mode = TCasesMontant::Toujours);
void SetAmountBoxesOnReportNode(const QString &nom, Currency montant, TNoeudDocumentCompte &noeud, int largeur = 10,
                                TCasesMontant mode = TCasesMontant::Toujours);

// ---------------------------------------------------------------------------
// School header and transfer form

// The school's settings the documents print, read once per document.
struct TEnteteDocuments
{
    QString NomEcole;         // NOM_ECOLE
    QString NomOfficiel;      // NOM_OFFIC
    QString AdresseEcole;     // ADRS_ECOLE
    QString NumeroEcole;      // NUM_ECOLE
    QString CPEcole;          // CP_ECOLE
    QString LocaliteEcole;    // LOCA_ECOLE
    QString TelephoneEcole;   // TEL_ECOLE
    QString CompteVirement;   // VIR_COMPTE
    QString BicVirement;      // VIR_BIC
    QString NomVirement;      // VIR_NOMECO
    QString AdresseVirement;  // VIR_ADRESS
    QString CPVirement;       // VIR_CP
    QString LocaliteVirement; // VIR_LOCALI
};
// From PARAM (one statement, bound codes).
TEnteteDocuments LitEnteteDocuments();

// NomEcole, AdresseEcole (address, a blank, number), CPEcole, LocaliteEcole,
// TelephoneEcole, LigneCompteEcole (the account line, blank without account).
// DateJour is each document's own.
void SetEnteteEcole(QStringList &variables, const TEnteteDocuments &entete);
// CB1..16, BIC1..8, NOM1..26, 1ADRESSE1..26, 2ADRESSE1..26 (postcode, a
// blank, locality), DATE1..6 blank.
void SetBulletinVirement(QStringList &variables, const TEnteteDocuments &entete);

// The addressee block on a pupil node: IsMajeur, NomResponsable,
// PrenomResponsable, AdresseResponsable, CPResponsable,
// LocaliteResponsable, PaysResponsable, Sexe. IsMajeur is "0" under 18 or
// when the mail goes to the responsible person; `ageSeul` tests the age
// alone (the fee letter). Salutation: "Monsieur ou Madame" when IsMajeur
// is "0", else "Mademoiselle" for a girl, "Monsieur" otherwise.
void SetDestinataire(TNoeudDocumentCompte &noeud, TEleve &eleve, bool ageSeul = false);

// ---------------------------------------------------------------------------
// Structured communication

// The codes the bank booking reads as something else than a fee: 90, 98,
// 99, 5000, and 20000 and above.
bool IsCodeFraisReserve(int fraisId);
// The refusal of a fee whose identifier is such a code.
QString MessageCodeFraisReserve(int fraisId);
// The communication of a fee for a pupil, the one function for letters,
// invoices and reminder letters. Empty, with the refusal in `refus`, for a
// reserved identifier (nothing may print then).
QString CommunicationFrais(int fraisId, int eleveId, QString *refus = nullptr);
// The provision and supply code, and a statement's or closing document's
// code (school year + 18000).
inline constexpr int kCodeCommunicationProvision = 20000;
int CodeCommunicationAnnee(int anneeScolaire);
// The communication of one of those codes (no refusal: they are the codes
// the booking expects).
QString CommunicationCode(int code, int eleveId);
// CommunicationStructuree = the communication and COMMUNICATION1..20 its
// characters, on the pupil node.
void SetCommunication(TNoeudDocumentCompte &noeud, const QString &communication);

// ---------------------------------------------------------------------------
// The account's document offer and request

enum TNumeroDocumentCompte : int {
    DocLettreFrais = 0,
    DocRecapFrais = 1,
    DocReleve = 2,
    DocApprovisionnement = 3,
    DocApprovisionnementSansPaiement = 4,
    DocCloture = 5,
    DocReleveAutrePaiement = 6,
    DocReleveAutrePaiementNegatifs = 7,
    DocClotureEleve = 8,
    DocReleveSansVirement = 9,
    DocRecapRappels = 10,
    DocReleveSortis = 11,
    DocFactureNegatifs = 12,
    DocFactureTous = 13,
};

// The titles in offer order: 12, or 14 when the current fee is adaptive.
QStringList TitresDocumentsCompte(const TFrais *fraisCourant);

// The switches of a statement of account (documents 2, 6, 7, 9, 11).
struct TOptionsReleve
{
    bool AutrePaiement = false;     // "Autre paiement" lines
    bool RegleSortis = false;       // the left-pupil rule
    bool NegatifsSeulement = false; // only the pupils who owe
    bool BulletinVirement = true;   // the transfer form
};
TOptionsReleve OptionsReleve(int numero);

// One entry of the document list.
struct TEntreeDocument
{
    QString Texte;
    TEleve *Eleve = nullptr;
};

// What the account window hands to each document.
struct TDemandeDocument
{
    TEcole *Ecole = nullptr;
    int Numero = 0;
    // The pupils in order, a pupil ticked and also in a ticked class twice.
    QList<TEntreeDocument> Entrees;
    TDateTime Debut;
    TDateTime Fin;
    TFrais *FraisCourant = nullptr;     // the current fee (invoices)
    TFrais *FraisSelectionne = nullptr; // the fee selected in the tree (fee letter)
    TOptionsReleve Options;             // documents 2, 6, 7, 9, 11
    int TypeTexte = 0;                  // PARAM TYPE_DECOM (provision, closing)
    bool ModeProvision = false;         // PARAM FLG_PROVIS (document 2)
    bool PourEleve = false;             // closing addressed to the pupil (8)
    TEnteteDocuments Entete;
    TDateTime Aujourdhui;

    QList<TEleve *> Eleves() const;
};

// A pupil kept or not by a document's own list (documents 0 and 4).
using TFiltreEleveDocument = std::function<bool(TEleve &)>;
using TTexteEntreeDocument = std::function<QString(TEleve &)>;

// The pupils of the identifiers in order (an unknown one skipped), then of
// each class key in order, class order, without the pupils who left;
// duplicates kept. `garde` keeps a pupil (all when empty); `texte` gives
// the entry's text (the upper-case last name when empty).
QList<TEntreeDocument> ResoutEleves(TEcole &ecole, const QStringList &eleveIds,
                                    const QStringList &clesClasses, const TFiltreEleveDocument &garde = {},
                                    const TTexteEntreeDocument &texte = {});

// Messages of the request.
// Document 0 with no fee selected: kCompteChoisirFrais (fees/CompteIndividuel.h).
extern const QString kDocAucunDocumentLie; // document 0, TYPE_DOCUMENT 0
extern const QString kDocRienAImprimer;    // document 0, no pupil left
extern const QString kDocCloturerFrais;    // document 12, fee not closed

// The request of document `numero`: its period, switches and pupils
// (documents 0 and 4 with their own lists). A refusal comes back in
// `refus` with no pupil.
TDemandeDocument PrepareDemande(TEcole &ecole, int numero, const QStringList &eleveIds,
                                const QStringList &clesClasses, TDateTime debut, TDateTime fin,
                                TFrais *fraisCourant, TFrais *fraisSelectionne, QString *refus);
