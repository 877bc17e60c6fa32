/*
 * Builds a student card as a mock-up of Qt widgets from database rows, lets a designer change it
 * and hands the result to printing. The constructor loads the card's row, then the component rows,
 * and registers a picture or a label for those found. From then on the widgets hold the layout:
 * positions are converted to millimetres on reading, while a label's point size, colour value and
 * zone length travel as dynamic properties. Save and PrintModel read the controls back, so an edit
 * must reach the widget to be saved or printed.
 */
#include "documents/ui/Class_Carte.h"

#include "core/Database.h"
#include "core/GridCodes.h"
#include "core/base/Messages.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "platform/barcode/TBarcode2.h"
#include "platform/report/ReportFonts.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace {

// What a label keeps beside its QLabel: the row's size in points, colour
// value and zone length.
const char *const kCardPointSize = "quioCardPointSize";
const char *const kCardColour = "quioCardColour";
const char *const kCardBdLong = "quioCardBdLong";
// Digits drawn in the mock-up's barcode; Print draws them again after composing.
const QString kCardSample = QStringLiteral("0123467");

// Points at the screen's 96 pixels an inch, rounded as the card's mock-up
// always sized its fonts.
int CardPointsToPixels(int points)
{
    // Adding 36, half of 72, before the integer division rounds to the nearest pixel: 8 points
    // give 804 / 72 = 11, 10 points give 996 / 72 = 13.
    return (points * 96 + 36) / 72;
}

QColor CardSilver()
{
    return QColor(192, 192, 192);
}

} // namespace

// ---------------------------------------------------------------- picture

TCardPicture::TCardPicture(QWidget *parent) : QWidget(parent)
{
    // Mouse events pass through to the card panel beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TCardPicture::SetPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void TCardPicture::paintEvent(QPaintEvent *)
{
    // Without a picture nothing is painted, and what lies beneath shows through.
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), m_picture);
}

int CardLabelPointSize(const QLabel *label)
{
    // A label without the property also gives 0, since an invalid QVariant converts to 0.
    return label ? label->property(kCardPointSize).toInt() : 0;
}

// ---------------------------------------------------------------- card

TCarte::TCarte(QWidget *host, int left, int top, const QImage &photo, const QImage &background, bool fondamental)
    : Fondamental(fondamental), PhotoBitmap(photo), BackgroundBitmap(background)
{
    TInfoComposant card;
    LoadComponent(QStringLiteral("CARTE"), card);
    // The text "-1" marks a row that was not found. CardPanel and Border then stay null and Count
    // stays 0, so the index checks turn later edits away.
    if (card.Libelle == QLatin1String("-1")) {
        IsValid = false;
        ShowError(QStringLiteral("Impossible de créer la carte d'étudiant."));
        return;
    }
    CardWidth = card.Largeur;
    CardHeight = card.Hauteur;
    Affiche.cardWidth = CardWidth;
    Affiche.cardHeight = CardHeight;
    ReadCardSettingsShown(*DataModule1->DBItm, Affiche);
    CardPanel = new QFrame(host);
    CardPanel->setFrameShape(QFrame::NoFrame);
    CardPanel->setGeometry(left, top, CardWidth * Zoom, CardHeight * Zoom);
    CardPanel->setAutoFillBackground(true);
    QPalette white = CardPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    CardPanel->setPalette(white);
    IsValid = true;

    // The cut line, under every component.
    Border = new QFrame(CardPanel);
    Border->setFrameShape(QFrame::Box);
    Border->setLineWidth(2);
    Border->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pen = Border->palette();
    pen.setColor(QPalette::WindowText, Qt::black);
    Border->setPalette(pen);
    Border->setGeometry(CardPanel->rect());

    for (const QString &code : CardComponentCodes()) {
        TInfoComposant info;
        LoadComponent(code, info);
        if (info.Libelle == QLatin1String("-1"))
            continue;
        // Only components found for this level enter Affiche and the mock-up; for a skipped one
        // IndexOf gives -1.
        Affiche.components.push_back({code, info});
        if (code == QLatin1String("BACKGROUND")) {
            BackgroundImage = AddPicture(info, code, BackgroundBitmap);
        } else if (code == QLatin1String("CODEBAR")) {
            // Starts with no picture because the sample is drawn to the control's size, which
            // AddPicture sets first.
            BarcodeImage = AddPicture(info, code, QImage());
            DrawBarcodeSample(BarcodeImage, kCardSample, 1);
        } else if (code == QLatin1String("PHOTO")) {
            PhotoImage = AddPicture(info, code, PhotoBitmap);
            // Width over height: a photo of 300 by 400 pixels gives 0.75. Without a photo the
            // ratio stays 0.
            if (!PhotoBitmap.isNull() && PhotoBitmap.height() > 0)
                PhotoRatio = double(PhotoBitmap.width()) / double(PhotoBitmap.height());
        } else {
            AddLabel(info, code);
        }
    }
    Modified = false;
    SchoolName = ReadCardSettings(*DataModule1->DBItm).nomEcole;
    // A host already on screen does not show children added to it later.
    CardPanel->show();
}

void TCarte::LoadComponent(const QString &code, TInfoComposant &info)
{
    info = LoadCardComponent(*DataModule1->DBItm, CardLayoutFlag(Fondamental), code);
}

void TCarte::Register(const TInfoComposant &info, const QString &code, QWidget *control)
{
    // Once the fixed array is full, a further component is not registered and no index reaches it.
    if (Count >= kCardComponentCount)
        return;
    TCompoCarte &c = Components[size_t(Count++)];
    c.Libelle = info.Libelle;
    c.Code = code;
    c.IsCustom = info.IsCustom;
    c.Control = control;
}

TCardPicture *TCarte::AddPicture(const TInfoComposant &info, const QString &code, const QImage &picture)
{
    auto *image = new TCardPicture(CardPanel);
    image->setGeometry(0, 0, 50, 20);
    Register(info, code, image);
    image->setGeometry(info.PosX * Zoom, info.PosY * Zoom, info.Largeur * Zoom, info.Hauteur * Zoom);
    image->SetPicture(picture);
    // Set explicitly in both cases: Qt keeps an explicitly hidden child hidden when the
    // constructor shows CardPanel at its end.
    image->setVisible(info.Visible);
    return image;
}

QLabel *TCarte::AddLabel(const TInfoComposant &info, const QString &code)
{
    auto *label = new QLabel(CardPanel);
    label->setTextFormat(Qt::PlainText);
    label->setMargin(0);
    label->setIndent(0);
    label->setWordWrap(false);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The printed card's Tahoma, wherever the machine keeps it (or not).
    QFont font = ReportFont(QFont(QStringLiteral("Tahoma")));
    // Set in pixels because PrintModel reads pixelSize(), which is -1 for a font sized in points.
    font.setPixelSize(CardPointsToPixels(info.FontSize));
    font.setBold(info.FontStyle & kCardFontBold);
    font.setItalic(info.FontStyle & kCardFontItalic);
    font.setUnderline(info.FontStyle & kCardFontUnderline);
    label->setFont(font);
    // Pixels cannot be turned back into the exact points: 10 points become 13 pixels, which would
    // be 9.75 points. The row's own values are therefore kept on the label for reading back.
    label->setProperty(kCardPointSize, info.FontSize);
    label->setProperty(kCardColour, info.FontColor);
    label->setProperty(kCardBdLong, info.BdLong);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, CardColour(info.FontColor));
    palette.setColor(QPalette::Window, CardSilver());
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    // A caption of at most BdLong characters is padded to BdLong + 1: with BdLong 10, three
    // letters get eight spaces, while a caption of 11 stays as it is.
    QString caption = info.IsCustom ? info.CustomLibelle : info.Libelle;
    // The silver zone shows the room kept for the value.
    if (caption.size() <= info.BdLong)
        caption = caption.leftJustified(info.BdLong + 1, QLatin1Char(' '));
    label->setText(caption);
    label->move(info.PosX * Zoom, info.PosY * Zoom);
    FitLabel(label);
    Register(info, code, label);
    label->setVisible(info.Visible);
    return label;
}

void TCarte::FitLabel(QLabel *label) const
{
    // No layout manager sizes the labels, so this must run after a change of text or font;
    // GetComponentInfo derives MaxX from the resulting width. Trailing spaces count, and an empty
    // text still gets one pixel.
    const QFontMetrics metrics(label->font());
    label->resize(std::max(1, metrics.horizontalAdvance(label->text())), metrics.height());
}

bool TCarte::IsPicture(int index) const
{
    // The casts to QLabel elsewhere rest on this answer. An index out of range also gives false,
    // so a caller must check the range before taking false to mean a label.
    return index >= 0 && index < Count && IsCardPictureCode(Components[size_t(index)].Code);
}

int TCarte::Mm(int pixels) const
{
    // Rounds to the nearest millimetre: 50 pixels / 3 = 16.67 gives 17. Fitted labels are rarely a
    // multiple of Zoom wide, so their width is read back approximately.
    return int(std::lround(double(pixels) / Zoom));
}

void TCarte::ListComponents(QStringList &list) const
{
    for (int i = 0; i < Count; ++i)
        list << Components[size_t(i)].Libelle;
}

int TCarte::IndexOf(const QString &code) const
{
    for (int i = 0; i < Count; ++i)
        if (Components[size_t(i)].Code == code)
            return i;
    return -1;
}

void TCarte::GetComponentInfo(int index, TInfoComposant &info) const
{
    // Reset first, so an index out of range leaves default values and not the caller's old ones.
    info = TInfoComposant();
    if (index < 0 || index >= Count)
        return;
    const TCompoCarte &c = Components[size_t(index)];
    const QWidget *w = c.Control;
    info.Libelle = c.Libelle;
    info.IsCustom = c.IsCustom;
    info.PosX = Mm(w->x());
    info.PosY = Mm(w->y());
    // isHidden() tells the component's own setting; isVisible() would also be false whenever the
    // host is off screen.
    info.Visible = !w->isHidden();
    // The furthest left edge that keeps the control on the card with 1 mm to spare: on a card 85
    // mm wide, a label of 60 pixels is 20 mm, so MaxX is 85 - 20 - 1 = 64. A control as wide as
    // the card gives -1.
    info.MaxX = CardWidth - Mm(w->width()) - 1;
    info.MaxY = CardHeight - Mm(w->height()) - 1;
    info.IgnoreRatio = c.Code == QLatin1String("BACKGROUND") || c.Code == QLatin1String("CODEBAR");
    if (IsPicture(index)) {
        info.Kind = 0;
        info.Largeur = Mm(w->width());
        info.Hauteur = Mm(w->height());
        // Here -1 marks a field that does not apply: the font size of a picture, the width and
        // height of a label.
        info.FontSize = -1;
        return;
    }
    const auto *label = static_cast<const QLabel *>(w);
    info.Kind = 1;
    info.Largeur = info.Hauteur = -1;
    info.FontSize = CardLabelPointSize(label);
    info.FontColor = label->property(kCardColour).toInt();
    const QFont &f = label->font();
    info.FontStyle = std::uint8_t((f.bold() ? kCardFontBold : 0) | (f.italic() ? kCardFontItalic : 0) |
                                  (f.underline() ? kCardFontUnderline : 0));
    info.BdLong = label->property(kCardBdLong).toInt();
    if (c.IsCustom)
        info.CustomLibelle = label->text();
}

void TCarte::SetCardHeight(int mm)
{
    if (!IsValid || mm == CardHeight)
        return;
    CardHeight = mm;
    CardPanel->resize(CardWidth * Zoom, CardHeight * Zoom);
    Border->setGeometry(CardPanel->rect());
    Modified = true;
}

void TCarte::SetCardWidth(int mm)
{
    if (!IsValid || mm == CardWidth)
        return;
    // Narrowing the card moves no component, so one may now stand beyond its MaxX; MoveComponent
    // and SetLabelFont both test for that.
    CardWidth = mm;
    CardPanel->resize(CardWidth * Zoom, CardHeight * Zoom);
    Border->setGeometry(CardPanel->rect());
    Modified = true;
}

void TCarte::SetComponentVisible(int index, bool shown)
{
    if (index < 0 || index >= Count)
        return;
    QWidget *w = Components[size_t(index)].Control;
    // The two values are opposites, so when they differ the component is already in the wanted
    // state: shown true with isHidden() false returns without marking the card modified.
    if (w->isHidden() != shown)
        return;
    w->setVisible(shown);
    Modified = true;
}

bool TCarte::MoveComponent(int index, int x, int y)
{
    if (index < 0 || index >= Count)
        return false;
    QWidget *w = Components[size_t(index)].Control;
    if (w->isHidden())
        return false;
    TInfoComposant info;
    GetComponentInfo(index, info);
    // Tests where the component stands now, not the x asked for. On an 85 mm card, a 20 mm label
    // at 70 mm exceeds its MaxX of 64 and goes to 64 * 3 = 192 pixels; the caller has to ask again
    // to move it.
    if (info.PosX > info.MaxX) {
        w->move(info.MaxX * Zoom, w->y());
        return false;
    }
    if (x != info.PosX || y != info.PosY)
        Modified = true;
    // The millimetres are taken as given; keeping them within MaxX and MaxY is left to the caller.
    w->move(x * Zoom, y * Zoom);
    return true;
}

void TCarte::ResizeImage(int index, int width, int height)
{
    // This also rejects an index out of range.
    if (!IsPicture(index))
        return;
    QWidget *w = Components[size_t(index)].Control;
    if (w->isHidden())
        return;
    w->resize(width * Zoom, height * Zoom);
    Modified = true;
}

void TCarte::SetLabelFont(int index, int size, std::uint8_t style, int colour)
{
    if (index < 0 || index >= Count || IsPicture(index))
        return;
    auto *label = static_cast<QLabel *>(Components[size_t(index)].Control);
    if (label->isHidden())
        return;
    const int oldSize = CardLabelPointSize(label);
    // Changes the font, the stored points and the label's size together, so a refused size is
    // undone by calling it again with the old one. QFont does not accept a pixel size of 0 or
    // less, hence the floor of one point.
    auto applySize = [this, label](int points) {
        QFont f = label->font();
        f.setPixelSize(CardPointsToPixels(std::max(1, points)));
        label->setFont(f);
        label->setProperty(kCardPointSize, points);
        FitLabel(label);
    };
    // The size must be applied before it can be tested, because MaxX depends on the label's width
    // at that size.
    applySize(size);
    TInfoComposant info;
    GetComponentInfo(index, info);
    if (info.PosX > info.MaxX)
        applySize(oldSize);
    if (size != oldSize)
        Modified = true;
    // Fetched again because the label now carries either the new size or the restored one, and the
    // style must be added to that.
    QFont f = label->font();
    const bool bold = style & kCardFontBold, italic = style & kCardFontItalic,
               underline = style & kCardFontUnderline;
    if (f.bold() != bold || f.italic() != italic || f.underline() != underline) {
        f.setBold(bold);
        f.setItalic(italic);
        f.setUnderline(underline);
        label->setFont(f);
        FitLabel(label);
        Modified = true;
    }
    if (label->property(kCardColour).toInt() != colour)
        Modified = true;
    // The property is what GetComponentInfo and PrintModel read, while the palette only colours
    // the mock-up, so both must be set.
    label->setProperty(kCardColour, colour);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, CardColour(colour));
    label->setPalette(palette);
}

void TCarte::SetCustomText(int index, const QString &text)
{
    if (index < 0 || index >= Count || IsPicture(index))
        return;
    auto *label = static_cast<QLabel *>(Components[size_t(index)].Control);
    if (label->text() == text)
        return;
    label->setText(text);
    FitLabel(label);
    Modified = true;
}

void TCarte::SetLabelsTransparent(bool transparent)
{
    // Without the fill, the background picture shows behind the text. The silver stays in the
    // palette and returns when the fill is turned on again.
    for (int i = 0; i < Count; ++i)
        if (!IsPicture(i))
            Components[size_t(i)].Control->setAutoFillBackground(!transparent);
}

void TCarte::ShowBorder(bool shown)
{
    if (Border)
        Border->setVisible(shown);
}

void TCarte::SetBackground(const QImage &picture)
{
    // Kept in two places: PrintModel takes BackgroundBitmap, while the mock-up paints the
    // control's own picture. BackgroundImage is null when the layout has no BACKGROUND component.
    BackgroundBitmap = picture;
    if (BackgroundImage)
        BackgroundImage->SetPicture(BackgroundBitmap);
}

bool TCarte::Save(const TCardSettingsChange &settings)
{
    std::vector<TCardComponentSave> rows;
    rows.reserve(size_t(Count));
    for (int i = 0; i < Count; ++i) {
        TCardComponentSave row;
        row.code = Components[size_t(i)].Code;
        // Hidden components are saved too, with Visible false.
        GetComponentInfo(i, row.info);
        rows.push_back(std::move(row));
    }
    SaveCardLayout(*DataModule1->DBItm, CardLayoutFlag(Fondamental), CardWidth, CardHeight, rows, settings, Affiche);
    Modified = false;
    return true;
}

void TCarte::ShowStudent(TEleve &eleve, bool colourExit)
{
    const TCardSettings settings = ReadCardSettings(*DataModule1->DBItm);
    const TCardPupilData data = LoadCardPupilData(*DataModule1->DBItm, {eleve.ELEVE_ID}, false).front();
    for (int i = 0; i < Count; ++i) {
        const TCompoCarte &c = Components[size_t(i)];
        if (IsPicture(i))
            continue;
        // These four address labels are filled even while hidden; other hidden labels keep the
        // text they had.
        const bool address = c.Code == QLatin1String("ADRESSE") || c.Code == QLatin1String("CP") ||
                             c.Code == QLatin1String("LOCALITE") || c.Code == QLatin1String("RESPONSABL");
        if (c.Control->isHidden() && !address)
            continue;
        // These labels keep the caption they already show, as it does not depend on the pupil.
        if (c.Code == QLatin1String("LIBCARTE") || c.Code == QLatin1String("LIBELLE1") ||
            c.Code == QLatin1String("LIBELLE2"))
            continue;
        auto *label = static_cast<QLabel *>(c.Control);
        QString value;
        // Without a class object, the label is derived from the class code of the pupil's studies.
        if (c.Code == QLatin1String("CLASSE"))
            value = eleve.Classe ? eleve.Classe->GetLibelle() : GridCodeToYearLabel(eleve.GetEtude().CLASSE_CODE);
        else if (c.Code == QLatin1String("ECOLE"))
            value = SchoolName;
        else
            value = CardLabelValue(c.Code, eleve, data, settings);
        label->setText(value);
        FitLabel(label);
        // Only the palette takes the exit colour. The stored colour property keeps the layout's
        // value, which GetComponentInfo and PrintModel go on reading.
        if (c.Code == QLatin1String("SORTIE") && colourExit) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, CardColour(CardExitColour(data.exitKind)));
            label->setPalette(palette);
        }
    }
    SetLabelsTransparent(true);
}

bool TCarte::IsBarcodeWideEnough() const
{
    const int index = IndexOf(QStringLiteral("CODEBAR"));
    if (index < 0 || Components[size_t(index)].Control->isHidden())
        return true;
    // The width is compared after rounding: 103 pixels are 34.33 mm, read as 34 and too narrow,
    // while 104 pixels read as 35 and pass. Other barcode types pass at any width.
    return !(Mm(Components[size_t(index)].Control->width()) <= 34 &&
             ComposantModule().Barcode().Typ() == bcCodeCodabar);
}

void TCarte::DrawBarcodeSample(TCardPicture *image, const QString &text, int module)
{
    if (!image)
        return;
    // expandedTo keeps both sides at one pixel or more, because a QImage of zero width or height
    // is null and cannot be drawn on.
    QImage picture(image->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    DrawCardBarcode(picture, text, module);
    image->SetPicture(picture);
}

void TCarte::DrawBarcode(QImage &bitmap, const QString &text)
{
    DrawCardBarcode(bitmap, text, 0);
}

TCardPrintModel TCarte::PrintModel() const
{
    TCardPrintModel model;
    // An invalid card has no panel to measure, so the model is returned empty.
    if (!IsValid)
        return model;
    model.widthPixels = CardPanel->width();
    model.heightPixels = CardPanel->height();
    model.background = BackgroundBitmap;
    for (int i = 0; i < Count; ++i) {
        const TCompoCarte &c = Components[size_t(i)];
        if (c.Control->isHidden())
            continue;
        TCardPrintComponent p;
        p.code = c.Code;
        p.picture = IsPicture(i);
        // Left in mock-up pixels relative to the panel, the same unit as widthPixels and
        // heightPixels.
        p.pixels = c.Control->geometry();
        if (!p.picture) {
            const auto *label = static_cast<const QLabel *>(c.Control);
            p.font = label->font();
            p.fontPixelHeight = label->font().pixelSize();
            p.colour = label->property(kCardColour).toInt();
            p.caption = label->text();
        }
        model.components.push_back(std::move(p));
    }
    return model;
}

// Shared by the six public layouts, which differ only in stock, logo and exit colour. An invalid
// card composes nothing and returns no entries.
TCardLogEntries TCarte::Print(TCardStock stock, TPagePrinter &prn, const QStringList &eleveIds, TEcole &ecole,
                              bool log, bool colourExit, const QImage &logo)
{
    if (!IsValid)
        return {};
    TCardPrintRequest request;
    request.stock = stock;
    request.eleveIds = eleveIds;
    request.log = log;
    request.colourExit = colourExit;
    request.logo = logo;
    // The model is taken from the controls at this moment, so edits not yet saved are printed too.
    TCardLogEntries entries = ComposeCards(prn, PrintModel(), ecole, request);
    // Read again after composing, so that a later ShowStudent uses the name now stored.
    SchoolName = ReadCardSettings(*DataModule1->DBItm).nomEcole;
    DrawBarcodeSample(BarcodeImage, kCardSample, 1);
    return entries;
}

TCardLogEntries TCarte::PrintCards(TPagePrinter &prn, const QStringList &eleveIds, TEcole &ecole, bool log,
                                   bool colourExit)
{
    return Print(TCardStock::Standard, prn, eleveIds, ecole, log, colourExit, QImage());
}

TCardLogEntries TCarte::PrintDocuCard(TPagePrinter &prn, const QStringList &eleveIds, TEcole &ecole, bool log,
                                      const QImage &logo)
{
    // The exit colour is fixed to on; PrintCards alone leaves that choice to its caller.
    return Print(TCardStock::DocuCard, prn, eleveIds, ecole, log, true, logo);
}

TCardLogEntries TCarte::PrintMembershipCard(TPagePrinter &prn, const QStringList &eleveIds, TEcole &ecole,
                                            bool log, const QImage &logo)
{
    return Print(TCardStock::MembershipCard, prn, eleveIds, ecole, log, true, logo);
}

TCardLogEntries TCarte::PrintLetter6(TPagePrinter &prn, const QStringList &eleveIds, TEcole &ecole, bool log)
{
    // This stock takes no logo from the caller, so an empty image is passed.
    return Print(TCardStock::Letter6, prn, eleveIds, ecole, log, true, QImage());
}

TCardLogEntries TCarte::PrintLetter8(TPagePrinter &prn, const QStringList &eleveIds, TEcole &ecole, bool log)
{
    return Print(TCardStock::Letter8, prn, eleveIds, ecole, log, true, QImage());
}

TCardLogEntries TCarte::PrintPremiumA4(TPagePrinter &prn, const QStringList &eleveIds, TEcole &ecole, bool log)
{
    return Print(TCardStock::PremiumA4, prn, eleveIds, ecole, log, true, QImage());
}
