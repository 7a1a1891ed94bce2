// The wishlist and the completeness of the series at 10,000 wishes beside a
// collection of 100,000 pieces, beside the engine alone running the same
// statements; and "Gekocht" to the filled item form.
// Run: build/bench/bench_wishlist
#include "support/bench_main.h"

#include <memory>
#include <random>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "core/store/database.h"
#include "core/store/list/sort_key.h"
#include "support/generator.h"
#include "support/bench_window.h"
#include "support/quiet.h"
#include "ui/app.h"
#include "ui/wishlist/series_panel.h"
#include "ui/wishlist/wishlist_screen.h"

using namespace fvm;

namespace {

constexpr int kPieces = 100000;
constexpr int kWishes = 10000;

const char* const kNames[] = {"Bakkerij", "Kerk", "Molen", "Schaatsbaan", "Herberg", "Postkantoor", "Smidse",
                              "Brug", "Station", "Kapel", "Boerderij", "Slee"};
const char* const kSeries[] = {"Dorpsplein", "Bergdorp", "Havenstad", "Boerenland", "Kerstmarkt", "Molenwijk"};
const char* const kPriorities[] = {"Hoog", "Normaal", "Normaal", "Laag"};

// Adds n wishes through the engine in one transaction: names and 12NCs as a
// collector writes them, most in the generated collection's series and the
// rest in two hundred series of their own, a tenth without one.
void add_wishes(const QString& db_path, int n)
{
    sqlite3* db = nullptr;
    sqlite3_open(db_path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO wishlist (naam, merk, serie, artikelnummer, uitgiftejaar, categorie, max_prijs, "
                       "prioriteit, opmerkingen, foto, created_at, updated_at) VALUES (?1, 'Winterhof', ?2, ?3, ?4, "
                       "'Huizen', ?5, ?6, '', '', '2025-12-15 10:15:30', '2025-12-15 10:15:30')",
                       -1, &insert, nullptr);
    std::mt19937 random(20251215);
    for (int i = 0; i < n; ++i) {
        const std::string naam = std::string(kNames[random() % std::size(kNames)]) + " " + std::to_string(i);
        const unsigned pick = random() % 10;
        const std::string serie = pick == 0   ? std::string()
                                  : pick < 7 ? kSeries[random() % std::size(kSeries)]
                                             : "Serie " + std::to_string(random() % 200);
        const std::string code = std::to_string(871200000000LL + random() % 1000000);
        const std::string jaar = std::to_string(1980 + random() % 45);
        sqlite3_bind_text(insert, 1, naam.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, serie.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, jaar.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 5, double(random() % 20000) / 100.0);
        sqlite3_bind_text(insert, 6, kPriorities[random() % std::size(kPriorities)], -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// A copy of the generated collection of 100,000 pieces (brought through the
// program's start once, so it has the wishlist table) with 10,000 wishes.
struct Fixture {
    Fixture()
    {
        paths = AppPaths::under(dir.path(), QDir::currentPath());
        paths.create_folders();
        QFile::copy(bench::generated_database(kPieces), paths.db_path);
        QFile::setPermissions(paths.db_path, QFile::ReadOwner | QFile::WriteOwner);
        {
            const SystemClock clock;
            Database migrated(paths.db_path, clock);
        }
        add_wishes(paths.db_path, kWishes);
    }
    QTemporaryDir dir;
    AppPaths paths;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// A main window on the fixture.
struct BenchApp : bench::BenchWindow {
    BenchApp() : BenchWindow(fixture().paths) {}
};

// Runs the engine alone on the fixture: each statement read to its end, every value of every row taken.
void run_raw(benchmark::State& state, const std::vector<const char*>& statements, bool sort_key)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(fixture().paths.db_path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (sort_key)
        register_sort_key_function(db);
    std::vector<sqlite3_stmt*> prepared;
    for (const char* sql : statements) {
        prepared.push_back(nullptr);
        sqlite3_prepare_v2(db, sql, -1, &prepared.back(), nullptr);
    }
    size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (sqlite3_stmt* statement : prepared) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                ++rows;
                for (int c = 0; c < sqlite3_column_count(statement); ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
            }
            sqlite3_reset(statement);
        }
    }
    state.counters["rows"] = double(rows);
    for (sqlite3_stmt* statement : prepared)
        sqlite3_finalize(statement);
    sqlite3_close(db);
}

// The floor of the wishlist: its statement (every wish, in name order) on the engine alone.
void BM_raw_wish_rows(benchmark::State& state)
{
    run_raw(state,
            {"SELECT id, naam, merk, serie, artikelnummer, uitgiftejaar, categorie, max_prijs, prioriteit, opmerkingen, "
             "foto, created_at, updated_at FROM wishlist WHERE 1 ORDER BY list_sort_key(0, 0, naam, naam, id)"},
            true);
}

void BM_list_wishes(benchmark::State& state)
{
    const SystemClock clock;
    Database db(fixture().paths.db_path, clock);
    for (auto _ : state)
        benchmark::DoNotOptimize(db.list_wishes());
}

// The floor of the series: the two groupings on the engine alone.
void BM_raw_series_counts(benchmark::State& state)
{
    run_raw(state,
            {"SELECT CASE WHEN TRIM(COALESCE(serie, ''), ' ') = '' THEN 'Onbekend' ELSE TRIM(serie, ' ') END, "
             "COALESCE(SUM(CASE WHEN verkoopstatus = 'Verkocht' OR status = 'Verkocht' THEN 0 ELSE 1 END), 0), "
             "COALESCE(SUM(CASE WHEN verkoopstatus = 'Verkocht' OR status = 'Verkocht' THEN NULL ELSE "
             "verzekeringswaarde END), 0) FROM items GROUP BY CASE WHEN TRIM(COALESCE(serie, ''), ' ') = '' THEN "
             "'Onbekend' ELSE TRIM(serie, ' ') END",
             "SELECT CASE WHEN TRIM(COALESCE(serie, ''), ' ') = '' THEN 'Onbekend' ELSE TRIM(serie, ' ') END, "
             "COUNT(*), COALESCE(SUM(max_prijs), 0) FROM wishlist GROUP BY 1"},
            false);
}

void BM_series_overview(benchmark::State& state)
{
    const SystemClock clock;
    Database db(fixture().paths.db_path, clock);
    size_t series = 0;
    for (auto _ : state) {
        const SeriesOverview overview = db.series_overview();
        series = overview.series.size();
        benchmark::DoNotOptimize(overview);
    }
    state.counters["series"] = double(series);
}

// "⭐  Verlanglijst": the screen with both its tabs built, laid out and painted.
void BM_wishlist_screen(benchmark::State& state)
{
    BenchApp bench_app;
    double build_ms = 0;
    double shown_ms = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        bench_app.app->show_wishlist();
        build_ms += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shown_ms += double(timer.nsecsElapsed()) / 1e6;
    }
    state.counters["build_ms"] = build_ms / double(state.iterations());
    state.counters["show_ms"] = shown_ms / double(state.iterations());
    auto* screen = qobject_cast<WishlistScreen*>(bench_app.app->body());
    state.counters["rows"] = screen ? double(screen->model()->rowCount()) : -1;
}

// The tab "Series" on its own: its query, its rows, laid out and painted.
void BM_series_panel(benchmark::State& state)
{
    BenchApp bench_app;
    QWidget holder;
    holder.resize(980, 700);
    holder.show();
    for (auto _ : state) {
        auto* panel = new SeriesPanel(*bench_app.app, &holder);
        panel->resize(holder.size());
        panel->show();
        QCoreApplication::processEvents();
        panel->repaint();
        benchmark::DoNotOptimize(panel->model()->rowCount());
        delete panel;
    }
}

// "Gekocht": the click to the item form filled from the wish, laid out and painted.
void BM_bought_wish_form(benchmark::State& state)
{
    BenchApp bench_app;
    const qint64 wish = bench_app.app->db().list_wishes().front().id;
    for (auto _ : state) {
        bench_app.app->show_bought_wish_form(wish);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace

BENCHMARK(BM_raw_wish_rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_list_wishes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_wishlist_screen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_raw_series_counts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_series_overview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_series_panel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bought_wish_form)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return fvm::bench::run_benchmarks(argc, argv);
}
