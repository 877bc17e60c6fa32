#include "DllCommunication/Unit_API_LMV.h"
#include "tests/support/main/BenchMain.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <string>

namespace {
// What a kiosk reads at start: a day's reservations of a large school.
std::string MealReply(int reservations)
{
    std::string body = R"({"status":true,"count":)" + std::to_string(reservations) + R"(,"message":[)";
    for (int i = 0; i < reservations; ++i) {
        if (i)
            body += ',';
        body += R"({"id_reservation":")" + std::to_string(900000 + i) + R"(","id_eleve":")" +
                std::to_string(1000 + i % 1200) + R"(","nom":"Dupont-Lefèvre","prenom":"Élise",)" +
                R"("classe":"3B","date_repas":"2024-03-05","type_repas_id":)" + std::to_string(1 + i % 3) +
                R"(,"libelle":"Repas chaud","prix":4.5,"remarque":null})";
    }
    return body + "]}";
}

// The service's reply read and turned into the text table, as the queries do.
void BM_MealTextTable(benchmark::State &state)
{
    const std::string reply = MealReply(int(state.range(0)));
    qsizetype size = 0;
    for (auto _ : state) {
        const auto json = nlohmann::ordered_json::parse(reply);
        const QString table = JsonArrayToText(json["message"]);
        size = table.size();
        benchmark::DoNotOptimize(table.constData());
    }
    if (size == 0)
        state.SkipWithError("empty table");
    state.counters["table_chars"] = double(size);
}

// The plain way of the same table: the reply parsed by the library, each
// reservation's values written by the library (a string without its
// quotes), ";" between cells, a line end after each row.
QString PlainMealTable(const std::string &reply)
{
    const auto json = nlohmann::ordered_json::parse(reply);
    const auto &rows = json["message"];
    std::string out;
    bool first = true;
    for (const auto &member : rows.front().items()) {
        out += first ? "" : ";";
        out += member.key();
        first = false;
    }
    out += "\r\n";
    for (const auto &row : rows) {
        first = true;
        for (const auto &member : row.items()) {
            out += first ? "" : ";";
            first = false;
            const auto &v = member.value();
            out += v.is_string() ? v.get<std::string>() : v.dump();
        }
        out += "\r\n";
    }
    return QString::fromStdString(out);
}

void BM_MealPlainTable(benchmark::State &state)
{
    const std::string reply = MealReply(int(state.range(0)));
    QString table;
    for (auto _ : state) {
        table = PlainMealTable(reply);
        benchmark::DoNotOptimize(table.constData());
    }
    if (table != JsonArrayToText(nlohmann::ordered_json::parse(reply)["message"]))
        state.SkipWithError("the plain table is not the same text");
    state.counters["table_chars"] = double(table.size());
}

BENCHMARK(BM_MealTextTable)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MealPlainTable)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv);
}
