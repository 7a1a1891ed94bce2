// CSV export speed on a generated collection.
//
//   build/bench/bench_csv                       (all sizes)
//   build/bench/bench_csv --benchmark_filter=100000
//
// Each collection is a copy of a generated one (FVM_BENCH_CACHE names where
// they are kept), then the export runs as the reports screen runs it: scan
// the pieces in name order and stream the file into the export folder. The
// peak memory is that of the export alone; the floor beside it writes the
// same bytes with plain fwrite.

#include "support/bench_main.h"
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "core/clock.h"
#include "core/exchange/csv_export.h"
#include "core/store/database.h"
#include "support/generator.h"

using namespace fvm;

namespace {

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
        // A copy: opening the program's Database may write to the file.
        QFile::copy(bench::generated_database(count), db_path);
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
    const double resident_before = bench::peak_rss_mb();
    bench::reset_peak_rss();
    for (auto _ : state) {
        result = write_csv_export(kind, *c.db, c.export_dir, STARTED);
        if (!result.ok)
            state.SkipWithError(result.error.toUtf8().constData());
    }
    state.counters["peak_rss_MB"] = bench::peak_rss_mb();
    state.counters["rss_before_MB"] = resident_before;
    state.counters["file_MB"] = static_cast<double>(QFileInfo(result.path).size()) / 1e6;
    state.counters["pieces"] = static_cast<double>(state.range(0));
    state.counters["fwrite_floor_s"] = bench::fwrite_seconds(result.path);
    QFile::remove(result.path);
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

BENCHMARK(BM_CsvCollectionExport)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CsvCollectionExport)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CsvFinancialExport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CsvPhaseScan)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CsvPhaseScan)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CsvPhaseBuild)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CsvPhaseWrite)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchItemsAsRows)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return fvm::bench::run_benchmarks(argc, argv);
}
