#pragma once

#include "platform/report/ReportTemplate.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// The records the report builders hand to the report engine are lists of
// "name=value" lines. Names compare without regard to case, the first line
// of a name wins, as the windows that fill them have always expected.

// The value of `name` in `fields`; empty when the list lacks it.
QString ReportFieldValue(const QStringList &fields, const QString &name);
// Whether a line of `fields` carries `name`.
bool HasReportField(const QStringList &fields, const QString &name);
// Sets `name` (replacing its first line, or appending one); an empty value
// removes the name, so that lookups fall through to the next source.
void SetReportField(QStringList &fields, const QString &name, const QString &value);
// Appends "name=value" even when the value is empty (the column imports keep
// empty cells, so that a column keeps its entry).
void AddReportField(QStringList &fields, const QString &name, const QString &value);

// What a builder did while the engine prepared its report, so that tests
// and the template review check data rather than pixels: one step for each
// band printed in the final pass, with the record it printed and every name
// the builder answered (in the order asked).
struct TReportWalkStep
{
    QString band;                    // the band's name, or its kind when unnamed
    int record = -1;                 // the builder's record (see each builder)
    int line = -1;                   // detail line, where the builder has them
    QList<QPair<QString, QString>> values;
    const TReportBand *source = nullptr;   // the template's band

    // The last value answered for `name` in this step; empty when not asked.
    QString Value(const QString &name) const;
    bool Asked(const QString &name) const;
};

// The band's name in a walk: its own, or its kind ("masterData"...) when it
// has none.
QString ReportBandLabel(const QString &name, TBandKind kind);

class TReportWalk
{
public:
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool Enabled() const { return m_enabled; }
    void Clear();

    void BeginBand(const TReportBand *band, const QString &label, int record, int line = -1);
    // The engine lays a view out: the values that follow are its band's. (A
    // band that starts a page is begun before the page's header prints, and
    // laid out after it.)
    void EnterView(const TReportView &view);
    void Answer(const QString &name, const QString &value);

    const QVector<TReportWalkStep> &Steps() const { return m_steps; }
    // The steps of one band, in order.
    QVector<TReportWalkStep> StepsOf(const QString &band) const;
    // "band#record: name=value, name=value" (with ".line" after the record
    // when there is one), one line a step.
    QStringList Lines() const;

private:
    bool m_enabled = false;
    QVector<TReportWalkStep> m_steps;
    int m_current = -1;
};
