// Backup speed beside `cp -a` of the same folders, and beside `cp -a`
// followed by `sync`: a backup has every file it copies on the disk before
// it renames the backup into place, as the second floor does at its end.
// BM_create_backup_without_flushing leaves that out, which shows what the
// flushing costs.
//
// The data folder holds a database of 5,000 pieces and a settings file; the
// photo folder, in ten sub-folders, either 500 photo files of 200 KB (about
// 100 MB) or 5,000 of 20 KB (many small files), and for the second backup
// with nothing changed 1,024 photos of 1 MB (1 GB, made only here). Every
// iteration copies into a fresh folder that is removed again outside the
// timing, so each run starts from the same warm page cache. Counter disk_MB:
// the disk space a copy adds, as `du` counts it (a file with several names
// once).
//
//   build/bench/bench_backup --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "support/bench_main.h"
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/backup/backup.h"
#include "core/backup/backup_copy.h"
#include "core/backup/backup_list.h"
#include "core/backup/restore.h"
#include "core/clock.h"
#include "core/store/database.h"
#include "core/paths.h"
#include "ui/backup/backup_screen.h"

#ifdef _WIN32
#define popen _popen
#define pclose _pclose
#endif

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

        std::mt19937_64 random(7);
        QByteArray bytes(photo_bytes, Qt::Uninitialized);
        for (int i = 0; i < photos; ++i) {
            for (qsizetype at = 0; at + 8 <= bytes.size(); at += 8) {
                const std::uint64_t word = random();
                std::memcpy(bytes.data() + at, &word, sizeof word);
            }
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

// "program 'path' 'path' rest", built by appending: "'" + string + "'"
// trips a false warning of the compiler at -O3.
std::string command_line(const char* program, const QStringList& paths, const char* rest = "")
{
    std::string command = program;
    for (const QString& path : paths) {
        command += " '";
        command += QFile::encodeName(path).toStdString();
        command += '\'';
    }
    command += rest;
    return command;
}

// What `du -sk` says of the last of the folders given: the space it adds to
// the ones before it, in MB.
double disk_mb(const QStringList& folders)
{
    const std::string command = command_line("du -sk", folders);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char line[4096];
    double kb = -1;
    while (std::fgets(line, sizeof line, pipe))
        kb = std::atof(line);
    pclose(pipe);
    return kb / 1024.0;
}

void run(benchmark::State& state, const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        state.SkipWithError(("failed: " + command).c_str());
}

void BM_cp_a(benchmark::State& state)
{
    const Data& d = data(state);
    const QString target = d.paths.backup_dir + QStringLiteral("/cp_copy");
    const std::string command =
        command_line("cp -a", {d.paths.db_path, d.paths.settings_path, d.paths.photos_dir, target});
    for (auto _ : state) {
        state.PauseTiming();
        d.clear_backups();
        QDir().mkpath(target);
        state.ResumeTiming();
        run(state, command);
    }
    state.counters["disk_MB"] = disk_mb({target});
    d.clear_backups();
}
BENCHMARK(BM_cp_a)->Apply(photo_sets);

void BM_cp_a_and_sync(benchmark::State& state)
{
    const Data& d = data(state);
    const QString target = d.paths.backup_dir + QStringLiteral("/cp_copy");
    const std::string command =
        command_line("cp -a", {d.paths.db_path, d.paths.settings_path, d.paths.photos_dir, target}, " && sync");
    for (auto _ : state) {
        state.PauseTiming();
        d.clear_backups();
        QDir().mkpath(target);
        run(state, "sync");
        state.ResumeTiming();
        run(state, command);
    }
    d.clear_backups();
}
BENCHMARK(BM_cp_a_and_sync)->Apply(photo_sets);
// The floor of the second backup below.
BENCHMARK(BM_cp_a)->ArgNames({"photos", "bytes"})->Args({1024, 1024 * 1024})->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A backup after one made just before, with nothing changed: every photo is
// linked to the earlier copy, the database and the settings are copied.
void BM_second_backup_unchanged(benchmark::State& state)
{
    const Data& d = data(state);
    d.clear_backups();
    const fvm::BackupResult first = fvm::create_backup(d.paths, stamp(0));
    fvm::BackupResult second;
    int n = 1;
    for (auto _ : state) {
        state.PauseTiming();
        if (second.ok())
            QDir(second.folder).removeRecursively();
        state.ResumeTiming();
        second = fvm::create_backup(d.paths, stamp(n++));
        if (!second.ok())
            state.SkipWithError(second.error.toStdString().c_str());
    }
    state.counters["disk_MB"] = disk_mb({first.folder, second.folder});
    d.clear_backups();
}
BENCHMARK(BM_second_backup_unchanged)->ArgNames({"photos", "bytes"})->Args({1024, 1024 * 1024})
    ->Args({500, 200 * 1024})->Unit(benchmark::kMillisecond)->UseRealTime();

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

// The file system without its flushes: what a backup would cost if a power
// cut could take it.
class UnflushedFileOps final : public fvm::FileOps {
public:
    void flush_file(const std::filesystem::path&) override {}
    void flush_folder(const std::filesystem::path&) override {}
};

void BM_create_backup_without_flushing(benchmark::State& state)
{
    const Data& d = data(state);
    UnflushedFileOps ops;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d.clear_backups();
        state.ResumeTiming();
        const fvm::BackupResult result = fvm::create_backup(d.paths, stamp(n++), {}, ops);
        if (!result.ok())
            state.SkipWithError(result.error.toStdString().c_str());
    }
    d.clear_backups();
}
BENCHMARK(BM_create_backup_without_flushing)->Apply(photo_sets);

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

// The list of the backup screen over 100 backups of the same photos, each
// linked to the one before; its floor is `find` reading the size and link
// count of every file (one call per file where the list makes two).
void make_hundred_backups(const Data& d)
{
    d.clear_backups();
    for (int n = 0; n < 100; ++n)
        if (!fvm::create_backup(d.paths, stamp(n)).ok())
            std::abort();
}

void BM_list_100_backups(benchmark::State& state)
{
    const Data& d = data(state);
    make_hundred_backups(d);
    qsizetype rows = 0;
    for (auto _ : state)
        rows = fvm::list_backups(d.paths.backup_dir).size();
    state.counters["rows"] = static_cast<double>(rows);
    d.clear_backups();
}
BENCHMARK(BM_list_100_backups)->Apply(photo_sets);

void BM_find_sizes_and_links_100_backups(benchmark::State& state)
{
    const Data& d = data(state);
    make_hundred_backups(d);
    const std::string command = command_line("find", {d.paths.backup_dir}, " -type f -printf '%s %n\\n' > /dev/null");
    for (auto _ : state)
        run(state, command);
    d.clear_backups();
}
BENCHMARK(BM_find_sizes_and_links_100_backups)->Apply(photo_sets);

// "Kopiëren naar…" of one backup to another folder, with the check of the
// copy that follows it, beside `cp -a` of the same folder.
struct CopySetup {
    QString backup;
    QString target;
};

CopySetup copy_setup(const Data& d)
{
    d.clear_backups();
    const fvm::BackupResult backup = fvm::create_backup(d.paths, stamp(0));
    if (!backup.ok())
        std::abort();
    const QString target = d.paths.export_dir + QStringLiteral("/stick");
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    return {backup.folder, target};
}

void clear_copy(const CopySetup& copy)
{
    QDir(copy.target).removeRecursively();
    QDir().mkpath(copy.target);
}

void BM_cp_a_backup_folder(benchmark::State& state)
{
    const Data& d = data(state);
    const CopySetup copy = copy_setup(d);
    const std::string command = command_line("cp -a", {copy.backup, copy.target});
    for (auto _ : state) {
        state.PauseTiming();
        clear_copy(copy);
        state.ResumeTiming();
        run(state, command);
    }
    clear_copy(copy);
    d.clear_backups();
}
BENCHMARK(BM_cp_a_backup_folder)->Apply(photo_sets);

void BM_cp_a_backup_folder_and_sync(benchmark::State& state)
{
    const Data& d = data(state);
    const CopySetup copy = copy_setup(d);
    const std::string command = command_line("cp -a", {copy.backup, copy.target}, " && sync");
    for (auto _ : state) {
        state.PauseTiming();
        clear_copy(copy);
        run(state, "sync");
        state.ResumeTiming();
        run(state, command);
    }
    clear_copy(copy);
    d.clear_backups();
}
BENCHMARK(BM_cp_a_backup_folder_and_sync)->Apply(photo_sets);

// Every file copied is flushed, and read back from the disk for its check,
// not from memory.
void BM_copy_backup_to(benchmark::State& state)
{
    const Data& d = data(state);
    const CopySetup copy = copy_setup(d);
    for (auto _ : state) {
        state.PauseTiming();
        clear_copy(copy);
        run(state, "sync");
        state.ResumeTiming();
        fvm::copy_backup_to(copy.backup, copy.target, false);
    }
    clear_copy(copy);
    d.clear_backups();
}
BENCHMARK(BM_copy_backup_to)->Apply(photo_sets);


}  // namespace

int main(int argc, char** argv)
{
    return fvm::bench::run_benchmarks(argc, argv);
}
