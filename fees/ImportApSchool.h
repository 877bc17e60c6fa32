#pragma once

// The balance export of the school software ApSchool: reading, matching the
// persons to the year's pupils and staff, and the transfer of their meal
// balances and card numbers.

#include "core/base/Currency.h"
#include "core/base/Exception.h"
#include "core/base/TDateTime.h"

#include <QByteArray>
#include <QString>
#include <vector>

class TEcole;
class TEleve;
class TPersonnel;

inline const QString kRemarqueTransfertApSchool = QStringLiteral("Transfert AP School");
inline const QString kPersonnelInconnu = QStringLiteral("Personnel inconnu");
inline const QString kEleveInconnu = QStringLiteral("Elève inconnu");

// A file refused whole: nothing of it is listed.
class EFichierApSchool : public Exception
{
public:
    using Exception::Exception;
};

// One person of the export, as the list shows it.
struct TLigneApSchool
{
    int Ligne = 0; // in the file, from 1 (the header)
    QString Nom;
    QString Prenom;
    bool Personnel = false;
    QString Matricule;     // field 21
    QString Niss;          // field 22, a 10-digit number with its leading 0
    QString MatriculeNiss; // "Matricule / Niss": the matricule, else the number, else a blank
    QString Solde;         // as written in the file
    Currency Montant;
    QString NumeroCarte;
    QString SoldeGarderie; // never filled by the export
    QString Remarques;     // "Personnel inconnu", "Elève inconnu" or empty
    TEleve *Eleve = nullptr;
    TPersonnel *Membre = nullptr;

    QString Profil() const { return Personnel ? QStringLiteral("Personnel") : QStringLiteral("Eleve"); }
    bool Identifie() const { return Eleve || Membre; }
};

struct TOptionsApSchool
{
    TDateTime DateMouvement;
    bool TransfertEleves = false;
    bool TransfertPersonnel = false;
    bool SoldesNegatifs = true;
    bool RechercheNom = false;
    bool IgnorerSoldeZero = false;
};

struct TComptesApSchool
{
    int Personnes = 0;
    int Inconnues = 0;
    int Positifs = 0;
    int Negatifs = 0;
};

// The balance "12,50 €", "-3,2", "0": decimal comma, an optional euro sign;
// false for anything else.
bool LitSoldeApSchool(const QString &texte, Currency &montant);

// The export's bytes (Windows-1252, ";" between fields, a header line). A
// line whose balance cannot be read, or whose card number is longer than
// the 30 characters a card holds, refuses the file (EFichierApSchool naming
// the line). With `ignorerSoldeZero`, lines whose balance reads as 0
// are left out.
std::vector<TLigneApSchool> ReadApSchoolExport(const QByteArray &octets, bool ignorerSoldeZero);
// The same from a file; one that cannot be opened is refused with the
// message of a file held by another program.
std::vector<TLigneApSchool> ReadApSchoolFile(const QString &chemin, bool ignorerSoldeZero);

// Finds each line's pupil or staff member in the year and marks the others
// unknown; gives the counts of the status box.
TComptesApSchool MatchApSchoolPersons(TEcole &ecole, std::vector<TLigneApSchool> &lignes,
                                      const TOptionsApSchool &options);

// Writes the card numbers (an empty one leaves the stored number) and the
// balance payments of the identified persons the options take, in one
// transaction: a failure writes nothing and gives the persons back their
// card numbers. A payment of the same person, amount and remark already in
// the year is not written again. Returns the number of payments written.
int TransferApSchoolBalances(TEcole &ecole, const std::vector<TLigneApSchool> &lignes,
                             const TOptionsApSchool &options);

// The unknown persons of one kind whose balance is not "0,00 €", in list
// order (the printed lists of unidentified persons).
std::vector<const TLigneApSchool *> NonIdentifiesApSchool(const std::vector<TLigneApSchool> &lignes,
                                                          bool personnel);
