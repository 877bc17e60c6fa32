#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Bank statement files, one layout per bank (TYPE_BANK for the fees,
// REPA_TYP_B for meals and childcare, 0 to 6). A file is read whole before
// anything is listed: one unreadable date or amount refuses it.

constexpr int kNombreFormatsBancaires = 7;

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

// The file's bytes (Windows-1252) read with layout `typeBank`.
TLectureBancaire LireMouvementsBancaires(int typeBank, const QByteArray &contenu);
// Opens and reads the file; a layout outside 0-6 opens nothing.
TLectureBancaire LireFichierBancaire(int typeBank, const QString &chemin);

// Decimal comma, no thousands separator, at most four decimals; false for
// anything else. The workstation's locale plays no part.
bool LireMontantBelge(const QString &texte, Currency &montant);
