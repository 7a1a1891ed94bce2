// How long the interface waits on each path that reads a large part of the
// collection: a keystroke of any length, a filter, a sort click, opening the
// collection and the statistics, the dashboard. Each path is started as the
// user starts it and the event loop runs until its result shows; an event
// loop watchdog records the longest time the loop did not run (stall_ms), so
// the window could neither repaint nor take a key. first_ms is the time to
// the first rows (or figures) shown, done_ms to the whole result (the count).
// Run: build/bench/bench_responsiveness
#include "support/bench_main.h"

#include <memory>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include "core/store/database.h"
#include "support/generator.h"
#include "support/bench_window.h"
#include "support/quiet.h"
#include "support/watchdog.h"
#include "ui/app.h"
#include "ui/collection/collection_screen.h"
#include "ui/statistics/statistics_screen.h"

using namespace fvm;

namespace {

// A main window on a copy of a generated collection, its search index ready.
struct BenchApp : bench::OwnCollection, bench::BenchWindow {
    explicit BenchApp(int n_items) : OwnCollection(n_items), BenchWindow(paths) {}
    CollectionScreen* collection()
    {
        app->show_collection();
        bench::run_event_loop_until([this] { return list_done(); });
        return qobject_cast<CollectionScreen*>(app->body());
    }
    bool list_shown() const
    {
        auto* screen = qobject_cast<CollectionScreen*>(app->body());
        return screen && screen->model()->shown();
    }
    bool list_done() const
    {
        auto* screen = qobject_cast<CollectionScreen*>(app->body());
        return screen && screen->model()->shown() && screen->model()->count() && !screen->model()->sorting();
    }
};

// Times one path: start() begins it as the user does, then the event loop
// runs until shown() (first_ms) and done() (done_ms), with the watchdog armed.
template <typename Start, typename Shown, typename Done>
void time_path(benchmark::State& state, Start&& start, Shown&& shown, Done&& done)
{
    bench::EventLoopWatchdog watchdog;
    double first = 0;
    double whole = 0;
    double stall = 0;
    for (auto _ : state) {
        watchdog.arm();
        QElapsedTimer timer;
        timer.start();
        start();
        bench::run_event_loop_until(shown);
        first += double(timer.nsecsElapsed()) / 1e6;
        bench::run_event_loop_until(done);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        whole += ms;
        stall = std::max(stall, watchdog.longest_ms());
        watchdog.disarm();
        state.SetIterationTime(ms / 1000.0);
    }
    const double n = double(state.iterations());
    state.counters["first_ms"] = first / n;
    state.counters["done_ms"] = whole / n;
    state.counters["stall_ms"] = stall;
}

// The search texts: one and two characters few pieces hold (they can't use
// the trigram index), a three-letter text in about one piece in seven, a
// typical word, a serial number few pieces have.
const char* const kWords[] = {"q", "zz", "ijs", "molen", "SN72221"};

// A key released in the search box, and the refresh it asks for, which the
// event loop runs next.
void release_key(QLineEdit* box, const QString& text)
{
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, text.right(1));
    QCoreApplication::sendEvent(box, &release);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// The last key of a search text, on the whole collection shown.
void BM_search_key(benchmark::State& state)
{
    BenchApp bench_app(int(state.range(0)));
    CollectionScreen* screen = bench_app.collection();
    const QString word = QString::fromLatin1(kWords[state.range(1)]);
    time_path(
        state,
        [&] {
            screen->search_var()->setText(word);
            release_key(screen->search_var(), word);
        },
        [&] { return bench_app.list_shown() && screen->model()->query().search == word; },
        [&] { return bench_app.list_done() && screen->model()->query().search == word; });
    state.counters["rows"] = double(screen->model()->count().value_or(-1));
    // Back to the whole collection for the next run.
    screen->search_var()->clear();
    release_key(screen->search_var(), QString());
    bench::run_event_loop_until([&] { return bench_app.list_done() && screen->model()->query().search.isEmpty(); });
}

// The floor of a search: the engine alone running the statement by which the
// reader finds the pieces of the text: those the index can't answer by
// scanning them (reading the id and the name of each, which the reader then
// sorts), the others through the index in the list's order (reading the ids).
void BM_raw_reader_statement(benchmark::State& state)
{
    const QString path = bench::generated_database(int(state.range(0)));
    ListPlan plan;
    {
        SystemClock clock;
        Database db(path, clock);
        if (db.search_index_state() == SearchIndexState::NeedsBuild)
            db.build_search_index();
        plan = db.list_plan(ListQuery{QString::fromLatin1(kWords[state.range(1)]), {}, std::nullopt});
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    const QByteArray& sql = plan.keys.isEmpty() ? plan.ordered_ids : plan.keys;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    size_t rows = 0;
    for (auto _ : state) {
        for (int i = 0; i < plan.values.size(); ++i)
            sqlite3_bind_text(stmt, i + 1, plan.values[i].constData(), int(plan.values[i].size()), SQLITE_STATIC);
        rows = 0;
        size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            bytes += size_t(sqlite3_column_int64(stmt, 0) & 1);
            if (sqlite3_column_count(stmt) > 1)
                bytes += size_t(sqlite3_column_bytes(stmt, 1));
            ++rows;
        }
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.counters["rows"] = double(rows);
}

// "qqzq" typed a key every 60 ms, as a quick typist types: the time from the
// first key to the result of the whole text.
void BM_search_typed(benchmark::State& state)
{
    BenchApp bench_app(int(state.range(0)));
    CollectionScreen* screen = bench_app.collection();
    const QString word = QStringLiteral("qqzq");
    time_path(
        state,
        [&] {
            screen->search_var()->clear();
            for (int i = 1; i <= word.size(); ++i)
                QTimer::singleShot(60 * (i - 1), screen, [screen, text = word.left(i)] {
                    screen->search_var()->setText(text);
                    release_key(screen->search_var(), text);
                });
        },
        [&] { return bench_app.list_shown() && screen->model()->query().search == word; },
        [&] { return bench_app.list_done() && screen->model()->query().search == word; });
    state.counters["rows"] = double(screen->model()->count().value_or(-1));
}

// The category filter set to one category of about one piece in eleven.
void BM_filter_choice(benchmark::State& state)
{
    BenchApp bench_app(int(state.range(0)));
    CollectionScreen* screen = bench_app.collection();
    QComboBox* box = screen->filter_box(FilterField::Categorie);
    const int at = box->findData(QStringLiteral("Treinen"));
    bool on = false;
    time_path(
        state,
        [&] {
            on = !on;
            box->setCurrentIndex(on ? at : 0);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        },
        [&] { return bench_app.list_shown() && screen->model()->query().filter(FilterField::Categorie).has_value() == on; },
        [&] { return bench_app.list_done() && screen->model()->query().filter(FilterField::Categorie).has_value() == on; });
}

// A click on a column's header: by name, purchase price or insured value,
// up and down in turn.
void BM_sort_click(benchmark::State& state)
{
    BenchApp bench_app(int(state.range(0)));
    CollectionScreen* screen = bench_app.collection();
    const int columns[] = {CollectionTableModel::Naam, CollectionTableModel::Aankoop, CollectionTableModel::Verzekering};
    const int column = columns[state.range(1)];
    QHeaderView* header = screen->view()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + 10, header->height() / 2);
    const QPoint global = header->viewport()->mapToGlobal(at);
    std::optional<ListSort> wanted;
    time_path(
        state,
        [&] {
            wanted = ListSort{*CollectionTableModel::field(column), wanted ? !wanted->descending : false};
            QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(header->viewport(), &press);
            QCoreApplication::sendEvent(header->viewport(), &release);
        },
        [&] {
            const auto& sort = screen->model()->query().sort;
            return bench_app.list_shown() && !screen->model()->sorting() && sort &&
                   sort->field == wanted->field && sort->descending == wanted->descending;
        },
        [&] {
            const auto& sort = screen->model()->query().sort;
            return bench_app.list_done() && sort && sort->field == wanted->field &&
                   sort->descending == wanted->descending;
        });
}

// Opening the collection screen from the dashboard.
void BM_open_collection(benchmark::State& state)
{
    BenchApp bench_app(int(state.range(0)));
    time_path(
        state,
        [&] {
            bench_app.app->show_dashboard();
            QCoreApplication::processEvents();
            bench_app.app->show_collection();
        },
        [&] { return bench_app.list_shown(); }, [&] { return bench_app.list_done(); });
}

// "Meer statistieken": the statistics screen until its charts show.
void BM_open_statistics(benchmark::State& state)
{
    BenchApp bench_app(int(state.range(0)));
    const auto charts_shown = [&] {
        auto* screen = qobject_cast<StatisticsScreen*>(bench_app.app->body());
        return screen && screen->figures_shown();
    };
    time_path(
        state, [&] { bench_app.app->show_statistics(); }, charts_shown, charts_shown);
}

// The dashboard built and shown.
void BM_open_dashboard(benchmark::State& state)
{
    BenchApp bench_app(int(state.range(0)));
    bool shown = false;
    time_path(
        state,
        [&] {
            shown = false;
            bench_app.app->show_dashboard();
            QTimer::singleShot(0, [&shown] { shown = true; });
        },
        [&] { return shown; }, [&] { return shown; });
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(1000000)->ArgName("pieces")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}

void sizes_and_words(benchmark::internal::Benchmark* b)
{
    for (int n : {1000, 1000000})
        for (int w = 0; w < int(std::size(kWords)); ++w)
            b->Args({n, w});
    b->ArgNames({"pieces", "word"})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}

void sizes_and_columns(benchmark::internal::Benchmark* b)
{
    for (int n : {1000, 1000000})
        for (int c = 0; c < 3; ++c)
            b->Args({n, c});
    b->ArgNames({"pieces", "column"})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);
}

}  // namespace

BENCHMARK(BM_raw_reader_statement)
    ->ArgsProduct({{1000, 1000000}, {0, 1, 2, 3, 4}})
    ->ArgNames({"pieces", "word"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_search_key)->Apply(sizes_and_words);
BENCHMARK(BM_search_typed)->Apply(sizes);
BENCHMARK(BM_filter_choice)->Apply(sizes);
BENCHMARK(BM_sort_click)->Apply(sizes_and_columns);
BENCHMARK(BM_open_collection)->Apply(sizes);
BENCHMARK(BM_open_statistics)->Apply(sizes);
BENCHMARK(BM_open_dashboard)->Apply(sizes);

int main(int argc, char** argv)
{
    return fvm::bench::run_benchmarks(argc, argv);
}
