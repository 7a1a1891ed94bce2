// Backup speed beside `cp -a` of the same folders.
//
// The data folder holds a database of 5,000 pieces and a settings file; the
// photo folder, in ten sub-folders, either 500 photo files of 200 KB (about
// 100 MB) or 5,000 of 20 KB (many small files). Every iteration copies into a fresh folder that is removed
// again outside the timing, so each run starts from the same warm page cache.
//
//   build/bench/bench_backup --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "support/bench_main.h"
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <random>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/backup/backup.h"
#include "core/backup/restore.h"
#include "core/clock.h"
#include "core/store/database.h"
#include "core/paths.h"
#include "ui/backup/backup_screen.h"

namespace {

constexpr int ITEMS = 5000;

struct Data {
    QTemporaryDir root;
    fvm::AppPaths paths;

    Data(int photos, int photo_bytes)
    {
        paths = fvm::AppPaths::under(root.path(), root.path());
        paths.create_folders();
        {
            fvm::SystemClock clock;
            fvm::Database db(paths.db_path, clock);  // the real schema
        }
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(paths.db_path).constData(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO items (artikelnummer, naam, categorie, serie, aankoopprijs, "
                           "verzekeringswaarde, opmerkingen, hoofdfoto) VALUES (?, ?, 'Huizen', 'Winter', 12.5, 40, "
                           "'Een stukje tekst over dit item, met wat opmerkingen erbij.', ?)",
                           -1, &insert, nullptr);
        for (int i = 0; i < ITEMS; ++i) {
            const std::string nr = "12NC-" + std::to_string(100000 + i);
            const std::string name = "Kersthuisje nummer " + std::to_string(i);
            const std::string photo = QFile::encodeName(paths.photos_dir).toStdString() + "/foto_" +
                                      std::to_string(i % photos) + ".jpg";
            sqlite3_bind_text(insert, 1, nr.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, photo.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);

        QFile settings(paths.settings_path);
        settings.open(QIODevice::WriteOnly);
        settings.write(R"({"username": "admin", "setup_complete": true})");
        settings.close();

        std::mt19937 random(7);
        QByteArray bytes(photo_bytes, Qt::Uninitialized);
        for (int i = 0; i < photos; ++i) {
            for (char& b : bytes)
                b = static_cast<char>(random());
            const QString folder = paths.photos_dir + QStringLiteral("/map %1").arg(i % 10);
            QDir().mkpath(folder);
            QFile photo(folder + QStringLiteral("/foto_%1.jpg").arg(i));
            photo.open(QIODevice::WriteOnly);
            photo.write(bytes);
        }
    }

    void clear_backups() const
    {
        QDir(paths.backup_dir).removeRecursively();
        QDir().mkpath(paths.backup_dir);
    }
};

// One data set per photo count and size, made on first use.
const Data& data(const benchmark::State& state)
{
    static std::map<std::pair<int64_t, int64_t>, std::unique_ptr<Data>> sets;
    auto& d = sets[{state.range(0), state.range(1)}];
    if (!d)
        d = std::make_unique<Data>(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    return *d;
}

// 500 photos of 200 KB (about 100 MB), and 5,000 of 20 KB.
void photo_sets(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"photos", "bytes"})->Args({500, 200 * 1024})->Args({5000, 20 * 1024});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

QDateTime stamp(int n)
{
    return QDateTime(QDate(2025, 1, 1), QTime(0, 0)).addSecs(n);
}

void BM_cp_a(benchmark::State& state)
{
    const Data& d = data(state);
    const QString target = d.paths.backup_dir + QStringLiteral("/cp_copy");
    const std::string command = "cp -a '" + QFile::encodeName(d.paths.db_path).toStdString() + "' '" +
                                QFile::encodeName(d.paths.settings_path).toStdString() + "' '" +
                                QFile::encodeName(d.paths.photos_dir).toStdString() + "' '" +
                                QFile::encodeName(target).toStdString() + "'";
    for (auto _ : state) {
        state.PauseTiming();
        d.clear_backups();
        QDir().mkpath(target);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cp -a failed");
    }
    d.clear_backups();
}
BENCHMARK(BM_cp_a)->Apply(photo_sets);

void BM_create_backup(benchmark::State& state)
{
    const Data& d = data(state);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d.clear_backups();
        state.ResumeTiming();
        const fvm::BackupResult result = fvm::create_backup(d.paths, stamp(n++));
        if (!result.ok())
            state.SkipWithError(result.error.toStdString().c_str());
    }
    d.clear_backups();
}
BENCHMARK(BM_create_backup)->Apply(photo_sets);

// The backup by hand: the same copy with the progress window fed after every
// file (the window itself stays hidden for the first 500 ms, as on screen).
void BM_create_backup_with_progress_window(benchmark::State& state)
{
    const Data& d = data(state);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d.clear_backups();
        state.ResumeTiming();
        fvm::CopyProgressWindow progress(nullptr);
        const fvm::BackupResult result =
            fvm::create_backup(d.paths, stamp(n++), progress.phase(QStringLiteral("Back-up maken...")));
        if (!result.ok())
            state.SkipWithError(result.error.toStdString().c_str());
    }
    d.clear_backups();
}
BENCHMARK(BM_create_backup_with_progress_window)->Apply(photo_sets);

// The check before a restore asks its question: a copy of the chosen
// database through the schema step, the integrity check and the settings
// loader. Its floor is copying the database file alone.
void BM_copy_database_file(benchmark::State& state)
{
    const Data& d = data(state);
    const QString target = d.paths.export_dir + QStringLiteral("/copy.db");
    for (auto _ : state) {
        QFile::remove(target);
        if (!QFile::copy(d.paths.db_path, target))
            state.SkipWithError("copy failed");
    }
    QFile::remove(target);
}
BENCHMARK(BM_copy_database_file)->Args({500, 200 * 1024})->ArgNames({"photos", "bytes"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_plan_restore(benchmark::State& state)
{
    const Data& d = data(state);
    const fvm::BackupResult backup = fvm::create_backup(d.paths, stamp(0));
    if (!backup.ok()) {
        state.SkipWithError(backup.error.toStdString().c_str());
        return;
    }
    const QString chosen = backup.folder + QStringLiteral("/velmora.db");
    for (auto _ : state) {
        const fvm::RestorePlan plan = fvm::plan_restore(chosen, d.paths);
        benchmark::DoNotOptimize(plan.settings_path);
    }
    d.clear_backups();
}
BENCHMARK(BM_plan_restore)->Args({500, 200 * 1024})->ArgNames({"photos", "bytes"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return fvm::bench::run_benchmarks(argc, argv);
}
