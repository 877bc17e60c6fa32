/*
 * Feeds a master/detail report from an in-memory tree, one master record per node and one detail
 * record per line. The constructor hooks the engine's callbacks, then loads the template. When the
 * master moves, the detail dataset is resized and rewound and the page-cut decision is made again.
 * Field requests are answered from the positions of both datasets, so nothing is cached per
 * record. The bands, views and answers of the final pass also go to the walk recorder.
 */
#include "documents/TNewRapport.h"

#include "core/base/Exception.h"

namespace {

// More lines than this on a page, counting the next pupil's, and the
// "CutChildFooter" band shows: the next pupil starts on a fresh page.
constexpr int kNewRapportLinesPerPage = 20;

bool NewRapportLeavesToEngine(const QString &name)
{
    // The match is case-sensitive: "MYPAGE" does not begin with "My", so it is still answered by
    // Resolve.
    static const QStringList engineNames = {
        QStringLiteral("PAGE#"),        QStringLiteral("LINE#"),    QStringLiteral("TOTALPAGES"),
        QStringLiteral("LINETHROUGH#"), QStringLiteral("CURRENT#"), QStringLiteral("COLUMN#")};
    return name.startsWith(QLatin1String("My")) || engineNames.contains(name);
}

bool NewRapportIsDetailLevel(TBandKind kind)
{
    return kind == TBandKind::DetailHeader || kind == TBandKind::DetailData ||
           kind == TBandKind::DetailFooter;
}

} // namespace

int TReportDataNode::AddLigne(const QStringList &values, const QImage &photo)
{
    m_lines.push_back(TReportDataLine{values, photo});
    return int(m_lines.size()) - 1;
}

// Adding a node can reallocate the vector, so a reference obtained from Node() must not be kept
// across this call.
int TReportDataTree::AddNode(const TReportDataNode &node)
{
    m_nodes.push_back(node);
    return int(m_nodes.size()) - 1;
}

// The callbacks capture this, which is why the class cannot be copied.
TNewRapport::TNewRapport(const QString &reportName, const QByteArray &templateJson,
                         const TReportDataTree *tree, int pageOffset)
    : m_name(reportName), m_tree(tree), m_pageOffset(pageOffset)
{
    m_master = &m_report.AddDataset(QStringLiteral("frMasterDataSet"));
    m_detail = &m_report.AddDataset(QStringLiteral("frDetailDataSet"));
    m_master->SetRecordCount(m_tree ? m_tree->Count() : 0);
    m_master->OnFirst = [this] { MasterMoved(true); };
    m_master->OnNext = [this] { MasterMoved(false); };
    // Counts the detail lines passed on the current page; OnBeginPage resets it, and MasterMoved
    // adds it to the lines still to come.
    m_detail->OnNext = [this] { ++m_linesOnPage; };

    m_report.OnGetValue = [this](const QString &name, TReportValue &value) {
        // Returning without touching the value leaves the name to the engine.
        if (NewRapportLeavesToEngine(name))
            return;
        QString text = Resolve(name);
        value.Set(text);
        if (m_report.IsFinalPass())
            m_walk.Answer(name, text);
    };
    m_report.OnBeginPage = [this](int page) {
        m_page = page;
        m_linesOnPage = 0;
    };
    m_report.OnBeginBand = [this](TReportBandState &band) {
        // Visibility is settled before the recording below, so a cut footer that stays hidden is
        // not recorded.
        if (band.kind == TBandKind::DetailFooter && band.name == QLatin1String("CutChildFooter"))
            band.visible = m_cut;
        if (band.visible && m_report.IsFinalPass())
            m_walk.BeginBand(band.band, ReportBandLabel(band.name, band.kind), m_master->RecNo(),
                             NewRapportIsDetailLevel(band.kind) ? m_detail->RecNo() : -1);
    };
    m_report.OnEnterRect = [this](TReportView &view) {
        if (m_report.IsFinalPass())
            m_walk.EnterView(view);
        if (view.kind != TViewKind::Picture)
            return;
        if (view.text.split(QLatin1Char('\n')).first().trimmed() != QLatin1String("[PHOTO]"))
            return;
        // The photo of the line being printed, looked up here rather than
        // kept from a value lookup: a line without one shows nothing, whatever
        // the order of the views or the line printed before.
        const TReportDataLine *line = CurrentLine();
        view.picture = line && line->Values.contains(QStringLiteral("PHOTO=MaPhoto")) ? line->Photo : QImage();
    };
    m_report.LoadFromBytes(templateJson, reportName);
}

// An index outside the tree counts as 0 lines, which lets MasterMoved ask for the record after the
// last one.
int TNewRapport::Lines(int node) const
{
    if (!m_tree || node < 0 || node >= m_tree->Count())
        return 0;
    return m_tree->Node(node).LineCount();
}

// Null when the master is outside the tree or the current node has no line at the detail position,
// as for a pupil without lines. The pointer leads into the caller's tree.
const TReportDataLine *TNewRapport::CurrentLine() const
{
    int m = m_master->RecNo();
    int d = m_detail->RecNo();
    if (!m_tree || m < 0 || m >= m_tree->Count())
        return nullptr;
    const TReportDataNode &node = m_tree->Node(m);
    if (d < 0 || d >= node.LineCount())
        return nullptr;
    return &node.Line(d);
}

void TNewRapport::MasterMoved(bool first)
{
    const int count = m_tree ? m_tree->Count() : 0;
    const int m = m_master->RecNo();
    // The count is taken from the tree at each move, so nodes added since construction are
    // included.
    m_master->SetRecordCount(count);
    int lines = (m < count && count > 0) ? Lines(m) : 0;
    m_detail->SetRecordCount(lines);
    // Master-level bands read the first line of their pupil, never the last
    // line of the one before.
    m_detail->First();
    if (first)
        m_cut = count < 2 || Lines(m + 1) + lines > kNewRapportLinesPerPage;
    else
        m_cut = m + 1 >= count || Lines(m + 1) + lines + m_linesOnPage > kNewRapportLinesPerPage;
}

QString TNewRapport::Resolve(const QString &name)
{
    QString key = name;
    int width = 0;
    int bang = name.indexOf(QLatin1Char('!'));
    // "Name!10" gives key "Name" and width 10. A suffix that is not a number is still removed from
    // the key, but adds no padding.
    if (bang >= 0) {
        bool ok = false;
        width = name.mid(bang + 1).trimmed().toInt(&ok);
        if (!ok)
            width = 0;
        key = name.left(bang);
    }

    const int count = m_tree ? m_tree->Count() : 0;
    const int m = m_master->RecNo();
    const bool inRecord = m >= 0 && m < count;
    QString value;
    if (m_tree)
        value = ReportFieldValue(m_tree->Variables, key);
    // The search goes on while the value is empty, so a blank variable does not hide a node or
    // line field of the same name.
    if (value.isEmpty() && inRecord)
        value = ReportFieldValue(m_tree->Node(m).Values, key);
    if (value.isEmpty() && inRecord) {
        if (const TReportDataLine *line = CurrentLine())
            value = ReportFieldValue(line->Values, key);
    }
    // A 3-character value with width 10 gets 8 blanks, and one of exactly 10 still gets 1. A
    // negative width never pads.
    if (width != 0 && value.size() <= width)
        value += QString(width - value.size() + 1, QLatin1Char(' '));

    // The names computed from here on override any field of the same name and ignore the padding.
    if (key == QLatin1String("DETAILEXIST")) {
        if (count == 0)
            return QStringLiteral("0");
        if (!inRecord)
            throw Exception(QStringLiteral("Le rapport « %1 » demande « DETAILEXIST » en dehors d'un "
                                           "enregistrement (enregistrement %2 sur %3) : placez ce champ "
                                           "dans une bande de données.")
                                .arg(m_name)
                                .arg(m + 1)
                                .arg(count));
        return Lines(m) > 0 ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (key == QLatin1String("MYPAGE"))
        return QString::number(m_page);
    // m_page counts from 0: on the third page with an offset of 10, this gives 2 + 1 + 10 = 13.
    if (key == QLatin1String("CUSTPAGE"))
        return QString::number(m_page + 1 + m_pageOffset);
    return value;
}
