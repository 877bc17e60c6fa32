#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

class TDatabase;

// The letter language of the DOCUMENTS templates: plain-text lines whose
// markers (%D% %G% %R% %T% %B% %S%) choose the line's alignment and font, and
// whose #NAME# placeholders take the values of the letter being printed.

// The 35 fields, numbered as the placeholders are substituted.
enum class TLetterField {
    DateLong = 1,
    PrenomEleve,
    NomEleve,
    Titre,
    PrenomResp,
    NomResp,
    RueResp,
    NumResp,
    CodeResp,
    LocalResp,
    PaysResp,
    Classe,
    DateNais,
    Telephone,
    Param,
    LibSanction,
    HoraireSanction,
    DateSanction,
    HeureSanction,
    LieuSanction,
    ResumeFait,
    SanctionReportee,
    NomProfesseur,
    TravailImpose,
    LibelleEcole,
    AdresseEcole,
    NumeroEcole,
    CpEcole,
    LocaliteEcole,
    LibelleImplantation,
    AdresseImplantation,
    CpImplantation,
    LocaliteImplantation,
    TelImplantation,
    RespImplantation,
};
inline constexpr int kLetterFieldCount = 35;

struct TLetterPlaceholder
{
    TLetterField field;
    const char *name;        // with its # signs
    const char *pickerLabel; // UTF-8, blanks included: the letters window's picker
    const char *rowField;    // the document-row field that fills it; nullptr: kept
};
// In substitution order (field 1 first).
const std::array<TLetterPlaceholder, kLetterFieldCount> &LetterPlaceholders();

struct TLetterMarker
{
    const char *marker;
    const char *pickerLabel; // UTF-8
};
// In the picker's order: %D% %G% %B% %S% %T% %R%.
const std::array<TLetterMarker, 6> &LetterMarkers();

// The values that the placeholders print. Every print clears them before it
// fills what it knows: a letter never shows another letter's data.
class TLetterFieldValues
{
public:
    void Clear();
    void Set(TLetterField field, const QString &value) { m_values[Index(field)] = value; }
    const QString &Value(TLetterField field) const { return m_values[Index(field)]; }

private:
    static int Index(TLetterField field) { return static_cast<int>(field) - 1; }
    std::array<QString, kLetterFieldCount> m_values;
};

// The program's one table, read by SubstituteLetterLine.
TLetterFieldValues &LetterFieldValues();

// One stored line with its markers' first occurrences removed and the first
// occurrence of each placeholder replaced, in field order; anything else
// between # signs stays as typed.
QString SubstituteLetterLine(const QString &line, const TLetterFieldValues &values);
QString SubstituteLetterLine(const QString &line);

enum class TLetterAlignment { Left, Right };

struct TLetterLine
{
    QString text;
    TLetterAlignment alignment = TLetterAlignment::Left;
    bool bold = false;
    bool underline = false;
    int size = 0; // points

    bool operator==(const TLetterLine &) const = default;
};

// A stored line as the page printer writes it, starting from the print's body
// size (the body font's family never changes).
TLetterLine RenderLetterLine(const QString &stored, int bodySize, const TLetterFieldValues &values);
TLetterLine RenderLetterLine(const QString &stored, int bodySize);

// The lines of a CONTENU: separated by CR LF (a bare CR or LF too); a final
// line break does not make an empty last line.
QStringList SplitLetterContent(const QString &contenu);

// The DOCUMENTS code of a pupil's letter: a base code of 9 characters or fewer
// gets "MA" when the pupil is 18 or older on `today`, else "MI"; a longer
// code is used as it is.
QString ResolveLetterCode(const QString &code, TDateTime birth, TDateTime today);

struct TLetterTemplate
{
    QString description;
    QStringList lines;
};

// Reads the template of `code` from DOCUMENTS. A missing row gives the warning
// "Le modèle de lettre <code> est introuvable." and false.
bool ReadLetterTemplate(TDatabase &db, const QString &code, TLetterTemplate &letter);

// The pupil's columns of the letters' selection (RECAP_ELEVES).
struct TLetterPupilRow
{
    QString NOM;
    QString PRENOM;
    QString SEXE_TYPE;
    TDateTime NAISSANCE_DATE;
    QString PRENOM_RESP;
    QString NOM_RESP;
    QString ADRESSE;
    QString NUMERO;
    QString NUM_BOITE;
    QString CODE_POSTAL2;
    QString LOCALITE;
    QString CODE_PAYS;
    QString TEL_DOMICILE;
};

// The country line of an address: nothing for Belgium, the French name of a
// neighbour, any other code as stored.
QString LetterCountryName(const QString &codePays);

// Fills the pupil's fields (date of the day, names, title, responsible's
// address, birth date, telephone); the others are left alone.
void SetPupilLetterFields(TLetterFieldValues &values, const TLetterPupilRow &row, TDateTime today);
