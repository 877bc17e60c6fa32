#pragma once

#include "core/base/TDateTime.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

class TDatabase;
class TEcole;
class TEleve;

// The student card's layout as the table CARTE keeps it (whole millimetres,
// one row a component and one for the card itself), the settings the cards
// read, and the values a pupil's card shows. No widget here: the mock-up
// (documents/ui/Class_Carte.h) and the print layouts (CardPrinting.h) build
// on it.

// The components, in the order the card looks them up, registers, lists and
// draws them (background first).
inline constexpr int kCardComponentCount = 19;
const QStringList &CardComponentCodes();
// The pictures among them: BACKGROUND, CODEBAR, PHOTO.
bool IsCardPictureCode(const QString &code);

// The style bits of TInfoComposant::FontStyle.
inline constexpr std::uint8_t kCardFontBold = 1;
inline constexpr std::uint8_t kCardFontItalic = 2;
inline constexpr std::uint8_t kCardFontUnderline = 4;

// One component's settings as the loader, the card and the designer
// exchange them. Millimetres; colours are 0x00BBGGRR values.
struct TInfoComposant
{
    int Kind = 0;                   // 0 picture, 1 label
    QString Libelle;                // "-1" when the loader found no row
    int PosX = 0, PosY = 0;
    int Largeur = 0, Hauteur = 0;   // pictures; -1 for labels (from the mock-up)
    int FontSize = 0;               // points; -1 for pictures (from the mock-up)
    int FontColor = 0;
    std::uint8_t FontStyle = 0;     // kCardFontBold | kCardFontItalic | kCardFontUnderline
    bool Visible = false;
    int MaxX = 0, MaxY = 0;         // the largest position keeping it inside the card
    bool IsCustom = false;          // COMPO_TYPE "1": the caption is CustomLibelle
    QString CustomLibelle;
    int BdLong = 0;                 // characters the label's zone is sized for
    bool IgnoreRatio = false;       // BACKGROUND and CODEBAR

    bool operator==(const TInfoComposant &) const = default;
};

// The flag of the rows a card reads: 1 (the fundamental copy) only when the
// school keeps two layouts (PRJ_CAR_FO "1") and the card is a fundamental one.
int CardLayoutFlag(bool fondamental);

// The row of `code` of the layout `flag` (0 ordinary, 1 fundamental), read
// with bound parameters. Not found: "Impossible de localiser le composant : "
// + code + line break + "dans la base de données." (a warning) and Libelle
// "-1". Labels get Kind 1; positions, sizes, font and flags as stored (a NULL
// reads 0 or false).
TInfoComposant LoadCardComponent(TDatabase &db, int flag, const QString &code);

// What a layout save writes for one component (never LIBELLE, COMPO_TYPE,
// BD_LONG, BD_CHAMP nor FONT_NAME).
struct TCardComponentSave
{
    QString code;
    TInfoComposant info; // pictures write size, labels font and (custom) text
};

// The two print settings the designer saves with the layout; a setting left
// empty is not written. A setting row that does not exist is not created.
struct TCardSettingsChange
{
    std::optional<QString> formatCarte; // FRMT_CARTE, as typed ("1" card printer)
    std::optional<bool> couleurSortie;  // COL_SORTIE, written "1" or "0"
};

// The layout as the designer showed it, kept from its load: a save writes
// only the values that differ from it, each conditioned on it, so that
// another workstation's change made meanwhile is not overwritten.
struct TCardLayoutShown
{
    int cardWidth = 0, cardHeight = 0;
    std::vector<TCardComponentSave> components; // as loaded
    QString formatCarte, couleurSortie;          // the PARAM values as stored
};
// FRMT_CARTE and COL_SORTIE as PARAM stores them (empty when missing).
void ReadCardSettingsShown(TDatabase &db, TCardLayoutShown &shown);

// Writes the card's size (row CARTE), each component and the settings in
// one transaction; rows that do not exist, and components `shown` lacks,
// are skipped silently. Then the program's copies (GlobalParams) of the
// settings written, and `shown` takes the values saved. A value another
// workstation changed meanwhile raises EDatabaseError of kind RowChanged
// naming it, nothing written. Raises (after the rollback) when the database
// refuses. On the main database.
void SaveCardLayout(TDatabase &db, int flag, int cardWidth, int cardHeight,
                    const std::vector<TCardComponentSave> &components, const TCardSettingsChange &settings,
                    TCardLayoutShown &shown);

// The settings the cards read, from PARAM at the time of the call (a
// missing row reads empty, 0 or off).
struct TCardSettings
{
    int formatCarte = 0;        // FRMT_CARTE: 1 card printer, other A4
    bool couleurSortie = false; // COL_SORTIE "1"
    bool deuxModeles = false;   // PRJ_CAR_FO "1": a second layout for the fundamental
    bool lettreXerox = false;   // XEROX_PERS "1": the letter above one-card stocks
    int annee = 0;              // ANNEE
    QString nomEcole, adresseEcole, numeroEcole, codePostalEcole, localiteEcole, telephoneEcole;
};
TCardSettings ReadCardSettings(TDatabase &db);

// ---------------------------------------------------------------- values

// The exit permission's colours (0x00BBGGRR): red, green, orange.
inline constexpr int kCardExitRed = 255;
inline constexpr int kCardExitGreen = 32768;
inline constexpr int kCardExitOrange = 33023;
// By kind: 0 not allowed (red), 1 allowed (green), 2 special (orange).
int CardExitColour(int kind);
// A 0x00BBGGRR value as a colour, and back.
QColor CardColour(int bgr);
int CardColourValue(const QColor &colour);

// The pupil's data a card shows beyond the year's objects, read for a list
// of pupils in a few statements instead of several a pupil.
struct TCardPupilData
{
    int exitKind = 0;          // INFO_ELEVE.TYPE_SORTIE_AUTO
    QString exitCodes;         // the CODE_SORTIE of SORTIE_ELEVE joined by " - "
    QString personneAutorisee; // INFO_ELEVE.PERSONNE_AUTORISEE
    QByteArray photo;          // PHOTO_ELEVE.PHOTO as stored; empty when none
};
// withPhotos false leaves the photos empty (a layout without photo).
std::vector<TCardPupilData> LoadCardPupilData(TDatabase &db, const std::vector<int> &eleveIds, bool withPhotos);

// The pupil's photo decoded; false (image untouched) when none or unreadable.
bool LoadCardPhoto(TDatabase &db, int eleveId, QImage &photo);

// The exit text: kind 0 "Sortie non autorisée", 1 "Sortie autorisée",
// 2 the exit codes ("Sortie particulière" when none).
QString CardExitText(const TCardPupilData &data);

// The text of a label component for a pupil on paper, as CardPrinting draws
// it: NOM capitals, NUM_ELEVE the matricule with its check, CLASSE the
// class's label, ANNEE_SCOL the year's label (else ANNEE " - " ANNEE + 1),
// LANGUE the first language then "-" and the others present, ADRESSE street
// "," number... LIBCARTE, LIBELLE1, LIBELLE2 and the pictures give an empty
// text (the caller keeps their captions).
QString CardLabelValue(const QString &code, TEleve &eleve, const TCardPupilData &data,
                       const TCardSettings &settings);

// The text of the bar code: MATRICULE, else CTI_ID; in the standard layout
// (withQuioFallback) MATRICULE_QUIO when both are blank. Empty: no bar code.
QString CardBarcodeText(const TEleve &eleve, bool withQuioFallback);

// ---------------------------------------------------------------- log

// One printed card to write into its pupil's document log, named by
// identifier and year (the log is written after the print).
struct TCardLogEntry
{
    int eleveId = 0;
    int anneeScolaire = 0;

    bool operator==(const TCardLogEntry &) const = default;
};
using TCardLogEntries = std::vector<TCardLogEntry>;

// "Carte d'étudiant", a letter (type 1) without model, dated `when`.
void WriteCardLog(const TCardLogEntries &entries, TDateTime when);
