#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class QTextStream;
class TReport;
class TReportDocument;
class TReportUserDataset;

// The data a template is reviewed with (docs/report-engine.md, "Review
// tool"): variables, and datasets of records whose fields are texts,
// numbers, booleans, null, or the records of a nested dataset that follows
// the current record of its parent.
struct TReviewDataset
{
    QString name;
    QString parent;                  // empty: top level
    int depth = 0;
    QVector<QJsonObject> records;    // bound at every First()
    TReportUserDataset *dataset = nullptr;
    bool started = false;            // First() called since its parent moved
};

struct TReviewData
{
    QString title;
    QHash<QString, QString> variables;
    std::vector<std::unique_ptr<TReviewDataset>> datasets;   // parents before children

    TReviewDataset *Find(const QString &name) const;
};

// Reads a data file; false with a French message naming `fileName` and the
// offending key.
bool ReadReviewData(const QByteArray &json, const QString &fileName, TReviewData &data, QString *error);

// Makes `report` walk `data`: one user dataset per dataset, the value hook
// answering from the current records (innermost first, "Dataset.Field"
// for one in particular), then the variables. `data` must outlive the
// report's preparation.
void BindReviewData(TReport &report, TReviewData &data);

// The page model as text, one line per page and per item.
QString DumpReportPages(const TReportDocument &document);

// The command: quio-report-tool <template.json> <data.json> [--pdf out.pdf | --dump].
// 0 done, 1 bad input (message on `err`), 2 bad command line.
int RunReportTool(const QStringList &arguments, QTextStream &out, QTextStream &err);
