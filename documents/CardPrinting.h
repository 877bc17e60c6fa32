#pragma once

#include "documents/CardModel.h"
#include "platform/report/PagePrinter.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

class TBarcode;
class TEcole;

// The student cards on the page printer, in tenths of a millimetre with y
// upwards: the standard layout (A4 sheet or card printer) and the five card
// stocks. The card is what its mock-up shows (TCardPrintModel, read from
// the controls by TCarte), so an unsaved design prints as it is seen.

// A mock-up pixel (three a millimetre) in tenths of a millimetre.
int CardPixelsToTenths(int pixels);

enum class TCardStock {
    Standard,       // FRMT_CARTE 1: card printer, else A4 sheet
    DocuCard,       // Xerox DocuCard, one card a page
    MembershipCard, // Xerox Membership Card, one card a page
    Letter6,        // Letter, 2 x 3 cards
    Letter8,        // Letter, 2 x 4 cards
    PremiumA4,      // Xerox Premium NeverTear A4, 2 x 4 cards
};

// A stock's page: margins in tenths of a millimetre; a fixed grid, or 0
// columns when the grid follows from the page and the card.
struct TCardPageLayout
{
    TPrnOrientation orientation = poPortrait;
    int marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    int columns = 0, rows = 0; // fixed grid; 0: computed
    int gapX = 0, gapY = 0;    // fixed grid's gaps
    bool cutLine = false;      // the card's frame drawn before it
    bool alwaysColourExit = false;
    bool quioMatriculeFallback = false; // bar code of MATRICULE_QUIO when both others are blank
    bool letter = false;                // the parents' letter above the card (XEROX_PERS)

    bool operator==(const TCardPageLayout &) const = default;
};
TCardPageLayout CardPageLayout(TCardStock stock, int formatCarte);

// Columns and rows of cards of W x H tenths on a printable area, and the
// gaps between them.
struct TCardGrid
{
    int columns = 1, rows = 1;
    int gapX = 0, gapY = 0;

    bool operator==(const TCardGrid &) const = default;
};
TCardGrid ComputeCardGrid(int printableWidth, int printableHeight, int cardWidth, int cardHeight);

// One visible component of the mock-up, as the print reads it back.
struct TCardPrintComponent
{
    QString code;
    bool picture = false;
    QRect pixels;            // left, top, width, height on the card panel
    QFont font;              // labels: family, style; its pixel size is the screen height
    int fontPixelHeight = 0; // labels: the character height on screen, in pixels
    int colour = 0;          // labels: 0x00BBGGRR
    QString caption;         // labels: the current caption (LIBCARTE, LIBELLE1, LIBELLE2 print it)
};

struct TCardPrintModel
{
    int widthPixels = 0, heightPixels = 0; // the card panel
    std::vector<TCardPrintComponent> components; // visible ones, registration order
    QImage background;
};

struct TCardPrintRequest
{
    TCardStock stock = TCardStock::Standard;
    QStringList eleveIds; // ELEVE_ID as text, one card each, in order
    bool log = false;     // return a log entry per printed card
    bool colourExit = false; // standard layout: COL_SORTIE
    QImage logo;          // the one-card stocks' letter
};

// Composes the cards on `prn` (document titled "Carte d'étudiant", begun
// and ended here) and returns one entry per printed card when asked to log.
// Pupils not found in the year are skipped.
TCardLogEntries ComposeCards(TPagePrinter &prn, const TCardPrintModel &card, TEcole &ecole,
                             const TCardPrintRequest &request);

// The smallest cell height a card's text shrinks to, in tenths of a
// millimetre (about 6 points).
constexpr int kCardSmallestTextTenths = 26;

// One component of one card at the card's corner (x, y) in tenths, y upwards.
// When the card's width (tenths) is given, a text too long for the room to
// the card's right edge (or the printable area's, when nearer) shrinks down
// to kCardSmallestTextTenths, then wraps onto lines under it; it never runs
// past the edge.
void PrintCardText(TPrnCanvas &canvas, int x, int y, const TCardPrintComponent &component, const QString &text,
                   int colour, int cardWidth = 0);
void PrintCardImage(TPrnCanvas &canvas, int x, int y, const TCardPrintComponent &component, const QImage &picture);

// The bar code of `text` drawn with the program's bar code (Codabar) into a
// white picture of `size`, module width `module` (0: as last set), from the
// top-left corner. False, the picture white, when the text cannot be coded.
bool DrawCardBarcode(QImage &picture, const QString &text, int module);
// The same with bar code settings of the caller's (a copy of the program's).
bool DrawCardBarcodeWith(TBarcode &barcode, QImage &picture, const QString &text, int module);
