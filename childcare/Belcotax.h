#pragma once

// The BELCOTAX file of the childcare tax form 281.86: the XML text, line by
// line as the tax administration reads it, and its one-entry ZIP archive.

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The school as organiser and certifying body of every form.
struct TBelcotaxEcole
{
    QString Nom;      // NOM_OFFIC
    QString Adresse;  // street line with its number
    QString CodePostal;
    QString Localite;
    QString Telephone;
    QString Email;
    QString Bce;
    QString NomDirection;
    QString PrenomDirection;
};

struct TBelcotaxPeriode
{
    TDateTime Debut;
    TDateTime Fin;
    int Jours = 0;
    Currency Montant;
};

// One child's form: the child, the one who paid (the beneficiary of the
// tax reduction) and at most two periods.
struct TBelcotaxFiche
{
    QString NissEnfant;
    QString NomEnfant; // in capitals
    QString PrenomEnfant;
    TDateTime NaissanceEnfant;
    QString AdresseEnfant; // street line, at most 32 characters
    QString CodePostalEnfant;
    QString LocaliteEnfant;
    QString PaysEnfant; // numeric country code

    QString NissBeneficiaire;
    QString NomBeneficiaire;
    QString PrenomBeneficiaire;
    QString AdresseBeneficiaire; // at most 32 characters
    QString CodePostalBeneficiaire;
    QString LocaliteBeneficiaire;
    QString PaysBeneficiaire; // numeric country code; "150" is Belgium

    Currency Total;
    std::optional<TBelcotaxPeriode> Periode1;
    std::optional<TBelcotaxPeriode> Periode2;
};

inline const QString kPaysBelgique = QStringLiteral("150");

// Whole cents of an amount, halves away from zero.
qint64 CentimesBelcotax(Currency montant);

// The official name in the two fields of 28 and 31 characters: the first
// ends before the last blank within its 28 characters; the second is the
// rest, cut before its last blank within 31 characters when longer (at 31
// without one). Both empty for a name above 59 characters or without a
// blank in its first 28.
void DecoupeNomBelcotax(const QString &nom, QString &partie1, QString &partie2);

// A street line in the form's 32 characters. `numero` is the end of the
// line from the blank before the house number (number and box, as
// LigneAdresse writes them): a longer line loses letters of its street, never
// its number. Without a number that ends the line, the line is cut.
QString RueBelcotax(const QString &ligne, const QString &numero);

// The file's text, UTF-8 without byte-order mark, CRLF line ends; the
// forms numbered 1, 2... in the list's order.
QByteArray TexteBelcotax(const TBelcotaxEcole &ecole, int annee, TDateTime aujourdhui,
                         const QList<TBelcotaxFiche> &fiches);

// "<BCE>_<year>_28186.zip", the name the save dialog proposes.
QString NomFichierBelcotax(const QString &bce, int annee);

inline const QString kErreurXmlBelcotax = QStringLiteral("Erreur lors de la création du fichier XML.");
inline const QString kErreurZipBelcotax = QStringLiteral("Erreur lors de la création du fichier ZIP.");

// Writes `xml` as <base name>.xml in a private folder under `dossierTemp`
// (the system's when empty), then the archive of that one entry at
// `cheminZip`, replaced only by a complete file. The private folder is
// removed whatever happens. False at the first failure, with the message
// of the step that failed.
bool EcritArchiveBelcotax(const QString &cheminZip, const QByteArray &xml, QString &erreur,
                          const QString &dossierTemp = QString());
