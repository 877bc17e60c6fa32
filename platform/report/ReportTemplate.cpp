/*
 * Turns a report template from JSON into page, band and view structures and back, and finds bands
 * and views in them by name. ReadReportTemplate parses the text and walks it from pages to bands
 * to views, reading each object through a JsonObjectReader that knows its path; the first wrong
 * value throws a TemplateReadError, which is caught at the top and becomes the error message.
 * WriteReportTemplate walks the same tree and omits many values equal to the reader's defaults, so
 * the two sides must change together. Both use the same name tables, and lengths are in report
 * units.
 */
#include "platform/report/ReportTemplate.h"

#include "platform/report/ReportPainter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

// Rounds to whole units: 210 mm gives 756, and 2 mm gives 7 where the exact value is 7.2.
int ReportUnitsFromMm(double mm)
{
    // The current rounding mode is to nearest, halves to even.
    return int(std::nearbyint(mm * kReportUnitsPerMm));
}

// The stored paper size is unturned and the orientation is applied here, on top of it. A4
// landscape starts as 756 by 1069.2 units and comes out as 1069.2 by 756.
QSizeF TReportPageTemplate::SizeInUnits() const
{
    QSizeF mm = pageSize.size(QPageSize::Millimeter);
    QSizeF units(mm.width() * kReportUnitsPerMm, mm.height() * kReportUnitsPerMm);
    if (orientation == QPageLayout::Landscape)
        units.transpose();
    return units;
}

// Names are compared exactly and the first match wins. The pointer leads into `bands`, so use it
// before bands are added or removed.
TReportBand *TReportPageTemplate::FindBand(const QString &name)
{
    for (TReportBand &band : bands)
        if (band.name == name)
            return &band;
    return nullptr;
}

const TReportBand *TReportPageTemplate::FindBand(const QString &name) const
{
    // The cast only reaches the other overload, which changes nothing; the result is const again
    // on return.
    return const_cast<TReportPageTemplate *>(this)->FindBand(name);
}

// Searches in page, band, view order, so with duplicate names the earliest view is returned.
TReportView *TReportTemplate::FindView(const QString &name)
{
    for (TReportPageTemplate &page : pages)
        for (TReportBand &band : page.bands)
            for (TReportView &view : band.views)
                if (view.name == name)
                    return &view;
    return nullptr;
}

TReportBand *TReportTemplate::FindBand(const QString &name)
{
    for (TReportPageTemplate &page : pages)
        if (TReportBand *band = page.FindBand(name))
            return band;
    return nullptr;
}

namespace {

// Names as the JSON spells them, case-sensitive. Choice reads through these tables and
// TemplateChoiceName writes through them, so a new band kind needs a row here: without it the
// reader refuses the name and the writer puts out an empty type.
const std::pair<const char *, TBandKind> kBandKindNames[] = {
    {"title", TBandKind::Title},
    {"pageHeader", TBandKind::PageHeader},
    {"pageFooter", TBandKind::PageFooter},
    {"masterHeader", TBandKind::MasterHeader},
    {"masterData", TBandKind::MasterData},
    {"masterFooter", TBandKind::MasterFooter},
    {"detailHeader", TBandKind::DetailHeader},
    {"detailData", TBandKind::DetailData},
    {"detailFooter", TBandKind::DetailFooter},
    {"subDetailHeader", TBandKind::SubDetailHeader},
    {"subDetailData", TBandKind::SubDetailData},
    {"subDetailFooter", TBandKind::SubDetailFooter},
    {"column", TBandKind::Column},
    {"child", TBandKind::Child},
    {"summary", TBandKind::Summary},
};

const std::pair<const char *, TViewKind> kViewKindNames[] = {
    {"memo", TViewKind::Memo},         {"picture", TViewKind::Picture},
    {"richText", TViewKind::RichText}, {"barcode", TViewKind::Barcode},
    {"line", TViewKind::Line},         {"rectangle", TViewKind::Rectangle},
};

const std::pair<const char *, QPageLayout::Orientation> kOrientationNames[] = {
    {"portrait", QPageLayout::Portrait}, {"landscape", QPageLayout::Landscape}};

// A paper outside this table is written by its width and height instead of a name.
const std::pair<const char *, QPageSize::PageSizeId> kPaperNames[] = {
    {"A3", QPageSize::A3}, {"A4", QPageSize::A4}, {"A5", QPageSize::A5},
    {"A6", QPageSize::A6}, {"Letter", QPageSize::Letter}, {"Legal", QPageSize::Legal},
};

// "center" stands in both alignment tables with a different flag, so the horizontal and vertical
// parts are looked up separately.
const std::pair<const char *, Qt::Alignment> kHAlignNames[] = {
    {"left", Qt::AlignLeft}, {"center", Qt::AlignHCenter},
    {"right", Qt::AlignRight}, {"justify", Qt::AlignJustify},
};

const std::pair<const char *, Qt::Alignment> kVAlignNames[] = {
    {"top", Qt::AlignTop}, {"center", Qt::AlignVCenter}, {"bottom", Qt::AlignBottom},
};

const QString kDefaultFontFamily = QStringLiteral("DejaVu Sans");

// Thrown by the reading helpers and caught in ReadReportTemplate. It does not derive from
// std::exception, so a handler for that type would miss it.
struct TemplateReadError
{
    QString message;
};

// Reads one JSON object, refusing keys it was not asked for.
class JsonObjectReader
{
public:
    // `where` is the path shown in error messages, such as "le modèle.pages[0].bands[2]"; Object
    // and Element extend it at each level.
    JsonObjectReader(const QString &templateName, QString where, const QJsonObject &object)
        : m_name(templateName), m_where(std::move(where)), m_object(object)
    {
    }

    const QString &Where() const { return m_where; }
    const QString &TemplateName() const { return m_name; }

    // Catches misspelled keys, which would otherwise be ignored and leave a default in place. Each
    // key a reading function looks up must therefore be in its list, including those read by a
    // helper that shares the same reader.
    void CheckKeys(std::initializer_list<const char *> allowed) const
    {
        for (auto it = m_object.begin(); it != m_object.end(); ++it) {
            bool known = false;
            for (const char *key : allowed)
                if (it.key() == QLatin1String(key))
                    known = true;
            if (!known)
                throw TemplateReadError{
                    QStringLiteral("Modèle de rapport « %1 » : clé inconnue « %2 » dans %3.")
                        .arg(m_name, it.key(), m_where)};
        }
    }

    // A key holding JSON null counts as present, so the typed getters refuse it instead of using
    // their fallback.
    bool Has(const char *key) const { return m_object.contains(QLatin1String(key)); }
    QJsonValue Value(const char *key) const { return m_object.value(QLatin1String(key)); }

    [[noreturn]] void Bad(const char *key, const QString &expected) const
    {
        throw TemplateReadError{
            QStringLiteral("Modèle de rapport « %1 » : valeur incorrecte pour « %2 » dans %3 (%4).")
                .arg(m_name, QLatin1String(key), m_where, expected)};
    }

    [[noreturn]] void Missing(const char *key) const
    {
        throw TemplateReadError{QStringLiteral("Modèle de rapport « %1 » : clé « %2 » manquante dans %3.")
                                    .arg(m_name, QLatin1String(key), m_where)};
    }

    QString Text(const char *key, const QString &fallback = QString()) const
    {
        if (!Has(key))
            return fallback;
        QJsonValue v = Value(key);
        if (!v.isString())
            Bad(key, QStringLiteral("texte attendu"));
        return v.toString();
    }

    bool Bool(const char *key, bool fallback) const
    {
        if (!Has(key))
            return fallback;
        QJsonValue v = Value(key);
        if (!v.isBool())
            Bad(key, QStringLiteral("true ou false attendu"));
        return v.toBool();
    }

    double Number(const char *key, double fallback, bool allowNegative = false) const
    {
        if (!Has(key))
            return fallback;
        QJsonValue v = Value(key);
        if (!v.isDouble() || !std::isfinite(v.toDouble()) || (!allowNegative && v.toDouble() < 0))
            Bad(key, allowNegative ? QStringLiteral("nombre attendu")
                                   : QStringLiteral("nombre positif ou nul attendu"));
        return v.toDouble();
    }

    // Accepts what QColor parses, which includes "#rrggbb", "#aarrggbb" and colour names. The
    // fallback may itself be an invalid colour, which `fill` uses to mean no fill.
    QColor Colour(const char *key, const QColor &fallback) const
    {
        if (!Has(key))
            return fallback;
        QColor c(Text(key));
        if (!c.isValid())
            Bad(key, QStringLiteral("couleur attendue, par exemple \"#1f2a44\""));
        return c;
    }

    template <typename T, size_t N>
    T Choice(const char *key, const std::pair<const char *, T> (&choices)[N], T fallback) const
    {
        if (!Has(key))
            return fallback;
        QString text = Text(key);
        QStringList names;
        for (const auto &choice : choices) {
            if (text == QLatin1String(choice.first))
                return choice.second;
            names << QLatin1String(choice.first);
        }
        // Bad is marked noreturn, which is why this function can end without a return value.
        Bad(key, QStringLiteral("valeurs permises : ") + names.join(QStringLiteral(", ")));
    }

    // Callers test Has first: a missing key is refused here just like a value of the wrong type.
    JsonObjectReader Object(const char *key) const
    {
        QJsonValue v = Value(key);
        if (!v.isObject())
            Bad(key, QStringLiteral("objet attendu"));
        return JsonObjectReader(m_name, m_where + QLatin1Char('.') + QLatin1String(key), v.toObject());
    }

    // A missing list counts as empty, so a page may have no bands and a band no views; `pages` is
    // checked by its caller.
    QJsonArray Array(const char *key) const
    {
        if (!Has(key))
            return {};
        QJsonValue v = Value(key);
        if (!v.isArray())
            Bad(key, QStringLiteral("liste attendue"));
        return v.toArray();
    }

    // Carries the index, counted from 0, into the path, so the message about a bad third view
    // names "views[2]".
    JsonObjectReader Element(const char *key, const QJsonArray &array, int index) const
    {
        QString where = m_where + QLatin1Char('.') + QLatin1String(key) + QLatin1Char('[') +
                        QString::number(index) + QLatin1Char(']');
        if (!array.at(index).isObject())
            throw TemplateReadError{
                QStringLiteral("Modèle de rapport « %1 » : valeur incorrecte dans %2 (objet attendu).")
                    .arg(m_name, where)};
        return JsonObjectReader(m_name, where, array.at(index).toObject());
    }

private:
    QString m_name;
    QString m_where;
    QJsonObject m_object;
};

QFont ReadTemplateFont(const JsonObjectReader &r)
{
    r.CheckKeys({"family", "size", "bold", "italic", "underline"});
    QFont font(r.Text("family", kDefaultFontFamily));
    double size = r.Number("size", 10);
    // Number already refuses negative sizes; this refuses zero, which QFont does not accept as a
    // point size, and sets the upper limit at 400 inclusive.
    if (size <= 0 || size > 400)
        r.Bad("size", QStringLiteral("taille en points entre 0 et 400 attendue"));
    font.setPointSizeF(size);
    font.setBold(r.Bool("bold", false));
    font.setItalic(r.Bool("italic", false));
    font.setUnderline(r.Bool("underline", false));
    return font;
}

TReportFrame ReadTemplateFrame(const JsonObjectReader &r)
{
    r.CheckKeys({"sides", "width", "colour"});
    TReportFrame frame;
    // A frame object without `sides` gets all four. "all" is spelled out as letters first, since
    // the loop refuses any letter but l, t, r and b; "tb" sets top and bottom, and the order does
    // not matter.
    QString sides = r.Text("sides", QStringLiteral("all"));
    if (sides == QLatin1String("all"))
        sides = QStringLiteral("ltrb");
    for (QChar c : sides) {
        switch (c.unicode()) {
        case 'l': frame.left = true; break;
        case 't': frame.top = true; break;
        case 'r': frame.right = true; break;
        case 'b': frame.bottom = true; break;
        default: r.Bad("sides", QStringLiteral("\"all\" ou des lettres parmi l, t, r, b attendu"));
        }
    }
    frame.width = r.Number("width", 1);
    frame.colour = r.Colour("colour", Qt::black);
    return frame;
}

// Embedded data wins over a file when both are given. With neither, the image stays null, which
// the writer takes as no picture. The file path goes to QImage as written, so a relative one
// depends on the working directory.
QImage ReadTemplatePicture(const JsonObjectReader &r)
{
    QImage image;
    if (r.Has("image")) {
        // Base 64 decoding skips stray characters without complaint, so it is the image loader
        // that notices bad data.
        QByteArray data = QByteArray::fromBase64(r.Text("image").toLatin1());
        if (!image.loadFromData(data))
            r.Bad("image", QStringLiteral("image PNG ou JPEG en base 64 attendue"));
    } else if (r.Has("file")) {
        if (!image.load(r.Text("file")))
            r.Bad("file", QStringLiteral("fichier d'image lisible attendu"));
    }
    return image;
}

// One key list serves all the view kinds, and every value is read and checked whatever the type: a
// memo may carry `symbology`, but it must still be a valid one.
TReportView ReadTemplateView(const JsonObjectReader &r)
{
    r.CheckKeys({"type", "name", "x", "y", "width", "height", "visible", "text", "font", "colour",
                 "fill", "align", "valign", "frame", "wordWrap", "stretch", "hideWhenEmpty",
                 "minFontSize", "equalHeight", "shiftBelow", "alignWhen", "image", "file", "keepAspect", "richText", "symbology", "rotation",
                 "showText", "lineWidth"});
    if (!r.Has("type"))
        r.Missing("type");
    TReportView view;
    view.kind = r.Choice("type", kViewKindNames, TViewKind::Memo);
    view.name = r.Text("name");
    view.rect = QRectF(r.Number("x", 0, true), r.Number("y", 0, true), r.Number("width", 0),
                       r.Number("height", 0));
    view.visible = r.Bool("visible", true);
    view.text = r.Text("text");
    view.font = r.Has("font") ? ReadTemplateFont(r.Object("font")) : QFont(kDefaultFontFamily, 10);
    view.colour = r.Colour("colour", Qt::black);
    view.fill = r.Colour("fill", QColor());
    view.alignment = r.Choice("align", kHAlignNames, Qt::Alignment(Qt::AlignLeft)) |
                     r.Choice("valign", kVAlignNames, Qt::Alignment(Qt::AlignTop));
    if (r.Has("frame"))
        view.frame = ReadTemplateFrame(r.Object("frame"));
    // A missing key must give the value that WriteTemplateView leaves out: here word wrap on, and
    // further down a smallest font size of 6 and a line width of 1.
    view.wordWrap = r.Bool("wordWrap", true);
    view.stretch = r.Bool("stretch", false);
    view.hideWhenEmpty = r.Bool("hideWhenEmpty", false);
    view.minFontSize = r.Number("minFontSize", 6);
    if (view.minFontSize > 400)
        r.Bad("minFontSize", QStringLiteral("taille en points entre 0 et 400 attendue"));
    view.equalHeight = r.Bool("equalHeight", false);
    view.shiftBelow = r.Bool("shiftBelow", false);
    if (r.Has("alignWhen")) {
        JsonObjectReader w = r.Object("alignWhen");
        w.CheckKeys({"test", "align"});
        // A condition object without a test is an error, while its alignment falls back to right.
        if (!w.Has("test"))
            w.Missing("test");
        view.alignWhen.test = w.Text("test");
        view.alignWhen.align = w.Choice("align", kHAlignNames, Qt::Alignment(Qt::AlignRight));
    }
    view.picture = ReadTemplatePicture(r);
    view.keepAspect = r.Bool("keepAspect", true);
    view.richText = r.Text("richText").toUtf8();
    view.symbology = r.Text("symbology");
    // A view may do without a symbology, but one that is given must name a known type. Case is
    // ignored in the check, and the name is kept as spelled.
    if (r.Has("symbology") && !ReportBarcodeType(view.symbology))
        r.Bad("symbology", QStringLiteral("valeurs permises : ") + ReportBarcodeSymbologies().join(QStringLiteral(", ")));
    double rotation = r.Number("rotation", 0);
    // Compared as a double before the cast, so 90.5 is refused rather than cut to 90.
    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270)
        r.Bad("rotation", QStringLiteral("0, 90, 180 ou 270 attendu"));
    view.rotation = int(rotation);
    view.showText = r.Bool("showText", true);
    view.lineWidth = r.Number("lineWidth", 1);
    return view;
}

// Only `type` is required. The `dataset`, `printWhen` and `child` texts are stored as they stand,
// without looking up what they refer to.
TReportBand ReadTemplateBand(const JsonObjectReader &r)
{
    r.CheckKeys({"type", "name", "height", "dataset", "visible", "forceNewPage", "onFirstPage",
                 "printWhen", "child", "left", "width", "views"});
    if (!r.Has("type"))
        r.Missing("type");
    TReportBand band;
    band.kind = r.Choice("type", kBandKindNames, TBandKind::MasterData);
    band.name = r.Text("name");
    band.height = r.Number("height", 0);
    band.dataset = r.Text("dataset");
    band.visible = r.Bool("visible", true);
    band.forceNewPage = r.Bool("forceNewPage", false);
    band.onFirstPage = r.Bool("onFirstPage", true);
    band.printWhen = r.Text("printWhen");
    band.child = r.Text("child");
    band.left = r.Number("left", 0);
    band.width = r.Number("width", 0);
    QJsonArray views = r.Array("views");
    for (int i = 0; i < views.size(); ++i)
        band.views.push_back(ReadTemplateView(r.Element("views", views, i)));
    return band;
}

TReportPageTemplate ReadTemplatePage(const JsonObjectReader &r)
{
    r.CheckKeys({"paper", "width", "height", "orientation", "margins", "bands"});
    TReportPageTemplate page;
    // Either key selects a custom size and then both are needed, as a missing one reads as 0 and
    // is refused below.
    if (r.Has("width") || r.Has("height")) {
        if (r.Has("paper"))
            r.Bad("paper", QStringLiteral("« paper » ou « width »/« height », pas les deux"));
        double w = r.Number("width", 0), h = r.Number("height", 0);
        if (w <= 0)
            r.Bad("width", QStringLiteral("largeur positive attendue"));
        if (h <= 0)
            r.Bad("height", QStringLiteral("hauteur positive attendue"));
        // Units go back to millimetres: 360 by 720 becomes 100 by 200 mm. ExactMatch keeps Qt from
        // replacing the size with a standard paper that is merely close.
        page.pageSize = QPageSize(QSizeF(w / kReportUnitsPerMm, h / kReportUnitsPerMm),
                                  QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    } else {
        page.pageSize = QPageSize(r.Choice("paper", kPaperNames, QPageSize::A4));
    }
    page.orientation = r.Choice("orientation", kOrientationNames, QPageLayout::Portrait);
    if (r.Has("margins")) {
        // A single number sets all four margins; an object sets them one by one, with 0 for a side
        // left out.
        if (r.Value("margins").isDouble()) {
            double m = r.Number("margins", 0);
            page.margins = QMarginsF(m, m, m, m);
        } else {
            JsonObjectReader m = r.Object("margins");
            m.CheckKeys({"left", "top", "right", "bottom"});
            page.margins = QMarginsF(m.Number("left", 0), m.Number("top", 0), m.Number("right", 0),
                                     m.Number("bottom", 0));
        }
    }
    // Needs the orientation and the margins already set, as the limits are those of the turned
    // page. The sums must stay strictly below the size: on upright A4, 756 units wide, 378 left
    // and 378 right are refused because no width would remain.
    QSizeF size = page.SizeInUnits();
    if (page.margins.left() + page.margins.right() >= size.width() ||
        page.margins.top() + page.margins.bottom() >= size.height())
        r.Bad("margins", QStringLiteral("marges plus petites que la page attendues"));
    QJsonArray bands = r.Array("bands");
    for (int i = 0; i < bands.size(); ++i)
        page.bands.push_back(ReadTemplateBand(r.Element("bands", bands, i)));
    return page;
}

} // namespace

// Fills `result` only when the whole template has been read: the work goes into a local one, so on
// failure the caller's copy is unchanged. `error` may be null, and is written only on failure.
bool ReadReportTemplate(const QByteArray &json, const QString &templateName, TReportTemplate &result,
                        QString *error)
{
    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("Le modèle de rapport « %1 » est illisible : JSON incorrect à la "
                                   "position %2.")
                        .arg(templateName)
                        .arg(parseError.offset));
    if (!document.isObject())
        return fail(QStringLiteral("Le modèle de rapport « %1 » est illisible : un objet JSON est "
                                   "attendu.")
                        .arg(templateName));
    try {
        JsonObjectReader r(templateName, QStringLiteral("le modèle"), document.object());
        r.CheckKeys({"name", "title", "doublePass", "pages"});
        TReportTemplate t;
        t.name = r.Text("name", templateName);
        t.title = r.Text("title");
        t.doublePass = r.Bool("doublePass", false);
        if (!r.Has("pages"))
            r.Missing("pages");
        QJsonArray pages = r.Array("pages");
        if (pages.isEmpty())
            r.Bad("pages", QStringLiteral("au moins une page attendue"));
        for (int i = 0; i < pages.size(); ++i)
            t.pages.push_back(ReadTemplatePage(r.Element("pages", pages, i)));
        result = std::move(t);
        return true;
    } catch (const TemplateReadError &e) {
        return fail(e.message);
    }
}

// The bare file name serves as the template's name in messages and as the fallback when the JSON
// has no `name`; the full path appears only when the file cannot be opened.
bool ReadReportTemplateFile(const QString &path, TReportTemplate &result, QString *error)
{
    QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Le modèle de rapport « %1 » est illisible : le fichier « %2 » "
                                    "ne peut pas être ouvert.")
                         .arg(name, path);
        return false;
    }
    return ReadReportTemplate(file.readAll(), name, result, error);
}

namespace {

// The reverse of Choice. A value without a row gives an empty string, which WriteReportTemplate
// uses to detect a paper it has to write by size.
template <typename T, size_t N>
QString TemplateChoiceName(const std::pair<const char *, T> (&choices)[N], T value)
{
    for (const auto &choice : choices)
        if (choice.second == value)
            return QLatin1String(choice.first);
    return QString();
}

// Writes alpha only when it matters: opaque black is "#000000", black at alpha 128 is "#80000000".
// JsonObjectReader::Colour reads both forms.
QString TemplateColourName(const QColor &c)
{
    return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

// Type, rectangle, font, text colour and alignments are always written; the other values are left
// out when they equal what ReadTemplateView supplies for a missing key. Changing a default there
// without changing the test here would alter templates on a round trip.
QJsonObject WriteTemplateView(const TReportView &v)
{
    QJsonObject o;
    o[QStringLiteral("type")] = TemplateChoiceName(kViewKindNames, v.kind);
    if (!v.name.isEmpty())
        o[QStringLiteral("name")] = v.name;
    o[QStringLiteral("x")] = v.rect.x();
    o[QStringLiteral("y")] = v.rect.y();
    o[QStringLiteral("width")] = v.rect.width();
    o[QStringLiteral("height")] = v.rect.height();
    if (!v.visible)
        o[QStringLiteral("visible")] = false;
    if (!v.text.isEmpty())
        o[QStringLiteral("text")] = v.text;
    QJsonObject font{{QStringLiteral("family"), v.font.family()},
                     {QStringLiteral("size"), v.font.pointSizeF()}};
    if (v.font.bold())
        font[QStringLiteral("bold")] = true;
    if (v.font.italic())
        font[QStringLiteral("italic")] = true;
    if (v.font.underline())
        font[QStringLiteral("underline")] = true;
    o[QStringLiteral("font")] = font;
    o[QStringLiteral("colour")] = TemplateColourName(v.colour);
    if (v.fill.isValid())
        o[QStringLiteral("fill")] = TemplateColourName(v.fill);
    // The masks split the combined flags into one per axis, as each table holds single flags:
    // AlignRight | AlignVCenter gives "right" here and "center" below.
    o[QStringLiteral("align")] =
        TemplateChoiceName(kHAlignNames, Qt::Alignment(v.alignment & Qt::AlignHorizontal_Mask));
    o[QStringLiteral("valign")] =
        TemplateChoiceName(kVAlignNames, Qt::Alignment(v.alignment & Qt::AlignVertical_Mask));
    // Sides come out as letters in the order l, t, r, b, so a full frame is "ltrb" and not "all";
    // the reader takes both.
    if (v.frame.Any()) {
        QString sides;
        if (v.frame.left)
            sides += QLatin1Char('l');
        if (v.frame.top)
            sides += QLatin1Char('t');
        if (v.frame.right)
            sides += QLatin1Char('r');
        if (v.frame.bottom)
            sides += QLatin1Char('b');
        o[QStringLiteral("frame")] = QJsonObject{{QStringLiteral("sides"), sides},
                                                 {QStringLiteral("width"), v.frame.width},
                                                 {QStringLiteral("colour"), TemplateColourName(v.frame.colour)}};
    }
    if (!v.wordWrap)
        o[QStringLiteral("wordWrap")] = false;
    if (v.stretch)
        o[QStringLiteral("stretch")] = true;
    if (v.hideWhenEmpty)
        o[QStringLiteral("hideWhenEmpty")] = true;
    if (v.minFontSize != 6)
        o[QStringLiteral("minFontSize")] = v.minFontSize;
    if (v.equalHeight)
        o[QStringLiteral("equalHeight")] = true;
    if (v.shiftBelow)
        o[QStringLiteral("shiftBelow")] = true;
    // Written only with a test, because the reader refuses a condition that has none.
    if (!v.alignWhen.test.isEmpty())
        o[QStringLiteral("alignWhen")] =
            QJsonObject{{QStringLiteral("test"), v.alignWhen.test},
                        {QStringLiteral("align"), TemplateChoiceName(kHAlignNames, v.alignWhen.align)}};
    // Whatever the picture was read from, it is embedded as PNG, so the written template no longer
    // depends on an image file.
    if (!v.picture.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        v.picture.save(&buffer, "PNG");
        o[QStringLiteral("image")] = QString::fromLatin1(png.toBase64());
    }
    if (!v.keepAspect)
        o[QStringLiteral("keepAspect")] = false;
    if (!v.richText.isEmpty())
        o[QStringLiteral("richText")] = QString::fromUtf8(v.richText);
    if (!v.symbology.isEmpty())
        o[QStringLiteral("symbology")] = v.symbology;
    if (v.rotation != 0)
        o[QStringLiteral("rotation")] = v.rotation;
    if (!v.showText)
        o[QStringLiteral("showText")] = false;
    if (v.lineWidth != 1)
        o[QStringLiteral("lineWidth")] = v.lineWidth;
    return o;
}

QJsonObject WriteTemplateBand(const TReportBand &b)
{
    QJsonObject o;
    o[QStringLiteral("type")] = TemplateChoiceName(kBandKindNames, b.kind);
    if (!b.name.isEmpty())
        o[QStringLiteral("name")] = b.name;
    o[QStringLiteral("height")] = b.height;
    if (!b.dataset.isEmpty())
        o[QStringLiteral("dataset")] = b.dataset;
    if (!b.visible)
        o[QStringLiteral("visible")] = false;
    if (b.forceNewPage)
        o[QStringLiteral("forceNewPage")] = true;
    if (!b.onFirstPage)
        o[QStringLiteral("onFirstPage")] = false;
    if (!b.printWhen.isEmpty())
        o[QStringLiteral("printWhen")] = b.printWhen;
    if (!b.child.isEmpty())
        o[QStringLiteral("child")] = b.child;
    // For the other kinds both values read back as 0, the reader's fallback.
    if (b.kind == TBandKind::Column) {
        o[QStringLiteral("left")] = b.left;
        o[QStringLiteral("width")] = b.width;
    }
    QJsonArray views;
    for (const TReportView &v : b.views)
        views.append(WriteTemplateView(v));
    o[QStringLiteral("views")] = views;
    return o;
}

} // namespace

// QJsonObject keeps its keys sorted, so the output does not depend on the order of the assignments
// here or in the helpers.
QByteArray WriteReportTemplate(const TReportTemplate &t)
{
    QJsonObject root;
    root[QStringLiteral("name")] = t.name;
    if (!t.title.isEmpty())
        root[QStringLiteral("title")] = t.title;
    if (t.doublePass)
        root[QStringLiteral("doublePass")] = true;
    QJsonArray pages;
    for (const TReportPageTemplate &p : t.pages) {
        QJsonObject page;
        // A listed paper is written by name. For another, the size goes out in units before the
        // orientation is applied, because the reader turns the page again: 100 by 200 mm gives
        // width 360 and height 720 in landscape too.
        QString paper = TemplateChoiceName(kPaperNames, p.pageSize.id());
        if (!paper.isEmpty()) {
            page[QStringLiteral("paper")] = paper;
        } else {
            QSizeF mm = p.pageSize.size(QPageSize::Millimeter);
            page[QStringLiteral("width")] = mm.width() * kReportUnitsPerMm;
            page[QStringLiteral("height")] = mm.height() * kReportUnitsPerMm;
        }
        page[QStringLiteral("orientation")] = TemplateChoiceName(kOrientationNames, p.orientation);
        page[QStringLiteral("margins")] = QJsonObject{{QStringLiteral("left"), p.margins.left()},
                                                      {QStringLiteral("top"), p.margins.top()},
                                                      {QStringLiteral("right"), p.margins.right()},
                                                      {QStringLiteral("bottom"), p.margins.bottom()}};
        QJsonArray bands;
        for (const TReportBand &b : p.bands)
            bands.append(WriteTemplateBand(b));
        page[QStringLiteral("bands")] = bands;
        pages.append(page);
    }
    root[QStringLiteral("pages")] = pages;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
