#include "documents/DocumentLayout.h"

#include "documents/ModelesDocumentsQuio.h"
#include "platform/report/ReportTemplate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr double kLayoutMargin = 36; // 10 mm
constexpr double kLayoutLogo = 80;
const QString kLayoutFont = QStringLiteral("Liberation Sans");

QJsonObject LayoutFont(double size, bool bold)
{
    return QJsonObject{{QStringLiteral("family"), kLayoutFont},
                       {QStringLiteral("size"), size},
                       {QStringLiteral("bold"), bold}};
}

QJsonObject LayoutMemo(const QString &name, const QString &text, double x, double y, double w, double h,
                       double size, bool bold = false, const QString &align = QStringLiteral("left"))
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("memo")},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("x"), x},
                       {QStringLiteral("y"), y},
                       {QStringLiteral("width"), w},
                       {QStringLiteral("height"), h},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("font"), LayoutFont(size, bold)},
                       {QStringLiteral("align"), align}};
}

QJsonObject LayoutBand(const QString &type, const QString &name, double height, const QJsonArray &views)
{
    return QJsonObject{{QStringLiteral("type"), type},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("height"), height},
                       {QStringLiteral("views"), views}};
}

// The letterhead's lines from y = 0; returns the height they take.
double LayoutLetterhead(QJsonArray &views, const TLetterhead &head, double width, bool compact)
{
    const double logo = compact ? 0 : kLayoutLogo;
    if (head.Logo && logo > 0)
        views.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("picture")},
                                 {QStringLiteral("name"), QStringLiteral("MyLogo")},
                                 {QStringLiteral("x"), 0},
                                 {QStringLiteral("y"), 0},
                                 {QStringLiteral("width"), logo},
                                 {QStringLiteral("height"), logo},
                                 {QStringLiteral("keepAspect"), true}});
    const double x = head.Logo && logo > 0 ? logo + 12 : 0;
    double y = 0;
    auto ligne = [&](const QString &name, const QString &text, double size, bool bold) {
        if (text.isEmpty())
            return;
        QJsonObject m = LayoutMemo(name, text, x, y, width - x, size * 1.9, size, bold);
        m.insert(QStringLiteral("hideWhenEmpty"), true);
        views.append(m);
        y += size * 1.9;
    };
    ligne(QStringLiteral("EnteteNom"), head.Nom, compact ? 11 : 13, true);
    ligne(QStringLiteral("EnteteAdresse"), head.Adresse, compact ? 8.5 : 10, false);
    ligne(QStringLiteral("EnteteLocalite"), head.Localite, compact ? 8.5 : 10, false);
    ligne(QStringLiteral("EnteteTelephone"), head.Telephone, compact ? 8.5 : 10, false);
    ligne(QStringLiteral("EnteteFase"), head.Fase, compact ? 8.5 : 10, false);
    ligne(QStringLiteral("EntetePartenaire"), head.Partenaire, 9, false);
    return std::max(y, head.Logo ? logo : 0.0);
}

QJsonObject LayoutRule(double y, double width)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("line")},
                       {QStringLiteral("name"), QStringLiteral("Filet")},
                       {QStringLiteral("x"), 0},
                       {QStringLiteral("y"), y},
                       {QStringLiteral("width"), width},
                       {QStringLiteral("height"), 0},
                       {QStringLiteral("lineWidth"), 1}};
}

} // namespace

TDocumentLayout::TDocumentLayout(const QString &name, const QString &title, bool landscape)
    : m_name(name), m_title(title), m_landscape(landscape)
{
}

double TDocumentLayout::Width() const
{
    return (m_landscape ? 1069.2 : 756.0) - 2 * kLayoutMargin;
}

void TDocumentLayout::Letter(const QString &dataset, const TLetterhead &head)
{
    m_list = false;
    m_dataset = dataset;
    m_head = head;
}

void TDocumentLayout::Paragraph(const QString &text, bool bold)
{
    m_blocks << Block{text, bold, 0, {}};
}

void TDocumentLayout::Detail(const QString &text)
{
    m_blocks << Block{text, false, 3, {}};
}

void TDocumentLayout::DatePlace(const QString &text)
{
    m_blocks << Block{text, false, 1, {}};
}

void TDocumentLayout::Signature(const QString &function, const QString &names)
{
    m_blocks << Block{function, true, 2, names};
}

void TDocumentLayout::List(const TLetterhead &head, const QString &rightHeading)
{
    m_list = true;
    m_head = head;
    m_rightHeading = rightHeading;
}

void TDocumentLayout::Table(const QString &masterDataset, const QString &groupText, const QString &detailDataset,
                            const QList<TLayoutColumn> &columns, double rowMm)
{
    m_master = masterDataset;
    m_group = groupText;
    m_detail = detailDataset;
    m_columns = columns;
    m_rowMm = rowMm;
}

QByteArray TDocumentLayout::Json() const
{
    const double w = Width();
    QJsonArray bands;
    if (!m_list) {
        QJsonArray views;
        const double head = LayoutLetterhead(views, m_head, w, false);
        views.append(LayoutRule(head + 8, w));
        views.append(LayoutMemo(QStringLiteral("Titre"), m_title, 0, head + 40, w, 30, 16, true,
                                QStringLiteral("center")));
        QJsonObject master = LayoutBand(QStringLiteral("masterData"), QStringLiteral("MasterData1"), head + 100, views);
        if (!m_dataset.isEmpty())
            master.insert(QStringLiteral("dataset"), m_dataset);
        master.insert(QStringLiteral("forceNewPage"), true);
        QJsonArray chain;
        for (int i = 0; i < m_blocks.size(); ++i) {
            const Block &b = m_blocks[i];
            QJsonArray v;
            double height = 0;
            if (b.kind == 0 || b.kind == 3) {
                const bool detail = b.kind == 3;
                QJsonObject m = LayoutMemo(QStringLiteral("Paragraphe%1").arg(i + 1), b.text, detail ? 24 : 0, 0,
                                           detail ? w - 24 : w, 20, 11, b.bold,
                                           detail ? QStringLiteral("left") : QStringLiteral("justify"));
                m.insert(QStringLiteral("stretch"), true);
                v.append(m);
                height = detail ? 20 : 32;
            } else if (b.kind == 1) {
                v.append(LayoutMemo(QStringLiteral("DateDocument"), b.text, 0, 20, w, 20, 11));
                height = 52;
            } else {
                v.append(LayoutMemo(QStringLiteral("SignatureFonction"), b.text, w / 2, 0, w / 2, 20, 11, true,
                                    QStringLiteral("center")));
                v.append(LayoutMemo(QStringLiteral("SignatureNom"), b.second, w / 2, 90, w / 2, 20, 11, false,
                                    QStringLiteral("center")));
                height = 120;
            }
            QJsonObject band = LayoutBand(QStringLiteral("child"), QStringLiteral("Bloc%1").arg(i + 1), height, v);
            if (i + 1 < m_blocks.size())
                band.insert(QStringLiteral("child"), QStringLiteral("Bloc%1").arg(i + 2));
            chain.append(band);
        }
        if (!m_blocks.isEmpty())
            master.insert(QStringLiteral("child"), QStringLiteral("Bloc1"));
        bands.append(master);
        for (const QJsonValue &b : chain)
            bands.append(b);
    } else {
        double total = 0;
        for (const TLayoutColumn &c : m_columns)
            total += c.Mm * kReportUnitsPerMm;
        const double scale = total > w ? w / total : 1.0;
        QJsonArray header;
        const double headWidth = m_rightHeading.isEmpty() ? w : w * 0.7;
        const double head = LayoutLetterhead(header, m_head, headWidth, true);
        if (!m_rightHeading.isEmpty())
            header.append(LayoutMemo(QStringLiteral("EnteteDroite"), m_rightHeading, w * 0.7, 0, w * 0.3, 20, 10, true,
                                     QStringLiteral("right")));
        header.append(LayoutRule(head + 4, w));
        header.append(LayoutMemo(QStringLiteral("Titre"), m_title, 0, head + 12, w, 26, 14, true,
                                 QStringLiteral("center")));
        const double top = head + 46;
        QJsonArray cells;
        double x = 0;
        const double rowHeight = m_rowMm * kReportUnitsPerMm;
        for (int i = 0; i < m_columns.size(); ++i) {
            const TLayoutColumn &c = m_columns[i];
            const double cw = c.Mm * kReportUnitsPerMm * scale;
            QJsonObject t = LayoutMemo(QStringLiteral("TitreColonne%1").arg(i + 1), c.Titre, x, top, cw, 30, 8, true,
                                       QStringLiteral("center"));
            t.insert(QStringLiteral("frame"), QJsonObject{{QStringLiteral("sides"), QStringLiteral("all")}});
            t.insert(QStringLiteral("fill"), QStringLiteral("#e6e6e6"));
            t.insert(QStringLiteral("valign"), QStringLiteral("center"));
            header.append(t);
            if (c.Photo) {
                cells.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("rectangle")},
                                         {QStringLiteral("name"), QStringLiteral("CadrePhoto")},
                                         {QStringLiteral("x"), x},
                                         {QStringLiteral("y"), 0},
                                         {QStringLiteral("width"), cw},
                                         {QStringLiteral("height"), rowHeight}});
                cells.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("picture")},
                                         {QStringLiteral("name"), QStringLiteral("MyPic")},
                                         {QStringLiteral("x"), x + 2},
                                         {QStringLiteral("y"), 2},
                                         {QStringLiteral("width"), cw - 4},
                                         {QStringLiteral("height"), rowHeight - 4}});
            } else {
                QJsonObject m = LayoutMemo(QStringLiteral("Colonne%1").arg(i + 1), c.Texte, x, 0, cw, rowHeight, 8.5);
                m.insert(QStringLiteral("frame"), QJsonObject{{QStringLiteral("sides"), QStringLiteral("all")}});
                m.insert(QStringLiteral("valign"), QStringLiteral("center"));
                cells.append(m);
            }
            x += cw;
        }
        bands.append(LayoutBand(QStringLiteral("pageHeader"), QStringLiteral("PageHeader1"), top + 30, header));
        QJsonObject group = LayoutBand(
            QStringLiteral("masterData"), QStringLiteral("MasterData1"), 22,
            QJsonArray{QJsonObject(LayoutMemo(QStringLiteral("Groupe"), m_group, 0, 0, x, 22, 10, true))});
        QJsonObject gm = group[QStringLiteral("views")].toArray()[0].toObject();
        gm.insert(QStringLiteral("frame"), QJsonObject{{QStringLiteral("sides"), QStringLiteral("all")}});
        gm.insert(QStringLiteral("fill"), QStringLiteral("#f4f4f4"));
        gm.insert(QStringLiteral("valign"), QStringLiteral("center"));
        group.insert(QStringLiteral("views"), QJsonArray{gm});
        group.insert(QStringLiteral("dataset"), m_master);
        group.insert(QStringLiteral("forceNewPage"), true);
        bands.append(group);
        QJsonObject detail = LayoutBand(QStringLiteral("detailData"), QStringLiteral("DetailData1"), rowHeight, cells);
        detail.insert(QStringLiteral("dataset"), m_detail);
        bands.append(detail);
        bands.append(LayoutBand(QStringLiteral("pageFooter"), QStringLiteral("PageFooter1"), 24,
                                QJsonArray{LayoutMemo(QStringLiteral("NumeroPage"),
                                                      QStringLiteral("Page [PAGE#] / [TOTALPAGES]"), 0, 6, w, 16, 8,
                                                      false, QStringLiteral("right"))}));
    }
    const QJsonObject page{{QStringLiteral("paper"), QStringLiteral("A4")},
                           {QStringLiteral("orientation"),
                            m_landscape ? QStringLiteral("landscape") : QStringLiteral("portrait")},
                           {QStringLiteral("margins"), kLayoutMargin},
                           {QStringLiteral("bands"), bands}};
    return QJsonDocument(QJsonObject{{QStringLiteral("name"), m_name},
                                     {QStringLiteral("title"), m_title},
                                     {QStringLiteral("pages"), QJsonArray{page}}})
        .toJson(QJsonDocument::Compact);
}

QString DirectionTitle(int sexeDir)
{
    return sexeDir == 2 ? QStringLiteral("La Directrice") : QStringLiteral("Le Directeur");
}

QByteArray SchoolOrBuiltInTemplate(const QString &name, const QByteArray &builtIn)
{
    if (const TModelesDocumentsQuio *modeles = ModelesDocumentsQuio()) {
        for (int i = 0; i < modeles->Count(); ++i) {
            const TModeleModeleDocumentQuio *m = modeles->GetItem(i);
            if (!m->Custom || m->Layout.isEmpty() || m->Libelle.trimmed() != name)
                continue;
            TReportTemplate lu;
            if (ReadReportTemplate(m->Layout, name, lu, nullptr))
                return m->Layout;
        }
    }
    return builtIn;
}
