// The search index's filling and upkeep, the checks the start runs on the
// file, and the start up to the login window, on generated collections and
// beside the engine doing the same work alone. Every benchmark works on a
// copy. Run: build-release/bench/bench_search_index
#include "support/bench_main.h"

#include <memory>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include "core/account/settings.h"
#include "core/store/database.h"
#include "core/store/list/search_index.h"
#include "support/generator.h"
#include "support/quiet.h"
#include "ui/app.h"
#include "ui/search_index_window.h"
#include "ui/startup.h"

using namespace fvm;

namespace {

// A generated collection copied into a folder of its own.
struct Copy {
    QTemporaryDir dir;
    QString path;
    explicit Copy(int pieces) : path(dir.filePath(QStringLiteral("velmora.db")))
    {
        QFile::copy(bench::generated_database(pieces), path);
    }
};

// The engine alone on a file, for the floors and for breaking things on purpose.
struct Engine {
    sqlite3* db = nullptr;
    explicit Engine(const QString& path) { sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr); }
    ~Engine() { sqlite3_close(db); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    bool run(const QString& sql, benchmark::State& state) const
    {
        char* error = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK)
            return true;
        state.SkipWithError(error ? error : "sqlite3_exec");
        sqlite3_free(error);
        return false;
    }
    qint64 integer(const char* sql) const
    {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        const qint64 value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
        sqlite3_finalize(stmt);
        return value;
    }
};

const search_index::EngineRules kRules{true, false};

// Takes one piece out of the index, which the next start finds stale.
bool spoil_index(const QString& path, benchmark::State& state)
{
    return Engine(path).run(QStringLiteral("DELETE FROM %1 WHERE rowid = (SELECT MAX(id) FROM items)")
                                .arg(search_index::TABLE),
                            state);
}

// Records the paints of the progress window (and of what it holds) while the
// index is filled: how many, and the longest time the interface went without
// one after the first.
class PaintWatcher : public QObject {
public:
    PaintWatcher() { qApp->installEventFilter(this); }
    ~PaintWatcher() override { qApp->removeEventFilter(this); }
    PaintWatcher(const PaintWatcher&) = delete;
    PaintWatcher& operator=(const PaintWatcher&) = delete;
    int paints = 0;
    qint64 longest_gap_ms = 0;
    void finish()
    {
        if (paints > 0)
            longest_gap_ms = std::max(longest_gap_ms, since_paint_.elapsed());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget &&
            widget->window()->objectName() == QLatin1String("search_index_progress")) {
            if (paints++ > 0)
                longest_gap_ms = std::max(longest_gap_ms, since_paint_.elapsed());
            since_paint_.start();
        }
        return false;
    }

private:
    QElapsedTimer since_paint_;
};

// The filling as the start runs it: a stale index found at the opening, then
// filled anew in the progress window. The opening itself is not timed.
void BM_fill_index(benchmark::State& state)
{
    const Copy copy(int(state.range(0)));
    SystemClock clock;
    bench::QuietDialogs dialogs;
    search_index_window::progress_delay_ms = 500;
    PaintWatcher watcher;
    for (auto _ : state) {
        state.PauseTiming();
        if (!spoil_index(copy.path, state))
            return;
        Database db(copy.path, clock);
        if (db.search_index_state() != SearchIndexState::NeedsBuild) {
            state.SkipWithError("the spoiled index was not found at the opening");
            return;
        }
        state.ResumeTiming();
        bring_search_index_up_to_date(db, dialogs, nullptr);
        state.PauseTiming();
        watcher.finish();
        if (db.search_index_state() != SearchIndexState::Ready)
            state.SkipWithError("the index was not filled");
        state.ResumeTiming();
    }
    state.counters["paints"] = double(watcher.paints) / double(state.iterations());
    state.counters["longest_unpainted_ms"] = double(watcher.longest_gap_ms);
}

// The floor: the engine makes the table and fills it with one INSERT ... SELECT
// of the same columns, in one transaction.
void BM_raw_fill_index(benchmark::State& state)
{
    const Copy copy(int(state.range(0)));
    const Engine engine(copy.path);
    QString fill = search_index::fill_sql(kRules);
    fill.truncate(fill.indexOf(QStringLiteral(" WHERE id >= ?")));
    const QString sql = QStringLiteral("BEGIN; DROP TABLE IF EXISTS %1; %2; %3; COMMIT;")
                            .arg(search_index::TABLE, search_index::table_sql(), fill);
    for (auto _ : state)
        if (!engine.run(sql, state))
            return;
}

ItemData bench_piece(int n)
{
    ItemData data;
    for (const char* key : {"aankoopdatum", "conditie", "winkel", "opmerkingen", "hoofdfoto"})
        data[QString::fromLatin1(key)] = QString();
    data[QStringLiteral("naam")] = QStringLiteral("Bakkerij aan de gracht %1").arg(n);
    data[QStringLiteral("artikelnummer")] = QStringLiteral("BK-%1").arg(900000 + n);
    data[QStringLiteral("categorie")] = n % 2 ? QStringLiteral("Huizen") : QStringLiteral("Winkels");
    data[QStringLiteral("serie")] = QStringLiteral("Winterdorp");
    data[QStringLiteral("merk")] = QStringLiteral("Sneeuwdal");
    data[QStringLiteral("aankoopprijs")] = 20.0 + n % 50;
    data[QStringLiteral("verzekeringswaarde")] = 30.0 + n % 70;
    data[QStringLiteral("status")] = QStringLiteral("In bezit");
    data[QStringLiteral("opslaglocatie")] = QStringLiteral("Zolder");
    data[QStringLiteral("baknummer")] = QString::number(n % 40);
    return data;
}

enum Change { Add, Update, Delete };
const char* const kChangeNames[] = {"add", "update", "delete"};

// One piece added, changed (name, category and prices: every trigger on
// items fires) or deleted through the program's own calls, each in its own
// transaction as the screens do it.
void BM_change_one_piece(benchmark::State& state)
{
    const Copy copy(int(state.range(0)));
    const auto change = static_cast<Change>(state.range(1));
    SystemClock clock;
    Database db(copy.path, clock);
    const qint64 high = Engine(copy.path).integer("SELECT MAX(id) FROM items");
    qint64 n = 0;
    for (auto _ : state) {
        ++n;
        switch (change) {
        case Add:
            db.add_item(bench_piece(int(n)));
            break;
        case Update:
            db.update_item(high - n % 1000, bench_piece(int(n)));
            break;
        case Delete:
            db.delete_item(high - n);
            break;
        }
    }
    state.SetLabel(kChangeNames[change]);
}

// The floor: the same change as one statement by the engine alone, in its own
// transaction, on a copy without triggers (triggers = 0) or with all of them.
void BM_raw_change_one_piece(benchmark::State& state)
{
    const Copy copy(int(state.range(0)));
    const auto change = static_cast<Change>(state.range(1));
    const bool triggers = state.range(2) != 0;
    const Engine engine(copy.path);
    if (!triggers) {
        sqlite3_stmt* names = nullptr;
        sqlite3_prepare_v2(engine.db, "SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'items'",
                           -1, &names, nullptr);
        QStringList drops;
        while (sqlite3_step(names) == SQLITE_ROW)
            drops << QStringLiteral("DROP TRIGGER \"%1\";")
                         .arg(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(names, 0))));
        sqlite3_finalize(names);
        if (!engine.run(drops.join(QLatin1Char(' ')), state))
            return;
    }
    const qint64 high = engine.integer("SELECT MAX(id) FROM items");
    const char* const sql[] = {
        ("INSERT INTO items (artikelnummer, naam, categorie, serie, merk, aankoopprijs, verzekeringswaarde, status, "
         "opslaglocatie, baknummer, created_at, updated_at) VALUES ('BK-9', ?1, 'Huizen', 'Winterdorp', 'Sneeuwdal', "
         "?2, ?2, 'In bezit', 'Zolder', '7', '2026-12-21 08:00:00', '2026-12-21 08:00:00')"),
        ("UPDATE items SET naam = ?1, categorie = CASE WHEN ?2 % 2 THEN 'Huizen' ELSE 'Winkels' END, "
         "aankoopprijs = ?2, verzekeringswaarde = ?2, updated_at = '2026-12-21 08:00:00' WHERE id = ?3"),
        "DELETE FROM items WHERE id = ?3",
    };
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(engine.db, sql[change], -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(engine.db));
        return;
    }
    qint64 n = 0;
    for (auto _ : state) {
        ++n;
        const QByteArray name = QStringLiteral("Bakkerij aan de gracht %1").arg(n).toUtf8();
        sqlite3_exec(engine.db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 2, 20 + n % 50);
        sqlite3_bind_int64(stmt, 3, change == Delete ? high - n : high - n % 1000);
        if (sqlite3_step(stmt) != SQLITE_DONE)
            state.SkipWithError(sqlite3_errmsg(engine.db));
        sqlite3_reset(stmt);
        sqlite3_exec(engine.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(stmt);
    state.SetLabel(std::string(kChangeNames[change]) + (triggers ? " with triggers" : " without triggers"));
}

// Opening the file as the start does: the schema step with the checks of the
// category counts and the totals, then the check of the search index.
void BM_open_with_checks(benchmark::State& state)
{
    const Copy copy(int(state.range(0)));
    SystemClock clock;
    for (auto _ : state) {
        Database db(copy.path, clock);
        if (db.search_index_state() != SearchIndexState::Ready)
            state.SkipWithError("the index was not found whole");
    }
}

// Floors of the opening: the engine opens the file and reads its schema, and
// counts the pieces once.
void BM_raw_open(benchmark::State& state)
{
    const Copy copy(int(state.range(0)));
    const QByteArray path = copy.path.toUtf8();
    const bool count = state.range(1) != 0;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, count ? "SELECT COUNT(*) FROM items" : "SELECT COUNT(*) FROM sqlite_master", nullptr,
                     nullptr, nullptr);
        sqlite3_close(db);
    }
    state.SetLabel(count ? "schema and one count" : "schema");
}

// A data folder whose account is set up, so that the start ends at the login.
struct DataFolder {
    QTemporaryDir dir;
    AppPaths paths;
    bench::QuietDialogs dialogs;
    bench::QuietDesktop desktop;
    SystemClock clock;
    explicit DataFolder(int pieces) : paths(AppPaths::under(dir.path(), QDir::currentPath()))
    {
        paths.create_folders();
        QFile::copy(bench::generated_database(pieces), paths.db_path);
        set_hash_cost(lowest_hash_cost());
        FlonkerveldManagerApp app(services(false));
        set_settings_text(app.settings(), "username", QStringLiteral("anna"));
        app.settings()["setup_complete"] = true;
        app.set_password(QStringLiteral("geheim1"));
        app.save_settings();
    }
    AppServices services(bool schedule_login)
    {
        AppServices s;
        s.paths = paths;
        s.dialogs = &dialogs;
        s.desktop = &desktop;
        s.clock = &clock;
        s.schedule_login = schedule_login;
        s.cache_dir = dir.filePath(QStringLiteral("cache"));
        return s;
    }
};

QWidget* shown_login_window()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("login_window") && widget->isVisible())
            return widget;
    return nullptr;
}

// From the start of the program (as main runs it, on a data folder of a
// generated collection) to the login window shown, less the 200 ms the
// start waits before it opens the login. start_ms: up to the main window
// made and hidden, the part that depends on the collection.
void BM_start_to_login(benchmark::State& state)
{
    DataFolder folder(int(state.range(0)));
    constexpr qint64 LOGIN_DELAY_MS = 200;
    double start_ms = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        StartedProgram started = start_program(folder.services(true));
        start_ms += double(timer.nsecsElapsed()) / 1e6;
        QWidget* login = nullptr;
        while (!(login = shown_login_window()) && started.window)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QCoreApplication::processEvents();
        const double elapsed = double(timer.nsecsElapsed()) / 1e6 - double(LOGIN_DELAY_MS);
        state.SetIterationTime(elapsed / 1000.0);
        if (!login) {
            state.SkipWithError("no login window");
            return;
        }
        delete login;
        delete started.window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["start_ms"] = start_ms / double(state.iterations());
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->ArgName("pieces")->Unit(benchmark::kMillisecond);
    for (int pieces : {1000, 10000, 100000, 1000000})
        b->Arg(pieces);
}

void small_sizes(benchmark::internal::Benchmark* b)
{
    b->ArgName("pieces")->Unit(benchmark::kMillisecond);
    for (int pieces : {1000, 10000, 100000})
        b->Arg(pieces);
}

void sizes_and_counts(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"pieces", "count"})->Unit(benchmark::kMillisecond);
    for (int pieces : {1000, 10000, 100000, 1000000})
        for (int count : {0, 1})
            b->Args({pieces, count});
}

void sizes_and_changes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"pieces", "change"})->Unit(benchmark::kMillisecond);
    for (int pieces : {1000, 10000, 100000, 1000000})
        for (int change : {Add, Update, Delete})
            b->Args({pieces, change});
}

void sizes_changes_and_triggers(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"pieces", "change", "triggers"})->Unit(benchmark::kMillisecond);
    for (int pieces : {1000, 10000, 100000, 1000000})
        for (int change : {Add, Update, Delete})
            for (int triggers : {0, 1})
                b->Args({pieces, change, triggers});
}

}  // namespace

// A million pieces take tens of seconds a filling: once is enough there.
BENCHMARK(BM_raw_fill_index)->Apply(small_sizes)->Iterations(5);
BENCHMARK(BM_raw_fill_index)->Arg(1000000)->ArgName("pieces")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_fill_index)->Apply(small_sizes)->Iterations(5);
BENCHMARK(BM_fill_index)->Arg(1000000)->ArgName("pieces")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_raw_change_one_piece)->Apply(sizes_changes_and_triggers)->Iterations(200);
BENCHMARK(BM_change_one_piece)->Apply(sizes_and_changes)->Iterations(200);
BENCHMARK(BM_raw_open)->Apply(sizes_and_counts);
BENCHMARK(BM_open_with_checks)->Apply(sizes);
BENCHMARK(BM_start_to_login)->Apply(sizes)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    return fvm::bench::run_benchmarks(argc, argv);
}
