#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Bank statement files, one layout per bank (TYPE_BANK for the fees,
// REPA_TYP_B for meals and childcare, 0 to 6). A file is read whole before
// anything is listed: one unreadable or out-of-bounds line refuses it.

constexpr int kNombreFormatsBancaires = 7;

// A bank writes a few hundred characters a line: anything far longer is not
// a statement, and is refused before its entities are decoded.
constexpr qsizetype kLongueurMaxLigneBancaire = 65536;

// The largest credit a school payment may be; above it the file is refused.
Currency MontantMaxMouvementBancaire();

// The days a statement read for the school year Y may hold: that year and
// its neighbours, 1 August of Y - 1 to the end of 31 July of Y + 2.
struct TPeriodeBancaire
{
    TDateTime Debut, Fin;
    bool Contient(TDateTime date) const { return date >= Debut && date <= Fin; }
};
TPeriodeBancaire PeriodeBancaire(int anneeScolaire);

// One credit line of the file.
struct TMouvementLu
{
    QString DonneurOrdre; // as read, not trimmed
    TDateTime DateVirement;
    Currency Montant; // never negative
    QString Communication;
    QString NumCptDonneur;
    QString TransactionRef; // layout 0 only
    // The school's account that received it; layout 0 only, empty otherwise
    // for the caller to fill with the module's account.
    QString NumCompte;
    int Ligne = 0; // in the file, from 1
};

enum class TRefusLecture {
    Aucun,
    FormatInconnu,
    FichierOuvert, // another application locks it
    Ouverture,
    Corrompu, // layout 0 saved again by a spreadsheet
    LignesIllisibles,
};

struct TLectureBancaire
{
    TRefusLecture Refus = TRefusLecture::Aucun;
    QList<TMouvementLu> Mouvements; // empty when refused
    // French, one per bad line for LignesIllisibles ("Ligne 17 : ..."), else one.
    QStringList Erreurs;

    bool Refuse() const { return Refus != TRefusLecture::Aucun; }
    // What the status box shows: the count, or why the file is refused.
    QString Message() const;
};

// The file's bytes read with layout `typeBank` for the school year shown,
// `anneeScolaire`. Bytes that are valid UTF-8 with some above 0x7F (or a
// BOM) are UTF-8, any other Windows-1252; layout 0 is Windows-1252 only and
// refuses a UTF-8 copy as corrupt.
TLectureBancaire LireMouvementsBancaires(int typeBank, const QByteArray &contenu, int anneeScolaire);
// Opens and reads the file; a layout outside 0-6 opens nothing.
TLectureBancaire LireFichierBancaire(int typeBank, const QString &chemin, int anneeScolaire);

// Decimal comma, no thousands separator, at most four decimals; false for
// anything else. The workstation's locale plays no part.
bool LireMontantBelge(const QString &texte, Currency &montant);
// The same, "." allowed only between groups of three digits before a
// decimal comma ("1.234,56"); "12.50", "12.00.00", "1.23,00" give false.
bool LireMontantBelgeMilliers(const QString &texte, Currency &montant);
