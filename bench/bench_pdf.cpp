// PDF report benchmarks: the collection overview at 10,000 pieces and the
// insurance report at 1,000 pieces, each with its own 2000 x 1500 JPEG.
// Run: build/bench/bench_pdf (Release build). Reports time, file size,
// pages and bytes per card.

#include "support/bench_main.h"
#include <memory>
#include <random>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "core/clock.h"
#include "core/store/database.h"
#include "core/reports/pdf_reports.h"
#include "core/account/settings.h"

using namespace fvm;

namespace {

// A photo-like picture: smooth colour fields with grain, different per seed.
QImage make_photo(int seed)
{
    QImage image(2000, 1500, QImage::Format_RGB32);
    std::mt19937 rng(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> grain(-12, 12);
    const int r0 = seed * 37 % 200, g0 = seed * 61 % 200, b0 = seed * 83 % 200;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = grain(rng);
            line[x] = qRgb(std::clamp(r0 + x / 40 + n, 0, 255), std::clamp(g0 + y / 30 + n, 0, 255),
                           std::clamp(b0 + (x + y) / 60 + n, 0, 255));
        }
    }
    return image;
}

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
                        make_photo(i).save(photo_paths[i], "JPEG", 90);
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

}  // namespace

BENCHMARK(BM_collection_overview_10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_collection_overview_10000_cyrillic_greek)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_insurance_report_1000_photos)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return fvm::bench::run_benchmarks(argc, argv);
}
