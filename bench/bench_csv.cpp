// CSV export speed on a generated collection.
//
//   build/bench/bench_csv                       (all sizes)
//   build/bench/bench_csv --benchmark_filter=100000
//
// Each collection is filled once into a real velmora.db (schema made by the
// program's own Database), then the export runs as the reports screen runs it:
// scan the pieces in name order, build the file, write it into the export folder.

#include "support/bench_main.h"
#include <array>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "core/clock.h"
#include "core/exchange/csv_export.h"
#include "core/store/database.h"

using namespace fvm;

namespace {

const std::array<const char*, 12> NAME_WORDS = {"Bakkerij", "Kerk",   "Molen",   "Herberg", "Schaatsbaan", "Station",
                                                "Postkantoor", "Smidse", "Boerderij", "Kapel", "Theehuis", "Markt"};
const std::array<const char*, 6> NAME_SUFFIXES = {"", " met verlichting", " (groot)", " \"De Ster\"", "; winter",
                                                  " Noël"};
const std::array<const char*, 5> BRANDS = {"Kerstgloed", "Dorpslicht", "Winterhof", "Sneeuwglans", ""};
const std::array<const char*, 5> CATEGORIES = {"Huizen", "Figuren", "Accessoires", "Verlichting", "Bomen"};
const std::array<const char*, 4> SERIES = {"Kerstdorp", "Alpendorp", "Havenstad", "Sneeuwvallei"};
const std::array<const char*, 4> CONDITIONS = {"Nieuw in doos", "Goed", "Licht beschadigd", "Gerepareerd"};
const std::array<const char*, 4> SHOPS = {"Tuincentrum", "Kerstmarkt", "Online veiling", "Rommelmarkt"};
const std::array<const char*, 5> NOTES = {"", "", "Doos licht beschadigd", "Lampje vervangen;\nwerkt weer",
                                          "Cadeau van oma, met originele bon en handleiding erbij"};

// Concatenation without operator+ on temporaries, on which g++ 12 at -O3
// reports a false -Wrestrict.
std::string cat(std::initializer_list<std::string_view> parts)
{
    std::string out;
    for (const std::string_view part : parts)
        out.append(part);
    return out;
}

std::string two_decimal_text(double value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

// Fills the items table with realistic pieces: about a fifth sold, some with
// quotes, semicolons and line breaks, a few with the year or place only in
// the legacy twin columns.
void fill_items(const QString& db_path, int count)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(db_path.toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open database");
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    const char* sql =
        "INSERT INTO items (artikelnummer, naam, categorie, serie, jaartal, aankoopdatum, aankoopprijs, "
        "verzekeringswaarde, conditie, locatie, winkel, opmerkingen, hoofdfoto, created_at, updated_at, merk, "
        "serienummer, uitgiftejaar, status, opslaglocatie, baknummer, doosnummer, piepschuimnummer, verkoopprijs, "
        "verkoopdatum, winst, verkoopstatus, foto2, foto3, foto4, foto5) VALUES "
        "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    if (sqlite3_prepare_v2(db, sql, -1, &insert, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));

    std::mt19937 rng(20251215);
    const auto pick = [&rng](const auto& list) { return list[rng() % list.size()]; };
    std::uniform_real_distribution<double> price(5.0, 450.0);
    for (int i = 0; i < count; ++i) {
        const bool sold = rng() % 5 == 0;
        const bool legacy = rng() % 20 == 0;
        const double purchase = std::stod(two_decimal_text(price(rng)));
        const double sale = sold ? std::stod(two_decimal_text(purchase * (0.6 + (rng() % 100) / 100.0))) : 0.0;
        const std::string year = std::to_string(1985 + rng() % 40);
        const std::string place = cat({"Zolder kast ", std::to_string(1 + rng() % 12)});
        const std::string date = cat({std::to_string(1 + rng() % 28), "-", std::to_string(1 + rng() % 12), "-",
                                      std::to_string(2000 + rng() % 25)});
        const std::array<std::string, 31> values = {
            cat({"12NC-", std::to_string(100000 + rng() % 900000)}),
            cat({pick(NAME_WORDS), " ", std::to_string(i), pick(NAME_SUFFIXES)}),
            pick(CATEGORIES),
            pick(SERIES),
            year,
            date,
            two_decimal_text(purchase),
            two_decimal_text(purchase * 1.5),
            pick(CONDITIONS),
            place,
            pick(SHOPS),
            pick(NOTES),
            cat({"/home/verzamelaar/foto/stuk_", std::to_string(i), ".jpg"}),
            "2025-12-15 10:15:30",
            "2025-12-15 10:15:30",
            pick(BRANDS),
            cat({"SN", std::to_string(rng() % 100000)}),
            legacy ? "" : year,
            sold ? "Verkocht" : "In collectie",
            legacy ? "" : place,
            cat({"Bak ", std::to_string(1 + rng() % 30)}),
            cat({"Doos ", std::to_string(1 + rng() % 200)}),
            cat({"P", std::to_string(1 + rng() % 500)}),
            two_decimal_text(sale),
            sold ? date : "",
            two_decimal_text(sale - purchase),
            sold ? "Verkocht" : "Niet verkocht",
            "",
            "",
            "",
            "",
        };
        for (int c = 0; c < 31; ++c) {
            const std::string& v = values[static_cast<size_t>(c)];
            // Amount columns as numbers, the rest as text, as the program stores them.
            if (c == 6 || c == 7 || c == 23 || c == 25)
                sqlite3_bind_double(insert, c + 1, std::stod(v));
            else
                sqlite3_bind_text(insert, c + 1, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(insert) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// One generated collection per size, kept for the whole run.
struct Collection {
    QTemporaryDir dir;
    SystemClock clock;
    std::unique_ptr<Database> db;
    QString export_dir;
};

Collection& collection(int count)
{
    static std::map<int, std::unique_ptr<Collection>> made;
    auto& slot = made[count];
    if (!slot) {
        slot = std::make_unique<Collection>();
        const QString db_path = slot->dir.filePath(QStringLiteral("velmora.db"));
        Database(db_path, slot->clock);  // creates the schema
        fill_items(db_path, count);
        slot->db = std::make_unique<Database>(db_path, slot->clock);
        slot->export_dir = slot->dir.filePath(QStringLiteral("exports"));
        QDir().mkpath(slot->export_dir);
    }
    return *slot;
}

const QDateTime STARTED(QDate(2025, 12, 15), QTime(10, 15, 30));

void export_csv(benchmark::State& state, CsvExport kind)
{
    Collection& c = collection(static_cast<int>(state.range(0)));
    CsvExportResult result;
    for (auto _ : state) {
        result = write_csv_export(kind, *c.db, c.export_dir, STARTED);
        if (!result.ok)
            state.SkipWithError(result.error.toUtf8().constData());
    }
    state.counters["file_MB"] = static_cast<double>(QFileInfo(result.path).size()) / 1e6;
    state.counters["pieces"] = static_cast<double>(state.range(0));
}

void BM_CsvCollectionExport(benchmark::State& state) { export_csv(state, CsvExport::Collection); }
void BM_CsvFinancialExport(benchmark::State& state) { export_csv(state, CsvExport::Financial); }

// The phases of the collection export apart: the engine's scan alone, the
// scan with the file built, the file written.
void BM_CsvPhaseScan(benchmark::State& state)
{
    Collection& c = collection(static_cast<int>(state.range(0)));
    const QStringList columns{QStringLiteral("naam"), QStringLiteral("merk"), QStringLiteral("artikelnummer"),
                              QStringLiteral("serienummer"), QStringLiteral("uitgiftejaar"), QStringLiteral("jaartal"),
                              QStringLiteral("categorie"), QStringLiteral("serie"), QStringLiteral("status"),
                              QStringLiteral("opslaglocatie"), QStringLiteral("locatie"), QStringLiteral("baknummer"),
                              QStringLiteral("doosnummer"), QStringLiteral("piepschuimnummer"),
                              QStringLiteral("aankoopdatum"), QStringLiteral("aankoopprijs"),
                              QStringLiteral("verkoopprijs"), QStringLiteral("verkoopdatum"),
                              QStringLiteral("verkoopstatus"), QStringLiteral("verzekeringswaarde"),
                              QStringLiteral("conditie"), QStringLiteral("winkel"), QStringLiteral("opmerkingen")};
    for (auto _ : state) {
        size_t bytes = 0;
        c.db->scan_items(columns, [&](const ScanRow& row) {
            for (int i = 0; i < columns.size(); ++i)
                bytes += row.text(i).size();
        });
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_CsvPhaseBuild(benchmark::State& state)
{
    Collection& c = collection(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QByteArray bytes = build_csv(CsvExport::Collection, *c.db);
        benchmark::DoNotOptimize(bytes.data());
    }
}

void BM_CsvPhaseWrite(benchmark::State& state)
{
    Collection& c = collection(static_cast<int>(state.range(0)));
    const QByteArray bytes = build_csv(CsvExport::Collection, *c.db);
    const QString path = QDir(c.export_dir).filePath(QStringLiteral("phase_write.csv"));
    for (auto _ : state) {
        QString error;
        if (!save_file_atomically(path, bytes, &error))
            state.SkipWithError(error.toUtf8().constData());
    }
}

// For comparison: the whole collection read as Rows through Qt's driver, as
// search_items("") gives it to the screens.
void BM_SearchItemsAsRows(benchmark::State& state)
{
    Collection& c = collection(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Rows rows = c.db->search_items(QString());
        benchmark::DoNotOptimize(rows.data());
    }
}

}  // namespace

BENCHMARK(BM_CsvCollectionExport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CsvFinancialExport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CsvPhaseScan)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CsvPhaseBuild)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CsvPhaseWrite)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchItemsAsRows)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return fvm::bench::run_benchmarks(argc, argv);
}
