#pragma once

#include <QColor>
#include <QString>

class TEcole;
class TEleve;
class TEmprunt;
class TExemplaire;
class TLivre;

// The desk's writes: a copy lent (and a book for sale billed through the
// pupil's fees) or taken back (and its bill removed), each in one transaction.
// The fee of a book for sale is tied to the book by FRAIS.LIVRE_ID; a fee of
// the year carrying the book's title and no book, made before that link
// existed, is linked the first time the book is billed.

struct TPretResultat
{
    TEmprunt *Emprunt = nullptr; // the loan, now in the pupil's list
    int FraisId = 0;             // the book's fee when billed
    bool FraisCree = false;      // the fee itself made by this loan
    bool LigneCreee = false;     // a new fee row for the pupil: "un nouveau frais a été généré"
};

// Lends the copy of `livre` to the pupil. Refusals raise with the librarian's
// message and write nothing: a withdrawn copy or book, the copy already in
// the pupil's list or lent to a pupil, a blank number; a for-sale book also
// needs the fees' right.
TPretResultat PreteExemplaire(TEcole &ecole, TLivre &livre, TExemplaire &exemplaire, TEleve &eleve);

enum class TFacturationRetour {
    Aucune,    // not for sale, or no bill for this pupil
    Conservee, // the librarian kept it
    Payee,     // money was booked on it: kept, the librarian told
    Effacee,   // the pupil's row removed (and the fee when no other pupil has it)
};

struct TRetourResultat
{
    TEmprunt *Emprunt = nullptr;
    TFacturationRetour Facturation = TFacturationRetour::Aucune;
    bool FraisEfface = false; // the fee itself went with its last row
};

// Takes the copy back from the pupil. Refusals raise: not lent to this pupil,
// already brought back. A for-sale book's bill is offered for removal
// (AskWarning) before anything is written, and removed only when nothing was
// paid on it, read again under the money lock.
TRetourResultat RetourneExemplaire(TEcole &ecole, TLivre &livre, const QString &numero, TEleve &eleve);

// The messages of the desk.
QString MessageExemplaireRetire();    // a withdrawn copy at the desk
QString MessageNonEmprunte();         // "Ce numéro d'exemplaire n'a pas été emprunté par cet élève."
QString MessageDejaRapporte();        // "Cet exemplaire a déjà été rapporté par l'élève."
QString MessageQuestionFacturation(); // the question before removing the bill
QString MessageFacturationPayee();    // the bill kept because it was paid
QString MessageNouveauFrais();        // "un nouveau frais a été généré"
QString MessageFraisEfface();         // "Le frais a été effacé"

// What the desk shows of the pupil's payments: with the library fee setting,
// the status of GetStatutFraisBiblio (0 none, 1 nothing paid, 2 partly, 3
// all); otherwise the "paid" mark of the pupil's record.
struct TEtatPaiementBiblio
{
    QString Texte;
    QColor Couleur;
};
TEtatPaiementBiblio EtatPaiementBiblio(bool fraisBiblio, int statut, bool biblioPaye);
