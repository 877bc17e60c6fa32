#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QXmlStreamAttributes>
#include <functional>

// The platform's XML files. An upload file is Windows-1252 bytes (declared
// ISO-8859-1, as the platform reads it), one element a line ended by CR LF,
// a header naming the table, then one <data> element per record. Every text
// is escaped (& < >) in one pass; a character the code page lacks becomes a
// numeric character reference. Numbers take a decimal comma whatever the
// locale: the platform reads the Belgian form.
class TFichierPlateforme
{
public:
    // Creates (replacing) the file, owner-only, and writes the header.
    // Raises Exception when it cannot be created.
    TFichierPlateforme(const QString &chemin, const QString &nomTable,
                       const QString &action = QStringLiteral("fullsync"));
    ~TFichierPlateforme();
    TFichierPlateforme(const TFichierPlateforme &) = delete;
    TFichierPlateforme &operator=(const TFichierPlateforme &) = delete;

    void DebutEnregistrement();
    void FinEnregistrement();

    // One field; an empty text is written as the two tags with nothing
    // between them, never as a self-closing element.
    void Texte(const char *element, const QString &valeur);
    void Entier(const char *element, qint64 valeur);
    // Shortest form up to 15 significant digits, decimal comma ("12,5").
    void Decimal(const char *element, double valeur);
    // Ten-thousandths written as units ("12,5" for 125000).
    void Montant(const char *element, Currency valeur);
    // "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd", "hh:mm:ss".
    void DateHeure(const char *element, TDateTime valeur);
    void Date(const char *element, TDateTime valeur);
    void Heure(const char *element, TDateTime valeur);
    void Drapeau(const char *element, bool valeur);
    // The field followed by `apres` before the line's end: the platform's
    // reader of some parameters expects a blank after the closing tag.
    void TexteSuivi(const char *element, const QString &valeur, const char *apres);
    // A line as given, already escaped (a photo's base64 lines).
    void LigneBrute(const QByteArray &ligne);

    int NombreEnregistrements() const { return m_enregistrements; }
    // Writes </database> and closes; raises Exception on a write error.
    void Termine();

private:
    void Ligne(const char *element, const QByteArray &valeur);
    void Vide(bool forcer);

    QFile m_fichier;
    QByteArray m_tampon;
    int m_enregistrements = 0;
    bool m_termine = false;
};

// The text as the upload files carry it: Windows-1252 bytes, & < > escaped,
// other characters as numeric references.
QByteArray TexteFichierPlateforme(const QString &texte);
// A number with a decimal comma: shortest form up to 15 significant digits.
QByteArray DecimalFichierPlateforme(double valeur);

// gzip (level 5, 16 KB blocks) of `chemin` into chemin + ".gz", owner-only;
// the uncompressed file is then deleted. Raises Exception on failure, leaving
// no partial ".gz".
QString CompresseFichierGzip(const QString &chemin);

// A record of a received file: its attributes, missing ones empty.
class TEnregistrementRecu
{
public:
    explicit TEnregistrementRecu(QXmlStreamAttributes attributs) : m_attributs(std::move(attributs)) {}
    // As received, the XML's own entities resolved.
    QString Brut(const char *nom) const;
    // Decoded: the platform's entities, and <br/> as CR LF.
    QString Texte(const char *nom) const;
    // A comment or remark: decoded, then its lost apostrophes repaired.
    QString Remarque(const char *nom) const;

private:
    QXmlStreamAttributes m_attributs;
};

// Reads a received file: the root's record_count, then, unless it is 0,
// each child element of the root in order, handed on once the whole file
// parsed. Returns the count. Raises Exception, before any record is handed
// on, for a path that is not a regular file, a file that cannot be opened or
// parsed, or whose count is absent or not a number.
int LitFichierRecu(const QString &chemin,
                   const std::function<void(const TEnregistrementRecu &)> &parEnregistrement);
