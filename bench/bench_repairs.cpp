// The repairs overview at 100,000 repairs: the screen opened, a search typed
// and a sort click, each until its first window is shown (the count and the
// total follow from the reader thread), beside the engine alone reading the
// same first window.
// Run: build/bench/bench_repairs
#include "support/bench_main.h"

#include <memory>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>

#include "core/store/database.h"
#include "core/store/list/list_sql.h"
#include "support/generator.h"
#include "support/bench_window.h"
#include "support/quiet.h"
#include "support/watchdog.h"
#include "ui/app.h"
#include "ui/repairs/repairs_model.h"
#include "ui/repairs/repairs_screen.h"

using namespace fvm;

namespace {

constexpr int kRepairs = 100000;

// A collection of 100,000 pieces with one repair each, made once per run.
struct Fixture {
    Fixture()
    {
        paths = AppPaths::under(dir.path(), QDir::currentPath());
        paths.create_folders();
        bench::generate_collection(paths.db_path, kRepairs, 20251215, 1);
        const SystemClock clock;
        Database migrated(paths.db_path, clock);
    }
    QTemporaryDir dir;
    AppPaths paths;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

struct BenchApp : bench::BenchWindow {
    BenchApp() : BenchWindow(fixture().paths) {}
    RepairsScreen* screen() const { return app->findChild<RepairsScreen*>(); }
};

// Waits (untimed) until the count and the total of the list shown are known.
double wait_for_count(benchmark::State& state, RepairsTableModel* model)
{
    state.PauseTiming();
    QElapsedTimer timer;
    timer.start();
    bench::run_event_loop_until([model] { return model->shown() && model->count().has_value(); });
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    state.ResumeTiming();
    return ms;
}

// The screen opened: its count of repairs and years, and the first window laid out and painted.
void BM_open_repairs(benchmark::State& state)
{
    BenchApp bench_app;
    double counted_ms = 0;
    for (auto _ : state) {
        bench_app.app->show_repairs();
        QCoreApplication::processEvents();
        counted_ms += wait_for_count(state, bench_app.screen()->model());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["rows"] = double(bench_app.screen()->model()->count().value_or(-1));
    state.counters["count_ms"] = counted_ms / double(state.iterations());
    state.counters["peak_rss_MB"] = bench::peak_rss_mb();
}

// A search typed (range(0) 1) or a click on Kosten (0), until the new list's first rows are shown.
void BM_repairs_change(benchmark::State& state)
{
    BenchApp bench_app;
    bench_app.app->show_repairs();
    RepairsScreen* screen = bench_app.screen();
    auto* search = screen->findChild<QLineEdit*>(QStringLiteral("repairs_search"));
    QHeaderView* header = screen->view()->horizontalHeader();
    double counted_ms = 0;
    bool toggle = false;
    for (auto _ : state) {
        toggle = !toggle;
        if (state.range(0) == 1)
            search->setText(toggle ? QStringLiteral("lamp") : QStringLiteral("dak"));
        else
            header->setSortIndicator(int(RepairColumn::Kosten), toggle ? Qt::DescendingOrder : Qt::AscendingOrder);
        bench::run_event_loop_until([screen] { return screen->model()->shown(); });
        QCoreApplication::processEvents();
        counted_ms += wait_for_count(state, screen->model());
    }
    state.counters["rows"] = double(screen->model()->count().value_or(-1));
    state.counters["count_ms"] = counted_ms / double(state.iterations());
}

// The floor: the engine alone reading the first 128 rows newest first.
void BM_raw_repairs_first_window(benchmark::State& state)
{
    (void)fixture();
    sqlite3* db = nullptr;
    sqlite3_open_v2(fixture().paths.db_path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray key = repair_date_key_sql(QStringLiteral("repairs.datum")).toUtf8();
    const QByteArray sql = "SELECT repairs.id, repairs.item_id, repairs.datum, items.naam, repairs.probleem, "
                           "repairs.kosten, repairs.oplossing, repairs.uitvoerder FROM repairs INNER JOIN items ON "
                           "items.id = repairs.item_id ORDER BY " + key + " DESC, repairs.id DESC LIMIT 128";
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                bytes += size_t(sqlite3_column_bytes(stmt, c));
            ++rows;
        }
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.counters["rows"] = double(rows);
}

}  // namespace

BENCHMARK(BM_raw_repairs_first_window)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_open_repairs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_repairs_change)->Arg(0)->Arg(1)->ArgName("search")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return fvm::bench::run_benchmarks(argc, argv);
}
