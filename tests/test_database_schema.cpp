/*
 * Opens Database on files in different states and checks the layout it leaves: a new file, older
 * layouts, a file already up to date, one with a foreign trigger, and files it must refuse. The
 * starting state is mostly written by run_sql() over a separate connection, before Database opens
 * the file. Columns, indexes and rows are then read back, and where nothing may change the file is
 * compared byte for byte. The last test covers how row_value chooses between a stored value and a
 * default.
 */
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include "core/store/database.h"
#include "core/store/row.h"
#include "support/app_fixture.h"
#include "support/fakes.h"
#include "support/records.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// The order counts, as the tests compare whole lists and look up types by position. The first 16
// are the oldest layout, which old_items_without() builds from; the migration appends the others
// in this order. A new column therefore belongs at the end.
const QStringList kItemColumns = {
    "id", "artikelnummer", "naam", "categorie", "serie", "jaartal", "aankoopdatum", "aankoopprijs",
    "verzekeringswaarde", "conditie", "locatie", "winkel", "opmerkingen", "hoofdfoto", "created_at", "updated_at",
    "status", "merk", "serienummer", "uitgiftejaar", "opslaglocatie", "baknummer", "doosnummer", "piepschuimnummer",
    "foto2", "foto3", "foto4", "foto5", "verkoopprijs", "verkoopdatum", "winst", "verkoopstatus"};
// The order in a newly made table. A migrated repairs table has the same columns with the added
// ones at the end.
const QStringList kRepairColumns = {"id", "item_id", "datum", "probleem", "oplossing", "kosten",
                                    "foto_voor", "foto_na", "created_at", "uitvoerder", "notities"};

// Runs SQL on a file through a connection of its own, as an older installation would have.
void run_sql(const QString& path, const QStringList& statements)
{
    // The address of the list gives a connection name that no other running call can have; the
    // connection is removed before returning, so a later call may use the name again.
    const QString name = QStringLiteral("setup-%1").arg(reinterpret_cast<quintptr>(&statements));
    {
        // The inner block ends the life of the handle and its queries before removeDatabase, which
        // warns about a connection still in use otherwise.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(sql), qPrintable(sql));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Gives the names sorted, so the expected lists must be in alphabetical order too. The prefix
// keeps out the indexes of other tables and those SQLite makes by itself.
QStringList index_names(Database& db)
{
    QSqlQuery q(db.conn());
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'items_%' ORDER BY name"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// The items table of columns 1 to 16 without the given ones.
QString old_items_without(const QStringList& left_out)
{
    QStringList columns;
    // Only id and naam get a type; the rest are bare names, which SQLite accepts. Leaving out
    // categorie, for example, gives "id INTEGER PRIMARY KEY AUTOINCREMENT, artikelnummer, naam
    // TEXT NOT NULL, serie" and so on.
    for (const QString& column : kItemColumns.mid(0, 16))
        if (!left_out.contains(column))
            columns << column + (column == "id" ? " INTEGER PRIMARY KEY AUTOINCREMENT"
                                                : column == "naam" ? " TEXT NOT NULL" : "");
    return "CREATE TABLE items (" + columns.join(", ") + ")";
}

// Puts each column's declaration into one text, at the column's own position in the list. In
// table_info, field 2 is the type, 3 the NOT NULL mark, 4 the default and 5 the primary key. A
// default comes as SQL text with its quotes, hence "TEXT DEFAULT 'In collectie'".
QStringList declared_types(Database& db, const QString& table)
{
    QSqlQuery q(db.conn());
    q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    QStringList types;
    while (q.next())
        types << q.value(2).toString() + (q.value(3).toInt() ? " NOT NULL" : "") +
                     (q.value(4).isNull() ? QString() : " DEFAULT " + q.value(4).toString()) +
                     (q.value(5).toInt() ? " PK" : "");
    return types;
}

}  // namespace

// Each test builds its own AppFixture and with it its own database path, so the tests share no
// state and can run in any order.
class DatabaseSchemaTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void new_database_has_the_full_layout();
    void old_layout_is_migrated_without_losing_a_row();
    void up_to_date_database_is_left_alone();
    void own_trigger_with_another_body_is_made_anew();
    void file_that_is_no_database_is_refused_and_kept();
    void database_lacking_columns_starts_twice_data();
    void database_lacking_columns_starts_twice();
    void failing_migration_leaves_the_file_as_it_was();
    void row_value_data();
    // Inside the class this slot hides the function of the same name, which is why the tests write
    // fvm::row_value in full.
    void row_value();
};

void DatabaseSchemaTest::new_database_has_the_full_layout()
{
    AppFixture fx;
    fx.create_folders();
    Database db(fx.paths().db_path, fx.clock);
    QCOMPARE(db.column_names("items"), kItemColumns);
    QCOMPARE(db.column_names("repairs"), kRepairColumns);
    const QStringList items = declared_types(db, "items");
    // The numbers are positions in kItemColumns: 7 is aankoopprijs, 16 status, 28 verkoopprijs, 31
    // verkoopstatus. A position past the end gives an empty text and fails the comparison.
    QCOMPARE(items.value(0), QString("INTEGER PK"));
    QCOMPARE(items.value(2), QString("TEXT NOT NULL"));
    QCOMPARE(items.value(7), QString("REAL DEFAULT 0"));
    QCOMPARE(items.value(16), QString("TEXT DEFAULT 'In collectie'"));
    QCOMPARE(items.value(28), QString("REAL DEFAULT 0"));
    QCOMPARE(items.value(31), QString("TEXT DEFAULT 'Niet verkocht'"));
    const QStringList repairs = declared_types(db, "repairs");
    QCOMPARE(repairs.value(1), QString("INTEGER NOT NULL"));
    QCOMPARE(repairs.value(5), QString("REAL DEFAULT 0"));

    QSqlQuery fk(db.conn());
    QVERIFY(fk.exec("PRAGMA foreign_key_list(repairs)"));
    QVERIFY(fk.next());
    // Field 2 of foreign_key_list is the table referred to.
    QCOMPARE(fk.value(2).toString(), QString("items"));
    // table_info doesn't mention AUTOINCREMENT, so the stored CREATE statement is searched for it.
    // The word matters: with it SQLite doesn't give the id of a deleted item to a new one.
    QSqlQuery seq(db.conn());
    QVERIFY(seq.exec("SELECT sql FROM sqlite_master WHERE name = 'items'"));
    QVERIFY(seq.next());
    QVERIFY(seq.value(0).toString().contains("AUTOINCREMENT"));
}

void DatabaseSchemaTest::old_layout_is_migrated_without_losing_a_row()
{
    AppFixture fx;
    fx.create_folders();
    // An items table with only the first 16 columns, and a repairs table without the executor,
    // notes and photo columns. The second item has nothing but a name, the least an old row can
    // hold.
    run_sql(fx.paths().db_path,
            {"CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, artikelnummer TEXT, naam TEXT NOT NULL, "
             "categorie TEXT, serie TEXT, jaartal TEXT, aankoopdatum TEXT, aankoopprijs REAL DEFAULT 0, "
             "verzekeringswaarde REAL DEFAULT 0, conditie TEXT, locatie TEXT, winkel TEXT, opmerkingen TEXT, "
             "hoofdfoto TEXT, created_at TEXT, updated_at TEXT)",
             "CREATE TABLE repairs (id INTEGER PRIMARY KEY AUTOINCREMENT, item_id INTEGER NOT NULL, datum TEXT, "
             "probleem TEXT, oplossing TEXT, kosten REAL DEFAULT 0, created_at TEXT)",
             "INSERT INTO items (artikelnummer, naam, jaartal, locatie, aankoopprijs) "
             "VALUES ('12NC-1', 'Oude molen', '1998', 'Zolder', 25)",
             "INSERT INTO items (naam) VALUES ('Kerkje')",
             "INSERT INTO repairs (item_id, datum, probleem, kosten) VALUES (1, '05-01-2026', 'Wiek los', 7.5)"});

    Database db(fx.paths().db_path, fx.clock);
    QCOMPARE(db.column_names("items"), kItemColumns);
    // SQLite can only add a column at the end, so the four new ones follow created_at here,
    // whereas a new database has the photos before it. Code must go by column name, not by
    // position.
    QStringList old_repair_layout = {"id", "item_id", "datum", "probleem", "oplossing", "kosten", "created_at",
                                     "uitvoerder", "notities", "foto_voor", "foto_na"};
    QCOMPARE(db.column_names("repairs"), old_repair_layout);

    QCOMPARE(db.count_items(), 2);
    const OptionalRow molen = db.get_item(1);
    QVERIFY(molen);
    QCOMPARE(fvm::row_value(molen, "naam").toString(), QString("Oude molen"));
    // Added columns with a default fill the existing rows too: status, verkoopstatus and the two
    // amounts. Those without one, such as merk, stay NULL.
    QCOMPARE(fvm::row_value(molen, "status").toString(), QString("In collectie"));
    QCOMPARE(fvm::row_value(molen, "verkoopstatus").toString(), QString("Niet verkocht"));
    QCOMPARE(molen->value("verkoopprijs").toDouble(), 0.0);
    QCOMPARE(molen->value("winst").toDouble(), 0.0);
    QVERIFY(molen->value("merk").isNull());
    QVERIFY(molen->value("uitgiftejaar").isNull());
    // uitgiftejaar and opslaglocatie are NULL after the migration, so year and place have to come
    // from the old jaartal and locatie, whose values aren't moved.
    QCOMPARE(row_year(*molen), QString("1998"));
    QCOMPARE(row_location(*molen), QString("Zolder"));

    const Rows repairs = db.get_repairs(1);
    QCOMPARE(repairs.size(), size_t(1));
    // Not a column of repairs: get_repairs adds the name of the item the repair belongs to.
    QCOMPARE(fvm::row_value(repairs[0], "itemnaam").toString(), QString("Oude molen"));
    QVERIFY(repairs[0].value("uitvoerder").isNull());
    QCOMPARE(fvm::row_value(repairs[0], "uitvoerder", "-").toString(), QString("-"));
}

void DatabaseSchemaTest::up_to_date_database_is_left_alone()
{
    AppFixture fx;
    fx.create_folders();
    { Database db(fx.paths().db_path, fx.clock); }
    // Taken after the first start, which made the layout, and after its connection closed. The
    // second start then has to do without a single write: even a change that is undone later would
    // alter the change counter in the file's header.
    const QByteArray before = read_file(fx.paths().db_path);
    { Database db(fx.paths().db_path, fx.clock); }
    QCOMPARE(read_file(fx.paths().db_path), before);
}

// A body of its own under the name of one of the program's triggers (put
// there by another program) is replaced at the start, not kept because the
// name is taken: edits and deletes work again, and deleting a piece takes
// its documents along.
void DatabaseSchemaTest::own_trigger_with_another_body_is_made_anew()
{
    AppFixture fx;
    fx.create_folders();
    const QString path = fx.paths().db_path;
    qint64 id = 0;
    {
        Database db(path, fx.clock);
        id = db.add_item(minimal_item(QStringLiteral("Kerk")));
    }
    // The planted update trigger refuses every edit, and the planted delete trigger does nothing.
    // Kept as they are, the first would make update_item fail and the second would leave the
    // document behind. The document hangs on item 1, the id of the first item in a new database.
    run_sql(path, {QStringLiteral("DROP TRIGGER item_totals_update"),
                   QStringLiteral("CREATE TRIGGER item_totals_update BEFORE UPDATE ON items BEGIN "
                                  "SELECT RAISE(ABORT, 'geweigerd'); END"),
                   QStringLiteral("DROP TRIGGER documents_delete"),
                   QStringLiteral("CREATE TRIGGER documents_delete AFTER DELETE ON items BEGIN SELECT 1; END"),
                   QStringLiteral("INSERT INTO documents (item_id, soort, bestand) VALUES (1, 'Bon', 'bon.pdf')")});

    Database db(path, fx.clock);
    // Would fail with 'geweigerd' if the start had kept the trigger found under this name.
    db.update_item(id, minimal_item(QStringLiteral("Kerk met toren")));
    QCOMPARE(fvm::row_value(db.get_item(id), QStringLiteral("naam")).toString(), QStringLiteral("Kerk met toren"));
    db.delete_item(id);
    QCOMPARE(db.get_documents().size(), size_t(0));
}

void DatabaseSchemaTest::file_that_is_no_database_is_refused_and_kept()
{
    AppFixture fx;
    fx.create_folders();
    // 4200 bytes of plain text, well over the 100 bytes of an SQLite header, so the file is judged
    // by its content and not taken for an empty one, which would simply be filled.
    const QByteArray text = QByteArray("dit is geen database\n").repeated(200);
    write_file(fx.paths().db_path, text);
    // Caught by hand rather than with the macro used below, because the message is checked as
    // well.
    try {
        Database db(fx.paths().db_path, fx.clock);
        QFAIL("opening should fail");
    } catch (const DatabaseError& e) {
        QVERIFY(!e.text().isEmpty());
    }
    // Refusing must not cost the user the file: no byte of it may be overwritten.
    QCOMPARE(read_file(fx.paths().db_path), text);

    // The main window refuses the same way, before any window is built.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, fx.app());
    QCOMPARE(read_file(fx.paths().db_path), text);
}

// Migration adds what it can; an index over a column that isn't there is
// left out, and neither start fails.
void DatabaseSchemaTest::database_lacking_columns_starts_twice_data()
{
    QTest::addColumn<QStringList>("left_out");
    QTest::addColumn<QStringList>("indexes");
    // In the sorted order of index_names(); each row below lists what remains of these six.
    const QStringList all = {"items_aankoopprijs", "items_categorie_naam", "items_naam_nocase", "items_serie_naam",
                             "items_verkocht",     "items_verzekeringswaarde"};
    QTest::newRow("nothing lacking") << QStringList{} << all;
    // One column takes three indexes along: besides its own, items_verkocht and
    // items_verzekeringswaarde can't be made without it either.
    QTest::newRow("lacking aankoopprijs")
        << QStringList{"aankoopprijs"}
        << QStringList{"items_categorie_naam", "items_naam_nocase", "items_serie_naam"};
    // Here items_serie_naam goes as well, although its name doesn't show that it needs this
    // column.
    QTest::newRow("lacking verzekeringswaarde")
        << QStringList{"verzekeringswaarde"}
        << QStringList{"items_aankoopprijs", "items_categorie_naam", "items_naam_nocase", "items_verkocht"};
    QTest::newRow("lacking categorie")
        << QStringList{"categorie"}
        << QStringList{"items_aankoopprijs", "items_naam_nocase", "items_serie_naam", "items_verkocht",
                       "items_verzekeringswaarde"};
    // The losses of the three rows above add up, which leaves only the index on the name.
    QTest::newRow("lacking all three") << QStringList{"aankoopprijs", "verzekeringswaarde", "categorie"}
                                       << QStringList{"items_naam_nocase"};
}

void DatabaseSchemaTest::database_lacking_columns_starts_twice()
{
    QFETCH(QStringList, left_out);
    QFETCH(QStringList, indexes);
    AppFixture fx;
    fx.create_folders();
    run_sql(fx.paths().db_path, {old_items_without(left_out), "INSERT INTO items (naam) VALUES ('Oude molen')"});

    QByteArray after_first;
    for (int start = 1; start <= 2; ++start) {
        Database db(fx.paths().db_path, fx.clock);
        // The migration adds the 16 later columns but doesn't bring back one of the old layout
        // that is lacking. With categorie left out, 31 of the 32 columns are expected, at both
        // starts.
        QStringList expected = kItemColumns;
        for (const QString& column : left_out)
            expected.removeAll(column);
        QCOMPARE(db.column_names("items"), expected);
        // The old file has no repairs table, so it is made new and has the order of a new
        // database.
        QCOMPARE(db.column_names("repairs"), kRepairColumns);
        QCOMPARE(index_names(db), indexes);
        // The lack is reported rather than passed over, and again at the second start.
        QCOMPARE(db.missing_columns().size(), left_out.size());
        QCOMPARE(db.count_items(), 1);
        // Closed before the bytes are read, so that the comparison sees the file as the start left
        // it. The second start finds the same columns lacking and may not write anything for that.
        db.close();
        if (start == 1)
            after_first = read_file(fx.paths().db_path);
        else
            QCOMPARE(read_file(fx.paths().db_path), after_first);
    }
}

// A step that fails takes back every step before it: no column, table or
// index of this start stays behind.
void DatabaseSchemaTest::failing_migration_leaves_the_file_as_it_was()
{
    AppFixture fx;
    fx.create_folders();
    // repairs is a view: the columns of items are added before the first one
    // that the view can't take.
    run_sql(fx.paths().db_path, {old_items_without({}), "INSERT INTO items (naam) VALUES ('Kerkje')",
                                 "CREATE VIEW repairs AS SELECT 1 AS id, '' AS uitvoerder, '' AS notities"});
    // Read after the setup connection has closed: a plain old file, with the view in the place of
    // the repairs table.
    const QByteArray before = read_file(fx.paths().db_path);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, Database(fx.paths().db_path, fx.clock));
    QCOMPARE(read_file(fx.paths().db_path), before);
    // SQLite deletes its rollback journal when a transaction ends; one still lying here would mean
    // the changes weren't fully taken back.
    QVERIFY(!QFileInfo::exists(fx.paths().db_path + "-journal"));
}

// An invalid QVariant as fallback stands for calling row_value without a default. A default takes
// the place of a missing column and of NULL, but not of an empty text, which is a value of its
// own.
void DatabaseSchemaTest::row_value_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("fallback");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("missing column gives the empty text") << "bestaat_niet" << QVariant() << QVariant(QString());
    QTest::newRow("missing column gives the given default") << "bestaat_niet" << QVariant("x") << QVariant("x");
    QTest::newRow("NULL amount gives the default 0") << "verkoopprijs" << QVariant(0) << QVariant(0);
    QTest::newRow("NULL text gives the default") << "merk" << QVariant("-") << QVariant("-");
    QTest::newRow("empty text is a value") << "serie" << QVariant("-") << QVariant(QString());
    QTest::newRow("stored value") << "naam" << QVariant() << QVariant("Huis");
}

void DatabaseSchemaTest::row_value()
{
    QFETCH(QString, key);
    QFETCH(QVariant, fallback);
    QFETCH(QVariant, expected);

    AppFixture fx;
    fx.create_folders();
    Database db(fx.paths().db_path, fx.clock);
    QSqlQuery q(db.conn());
    // verkoopprijs gets its NULL explicitly; left out of the statement, it would be stored as its
    // column default 0 and the fallback wouldn't be reached.
    QVERIFY(q.exec("INSERT INTO items (naam, serie, merk, verkoopprijs) VALUES ('Huis', '', NULL, NULL)"));
    const OptionalRow row = db.get_item(1);
    QVERIFY(row);
    const QVariant got = fallback.isValid() ? fvm::row_value(row, key, fallback) : fvm::row_value(row, key);
    QCOMPARE(got.toString(), expected.toString());
    // Compared separately, because as text a null value and an empty one look the same.
    QCOMPARE(got.isNull(), expected.isNull());
    // No row at all gives the default too.
    QCOMPARE(fvm::row_value(OptionalRow(), key, fallback.isValid() ? fallback : QVariant(QString())).toString(),
             fallback.isValid() ? fallback.toString() : QString());
}

QTEST_MAIN(DatabaseSchemaTest)
#include "test_database_schema.moc"
