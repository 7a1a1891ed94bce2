// The statistics screen and the value history on generated collections.
// Run: build/bench/bench_statistics
#include "support/bench_main.h"

#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "core/store/database.h"
#include "core/store/engine_handle.h"
#include "support/generator.h"
#include "support/quiet.h"
#include "ui/app.h"

using namespace fvm;

namespace {

const char* const kHistoryTriggers[] = {"value_history_verzekeringswaarde", "value_history_aankoopprijs",
                                        "value_history_insert", "value_history_delete"};

void drop_history_triggers(sqlite3* db)
{
    for (const char* name : kHistoryTriggers)
        sqlite3_exec(db, (std::string("DROP TRIGGER IF EXISTS ") + name).c_str(), nullptr, nullptr, nullptr);
}

// The triggers that keep the statistics' figures.
void drop_statistics_triggers(sqlite3* db)
{
    sqlite3_stmt* names = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT name FROM sqlite_master WHERE type = 'trigger' AND (name LIKE 'item\\_statistics\\_%' "
                       "ESCAPE '\\' OR name LIKE 'value\\_history\\_days\\_%' ESCAPE '\\')",
                       -1, &names, nullptr);
    std::vector<std::string> drops;
    while (sqlite3_step(names) == SQLITE_ROW)
        drops.push_back(std::string("DROP TRIGGER ") + reinterpret_cast<const char*>(sqlite3_column_text(names, 0)));
    sqlite3_finalize(names);
    for (const std::string& drop : drops)
        sqlite3_exec(db, drop.c_str(), nullptr, nullptr, nullptr);
}

// What a table and its indexes take in the file, in MB (0 where the engine
// can't say).
double table_mb(sqlite3* db, const char* table)
{
    sqlite3_stmt* size = nullptr;
    double mb = 0;
    if (sqlite3_prepare_v2(db, "SELECT TOTAL(pgsize) FROM dbstat WHERE name = ?1 OR name IN "
                               "(SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1)",
                           -1, &size, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(size, 1, table, -1, SQLITE_STATIC);
        if (sqlite3_step(size) == SQLITE_ROW)
            mb = sqlite3_column_double(size, 0) / 1048576.0;
    }
    sqlite3_finalize(size);
    return mb;
}

bool run(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A fresh copy of a generated collection for each iteration, so every edit
// starts from the same file.
class EditedCopy {
public:
    explicit EditedCopy(int n_items) : n_items_(n_items) {}
    QString fresh()
    {
        const QString path = dir_.filePath(QStringLiteral("edit.db"));
        QFile::remove(path);
        QFile::copy(bench::generated_database(n_items_), path);
        return path;
    }

private:
    QTemporaryDir dir_;
    int n_items_;
};

enum class EditWay { OneStatement, StatementPerPiece, QtPerPiece };

// A bulk edit of the insured value of every piece in one transaction, with
// and without the triggers that record the history: as one statement (the
// least any bulk edit costs), as one engine statement per piece, and as one
// Qt statement per piece on the program's own connection (as its writes go).
// range(0): pieces; range(1): 1 with history; range(2): the EditWay;
// range(3): 1 with the triggers that keep the statistics' figures.
void BM_bulk_insured_value_edit(benchmark::State& state)
{
    const int n = int(state.range(0));
    const bool with_history = state.range(1) != 0;
    const auto way = EditWay(state.range(2));
    const bool with_statistics = state.range(3) != 0;
    EditedCopy copy(n);
    SystemClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = copy.fresh();
        std::unique_ptr<Database> program;
        sqlite3* db = nullptr;
        if (way == EditWay::QtPerPiece) {
            program = std::make_unique<Database>(path, clock);
            if (!with_history)
                QSqlQuery(program->conn()).exec(QStringLiteral("DROP TRIGGER value_history_verzekeringswaarde"));
            if (!with_statistics)
                drop_statistics_triggers(engine_handle(program->conn()));
        } else {
            sqlite3_open(path.toUtf8().constData(), &db);
            if (!with_history)
                drop_history_triggers(db);
            if (!with_statistics)
                drop_statistics_triggers(db);
        }
        state.ResumeTiming();
        bool ok = true;
        if (way == EditWay::QtPerPiece) {
            QSqlDatabase conn = program->conn();
            ok = conn.transaction();
            QSqlQuery update(conn);
            update.prepare(QStringLiteral("UPDATE items SET verzekeringswaarde = ?, updated_at = ? WHERE id = ?"));
            const QString now = QStringLiteral("2026-01-05 10:00:00");
            for (int id = 1; id <= n; ++id) {
                update.bindValue(0, 100.0 + id);
                update.bindValue(1, now);
                update.bindValue(2, id);
                ok = update.exec() && ok;
            }
            ok = conn.commit() && ok;
        } else {
            ok = run(db, "BEGIN");
            if (way == EditWay::StatementPerPiece) {
                sqlite3_stmt* update = nullptr;
                sqlite3_prepare_v2(db, "UPDATE items SET verzekeringswaarde = ?, updated_at = ? WHERE id = ?", -1,
                                   &update, nullptr);
                for (int id = 1; id <= n; ++id) {
                    sqlite3_bind_double(update, 1, 100.0 + id);
                    sqlite3_bind_text(update, 2, "2026-01-05 10:00:00", -1, SQLITE_STATIC);
                    sqlite3_bind_int64(update, 3, id);
                    ok = sqlite3_step(update) == SQLITE_DONE && ok;
                    sqlite3_reset(update);
                }
                sqlite3_finalize(update);
            } else {
                ok = run(db, "UPDATE items SET verzekeringswaarde = verzekeringswaarde + 1, "
                             "updated_at = '2026-01-05 10:00:00'") && ok;
            }
            ok = run(db, "COMMIT") && ok;
        }
        state.PauseTiming();
        if (!ok)
            state.SkipWithError("the edit failed");
        if (db)
            sqlite3_close(db);
        program.reset();
        state.ResumeTiming();
    }
}

// A generated collection with a history: besides the first values of every
// piece, fifty moments a month apart at which a fiftieth of the pieces got a
// new insured value. Made once into the folder of generated collections and
// kept, brought up to the program's schema as it opens.
QString collection_with_history(int n_items)
{
    static std::map<int, QString> made;
    if (const auto it = made.find(n_items); it != made.end())
        return it->second;
    const QString path = QDir(bench::generated_cache_dir())
                             .filePath(QStringLiteral("history-%1-v%2.db").arg(n_items).arg(bench::GENERATOR_VERSION));
    if (!QFile::exists(path)) {
        const QString partial = path + QStringLiteral(".making");
        QFile::remove(partial);
        QFile::copy(bench::generated_database(n_items), partial);
        sqlite3* db = nullptr;
        sqlite3_open(partial.toUtf8().constData(), &db);
        run(db, "BEGIN");
        for (int k = 0; k < 50; ++k) {
            const std::string sql =
                "UPDATE items SET verzekeringswaarde = verzekeringswaarde * 1.05 + 1, updated_at = '" +
                QDateTime(QDate(2021, 1, 1).addMonths(k), QTime(12, 0))
                    .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    .toStdString() +
                "' WHERE id % 50 = " + std::to_string(k);
            run(db, sql.c_str());
        }
        run(db, "COMMIT");
        sqlite3_close(db);
        QFile::rename(partial, path);
    }
    {
        SystemClock clock;
        Database schema(path, clock);
    }
    made.emplace(n_items, path);
    return path;
}

// The floor of the chart queries: the engine alone reading the five columns
// they group and sum, once.
void BM_raw_chart_columns(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(collection_with_history(int(state.range(0))).toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                    nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT categorie, status, aankoopdatum, aankoopprijs, verzekeringswaarde FROM items", -1,
                       &statement, nullptr);
    for (auto _ : state) {
        double sum = 0;
        qint64 bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < 3; ++c)
                bytes += sqlite3_column_bytes(statement, c);
            sum += sqlite3_column_double(statement, 3) + sqlite3_column_double(statement, 4);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(bytes);
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// The figures of the statistics screen, without any widget: from the
// figures the triggers keep (kept:1, as the screen reads them) or from a
// pass over the pieces and the history (kept:0, where they aren't kept).
void BM_statistics_queries(benchmark::State& state)
{
    SystemClock clock;
    Database db(collection_with_history(int(state.range(0))), clock);
    sqlite3* engine = engine_handle(db.conn());
    const auto read = state.range(1) ? &charts_from_kept : &charts_from_pieces;
    size_t points = 0;
    for (auto _ : state)
        points = read(engine).timeline.points.size();
    state.counters["timeline_points"] = double(points);
}

// The figures counted afresh as the start does it for a file without them
// (one from before they were kept): opening a copy from which they were
// taken. Counters: the start beside the same start of a file that has them
// (open_kept_ms), and what the kept figures take in the file.
void BM_kept_statistics_fill(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString source = collection_with_history(int(state.range(0)));
    const QString path = dir.filePath(QStringLiteral("fill.db"));
    SystemClock clock;
    double open_kept_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        QFile::copy(source, path);
        {
            QElapsedTimer timer;
            timer.start();
            Database kept(path, clock);
            open_kept_ms = double(timer.nsecsElapsed()) / 1e6;
        }
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        drop_statistics_triggers(db);
        run(db, "DROP TABLE item_statistics");
        run(db, "DROP TABLE value_history_days");
        sqlite3_close(db);
        state.ResumeTiming();
        Database filled(path, clock);
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    state.counters["open_kept_ms"] = open_kept_ms;
    state.counters["statistics_MB"] = table_mb(db, "item_statistics");
    state.counters["history_days_MB"] = table_mb(db, "value_history_days");
    state.counters["value_history_MB"] = table_mb(db, "value_history");
    sqlite3_close(db);
}

// The statistics screen built (queries and charts) and then shown (layout and
// the first paint), in a main window of 1366 x 768.
void BM_statistics_build(benchmark::State& state)
{
    QTemporaryDir dir;
    AppPaths paths = AppPaths::under(dir.path(), QDir::currentPath());
    paths.create_folders();
    QFile::copy(collection_with_history(int(state.range(0))), paths.db_path);
    bench::QuietDialogs dialogs;
    bench::QuietDesktop desktop;
    SystemClock clock;
    AppServices services;
    services.paths = paths;
    services.dialogs = &dialogs;
    services.desktop = &desktop;
    services.clock = &clock;
    services.schedule_login = false;
    auto app = std::make_unique<FlonkerveldManagerApp>(services);
    app->setMinimumSize(0, 0);
    app->resize(1366, 768);
    app->show();
    QCoreApplication::processEvents();
    double build_ms = 0;
    double shown_ms = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        app->show_statistics();
        build_ms += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app->body()->repaint();
        shown_ms += double(timer.nsecsElapsed()) / 1e6;
    }
    state.counters["build_ms"] = build_ms / double(state.iterations());
    state.counters["show_ms"] = shown_ms / double(state.iterations());
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

BENCHMARK(BM_bulk_insured_value_edit)
    ->ArgsProduct({{10000}, {0, 1}, {0, 1, 2}, {0, 1}})
    ->ArgNames({"pieces", "history", "way", "statistics"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_raw_chart_columns)->Arg(100000)->Arg(1000000)->ArgName("pieces")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_statistics_queries)
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->ArgNames({"pieces", "kept"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_kept_statistics_fill)->Arg(100000)->Arg(1000000)->ArgName("pieces")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_statistics_build)->Arg(1000)->Arg(100000)->ArgName("pieces")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return fvm::bench::run_benchmarks(argc, argv);
}
