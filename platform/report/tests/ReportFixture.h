#pragma once

#include "core/base/tests/TestCases.h"
#include "platform/report/ReportEngine.h"

#include <QFontMetricsF>
#include <QImage>
#include <QMap>
#include <QStringList>
#include <gtest/gtest.h>

// A report over a JSON template, with datasets of fixed records: the value
// hook answers a field name with the value of the current record of the
// dataset that holds that field.
class RecordsReport : public TReport
{
public:
    explicit RecordsReport(const QByteArray &json, const QString &name = QStringLiteral("essai"))
    {
        EXPECT_TRUE(LoadFromBytes(json, name)) << ErrorText().toStdString();
        OnGetValue = [this](const QString &field, TReportValue &value) {
            if (variables.contains(field)) {
                value.Set(variables.value(field));
                return;
            }
            for (const Table &table : tables)
                if (table.field == field) {
                    int r = table.dataset->RecNo();
                    if (r >= 0 && r < table.values.size())
                        value.Set(table.values.at(r));
                    return;
                }
        };
    }

    TReportUserDataset &AddTable(const QString &dataset, const QString &field, const QStringList &values)
    {
        TReportUserDataset *ds = FindDataset(dataset);
        if (!ds) {
            ds = &AddDataset(dataset);
            ds->SetRecordCount(int(values.size()));
        }
        tables.push_back({ds, field, values});
        return *ds;
    }

    QMap<QString, QString> variables;

private:
    struct Table
    {
        TReportUserDataset *dataset;
        QString field;
        QStringList values;
    };
    QVector<Table> tables;
};

// All text runs of a prepared document, page by page.
inline QList<QStringList> PageTexts(const TReportDocument &document)
{
    QList<QStringList> pages;
    for (const TReportPage &page : document.Pages())
        pages << page.Texts();
    return pages;
}

// A 300 x 200 unit page with margins of 10, a page header "Liste" (20 high),
// a page footer "Page [PAGE#]/[TOTALPAGES]" (20 high) and the given bands
// between them: 7 bands of 20 fit on a page.
inline QByteArray SmallPageTemplate(const char *bands)
{
    return QByteArray(R"({"pages": [{"width": 300, "height": 200, "margins": 10, "bands": [
        {"type": "pageHeader", "height": 20, "views": [
            {"type": "memo", "x": 0, "y": 0, "width": 280, "height": 20, "text": "Liste"}]},
        {"type": "pageFooter", "height": 20, "views": [
            {"type": "memo", "x": 0, "y": 0, "width": 280, "height": 20,
             "text": "Page [PAGE#]/[TOTALPAGES]"}]},)") +
           bands + "]}]}";
}

// The width of `text` in units, measured on a device of its own (10 pixels
// a unit): page items must hold whatever device prints them.
inline double TextWidthInUnits(const QString &text, const QFont &font)
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(36000);
        image.setDotsPerMeterY(36000);
        return image;
    }();
    return QFontMetricsF(font, &device).horizontalAdvance(text) / 10;
}
