// The storage documents and the Excel export, each beside its floor.
//
//   build/bench/bench_storage                                 (all)
//   build/bench/bench_storage --benchmark_filter=labels       (one group)
//
// - BM_storage_overview_10000: the storage overview PDF of a generated
//   collection of 10,000 pieces (about as many boxes: the most headings and
//   the longest table of contents), from the database read to the file.
// - BM_box_labels_1000_boxes: the labels of 1,000 boxes of 10 pieces, each
//   piece with its own 2000 x 1500 JPEG; BM_decode_10000_photos is the floor:
//   the same files decoded at the same reduced size on all cores, nothing else.
//   Without the thumbnail cache, through a fresh one and through a filled one.
// - BM_xlsx_export_100000: the workbook of 100,000 generated pieces, with the
//   process's peak memory. Its floor is BM_xlsx_library_same_cells_100000: the
//   library alone, on one thread, writing the very cells the export writes,
//   typed beforehand. BM_xlsx_library_100000 writes as many cells of the same
//   kinds with fixed values, which pack smaller and faster than real ones.

#include "support/bench_main.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include "core/clock.h"
#include "core/exchange/xlsx_cells.h"
#include "core/exchange/xlsx_export.h"
#include "core/file_ops.h"
#include "core/media/thumbnail_cache.h"
#include "core/reports/box_labels.h"
#include "core/reports/storage_overview.h"
#include "core/store/database.h"
#include "support/generator.h"
#include "support/photos.h"


using namespace fvm;

namespace {

// A generated collection copied into a folder of its own, with an export folder.
struct Copy {
    QTemporaryDir dir;
    SystemClock clock;
    std::unique_ptr<Database> db;
    QString exports;
    explicit Copy(int pieces)
    {
        const QString path = dir.filePath(QStringLiteral("velmora.db"));
        QFile::copy(bench::generated_database(pieces), path);
        db = std::make_unique<Database>(path, clock);
        exports = dir.filePath(QStringLiteral("exports"));
        QDir().mkpath(exports);
    }
};

// A photo-like picture, as JPEG bytes.
QByteArray photo_jpeg(int seed)
{
    const QImage image = bench::photo_like(QSize(2000, 1500), seed, 12);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// 1,000 boxes of 10 pieces in 4 locations and 25 bins, each piece with a
// photo file of its own. Encoding 10,000 pictures would take minutes, so 64
// are made and every file is one of them with a comment segment of its own
// after the JPEG header: distinct files, each decoded in full.
struct LabelCollection {
    QTemporaryDir dir;
    SystemClock clock;
    std::unique_ptr<Database> db;
    QStringList photos;

    LabelCollection()
    {
        const int boxes = 1000;
        const int per_box = 10;
        const QList<int> seeds = [] {
            QList<int> s;
            for (int i = 0; i < 64; ++i)
                s << i;
            return s;
        }();
        const QList<QByteArray> bases = QtConcurrent::blockingMapped<QList<QByteArray>>(seeds, photo_jpeg);
        for (int i = 0; i < boxes * per_box; ++i) {
            const QByteArray& base = bases[i % bases.size()];
            const QByteArray note = QByteArray("foto ") + QByteArray::number(i);
            QByteArray segment("\xFF\xFE", 2);
            segment.append(char((note.size() + 2) >> 8)).append(char((note.size() + 2) & 0xFF)).append(note);
            const QString path = dir.filePath(QStringLiteral("foto_%1.jpg").arg(i));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(base.left(2) + segment + base.mid(2));
            photos << path;
        }
        db = std::make_unique<Database>(dir.filePath(QStringLiteral("velmora.db")), clock);
        QSqlDatabase conn = db->conn();
        conn.transaction();
        QSqlQuery q(conn);
        q.prepare(QStringLiteral("INSERT INTO items (naam, artikelnummer, opslaglocatie, locatie, baknummer, "
                                 "doosnummer, piepschuimnummer, hoofdfoto, verzekeringswaarde) "
                                 "VALUES (?,?,?,?,?,?,?,?,?)"));
        static const char* kinds[] = {"Bakkerij", "Kerk met toren", "Molen aan de rivier", "Schaatsers", "Lantaarn"};
        for (int i = 0; i < boxes * per_box; ++i) {
            const int box = i / per_box;
            const QString place = QStringLiteral("Zolder %1").arg(box % 4 + 1);
            for (const QVariant& v : QVariantList{QStringLiteral("%1 %2").arg(QString::fromLatin1(kinds[i % 5])).arg(i),
                                                  QStringLiteral("4%1").arg(i, 10, 10, QLatin1Char('0')), place, place,
                                                  QString::number(box % 25 + 1), QString::number(box + 1),
                                                  QString::number(i % per_box + 1), photos[i], 45.0 + i % 300})
                q.addBindValue(v);
            q.exec();
        }
        conn.commit();
    }
};

LabelCollection& label_collection()
{
    static LabelCollection collection;
    return collection;
}

void BM_storage_overview_10000(benchmark::State& state)
{
    Copy c(10000);
    ExportResult result;
    for (auto _ : state)
        result = write_storage_overview(*c.db, c.exports, c.clock.now());
    if (!result.ok)
        state.SkipWithError(result.error.toStdString().c_str());
    state.counters["file_KB"] = double(QFileInfo(result.path).size()) / 1024;
}

// cache:0 decodes every photo without a cache; cache:1 through a thumbnail
// cache whose folder starts empty each time (the program's first run);
// cache:2 through one cache kept between the runs (a run after the first,
// its thumbnails read back from the cache folder, or memory where they fit).
void BM_box_labels_1000_boxes(benchmark::State& state)
{
    LabelCollection& c = label_collection();
    const QString exports = c.dir.filePath(QStringLiteral("exports"));
    QDir().mkpath(exports);
    const int mode = static_cast<int>(state.range(0));
    QTemporaryDir kept_folder;
    std::unique_ptr<ThumbnailCache> kept;
    if (mode == 2) {
        kept = std::make_unique<ThumbnailCache>(kept_folder.path());
        write_box_labels(*c.db, exports, c.clock.now(), std::nullopt, {}, {}, system_file_ops(), kept.get());
    }
    ExportResult result;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<QTemporaryDir> fresh_folder;
        std::unique_ptr<ThumbnailCache> fresh;
        if (mode == 1) {
            fresh_folder = std::make_unique<QTemporaryDir>();
            fresh = std::make_unique<ThumbnailCache>(fresh_folder->path());
        }
        ThumbnailCache* cache = mode == 1 ? fresh.get() : kept.get();
        state.ResumeTiming();
        result = write_box_labels(*c.db, exports, c.clock.now(), std::nullopt, {}, {}, system_file_ops(), cache);
        state.PauseTiming();
        fresh.reset();
        fresh_folder.reset();
        state.ResumeTiming();
    }
    if (!result.ok)
        state.SkipWithError(result.error.toStdString().c_str());
    // libharu writes no object streams: the images can be counted in the file.
    QFile file(result.path);
    file.open(QIODevice::ReadOnly);
    const QByteArray pdf = file.readAll();
    const double images = pdf.count("/Subtype /Image");
    state.counters["images"] = images;
    state.counters["file_MB"] = double(pdf.size()) / (1024 * 1024);
    state.counters["KB_per_thumbnail"] = images > 0 ? double(pdf.size()) / 1024 / images : 0;
}

void BM_decode_10000_photos(benchmark::State& state)
{
    LabelCollection& c = label_collection();
    for (auto _ : state) {
        const QList<QSize> sizes = QtConcurrent::blockingMapped<QList<QSize>>(c.photos, [](const QString& path) {
            QImageReader reader(path);
            reader.setQuality(49);
            reader.setScaledSize(QSize(80, 60));
            return reader.read().size();
        });
        benchmark::DoNotOptimize(sizes);
    }
}

void BM_xlsx_export_100000(benchmark::State& state)
{
    Copy c(100000);
    ExportResult result;
    for (auto _ : state)
        result = write_xlsx_export(*c.db, c.exports, c.clock.now());
    if (!result.ok)
        state.SkipWithError(result.error.toStdString().c_str());
    state.counters["file_MB"] = double(QFileInfo(result.path).size()) / (1024 * 1024);
    state.counters["peak_rss_MB"] = bench::peak_rss_mb();
}

void BM_xlsx_library_100000(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("floor.xlsx")).toUtf8();
    // Per row what a generated piece fills: texts, amounts and a date on
    // "Collectie" (22 columns), and on "Financieel" (8).
    const char* const texts[] = {"Verlichte Bakkerij met schaatsers", "Winterhof", "4123456", "SN48213", "2004",
                                 "Huizen", "Dorpsplein", "In collectie", "Zolder", "B12", "D233", "P17",
                                 "Niet verkocht", "Goed", "Tuincentrum"};
    for (auto _ : state) {
        lxw_workbook_options options{LXW_TRUE, nullptr, LXW_FALSE};
        lxw_workbook* workbook = workbook_new_opt(path.constData(), &options);
        lxw_worksheet* collection = workbook_add_worksheet(workbook, "Collectie");
        lxw_worksheet* financial = workbook_add_worksheet(workbook, "Financieel");
        lxw_format* euro = workbook_add_format(workbook);
        format_set_num_format(euro, "\"€ \"#,##0.00");
        lxw_format* date = workbook_add_format(workbook);
        format_set_num_format(date, "dd\\-mm\\-yyyy");
        lxw_datetime when{2019, 11, 12, 0, 0, 0};
        for (lxw_row_t row = 0; row <= 100000; ++row) {
            lxw_col_t col = 0;
            for (const char* text : texts)
                worksheet_write_string(collection, row, col++, text, nullptr);
            worksheet_write_datetime(collection, row, col++, &when, date);
            for (double amount : {125.95, 0.0, -125.95, 310.0})
                worksheet_write_number(collection, row, col++, amount, euro);
            for (lxw_col_t c = 0; c < 3; ++c)
                worksheet_write_string(financial, row, c, texts[c], nullptr);
            lxw_col_t amount_col = 3;
            for (double amount : {125.95, 0.0, -125.95})
                worksheet_write_number(financial, row, amount_col++, amount, euro);
            worksheet_write_string(financial, row, 7, texts[12], nullptr);
        }
        workbook_close(workbook);
    }
}

// The library alone writing the cells of BM_xlsx_export_100000: the same
// values of the same types in the same formats, typed beforehand and held in
// memory (not timed), then written on one thread with the same header,
// filter, frozen row, totals and widths. close_ms is the part of that in
// workbook_close, where the library packs the sheets into the zip.
void BM_xlsx_library_same_cells_100000(benchmark::State& state)
{
    Copy c(100000);
    const QByteArray path = c.dir.filePath(QStringLiteral("floor.xlsx")).toUtf8();
    const XlsxSources& sources = xlsx_sources();
    const size_t per_row = sources.columns.size();
    double close_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        lxw_workbook_options options{LXW_TRUE, nullptr, LXW_FALSE};
        lxw_workbook* workbook = workbook_new_opt(path.constData(), &options);
        XlsxFormats formats(workbook);
        XlsxTyper typer(formats);
        XlsxBatch cells;
        c.db->scan_items(sources.plan.names, [&](const ScanRow& row) { typer.add_row(row, cells); });
        state.ResumeTiming();

        const std::pair<const char*, std::span<const ExportColumn>> sheets[] = {{"Collectie", collection_columns()},
                                                                                 {"Financieel", financial_columns()}};
        const std::vector<size_t>* columns_source[] = {&sources.collection, &sources.financial};
        lxw_worksheet* written[2] = {};
        for (int s = 0; s < 2; ++s) {
            lxw_worksheet* sheet = written[s] = workbook_add_worksheet(workbook, sheets[s].first);
            const std::span<const ExportColumn> columns = sheets[s].second;
            const std::vector<size_t>& source = *columns_source[s];
            for (lxw_col_t col = 0; col < columns.size(); ++col)
                worksheet_write_string(sheet, 0, col, columns[col].header.constData(), formats.bold());
            for (size_t r = 0; r < cells.rows; ++r) {
                const XlsxCell* row = cells.row(r, per_row);
                const auto at = static_cast<lxw_row_t>(r + 1);
                for (lxw_col_t col = 0; col < columns.size(); ++col) {
                    const XlsxCell& cell = row[source[col]];
                    if (cell.kind == XlsxCell::Text)
                        worksheet_write_string(sheet, at, col, cells.text(cell), nullptr);
                    else if (cell.kind == XlsxCell::Number)
                        worksheet_write_number(sheet, at, col, cell.number, cell.format);
                }
            }
            const auto last = static_cast<lxw_row_t>(cells.rows);
            worksheet_freeze_panes(sheet, 1, 0);
            worksheet_autofilter(sheet, 0, 0, last, static_cast<lxw_col_t>(columns.size() - 1));
            if (s == 1) {
                worksheet_write_string(sheet, last + 1, 0, "Totaal", formats.bold());
                for (lxw_col_t col = 0; col < columns.size(); ++col) {
                    if (columns[col].field != Field::Amount && columns[col].field != Field::Profit)
                        continue;
                    char range[32];
                    lxw_rowcol_to_range(range, 1, col, last, col);
                    worksheet_write_formula_num(sheet, last + 1, col, (std::string("=SUM(") + range + ")").c_str(),
                                                formats.total(), typer.sum(source[col]));
                }
            }
            for (lxw_col_t col = 0; col < columns.size(); ++col)
                worksheet_set_column(sheet, col, col, std::min(50, std::max(6, typer.width(source[col])) + 1), nullptr);
        }
        const auto closing = std::chrono::steady_clock::now();
        if (workbook_close(workbook) != LXW_NO_ERROR)
            state.SkipWithError("workbook_close failed");
        close_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - closing).count();
        benchmark::DoNotOptimize(written);
    }
    state.counters["close_ms"] = close_ms / double(state.iterations());
    state.counters["file_MB"] = double(QFileInfo(QString::fromUtf8(path)).size()) / (1024 * 1024);
}

}  // namespace

BENCHMARK(BM_storage_overview_10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_decode_10000_photos)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_box_labels_1000_boxes)
    ->ArgName("cache")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_xlsx_export_100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_xlsx_library_100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_xlsx_library_same_cells_100000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return fvm::bench::run_benchmarks(argc, argv);
}
