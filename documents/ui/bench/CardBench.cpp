// What the student cards cost over plain drawing: 100 and 1,000 cards of the
// default layout on A4 (8 a page, so 13 and 125 pages), each pupil with his
// photo, composed from the mock-up by TCarte::PrintCards and written as PDF,
// against the same components drawn with QPainter into a QPdfWriter.
//
// - BM_CardsPdf/n: compose (the pupils' photos and exit permissions read
//   from the database, the bar codes drawn) and write the PDF.
// - BM_RawPainterCardsPdf/n: the composed pages' texts, frames and pictures
//   drawn with QPainter (drawText, drawRect, drawImage): the floor any
//   composer stands on.
// - BM_CardsCompose/n: composing alone.
// The cards should stay within twice the raw drawing: compare the "Time"
// columns. Every benchmark checks its result once outside the timed loop and
// reports an error instead of a figure when it is wrong. The database is
// SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "documents/CardsSchema.h"
#include "documents/ui/Class_Carte.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/report/PagePrinter.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/PdfPages.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kCardBenchYear = 2024;

// One school at a time: a new size replaces the database of the previous one.
struct CardBenchEnv
{
    explicit CardBenchEnv(int cards) : cards(cards)
    {
        RegisterDemoSchema();
        RegisterCardsSchema();
        module = std::make_unique<TestDataModule>();
        // Some pupils leave during the year: a margin keeps `cards` present ones.
        school = BuildSchoolFixture({cards + cards / 10 + 20, std::max(8, cards / 25), kCardBenchYear});
        GlobalParams.ANNEE = kCardBenchYear;
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 3, 14, 10, 0, 0));
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kCardBenchYear, QString(), false, TDateTime(),
                                         std::nullopt, false);
        for (int id : school.studentIds) {
            const TEleve *e = ecole->GetEleveById(id);
            if (e && !e->FlgSortie)
                ids << QString::number(id);
            if (ids.size() == cards)
                break;
        }
        WritePhotosAndExits();
        host = std::make_unique<QWidget>();
        carte = std::make_unique<TCarte>(host.get(), 0, 0, QImage(), QImage(), false);
    }
    ~CardBenchEnv()
    {
        carte.reset();
        host.reset();
        ecole.reset();
        Clock::Reset();
    }

    // A photo of 120 x 160 for every pupil, in one of a few shades, and
    // the three kinds of exit permission in turn.
    void WritePhotosAndExits()
    {
        TDatabase &db = *DataModule1->DBItm;
        db.StartTransaction();
        TQuery photo(&db);
        photo.SQL().Add(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO) VALUES (:iId, :bPhoto)"));
        TQuery exit(&db);
        exit.SQL().Add(QStringLiteral("UPDATE INFO_ELEVE SET TYPE_SORTIE_AUTO = :iKind WHERE ELEVE_ID = :iId"));
        for (int i = 0; i < ids.size(); ++i) {
            QImage image(120, 160, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((i * 37) % 360, 60, 200));
            QPainter p(&image);
            p.setBrush(QColor::fromHsv((i * 53) % 360, 120, 120));
            p.drawEllipse(30, 25, 60, 70);
            p.end();
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPG", 85);
            photo.ParamByName(QStringLiteral("iId")).SetAsInteger(ids[i].toInt());
            photo.ParamByName(QStringLiteral("bPhoto")).SetAsBytes(jpeg);
            photo.ExecSQL();
            exit.ParamByName(QStringLiteral("iKind")).SetAsInteger(i % 3);
            exit.ParamByName(QStringLiteral("iId")).SetAsInteger(ids[i].toInt());
            exit.ExecSQL();
        }
        db.Commit();
    }

    int Pages() const { return (cards + 7) / 8; }

    int cards;
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QStringList ids;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<TCarte> carte;
};

TBenchEnvCache<CardBenchEnv, TdmComposant> g_cards;

CardBenchEnv &CardEnv(int cards)
{
    return g_cards.Get(cards);
}

QString CardBenchPdf(const char *name)
{
    return g_cards.File(QString::fromLatin1(name) + QStringLiteral(".pdf"));
}

// Every card composed, with its photo and bar code.
bool CardBenchComplete(const TPagePrinter &prn, const CardBenchEnv &env)
{
    int pictures = 0;
    for (const TReportPage &page : prn.Pages())
        for (const TPageItem &item : page.items)
            pictures += item.kind == TPageItemKind::Picture;
    return env.ids.size() == env.cards && prn.PageCount() == env.Pages() && pictures == 2 * env.cards;
}

void SetCardBenchCounters(benchmark::State &state, const CardBenchEnv &env)
{
    state.counters["pages"] = env.Pages();
    state.counters["per_card"] =
        benchmark::Counter(env.cards, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CardsPdf(benchmark::State &state)
{
    CardBenchEnv &env = CardEnv(int(state.range(0)));
    const QString path = CardBenchPdf("cartes");
    TPagePrinter prn;
    for (auto _ : state) {
        env.carte->PrintCards(prn, env.ids, *env.ecole, false, true);
        if (!prn.ExportPdf(path)) {
            state.SkipWithError(prn.ErrorText().toStdString().c_str());
            return;
        }
    }
    if (!CardBenchComplete(prn, env) || PdfFilePageCount(path) != env.Pages())
        state.SkipWithError("the PDF does not hold the cards");
    SetCardBenchCounters(state, env);
}
BENCHMARK(BM_CardsPdf)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RawPainterCardsPdf(benchmark::State &state)
{
    CardBenchEnv &env = CardEnv(int(state.range(0)));
    const QString path = CardBenchPdf("brut");
    TPagePrinter prn;
    env.carte->PrintCards(prn, env.ids, *env.ecole, false, true);
    if (!CardBenchComplete(prn, env)) {
        state.SkipWithError("the cards were not composed");
        return;
    }
    const std::vector<TReportPage> &composed = prn.Pages();
    const double unitsPerInch = 25.4 * kReportUnitsPerMm;
    for (auto _ : state) {
        QPdfWriter writer(path);
        writer.setTitle(prn.JobTitle());
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        const double sx = writer.logicalDpiX() / unitsPerInch, sy = writer.logicalDpiY() / unitsPerInch;
        auto scaled = [sx, sy](const QRectF &r) {
            return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy);
        };
        QPainter painter(&writer);
        for (size_t p = 0; p < composed.size(); ++p) {
            if (p > 0)
                writer.newPage();
            for (const TPageItem &item : composed[p].items) {
                switch (item.kind) {
                case TPageItemKind::Text:
                    painter.setFont(item.font);
                    painter.setPen(item.colour);
                    painter.drawText(scaled(item.rect), int(item.alignment) | Qt::TextSingleLine | Qt::TextDontClip,
                                     item.text);
                    break;
                case TPageItemKind::Rect:
                    painter.setPen(QPen(item.colour, item.penWidth * sx));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(scaled(item.rect));
                    break;
                case TPageItemKind::Picture:
                    painter.drawImage(scaled(item.rect), item.image);
                    break;
                default:
                    break;
                }
            }
        }
    }
    if (PdfFilePageCount(path) != env.Pages())
        state.SkipWithError("the PDF does not hold the cards");
    SetCardBenchCounters(state, env);
}
BENCHMARK(BM_RawPainterCardsPdf)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_CardsCompose(benchmark::State &state)
{
    CardBenchEnv &env = CardEnv(int(state.range(0)));
    TPagePrinter prn;
    for (auto _ : state)
        env.carte->PrintCards(prn, env.ids, *env.ecole, false, true);
    if (!CardBenchComplete(prn, env))
        state.SkipWithError("the cards were not composed");
    SetCardBenchCounters(state, env);
}
BENCHMARK(BM_CardsCompose)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain<QApplication>(argc, argv, [] { g_cards.Reset(); });
}
