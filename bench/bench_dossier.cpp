// The insurance dossier of 1,000 pieces with their documents of 1 MB each
// (2,000 of them, and 200 for the memory's sake), beside `cp` copying the
// same files: the floor of reading and writing them once. The documents are
// made once in a temporary folder and removed when the run ends; each
// iteration's archive and copy are removed after it.

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "core/account/settings.h"
#include "core/clock.h"
#include "core/documents/insurance_dossier.h"
#include "core/paths.h"
#include "core/store/database.h"
#include "support/bench_main.h"

using namespace fvm;

namespace {

constexpr int PIECES = 1000;
constexpr qint64 DOCUMENT_BYTES = 1 << 20;

class FixedClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2025, 12, 15), QTime(10, 15, 30)); }
};

// A collection of PIECES pieces with `documents` documents spread over them,
// each a PDF of 1 MB of bytes that don't pack (as a scan's are).
struct Collection {
    QTemporaryDir root;
    AppPaths paths = AppPaths::under(root.path(), root.path());
    FixedClock clock;
    std::unique_ptr<Database> db;

    explicit Collection(int documents)
    {
        paths.create_folders();
        db = std::make_unique<Database>(paths.db_path, clock);
        QSqlQuery(db->conn()).exec(QStringLiteral("PRAGMA synchronous = OFF"));
        std::vector<qint64> ids;
        db->run_in_transaction([&] {
            for (int i = 0; i < PIECES; ++i) {
                Item item;
                item.naam = QStringLiteral("Stuk %1").arg(i);
                item.artikelnummer = QStringLiteral("12NC-%1").arg(i);
                complete_item(item);
                ids.push_back(db->add_item(item));
            }
        });
        QByteArray bytes(DOCUMENT_BYTES, Qt::Uninitialized);
        QRandomGenerator random(7);
        db->run_in_transaction([&] {
            for (int d = 0; d < documents; ++d) {
                random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
                bytes.replace(0, 9, "%PDF-1.4\n");
                const QString name = QStringLiteral("stuk_document_%1.pdf").arg(d);
                QFile file(paths.documents_dir + QLatin1Char('/') + name);
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                    qFatal("cannot write the documents");
                db->add_document({0, ids[size_t(d % PIECES)], d % 2 ? APPRAISAL_KIND : RECEIPT_KIND,
                                  QStringLiteral("12-11-2018"), {}, name, name, DOCUMENT_BYTES, {}});
            }
        });
    }
};

std::map<int, std::unique_ptr<Collection>> made;

Collection& collection(int documents)
{
    auto& c = made[documents];
    if (!c)
        c = std::make_unique<Collection>(documents);
    return *c;
}

void BM_dossier(benchmark::State& state)
{
    Collection& c = collection(static_cast<int>(state.range(0)));
    const QString exports = c.root.filePath(QStringLiteral("exports"));
    const SettingsRecord settings = default_settings();
    bench::reset_peak_rss();
    qint64 size = 0;
    for (auto _ : state) {
        const DossierResult result = write_insurance_dossier({*c.db, settings, c.paths, exports, c.clock.now()});
        if (!result.ok) {
            state.SkipWithError(qPrintable(result.error));
            break;
        }
        state.PauseTiming();
        size = QFileInfo(result.path).size();
        QFile::remove(result.path);
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = bench::peak_rss_mb();
    state.counters["archive_MB"] = double(size) / (1 << 20);
}
BENCHMARK(BM_dossier)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the same documents copied with cp into a fresh folder.
void BM_cp_documents(benchmark::State& state)
{
    Collection& c = collection(static_cast<int>(state.range(0)));
    const QString copy = c.root.filePath(QStringLiteral("kopie"));
    for (auto _ : state) {
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), c.paths.documents_dir, copy}) != 0) {
            state.SkipWithError("cp failed");
            break;
        }
        state.PauseTiming();
        QDir(copy).removeRecursively();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_cp_documents)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    const int result = bench::run_benchmarks(argc, argv);
    made.clear();  // the gigabytes of documents go before the program does
    return result;
}
