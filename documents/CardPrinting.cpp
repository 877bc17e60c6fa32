/*
 * Lays pupil cards out on a printer page in tenths of a millimetre and draws them one slot at a
 * time. ComposeCards drives the run: it reads the settings, sets paper and margins, opens the
 * document, works out the grid, loads the pupils' data, prepares photos and bar codes on several
 * threads, then draws every card from the calling thread. Vertical positions are negative going
 * down the page, so each helper subtracts offsets from y. The vectors of pupils, loaded data and
 * prepared pictures are matched by index alone, and must stay in step.
 */
#include "documents/CardPrinting.h"

#include "core/Database.h"
#include "core/base/TextRoutines.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/barcode/TBarcode2.h"

#include <QPainter>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <thread>

namespace {

// Letter paper, for the two Letter stocks.
QPageSize CardLetterPaper()
{
    return QPageSize(QPageSize::Letter);
}

// The page of a card printer: the card itself, upright (landscape turns it).
QPageSize CardPrinterPaper(int widthTenths, int heightTenths)
{
    // Sizes arrive in tenths of a millimetre and leave in millimetres, shorter side first: 860 by
    // 540 gives a page 54 wide and 86 high. The floor of 1 keeps both sides above zero for a card
    // without size.
    const double w = std::max(1, std::min(widthTenths, heightTenths)) / 10.0;
    const double h = std::max(1, std::max(widthTenths, heightTenths)) / 10.0;
    return QPageSize(QSizeF(w, h), QPageSize::Millimeter, QStringLiteral("Carte"), QPageSize::ExactMatch);
}

// The page printer's settings a layout changes, given back afterwards: the
// preview's printer serves the letters too.
struct TCardPrinterState
{
    // Copies the settings, so it must be built before the first change to the printer. It holds
    // the printer by reference and must not outlive it.
    explicit TCardPrinterState(TPagePrinter &prn)
        : prn(prn), orientation(prn.Orientation()), paper(prn.PaperSize()), left(prn.MarginLeft()),
          top(prn.MarginTop()), right(prn.MarginRight()), bottom(prn.MarginBottom())
    {
    }
    // Runs when the owning scope ends, by return or by exception, so a failed print gives the
    // settings back too.
    ~TCardPrinterState()
    {
        prn.SetOrientation(orientation);
        prn.SetPaperSize(paper);
        prn.SetMarginLeft(left);
        prn.SetMarginTop(top);
        prn.SetMarginRight(right);
        prn.SetMarginBottom(bottom);
    }
    TPagePrinter &prn;
    TPrnOrientation orientation;
    QPageSize paper;
    double left, top, right, bottom;
};

// Positions are counted from the page's origin, not from the card's slot, so it suits layouts with
// one card low on the page: the last line starts at -1480, while the letter stocks have top
// margins of 2140 or more.
void CardPrintLetter(TPrnCanvas &canvas, const TCardSettings &s, const QImage &logo)
{
    if (!logo.isNull())
        canvas.StretchDraw(89, -109, 350, -449, logo);
    QFont arial(QStringLiteral("Arial"));
    canvas.FontColour = Qt::black;
    arial.setBold(true);
    canvas.SetFont(arial);
    canvas.SetFontHeight(37);
    canvas.TextOut(360, -109, s.nomEcole);
    arial.setBold(false);
    canvas.SetFont(arial);
    canvas.SetFontHeight(33);
    QString street = s.adresseEcole.trimmed();
    if (!IsBlank(s.numeroEcole))
        street += QLatin1Char(' ') + s.numeroEcole.trimmed();
    canvas.TextOut(360, -159, street);
    // The outer trim removes the joining space when the postcode or the town is missing.
    canvas.TextOut(360, -209, QString(s.codePostalEcole.trimmed() + QLatin1Char(' ') + s.localiteEcole.trimmed()).trimmed());
    if (!IsBlank(s.telephoneEcole))
        canvas.TextOut(360, -259, QStringLiteral("Tél. : ") + s.telephoneEcole.trimmed());
    canvas.SetFont(arial);
    canvas.SetFontHeight(40);
    const struct
    {
        int x, y;
        const char *text;
    } lines[] = {
        {300, -900, "Cher(s) parent(s),"},
        {300, -1020, "Nous vous prions de trouver ci-joint la carte d’étudiant de votre enfant."},
        {100, -1080,
         "Nous vous demandons de bien vouloir nous signaler toute information mentionnée sur cette carte qui ne "
         "serait pas"},
        {100, -1140, "conforme à la réalité."},
        {100, -1220,
         "A cet égard, nous vous recommandons d’être particulièrement attentifs à l’autorisation ou non "
         "autorisation de sortie"},
        {100, -1280, "pendant le temps de midi."},
        {100, -1340, "Le cas échéant, ne manquez de nous faire part de toute remarque éventuelle"},
        {300, -1420,
         "Nous vous remercions de la confiance que vous nous avez accordée ainsi que de votre collaboration"},
        {100, -1480,
         "et vous prions d’agréer, Madame, Monsieur, Chers Parents, l’expression de notre dévouement"},
    };
    // The literals hold accents and typographic apostrophes, hence the explicit UTF-8 decoding.
    for (const auto &line : lines)
        canvas.TextOut(line.x, line.y, QString::fromUtf8(line.text));
}

} // namespace

// Three mock-up pixels make one millimetre, so 3 pixels give 10 tenths and 100 give 333. Each
// value is rounded on its own: a sum of converted parts can differ slightly from the converted
// sum.
int CardPixelsToTenths(int pixels)
{
    return int(std::lround(pixels * 10.0 / 3.0));
}

// Margins and gaps are in tenths of a millimetre. Stocks with pre-cut cards set their own columns
// and rows; where columns are left unset, ComposeCards computes the grid from the paper.
TCardPageLayout CardPageLayout(TCardStock stock, int formatCarte)
{
    TCardPageLayout l;
    switch (stock) {
    case TCardStock::Standard:
        // On a card printer the page is a single card, so the margins drop to 1 mm and no cutting
        // frame is wanted. On A4 they are 10 mm and each card gets its frame.
        if (formatCarte == 1) {
            l.orientation = poLandscape;
            l.marginLeft = l.marginTop = l.marginRight = l.marginBottom = 10;
        } else {
            l.marginLeft = l.marginTop = l.marginRight = l.marginBottom = 100;
            l.cutLine = true;
        }
        l.quioMatriculeFallback = true;
        // Returning here skips the forced exit colour below, so for the standard stock the request
        // decides it.
        return l;
    case TCardStock::DocuCard:
        l.marginLeft = 620, l.marginTop = 2240, l.marginRight = 620, l.marginBottom = 200;
        l.letter = true;
        break;
    case TCardStock::MembershipCard:
        l.marginLeft = 630, l.marginTop = 2140, l.marginRight = 620, l.marginBottom = 204;
        l.letter = true;
        break;
    case TCardStock::Letter6:
        l.marginLeft = 190, l.marginTop = 190, l.marginRight = 190, l.marginBottom = 170;
        l.columns = 2, l.rows = 3, l.gapX = 60, l.gapY = 400;
        break;
    case TCardStock::Letter8:
        l.marginLeft = 150, l.marginTop = 290, l.marginRight = 150, l.marginBottom = 290;
        l.columns = 2, l.rows = 4, l.gapX = 70, l.gapY = 80;
        break;
    case TCardStock::PremiumA4:
        l.marginLeft = 190, l.marginTop = 200, l.marginRight = 150, l.marginBottom = 270;
        l.columns = 2, l.rows = 4, l.gapX = 100, l.gapY = 80;
        break;
    }
    l.alwaysColourExit = true;
    return l;
}

// Fits as many cards as the space allows, then spreads the remainder into the gaps. With 1900 by
// 2770 printable and a card of 860 by 540: 1900 / 885 gives 2 columns and a gap of 180 - 10 = 170;
// 2770 / 565 gives 4 rows and a gap of 610 / 3, cut to 203, less 5 = 198.
TCardGrid ComputeCardGrid(int printableWidth, int printableHeight, int cardWidth, int cardHeight)
{
    // One column or row still divides by 1 (the gap may then be negative).
    auto fit = [](int printable, int card, int spacing, int shrink, int &count, int &gap) {
        // Counting each card with its spacing keeps the gap at 15 or more across and 20 or more
        // down once there are at least two cards. A card larger than the space still counts as
        // one.
        count = std::max(1, int(std::trunc(double(printable) / double(card + spacing))));
        const int divisor = count > 1 ? count - 1 : 1;
        gap = int(std::trunc(double(printable - count * card) / double(divisor))) - shrink;
    };
    TCardGrid g;
    fit(printableWidth, cardWidth, 25, 10, g.columns, g.gapX);
    fit(printableHeight, cardHeight, 25, 5, g.rows, g.gapY);
    return g;
}

namespace {

// The lines of a text too long for `room` at the smallest size: broken where
// a line may break (spaces, hyphens), a piece still too wide between
// characters.
QStringList CardTextLines(const TPrnCanvas &canvas, const QString &text, int room)
{
    QStringList lines;
    QString line;
    auto flush = [&] {
        // What is left once whole lines of characters are taken off.
        while (line.trimmed().size() > 1 && canvas.TextWidth(line.trimmed()) > room) {
            const QString piece = line.trimmed();
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, piece);
            // The first grapheme is accepted without measuring, so every pass takes something off
            // and the loop ends even when the room is narrower than one character. Cutting at
            // graphemes keeps a letter and its combining accent together.
            qsizetype fits = graphemes.toNextBoundary();
            for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
                if (canvas.TextWidth(piece.left(end)) > room)
                    break;
                fits = end;
            }
            lines << piece.left(fits);
            line = piece.mid(fits);
        }
    };
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    for (qsizetype to = breaks.toNextBoundary(); to > 0; to = breaks.toNextBoundary()) {
        const QString piece = text.mid(from, to - from);
        from = to;
        // The comparison is made on trimmed text, so a space at the end of a line cannot push a
        // word to the next one. "Jean-Baptiste Dupont" can break after the hyphen or after the
        // space.
        if (!line.trimmed().isEmpty() && canvas.TextWidth(QString(line + piece).trimmed()) > room) {
            lines << line.trimmed();
            line.clear();
        }
        line += piece;
        flush();
    }
    if (!line.trimmed().isEmpty())
        lines << line.trimmed();
    return lines;
}

} // namespace

// A cardWidth of zero or less turns fitting off: the text is drawn once at its full size, whatever
// its length.
void PrintCardText(TPrnCanvas &canvas, int x, int y, const TCardPrintComponent &component, const QString &text,
                   int colour, int cardWidth)
{
    canvas.SetFont(component.font);
    canvas.FontColour = CardColour(colour);
    int height = CardPixelsToTenths(component.fontPixelHeight);
    canvas.SetFontHeight(height);
    const int left = CardPixelsToTenths(component.pixels.left());
    const int top = y - CardPixelsToTenths(component.pixels.top());
    if (cardWidth <= 0) {
        canvas.TextOut(x + left, top, text);
        return;
    }
    // A long name is never cut at the card's edge: it shrinks to a size
    // still read at arm's length, then goes on over more lines.
    // On a card printer the page is the card itself, whose printable area
    // ends before the card's right edge.
    const int room =
        std::max(1, std::min(cardWidth - left, int(std::floor(canvas.RoomToRightEdge(x + left) + 1e-6))));
    // A font already below the smallest size keeps its own height instead of being enlarged to it.
    const int smallest = std::min(height, kCardSmallestTextTenths);
    // Shrinks by a tenth of a millimetre at a time and stops at the first height that fits, so the
    // text stays as large as the room permits.
    while (height > smallest && canvas.TextWidth(text) > room)
        canvas.SetFontHeight(--height);
    if (height <= 0 || canvas.TextWidth(text) <= room) {
        canvas.TextOut(x + left, top, text, room);
        return;
    }
    const QStringList lines = CardTextLines(canvas, text, room);
    // Further lines go downwards from the component's top, one font height apart; nothing here
    // limits them to the bottom of the card.
    for (qsizetype i = 0; i < lines.size(); ++i)
        canvas.TextOut(x + left, top - int(i) * height, lines[i], room);
}

void PrintCardImage(TPrnCanvas &canvas, int x, int y, const TCardPrintComponent &component, const QImage &picture)
{
    const int left = x + CardPixelsToTenths(component.pixels.left());
    const int top = y - CardPixelsToTenths(component.pixels.top());
    canvas.StretchDraw(left, top, left + CardPixelsToTenths(component.pixels.width()),
                       top - CardPixelsToTenths(component.pixels.height()), picture);
}

// Works on the shared bar code component, whose text, position, angle and height stay as set here
// after the call.
bool DrawCardBarcode(QImage &picture, const QString &text, int module)
{
    return DrawCardBarcodeWith(ComposantModule().Barcode(), picture, text, module);
}

// Returns false with a white picture when there is no text or the text cannot be encoded. A module
// of zero or less keeps the width the bar code already has.
bool DrawCardBarcodeWith(TBarcode &barcode, QImage &picture, const QString &text, int module)
{
    picture.fill(Qt::white);
    if (text.isEmpty() || picture.isNull())
        return false;
    barcode.SetText(text);
    barcode.SetLeft(0);
    barcode.SetTop(0);
    barcode.SetAngle(0);
    if (module > 0)
        barcode.SetModul(module);
    barcode.SetHeight(picture.height());
    try {
        // The painter lives inside the try block, so it has finished with the picture before the
        // handler fills it again and wipes a partly drawn code.
        QPainter painter(&picture);
        barcode.DrawBarcode(painter);
    } catch (const EBarcodeError &) {
        picture.fill(Qt::white);
        return false;
    }
    return true;
}

namespace {

// A card's pictures: the decoded photo and the drawn bar code (null when
// there is none to print).
struct TCardPictures
{
    QImage photo;
    QImage barcode;
};

// Decoding the photos and drawing the bar codes is most of a card's cost:
// it runs on a few threads, each with its own copy of the bar code settings.
std::vector<TCardPictures> PrepareCardPictures(const std::vector<TEleve *> &pupils,
                                               const std::vector<TCardPupilData> &data, bool withPhotos,
                                               QSize barcodeSize, bool quioFallback)
{
    std::vector<TCardPictures> pictures(pupils.size());
    std::vector<QString> codes(pupils.size());
    // The codes are read from the pupils here, before any thread starts, so the workers never
    // touch the pupil objects. An empty size, meaning no bar code on the card, leaves all codes
    // empty.
    if (!barcodeSize.isEmpty())
        for (size_t i = 0; i < pupils.size(); ++i)
            codes[i] = CardBarcodeText(*pupils[i], quioFallback);
    TBarcode &shared = ComposantModule().Barcode();
    shared.SetModul(1);
    const TBarcode settings = shared;
    // Handles the pupils from `from` up to but excluding `to`. Each call writes only its own
    // elements of a vector sized beforehand, so no lock is needed. A photo that cannot be decoded
    // stays null and is not printed.
    auto prepare = [&](size_t from, size_t to) {
        TBarcode barcode = settings;
        for (size_t i = from; i < to; ++i) {
            if (withPhotos && !data[i].photo.isEmpty())
                pictures[i].photo.loadFromData(data[i].photo);
            if (codes[i].isEmpty())
                continue;
            QImage bar(barcodeSize, QImage::Format_RGB32);
            if (DrawCardBarcodeWith(barcode, bar, codes[i], 1))
                pictures[i].barcode = bar;
        }
    };
    constexpr size_t kCardsPerThread = 32;
    // One thread per 32 cards or part of it, at most 8 and no more than the processor reports; a
    // report of 0 counts as 1. With 100 pupils and enough cores that is 4 threads of 25, the
    // calling thread taking the first slice.
    const size_t threads = std::min<size_t>({std::max(1u, std::thread::hardware_concurrency()), 8,
                                             (pupils.size() + kCardsPerThread - 1) / kCardsPerThread});
    if (threads <= 1) {
        prepare(0, pupils.size());
        return pictures;
    }
    std::vector<std::thread> pool;
    const size_t slice = (pupils.size() + threads - 1) / threads;
    for (size_t from = slice; from < pupils.size(); from += slice)
        pool.emplace_back(prepare, from, std::min(pupils.size(), from + slice));
    prepare(0, std::min(pupils.size(), slice));
    // The workers hold references to this function's locals, so all must be joined before it
    // returns.
    for (std::thread &t : pool)
        t.join();
    return pictures;
}

} // namespace

TCardLogEntries ComposeCards(TPagePrinter &prn, const TCardPrintModel &card, TEcole &ecole,
                             const TCardPrintRequest &request)
{
    const TCardSettings settings = ReadCardSettings(*DataModule1->DBItm);
    const TCardPageLayout layout = CardPageLayout(request.stock, settings.formatCarte);
    const int W = CardPixelsToTenths(card.widthPixels);
    const int H = CardPixelsToTenths(card.heightPixels);

    TCardPrinterState restore(prn);
    prn.SetTitle(QStringLiteral("Carte d'étudiant"));
    prn.SetOrientation(layout.orientation);
    if (request.stock == TCardStock::Letter6 || request.stock == TCardStock::Letter8)
        prn.SetPaperSize(CardLetterPaper());
    else if (request.stock == TCardStock::Standard && settings.formatCarte == 1)
        prn.SetPaperSize(CardPrinterPaper(W, H));
    else
        prn.SetPaperSize(QPageSize(QPageSize::A4));
    // The printer takes its margins in inches: 100 tenths of a millimetre become 100 / 254, about
    // 0.39.
    prn.SetMarginLeft(layout.marginLeft / 254.0);
    prn.SetMarginTop(layout.marginTop / 254.0);
    prn.SetMarginRight(layout.marginRight / 254.0);
    prn.SetMarginBottom(layout.marginBottom / 254.0);

    prn.BeginDoc();
    TPrnCanvas &canvas = prn.Canvas();
    canvas.SetTenthMillimetreMapping();
    // Margins count from the paper's edge but drawing starts at the printable area, so the
    // printer's offset is taken off. A margin of 100 with an offset of 0.1 inch gives 75.
    const int x0 = int(std::lround((prn.MarginLeft() - prn.PhysicalOffsetX()) * 254));
    const int y0 = int(std::lround((prn.MarginTop() - prn.PhysicalOffsetY()) * 254));

    TCardGrid grid;
    if (layout.columns > 0) {
        grid = {layout.columns, layout.rows, layout.gapX, layout.gapY};
    } else {
        QSizeF paper = prn.PaperSize().size(QPageSize::Millimeter) * 10.0;
        // The paper size is held upright, so its sides are swapped to match a landscape page.
        if (layout.orientation == poLandscape)
            paper.transpose();
        grid = ComputeCardGrid(int(std::lround(paper.width())) - layout.marginLeft - layout.marginRight,
                               int(std::lround(paper.height())) - layout.marginTop - layout.marginBottom, W, H);
    }

    // The pupils of the list, and what the year's objects do not hold.
    std::vector<TEleve *> pupils;
    std::vector<int> ids;
    for (const QString &text : request.eleveIds) {
        bool ok = false;
        const int id = text.trimmed().toInt(&ok);
        TEleve *eleve = ok ? ecole.GetEleveById(id) : nullptr;
        // Text that is not a number and pupils the school does not know are skipped in both lists
        // at once, keeping their indexes equal. An identifier given twice prints two cards.
        if (!eleve)
            continue;
        pupils.push_back(eleve);
        ids.push_back(id);
    }
    bool withPhotos = false;
    const TCardPrintComponent *barcodeComponent = nullptr;
    for (const TCardPrintComponent &c : card.components) {
        withPhotos = withPhotos || c.code == QLatin1String("PHOTO");
        if (c.code == QLatin1String("CODEBAR"))
            barcodeComponent = &c;
    }
    const std::vector<TCardPupilData> data = LoadCardPupilData(*DataModule1->DBItm, ids, withPhotos);
    const bool colourExit = layout.alwaysColourExit || request.colourExit;
    // Bar codes are drawn at the component's pixel size and stretched to its printed size later.
    const std::vector<TCardPictures> pictures =
        PrepareCardPictures(pupils, data, withPhotos, barcodeComponent ? barcodeComponent->pixels.size() : QSize(),
                            layout.quioMatriculeFallback);

    TCardLogEntries entries;
    const int perPage = grid.columns * grid.rows;
    for (size_t n = 0; n < pupils.size(); ++n) {
        // Slots fill row by row. With 2 columns and 4 rows, the pupil at index 5 takes the second
        // column of the third row, and index 8 opens a new page at slot 0.
        const int slot = int(n % size_t(perPage));
        if (n > 0 && slot == 0) {
            prn.NewPage();
            // The mapping is set again for each new page, since all positions below are in tenths
            // of a millimetre.
            canvas.SetTenthMillimetreMapping();
        }
        TEleve &eleve = *pupils[n];
        const TCardPupilData &pupil = data[n];
        const int x = x0 + (slot % grid.columns) * (grid.gapX + W);
        const int y = -(y0 + (slot / grid.columns) * (grid.gapY + H));
        if (layout.letter && settings.lettreXerox)
            CardPrintLetter(canvas, settings, request.logo);
        // Drawn before the components, so a picture reaching the card's edge paints over the
        // frame.
        if (layout.cutLine) {
            canvas.PenColour = Qt::black;
            canvas.Rectangle(x, y, x + W, y - H);
        }
        for (const TCardPrintComponent &c : card.components) {
            // A picture component that is neither the background nor the photo is drawn as the bar
            // code. A missing picture leaves its place untouched.
            if (c.picture) {
                if (c.code == QLatin1String("BACKGROUND")) {
                    if (!card.background.isNull())
                        PrintCardImage(canvas, x, y, c, card.background);
                } else if (c.code == QLatin1String("PHOTO")) {
                    if (!pictures[n].photo.isNull())
                        PrintCardImage(canvas, x, y, c, pictures[n].photo);
                } else if (!pictures[n].barcode.isNull()) {
                    PrintCardImage(canvas, x, y, c, pictures[n].barcode);
                }
                continue;
            }
            // These three captions belong to the layout, and CardLabelValue returns nothing for
            // them.
            const bool fixedCaption = c.code == QLatin1String("LIBCARTE") || c.code == QLatin1String("LIBELLE1") ||
                                      c.code == QLatin1String("LIBELLE2");
            const QString text = fixedCaption ? c.caption : CardLabelValue(c.code, eleve, pupil, settings);
            if (IsBlank(text))
                continue;
            // Only the exit text can change colour by pupil: kind 1 prints green whatever colour
            // the layout holds. Other labels keep their own.
            const int colour =
                c.code == QLatin1String("SORTIE") && colourExit ? CardExitColour(pupil.exitKind) : c.colour;
            PrintCardText(canvas, x, y, c, text, colour, W);
        }
        if (request.log)
            entries.push_back({eleve.ELEVE_ID, eleve.AnneeScolaire});
    }
    prn.EndDoc();
    return entries;
}
