/*
 * Gives label tests a demo school in a test database and a way to read the composed pages back.
 * The fixture builds the database first, then fixes the clock and loads the school year, and it
 * puts the global parameters and the clock back when a test ends. Tests take pupils, codes and a
 * label format from it, and LabelGrid sorts the printed texts by row and column so they can be
 * compared.
 */
#pragma once

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "documents/Class_CodesDocuments.h"
#include "documents/Class_Etiquettes.h"
#include "documents/DocumentsSchema.h"
#include "documents/LabelReport.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "platform/report/ReportEngine.h"
#include "platform/rtf/RtfWriter.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QTextDocument>
#include <cmath>
#include <memory>

// The demo school of 2024-2025 (120 pupils) with the documents' tables (label formats and
// codes), its year loaded; formats and label contents made to measure.
class LabelsDb : public ::testing::Test
{
protected:
    static constexpr int kYear = 2024;

    LabelsDb()
    {
        // Copied before anything changes GlobalParams, so that the destructor can hand the next
        // test the values found here.
        savedParams = GlobalParams;
        RegisterDemoSchema();
        RegisterDocumentsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({120, 0, kYear});
        GlobalParams.ANNEE = school.year;
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 3, 14, 10, 0, 0));
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kYear, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }
    ~LabelsDb() override
    {
        // The school goes first, while the database and the parameters it was loaded under are
        // still in place.
        ecole.reset();
        GlobalParams = savedParams;
        Clock::Reset();
    }

    static void Exec(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.ExecSQL();
    }

    // RTF as the wizard writes it, one paragraph a line.
    static QByteArray Rtf(const QString &text)
    {
        QTextDocument document;
        document.setPlainText(text);
        return WriteRtf(document);
    }

    // Seven rows are fixed and the columns vary, so three across makes a sheet of 21 labels.
    static TEtiquette Format(int across, double width, double height, double pitchH, double pitchV,
                             const QByteArray &content = {})
    {
        TEtiquette e;
        e.Nom = QStringLiteral("Adresses");
        e.ReferenceEtiq = QStringLiteral("L7160");
        e.TotEtiqHorizontal = across;
        e.TotEtiqVertical = 7;
        e.Largeur = width;
        e.Hauteur = height;
        e.PasHorizontal = pitchH;
        e.PasVertical = pitchV;
        e.MargeSuperieure = 15.1;
        e.MargeLaterale = 7.2;
        e.MargeIntSuperieur = 2;
        e.MargeIntLaterale = 3;
        e.Contenu = content;
        return e;
    }

    // The year's pupils who have not left, in class order.
    QList<TEleve *> Present() const
    {
        QList<TEleve *> eleves;
        for (TEleve *e : LabelPreviewPupils(*ecole, 100000))
            if (!e->FlgSortie)
                eleves << e;
        return eleves;
    }

    QList<TLabelCode> Codes() const
    {
        TCodesDocuments codes(3);
        return LabelCodesOf(codes);
    }

    TQuioGlobalParams savedParams;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
};

// The text runs of the labels, by row and column ("row:column" -> lines),
// rows counted from the sheet's first row over every page.
inline QMap<QString, QStringList> LabelGrid(const std::vector<TReportPage> &pages, double top,
                                            double rowHeight)
{
    QMap<QString, QStringList> grid;
    int base = 0;
    for (const TReportPage &page : pages) {
        // Minus one stands for no label text yet, so a page without any adds no rows to base.
        int last = -1;
        for (const TPageItem &item : page.items) {
            bool ok = false;
            const int column = item.viewName.toInt(&ok);
            if (!ok || item.kind != TPageItemKind::Text)
                continue;
            // The 0.01 keeps a text lying a rounding error above its row's edge in that row: with
            // rows 38.1 high, an offset of 38.0999 gives row 1 instead of 0.
            const int row = int(std::floor((item.rect.top() - top + 0.01) / rowHeight));
            last = std::max(last, row);
            grid[QStringLiteral("%1:%2").arg(base + row).arg(column)] << item.text;
        }
        // With its last text in row 6, a page makes the next one start at row 7; empty rows at its
        // foot are not counted.
        base += last + 1;
    }
    return grid;
}
