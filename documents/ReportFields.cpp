/*
 * Looks up, sets and appends lines in "name=value" records, and keeps a trace of printed report
 * bands with the values answered for each. The lookups and the setter share one search, so they
 * agree on which line a name means. In the trace, BeginBand opens a step and makes it current,
 * EnterView may move the current step to an earlier band, and Answer appends to whichever step is
 * current. Recording happens only while the walk is enabled, and the steps stay until Clear.
 */
#include "documents/ReportFields.h"

namespace {

// Index of the first line carrying `name`, or -1.
int ReportFieldIndex(const QStringList &fields, const QString &name)
{
    for (int i = 0; i < fields.size(); ++i) {
        const QString &line = fields.at(i);
        // Only the first "=" separates, so "A=b=c" is named "A". A line without "=" is a name on
        // its own.
        int equal = line.indexOf(QLatin1Char('='));
        QStringView lineName = equal < 0 ? QStringView(line) : QStringView(line).left(equal);
        if (lineName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

QString ReportFieldValue(const QStringList &fields, const QString &name)
{
    int i = ReportFieldIndex(fields, name);
    if (i < 0)
        return QString();
    const QString &line = fields.at(i);
    int equal = line.indexOf(QLatin1Char('='));
    // "A=b=c" gives "b=c". A bare name gives an empty string, just as an absent one does;
    // HasReportField tells the two apart.
    return equal < 0 ? QString() : line.mid(equal + 1);
}

bool HasReportField(const QStringList &fields, const QString &name)
{
    return ReportFieldIndex(fields, name) >= 0;
}

void SetReportField(QStringList &fields, const QString &name, const QString &value)
{
    int i = ReportFieldIndex(fields, name);
    if (value.isEmpty()) {
        if (i >= 0)
            fields.removeAt(i);
        return;
    }
    QString line = name + QLatin1Char('=') + value;
    // A replaced line keeps its place in the list but takes the spelling of `name` passed here,
    // which may differ in case from the old one.
    if (i >= 0)
        fields[i] = line;
    else
        fields.append(line);
}

void AddReportField(QStringList &fields, const QString &name, const QString &value)
{
    fields.append(name + QLatin1Char('=') + value);
}

QString ReportBandLabel(const QString &name, TBandKind kind)
{
    if (!name.isEmpty())
        return name;
    switch (kind) {
    case TBandKind::Title: return QStringLiteral("title");
    case TBandKind::PageHeader: return QStringLiteral("pageHeader");
    case TBandKind::PageFooter: return QStringLiteral("pageFooter");
    case TBandKind::MasterHeader: return QStringLiteral("masterHeader");
    case TBandKind::MasterData: return QStringLiteral("masterData");
    case TBandKind::MasterFooter: return QStringLiteral("masterFooter");
    case TBandKind::DetailHeader: return QStringLiteral("detailHeader");
    case TBandKind::DetailData: return QStringLiteral("detailData");
    case TBandKind::DetailFooter: return QStringLiteral("detailFooter");
    case TBandKind::SubDetailHeader: return QStringLiteral("subDetailHeader");
    case TBandKind::SubDetailData: return QStringLiteral("subDetailData");
    case TBandKind::SubDetailFooter: return QStringLiteral("subDetailFooter");
    case TBandKind::Column: return QStringLiteral("column");
    case TBandKind::Child: return QStringLiteral("child");
    case TBandKind::Summary: return QStringLiteral("summary");
    }
    return QString();
}

QString TReportWalkStep::Value(const QString &name) const
{
    // Read from the end so that the latest of several answers wins. Unlike the record fields,
    // names here must match in case.
    for (auto it = values.crbegin(); it != values.crend(); ++it)
        if (it->first == name)
            return it->second;
    return QString();
}

bool TReportWalkStep::Asked(const QString &name) const
{
    for (const auto &value : values)
        if (value.first == name)
            return true;
    return false;
}

void TReportWalk::BeginBand(const TReportBand *band, const QString &label, int record, int line)
{
    if (!m_enabled)
        return;
    m_steps.push_back(TReportWalkStep{label, record, line, {}, band});
    // An index rather than a pointer, because the next push_back may move the steps in memory.
    m_current = int(m_steps.size()) - 1;
}

void TReportWalk::EnterView(const TReportView &view)
{
    if (!m_enabled)
        return;
    // The latest band holding that view (the engine hands a copy, whose
    // width a column band may have changed).
    auto holds = [&view](const TReportBand *band) {
        if (!band)
            return false;
        // Name, text, kind and top-left corner identify the view. One is added to the coordinates
        // because qFuzzyCompare is relative and fails against zero: 0 and 1e-13 would differ, 1
        // and 1 + 1e-13 do not.
        for (const TReportView &v : band->views)
            if (v.name == view.name && v.text == view.text && v.kind == view.kind &&
                qFuzzyCompare(v.rect.x() + 1, view.rect.x() + 1) && qFuzzyCompare(v.rect.y() + 1, view.rect.y() + 1))
                return true;
        return false;
    };
    const int last = int(m_steps.size()) - 1;
    // Nine steps at most are tried, newest first: with last = 20, steps 20 down to 12. Without a
    // match the current step stays as it was.
    for (int i = last; i >= 0 && i >= last - 8; --i)
        if (holds(m_steps[i].source)) {
            m_current = i;
            return;
        }
}

void TReportWalk::Clear()
{
    m_steps.clear();
    m_current = -1;
}

void TReportWalk::Answer(const QString &name, const QString &value)
{
    // A value answered before the first band, or after Clear, has no step to go to and is dropped.
    if (!m_enabled || m_current < 0 || m_current >= m_steps.size())
        return;
    m_steps[m_current].values.append({name, value});
}

QVector<TReportWalkStep> TReportWalk::StepsOf(const QString &band) const
{
    QVector<TReportWalkStep> steps;
    for (const TReportWalkStep &step : m_steps)
        if (step.band == band)
            steps.push_back(step);
    return steps;
}

QStringList TReportWalk::Lines() const
{
    QStringList lines;
    for (const TReportWalkStep &step : m_steps) {
        QString line = step.band + QLatin1Char('#') + QString::number(step.record);
        if (step.line >= 0)
            line += QLatin1Char('.') + QString::number(step.line);
        QStringList values;
        for (const auto &value : step.values)
            values << value.first + QLatin1Char('=') + value.second;
        line += QLatin1String(": ") + values.join(QLatin1String(", "));
        lines << line;
    }
    return lines;
}
