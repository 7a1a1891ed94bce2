// Import speed: reading and checking a spreadsheet, and storing its rows.
//
//   build/bench/bench_import --benchmark_filter='10000'
//   build/bench/bench_import --benchmark_filter='100000'     (alone, for its peak_rss_MB)
//
// The workbooks are written once per size with the C spreadsheet library in
// constant-memory mode: the 22 columns of the collection CSV export, numbers
// as numbers, purchase dates as dates, 12NC as numbers, and a note of its own
// on every row (100,000 rows give a file of about 25 MB). The CSV is the
// program's own collection export of a generated collection. Floors beside
// them: unpacking the sheet part alone (minizip, no XML), and the SQLite C
// interface inserting the same number of rows in one transaction.

#include "support/bench_main.h"

#include <map>
#include <utility>
#include <memory>
#include <random>
#include <string>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <minizip/unzip.h>
#include <xlsxwriter.h>


#include "core/clock.h"
#include "core/exchange/csv_export.h"
#include "core/exchange/importer.h"
#include "core/store/database.h"
#include "support/generator.h"

using namespace fvm;

namespace {

// A heading's place here is its column number: write_row fills columns 0 to 21 in this same order,
// so "12NC" at index 2 stands above the number written to column 2. A heading added or moved here
// needs the same change there.
const char* const HEADERS[] = {"Naam", "Merk", "12NC", "Serienummer", "Uitgiftejaar", "Categorie", "Serie", "Status",
                               "Opslaglocatie", "Baknummer", "Doosnummer", "Piepschuimnummer", "Aankoopdatum",
                               "Aankoopprijs", "Verkoopprijs", "Winst", "Verkoopdatum", "Verkoopstatus",
                               "Verzekeringswaarde", "Conditie", "Winkel", "Opmerkingen"};
const char* const NAMES[] = {"Bakkerij", "Kerk", "Molen", "Herberg", "Schaatsbaan", "Station", "Postkantoor", "Smidse"};
const char* const BRANDS[] = {"Kerstgloed", "Dorpslicht", "Winterhof", "Sneeuwglans"};
const char* const SERIES[] = {"Kerstdorp", "Alpendorp", "Havenstad", "Sneeuwvallei"};
const char* const WORDS[] = {"lampje", "doos", "sneeuw", "dak", "deur", "raam", "schoorsteen", "hek", "boom", "bank"};

// Made at the first call and removed when the program ends. The paths that workbook and own_export
// remember therefore stay valid for every benchmark of the run.
QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// prefix and number, without operator+ on temporaries, on which g++ 12 at -O3
// reports a false -Wrestrict.
std::string numbered(const char* prefix, unsigned long n)
{
    std::string out(prefix);
    out.append(std::to_string(n));
    return out;
}

// With slips, every tenth row repeats the 12NC of the row five above it
// (a duplicate inside the sheet) and other rows carry the slips the check
// warns of: a year of five digits, a negative price, a 12NC too short, a
// condition of the collector's own.
void write_row(lxw_worksheet* sheet, lxw_row_t r, std::mt19937& rng, lxw_format* date, bool slips)
{
    const auto pick = [&rng](const auto& list) { return list[rng() % std::size(list)]; };
    std::string note;
    // Words and numbers of its own, so that the file packs as a real one
    // does: 100,000 rows of about 25 MB.
    for (int w = 0; w < 27; ++w) {
        note.append(pick(WORDS));
        note.append(numbered(" ", rng() % 100000));
        note.append(w % 5 == 4 ? ". " : " ");
    }
    const double purchase = double(500 + rng() % 40000) / 100.0;
    const bool sold = rng() % 5 == 0;
    std::string name(pick(NAMES));
    name.append(numbered(" ", r));
    worksheet_write_string(sheet, r, 0, name.c_str(), nullptr);
    worksheet_write_string(sheet, r, 1, pick(BRANDS), nullptr);
    const unsigned slip = slips ? r % 10 : 1;
    if (slip == 8)
        worksheet_write_string(sheet, r, 2, "1234 5678", nullptr);
    else
        worksheet_write_number(sheet, r, 2, 100000000000.0 + (slip == 0 && r > 5 ? r - 5 : r), nullptr);
    worksheet_write_string(sheet, r, 3, numbered("SN", rng() % 100000).c_str(), nullptr);
    worksheet_write_number(sheet, r, 4, slip == 3 ? 20011 : 1985 + rng() % 40, nullptr);
    worksheet_write_string(sheet, r, 5, "Huizen", nullptr);
    worksheet_write_string(sheet, r, 6, pick(SERIES), nullptr);
    worksheet_write_string(sheet, r, 7, sold ? "Verkocht" : "In collectie", nullptr);
    worksheet_write_string(sheet, r, 8, numbered("Zolder kast ", 1 + rng() % 12).c_str(), nullptr);
    worksheet_write_string(sheet, r, 9, numbered("Bak ", 1 + rng() % 30).c_str(), nullptr);
    worksheet_write_string(sheet, r, 10, numbered("Doos ", 1 + rng() % 200).c_str(), nullptr);
    worksheet_write_string(sheet, r, 11, numbered("P", 1 + rng() % 500).c_str(), nullptr);
    lxw_datetime bought = {int(2000 + rng() % 25), int(1 + rng() % 12), int(1 + rng() % 28), 0, 0, 0};
    worksheet_write_datetime(sheet, r, 12, &bought, date);
    worksheet_write_number(sheet, r, 13, slip == 6 ? -purchase : purchase, nullptr);
    worksheet_write_number(sheet, r, 14, sold ? purchase * 1.25 : 0.0, nullptr);
    worksheet_write_number(sheet, r, 15, sold ? purchase * 0.25 : -purchase, nullptr);
    worksheet_write_string(sheet, r, 16, sold ? "01-02-2024" : "", nullptr);
    worksheet_write_string(sheet, r, 17, sold ? "Verkocht" : "Niet verkocht", nullptr);
    worksheet_write_number(sheet, r, 18, purchase * 1.5, nullptr);
    worksheet_write_string(sheet, r, 19, slip == 4 ? "Met doos" : "Goed", nullptr);
    worksheet_write_string(sheet, r, 20, "Kerstmarkt", nullptr);
    worksheet_write_string(sheet, r, 21, note.c_str(), nullptr);
}

// The workbook of a size, written once; with slips as write_row makes them.
QString workbook(int rows, bool slips = false)
{
    static std::map<std::pair<int, bool>, QString> made;
    if (auto it = made.find({rows, slips}); it != made.end())
        return it->second;
    const QString path = scratch().filePath(QStringLiteral("collectie_%1%2.xlsx").arg(rows).arg(slips ? "_slips" : ""));
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd-mm-yyyy");
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Collectie");
    for (lxw_col_t c = 0; c < std::size(HEADERS); ++c)
        worksheet_write_string(sheet, 0, c, HEADERS[c], nullptr);
    std::mt19937 rng(20251215);
    for (int r = 1; r <= rows; ++r)
        write_row(sheet, lxw_row_t(r), rng, date, slips);
    workbook_close(book);
    return made[{rows, slips}] = path;
}

// The program's own collection export of a generated collection, written once.
QString own_export(int rows)
{
    static std::map<int, QString> made;
    if (auto it = made.find(rows); it != made.end())
        return it->second;
    SystemClock clock;
    Database db(bench::generated_database(rows), clock);
    const QString path = scratch().filePath(QStringLiteral("export_%1.csv").arg(rows));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(build_csv(CsvExport::Collection, db));
    // The file is closed as this function returns, so the bytes are flushed before a caller opens
    // the path.
    return made[rows] = path;
}

// A fresh app-data folder with an empty collection.
struct Collection {
    // Members are destroyed in reverse order: the database goes first, and this folder is removed
    // last. Keep it declared above db.
    QTemporaryDir root;
    AppPaths paths;
    SystemClock clock;
    std::unique_ptr<Database> db;

    Collection()
    {
        paths = AppPaths::under(root.path(), root.path());
        // Must come before the database is opened, because SQLite creates a missing file but not a
        // missing folder.
        paths.create_folders();
        db = std::make_unique<Database>(paths.db_path, clock);
    }
};

// The results of the three steps are kept together, as run_import needs all of them.
struct Checked {
    SheetTable table;
    ColumnMapping mapping;
    ImportCheck check;
};

Checked read_and_check(const QString& path, const Database& db)
{
    Checked c;
    c.table = open_table_source(path)->read_sheet(0);
    c.mapping = auto_map(c.table);
    const SystemClock clock;
    c.check =
        check_import(c.table, c.mapping, ExistingPieces(db.item_keys()), QFileInfo(path).absolutePath(), clock);
    return c;
}

void BM_read_check_xlsx(benchmark::State& state)
{
    const QString path = workbook(int(state.range(0)));
    Collection collection;
    for (auto _ : state) {
        // Lives for one pass, so freeing the table and the check is part of the measured time.
        const Checked c = read_and_check(path, *collection.db);
        benchmark::DoNotOptimize(c.check.new_rows);
    }
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1 << 20);
}
BENCHMARK(BM_read_check_xlsx)->Arg(10000)->Unit(benchmark::kMillisecond);

// Takes the same path as the workbook benchmark, but the pieces come from the generated
// collection, so the two times do not compare equal cell contents.
void BM_read_check_own_csv(benchmark::State& state)
{
    const QString path = own_export(int(state.range(0)));
    Collection collection;
    for (auto _ : state) {
        const Checked c = read_and_check(path, *collection.db);
        benchmark::DoNotOptimize(c.check.new_rows);
    }
}
BENCHMARK(BM_read_check_own_csv)->Arg(10000)->Unit(benchmark::kMillisecond);

// The check alone, on a sheet read once: clean (0), or with slips (1) in
// every other row and an in-sheet duplicate in every tenth.
void BM_check_xlsx(benchmark::State& state)
{
    const QString path = workbook(int(state.range(0)), state.range(1) != 0);
    Collection collection;
    const SheetTable table = open_table_source(path)->read_sheet(0);
    const ColumnMapping mapping = auto_map(table);
    const ExistingPieces existing(collection.db->item_keys());
    ImportCheck check;
    for (auto _ : state) {
        check = check_import(table, mapping, existing, QFileInfo(path).absolutePath(), collection.clock);
        benchmark::DoNotOptimize(check.new_rows);
    }
    state.counters["duplicates"] = check.duplicates;
    state.counters["warnings"] = check.warnings;
}
BENCHMARK(BM_check_xlsx)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

// Storing the checked rows, safety backup of the (empty) collection included.
void BM_import(benchmark::State& state)
{
    const QString path = workbook(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // Every pass needs its own empty collection; a second import into the same one would meet
        // the pieces of the first. Making it and checking the rows stay outside the clock.
        auto collection = std::make_unique<Collection>();
        const Checked c = read_and_check(path, *collection->db);
        state.ResumeTiming();
        const ImportResult result =
            run_import(*collection->db, collection->paths, collection->clock, {c.table, c.mapping, c.check});
        benchmark::DoNotOptimize(result.added);
        state.PauseTiming();
        collection.reset();
        // The clock must run again before the loop comes round, since the library stops it itself
        // after the last pass.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_import)->Arg(10000)->Unit(benchmark::kMillisecond);

// The whole road of a large sheet: read, check and import.
void BM_read_check_import_xlsx(benchmark::State& state)
{
    const QString path = workbook(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto collection = std::make_unique<Collection>();
        state.ResumeTiming();
        QElapsedTimer phase;
        phase.start();
        Checked c;
        c.table = open_table_source(path)->read_sheet(0);
        state.counters["read_s"] = double(phase.restart()) / 1000;
        c.mapping = auto_map(c.table);
        c.check = check_import(c.table, c.mapping, ExistingPieces(collection->db->item_keys()),
                               QFileInfo(path).absolutePath(), collection->clock);
        state.counters["check_s"] = double(phase.restart()) / 1000;
        const ImportResult result =
            run_import(*collection->db, collection->paths, collection->clock, {c.table, c.mapping, c.check});
        state.counters["import_s"] = double(phase.restart()) / 1000;
        benchmark::DoNotOptimize(result.added);
        state.PauseTiming();
        collection.reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1 << 20);
    state.counters["peak_rss_MB"] = bench::peak_rss_mb();
}
BENCHMARK(BM_read_check_import_xlsx)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Floor: the sheet part unpacked and thrown away, without reading its XML.
void BM_floor_unzip_sheet(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(workbook(int(state.range(0))));
    // One block of 64 KiB is reused for every read, so memory does not grow with the sheet.
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        unzFile zip = unzOpen64(path.constData());
        unzLocateFile(zip, "xl/worksheets/sheet1.xml", 1);
        unzOpenCurrentFile(zip);
        qint64 total = 0;
        // The call returns the number of bytes read, 0 at the end and a negative value on an
        // error; both of the latter end the loop.
        for (int n; (n = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()))) > 0;)
            total += n;
        unzCloseCurrentFile(zip);
        unzClose(zip);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_floor_unzip_sheet)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Floor: the SQLite C interface inserting as many pieces of 31 columns in one
// transaction, one statement prepared once.
void BM_floor_raw_insert(benchmark::State& state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto collection = std::make_unique<Collection>();
        // Opening the program's Database first gives the file its items table; it is then closed,
        // so that the raw connection has the file to itself.
        collection->db->close();
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(collection->paths.db_path).constData(), &db);
        state.ResumeTiming();
        // Without an open transaction SQLite would commit after every single insert, and the
        // commits would outweigh the inserts.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO items (artikelnummer, naam, categorie, serie, jaartal, aankoopdatum, "
                           "aankoopprijs, verzekeringswaarde, conditie, locatie, winkel, opmerkingen, hoofdfoto, "
                           "created_at, updated_at, merk, serienummer, uitgiftejaar, status, opslaglocatie, "
                           "baknummer, doosnummer, piepschuimnummer, verkoopprijs, verkoopdatum, winst, verkoopstatus, "
                           "foto2, foto3, foto4, foto5) VALUES "
                           "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &insert, nullptr);
        for (int r = 0; r < rows; ++r) {
            const std::string name = numbered("Stuk ", unsigned(r));
            // SQLite numbers parameters from 1. All 31 columns get the same short text, such as
            // "Stuk 7", prices and dates included. SQLITE_TRANSIENT makes SQLite copy it, because
            // name is gone after this row.
            for (int c = 1; c <= 31; ++c)
                sqlite3_bind_text(insert, c, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(insert);
        }
        // An unfinalized statement would make sqlite3_close below refuse to close the connection.
        sqlite3_finalize(insert);
        // Inside the measured time, since the commit is what makes the rows lasting in the file.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        collection.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_floor_raw_insert)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

// The BENCHMARK lines above register their functions before main begins, so nothing needs to be
// listed here.
int main(int argc, char** argv)
{
    return fvm::bench::run_benchmarks(argc, argv);
}
