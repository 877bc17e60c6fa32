#pragma once

#include "documents/ReportFields.h"
#include "platform/report/ReportEngine.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

// The master/detail report of the report-card and deliberation prints: the
// caller builds a TReportDataTree in memory (report-wide variables, one
// TReportDataNode per pupil with its fields and its detail lines), and
// TNewRapport walks it for the report engine.

// A detail line: its "name=value" fields, and the picture attached to its
// line "PHOTO=MaPhoto" (ignored when the fields lack that line).
struct TReportDataLine
{
    QStringList Values;
    QImage Photo;
};

// One master record: its fields and its detail lines, both owned.
class TReportDataNode
{
public:
    QStringList Values;

    // Appends a detail line; returns its index.
    int AddLigne(const QStringList &values, const QImage &photo = QImage());
    int LineCount() const { return int(m_lines.size()); }
    const TReportDataLine &Line(int index) const { return m_lines.at(index); }
    const QVector<TReportDataLine> &Lines() const { return m_lines; }

private:
    QVector<TReportDataLine> m_lines;
};

// The records and the report-wide variables ("name=value").
class TReportDataTree
{
public:
    QStringList Variables;

    // Appends a node (copied in); returns its index.
    int AddNode(const TReportDataNode &node);
    int Count() const { return int(m_nodes.size()); }
    const TReportDataNode &Node(int index) const { return m_nodes.at(index); }
    TReportDataNode &Node(int index) { return m_nodes[index]; }

private:
    QVector<TReportDataNode> m_nodes;
};

// The builder. Datasets "frMasterDataSet" (one record a node) and
// "frDetailDataSet" (the lines of the current node). Templates may use:
// - any field name, looked up in the variables, then the node, then the
//   current detail line; "Name!10" pads the value with blanks to 11
//   characters (a longer value is left whole);
// - "DETAILEXIST" ("1" when the node has lines; asked outside a master
//   record it stops the preparation), "MYPAGE" (0-based page),
//   "CUSTPAGE" (page number plus the offset given at creation);
// - a detail-footer band named "CutChildFooter", shown only when the next
//   pupil's lines would not fit under the 20-line rule;
// - picture views whose text is "[PHOTO]": the photo of the current line.
// DATE and TIME are fields like any other here (the engine's are not used);
// names beginning "My" and the engine's counters are the engine's.
// The report has no title of its own: it prints as "Document Quio" unless
// the template names one.
class TNewRapport
{
public:
    // The tree is not owned and must outlive the builder.
    TNewRapport(const QString &reportName, const QByteArray &templateJson, const TReportDataTree *tree,
                int pageOffset = 0);
    TNewRapport(const TNewRapport &) = delete;
    TNewRapport &operator=(const TNewRapport &) = delete;

    bool ShowReport() { return m_report.ShowReport(); }
    bool Print() { return m_report.Print(); }
    // The page the engine is on, from 1.
    int CurrentPage() const { return m_page + 1; }
    TReport &Report() { return m_report; }
    const QString &Name() const { return m_name; }
    // Whether the footer "CutChildFooter" shows after the current record.
    bool Cut() const { return m_cut; }

    // Steps recorded in the final pass while SetEnabled(true): record = the
    // master record, line = the detail line for detail bands.
    TReportWalk &Walk() { return m_walk; }

    // The value the template gets for `name` at the current position.
    QString Resolve(const QString &name);

private:
    int Lines(int node) const;
    const TReportDataLine *CurrentLine() const;
    void MasterMoved(bool first);

    QString m_name;
    const TReportDataTree *m_tree;
    int m_pageOffset;
    TReport m_report;
    TReportUserDataset *m_master;
    TReportUserDataset *m_detail;
    int m_page = 0;
    int m_linesOnPage = 0;
    bool m_cut = false;
    TReportWalk m_walk;
};
