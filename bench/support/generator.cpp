/*
 * Fills a database with invented pieces and repairs, drawn from fixed word lists by a seeded
 * random engine, and keeps finished collections on disk for later runs. generated_database looks
 * for a size among the paths this process already handed out, then in the cache folder, and has
 * generate_collection make it only when neither has it. The program's own Database class creates
 * the schema; the rows then go in through the plain SQLite interface, in one transaction. Callers
 * share the file behind the returned path, so a benchmark that edits pieces has to work on a copy.
 */
#include "support/generator.h"

#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include "core/clock.h"
#include "core/store/database.h"

namespace fvm::bench {

namespace {

const char* const kBases[] = {"Bakkerij", "Kerk", "Molen", "Schaatsbaan", "Herberg", "Postkantoor",
                              "Brandweerkazerne", "Speelgoedwinkel", "Station", "Boerderij", "Kapel",
                              "Smederij", "Bibliotheek", "Hotel", "Kerstmarkt", "Sneeuwpop", "Koorzangers",
                              "Lantaarnpaal", "Slee", "Stoomtrein", "Theehuis", "Apotheek", "Schoenmaker",
                              "Vuurtoren", "Watermolen", "Kaasboerderij", "Chocolaterie", "Dorpsschool"};
const char* const kAdjectives[] = {"Oude", "Verlichte", "Besneeuwde", "Kleine", "Grote", "Houten",
                                   "Winterse", "Gezellige", "Klassieke", "Feestelijke"};
const char* const kSuffixes[] = {"", "", "", " met schaatsers", " met lichtjes", " met kerstboom",
                                 " aan het plein", " bij de vaart", " in de sneeuw"};
const char* const kBrands[] = {"Winterhof", "Sneeuwdal", "Kerstgloed", "Dorpslicht", "IJsbloem", "Noorderster", ""};
// Repeats act as weights: pick gives every entry the same chance, so plain Huizen comes up 2 times
// in 11. The padded Huizen and the blank are stored as they stand, as values of their own.
const char* const kCategories[] = {"Huizen", "Huizen", "Winkels", "Figuren", "Accessoires", "Kerken",
                                   "Verlichting", "Treinen", "Bomen", "  Huizen ", ""};
const char* const kSeries[] = {"Dorpsplein", "Bergdorp", "Havenstad", "Boerenland", "Kerstmarkt", "Molenwijk"};
const char* const kPlaces[] = {"Zolder", "Kelder", "Garage", "Schuur", "Kast slaapkamer", "Vitrinekast"};
const char* const kShops[] = {"Tuincentrum", "Kerstwinkel", "Rommelmarkt", "Webwinkel", "Verzamelbeurs", "Kringloop"};
const char* const kConditions[] = {"Nieuw", "Zeer goed", "Goed", "Redelijk", "Beschadigd"};
// Drawn for unsold pieces only; three of the five entries put about 60% of those in In collectie.
const char* const kStatuses[] = {"In collectie", "In collectie", "In collectie", "In opslag", "Te koop"};
const char* const kProblems[] = {"Lampje kapot", "Barst in het dak", "Snoer beschadigd", "Figuur afgebroken",
                                 "Verf beschadigd", "Schakelaar defect"};

template <size_t N>
const char* pick(std::mt19937& rng, const char* const (&list)[N])
{
    return list[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

// Takes the results of a step (SQLITE_ROW, SQLITE_DONE) as success too, so one check serves every
// call here. The message is read from the connection, so it must run before another call on db
// replaces it.
void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

class Statement {
public:
    // A failed prepare leaves stmt_ null, so nothing is left to finalize when check throws and the
    // destructor doesn't run.
    Statement(sqlite3* db, const char* sql) : db_(db) { check(sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr), db, sql); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // SQLITE_TRANSIENT makes SQLite copy the text at once. Many callers pass a temporary string
    // that is gone before run() steps the statement.
    void text(int i, const std::string& s) { sqlite3_bind_text(stmt_, i, s.c_str(), int(s.size()), SQLITE_TRANSIENT); }
    void real(int i, double v) { sqlite3_bind_double(stmt_, i, v); }
    void integer(int i, sqlite3_int64 v) { sqlite3_bind_int64(stmt_, i, v); }
    void null(int i) { sqlite3_bind_null(stmt_, i); }
    // Executes the statement once and readies it for the next row. Clearing the bindings means
    // that a placeholder left unbound next time becomes NULL instead of keeping this row's value.
    void run()
    {
        check(sqlite3_step(stmt_), db_, "step");
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

std::string two_digits(int v)
{
    std::string text = std::to_string(v);
    if (v < 10)
        text.insert(text.begin(), '0');
    return text;
}

// Cuts to whole cents rather than rounding: 12.349 becomes 1234 and then 12.34. The result can
// therefore lie a fraction of a cent under low.
double cents(std::mt19937& rng, double low, double high)
{
    const double v = std::uniform_real_distribution<double>(low, high)(rng);
    return double(static_cast<long long>(v * 100.0)) / 100.0;
}

}  // namespace

// Draws come from one engine in a fixed sequence, so adding, removing or moving one changes the
// values after it. Such a change needs a new GENERATOR_VERSION, or generated_database goes on
// using the files made before it.
GeneratedCollection generate_collection(const QString& db_path, int n_items, unsigned seed, int repair_every)
{
    {
        // The program's own schema, created and migrated as at start.
        SystemClock clock;
        Database schema(db_path, clock);
    }
    sqlite3* db = nullptr;
    check(sqlite3_open(db_path.toUtf8().constData(), &db), db, "open");
    // Declared before the statements so that it is destroyed after them: sqlite3_close refuses a
    // connection that still has unfinalized statements. If a later check throws, closing also
    // rolls the open transaction back.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> guard(db, &sqlite3_close);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");

    Statement item(db,
                   "INSERT INTO items (artikelnummer, naam, categorie, serie, jaartal, aankoopdatum, aankoopprijs, "
                   "verzekeringswaarde, conditie, locatie, winkel, opmerkingen, hoofdfoto, created_at, updated_at, "
                   "status, merk, serienummer, uitgiftejaar, opslaglocatie, baknummer, doosnummer, piepschuimnummer, "
                   "foto2, foto3, foto4, foto5, verkoopprijs, verkoopdatum, winst, verkoopstatus) "
                   "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    Statement repair(db,
                     "INSERT INTO repairs (item_id, datum, probleem, oplossing, kosten, foto_voor, foto_na, created_at, "
                     "uitvoerder, notities) VALUES (?,?,?,?,?,?,?,?,?,?)");

    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> percent(0, 99);
    GeneratedCollection made;
    sqlite3_int64 first_id = -1;
    for (int n = 0; n < n_items; ++n) {
        std::string naam = std::string(pick(rng, kAdjectives)) + " " + pick(rng, kBases) + pick(rng, kSuffixes);
        const std::string year = std::to_string(std::uniform_int_distribution<int>(1985, 2025)(rng));
        const std::string place = pick(rng, kPlaces);
        const bool legacy = percent(rng) < 3;  // year and place only in the old twin columns
        const bool sold = percent(rng) < 8;
        const double purchase = cents(rng, 4.95, 249.0);
        // One piece in ten has no insured value; the others get 1 to 2.2 times the purchase price,
        // so 100.00 gives 100.00 to 220.00. A sale may fall below the purchase price, from 0.6
        // times it.
        const double insured = percent(rng) < 10 ? 0.0 : cents(rng, purchase, purchase * 2.2);
        const double sale = sold ? cents(rng, purchase * 0.6, purchase * 1.8) : 0.0;
        // Days stop at 28, so every month drawn gives a valid date. The text is day-month-year,
        // such as 07-03-2012, and doesn't sort by time.
        const std::string date = two_digits(std::uniform_int_distribution<int>(1, 28)(rng)) + "-" +
                                 two_digits(std::uniform_int_distribution<int>(1, 12)(rng)) + "-" +
                                 std::to_string(std::uniform_int_distribution<int>(1995, 2025)(rng));
        const std::string stamp = "2025-01-01 12:00:00";
        // Counts the placeholders, which SQLite numbers from 1. The calls below must keep the
        // column order of the INSERT, because nothing else ties a value to its column.
        int i = 1;
        item.text(i++, std::to_string(4000000 + std::uniform_int_distribution<int>(0, 999999)(rng)));
        item.text(i++, naam);
        item.text(i++, pick(rng, kCategories));
        item.text(i++, pick(rng, kSeries));
        item.text(i++, year);  // jaartal
        item.text(i++, date);
        item.real(i++, purchase);
        item.real(i++, insured);
        item.text(i++, pick(rng, kConditions));
        item.text(i++, place);  // locatie
        item.text(i++, pick(rng, kShops));
        item.text(i++, percent(rng) < 20 ? "Doos compleet, met originele verpakking" : "");
        item.text(i++, "");
        item.text(i++, stamp);
        item.text(i++, stamp);
        item.text(i++, sold ? "Verkocht" : pick(rng, kStatuses));
        item.text(i++, pick(rng, kBrands));
        item.text(i++, "SN" + std::to_string(std::uniform_int_distribution<int>(10000, 99999)(rng)));
        // NULL, not an empty string, marks the newer column as unfilled; jaartal above holds the
        // year either way, as locatie holds the place.
        if (legacy)
            item.null(i++);
        else
            item.text(i++, year);  // uitgiftejaar
        if (legacy)
            item.null(i++);
        else
            item.text(i++, place);  // opslaglocatie
        item.text(i++, std::string(1, 'B').append(std::to_string(std::uniform_int_distribution<int>(1, 60)(rng))));
        item.text(i++, std::string(1, 'D').append(std::to_string(std::uniform_int_distribution<int>(1, 400)(rng))));
        item.text(i++, std::string(1, 'P').append(std::to_string(std::uniform_int_distribution<int>(1, 900)(rng))));
        for (int f = 0; f < 4; ++f)
            item.text(i++, "");
        item.real(i++, sale);
        item.text(i++, sold ? date : "");
        // An unsold piece has sale 0, so its winst is minus the purchase price: bought for 125.95,
        // it stores -125.95.
        item.real(i++, sale - purchase);
        item.text(i++, sold ? "Verkocht" : "Niet verkocht");
        item.run();
        // Has to be read before the repair is inserted, since that insert replaces the
        // connection's last rowid.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        if (first_id < 0)
            first_id = id;
        ++made.items;
        // Counts from the first piece: with repair_every 10, 25 pieces get repairs at n = 0, 10
        // and 20. Zero or less makes none.
        if (repair_every > 0 && n % repair_every == 0) {
            int r = 1;
            repair.integer(r++, id);
            repair.text(r++, two_digits(std::uniform_int_distribution<int>(1, 28)(rng)) + "-" +
                                 two_digits(std::uniform_int_distribution<int>(1, 12)(rng)) + "-" +
                                 std::to_string(std::uniform_int_distribution<int>(2015, 2025)(rng)));
            repair.text(r++, pick(rng, kProblems));
            repair.text(r++, "Hersteld en getest");
            repair.real(r++, cents(rng, 0.0, 45.0));
            repair.text(r++, "");
            repair.text(r++, "");
            repair.text(r++, "2025-01-01 12:00:00");
            repair.text(r++, percent(rng) < 50 ? "Zelf" : "Reparatiewinkel");
            repair.text(r++, "");
            repair.run();
            ++made.repairs;
        }
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    return made;
}

QString generated_cache_dir()
{
    // An empty variable counts as unset and leaves the folder fixed at build time.
    const QString configured = qEnvironmentVariable("FVM_BENCH_CACHE");
    return configured.isEmpty() ? QStringLiteral(FVM_BENCH_CACHE_DIR) : configured;
}

QString generated_database(int n_items)
{
    static std::map<int, QString> made;
    if (const auto it = made.find(n_items); it != made.end())
        return it->second;
    const QDir cache(generated_cache_dir());
    if (!cache.mkpath(QStringLiteral(".")))
        throw std::runtime_error("cannot make the cache folder of generated collections");
    // The size and the generator version are both in the name, so a raised version misses the old
    // files and makes new ones beside them.
    const QString path = cache.filePath(
        QStringLiteral("velmora-%1-v%2.db").arg(n_items).arg(GENERATOR_VERSION));
    if (!QFileInfo::exists(path)) {
        // Made under another name and renamed when whole, so a run broken off
        // never leaves half a collection to be taken for a whole one.
        const QString partial = path + QStringLiteral(".making");
        // A leftover from a broken-off run already holds a database, and generating into it would
        // add to what is there.
        QFile::remove(partial);
        generate_collection(partial, n_items);
        if (!QFile::rename(partial, path))
            throw std::runtime_error("cannot keep the generated collection");
    }
    {
        // Brought up to the program's current schema once, so that every
        // benchmark after this one opens it as it is.
        SystemClock clock;
        // Also needed for a file found in the cache, which an earlier build of the program may
        // have made with an older schema.
        Database schema(path, clock);
    }
    // Recorded last, so a size whose making threw is tried again on the next call.
    made.emplace(n_items, path);
    return path;
}

}  // namespace fvm::bench
