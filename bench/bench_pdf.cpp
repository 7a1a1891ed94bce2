// PDF report benchmarks: the collection overview at 10,000 pieces and the
// insurance report at 1,000 pieces, each with its own 2000 x 1500 JPEG; the
// report row reader beside a raw scan of the same columns, and the overview
// with its peak memory, on the generated collections of 1,000 to 1,000,000
// pieces (a copy of each: FVM_BENCH_CACHE names where they are kept).
// Run: build/bench/bench_pdf (Release build). Reports time, file size,
// pages and bytes per card.

#include "support/bench_main.h"
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "core/clock.h"
#include "core/store/database.h"
#include "core/reports/pdf_reports.h"
#include "core/reports/report_rows.h"
#include "core/account/settings.h"
#include "support/generator.h"
#include "support/photos.h"

using namespace fvm;

namespace {

// A local filler: pieces with realistic texts, inserted in one transaction.
struct Collection {
    QTemporaryDir dir;
    SystemClock clock;
    std::unique_ptr<Database> db;
    SettingsRecord settings = default_settings();

    // unicode_names: names in Cyrillic and Greek, drawn in the embedded fallback font.
    Collection(int pieces, bool photos, bool unicode_names = false)
    {
        db = std::make_unique<Database>(dir.filePath(QStringLiteral("velmora.db")), clock);
        QStringList photo_paths;
        if (photos) {
            for (int i = 0; i < pieces; ++i)
                photo_paths << dir.filePath(QStringLiteral("foto_%1.jpg").arg(i));
            std::vector<std::thread> workers;
            const int n = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
            for (int w = 0; w < n; ++w)
                workers.emplace_back([&, w] {
                    for (int i = w; i < pieces; i += n)
                        bench::photo_like(QSize(2000, 1500), i, 12).save(photo_paths[i], "JPEG", 90);
                });
            for (auto& t : workers)
                t.join();
        }
        QSqlDatabase conn = db->conn();
        conn.transaction();
        QSqlQuery q(conn);
        q.prepare(QStringLiteral(
            "INSERT INTO items (artikelnummer, naam, categorie, serie, jaartal, uitgiftejaar, aankoopdatum, aankoopprijs, "
            "verzekeringswaarde, conditie, locatie, opslaglocatie, winkel, opmerkingen, hoofdfoto, merk, serienummer, "
            "created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        static const char* kinds[] = {"Bakkerij", "Kerk met toren", "Molen aan de rivier", "Schaatsers", "Lantaarn"};
        static const char* unicode_kinds[] = {"Пекарня", "Церковь с башней", "Μύλος στο ποτάμι", "Конькобежцы",
                                              "Φανός"};
        const auto kind = [unicode_names](int i) {
            return unicode_names ? QString::fromUtf8(unicode_kinds[i % 5]) : QString::fromLatin1(kinds[i % 5]);
        };
        for (int i = 0; i < pieces; ++i) {
            const QString year = QString::number(1990 + i % 35);
            const QString place = QStringLiteral("Zolder, bak %1").arg(i % 40);
            for (const QVariant& v : QVariantList{
                     QStringLiteral("4%1").arg(i, 10, 10, QLatin1Char('0')),
                     QStringLiteral("%1 %2").arg(kind(i)).arg(i),
                     QStringLiteral("Huizen"), QStringLiteral("Dorpsplein"), year, year,
                     QStringLiteral("12-11-2019"), 20.0 + i % 300 + 0.95, 45.0 + i % 500, QStringLiteral("Goed"),
                     place, place, QStringLiteral("Tuincentrum De Linde"),
                     QStringLiteral("Met originele doos; verlichting werkt.\nKleine beschadiging aan de achterzijde."),
                     photos ? photo_paths[i] : QString(), QStringLiteral("Kerstdorp"),
                     QStringLiteral("SN-%1").arg(i * 7919 % 100000), QStringLiteral("2024-01-01 10:00:00"),
                     QStringLiteral("2024-01-01 10:00:00")})
                q.addBindValue(v);
            q.exec();
        }
        QSqlQuery repairs(conn);
        repairs.prepare(QStringLiteral("INSERT INTO repairs (item_id, datum, probleem, oplossing, kosten) VALUES (?,?,?,?,?)"));
        for (int i = 1; i <= pieces; i += 3) {
            repairs.addBindValue(i);
            repairs.addBindValue(QStringLiteral("0%1-03-2024").arg(1 + i % 9));
            repairs.addBindValue(QStringLiteral("Lampje kapot"));
            repairs.addBindValue(QStringLiteral("Vervangen"));
            repairs.addBindValue(4.5);
            repairs.exec();
        }
        conn.commit();
    }
};

void run(benchmark::State& state, bool insurance, int pieces, bool unicode_names = false)
{
    Collection c(pieces, insurance, unicode_names);
    const QString path = c.dir.filePath(QStringLiteral("rapport.pdf"));
    for (auto _ : state) {
        build_pdf(path, insurance ? INSURANCE_PDF_TITLE : COLLECTION_PDF_TITLE, insurance,
                  PdfReportInput{*c.db, c.settings, c.clock.now()});
    }
    const double bytes = static_cast<double>(QFileInfo(path).size());
    // libharu writes no object streams, so the page objects can be counted in the file.
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    state.counters["pages"] = static_cast<double>(file.readAll().count("/Type /Page\n"));
    state.counters["file_KB"] = bytes / 1024;
    state.counters["KB_per_piece"] = bytes / 1024 / pieces;
}

void BM_collection_overview_10000(benchmark::State& state)
{
    run(state, false, 10000);
}

// The same with every name in Cyrillic or Greek: the cost of the fallback
// font, its subset and the pages' own text.
void BM_collection_overview_10000_cyrillic_greek(benchmark::State& state)
{
    run(state, false, 10000, true);
}

void BM_insurance_report_1000_photos(benchmark::State& state)
{
    run(state, true, 1000);
}


// ---- the generated collections ----

// A copy of a generated collection, kept for the whole run: opening the
// program's Database may write to the file, and the cache stays as it is.
struct Generated {
    QTemporaryDir dir;
    SystemClock clock;
    QString path;
    std::unique_ptr<Database> db;
    SettingsRecord settings = default_settings();
};

Generated& generated(int pieces)
{
    static std::map<int, std::unique_ptr<Generated>> made;
    auto& slot = made[pieces];
    if (!slot) {
        slot = std::make_unique<Generated>();
        slot->path = slot->dir.filePath(QStringLiteral("velmora.db"));
        QFile::copy(bench::generated_database(pieces), slot->path);
        slot->db = std::make_unique<Database>(slot->path, slot->clock);
    }
    return *slot;
}

// The columns each report reads, as the row reader selects them.
QStringList report_columns(ReportColumns kind)
{
    if (kind == ReportColumns::Overview)
        return {QStringLiteral("id"), QStringLiteral("naam"), QStringLiteral("merk"),
                QStringLiteral("artikelnummer"), QStringLiteral("serienummer"), QStringLiteral("aankoopprijs"),
                QStringLiteral("verzekeringswaarde")};
    return {QStringLiteral("id"), QStringLiteral("naam"), QStringLiteral("artikelnummer"),
            QStringLiteral("categorie"), QStringLiteral("serie"), QStringLiteral("jaartal"),
            QStringLiteral("conditie"), QStringLiteral("locatie"), QStringLiteral("winkel"),
            QStringLiteral("aankoopdatum"), QStringLiteral("opmerkingen"), QStringLiteral("hoofdfoto"),
            QStringLiteral("aankoopprijs"), QStringLiteral("verzekeringswaarde")};
}

ReportColumns kind_of(const benchmark::State& state)
{
    return state.range(1) == 0 ? ReportColumns::Overview : ReportColumns::Insurance;
}

// The floor of the reader: the engine alone runs the same statement on its
// own connection and reads every value of every row, as text or as a number.
void BM_raw_scan_same_columns(benchmark::State& state)
{
    Generated& g = generated(static_cast<int>(state.range(0)));
    const QStringList columns = report_columns(kind_of(state));
    sqlite3* raw = nullptr;
    sqlite3_open_v2(g.path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // The same helper threads for the sort as the program's scan allows itself.
    sqlite3_limit(raw, SQLITE_LIMIT_WORKER_THREADS, 3);
    const QByteArray sql = Database::search_sql(columns.join(QStringLiteral(", "))).toUtf8();
    const QByteArray pattern = Database::search_pattern(QString()).toUtf8();
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(raw, sql.constData(), static_cast<int>(sql.size()), &statement, nullptr);
        for (int i = 1; i <= Database::SEARCH_PARAMETER_COUNT; ++i)
            sqlite3_bind_text(statement, i, pattern.constData(), static_cast<int>(pattern.size()), SQLITE_STATIC);
        size_t bytes = 0;
        double sum = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            for (int c = 0; c < columns.size(); ++c) {
                if (sqlite3_column_type(statement, c) == SQLITE_TEXT)
                    bytes += static_cast<size_t>(sqlite3_column_bytes(statement, c)) +
                             (sqlite3_column_text(statement, c) != nullptr);
                else
                    sum += sqlite3_column_double(statement, c);
            }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_close(raw);
}

// The reports' row reader: every row once, by column index, into a ReportRow.
void BM_report_row_reader(benchmark::State& state)
{
    Generated& g = generated(static_cast<int>(state.range(0)));
    const ReportColumns kind = kind_of(state);
    for (auto _ : state) {
        qint64 chars = 0;
        read_report_rows(*g.db, kind, [&chars](const ReportRow& row) {
            chars += row.naam.size() + row.opmerkingen.size();
        });
        benchmark::DoNotOptimize(chars);
    }
}

// What the reports read before: every piece as a Row, through Qt's driver.
void BM_rows_of_search_items(benchmark::State& state)
{
    Generated& g = generated(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Rows rows = g.db->search_items(QString());
        benchmark::DoNotOptimize(rows.data());
    }
}

// The collection overview of a generated collection, with the peak memory
// above what was resident before it began.
void BM_overview_pdf(benchmark::State& state)
{
    const int pieces = static_cast<int>(state.range(0));
    Generated& g = generated(pieces);
    const QString path = g.dir.filePath(QStringLiteral("overzicht.pdf"));
    const double resident_before = bench::peak_rss_mb();
    bench::reset_peak_rss();
    for (auto _ : state)
        build_pdf(path, COLLECTION_PDF_TITLE, false, PdfReportInput{*g.db, g.settings, g.clock.now()});
    state.counters["peak_rss_MB"] = bench::peak_rss_mb();
    state.counters["rss_before_MB"] = resident_before;
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
    state.counters["fwrite_floor_s"] = bench::fwrite_seconds(path);
    QFile::remove(path);
}

}  // namespace

BENCHMARK(BM_raw_scan_same_columns)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_report_row_reader)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_rows_of_search_items)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_raw_scan_same_columns)->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(1);
BENCHMARK(BM_report_row_reader)->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(1);
BENCHMARK(BM_overview_pdf)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_overview_pdf)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK(BM_collection_overview_10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_collection_overview_10000_cyrillic_greek)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_insurance_report_1000_photos)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return fvm::bench::run_benchmarks(argc, argv);
}
