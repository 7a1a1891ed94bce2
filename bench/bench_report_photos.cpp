// The insurance report of 1,000 pieces, each with its own photo of about 2 MB
// (3000 x 2000, JPEG quality 92): the first report, through a thumbnail cache
// whose folder starts empty, and a later one, through a fresh cache object on
// the filled folder (as after a restart); and, for comparison, the report
// without a cache. Beside them their floors: decoding
// the 1,000 photos alone, on all cores; and writing the report with its
// pictures already made (the same report without photos, plus a document
// that only embeds the 1,000 pictures). Two ways of taking a kept picture
// are also measured: its bytes as they are, or decoded and encoded again.
//
// The photos are made once (2 GB) into FVM_BENCH_PHOTOS, else
// bench/generated/report-photos in the build folder, and kept there.
// Run: build-release/bench/bench_report_photos (Release build), with
// FVM_BENCH_CACHE pointing at the generated collections.

#include <memory>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>
#include <benchmark/benchmark.h>

#include "core/account/settings.h"
#include "core/clock.h"
#include "core/media/thumbnail_cache.h"
#include "core/reports/pdf_pictures.h"
#include "core/reports/pdf_reports.h"
#include "core/reports/report_styles.h"
#include "core/store/database.h"
#include "support/bench_main.h"
#include "support/generator.h"
#include "support/photos.h"

using namespace fvm;

namespace {

constexpr int PIECES = 1000;
// The report's photo box at 300 dpi, as the report asks for it.
const QSize PHOTO_BOX(425, 331);

QString photo_dir()
{
    const QString folder = qEnvironmentVariable("FVM_BENCH_PHOTOS");
    return (folder.isEmpty() ? QStringLiteral(FVM_BENCH_PHOTO_DIR) : folder) + QStringLiteral("/v2");
}

// The 1,000 photos, made where they are missing (on four threads: the
// machine is shared).
const QStringList& photos()
{
    static const QStringList paths = [] {
        QDir().mkpath(photo_dir());
        QStringList list;
        for (int i = 0; i < PIECES; ++i)
            list << photo_dir() + QStringLiteral("/foto_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        std::vector<std::thread> workers;
        for (int w = 0; w < 4; ++w)
            workers.emplace_back([&list, w] {
                for (int i = w; i < PIECES; i += 4) {
                    if (QFileInfo::exists(list[i]))
                        continue;
                    const QString partial = list[i] + QStringLiteral(".part");
                    if (bench::photo_like(QSize(3000, 2000), i, 20).save(partial, "JPEG", 92))
                        QFile::rename(partial, list[i]);
                }
            });
        for (std::thread& worker : workers)
            worker.join();
        return list;
    }();
    return paths;
}

// A copy of the generated collection of 1,000 pieces, each given its own photo.
struct Collection {
    QTemporaryDir dir;
    SystemClock clock;
    std::unique_ptr<Database> db;
    SettingsRecord settings = default_settings();

    explicit Collection(bool with_photos = true)
    {
        const QString path = dir.filePath(QStringLiteral("velmora.db"));
        QFile::copy(bench::generated_database(PIECES), path);
        db = std::make_unique<Database>(path, clock);
        QSqlQuery ids(db->conn());
        ids.exec(QStringLiteral("SELECT id FROM items ORDER BY id"));
        QSqlQuery set(db->conn());
        set.prepare(QStringLiteral("UPDATE items SET hoofdfoto = ? WHERE id = ?"));
        db->conn().transaction();
        for (int i = 0; ids.next(); ++i) {
            set.addBindValue(with_photos ? photos().value(i % PIECES) : QString());
            set.addBindValue(ids.value(0));
            set.exec();
        }
        db->conn().commit();
    }

    QString report(ThumbnailCache* cache)
    {
        const QString path = dir.filePath(QStringLiteral("rapport.pdf"));
        build_pdf(path, INSURANCE_PDF_TITLE, true,
                  PdfReportInput{*db, settings, clock.now(), {}, system_file_ops(), cache});
        return path;
    }
};

void file_counters(benchmark::State& state, const QString& pdf)
{
    state.counters["file_MB"] = double(QFileInfo(pdf).size()) / (1024 * 1024);
    state.counters["peak_rss_MB"] = bench::peak_rss_mb();
}

// The first report: every photo decoded, its picture kept in the cache folder.
void BM_report_photos_first_run(benchmark::State& state)
{
    photos();
    Collection c;
    QString pdf;
    int decodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<QTemporaryDir>();
        auto cache = std::make_unique<ThumbnailCache>(folder->path());
        state.ResumeTiming();
        pdf = c.report(cache.get());
        decodes = cache->decodes();
        state.PauseTiming();
        cache.reset();
        folder.reset();
        state.ResumeTiming();
    }
    state.counters["decodes"] = decodes;
    file_counters(state, pdf);
}

// Every report without a cache, as before there was one: what the first run
// with a cache costs beyond it is keeping the 1,000 pictures.
void BM_report_photos_without_cache(benchmark::State& state)
{
    photos();
    Collection c;
    QString pdf;
    for (auto _ : state)
        pdf = c.report(nullptr);
    file_counters(state, pdf);
}

// A later report of the same pieces, through a fresh cache object on the
// folder the first one filled.
void BM_report_photos_second_run(benchmark::State& state)
{
    photos();
    Collection c;
    QTemporaryDir folder;
    {
        ThumbnailCache first(folder.path());
        c.report(&first);
    }
    QString pdf;
    int decodes = 0;
    for (auto _ : state) {
        ThumbnailCache cache(folder.path());
        pdf = c.report(&cache);
        decodes = cache.decodes();
    }
    state.counters["decodes"] = decodes;
    file_counters(state, pdf);
}

// Floor of the first run: the 1,000 photos decoded to the photo box, on all
// cores, nothing encoded or written.
void BM_floor_decode_photos_alone(benchmark::State& state)
{
    const QStringList& paths = photos();
    for (auto _ : state) {
        const QList<Thumbnail> decoded = QtConcurrent::blockingMapped<QList<Thumbnail>>(
            paths, [](const QString& path) { return make_thumbnail(path, PHOTO_BOX, Fitting::FillBox); });
        benchmark::DoNotOptimize(decoded.size());
    }
}

// The pictures the report embeds, made once (as the cache keeps them).
const std::vector<QByteArray>& prepared_pictures()
{
    static const std::vector<QByteArray> pictures = [] {
        const QList<JpegPicture> made = QtConcurrent::blockingMapped<QList<JpegPicture>>(
            photos(), [](const QString& path) {
                return make_jpeg_picture(path, PHOTO_BOX, Fitting::FillBox, PDF_JPEG_QUALITY);
            });
        std::vector<QByteArray> bytes;
        for (const JpegPicture& picture : made)
            bytes.push_back(picture.jpeg);
        return bytes;
    }();
    return pictures;
}

// Floor of the second run, part one: the same report with no photos (every
// card says "Geen foto"): the reading, the layout and the writing.
void BM_floor_report_without_photos(benchmark::State& state)
{
    Collection c(false);
    QString pdf;
    for (auto _ : state)
        pdf = c.report(nullptr);
    file_counters(state, pdf);
}

// Floor of the second run, part two: a document that only embeds the 1,000
// pictures, already made and in memory, each in a card's photo box, and is
// written to disk.
void BM_floor_embed_prepared_pictures(benchmark::State& state)
{
    const std::vector<QByteArray>& pictures = prepared_pictures();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plaatjes.pdf"));
    for (auto _ : state) {
        pdf::Document doc(report::MARGIN);
        for (const QByteArray& jpeg : pictures) {
            pdf::Table card;
            card.column_widths = {4.1 * pdf::CM};
            card.rows = {{pdf::Cell::picture(doc.add_jpeg(jpeg), 3.6 * pdf::CM, 2.8 * pdf::CM)}};
            card.padding = 8;
            doc.table(card);
            doc.spacer(8);
        }
        QString error;
        if (!save_file_atomically(path, doc.finish(), &error))
            state.SkipWithError(error.toStdString().c_str());
    }
    file_counters(state, path);
}

// Taking the kept pictures from a filled cache folder, on all cores, in the
// two ways a report could: the bytes as they are, or decoded and encoded
// again at the report's quality.
void kept_pictures(benchmark::State& state, bool reencode)
{
    photos();
    QTemporaryDir folder;
    {
        ThumbnailCache first(folder.path());
        QtConcurrent::blockingMapped<QList<JpegPicture>>(photos(), [&first](const QString& path) {
            return first.get_jpeg(path, PHOTO_BOX, Fitting::FillBox, PDF_JPEG_QUALITY);
        });
    }
    for (auto _ : state) {
        ThumbnailCache cache(folder.path());
        const QList<PdfPicture> taken = QtConcurrent::blockingMapped<QList<PdfPicture>>(
            photos(), [&cache, reencode](const QString& path) {
                const JpegPicture kept = cache.get_jpeg(path, PHOTO_BOX, Fitting::FillBox, PDF_JPEG_QUALITY);
                return reencode ? pdf_picture(QImage::fromData(kept.jpeg, "JPEG")) : pdf_picture(kept);
            });
        benchmark::DoNotOptimize(taken.size());
    }
}

void BM_kept_pictures_as_bytes(benchmark::State& state)
{
    kept_pictures(state, false);
}

void BM_kept_pictures_decoded_and_encoded_again(benchmark::State& state)
{
    kept_pictures(state, true);
}

}  // namespace

BENCHMARK(BM_report_photos_first_run)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_report_photos_without_cache)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_report_photos_second_run)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_floor_decode_photos_alone)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_floor_report_without_photos)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_floor_embed_prepared_pictures)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_kept_pictures_as_bytes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_kept_pictures_decoded_and_encoded_again)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    return fvm::bench::run_benchmarks(argc, argv);
}
