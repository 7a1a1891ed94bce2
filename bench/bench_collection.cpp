// The collection list and dashboard on generated collections, beside the raw
// engine doing the same search. Run: build/bench/bench_collection
#include "support/bench_main.h"
#include <limits>
#include <memory>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QHeaderView>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QMouseEvent>

#include "core/store/database.h"
#include "core/store/items/field_values.h"
#include "core/store/list/sort_key.h"
#include "support/generator.h"
#include "support/bench_window.h"
#include "support/quiet.h"
#include "support/watchdog.h"
#include "ui/app.h"
#include "ui/collection/collection_screen.h"


using namespace fvm;

namespace {

// The keystrokes measured: the whole collection (the screen as it opens), a
// typical search text that matches a few percent of the pieces, the same
// text with the category filter set, and the filter alone.
struct Keystroke {
    const char* search;
    const char* categorie;  // nullptr: "Alle"
};
const Keystroke kKeystrokes[] = {{"", nullptr}, {"molen", nullptr}, {"molen", "Huizen"}, {"", "Huizen"}};

ListQuery keystroke_query(const benchmark::State& state)
{
    const Keystroke& k = kKeystrokes[state.range(1)];
    ListQuery query;
    query.search = QString::fromLatin1(k.search);
    if (k.categorie)
        query.filter(FilterField::Categorie) = QString::fromLatin1(k.categorie);
    return query;
}

// A main window on a copy of a generated collection.
struct BenchApp : bench::OwnCollection, bench::BenchWindow {
    explicit BenchApp(int n_items) : OwnCollection(n_items), BenchWindow(paths) {}
};

void BM_list_items(benchmark::State& state)
{
    SystemClock clock;
    Database db(bench::generated_database(int(state.range(0))), clock);
    const ListQuery query = keystroke_query(state);
    size_t rows = 0;
    for (auto _ : state) {
        ItemList result = db.list_window(query, 0, std::numeric_limits<int>::max());
        rows = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["rows"] = double(rows);
}

// The floor: the engine alone runs the list's own statement and reads every value.
void raw_list_query(benchmark::State& state, const ListQuery& query)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(bench::generated_database(int(state.range(0))).toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                    nullptr);
    register_sort_key_function(db);
    const Database::ListStatement list = [&state, &query] {
        SystemClock clock;
        return Database(bench::generated_database(int(state.range(0))), clock).list_statement(query, false);
    }();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, list.sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    size_t rows = 0;
    for (auto _ : state) {
        for (int i = 0; i < list.values.size(); ++i)
            sqlite3_bind_text(stmt, i + 1, list.values[i].constData(), int(list.values[i].size()), SQLITE_STATIC);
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

void BM_raw_list_query(benchmark::State& state)
{
    raw_list_query(state, keystroke_query(state));
}

// A search keystroke through the trigram index: a three-letter text in about
// one piece in seven ("ijs") and a serial number that few pieces have. The
// floor is the same list statement without the index, which reads every piece.
const char* const kSearchWords[] = {"ijs", "SN72221"};

ListQuery search_query(const benchmark::State& state)
{
    ListQuery query;
    query.search = QString::fromLatin1(kSearchWords[state.range(1)]);
    return query;
}

void BM_raw_search_scan(benchmark::State& state)
{
    raw_list_query(state, search_query(state));
}

// A generated collection whose search index is ready, as the start leaves
// it; the seconds the filling took, when it was needed, in fill_s.
void ready_search_index(Database& db, benchmark::State& state)
{
    if (db.search_index_state() != SearchIndexState::NeedsBuild)
        return;
    QElapsedTimer timer;
    timer.start();
    db.build_search_index();
    state.counters["fill_s"] = double(timer.elapsed()) / 1000.0;
}

void BM_indexed_search(benchmark::State& state)
{
    SystemClock clock;
    Database db(bench::generated_database(int(state.range(0))), clock);
    ready_search_index(db, state);
    const ListQuery query = search_query(state);
    size_t rows = 0;
    for (auto _ : state) {
        ItemList result = db.list_window(query, 0, std::numeric_limits<int>::max());
        rows = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["rows"] = double(rows);
    state.counters["indexed"] = db.list_statement(query).indexed ? 1 : 0;
}

// The part of the start that depends on the collection: opening the file
// with the schema step, the checks of the kept counts and totals and of the
// search index. The floor opens the file and reads its schema.
void BM_open_database(benchmark::State& state)
{
    const QString path = bench::generated_database(int(state.range(0)));
    SystemClock clock;
    {
        Database db(path, clock);
        ready_search_index(db, state);
    }
    for (auto _ : state) {
        Database db(path, clock);
        benchmark::DoNotOptimize(db.search_index_state());
    }
}

void BM_raw_open_database(benchmark::State& state)
{
    const QByteArray path = bench::generated_database(int(state.range(0))).toUtf8();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
}

// The sort measured: by name (a sort key computed for every row) or by the
// insured value, of the whole collection.
ListQuery sort_query(const benchmark::State& state)
{
    ListQuery query;
    query.sort = ListSort{state.range(1) == 0 ? ListField::Naam : ListField::Verzekeringswaarde, false};
    return query;
}

// What a sort click would cost if it read the rows again: the engine alone
// running the list's statement with that sort and reading every value.
void BM_raw_list_query_sorted(benchmark::State& state)
{
    raw_list_query(state, sort_query(state));
}

// Sets the screen's category filter the way a user does, by choosing its value.
bool choose_category(CollectionScreen* screen, const char* categorie)
{
    QComboBox* box = screen->filter_box(FilterField::Categorie);
    const int at = categorie ? box->findData(QString::fromLatin1(categorie)) : 0;
    if (at < 0)
        return false;
    box->setCurrentIndex(at);
    QCoreApplication::processEvents();
    return true;
}

CollectionScreen* open_collection(BenchApp& bench_app, benchmark::State& state)
{
    bench_app.app->show_collection();
    QCoreApplication::processEvents();
    auto* screen = qobject_cast<CollectionScreen*>(bench_app.app->body());
    if (!screen)
        state.SkipWithError("no collection screen");
    return screen;
}

// One keystroke in the search box: key release, the refresh it asks for, the
// model reset and the view's layout and painting of the visible rows.
void BM_collection_refresh(benchmark::State& state)
{
    BenchApp bench_app(int(state.range(0)));
    CollectionScreen* screen = open_collection(bench_app, state);
    if (!screen)
        return;
    const Keystroke& keystroke = kKeystrokes[state.range(1)];
    if (!choose_category(screen, keystroke.categorie)) {
        state.SkipWithError("no such category");
        return;
    }
    screen->search_var()->setText(QString::fromLatin1(keystroke.search));
    const int before = screen->refresh_count();
    for (auto _ : state) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
        QCoreApplication::sendEvent(screen->search_var(), &release);
        QCoreApplication::sendPostedEvents(screen, QEvent::MetaCall);
        QCoreApplication::processEvents();
        // Read on the reader thread from 10,000 pieces: until its rows show.
        bench::run_event_loop_until([screen] { return screen->model()->shown(); });
    }
    if (screen->refresh_count() - before != int(state.iterations()))
        state.SkipWithError("refresh count does not match the keystrokes");
    state.counters["rows"] = double(screen->model()->rowCount());
    state.counters["peak_rss_MB"] = bench::peak_rss_mb();
}

// A click on the "Naam" header: the list sorted afresh (ascending and
// descending in turn), the model reset and the view laid out and painted.
// From 50,000 pieces the click returns at once and the new order is read on
// the reader thread; sorted_ms is how long until it shows.
void BM_collection_sort_click(benchmark::State& state)
{
    BenchApp bench_app(int(state.range(0)));
    CollectionScreen* screen = open_collection(bench_app, state);
    if (!screen)
        return;
    QHeaderView* header = screen->view()->horizontalHeader();
    const int column = state.range(1) == 0 ? CollectionTableModel::Naam : CollectionTableModel::Verzekering;
    const QPoint at(header->sectionViewportPosition(screen->view()->section(column)) + 10, header->height() / 2);
    const QPoint global = header->viewport()->mapToGlobal(at);
    double sorted_ms = 0;
    for (auto _ : state) {
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(header->viewport(), &press);
        QCoreApplication::sendEvent(header->viewport(), &release);
        QCoreApplication::processEvents();
        state.PauseTiming();
        QElapsedTimer timer;
        timer.start();
        while (screen->model()->sorting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::processEvents();
        sorted_ms += double(timer.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    state.counters["rows"] = double(screen->model()->rowCount());
    state.counters["sorted_ms"] = sorted_ms / double(state.iterations());
}

// A search keystroke on the screen, from the key release to the first window
// laid out and painted, for the words of BM_indexed_search. The count of a
// long list follows on the reader thread; ids_ms is how long until it shows.
void BM_search_keystroke(benchmark::State& state)
{
    BenchApp bench_app(int(state.range(0)));
    CollectionScreen* screen = open_collection(bench_app, state);
    if (!screen)
        return;
    screen->search_var()->setText(QString::fromLatin1(kSearchWords[state.range(1)]));
    double counted_ms = 0;
    for (auto _ : state) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
        QCoreApplication::sendEvent(screen->search_var(), &release);
        QCoreApplication::sendPostedEvents(screen, QEvent::MetaCall);
        QCoreApplication::processEvents();
        bench::run_event_loop_until([screen] { return screen->model()->shown(); });
        state.PauseTiming();
        QElapsedTimer timer;
        timer.start();
        while (!screen->model()->count())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        counted_ms += double(timer.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    state.counters["rows"] = double(screen->model()->count().value_or(-1));
    state.counters["ids_ms"] = counted_ms / double(state.iterations());
    state.counters["peak_rss_MB"] = bench::peak_rss_mb();
}

// The floor of a window: the engine alone running the first window's own
// statement (LIMIT 128, through the search index) and reading every value.
void BM_raw_first_window(benchmark::State& state)
{
    ListQuery query;
    if (state.range(1) >= 0)
        query.search = QString::fromLatin1(kSearchWords[state.range(1)]);
    sqlite3* db = nullptr;
    sqlite3_open_v2(bench::generated_database(int(state.range(0))).toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                    nullptr);
    register_sort_key_function(db);
    const Database::ListStatement list = [&state, &query] {
        SystemClock clock;
        Database database(bench::generated_database(int(state.range(0))), clock);
        return database.list_window_statement(query);
    }();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, list.sql.constData(), -1, &stmt, nullptr);
    size_t rows = 0;
    for (auto _ : state) {
        for (int i = 0; i < list.values.size(); ++i)
            sqlite3_bind_text(stmt, i + 1, list.values[i].constData(), int(list.values[i].size()), SQLITE_STATIC);
        sqlite3_bind_int(stmt, int(list.values.size()) + 1, 128);
        sqlite3_bind_int(stmt, int(list.values.size()) + 2, 0);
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

// Opening the collection screen: its filters, its first window and the count,
// laid out and painted.
void BM_open_collection_screen(benchmark::State& state)
{
    BenchApp bench_app(int(state.range(0)));
    for (auto _ : state) {
        bench_app.app->show_collection();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    auto* screen = qobject_cast<CollectionScreen*>(bench_app.app->body());
    state.counters["rows"] = screen ? double(screen->model()->count().value_or(-1)) : -1;
}

// One window of 128 rows of the whole collection at the top or in the middle:
// by offset (range(2) 0, before the ids are known) or by the ids (1). The
// floor is the engine's own LIMIT/OFFSET statement (BM_raw_window).
void BM_window_fetch(benchmark::State& state)
{
    SystemClock clock;
    Database db(bench::generated_database(int(state.range(0))), clock);
    const qint64 offset = state.range(1) == 0 ? 0 : state.range(0) / 2;
    const std::vector<qint64> ids = state.range(2) == 1 ? db.list_ids({}) : std::vector<qint64>();
    size_t rows = 0;
    for (auto _ : state) {
        ItemList window = state.range(2) == 1 ? db.list_rows(ids.data() + offset, 128) : db.list_window({}, offset, 128);
        rows = window.size();
        benchmark::DoNotOptimize(window);
    }
    state.counters["rows"] = double(rows);
}

void BM_raw_window(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(bench::generated_database(int(state.range(0))).toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                    nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT id, naam, merk, artikelnummer, status, categorie, serie, uitgiftejaar, opslaglocatie, "
                       "baknummer, doosnummer, hoofdfoto, aankoopprijs, verzekeringswaarde FROM items "
                       "INDEXED BY items_naam_nocase ORDER BY naam COLLATE NOCASE, id LIMIT 128 OFFSET ?",
                       -1, &stmt, nullptr);
    const qint64 offset = state.range(1) == 0 ? 0 : state.range(0) / 2;
    for (auto _ : state) {
        sqlite3_bind_int64(stmt, 1, offset);
        size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                bytes += size_t(sqlite3_column_bytes(stmt, c));
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// "Bewerk selectie" on every piece a search finds (all selected), as the
// screen applies it: the ids of the whole query, then one transaction.
void BM_bulk_edit_matches(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.db"));
    QFile::copy(bench::generated_database(int(state.range(0))), path);
    SystemClock clock;
    Database db(path, clock);
    ListQuery query;
    query.search = QString::fromLatin1(kSearchWords[0]);
    int round = 0;
    qint64 changed = 0;
    for (auto _ : state) {
        const std::vector<qint64> ids = db.list_ids(query);
        BulkEdit edit;
        edit.set(QStringLiteral("doosnummer"), QStringLiteral("Doos %1").arg(++round));
        changed = db.update_items(ids, edit);
    }
    state.counters["pieces"] = double(changed);
}

// "Bewerk selectie" on 10,000 pieces of the collection, as the screen applies
// it after the question: one transaction, every piece's status and location.
// range(2) 0: without the triggers of the value history, to show what
// keeping it costs an edit that sets no value.
void BM_bulk_edit(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.db"));
    QFile::copy(bench::generated_database(int(state.range(0))), path);
    SystemClock clock;
    Database db(path, clock);
    if (state.range(2) == 0)
        for (const char* trigger : {"value_history_verzekeringswaarde", "value_history_aankoopprijs"})
            QSqlQuery(db.conn()).exec(QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger)));
    std::vector<qint64> ids;
    const ItemList all = db.list_window({}, 0, std::numeric_limits<int>::max());
    for (size_t r = 0; r < all.size() && ids.size() < size_t(state.range(1)); r += 2)
        ids.push_back(all.id(r));
    int round = 0;
    qint64 changed = 0;
    for (auto _ : state) {
        BulkEdit edit;
        edit.set(QStringLiteral("status"), ++round % 2 ? QStringLiteral("In opslag") : QStringLiteral("Te koop"));
        edit.set(QStringLiteral("opslaglocatie"), QStringLiteral("Zolder %1").arg(round));
        changed = db.update_items(ids, edit);
    }
    state.counters["pieces"] = double(changed);
}

// The floor of a bulk edit: the engine alone changing the same columns of the
// same pieces, named in a temporary table, in one transaction.
void BM_raw_bulk_edit(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.db"));
    QFile::copy(bench::generated_database(int(state.range(0))), path);
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "CREATE TEMP TABLE ids (id INTEGER PRIMARY KEY)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* fill = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO temp.ids SELECT id FROM items WHERE id % 2 = 1 LIMIT ?", -1, &fill, nullptr);
    sqlite3_bind_int64(fill, 1, state.range(1));
    sqlite3_step(fill);
    sqlite3_finalize(fill);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db,
                       "UPDATE items SET status = ?1, opslaglocatie = ?2, locatie = ?2, updated_at = ?3 "
                       "WHERE id IN (SELECT id FROM temp.ids)",
                       -1, &update, nullptr);
    int round = 0;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_text(update, 1, ++round % 2 ? "In opslag" : "Te koop", -1, SQLITE_STATIC);
        const std::string place = "Zolder " + std::to_string(round);
        sqlite3_bind_text(update, 2, place.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(update, 3, "2025-12-15 10:15:30", -1, SQLITE_STATIC);
        sqlite3_step(update);
        sqlite3_reset(update);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.counters["pieces"] = double(sqlite3_changes(db));
    sqlite3_finalize(update);
    sqlite3_close(db);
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
        benchmark::DoNotOptimize(db.collection_totals());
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

void sizes_and_keystrokes(benchmark::internal::Benchmark* b)
{
    for (int n : {1000, 10000, 100000})
        for (int k = 0; k < int(std::size(kKeystrokes)); ++k)
            b->Args({n, k});
    b->ArgNames({"pieces", "keystroke"});
    b->Unit(benchmark::kMillisecond);
}

void sizes_and_search_words(benchmark::internal::Benchmark* b)
{
    for (int n : {1000, 10000, 100000, 1000000})
        for (int w = 0; w < int(std::size(kSearchWords)); ++w)
            b->Args({n, w});
    b->ArgNames({"pieces", "word"});
    b->Unit(benchmark::kMillisecond);
}

// The item form's suggestions: the five fields' values of every piece,
// read on their own thread; beside the floor, one bare pass of the engine
// over those columns.
void BM_raw_suggestion_columns(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(bench::generated_database(int(state.range(0))).toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                    nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT merk, serie, categorie, opslaglocatie, winkel FROM items", -1, &stmt, nullptr);
    for (auto _ : state) {
        size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int c = 0; c < 5; ++c)
                bytes += size_t(sqlite3_column_bytes(stmt, c));
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

void BM_form_suggestions(benchmark::State& state)
{
    const QString path = bench::generated_database(int(state.range(0)));
    size_t values = 0;
    for (auto _ : state) {
        const FieldValues read = read_field_values(path);
        values = 0;
        for (const auto& [key, texts] : read)
            values += size_t(texts.size());
    }
    state.counters["values"] = double(values);
}

}  // namespace

BENCHMARK(BM_raw_open_database)->Arg(1000)->Arg(100000)->Arg(1000000)->ArgName("pieces")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_open_database)->Arg(1000)->Arg(100000)->Arg(1000000)->ArgName("pieces")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_raw_search_scan)->Apply(sizes_and_search_words);
BENCHMARK(BM_indexed_search)->Apply(sizes_and_search_words);
BENCHMARK(BM_raw_list_query)->Apply(sizes_and_keystrokes);
BENCHMARK(BM_list_items)->Apply(sizes_and_keystrokes);
BENCHMARK(BM_collection_refresh)->Apply(sizes_and_keystrokes);
BENCHMARK(BM_raw_list_query_sorted)->Args({100000, 0})->Args({100000, 1})->ArgNames({"pieces", "amount"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_collection_sort_click)->Args({10000, 0})->Args({100000, 0})->Args({100000, 1})->Args({1000000, 0})
    ->Args({1000000, 1})->ArgNames({"pieces", "amount"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_raw_first_window)->Apply(sizes_and_search_words);
BENCHMARK(BM_search_keystroke)->Apply(sizes_and_search_words);
BENCHMARK(BM_raw_first_window)->Args({1000, -1})->Args({10000, -1})->Args({100000, -1})->Args({1000000, -1})
    ->ArgNames({"pieces", "word"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_open_collection_screen)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->ArgName("pieces")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_raw_window)->Args({100000, 0})->Args({100000, 1})->Args({1000000, 0})->Args({1000000, 1})
    ->ArgNames({"pieces", "middle"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_window_fetch)->Args({100000, 0, 0})->Args({100000, 1, 0})->Args({100000, 1, 1})
    ->Args({1000000, 0, 0})->Args({1000000, 1, 0})->Args({1000000, 1, 1})
    ->ArgNames({"pieces", "middle", "by_ids"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_raw_bulk_edit)->Args({100000, 14000})->ArgNames({"pieces", "selected"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bulk_edit_matches)->Arg(100000)->ArgName("pieces")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_raw_bulk_edit)->Args({100000, 10000})->ArgNames({"pieces", "selected"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bulk_edit)
    ->Args({100000, 10000, 1})
    ->Args({100000, 10000, 0})
    ->ArgNames({"pieces", "selected", "history"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dashboard_queries)->Arg(100000)->Arg(1000000)->ArgName("pieces")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_raw_repair_dates)->Arg(100000)->Arg(1000000)->ArgName("pieces")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_latest_repair)->Arg(100000)->Arg(1000000)->ArgName("pieces")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dashboard_build)->Arg(1000)->Arg(100000)->Arg(1000000)->ArgName("pieces")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_raw_suggestion_columns)->Arg(10000)->Arg(100000)->Arg(1000000)->ArgName("pieces")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_form_suggestions)->Arg(10000)->Arg(100000)->Arg(1000000)->ArgName("pieces")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return fvm::bench::run_benchmarks(argc, argv);
}
