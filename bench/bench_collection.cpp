// The collection list and dashboard on generated collections, beside the raw
// engine doing the same search. Run: build/bench/bench_collection
#include "support/bench_main.h"
#include <memory>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include "core/store/database.h"
#include "support/generator.h"
#include "ui/app.h"
#include "ui/collection/collection_screen.h"


using namespace fvm;

namespace {

// The searches measured: the whole collection (the screen as it opens) and a
// typical keystroke that matches a few percent of the pieces.
const char* const kQueries[] = {"", "molen"};

QString query_arg(const benchmark::State& state)
{
    return QString::fromLatin1(kQueries[state.range(1)]);
}

class QuietDialogs final : public Dialogs {
public:
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString&) override {}
    void error(QWidget*, const QString&, const QString&) override {}
    bool question(QWidget*, const QString&, const QString&, Answer = Answer::Yes) override { return false; }
    QString open_file(QWidget*, const QString&, const QString&, const FileFilters&) override { return {}; }
    QString save_file(QWidget*, const QString&, const QString&, const FileFilters&) override { return {}; }
    QString choose_folder(QWidget*, const QString&, const QString&) override { return {}; }
};

class QuietDesktop final : public Desktop {
public:
    bool open_file(const QString&) override { return true; }
};

// A main window on a copy of a generated collection.
struct BenchApp {
    explicit BenchApp(int n_items)
    {
        paths = AppPaths::under(dir.path(), QDir::currentPath());
        paths.create_folders();
        QFile::copy(bench::generated_database(n_items), paths.db_path);
        AppServices services;
        services.paths = paths;
        services.dialogs = &dialogs;
        services.desktop = &desktop;
        services.clock = &clock;
        services.schedule_login = false;
        app = std::make_unique<FlonkerveldManagerApp>(services);
        app->resize(1400, 850);
        app->show();
        QCoreApplication::processEvents();
    }
    ~BenchApp()
    {
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QTemporaryDir dir;
    AppPaths paths;
    QuietDialogs dialogs;
    QuietDesktop desktop;
    SystemClock clock;
    std::unique_ptr<FlonkerveldManagerApp> app;
};

void BM_search_items(benchmark::State& state)
{
    SystemClock clock;
    Database db(bench::generated_database(int(state.range(0))), clock);
    const QString query = query_arg(state);
    size_t rows = 0;
    for (auto _ : state) {
        Rows result = db.search_items(query);
        rows = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["rows"] = double(rows);
}

void BM_search_item_list(benchmark::State& state)
{
    SystemClock clock;
    Database db(bench::generated_database(int(state.range(0))), clock);
    const QString query = query_arg(state);
    size_t rows = 0;
    for (auto _ : state) {
        ItemList result = db.search_item_list(query);
        rows = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["rows"] = double(rows);
}

// The floor: the engine alone runs the same statement and reads every value.
void raw_scan(benchmark::State& state, const QString& select_list)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(bench::generated_database(int(state.range(0))).toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                    nullptr);
    const QByteArray sql = Database::search_sql(select_list).toUtf8();
    const QByteArray pattern = Database::search_pattern(query_arg(state)).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    size_t rows = 0;
    for (auto _ : state) {
        for (int i = 1; i <= Database::SEARCH_PARAMETER_COUNT; ++i)
            sqlite3_bind_text(stmt, i, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
        rows = 0;
        size_t bytes = 0;
        double sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const int n = sqlite3_column_count(stmt);
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_TEXT:
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                    bytes += size_t(sqlite3_column_bytes(stmt, c));
                    break;
                case SQLITE_FLOAT:
                case SQLITE_INTEGER:
                    sum += sqlite3_column_double(stmt, c);
                    break;
                default:
                    break;
                }
            }
            ++rows;
        }
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.counters["rows"] = double(rows);
}

void BM_raw_scan_all_columns(benchmark::State& state)
{
    raw_scan(state, QStringLiteral("*"));
}

void BM_raw_scan_list_columns(benchmark::State& state)
{
    raw_scan(state, QStringLiteral("id, naam, merk, artikelnummer, status, aankoopprijs, verzekeringswaarde"));
}

// One keystroke in the search box: key release, the refresh it asks for, the
// model reset and the view's layout and painting of the visible rows.
void BM_collection_refresh(benchmark::State& state)
{
    BenchApp bench_app(int(state.range(0)));
    bench_app.app->show_collection();
    QCoreApplication::processEvents();
    auto* screen = qobject_cast<CollectionScreen*>(bench_app.app->body());
    if (!screen) {
        state.SkipWithError("no collection screen");
        return;
    }
    screen->search_var()->setText(query_arg(state));
    const int before = screen->refresh_count();
    for (auto _ : state) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
        QCoreApplication::sendEvent(screen->search_var(), &release);
        QCoreApplication::sendPostedEvents(screen, QEvent::MetaCall);
        QCoreApplication::processEvents();
    }
    if (screen->refresh_count() - before != int(state.iterations()))
        state.SkipWithError("refresh count does not match the keystrokes");
    state.counters["rows"] = double(screen->model()->rowCount());
    state.counters["peak_rss_MB"] = bench::peak_rss_mb();
}

void BM_dashboard_build(benchmark::State& state)
{
    BenchApp bench_app(int(state.range(0)));
    double build_ms = 0;
    double shown_ms = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        bench_app.app->show_dashboard();
        build_ms += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shown_ms += double(timer.nsecsElapsed()) / 1e6;
    }
    // Split of the time: building (queries and widgets) and showing (layout, paint, freeing the old screen).
    state.counters["build_ms"] = build_ms / double(state.iterations());
    state.counters["show_ms"] = shown_ms / double(state.iterations());
}

// The statistics the dashboard reads, without any widget.
void BM_dashboard_queries(benchmark::State& state)
{
    SystemClock clock;
    Database db(bench::generated_database(int(state.range(0))), clock);
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.count_items());
        benchmark::DoNotOptimize(db.total_purchase_value());
        benchmark::DoNotOptimize(db.total_insurance_value());
        benchmark::DoNotOptimize(db.total_sales_value());
        benchmark::DoNotOptimize(db.total_profit_value());
        benchmark::DoNotOptimize(db.count_repairs());
        benchmark::DoNotOptimize(db.recent_items(10));
        benchmark::DoNotOptimize(db.top_insurance_item());
        benchmark::DoNotOptimize(db.newest_item());
        benchmark::DoNotOptimize(db.latest_repair());
        benchmark::DoNotOptimize(db.category_counts());
    }
}

// The floor of latest_repair: the engine alone reading the id and date of
// every repair.
void BM_raw_repair_dates(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(bench::generated_database(int(state.range(0))).toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                    nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, datum FROM repairs", -1, &statement, nullptr);
    for (auto _ : state) {
        qint64 bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            bytes += sqlite3_column_int64(statement, 0) + sqlite3_column_bytes(statement, 1);
        benchmark::DoNotOptimize(bytes);
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// The dashboard's "Laatste reparatie": the newest repair by calendar date.
void BM_latest_repair(benchmark::State& state)
{
    SystemClock clock;
    Database db(bench::generated_database(int(state.range(0))), clock);
    for (auto _ : state)
        benchmark::DoNotOptimize(db.latest_repair());
    state.counters["repairs"] = double(db.count_repairs());
}

void sizes_and_queries(benchmark::internal::Benchmark* b)
{
    for (int n : {1000, 10000, 100000})
        for (int q = 0; q < 2; ++q)
            b->Args({n, q});
    b->ArgNames({"pieces", "query"});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_raw_scan_all_columns)->Apply(sizes_and_queries);
BENCHMARK(BM_search_items)->Apply(sizes_and_queries);
BENCHMARK(BM_raw_scan_list_columns)->Apply(sizes_and_queries);
BENCHMARK(BM_search_item_list)->Apply(sizes_and_queries);
BENCHMARK(BM_collection_refresh)->Apply(sizes_and_queries);
BENCHMARK(BM_dashboard_queries)->Arg(100000)->Arg(1000000)->ArgName("pieces")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_raw_repair_dates)->Arg(100000)->Arg(1000000)->ArgName("pieces")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_latest_repair)->Arg(100000)->Arg(1000000)->ArgName("pieces")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dashboard_build)->Arg(1000)->Arg(100000)->ArgName("pieces")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return fvm::bench::run_benchmarks(argc, argv);
}
