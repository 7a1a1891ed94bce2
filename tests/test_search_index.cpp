// The trigram index of the collection search: a search that it answers finds
// exactly the pieces that reading every piece with LIKE finds, on a table of
// awkward texts and on random ones; the triggers keep it current through every
// kind of change; a missing, stale or damaged index is found at the start and
// filled anew.

#include <memory>
#include <random>

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include "core/account/settings.h"
#include "core/store/database.h"
#include "core/store/engine_handle.h"
#include "core/store/list/list_reader.h"
#include "core/store/list/search_index.h"
#include "ui/app.h"
#include "ui/search_index_window.h"
#include "support/app_fixture.h"
#include "support/backup_helpers.h"
#include "support/progress_watcher.h"
#include "support/faulty_vfs.h"
#include "support/fakes.h"
#include "support/records.h"

using namespace fvm;
using namespace fvm::test;

namespace {

using IdList = QList<qint64>;

// A statement that fails ends the whole test program through qFatal, so callers need no check of
// their own. It runs on the connection of db, so it takes part in a transaction that is open
// there, and a change to items fires the triggers just as a change by the program does.
void run_sql(Database& db, const QString& sql)
{
    QSqlQuery query(db.conn());
    if (!query.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
}

// Gives the first column of the first row. No row at all is as fatal as an error, so this suits
// statements that always yield one, such as a COUNT; a NULL would come back as 0.
qint64 number(Database& db, const QString& sql)
{
    QSqlQuery query(db.conn());
    if (!query.exec(sql) || !query.next())
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return query.value(0).toLongLong();
}

// What the search finds when every piece is read: the statement of the
// search without the index, run through the engine itself.
IdList scan_ids(Database& db, const QString& text)
{
    // The handle belongs to the connection of db itself, so the statement sees the same data and
    // the same LIKE settings as the searches it is compared with.
    sqlite3* engine = engine_handle(db.conn());
    const QByteArray sql = Database::search_sql(QStringLiteral("id")).toUtf8();
    const QByteArray pattern = Database::search_pattern(text).toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(engine, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
        qFatal("%s", sqlite3_errmsg(engine));
    // Every placeholder gets the same pattern, and the engine numbers them from 1. The size is
    // passed along because a pattern may hold a NUL, which would otherwise end it. SQLITE_STATIC
    // makes the engine keep the pointer without copying, so pattern has to live until the
    // statement is finalized.
    for (int i = 1; i <= Database::SEARCH_PARAMETER_COUNT; ++i)
        sqlite3_bind_text(statement, i, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
    IdList ids;
    while (sqlite3_step(statement) == SQLITE_ROW)
        ids << sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return ids;
}

// The ids stay in the order in which search_items returns its rows, so a comparison with scan_ids
// checks the order as well as the pieces.
IdList search_ids(Database& db, const QString& text)
{
    IdList ids;
    for (const Row& row : db.search_items(text))
        ids << row.value(QStringLiteral("id")).toLongLong();
    return ids;
}

// The same search through the row-by-row callback. Only the id is asked for, which makes it column
// 0 of each ScanRow.
IdList scanned_ids(Database& db, const QString& text)
{
    IdList ids;
    db.scan_items({QStringLiteral("id")}, [&ids](const ScanRow& row) { ids << row.integer(0); }, text);
    return ids;
}

// The same search through the list, read whole on the calling thread; read_ids is its counterpart
// on the reader thread.
IdList list_ids(Database& db, const QString& text)
{
    IdList ids;
    const ItemList list = test::whole_list(db, ListQuery{text, {}, std::nullopt});
    for (size_t row = 0; row < list.size(); ++row)
        ids << list.id(row);
    return ids;
}

// The list read on the reader thread, two rows a window so that every case
// crosses windows; scanning: the top isn't looked for by walking the names,
// and the scan reports the top of what it found at every row. Every top
// reported on the way holds pieces of the list in its order, and a complete
// one is the list's own first window. {-1} when the read failed.
IdList read_ids(Database& db, const QString& text, bool scanning)
{
    // Without scanning, exchange writes the current value back and still returns it, so the guard
    // below can restore both settings the same way in either case.
    const int budget = std::exchange(list_reader::walk_budget_ms, scanning ? 0 : list_reader::walk_budget_ms);
    const int every = std::exchange(list_reader::report_every_ms, scanning ? 0 : list_reader::report_every_ms);
    // The settings are shared by the whole program, so they have to go back on every return, the
    // early ones included. The guard is declared before the reader and therefore runs after the
    // reader is destroyed: the values don't change under a reader that still exists.
    const auto restore = qScopeGuard([&] {
        list_reader::walk_budget_ms = budget;
        list_reader::report_every_ms = every;
    });
    ListReader reader;
    // The signals arrive while the function waits, so they are only stored here; the checks come
    // after the wait, when the whole list is known to compare them with.
    std::vector<std::pair<IdList, bool>> tops;
    std::optional<IdList> whole;
    IdList first;
    const auto ids_of = [](const ItemList& rows) {
        IdList ids;
        for (size_t r = 0; r < rows.size(); ++r)
            ids << rows.id(r);
        return ids;
    };
    QObject::connect(&reader, &ListReader::rows_found, [&](quint64, const ListReader::Rows& rows, bool complete) {
        tops.emplace_back(ids_of(static_cast<const ItemList&>(*rows)), complete);
    });
    QObject::connect(&reader, &ListReader::list_read,
                     [&](quint64, const ListReader::Ids& ids, const ListReader::Rows& rows) {
                         whole = IdList(ids->ids.begin(), ids->ids.end());
                         first = ids_of(static_cast<const ItemList&>(*rows));
                     });
    bool failed = false;
    QObject::connect(&reader, &ListReader::read_failed, [&failed](quint64, bool) { failed = true; });
    ListReader::Job job;
    job.db_path = db.db_path();
    job.plan = db.list_plan(ListQuery{text, {}, std::nullopt});
    job.new_rows = [] { return std::make_unique<ItemList>(); };
    job.window = 2;
    reader.start(job, 1);
    // The wait ends at the first of the two outcomes, and running out of time counts as a failed
    // read. The negative results can't be mistaken for a find, as the ids of pieces here are
    // positive and even an empty list differs from them.
    if (!QTest::qWaitFor([&] { return whole || failed; }) || failed)
        return {-1};
    // mid cuts off at the end of the list, so this also holds for a list of one piece or none.
    if (first != whole->mid(0, 2))
        return {-2};
    // Each search begins just behind the last find. In a list 4, 7, 9 a top of 7, 9 moves at to 2
    // and then to 3; a top of 9, 7 moves it to 3, then finds no 7 behind it, and -1 + 1 leaves 0.
    // An empty top leaves at on 0 too, so it is refused as well.
    for (const auto& [top, complete] : tops) {
        qsizetype at = 0;
        for (const qint64 id : top)
            at = whole->indexOf(id, at) + 1;
        if (at == 0 || (complete && top != whole->mid(0, top.size())))
            return {-3};
    }
    return *whole;
}

// Whether the index holds every piece, and each with its texts as they are now.
bool index_agrees(Database& db)
{
    // x'41' is a BLOB holding the letter A. Some builds of the engine let LIKE read a BLOB as text
    // and others never match one, so the test asks the engine in use and passes the answer on to
    // the text expected in the index.
    const search_index::EngineRules rules{true, number(db, QStringLiteral("SELECT x'41' LIKE 'A'")) == 1};
    QStringList same;
    for (const QString& name : search_index::searched_columns()) {
        // IS instead of = because a NULL on both sides has to count as equal; with = such a piece
        // would drop out of the count below and a good index would look wrong.
        same << QStringLiteral("s.%1 IS %2").arg(name, search_index::indexed_text_sql("items." + name, rules));
    }
    const qint64 pieces = number(db, QStringLiteral("SELECT COUNT(*) FROM items"));
    // Both counts are needed. With 30 pieces and one index row too many, the join still finds 30
    // but the index counts 31. With one piece missing and one foreign row in its place, the index
    // counts 30 but the join finds 29.
    return number(db, QStringLiteral("SELECT COUNT(*) FROM items_search")) == pieces &&
           number(db, QStringLiteral("SELECT COUNT(*) FROM items JOIN items_search AS s ON s.rowid = items.id "
                                     "WHERE ") + same.join(QStringLiteral(" AND "))) == pieces;
}

// A piece with the given texts in the searched columns named.
qint64 piece(Database& db, const QString& naam, const QVariantMap& more = {})
{
    return add_piece(db, naam, more);
}

// An installation of thirty pieces whose index misses nine of them.
void thirty_pieces_with_a_stale_index(AppFixture& fx)
{
    fx.create_folders();
    // This connection closes at the end of the function, before the application of the fixture
    // opens the same file and checks the index.
    Database db(fx.paths().db_path, fx.clock);
    db.run_in_transaction([&db] {
        for (int i = 0; i < 30; ++i)
            piece(db, QStringLiteral("Schaats %1").arg(i));
    });
    // The ids of a fresh table start at 1, so this takes rows 1 to 9. It works on the index
    // directly, so no trigger of items fires and the pieces themselves stay.
    run_sql(db, QStringLiteral("DELETE FROM items_search WHERE rowid < 10"));
}

// One byte a character in UTF-8, so 32,767 bytes: long, but within the 50,000 bytes that LIKE
// takes by default. The wide text below has as many characters but 98,301 bytes, which is beyond
// it.
const QString kLong = QString(32767, QLatin1Char('x'));
// 32,767 characters of three bytes each: a pattern beyond the engine's LIKE limit.
const QString kLongWide = QString(32767, QChar(0x20AC));

// Pieces whose texts test every rule of LIKE that an index could get wrong.
void fill_awkward_pieces(Database& db)
{
    // The first three names share a word that differs only in the case of A to Z, which LIKE
    // ignores: a search for it in any case has to find them all.
    piece(db, QStringLiteral("Molen"), {{"merk", "Winterhof"}, {"status", "In collectie"}});
    piece(db, QStringLiteral("MOLEN aan de rivier"), {{"uitgiftejaar", "1998"}});
    piece(db, QStringLiteral("mOlEn"), {{"opslaglocatie", "Zolder"}, {"baknummer", "B12"}});
    // LIKE folds no letters beyond ASCII, so É and é are different letters to it. An index that
    // folded them would find pieces here that reading every piece doesn't.
    piece(db, QStringLiteral("Église du village"), {{"categorie", "Kerken"}});
    piece(db, QStringLiteral("église"), {{"serie", "ÉGLISE"}});
    // Full Unicode folding makes ß equal to ss, so it would join the name and the shop of this
    // piece; LIKE keeps them apart.
    piece(db, QStringLiteral("Straße"), {{"winkel", "STRASSE"}});
    piece(db, QStringLiteral("Мельница"), {{"serie", "мельница"}});
    // The Kelvin sign folds to k in Unicode, never in LIKE.
    piece(db, QStringLiteral("\u212Aerk met toren"));
    piece(db, QStringLiteral("Kerk"), {{"doosnummer", "D7"}, {"piepschuimnummer", "P-3"}});
    // These texts hold the wildcards of LIKE as ordinary characters, so that a search for a % or a
    // _ has something to meet.
    piece(db, QStringLiteral("100% echt"), {{"artikelnummer", "12_34"}});
    piece(db, QStringLiteral("a_b_c"), {{"serienummer", "SN%5"}});
    piece(db, QStringLiteral("Het \"Oude\" Huis"), {{"merk", "O'Brien"}});
    // Words and signs that mean something in the query language of the index. They have to be
    // searched for as plain text.
    piece(db, QStringLiteral("NEAR de kerk"), {{"serie", "AND OR NOT"}, {"winkel", "mol* -mol ^mol"}});
    piece(db, QStringLiteral("naam:molen (groot)"), {{"categorie", "{naam}"}});
    piece(db, QStringLiteral("🎄 Kerstboom"), {{"status", "Te koop"}});
    piece(db, QStringLiteral("\tTabbed\u00A0name "), {{"merk", ""}});
    piece(db, kLong);
    piece(db, kLongWide);
    // Year and place only in the legacy twins: no search finds them there.
    const qint64 legacy = piece(db, QStringLiteral("Oud stuk"));
    // The update empties the current columns as well, so the year and the place can be found only
    // if a search wrongly reads the legacy ones.
    run_sql(db, QStringLiteral("UPDATE items SET jaartal = '1975', locatie = 'Kelder', uitgiftejaar = NULL, "
                               "opslaglocatie = NULL WHERE id = %1").arg(legacy));
    // Values only another program writes: NULLs, a BLOB, a NUL inside a
    // text, bytes that are no UTF-8, a number.
    run_sql(db, QStringLiteral("INSERT INTO items (naam, merk, serie) VALUES ('Null-stuk', NULL, NULL)"));
    // A literal with x in front is stored as a BLOB, not as text, so what LIKE makes of it depends
    // on the engine, as index_agrees asks.
    run_sql(db, QStringLiteral("INSERT INTO items (naam, merk) VALUES (x'4d6f6c656e20626c6f62', x'6b65726b')"));
    run_sql(db, QStringLiteral("INSERT INTO items (naam, serie) VALUES ('voor' || char(0) || 'molen', 'nul')"));
    // Equal to the one before up to the NUL, where the case-blind order stops
    // and the longer comes last; byte for byte it would come first.
    run_sql(db, QStringLiteral("INSERT INTO items (naam, serie) VALUES ('Voor' || char(0) || 'aaaaaaaaaaaa', 'nul')"));
    // The CAST relabels the bytes as text without checking them, which is how a text that isn't
    // valid UTF-8 gets into the table.
    run_sql(db, QStringLiteral("INSERT INTO items (naam, merk) VALUES (CAST(x'4d6fc36c656e80ff' AS TEXT), 'mol')"));
    run_sql(db, QStringLiteral("INSERT INTO items (naam, baknummer) VALUES ('Nummer', 1998)"));
}

void fill_awkward(Database& db)
{
    // One transaction for all of them, which spares a commit for each piece; the triggers fill the
    // index within it.
    db.run_in_transaction([&db] { fill_awkward_pieces(db); });
}

}  // namespace

// The table of searches and the test of the LIKE limit share one database, which they only read.
// The tests that change pieces or damage the index build a fixture of their own, so no test
// depends on what another left in the tables.
class TestSearchIndex : public QObject {
    Q_OBJECT

    // The awkward pieces, made once for the table of searches.
    std::unique_ptr<AppFixture> awkward_fx_;
    std::unique_ptr<Database> awkward_;

private Q_SLOTS:
    void initTestCase()
    {
        // The fixture comes first: the folders, the path and the clock that the database needs are
        // all taken from it.
        awkward_fx_ = std::make_unique<AppFixture>();
        awkward_fx_->create_folders();
        awkward_ = std::make_unique<Database>(awkward_fx_->paths().db_path, awkward_fx_->clock);
        fill_awkward(*awkward_);
    }
    void cleanupTestCase()
    {
        // The reverse of the setup: the database closes its file before the fixture that it was
        // made from goes.
        awkward_.reset();
        awkward_fx_.reset();
    }

    void plan_asks_the_index_only_what_it_can_answer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("match");
        // An empty match means that the index isn't asked and every piece is read. The index holds
        // runs of three characters, so a shorter text can't be looked up in it.
        QTest::newRow("an empty text reads every piece") << "" << "";
        QTest::newRow("one character reads every piece") << "m" << "";
        // Four characters as typed but two without the blanks: the length counts after the white
        // space is taken off.
        QTest::newRow("two characters read every piece") << " mo " << "";
        // Each of these is two units in a QString and four bytes in UTF-8. Counted in either way
        // the text would seem long enough, but it has only two characters and so no run of three.
        QTest::newRow("two characters of four bytes each read every piece") << "🎄🎄" << "";
        QTest::newRow("three characters ask the index, lowered") << "MOL" << "\"mol\"";
        QTest::newRow("white space around the text is left out") << "\t molen \u00A0" << "\"molen\"";
        // Within a quoted phrase of the index's query language, two double quotes stand for one in
        // the text. A single one would end the phrase, and the o behind it would be read as
        // syntax.
        QTest::newRow("a double quote is doubled, never query syntax") << "he \"o" << "\"he \"\"o\"";
        QTest::newRow("query words are a phrase like any other") << "NEAR(a b)" << "\"near(a b)\"";
        // The É keeps its case while G and L are lowered, in step with LIKE, which folds the same
        // 26 letters and no others.
        QTest::newRow("only A to Z are lowered") << "ÉGL" << "\"Égl\"";
        // AND says nothing about order: a piece named \"rivier bij mol\" holds both parts, yet the
        // pattern wants mol before rivier. So what the index finds is only a set of candidates,
        // and LIKE decides.
        QTest::newRow("a % splits the text, the parts are checked by LIKE")
            << "mol%rivier" << "\"mol\" AND \"rivier\"";
        // The part ab is too short for the index and is left out of the question, which only
        // widens the set of candidates; LIKE still sees the whole text.
        QTest::newRow("a _ splits the text too") << "ab_cde" << "\"cde\"";
        QTest::newRow("wildcards without three characters between them read every piece") << "a%b_c" << "";
        QTest::newRow("a NUL reads every piece, as LIKE stops at it")
            << QStringLiteral("mol") + QChar(0) + QStringLiteral("en") << "";
        // A match on the beginning alone may find too much but never too little, so a shortened
        // phrase loses no piece.
        QTest::newRow("a long text asks for its beginning and is checked by LIKE")
            << kLong << "\"" + QString(search_index::MAX_PHRASE_CHARACTERS, QLatin1Char('x')) + "\"";
    }
    void plan_asks_the_index_only_what_it_can_answer()
    {
        QFETCH(QString, text);
        QFETCH(QString, match);
        const search_index::SearchPlan plan = search_index::plan_search(text, true, 50000);
        QCOMPARE(plan.match, match);
        // With false as its second argument the plan has no match for any text of the table, the
        // ones that could be looked up included.
        QVERIFY(search_index::plan_search(text, false, 50000).match.isEmpty());
    }

    void index_finds_what_reading_every_piece_finds_data()
    {
        QTest::addColumn<QString>("text");
        // The texts with a NUL are joined from parts, because a QString made from a plain literal
        // ends at the first NUL.
        const std::pair<const char*, QString> rows[] = {
            {"an empty text", ""},
            {"blanks only", "   "},
            {"one letter", "m"},
            {"two letters", "mo"},
            {"three letters in any case", "MoL"},
            {"a whole name", "molen"},
            {"a name with a blank in it", "molen aan"},
            {"a word in another column", "winterhof"},
            {"a status", "in collectie"},
            {"an accented word in the stored case", "Église"},
            {"an accented word in another case", "ÉGLISE"},
            {"an accented word lowered", "église"},
            {"a sharp s", "straße"},
            {"its spelling in capitals", "STRASSE"},
            {"Cyrillic in the stored case", "Мельница"},
            {"Cyrillic lowered", "мельница"},
            {"a word that Unicode folding would find in the Kelvin sign", "kerk"},
            {"the Kelvin sign itself", "\u212Aerk"},
            {"a year in the current column", "1998"},
            {"a year only in the legacy twin", "1975"},
            {"a place only in the legacy twin", "kelder"},
            {"a percent sign", "%"},
            {"an underscore", "_"},
            {"a percent sign after a number", "100%"},
            {"an underscore between digits", "12_34"},
            {"wildcards around a word", "%mol%"},
            {"a wildcard inside a word", "mo%en"},
            {"an underscore for a letter", "m_len"},
            {"an underscore at the start", "_olen"},
            {"a quoted word", "\"oude\""},
            {"a lone double quote", "\""},
            {"a quote inside a name", "o'brien"},
            {"a lone single quote", "'"},
            {"NEAR", "NEAR"},
            {"NEAR with a bracket", "near(de"},
            {"a star after a word", "mol*"},
            {"a minus before a word", "-mol"},
            {"a caret before a word", "^mol"},
            {"a column filter", "naam:molen"},
            {"braces", "{naam}"},
            {"brackets", "(groot)"},
            {"AND OR NOT", "and or not"},
            {"an emoji", "🎄"},
            {"an emoji and a word", "🎄 kerst"},
            {"a tab and a non-breaking space inside", "tabbed\u00A0name"},
            {"a NUL inside the text", QStringLiteral("voor") + QChar(0) + QStringLiteral("molen")},
            {"text after a stored NUL", "molen"},
            {"a word stored as a BLOB", "blob"},
            {"bytes that are no UTF-8", "mo\uFFFDlen"},
            {"a number stored in a text column", "199"},
            {"32,767 characters", kLong},
            {"32,767 characters that no piece holds", QString(32767, QLatin1Char('y'))},
        };
        for (const auto& [name, text] : rows)
            QTest::newRow(name) << text;
    }
    void index_finds_what_reading_every_piece_finds()
    {
        QFETCH(QString, text);
        Database& db = *awkward_;
        // The state is checked before and after the searches. A search that can't use the index
        // may read every piece and still be right, so without these checks the comparisons could
        // pass with the index out of use.
        QCOMPARE(db.search_index_state(), SearchIndexState::Ready);
        QVERIFY(index_agrees(db));
        // The expected ids come from the one way that never asks the index. Each other way is held
        // against them as a list, so a wrong order fails just as a missing piece does.
        const IdList expected = scan_ids(db, text);
        QCOMPARE(search_ids(db, text), expected);
        QCOMPARE(scanned_ids(db, text), expected);
        QCOMPARE(list_ids(db, text), expected);
        // Once with the usual settings and once with no time to walk the names, so that both ways
        // of the reader to a first window are covered.
        QCOMPARE(read_ids(db, text, false), expected);
        QCOMPARE(read_ids(db, text, true), expected);
        QCOMPARE(db.search_index_state(), SearchIndexState::Ready);
    }

    // Beyond the engine's LIKE limit the scan itself can't run; a text
    // without wildcards is still found, one with them is refused with a reason.
    void text_beyond_the_like_limit()
    {
        Database& db = *awkward_;
        // The index finds this text although LIKE can't check it: without wildcards there is
        // nothing that only LIKE could decide.
        const IdList found = search_ids(db, kLongWide);
        QCOMPARE(found.size(), 1);
        QCOMPARE(db.get_item(found.front())->value("naam").toString(), kLongWide);
        QCOMPARE(list_ids(db, kLongWide), found);
        try {
            // The added % is a wildcard, so now the pattern itself has to be matched, and it is
            // too long for the engine. The search has to throw; an empty result would read as \"no
            // such piece\".
            db.search_items(kLongWide + QStringLiteral("%"));
            QFAIL("a pattern the engine can't read");
        } catch (const DatabaseError& e) {
            QVERIFY(e.text().contains(QStringLiteral("te lang")));
        }
    }

    void random_texts_find_the_same_through_index_and_scan()
    {
        // Pieces of short runs from a small alphabet that LIKE, lower() and
        // Unicode folding treat differently, so that near misses abound.
        const QStringList alphabet = {"a",  "A",   "b",  "B",  "k", "K", "\u212A", "é", "É", "ß",
                                      "%",  "_",   "\"", "'",  " ", "-", "*",      "ab", "AB", "mol",
                                      "MOL", "ö",  "Ö",  "🎄", ":"};
        // The fixed seed makes the generator give the same numbers on every run, so a text that
        // fails can be met again.
        std::mt19937 rng(20251215);
        // most counts draws from the alphabet, not characters: a draw can add up to three, so
        // text(5) yields up to 15. No draw at all is possible too and gives the empty text.
        const auto text = [&](int most) {
            QString t;
            const int n = std::uniform_int_distribution<int>(0, most)(rng);
            for (int i = 0; i < n; ++i)
                t += alphabet[std::uniform_int_distribution<int>(0, int(alphabet.size()) - 1)(rng)];
            return t;
        };
        AppFixture fx;
        fx.create_folders();
        Database db(fx.paths().db_path, fx.clock);
        db.run_in_transaction([&] {
            for (int i = 0; i < 300; ++i) {
                QVariantMap more;
                // The name is always filled, though its text may be empty. Each other searched
                // column gets a text about one time in three, so most pieces also have columns
                // that were given none.
                for (const QString& column : search_index::searched_columns())
                    if (column != QLatin1String("naam") && rng() % 3 == 0)
                        more.insert(column, text(6));
                piece(db, text(8), more);
            }
        });
        // And some in forms only another program writes.
        run_sql(db, QStringLiteral("INSERT INTO items (naam, merk) VALUES (x'616d6f6c', 'ab' || char(0) || 'mol')"));
        run_sql(db, QStringLiteral("INSERT INTO items (naam) VALUES (CAST(x'6d6fc36cff' AS TEXT))"));
        QVERIFY(index_agrees(db));
        for (int i = 0; i < 1500; ++i) {
            const QString query = text(5);
            const IdList expected = scan_ids(db, query);
            const IdList found = search_ids(db, query);
            // Compared by hand rather than with QCOMPARE, so that the message names the text that
            // was searched for. The first difference ends the test.
            if (found != expected)
                QFAIL(qPrintable(QStringLiteral("'%1' finds %2 pieces through the index, %3 by reading every piece")
                                     .arg(query)
                                     .arg(found.size())
                                     .arg(expected.size())));
        }
        QCOMPARE(db.search_index_state(), SearchIndexState::Ready);
    }

    void triggers_keep_the_index_current()
    {
        AppFixture fx;
        fx.create_folders();
        Database db(fx.paths().db_path, fx.clock);
        const qint64 molen = piece(db, QStringLiteral("Molen"), {{"merk", "Winterhof"}});
        QVERIFY(index_agrees(db));
        // index_agrees compares the texts that the index keeps, while a search goes through its
        // runs of three characters. The two can differ, so each change below is followed by both
        // checks.
        QCOMPARE(search_ids(db, "winterhof"), IdList{molen});

        ItemData changed = minimal_item(QStringLiteral("Watermolen"));
        changed.insert(QStringLiteral("status"), QStringLiteral("Te koop"));
        db.update_item(molen, changed);
        QVERIFY(index_agrees(db));
        // The new item has no such brand, so the old word has to be gone: an update must take the
        // old text out of the index as well as put the new one in.
        QCOMPARE(search_ids(db, "winterhof"), IdList{});
        QCOMPARE(search_ids(db, "water"), IdList{molen});

        // An update of columns that aren't searched leaves the index as it was.
        db.set_item_columns(molen, {{"opmerkingen", "Nieuw lampje"}, {"aankoopprijs", 12.5}});
        QVERIFY(index_agrees(db));

        // The import's own insert and its undo.
        qint64 imported = 0;
        db.run_in_transaction([&] {
            Item item;
            item.naam = QStringLiteral("Geïmporteerde kapel");
            item.serienummer = QStringLiteral("SN-8080");
            imported = db.add_imported_item(item, QStringLiteral("[]"));
        });
        QVERIFY(index_agrees(db));
        QCOMPARE(search_ids(db, "sn-8080"), IdList{imported});
        // An empty QVariant is stored as NULL, which is how the undo clears a field that was empty
        // before the import.
        db.set_item_columns(imported, {{"serienummer", QVariant()}});
        QVERIFY(index_agrees(db));
        QCOMPARE(search_ids(db, "sn-8080"), IdList{});

        db.delete_item(molen);
        QVERIFY(index_agrees(db));
        QCOMPARE(search_ids(db, "water"), IdList{});

        // A row replaced by another program under the same id.
        run_sql(db, QStringLiteral("INSERT OR REPLACE INTO items (id, naam) VALUES (%1, 'Vervangen kapel')").arg(imported));
        // REPLACE removes the old row without firing the delete trigger, unless recursive triggers
        // are switched on. The entry of the old row has to go all the same, or the index would
        // hold the old texts under this id.
        QVERIFY(index_agrees(db));
        QCOMPARE(search_ids(db, "kapel"), IdList{imported});
        // An id changed by another program.
        run_sql(db, QStringLiteral("UPDATE items SET id = 500 WHERE id = %1").arg(imported));
        // The index finds a piece by its id, so the entry has to move along. One left under the
        // old id would point at no piece, and the piece would be missing under 500.
        QVERIFY(index_agrees(db));
        QCOMPARE(search_ids(db, "kapel"), IdList{500});
        QCOMPARE(db.search_index_state(), SearchIndexState::Ready);
    }

    void import_of_a_spreadsheet_is_indexed()
    {
        AppFixture fx;
        fx.create_folders();
        Database db(fx.paths().db_path, fx.clock);
        piece(db, QStringLiteral("Bestaande molen"));
        // What run_import stores, row by row, inside one transaction.
        db.run_in_transaction([&] {
            for (int i = 0; i < 50; ++i) {
                Item item;
                item.naam = QStringLiteral("Rij %1 schaatsbaan").arg(i);
                item.merk = QStringLiteral("Merk%1").arg(i % 7);
                db.add_imported_item(item, QStringLiteral("[]"));
            }
        });
        QVERIFY(index_agrees(db));
        QCOMPARE(search_ids(db, "schaatsbaan"), scan_ids(db, "schaatsbaan"));
        QCOMPARE(search_ids(db, "schaatsbaan").size(), 50);
        // The brand numbers run from 0 to 6, so merk3 belongs to rows 3, 10, 17, 24, 31, 38 and
        // 45: seven pieces, spread over the import.
        QCOMPARE(search_ids(db, "merk3"), scan_ids(db, "merk3"));
    }

    void damaged_or_stale_index_is_found_at_the_start_data()
    {
        QTest::addColumn<QStringList>("done_elsewhere");
        // A subquery instead of a fixed id; it is worked out when the statement that contains it
        // runs.
        const QString first = QStringLiteral("(SELECT MIN(id) FROM items)");
        QTest::newRow("the index is missing") << QStringList{"DROP TABLE items_search"};
        QTest::newRow("the index and its triggers are missing")
            << QStringList{"DROP TRIGGER items_search_insert", "DROP TRIGGER items_search_update",
                           "DROP TRIGGER items_search_delete", "DROP TABLE items_search"};
        // The trigger is put back under its own name but does nothing. A start that only looked
        // whether the triggers exist would take this index for a current one.
        QTest::newRow("pieces were changed while the triggers were away")
            << QStringList{"DROP TRIGGER items_search_update", "UPDATE items SET naam = 'Veranderd'",
                           "CREATE TRIGGER items_search_update AFTER UPDATE ON items BEGIN SELECT 1; END"};
        // What a filling ended half-way leaves: the first ids in, the rest not.
        QTest::newRow("the filling was cut short half-way")
            << QStringList{"DELETE FROM items_search WHERE rowid >= " + first + " + 20"};
        QTest::newRow("a piece is missing from the index")
            << QStringList{"DELETE FROM items_search WHERE rowid = " + first};
        // Every piece is in the index here and has its right text; only the extra row shows that
        // something is wrong.
        QTest::newRow("the index holds a piece that doesn't exist")
            << QStringList{"INSERT INTO items_search(rowid, naam) VALUES (99999, 'spook')"};
        // The number of rows is right in this case, so counting alone doesn't find it; the texts
        // have to be compared.
        QTest::newRow("the first piece has an old text in the index")
            << QStringList{"UPDATE items_search SET naam = 'oude naam' WHERE rowid = " + first};
        // items_search_data is the table in which the engine's full-text index keeps its own
        // records. Record 1 holds its totals and record 10 its structure; the pages with the words
        // come after those, so id > 10 takes just the pages.
        QTest::newRow("the index lost its pages") << QStringList{"DELETE FROM items_search_data WHERE id > 10"};
        // The blocks keep their length and their place, and only their content is noise, so the
        // structure record still points at pages that exist.
        QTest::newRow("the index's blocks are damaged")
            << QStringList{"UPDATE items_search_data SET block = randomblob(length(block)) WHERE id > 10"};
        QTest::newRow("the index's row count is damaged")
            << QStringList{"UPDATE items_search_data SET block = x'ff' WHERE id = 1"};
    }
    void damaged_or_stale_index_is_found_at_the_start()
    {
        QFETCH(QStringList, done_elsewhere);
        AppFixture fx;
        fx.create_folders();
        {
            Database db(fx.paths().db_path, fx.clock);
            db.run_in_transaction([&db] {
                // Half with an article number, which the start's sample looks
                // a piece up by, half without.
                for (int i = 0; i < 40; ++i)
                    piece(db, QStringLiteral("Molen %1").arg(i),
                          {{"merk", i % 2 ? "Winterhof" : "Sneeuwdal"},
                           {"artikelnummer", i < 20 ? QVariant(QStringLiteral("AR-%1").arg(7000 + i)) : QVariant()}});
            });
            // The index is whole before the damage, so the NeedsBuild found below comes from the
            // statements of this row of the table.
            QCOMPARE(db.search_index_state(), SearchIndexState::Ready);
            for (const QString& sql : done_elsewhere)
                run_sql(db, sql);
        }
        // The block above has closed its connection, so this is a true new start, which has to
        // find the damage from the file alone.
        Database db(fx.paths().db_path, fx.clock);
        QCOMPARE(db.search_index_state(), SearchIndexState::NeedsBuild);
        // Until it is filled, searches read every piece.
        for (const char* text : {"molen", "winterhof", "veranderd", "spook"}) {
            QCOMPARE(search_ids(db, text), scan_ids(db, text));
            QCOMPARE(list_ids(db, text), scan_ids(db, text));
        }

        QList<std::pair<qint64, qint64>> progress;
        db.build_search_index([&](qint64 done, qint64 total) { progress.append({done, total}); });
        QCOMPARE(db.search_index_state(), SearchIndexState::Ready);
        QVERIFY(index_agrees(db));
        QVERIFY(!progress.isEmpty());
        // The first report comes before any piece is done and already has the total; the last one
        // has to reach it.
        QCOMPARE(progress.front(), std::make_pair(qint64(0), qint64(40)));
        QCOMPARE(progress.back(), std::make_pair(qint64(40), qint64(40)));
        // \"olen 3\" begins inside a word and runs over a blank. It fits Molen 3 and Molen 30 to
        // 39, and shows that the new index finds parts of words, not only whole ones.
        for (const char* text : {"molen", "winterhof", "veranderd", "spook", "olen 3"})
            QCOMPARE(search_ids(db, text), scan_ids(db, text));
        db.close();
        // The next start finds it whole.
        Database again(fx.paths().db_path, fx.clock);
        QCOMPARE(again.search_index_state(), SearchIndexState::Ready);
    }

    // The start fills a stale index before the first search, in a progress
    // window of its own; when it can't, the program goes on and says so.
    void start_fills_a_stale_index_data()
    {
        QTest::addColumn<bool>("failing");
        QTest::newRow("it is filled") << false;
        QTest::newRow("its filling fails") << true;
    }
    void start_fills_a_stale_index()
    {
        QFETCH(bool, failing);
        AppFixture fx;
        thirty_pieces_with_a_stale_index(fx);
        // With no delay the window shows even for a filling this short; otherwise the watcher
        // might see nothing.
        search_index_window::progress_delay_ms = 0;
        ProgressWatcher watcher;
        FaultyVfs vfs;
        // The schema step writes nothing to a database that has its tables;
        // the first write is the filling's.
        vfs.arm(failing ? 1 : 0);
        // The first call of app() starts the application, and the check and the filling happen
        // inside it. The watcher and the failing writes therefore have to be in place before this
        // line.
        Database& db = fx.app().db();
        vfs.disarm();
        if (!failing) {
            QCOMPARE(watcher.seen.size(), 1);
            QCOMPARE(watcher.seen.front().modality, Qt::ApplicationModal);
        }
        // A failed filling is told to the user in one warning and doesn't stop the start: the call
        // above still returned a database that can be searched.
        QCOMPARE(fx.dialogs.calls(QStringLiteral("warning")).size(), failing ? 1 : 0);
        QCOMPARE(db.search_index_state(), failing ? SearchIndexState::NeedsBuild : SearchIndexState::Ready);
        // A write that failed half-way through the filling must not harm the file, pieces
        // included.
        QCOMPARE(integrity_of(fx.paths().db_path), QStringLiteral("ok"));
        QCOMPARE(search_ids(db, "schaats 1"), scan_ids(db, "schaats 1"));
        // All thirty, with the nine that the index missed, whether it was filled or the search had
        // to read every piece.
        QCOMPARE(search_ids(db, "schaats").size(), 30);
    }

    // The old index of a large collection can take seconds to take away,
    // with no progress meanwhile: from show_at_once_from pieces the window is
    // there before the work begins, not only once the delay has passed.
    void window_of_a_large_collection_shows_before_the_work_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<bool>("shown");
        // The thirty pieces stand exactly on the limit in this row and one below it in the next,
        // so the pair pins down that the limit itself counts as large.
        QTest::newRow("as many pieces as the limit: shown at once") << qint64(30) << true;
        QTest::newRow("fewer pieces than the limit: only after the delay") << qint64(31) << false;
    }
    void window_of_a_large_collection_shows_before_the_work()
    {
        QFETCH(qint64, from);
        QFETCH(bool, shown);
        AppFixture fx;
        thirty_pieces_with_a_stale_index(fx);
        // The captures take the values as they are before the lines below change them, and the
        // guard puts them back even when a check ends the test early.
        const auto restore = qScopeGuard([delay = search_index_window::progress_delay_ms,
                                          at_once = search_index_window::show_at_once_from] {
            search_index_window::progress_delay_ms = delay;
            search_index_window::show_at_once_from = at_once;
        });
        // An hour in milliseconds. With the delay out of reach, a window that shows can only come
        // from the limit on the number of pieces.
        search_index_window::progress_delay_ms = 60 * 60 * 1000;  // never reached here
        search_index_window::show_at_once_from = from;
        ProgressWatcher watcher;
        Database& db = fx.app().db();
        QCOMPARE(watcher.seen.size(), shown ? 1 : 0);
        QCOMPARE(db.search_index_state(), SearchIndexState::Ready);
    }

    // A filling cut short (the program ended half-way) leaves an index short
    // of pieces, never the whole index of before: the next start finds it and
    // fills it again before the login, and no search meanwhile misses a piece.
    void filling_cut_short_is_redone_at_the_next_start()
    {
        // A type of its own, unrelated to any exception class, so a handler for database errors on
        // the way can't take it for one of those and swallow it.
        struct Ended {};
        AppFixture fx;
        fx.create_folders();
        {
            Database db(fx.paths().db_path, fx.clock);
            db.run_in_transaction([&] {
                for (int i = 0; i < 5000; ++i)
                    db.add_imported_item(named_item(QStringLiteral("Stuk %1").arg(i)), QString());
            });
            QCOMPARE(db.search_index_state(), SearchIndexState::Ready);
            try {
                db.build_search_index([&](qint64 done, qint64 total) {
                    // Stops at the first report from 2,500 pieces on, but not at the last one,
                    // where the filling would be complete.
                    if (done >= total / 2 && done < total)
                        throw Ended{};
                });
                QFAIL("the filling was not cut short");
            } catch (const Ended&) {
            }
            // The exception passes out of the filling, and the open database already knows that
            // its index is unfinished; the searches below rely on that without a new start.
            QCOMPARE(db.search_index_state(), SearchIndexState::NeedsBuild);
            QVERIFY(number(db, QStringLiteral("SELECT COUNT(*) FROM items_search")) < 5000);
            QCOMPARE(search_ids(db, "stuk 49"), scan_ids(db, "stuk 49"));
        }
        {
            Database db(fx.paths().db_path, fx.clock);
            // The state isn't merely remembered by the object: a new connection has to find the
            // unfinished index in the file.
            QCOMPARE(db.search_index_state(), SearchIndexState::NeedsBuild);
            QCOMPARE(search_ids(db, "stuk 49"), scan_ids(db, "stuk 49"));
        }
        search_index_window::progress_delay_ms = 0;
        Database& db = fx.app().db();
        QCOMPARE(db.search_index_state(), SearchIndexState::Ready);
        QVERIFY(index_agrees(db));
        QCOMPARE(search_ids(db, "stuk 49"), scan_ids(db, "stuk 49"));
        // Stuk 49 itself, Stuk 490 to 499 and Stuk 4900 to 4999: 1 + 10 + 100 = 111.
        QCOMPARE(search_ids(db, "stuk 49").size(), 111);
    }

    // A backup from before the index, restored: the next start fills it.
    void restored_database_gets_its_index_at_the_next_start()
    {
        // The test sets a password, and hashing it at the usual cost would only make the test
        // slow.
        set_hash_cost(lowest_hash_cost());
        AppFixture fx;
        FlonkerveldManagerApp& app = fx.app();
        app.db().add_item(minimal_item(QStringLiteral("Kerkje")));
        app.db().add_item(minimal_item(QStringLiteral("Oude molen")));
        set_settings_text(app.settings(), "username", QStringLiteral("anna"));
        app.settings()["setup_complete"] = true;
        app.set_password(QStringLiteral("geheim1"));
        app.save_settings();
        const QString backup = app.create_backup(true) + QStringLiteral("/velmora.db");
        {
            // The backup is opened as a database of its own and stripped of the triggers and the
            // table, which leaves what a program without the index would have stored. The block
            // closes it before the restore reads the file.
            Database old(backup, fx.clock);
            for (const char* sql : {"DROP TRIGGER items_search_insert", "DROP TRIGGER items_search_update",
                                    "DROP TRIGGER items_search_delete", "DROP TABLE items_search"})
                run_sql(old, QString::fromLatin1(sql));
        }
        // Added after the backup was made, so this piece must be gone after the restore; that is
        // how the test knows that the restored pieces were read.
        app.db().add_item(minimal_item(QStringLiteral("Schaatsbaan")));
        fx.clock.advance(60);
        // The answers have to be ready before restore_backup, which asks for the file and the
        // confirmation while it runs.
        fx.dialogs.choose_file(backup);
        fx.dialogs.answer_question(true);
        app.restore_backup();
        flush_deletes();
        // Ends the application so that the next call of app() is a new start. The reference app
        // from above must not be used after this.
        fx.reset_app();

        search_index_window::progress_delay_ms = 0;
        Database& db = fx.app().db();
        QCOMPARE(db.search_index_state(), SearchIndexState::Ready);
        QVERIFY(index_agrees(db));
        QCOMPARE(search_ids(db, "molen").size(), 1);
        // Neither the pieces nor the index may still know the piece that was added after the
        // backup.
        QCOMPARE(search_ids(db, "schaatsbaan").size(), 0);
        QCOMPARE(search_ids(db, "kerk"), scan_ids(db, "kerk"));
    }

    void filling_goes_in_chunks_and_keeps_every_piece()
    {
        AppFixture fx;
        fx.create_folders();
        Database db(fx.paths().db_path, fx.clock);
        db.run_in_transaction([&] {
            for (int i = 0; i < 12001; ++i)
                db.add_imported_item(named_item(QStringLiteral("Stuk %1").arg(i)), QString());
        });
        // Gaps in the ids, as deletions leave them.
        run_sql(db, QStringLiteral("DELETE FROM items WHERE id % 7 = 0"));
        // Empties the index but leaves its table and triggers, so the filling has to bring back
        // every piece.
        run_sql(db, QStringLiteral("DELETE FROM items_search"));
        QList<qint64> done;
        db.build_search_index([&](qint64 d, qint64) { done << d; });
        QVERIFY(index_agrees(db));
        // More than three reports show that the work was divided; a filling in one go would have
        // little to report between its start and its end.
        QVERIFY(done.size() > 3);
        QVERIFY(std::is_sorted(done.begin(), done.end()));
        // Progress counts pieces, not ids: the last report has to be the 10,287 pieces that are
        // left, not the highest id.
        QCOMPARE(done.back(), number(db, QStringLiteral("SELECT COUNT(*) FROM items")));
    }
};

QTEST_MAIN(TestSearchIndex)
#include "test_search_index.moc"
