// The wishlist in the database: its table on new and older files, the wish
// records, the list with its search, filters and sorts, deleting and undoing
// it, "Gekocht", and the completeness of each series.
#include <map>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include "core/backup/backup.h"
#include "core/backup/restore.h"
#include "core/media/photo_storage.h"
#include "core/store/database.h"
#include "support/temp_app_data.h"
#include "support/fakes.h"
#include "support/faulty_vfs.h"
#include "support/images.h"
#include "support/records.h"

using namespace fvm;

namespace {

// The columns in the order a new database has them. For an upgraded table only the set has to
// match, since columns added later stand behind those already there.
const QStringList kWishColumns = {"id",         "naam",        "merk",      "serie",      "artikelnummer",
                                  "uitgiftejaar", "categorie", "max_prijs", "prioriteit", "opmerkingen",
                                  "foto",       "created_at",  "updated_at"};

// Runs one statement with its values bound to the question marks in order. A failure ends the
// program at once, because a scene that is only half prepared would make every later check
// meaningless.
void run(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// Runs SQL on a file through a connection of its own, as an older installation would have.
void run_on_file(const QString& path, const QStringList& statements)
{
    // Connection names are shared by the whole program. The address of the list keeps this one
    // apart from other open connections, and as it is removed at the end, the same address may
    // come round again.
    const QString name = QStringLiteral("older-%1").arg(reinterpret_cast<quintptr>(&statements));
    {
        // The inner block makes sure that db is gone before removeDatabase. Qt warns about a
        // connection still in use when a QSqlDatabase for it is alive.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        for (const QString& sql : statements)
            run(db, sql);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Every stored value of the table's rows with its storage class.
QStringList snapshot(Database& db, const QString& table)
{
    QStringList parts;
    // Each value becomes its type and its SQL literal, such as real:12.5 or text:'Molen'. NULL
    // reads null:NULL and empty text reads text:'', so the two can't be mistaken for each other.
    // As quote gives text for NULL too, one NULL doesn't turn the whole joined row into NULL.
    for (const QString& c : db.column_names(table))
        parts << QStringLiteral("typeof(\"%1\") || ':' || quote(\"%1\")").arg(c);
    QSqlQuery q(db.conn());
    // The order by id makes two snapshots comparable whatever order the rows were written in.
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY id").arg(parts.join(" || '|' || "), table)))
        qFatal("%s", qPrintable(q.lastError().text()));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString();
    return rows;
}

// Only builds the record; nothing is stored and nothing is tidied. The values reach add_wish
// exactly as typed here, blanks included.
Wish wish(const QString& naam, const QString& serie = {}, const QString& prioriteit = PRIORITY_NORMAL,
          double max_prijs = 0.0)
{
    Wish w;
    w.naam = naam;
    w.serie = serie;
    w.prioriteit = prioriteit;
    w.max_prijs = max_prijs;
    return w;
}

// A piece as a save completes it.
Item bought(const QString& naam)
{
    Item item;
    item.naam = naam;
    complete_item(item);
    return item;
}

// Keeps the order of the list, so one comparison checks both which wishes were found and how they
// were sorted.
QStringList names(const std::vector<Wish>& wishes)
{
    QStringList out;
    for (const Wish& w : wishes)
        out << w.naam;
    return out;
}

// The grouping of series written out a second time, so that the expected counts don't come from
// the code under test. Spaces at both ends go, letter case stays, and what is empty or null
// becomes "Onbekend": " Winterdorp  " gives "Winterdorp" and "  " gives "Onbekend".
QString folded_group(const QString& text)
{
    QString t = text;
    while (t.startsWith(' '))
        t.remove(0, 1);
    while (t.endsWith(' '))
        t.chop(1);
    return t.isEmpty() ? QStringLiteral("Onbekend") : t;
}

}  // namespace

// Each test, and each row of data, gets a new database file at the same path. Several tests close
// the database and open it again halfway, to see what the file itself holds.
class TestWishlist : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    // Stands at 2025-12-15 10:15:30 until a test advances it. It is a member and not made anew by
    // init, so a test that advances it leaves it advanced.
    test::FixedClock clock_;
    std::unique_ptr<Database> db_;

    // Always gives the database that is open now. A reference kept across db_.reset() would point
    // to a closed and destroyed one.
    Database& db() { return *db_; }
    QString path() const { return dir_.filePath("velmora.db"); }

private Q_SLOTS:
    void init()
    {
        // The folder outlives the single test, so the file of the previous one has to go before a
        // new database is made at that path.
        QFile::remove(path());
        db_ = std::make_unique<Database>(path(), clock_);
    }
    // Closes the file, so that the next init can remove it.
    void cleanup() { db_.reset(); }

    void new_database_has_the_wishlist_table()
    {
        // For a new table the order of the columns counts too.
        QCOMPARE(db().column_names("wishlist"), kWishColumns);
        QSqlQuery q(db().conn());
        // Plain SQL with nothing but a name goes round add_wish, which would fill in the priority.
        // The values checked below have to be there without its help.
        QVERIFY(q.exec("INSERT INTO wishlist (naam) VALUES ('Bakkerij')"));
        const std::optional<Wish> stored = db().get_wish(q.lastInsertId().toLongLong());
        QVERIFY(stored);
        QCOMPARE(stored->prioriteit, PRIORITY_NORMAL);
        QCOMPARE(stored->max_prijs, 0.0);
        // The table itself refuses a row without a name, whichever program writes it.
        QVERIFY(!q.exec("INSERT INTO wishlist (merk) VALUES ('Zonder naam')"));
        QVERIFY(db().missing_columns().isEmpty());
    }

    void older_database_gets_the_table_at_the_start_data()
    {
        QTest::addColumn<QStringList>("older");
        // This layout of items has no status or sale status yet. Opening the database has to add
        // these as well, which the check on missing columns below covers.
        const QString items =
            "CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, artikelnummer TEXT, naam TEXT NOT NULL, "
            "categorie TEXT, serie TEXT, jaartal TEXT, aankoopdatum TEXT, aankoopprijs REAL DEFAULT 0, "
            "verzekeringswaarde REAL DEFAULT 0, conditie TEXT, locatie TEXT, winkel TEXT, opmerkingen TEXT, "
            "hoofdfoto TEXT, created_at TEXT, updated_at TEXT)";
        const QString repairs = "CREATE TABLE repairs (id INTEGER PRIMARY KEY AUTOINCREMENT, item_id INTEGER NOT "
                                "NULL, datum TEXT, probleem TEXT, oplossing TEXT, kosten REAL DEFAULT 0, "
                                "created_at TEXT)";
        // The one piece shows that the upgrade keeps what is there, and it gives the series
        // overview a Winterdorp to attach a wish to.
        const QString piece = "INSERT INTO items (naam, serie, verzekeringswaarde) VALUES ('Molen', 'Winterdorp', 40)";
        QTest::newRow("the first layout, without any added table") << QStringList{items, repairs, piece};
        // Here a table called wishlist already exists, so creating it when absent is not enough:
        // the missing columns have to be added and the wish "Kerk" has to survive.
        QTest::newRow("a wishlist table another program made with a name alone")
            << QStringList{items, repairs, piece,
                           "CREATE TABLE wishlist (id INTEGER PRIMARY KEY AUTOINCREMENT, naam TEXT NOT NULL)",
                           "INSERT INTO wishlist (naam) VALUES ('Kerk')"};
    }
    void older_database_gets_the_table_at_the_start()
    {
        QFETCH(QStringList, older);
        // The new file that init made is closed and removed first, so that the older one can take
        // its place.
        db_.reset();
        QFile::remove(path());
        run_on_file(path(), older);
        db_ = std::make_unique<Database>(path(), clock_);
        const QStringList columns = db().column_names("wishlist");
        // Both cases begin with id and naam. The others are compared as a set, because their order
        // depends on what the table had before.
        QCOMPARE(columns.mid(0, 2), (QStringList{"id", "naam"}));
        QCOMPARE(QSet<QString>(columns.begin(), columns.end()), QSet<QString>(kWishColumns.begin(), kWishColumns.end()));
        QVERIFY(db().missing_columns().isEmpty());
        QCOMPARE(db().count_items(), 1);
        // A wish older than the columns reads with their defaults.
        for (const Wish& w : db().list_wishes())
            QCOMPARE(w.prioriteit, PRIORITY_NORMAL);
        // The upgraded table has to take a complete wish, not merely be present.
        const qint64 id = db().add_wish(wish("Bakkerij", "Winterdorp", PRIORITY_HIGH, 25));
        QCOMPARE(db().get_wish(id)->serie, QString("Winterdorp"));
        // Winterdorp is the only named series here. The older wish "Kerk" has none, so it doesn't
        // appear in this list.
        QCOMPARE(db().series_overview().series.front().wanted, 1);
        // A second start changes nothing more.
        const QStringList before = snapshot(db(), "wishlist");
        db_.reset();
        db_ = std::make_unique<Database>(path(), clock_);
        // The upgrade runs at every start, so a second pass has to find nothing to do and leave
        // each stored value and its type alone.
        QCOMPARE(snapshot(db(), "wishlist"), before);
    }

    void a_wish_is_stored_as_completed_data()
    {
        QTest::addColumn<QString>("naam");
        QTest::addColumn<QString>("prioriteit");
        QTest::addColumn<QString>("stored_naam");
        QTest::addColumn<QString>("stored_prioriteit");
        // The blanks that go include a tab, not just spaces.
        QTest::newRow("blanks around the name go") << "  Molen \t" << "Hoog" << "Molen" << "Hoog";
        QTest::newRow("a priority in other letter case is the choice") << "Molen" << "LAAG" << "Molen" << "Laag";
        // A priority of only blanks counts as empty.
        QTest::newRow("an empty priority is Normaal") << "Molen" << " " << "Molen" << "Normaal";
        // The three known priorities are suggestions. Any other text is kept, so a value from
        // elsewhere isn't lost.
        QTest::newRow("another priority stays as typed") << "Molen" << "Ooit" << "Molen" << "Ooit";
    }
    void a_wish_is_stored_as_completed()
    {
        QFETCH(QString, naam);
        QFETCH(QString, prioriteit);
        // The other text fields carry blanks as well, to show that tidying isn't limited to the
        // name.
        Wish w = wish(naam, " Winterdorp ", prioriteit, 12.5);
        w.artikelnummer = "  8.712.345  ";
        // The blanks at the end go, but the line break inside the text has to stay.
        w.opmerkingen = "Regel 1\nRegel 2  ";
        w.foto = "/foto/molen_wens.jpg";
        const qint64 id = db().add_wish(w);
        const std::optional<Wish> stored = db().get_wish(id);
        QVERIFY(stored);
        QTEST(stored->naam, "stored_naam");
        QTEST(stored->prioriteit, "stored_prioriteit");
        QCOMPARE(stored->serie, QString("Winterdorp"));
        QCOMPARE(stored->artikelnummer, QString("8.712.345"));
        QCOMPARE(stored->opmerkingen, QString("Regel 1\nRegel 2"));
        QCOMPARE(stored->max_prijs, 12.5);
        QCOMPARE(stored->foto, QString("/foto/molen_wens.jpg"));
        QCOMPARE(stored->created_at, QString("2025-12-15 10:15:30"));
        // A new wish has both times equal; only a later update sets them apart.
        QCOMPARE(stored->updated_at, stored->created_at);
    }

    void an_update_keeps_the_creation_time()
    {
        const qint64 id = db().add_wish(wish("Molen"));
        // An hour, so the two times can be told apart: created at 10:15:30, updated at 11:15:30.
        clock_.advance(3600);
        // The change starts from the stored wish, as a form would do, so it carries the id that
        // update_wish looks for.
        Wish changed = *db().get_wish(id);
        changed.naam = "Watermolen";
        changed.max_prijs = 30;
        db().update_wish(changed);
        const Wish stored = *db().get_wish(id);
        QCOMPARE(stored.naam, QString("Watermolen"));
        QCOMPARE(stored.max_prijs, 30.0);
        QCOMPARE(stored.created_at, QString("2025-12-15 10:15:30"));
        QCOMPARE(stored.updated_at, QString("2025-12-15 11:15:30"));
    }

    void wishes_that_cant_be_stored_are_refused_data()
    {
        // The operation is a word that the test turns into a call. The reason is the full text of
        // the error, which is what the user gets to read.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a new wish without a name") << "add blank" << "Een wens heeft een naam nodig.";
        QTest::newRow("an update to an empty name") << "update blank" << "Een wens heeft een naam nodig.";
        QTest::newRow("an update of a wish that is gone") << "update gone" << "Deze wens bestaat niet meer.";
    }
    void wishes_that_cant_be_stored_are_refused()
    {
        QFETCH(QString, operation);
        const qint64 id = db().add_wish(wish("Molen"));
        // Taken before the attempt, to show that a refused write changes nothing, the time of the
        // last update included.
        const QStringList before = snapshot(db(), "wishlist");
        try {
            if (operation == "add blank") {
                // A name of spaces and a line break is empty once the blanks are gone.
                db().add_wish(wish(" \n "));
            } else {
                // Both updates start from a good wish and spoil one thing. The id one higher
                // belongs to no wish, as Molen is the only one stored.
                Wish w = *db().get_wish(id);
                if (operation == "update blank")
                    w.naam = "  ";
                else
                    w.id = id + 1;
                db().update_wish(w);
            }
            // Reached only when nothing was thrown, in which case the test has to fail here.
            QFAIL("the wish should be refused");
        } catch (const DatabaseError& e) {
            QTEST(e.text(), "reason");
        }
        QCOMPARE(snapshot(db(), "wishlist"), before);
    }

    void the_list_searches_filters_and_sorts_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("serie");
        QTest::addColumn<QString>("prioriteit");
        // For example, int(WishField::Serie) + 10 sorts by series going down. This works as long
        // as the fields used stay below 10.
        QTest::addColumn<int>("sort");  // -1: none; else WishField, +10 going down
        QTest::addColumn<QStringList>("expected");
        // Digits in a name compare as numbers and letter case doesn't count, so "Huis 2" comes
        // before "huis 10". Plain text order would put the 10 first.
        QTest::newRow("everything by name, numbers in their order")
            << "" << "" << "" << -1 << QStringList{"Huis 2", "huis 10", "Kerk", "Molen", "Smidse", "Watermolen"};
        // Smidse is found by its note "naast de molen", the other two by their names.
        QTest::newRow("a search in any text field, without case")
            << "MOLEN" << "" << "" << -1 << QStringList{"Molen", "Smidse", "Watermolen"};
        // In SQL's LIKE a percent sign stands for any text and would find all six wishes. Only
        // Kerk has one, in "Korting 10%".
        QTest::newRow("a percent sign is searched as itself") << "%" << "" << "" << -1 << QStringList{"Kerk"};
        // An underscore stands for any single character in LIKE; taken literally it occurs in none
        // of the wishes.
        QTest::newRow("an underscore is searched as itself") << "_" << "" << "" << -1 << QStringList{};
        QTest::newRow("a blank search finds everything")
            << "   " << "" << "" << 0 << QStringList{"Huis 2", "huis 10", "Kerk", "Molen", "Smidse", "Watermolen"};
        // Two of the three were given with a blank before or after the series name, and they
        // belong to the same series.
        QTest::newRow("the series filter takes the trimmed name")
            << "" << "Winterdorp" << "" << -1 << QStringList{"Huis 2", "huis 10", "Molen"};
        // Kerk has an empty series and Watermolen one of blanks only; both count as none.
        QTest::newRow("wishes without a series under Onbekend")
            << "" << "Onbekend" << "" << -1 << QStringList{"Kerk", "Watermolen"};
        // "huis 10" matches the search and the series but has the priority Normaal, so it drops
        // out.
        QTest::newRow("filters combine with each other and the search")
            << "huis" << "Winterdorp" << "Hoog" << -1 << QStringList{"Huis 2"};
        // The order is Hoog, Normaal, Laag and not that of the alphabet. Wishes of the same
        // priority follow by name.
        QTest::newRow("by priority, Hoog first")
            << "" << "" << "" << int(WishField::Prioriteit)
            << QStringList{"Huis 2", "Watermolen", "huis 10", "Molen", "Kerk", "Smidse"};
        // Only the priorities turn round. Within each one the names still go up, so Kerk stays
        // before Smidse.
        QTest::newRow("by priority going down, Laag first")
            << "" << "" << "" << int(WishField::Prioriteit) + 10
            << QStringList{"Kerk", "Smidse", "huis 10", "Molen", "Huis 2", "Watermolen"};
        // The prices in this order are 0, 20, 30, 40, 50 and 99.5.
        QTest::newRow("by maximum price as numbers")
            << "" << "" << "" << int(WishField::MaxPrijs)
            << QStringList{"Kerk", "Smidse", "huis 10", "Molen", "Watermolen", "Huis 2"};
        // Winterdorp comes before Ambacht going down, yet Kerk and Watermolen, without a series,
        // stay at the end.
        QTest::newRow("by series, empty ones last both ways")
            << "" << "" << "" << int(WishField::Serie) + 10
            << QStringList{"Huis 2", "huis 10", "Molen", "Smidse", "Kerk", "Watermolen"};
        // The order is 9, 10, 11, 100, 200 and then the empty one. As text, 10 and 100 would come
        // before 9.
        QTest::newRow("by 12NC as numbers")
            << "" << "" << "" << int(WishField::Artikelnummer)
            << QStringList{"Molen", "Kerk", "Smidse", "Huis 2", "huis 10", "Watermolen"};
        // 1990, 1998, twice 2001 in order of name, 2010, and the wish without a year last.
        QTest::newRow("by year") << "" << "" << "" << int(WishField::Uitgiftejaar)
                                 << QStringList{"Kerk", "Molen", "Huis 2", "huis 10", "Smidse", "Watermolen"};
    }
    void the_list_searches_filters_and_sorts()
    {
        QFETCH(QString, search);
        QFETCH(QString, serie);
        QFETCH(QString, prioriteit);
        QFETCH(int, sort);
        struct Fixture {
            const char* naam;
            const char* serie;
            const char* prioriteit;
            double max_prijs;
            const char* artikelnummer;
            const char* jaar;
            const char* opmerkingen;
        };
        // The wishes are stored in an order that none of the sorts expects, so a list that comes
        // back unsorted is noticed.
        const Fixture fixture[] = {
            {"Molen", "Winterdorp", "Normaal", 40, "9", "1998", ""},
            {"Huis 2", "Winterdorp ", "Hoog", 99.5, "100", "2001", ""},
            {"huis 10", " Winterdorp", "Normaal", 30, "200", "2001", ""},
            {"Kerk", "", "Laag", 0, "10", "1990", "Korting 10%"},
            {"Smidse", "Ambacht", "Laag", 20, "11", "2010", "naast de molen"},
            {"Watermolen", "  ", "Hoog", 50, "", "", ""},
        };
        for (const Fixture& f : fixture) {
            Wish w = wish(f.naam, f.serie, f.prioriteit, f.max_prijs);
            w.artikelnummer = f.artikelnummer;
            w.uitgiftejaar = f.jaar;
            w.opmerkingen = f.opmerkingen;
            db().add_wish(w);
        }
        WishQuery query;
        query.search = search;
        // An empty text in the data means no filter at all, so the field of the query is left
        // unset. Wishes without a series are asked for with "Onbekend".
        if (!serie.isEmpty())
            query.serie = serie;
        if (!prioriteit.isEmpty())
            query.prioriteit = prioriteit;
        // Takes the coded number apart: the last digit is the field, and 10 or more means going
        // down. With -1 the query keeps its own default order.
        if (sort >= 0)
            query.sort = WishSort{static_cast<WishField>(sort % 10), sort >= 10};
        QTEST(names(db().list_wishes(query)), "expected");
    }

    void filter_options_count_every_wish()
    {
        // " Winterdorp" joins Winterdorp, "hoog" joins Hoog, and the empty priority of Slee is
        // stored as Normaal.
        for (const auto& [naam, serie, prioriteit] :
             {std::tuple{"Molen", "Winterdorp", "Normaal"}, std::tuple{"Huis", " Winterdorp", "Hoog"},
              std::tuple{"Kerk", "", "Laag"}, std::tuple{"Smidse", "Ambacht 2", "hoog"},
              std::tuple{"Bakker", "Ambacht 10", "Ooit"}, std::tuple{"Slee", "  ", ""}})
            db().add_wish(wish(naam, serie, prioriteit));
        // An outside writer may leave the priority empty.
        run(db().conn(), "INSERT INTO wishlist (naam, prioriteit) VALUES ('Schaats', NULL)");
        const WishFilterOptions options = db().wish_filter_options();
        // Six wishes through add_wish and one written with SQL.
        QCOMPARE(options.total, 7);
        QStringList series;
        for (const FilterValue& v : options.series)
            series << QStringLiteral("%1 (%2)").arg(v.value).arg(v.count);
        // The series stand in natural order, 2 before 10, with Onbekend in its place among the
        // names. Its three wishes are Kerk, Slee and Schaats.
        QCOMPARE(series, (QStringList{"Ambacht 2 (1)", "Ambacht 10 (1)", "Onbekend (3)", "Winterdorp (2)"}));
        QStringList priorities;
        for (const FilterValue& v : options.priorities)
            priorities << QStringLiteral("%1 (%2)").arg(v.value).arg(v.count);
        // The three known priorities come first in their own order, with the others after them by
        // name. Only the NULL of Schaats is Onbekend, because an empty priority that passes
        // through add_wish becomes Normaal.
        QCOMPARE(priorities, (QStringList{"Hoog (2)", "Normaal (2)", "Laag (1)", "Onbekend (1)", "Ooit (1)"}));
        // Each value lists exactly the wishes it counts.
        for (const FilterValue& v : options.series) {
            // The counts and the list have to group in the same way. If the two drift apart, a
            // filter promises a number of wishes that the list doesn't show.
            WishQuery query;
            query.serie = v.value;
            QCOMPARE(qint64(db().list_wishes(query).size()), v.count);
        }
        for (const FilterValue& v : options.priorities) {
            WishQuery query;
            // This includes Onbekend, which has to find the wish whose priority is NULL.
            query.prioriteit = v.value;
            QCOMPARE(qint64(db().list_wishes(query).size()), v.count);
        }
    }

    void undo_puts_deleted_wishes_back_as_they_were()
    {
        const qint64 keep = db().add_wish(wish("Blijft"));
        // The sum 0.1 + 0.2 is not exactly 0.3, so a price that was rounded on its way through the
        // undo would come back as another number. The note adds a line break and characters
        // outside ASCII.
        Wish odd = wish("Kerk", "Winterdorp", PRIORITY_HIGH, 0.1 + 0.2);
        odd.opmerkingen = "Regel 1\nRegel 2 — ✓";
        const qint64 a = db().add_wish(odd);
        const qint64 b = db().add_wish(wish("Molen"));
        const QStringList before = snapshot(db(), "wishlist");
        // The last id doesn't exist. It is passed over and not counted, so the offer speaks of
        // two.
        db().delete_wishes({a, b, b + 100});
        QCOMPARE(names(db().list_wishes()), QStringList{"Blijft"});
        QCOMPARE(db().deleted_wishes()->count, 2);
        // Deleting nothing keeps the offer of the delete before.
        db().delete_wishes({b + 100});
        QCOMPARE(db().deleted_wishes()->count, 2);
        // The wishes return under their old ids, so whatever refers to an id still fits.
        QCOMPARE(db().undo_delete_wishes(), (std::vector<qint64>{a, b}));
        // Compared with type and value for each column, so the times have to be the old ones too.
        QCOMPARE(snapshot(db(), "wishlist"), before);
        // The offer is used up; a second undo would otherwise add the same wishes again.
        QVERIFY(!db().deleted_wishes());
        // One wish deleted names it.
        db().delete_wishes({keep});
        QCOMPARE(db().deleted_wishes()->naam, QString("Blijft"));
        // The pieces' undo is another one.
        QVERIFY(!db().deleted_items());
    }

    void bought_wish_becomes_a_piece()
    {
        // A second wish, to show that a purchase removes only the one that was bought.
        const qint64 other = db().add_wish(wish("Kerk"));
        const qint64 id = db().add_wish(wish("Molen", "Winterdorp"));
        Item item = bought("Molen");
        item.serie = "Winterdorp";
        // One call adds the piece and removes the wish, and returns the id of the new piece.
        const qint64 piece = db().buy_wish(id, item);
        QVERIFY(!db().get_wish(id));
        QVERIFY(db().get_wish(other));
        QCOMPARE(row_text(*db().get_item(piece), "serie"), QString("Winterdorp"));
        // A wish that is gone (bought twice) adds no piece.
        try {
            // The wish went with the first purchase, so a second click on the same wish has to
            // fail before a piece is added.
            db().buy_wish(id, item);
            QFAIL("the second purchase should be refused");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.text(), QString("Deze wens bestaat niet meer."));
        }
        // One piece from the first purchase and none from the refused one.
        QCOMPARE(db().count_items(), 1);
    }

    // Each write and sync of "Gekocht" fails once in turn: the piece and the
    // wish stay as they were, and the same purchase works afterwards.
    void bought_wish_is_all_or_nothing_when_a_write_fails()
    {
        // Stands between SQLite and the file, counts the writes and syncs, and can make one of
        // them fail. The scene opens its database after this is in place.
        test::FaultyVfs vfs;
        // Builds the same start each time: a new file with one piece and one wish, whose id it
        // returns. Every round needs this, because the purchase at the end of the round before has
        // used up the wish.
        const auto scene = [&] {
            db_.reset();
            QFile::remove(path());
            // A journal left by a failed write belongs to the old file. SQLite would take it for
            // that of the new one and roll it back into it.
            QFile::remove(path() + "-journal");
            db_ = std::make_unique<Database>(path(), clock_);
            test::add_piece(db(), "Kerk");
            return db().add_wish(wish("Molen", "Winterdorp"));
        };
        qint64 id = scene();
        // Armed with 0 nothing fails. This first purchase succeeds and only counts the writes,
        // which sets the length of the loop below.
        vfs.arm(0);
        db().buy_wish(id, bought("Molen"));
        const int writes = vfs.count();
        vfs.disarm();
        // With one write or none there would be no halfway point, and the loop would prove little.
        QVERIFY(writes > 1);
        for (int n = 1; n <= writes; ++n) {
            id = scene();
            // The snapshots are taken before the fault is armed, so they show the untouched state
            // and don't disturb the count.
            const QStringList items = snapshot(db(), "items");
            const QStringList wishes = snapshot(db(), "wishlist");
            // Makes the nth write of the purchase fail. From 1 up to the count, each point where
            // it can break off gets its turn.
            vfs.arm(n);
            bool failed = false;
            try {
                db().buy_wish(id, bought("Molen"));
            } catch (const DatabaseError&) {
                failed = true;
            }
            // Disarmed before the file is opened again, since clearing up after the failure may
            // need to write as well.
            vfs.disarm();
            // The error has to come out of buy_wish. A write that fails in silence would let the
            // user think the piece was stored.
            QVERIFY2(failed, qPrintable(QString("write %1 of %2").arg(n).arg(writes)));
            // Read afresh from the file, as the next start reads it.
            db_.reset();
            db_ = std::make_unique<Database>(path(), clock_);
            QCOMPARE(snapshot(db(), "items"), items);
            QCOMPARE(snapshot(db(), "wishlist"), wishes);
            // The wish still exists under the same id, so the purchase can simply be repeated.
            db().buy_wish(id, bought("Molen"));
            // Kerk from the scene and Molen from the repeated purchase; the failed attempt left no
            // piece behind.
            QCOMPARE(db().count_items(), 2);
        }
    }

    void series_counts_match_an_independent_count()
    {
        // The texts are pointers so that a fixture can tell NULL, given as nullptr, from an empty
        // text.
        struct Piece {
            const char* serie;
            const char* status;
            const char* verkoopstatus;
            QVariant verzekeringswaarde;
        };
        const QVariant null;
        const Piece pieces[] = {
            {"Winterdorp", "In collectie", "Niet verkocht", 40.0},
            {" Winterdorp  ", "In opslag", "Niet verkocht", 10.5},
            {"Winterdorp", "Verkocht", "Niet verkocht", 1000.0},   // sold by its status
            {"Winterdorp", "In collectie", "Verkocht", 1000.0},    // sold by its sale status
            {"winterdorp", "In collectie", "Niet verkocht", 5.0},  // another series: case counts
            {"Alpendorp 10", nullptr, nullptr, null},              // NULLs: not sold, no value
            {"Alpendorp 2", "Te koop", "Te koop", 7.25},
            {"Oud", "Verkocht", "Verkocht", 3.0},                  // sold, but wanted again
            {"Verleden", "Verkocht", "Niet verkocht", 3.0},        // a series of sold pieces only
            {"", "In collectie", "Niet verkocht", 2.0},
            {"  ", "In collectie", "Niet verkocht", 1.0},
            {nullptr, "In collectie", "Niet verkocht", 4.0},
        };
        for (const Piece& p : pieces) {
            // The piece is first added in the normal way and then overwritten with SQL, so the
            // blanks, NULLs and odd combinations reach the table exactly as written above.
            const qint64 id = test::add_piece(db(), "Stuk");
            run(db().conn(), "UPDATE items SET serie = ?, status = ?, verkoopstatus = ?, verzekeringswaarde = ? "
                             "WHERE id = ?",
                {p.serie ? QVariant(QString::fromUtf8(p.serie)) : null,
                 p.status ? QVariant(QString::fromUtf8(p.status)) : null,
                 p.verkoopstatus ? QVariant(QString::fromUtf8(p.verkoopstatus)) : null, p.verzekeringswaarde, id});
        }
        // Bergdorp has wishes but no pieces, Oud has only a sold piece, and the last wish has no
        // series at all.
        const std::pair<const char*, double> wishes[] = {
            {"Winterdorp", 25}, {"Winterdorp ", 30.5}, {"Bergdorp", 12}, {"Oud", 0}, {"", 8}};
        for (const auto& [serie, prijs] : wishes)
            db().add_wish(wish("Wens", QString::fromUtf8(serie), PRIORITY_NORMAL, prijs));

        // Counted here from the fixture itself.
        std::map<QString, SeriesCompleteness> expected;
        for (const Piece& p : pieces) {
            // Looking up a series creates its entry, even when all its pieces are sold. Verleden
            // is therefore in the expected counts with zeros, and the list of names further down
            // checks that the overview leaves it out.
            SeriesCompleteness& s = expected[folded_group(QString::fromUtf8(p.serie))];
            // Either of the two statuses is enough to make a piece sold. NULL is read as empty and
            // so as not sold.
            const bool sold = QLatin1String(p.status ? p.status : "") == QLatin1String("Verkocht") ||
                              QLatin1String(p.verkoopstatus ? p.verkoopstatus : "") == QLatin1String("Verkocht");
            if (!sold) {
                ++s.owned;
                // An insured value of NULL gives 0 here, so the piece counts as owned without
                // adding to the sum.
                s.insured_owned += p.verzekeringswaarde.toDouble();
            }
        }
        for (const auto& [serie, prijs] : wishes) {
            SeriesCompleteness& s = expected[folded_group(QString::fromUtf8(serie))];
            ++s.wanted;
            s.max_wanted += prijs;
        }

        const SeriesOverview overview = db().series_overview();
        // The pieces with an empty, blank or NULL series come to three, insured for 2 + 1 + 4 = 7,
        // and there is one wish of at most 8. The overview keeps them apart from the named series.
        const SeriesCompleteness& none = expected.at("Onbekend");
        QCOMPARE(overview.without_series.owned, none.owned);
        QCOMPARE(overview.without_series.wanted, none.wanted);
        QCOMPARE(overview.without_series.insured_owned, none.insured_owned);
        QCOMPARE(overview.without_series.max_wanted, none.max_wanted);
        QStringList shown;
        for (const SeriesCompleteness& s : overview.series) {
            shown << s.serie;
            // A series that the fixture doesn't know makes at() throw, so an invented one can't
            // slip through.
            const SeriesCompleteness& e = expected.at(s.serie);
            QCOMPARE(s.owned, e.owned);
            QCOMPARE(s.wanted, e.wanted);
            QCOMPARE(s.insured_owned, e.insured_owned);
            QCOMPARE(s.max_wanted, e.max_wanted);
        }
        // Every series with pieces in the collection or wishes, none of sold
        // pieces alone, in natural order.
        QCOMPARE(shown, (QStringList{"Alpendorp 2", "Alpendorp 10", "Bergdorp", "Oud", "Winterdorp", "winterdorp"}));
        const auto winterdorp = std::find_if(overview.series.begin(), overview.series.end(),
                                             [](const auto& s) { return s.serie == "Winterdorp"; });
        // Four pieces carry this series, but two are sold, one by each status. The one in lower
        // case is a series of its own.
        QCOMPARE(winterdorp->owned, 2);
        QCOMPARE(winterdorp->wanted, 2);
        // Two owned out of the four that are owned or wanted gives 2 / (2 + 2) = 0.5.
        QCOMPARE(winterdorp->share(), 0.5);
        // The collection list's series filter shows every piece of the
        // series, the sold ones too.
        for (const SeriesCompleteness& s : overview.series) {
            ListQuery query;
            query.filter(FilterField::Serie) = s.serie;
            // Counted from the fixture without looking at the status. For Winterdorp the list
            // shows 4 pieces where the overview counts 2 as owned, and for Bergdorp it shows none.
            qint64 in_list = 0;
            for (const Piece& p : pieces)
                in_list += folded_group(QString::fromUtf8(p.serie)) == s.serie ? 1 : 0;
            QCOMPARE(qint64(db().list_ids(query).size()), in_list);
        }
    }

    // A wish's picture lies in the photo folder, so a backup holds it and a
    // restore puts it back where the wish names it.
    void backup_and_restore_carry_the_wishes_and_their_pictures()
    {
        // A backup works on the whole set of folders of an installation, so this test has its own
        // instead of the single file of db_.
        test::TempAppData fx;
        fx.create_folders();
        const AppPaths& paths = fx.paths();
        const QString chosen = fx.root() + "/gekozen.jpg";
        test::write_image(chosen, test::two_tone_image(60, 40), "JPEG");
        auto live = std::make_unique<Database>(paths.db_path, fx.clock);
        Wish w = wish("Molen", "Winterdorp", PRIORITY_HIGH, 45);
        // The chosen picture is copied and the wish gets the path of the copy. That copy lies in
        // the photo folder, which is what brings it into the backup.
        w.foto = copy_photo_to_storage(chosen, wish_photo_name(w.naam), paths.photos_dir, fx.clock);
        QVERIFY(lies_in_folder(w.foto, paths.photos_dir));
        const qint64 id = live->add_wish(w);
        // The bytes are kept in memory, because the file itself is removed before the restore.
        const QByteArray picture = test::read_file(w.foto);
        // Made while the database is still open, as it is when the program runs.
        const BackupResult backup = create_backup(paths, fx.clock.now());
        QVERIFY2(backup.ok(), qPrintable(backup.error));

        live->delete_wishes({id});
        // Both the wish and its picture are gone now, so what is found at the end can only come
        // from the backup.
        QVERIFY(QFile::remove(w.foto));
        // The restore replaces the database file, so the connection to it has to be closed first.
        live->close();
        const RestorePlan plan = plan_restore(backup.folder + "/velmora.db", paths);
        restore_files(plan, paths);
        live = std::make_unique<Database>(paths.db_path, fx.clock);
        const std::optional<Wish> back = live->get_wish(id);
        QVERIFY(back);
        // The path has to be the same as well as the bytes, since the wish finds its picture by
        // that path.
        QCOMPARE(back->foto, w.foto);
        QCOMPARE(test::read_file(back->foto), picture);
    }

    // A backup of an installation from before the wishlist is restored, and
    // gets the table at the next start.
    void backup_without_the_wishlist_is_restored()
    {
        test::TempAppData fx;
        fx.create_folders();
        const AppPaths& paths = fx.paths();
        // The database lives only for this statement and is closed when it ends, so the restore
        // can replace the file. Its wish must not be there afterwards.
        std::make_unique<Database>(paths.db_path, fx.clock)->add_wish(wish("Live wens"));
        const QString backup = paths.backup_dir + "/FVM_Backup_20200101_120000";
        QDir().mkpath(backup);
        // Writes the database in the backup folder with the older layout, which has no wishlist
        // table.
        run_on_file(backup + "/velmora.db",
                    {"CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, artikelnummer TEXT, naam TEXT NOT "
                     "NULL, categorie TEXT, serie TEXT, jaartal TEXT, aankoopdatum TEXT, aankoopprijs REAL DEFAULT 0, "
                     "verzekeringswaarde REAL DEFAULT 0, conditie TEXT, locatie TEXT, winkel TEXT, opmerkingen TEXT, "
                     "hoofdfoto TEXT, created_at TEXT, updated_at TEXT)",
                     "CREATE TABLE repairs (id INTEGER PRIMARY KEY AUTOINCREMENT, item_id INTEGER NOT NULL, datum "
                     "TEXT, probleem TEXT, oplossing TEXT, kosten REAL DEFAULT 0, created_at TEXT)",
                     "INSERT INTO items (naam, serie) VALUES ('Oude molen', 'Winterdorp')"});
        const RestorePlan plan = plan_restore(backup + "/velmora.db", paths);
        // The plan reads the backup before anything is replaced and finds its one piece. The
        // absence of a wishlist is no reason to refuse it.
        QCOMPARE(plan.items, 1);
        restore_files(plan, paths);
        // Opening the restored file adds the table; the restore itself only puts the files back.
        Database restored(paths.db_path, fx.clock);
        // Empty for two reasons: the older backup held no wishes, and "Live wens" went with the
        // file that was replaced.
        QVERIFY(restored.list_wishes().empty());
        // The piece from the backup counts in its series, so the overview works on the upgraded
        // file too.
        QCOMPARE(restored.series_overview().series.front().owned, 1);
    }
};

QTEST_MAIN(TestWishlist)
#include "test_wishlist.moc"
