// Item and repair record operations on a small fixture database.
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include "core/store/database.h"
#include "support/records.h"
#include "support/fakes.h"

using namespace fvm;

namespace {

// Everything the item form hands over, as it would for a piece named naam.
ItemData full_item(const QString& naam, const QVariantMap& overrides = {})
{
    // Status and verkoopstatus are the two texts that start non-empty; the other texts start empty
    // and the amounts at 0.0, so a test names only the fields it cares about.
    ItemData d{{"artikelnummer", ""}, {"naam", naam},        {"categorie", ""},  {"serie", ""},
               {"uitgiftejaar", ""},  {"jaartal", ""},       {"aankoopdatum", ""}, {"aankoopprijs", 0.0},
               {"verzekeringswaarde", 0.0}, {"conditie", ""}, {"opslaglocatie", ""}, {"locatie", ""},
               {"winkel", ""},        {"opmerkingen", ""},   {"hoofdfoto", ""},  {"merk", ""},
               {"serienummer", ""},   {"status", "In collectie"}, {"baknummer", ""}, {"doosnummer", ""},
               {"piepschuimnummer", ""}, {"verkoopprijs", 0.0}, {"verkoopdatum", ""}, {"winst", 0.0},
               {"verkoopstatus", "Niet verkocht"}, {"foto2", ""}, {"foto3", ""}, {"foto4", ""}, {"foto5", ""}};
    // An override replaces the default under the same key, or adds a key. This runs before the
    // twins are filled in.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        d.insert(it.key(), it.value());
    // The legacy twin follows the current key unless the caller sets it too: uitgiftejaar "2019"
    // alone also gives jaartal "2019". It does not work the other way round, so overriding only
    // jaartal leaves uitgiftejaar empty.
    if (overrides.contains("uitgiftejaar") && !overrides.contains("jaartal"))
        d.insert("jaartal", overrides.value("uitgiftejaar"));
    if (overrides.contains("opslaglocatie") && !overrides.contains("locatie"))
        d.insert("locatie", overrides.value("opslaglocatie"));
    return d;
}

// Only the keys that a record must carry.
ItemData required_only(const QString& naam)
{
    // The status, the sale fields and both pairs of twins are left out on purpose: the tests use
    // this to see what add_item fills in by itself.
    return ItemData{{"artikelnummer", "A"}, {"naam", naam}, {"categorie", "C"}, {"serie", "S"},
                    {"aankoopdatum", "01-01-2020"}, {"aankoopprijs", 1.0}, {"verzekeringswaarde", 2.0},
                    {"conditie", "Goed"}, {"winkel", "W"}, {"opmerkingen", "O"}, {"hoofdfoto", ""}};
}

// The date is a QVariant so that a test can hand over NULL or free text as well as a date. The
// item id is passed on unchecked, which lets a test point a repair at an item that does not exist.
RepairData repair(qint64 item_id, const QVariant& datum)
{
    return RepairData{{"item_id", item_id}, {"datum", datum},        {"probleem", "Barst"},
                      {"oplossing", "Gelijmd"}, {"kosten", 12.5},     {"foto_voor", ""},
                      {"foto_na", ""},        {"uitvoerder", "Zelf"}, {"notities", ""}};
}

// Row order is kept, so comparing the result with an expected list also checks the sorting.
QStringList names(const Rows& rows)
{
    QStringList out;
    for (const Row& row : rows)
        out << row.value("naam").toString();
    return out;
}

// Runs raw SQL on the connection of the Database itself, for rows and NULLs that must not go
// through add_item. A failing statement aborts the whole test program, since the checks after it
// would mean nothing.
void run(Database& db, const QString& sql)
{
    QSqlQuery q(db.conn());
    if (!q.exec(sql))
        qFatal("%s", qPrintable(sql));
}

}  // namespace

// Qt Test calls init() before and cleanup() after every test function, and again for each data
// row, so each case starts on an empty database. A slot ending in _data supplies the rows for the
// slot of the same name without that ending.
class TestRecords : public QObject {
    Q_OBJECT

private:
    // One directory serves the whole run and is deleted with this object. It is declared before
    // db_, so it is destroyed after it.
    QTemporaryDir dir_;
    // The database takes its timestamps from this object, so advancing it between two writes moves
    // updated_at by exactly that much. It must outlive db_, which the declaration order ensures.
    test::FixedClock clock_;
    // Held by pointer so that a test can close the database and open the same file again halfway.
    std::unique_ptr<Database> db_;
    QString path_;

    // Valid only between init() and cleanup(); outside that the pointer is null.
    Database& db() { return *db_; }

    // The search fixture: eight pieces, one of them written by an older
    // installation with its year and location only in the legacy twins.
    void fill_search_fixture()
    {
        db().add_item(full_item("Bakkerij", {{"merk", "Winterhof"}, {"artikelnummer", "12NC-001"},
                                             {"categorie", "Winkels"}, {"serie", "Dorpsplein"},
                                             {"uitgiftejaar", "2019"}, {"opslaglocatie", "Zolder"},
                                             {"baknummer", "B1"}}));
        // The lower-case name shows the sort order: ignoring case it comes between Bakkerij and
        // Kerk, while a plain byte order would put it after every name that starts with A-Z.
        db().add_item(full_item("huis aan de vaart", {{"merk", "Sneeuwdal"}, {"categorie", "Huizen"},
                                                      {"status", "In opslag"}, {"uitgiftejaar", "2021"},
                                                      {"opslaglocatie", "Kelder"}}));
        // Holds "Huis" only in its storage place, so a search for "huis" reaches it through that
        // column alone.
        db().add_item(full_item("Kerk", {{"categorie", "Gebouwen"}, {"status", "Te koop"},
                                         {"opslaglocatie", "Schuur bij het Huis"}}));
        // The C++ literal stands for A\B-7, with a single backslash.
        db().add_item(full_item("Molen", {{"status", "Verkocht"}, {"winkel", "Tuincentrum"},
                                          {"serienummer", "A\\B-7"}}));
        db().add_item(full_item("Élan schaatsbaan", {{"categorie", "Figuren"}}));
        // Has "huis" in its notes and condition, two columns the search must skip, so it has to
        // stay out of the results for "huis".
        db().add_item(full_item("Kerstman's slee", {{"opmerkingen", "huis"}, {"conditie", "Huis"},
                                                    {"status", ""}}));
        db().add_item(full_item("Lichtjes; aan -- uit", {{"piepschuimnummer", "P50x"}, {"status", ""}}));
        // Raw SQL is needed for the NULL status. The empty name sorts before all others, and the
        // columns that are searched hold no character at all, which the underscore query relies
        // on.
        run(db(), "INSERT INTO items (naam, jaartal, locatie, status) VALUES ('', '1999', 'Garage', NULL)");
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(dir_.isValid());
        // The row tag becomes part of the file name, so a tag must not contain a slash. Tests
        // without data rows have no tag and all share one name.
        path_ = dir_.filePath(QStringLiteral("velmora-%1.db").arg(QTest::currentDataTag()).replace(' ', '_'));
        // The directory lasts for the whole run, so a file left under the same name by an earlier
        // test would bring its rows into this one.
        QFile::remove(path_);
        // Set anew each time because a test may have advanced the clock. The timestamps expected
        // further down, such as "2025-12-15 10:15:30", depend on this value.
        clock_.set(QDateTime(QDate(2025, 12, 15), QTime(10, 15, 30)));
        db_ = std::make_unique<Database>(path_, clock_);
    }
    // Closes the file before the next init() removes it. Qt Test also calls this after a failed
    // check.
    void cleanup() { db_.reset(); }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // NOCASE folds only A-Z. The unnamed row therefore comes first, "huis aan de vaart" sorts
        // under H, and the name starting with É comes last because its first byte lies above all
        // ASCII letters.
        const QStringList all = {"", "Bakkerij", "huis aan de vaart", "Kerk", "Kerstman's slee",
                                 "Lichtjes; aan -- uit", "Molen", "Élan schaatsbaan"};
        QTest::newRow("empty lists all in NOCASE name order") << "" << all;
        QTest::newRow("blank is trimmed to empty") << "   \t " << all;
        QTest::newRow("name ignoring case of A-Z") << "BAKKERIJ" << QStringList{"Bakkerij"};
        QTest::newRow("name or storage place, any case")
            << "huis" << QStringList{"huis aan de vaart", "Kerk"};
        QTest::newRow("upper case finds the same") << "HUIS" << QStringList{"huis aan de vaart", "Kerk"};
        // Case is ignored only for A-Z, so é and É count as different letters and nothing is
        // found. In the next row É is typed exactly and only the rest differs in case.
        QTest::newRow("accented letters keep their case") << "élan" << QStringList{};
        QTest::newRow("accented letter exact, rest any case") << "ÉLAN" << QStringList{"Élan schaatsbaan"};
        QTest::newRow("brand") << "winterhof" << QStringList{"Bakkerij"};
        QTest::newRow("article number") << "12nc-001" << QStringList{"Bakkerij"};
        QTest::newRow("category") << "Huizen" << QStringList{"huis aan de vaart"};
        QTest::newRow("series") << "dorpsplein" << QStringList{"Bakkerij"};
        QTest::newRow("shop") << "tuincentrum" << QStringList{"Molen"};
        QTest::newRow("status") << "IN OPSLAG" << QStringList{"huis aan de vaart"};
        QTest::newRow("bin number") << "b1" << QStringList{"Bakkerij"};
        QTest::newRow("year of issue") << "2019" << QStringList{"Bakkerij"};
        QTest::newRow("year only in legacy jaartal is not found") << "1999" << QStringList{};
        QTest::newRow("place only in legacy locatie is not found") << "Garage" << QStringList{};
        QTest::newRow("notes and condition are not searched") << "slee huis" << QStringList{};
        QTest::newRow("percent matches everything") << "%" << all;
        // Dropping the first entry leaves out the unnamed row, the only one without a single
        // character in any searched column.
        QTest::newRow("underscore needs one character somewhere")
            << "_" << all.mid(1);
        QTest::newRow("percent inside is a pattern sign") << "50%" << QStringList{"Lichtjes; aan -- uit"};
        // The underscore stands for the 0 in "P50x".
        QTest::newRow("underscore inside is a pattern sign") << "p5_x" << QStringList{"Lichtjes; aan -- uit"};
        QTest::newRow("single quote") << "'s slee" << QStringList{"Kerstman's slee"};
        QTest::newRow("semicolon and comment dashes") << "; aan --" << QStringList{"Lichtjes; aan -- uit"};
        QTest::newRow("backslash is an ordinary character") << "a\\b" << QStringList{"Molen"};
        // Finding nothing is half of the check; the row count at the end of search() shows that
        // the table still holds its eight pieces.
        QTest::newRow("statement in the text stays text") << "'; DROP TABLE items; --" << QStringList{};
        QTest::newRow("always-true clause stays text") << "x' OR '1'='1" << QStringList{};
        QTest::newRow("double quote") << "\" OR 1=1 --" << QStringList{};
        QTest::newRow("very long text") << QString(20000, 'k') << QStringList{};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        fill_search_fixture();
        // The same query goes through two separate read paths, full rows here and the collection
        // list below. Both must give the expected names in the expected order, so a change to the
        // filter or sorting of one has to be made in the other.
        QCOMPARE(names(db().search_items(query)), expected);
        // The collection list finds the same pieces in the same order.
        ListQuery list_query;
        list_query.search = query;
        const ItemList list = test::whole_list(db(), list_query);
        QStringList lean;
        for (size_t r = 0; r < list.size(); ++r)
            lean << list.text(r, ListField::Naam);
        QCOMPARE(lean, expected);
        // Only the number of ids is compared here, not which ones or their order.
        QCOMPARE(qint64(db().list_ids(list_query).size()), qint64(expected.size()));
        QCOMPARE(db().count_items(), 8);
    }

    void search_returns_every_column()
    {
        fill_search_fixture();
        const Rows rows = db().search_items("Bakkerij");
        QCOMPARE(rows.size(), size_t(1));
        // The 29 keys of full_item plus id, created_at and updated_at make 32. A new column in the
        // items table means raising this number.
        QCOMPARE(rows[0].column_names().size(), 32);
        QCOMPARE(rows[0].value("opslaglocatie").toString(), QString("Zolder"));
    }

    void list_items_reads_null_as_empty_and_zero()
    {
        // Names the columns and gives them NULL explicitly, so that no column default can step in
        // for them.
        run(db(), "INSERT INTO items (naam, merk, artikelnummer, status, aankoopprijs, verzekeringswaarde) "
                  "VALUES ('Oud', NULL, NULL, NULL, NULL, NULL)");
        const ItemList list = test::whole_list(db(), {});
        QCOMPARE(list.size(), size_t(1));
        QCOMPARE(list.text(0, ListField::Naam), QString("Oud"));
        for (ListField field : {ListField::Merk, ListField::Artikelnummer, ListField::Status, ListField::Categorie,
                                ListField::Serie, ListField::Uitgiftejaar, ListField::Opslaglocatie,
                                ListField::Baknummer, ListField::Doosnummer, ListField::Hoofdfoto})
            QVERIFY(list.text(0, field).isEmpty());
        QCOMPARE(list.amount(0, ListField::Aankoopprijs), 0.0);
        QCOMPARE(list.amount(0, ListField::Verzekeringswaarde), 0.0);
    }

    void list_items_reads_as_full_rows_data()
    {
        // The text is pasted into the INSERT as it stands, so each row must supply four valid SQL
        // literals in this order.
        QTest::addColumn<QString>("values");  // SQL values for merk, artikelnummer, aankoopprijs, verzekeringswaarde
        QTest::newRow("texts and reals") << "'Winterhof', '12NC-1', 12.5, 99.99";
        QTest::newRow("NULLs") << "NULL, NULL, NULL, NULL";
        QTest::newRow("empty texts and zero") << "'', '', 0, 0";
        QTest::newRow("amount as number-like text") << "'x', 'y', '12.5', ' 7 '";
        QTest::newRow("amount as other text") << "'x', 'y', '12abc', 'abc'";
        QTest::newRow("number in a text column") << "'x', 4000123, 3, -2";
        QTest::newRow("blob in a text column") << "X'C3A9', X'41', 1, 2";
        QTest::newRow("accents and quotes") << "'Élan''s', 'ä\\b', 1e3, 2.675";
    }
    // Does not state what an odd value should read as, only that the collection list and the full
    // row agree on it. That keeps row_text and row_amount as the single measure for both paths.
    void list_items_reads_as_full_rows()
    {
        QFETCH(QString, values);
        // Status is not in the INSERT, so the comparison of that field below covers whatever the
        // column default gives.
        run(db(), "INSERT INTO items (naam, merk, artikelnummer, aankoopprijs, verzekeringswaarde) VALUES ('Stuk', " +
                      values + ")");
        const Rows rows = db().search_items();
        const ItemList list = test::whole_list(db(), {});
        QCOMPARE(list.size(), rows.size());
        QCOMPARE(list.id(0), rows[0].value("id").toLongLong());
        QCOMPARE(list.text(0, ListField::Naam), row_text(rows[0], "naam"));
        QCOMPARE(list.text(0, ListField::Merk), row_text(rows[0], "merk"));
        QCOMPARE(list.text(0, ListField::Artikelnummer), row_text(rows[0], "artikelnummer"));
        QCOMPARE(list.text(0, ListField::Status), row_text(rows[0], "status"));
        QCOMPARE(list.amount(0, ListField::Aankoopprijs), row_amount(rows[0], "aankoopprijs"));
        QCOMPARE(list.amount(0, ListField::Verzekeringswaarde), row_amount(rows[0], "verzekeringswaarde"));
    }

    void ids_are_never_given_twice()
    {
        db().add_item(full_item("Een"));
        db().add_item(full_item("Twee"));
        const qint64 three = db().add_item(full_item("Drie"));
        // The deleted row has the highest id on purpose. SQLite by itself hands out the highest
        // existing id plus one, which would give the same number again; the table has to remember
        // the ids it used.
        db().delete_item(three);
        QCOMPARE(db().add_item(full_item("Vier")), three + 1);
    }

    void add_item_writes_twins_and_defaults_data()
    {
        QTest::addColumn<ItemData>("data");
        QTest::addColumn<QString>("jaartal");
        QTest::addColumn<QString>("uitgiftejaar");
        QTest::addColumn<QString>("locatie");
        QTest::addColumn<QString>("opslaglocatie");
        ItemData form = full_item("Vorm", {{"uitgiftejaar", "2020"}, {"opslaglocatie", "Zolder"}});
        QTest::newRow("form sends both twins") << form << "2020" << "2020" << "Zolder" << "Zolder";
        ItemData current = required_only("Nieuw");
        // Both pairs get conflicting values: with 2018 under uitgiftejaar and 1990 under jaartal,
        // both columns must end up as 2018.
        current.insert("uitgiftejaar", "2018");
        current.insert("jaartal", "1990");
        current.insert("opslaglocatie", "Kast");
        current.insert("locatie", "Oud");
        QTest::newRow("current key wins over legacy") << current << "2018" << "2018" << "Kast" << "Kast";
        // Here the value goes only into the legacy columns and the current ones stay empty. The
        // copying runs from current to legacy, never back.
        ItemData legacy = required_only("Legacy");
        legacy.insert("jaartal", "1990");
        legacy.insert("locatie", "Oud");
        QTest::newRow("legacy key only") << legacy << "1990" << "" << "Oud" << "";
        QTest::newRow("neither key") << required_only("Kaal") << "" << "" << "" << "";
        // A null QString would normally be bound as SQL NULL; these rows require that it is stored
        // as an empty text instead.
        ItemData nulls = full_item("Nullen");
        nulls.insert("merk", QString());
        nulls.insert("uitgiftejaar", QString());
        nulls.insert("foto3", QString());
        QTest::newRow("null texts are stored as empty texts") << nulls << "" << "" << "" << "";
    }
    void add_item_writes_twins_and_defaults()
    {
        QFETCH(ItemData, data);
        QFETCH(QString, jaartal);
        QFETCH(QString, uitgiftejaar);
        QFETCH(QString, locatie);
        QFETCH(QString, opslaglocatie);
        const qint64 id = db().add_item(data);
        const OptionalRow row = db().get_item(id);
        // Must come before the row is dereferenced, because get_item returns an empty result for
        // an unknown id.
        QVERIFY(row);
        QCOMPARE(row->value("jaartal").toString(), jaartal);
        QCOMPARE(row->value("uitgiftejaar").toString(), uitgiftejaar);
        QCOMPARE(row->value("locatie").toString(), locatie);
        QCOMPARE(row->value("opslaglocatie").toString(), opslaglocatie);
        QCOMPARE(row->value("created_at").toString(), QString("2025-12-15 10:15:30"));
        QCOMPARE(row->value("updated_at").toString(), QString("2025-12-15 10:15:30"));
        // True for the cases built on required_only. Without these keys add_item has to supply the
        // defaults itself; the cases built on full_item send their own values.
        if (!data.contains("status")) {
            QCOMPARE(row->value("status").toString(), QString("In collectie"));
            QCOMPARE(row->value("verkoopstatus").toString(), QString("Niet verkocht"));
            QCOMPARE(row->value("verkoopprijs").toDouble(), 0.0);
            QCOMPARE(row->value("winst").toDouble(), 0.0);
        }
        // A row this program inserts holds no NULL.
        for (const QString& column : row->column_names())
            QVERIFY2(!row->value(column).isNull(), qPrintable(column));
    }

    void update_item_keeps_created_at()
    {
        const qint64 id = db().add_item(full_item("Huis", {{"foto2", "/p/a.jpg"}}));
        // One hour, which turns 10:15:30 into the 11:15:30 expected for updated_at while
        // created_at has to stay put.
        clock_.advance(3600);
        db().update_item(id, full_item("Huis groot", {{"uitgiftejaar", "2001"}, {"opslaglocatie", "Bak"},
                                                     {"verkoopstatus", "Verkocht"}, {"verkoopprijs", 40.0},
                                                     {"foto2", "/p/b.jpg"}}));
        const OptionalRow row = db().get_item(id);
        QCOMPARE(row->value("naam").toString(), QString("Huis groot"));
        QCOMPARE(row->value("created_at").toString(), QString("2025-12-15 10:15:30"));
        QCOMPARE(row->value("updated_at").toString(), QString("2025-12-15 11:15:30"));
        QCOMPARE(row->value("jaartal").toString(), QString("2001"));
        QCOMPARE(row->value("locatie").toString(), QString("Bak"));
        QCOMPARE(row->value("foto2").toString(), QString("/p/b.jpg"));
        QCOMPARE(row->value("verkoopprijs").toDouble(), 40.0);
        QCOMPARE(row->value("verkoopstatus").toString(), QString("Verkocht"));
        // An id that names no row changes nothing and is no error.
        db().update_item(id + 100, full_item("Niemand"));
        QCOMPARE(db().count_items(), 1);
    }

    void failing_write_stores_nothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<ItemData>("data");
        QTest::newRow("add: NULL name") << "add" << full_item("x", {{"naam", QVariant()}});
        // The lambda is called on the spot, to remove one key from an otherwise complete item
        // within the row definition.
        QTest::newRow("add: required key missing") << "add" << [] {
            ItemData d = full_item("Zonder serie");
            d.remove("serie");
            return d;
        }();
        // The price of -1.0 is refused by the trigger that failing_write_stores_nothing() creates.
        // By then the item row has already been inserted, so only a rollback can take it away
        // again.
        QTest::newRow("add: sale step rejected after the insert")
            << "add" << full_item("Negatief", {{"verkoopprijs", -1.0}});
        QTest::newRow("update: NULL name") << "update" << full_item("x", {{"naam", QVariant()}});
        QTest::newRow("update: required key missing") << "update" << [] {
            ItemData d = full_item("Zonder winkel");
            d.remove("winkel");
            return d;
        }();
        // The new name and photo would show up in the comparison if the earlier statements of the
        // save were kept.
        QTest::newRow("update: sale step rejected after the main update")
            << "update" << full_item("Veranderd", {{"verkoopprijs", -1.0}, {"foto2", "/p/nieuw.jpg"}});
    }
    void failing_write_stores_nothing()
    {
        QFETCH(QString, operation);
        QFETCH(ItemData, data);
        // The engine refuses a negative sale price, so the third statement of a
        // save fails after the first ones ran.
        run(db(), "CREATE TRIGGER no_negative_sale BEFORE UPDATE OF verkoopprijs ON items "
                  "WHEN NEW.verkoopprijs < 0 BEGIN SELECT RAISE(ABORT, 'negatieve verkoopprijs'); END");
        // This save passes the trigger because its sale price is 0.0 and only values below zero
        // are refused.
        const qint64 id = db().add_item(full_item("Bestaand", {{"foto2", "/p/oud.jpg"}, {"status", "Te koop"}}));
        const Row before = *db().get_item(id);
        // Without this step a leftover change to updated_at would go unnoticed, since it would
        // write the same time as before.
        clock_.advance(60);

        bool threw = false;
        try {
            if (operation == "add")
                db().add_item(data);
            else
                db().update_item(id, data);
        } catch (const DatabaseError& e) {
            threw = true;
            QVERIFY(!e.text().isEmpty());
        }
        QVERIFY(threw);
        // After a failed add, an insert that was not rolled back would make this 2.
        QCOMPARE(db().count_items(), 1);
        // Compares every column, updated_at included, with the copy taken before the attempt.
        QCOMPARE(db().get_item(id)->values(), before.values());

        // The connection is left usable, outside any transaction.
        const qint64 next = db().add_item(full_item("Daarna"));
        // Closing and reopening shows that the new row really reached the file. Had the failed
        // save left a transaction open, the row would have been visible on the old connection but
        // lost on closing. The two pieces left are Bestaand and Daarna.
        db_.reset();
        db_ = std::make_unique<Database>(path_, clock_);
        QVERIFY(db().get_item(next));
        QCOMPARE(db().count_items(), 2);
    }

    void failing_repair_stores_nothing()
    {
        const qint64 id = db().add_item(full_item("Huis"));
        RepairData bad = repair(id, "01-01-2025");
        bad.insert("item_id", QVariant());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db().add_repair(bad));
        // Built afresh so that the second attempt fails on the missing key alone and not on the
        // NULL item id.
        bad = repair(id, "01-01-2025");
        bad.remove("notities");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db().add_repair(bad));
        QCOMPARE(db().count_repairs(), 0);
    }

    void delete_item_removes_its_repairs_only()
    {
        // A real file, shared by the item and its three repairs, shows that deleting rows leaves
        // photos on disk alone. Its content does not matter, only whether it still exists.
        const QString photo = dir_.filePath("voor.jpg");
        QFile f(photo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("jpeg");
        f.close();
        const qint64 doomed = db().add_item(full_item("Weg", {{"hoofdfoto", photo}}));
        const qint64 kept = db().add_item(full_item("Blijft"));
        for (int i = 0; i < 3; ++i) {
            RepairData r = repair(doomed, "01-0" + QString::number(i + 1) + "-2025");
            r.insert("foto_voor", photo);
            db().add_repair(r);
        }
        db().add_repair(repair(kept, "02-02-2025"));
        QCOMPARE(db().count_repairs(), 4);
        db().delete_item(doomed);
        // Three of the four repairs belonged to the deleted item; the one left is that of the
        // other item.
        QCOMPARE(db().count_repairs(), 1);
        QVERIFY(!db().get_item(doomed));
        QCOMPARE(db().get_repairs(doomed).size(), size_t(0));
        QCOMPARE(db().get_repairs(kept).size(), size_t(1));
        QVERIFY(QFile::exists(photo));
        db().delete_item(doomed);  // gone already: nothing happens
        QCOMPARE(db().count_items(), 1);
    }

    void orphan_repair_is_counted_not_joined()
    {
        const qint64 id = db().add_item(full_item("Huis"));
        const qint64 own = db().add_repair(repair(id, "01-01-2025"));
        // No item has this id, yet the repair is stored. Its date is the later of the two, so
        // latest_repair() would return it if it did not skip repairs without an item.
        const qint64 orphan = db().add_repair(repair(id + 50, "02-02-2026"));
        QCOMPARE(db().count_repairs(), 2);
        const Rows all = db().get_repairs();
        QCOMPARE(all.size(), size_t(1));
        QCOMPARE(all[0].value("id").toLongLong(), own);
        QCOMPARE(all[0].value("itemnaam").toString(), QString("Huis"));
        QVERIFY(!db().get_repair(orphan));
        QCOMPARE(db().latest_repair()->value("id").toLongLong(), own);
        QCOMPARE(db().get_repair(own)->value("itemnaam").toString(), QString("Huis"));
    }

    void repair_order_data()
    {
        QTest::addColumn<QVariantList>("dates");    // stored in this order (ids 1, 2, ...)
        QTest::addColumn<QList<int>>("expected");   // positions in dates, newest first
        // By calendar this is 15 March 2026, 5 January 2026, 28 December 2025, 1 December 2024, 31
        // January 2024. Sorting the texts themselves would put "31-01-2024" first.
        QTest::newRow("form dates by calendar, then empty, then NULL")
            << QVariantList{"05-01-2026", "28-12-2025", "15-03-2026", "31-01-2024", "01-12-2024", "", QVariant()}
            << QList<int>{2, 0, 1, 4, 3, 5, 6};
        // Day-first and year-first dates are mixed in one sorting: 1 June, 15 March, 3 February
        // and 31 January 2025, then 10 October 2024, which is read despite the spaces around it.
        QTest::newRow("other separators and year first")
            << QVariantList{"3.2.2025", "2025-06-01", "15/03/2025", "2025/01/31", " 10-10-2024 "}
            << QList<int>{1, 2, 0, 3, 4};
        // Only "01-01-2000" is a date, so it leads even though it is old. The rest follows as text
        // from high to low: zomer, voorjaar, 31-02-2025 (no such day), the empty text, and NULL
        // last.
        QTest::newRow("unreadable text by text descending, before NULL")
            << QVariantList{QVariant(), "voorjaar", "31-02-2025", "", "01-01-2000", "zomer"}
            << QList<int>{4, 5, 1, 2, 3, 0};
        QTest::newRow("mixed separators and other digits are no date")
            << QVariantList{"05-01/2026", QString::fromUtf8("٠٥-٠١-٢٠٢٦"), "1-1-2000", "2026-1-123"}
            << QList<int>{2, 1, 3, 0};
        // The first three texts spell the same day in different ways, so only the id decides among
        // them. The same rule holds for the two empty dates.
        QTest::newRow("equal dates: the higher id first")
            << QVariantList{"15-03-2026", "15-3-2026", "2026-03-15", "", ""}
            << QList<int>{2, 1, 0, 4, 3};
    }
    void repair_order()
    {
        QFETCH(QVariantList, dates);
        QFETCH(QList<int>, expected);
        const qint64 item = db().add_item(full_item("Huis"));
        const qint64 other = db().add_item(full_item("Ander"));
        QList<qint64> ids;
        for (const QVariant& d : dates) {
            RepairData r = repair(item, d);
            // Stores the missing date as an invalid QVariant, whatever kind of null the data row
            // held.
            if (d.isNull())
                r.insert("datum", QVariant());
            ids << db().add_repair(r);
        }
        // Later than every date in the data rows. It must be absent from the list for one item and
        // come first in the list for all items.
        db().add_repair(repair(other, "01-01-2030"));
        QList<qint64> got;
        for (const Row& row : db().get_repairs(item))
            got << row.value("id").toLongLong();
        QList<qint64> want;
        // Turns positions in the data row into the ids that were actually given out, so the rows
        // need not know any id.
        for (int i : expected)
            want << ids[i];
        QCOMPARE(got, want);
        // All pieces: the other piece's 2030 repair leads.
        const Rows all = db().get_repairs();
        QCOMPARE(all.size(), size_t(dates.size() + 1));
        QCOMPARE(all.front().value("itemnaam").toString(), QString("Ander"));
    }

    void read_repair_date_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("form date") << "05-01-2026" << QDate(2026, 1, 5);
        QTest::newRow("single digits with dots") << "3.2.2025" << QDate(2025, 2, 3);
        QTest::newRow("slashes") << "28/12/2025" << QDate(2025, 12, 28);
        QTest::newRow("year first") << "2025-06-01" << QDate(2025, 6, 1);
        // An invalid QDate in the expected column stands for a text that is not accepted as a
        // date.
        QTest::newRow("mixed separators") << "05-01/2026" << QDate();
        QTest::newRow("no such day") << "31-02-2025" << QDate();
        QTest::newRow("two-digit year") << "05-01-26" << QDate();
        QTest::newRow("words") << "januari 2026" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void read_repair_date()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // The namespace is needed because this slot has the same name and would otherwise hide the
        // function under test.
        const auto got = fvm::read_repair_date(text);
        // An empty result is turned into an invalid QDate, so one comparison covers both the
        // readable and the unreadable texts.
        QCOMPARE(got.value_or(QDate()), date);
    }
};

// Starts the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
