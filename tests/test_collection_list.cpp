// The collection list's queries on small fixture databases: the sort orders,
// the filters and their counts, bulk edits and deletes that can be undone.
#include <functional>
#include <map>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include "core/store/database.h"
#include "core/store/list/sort_key.h"
#include "support/fakes.h"
#include "support/records.h"

using namespace fvm;

namespace {

// The values fill the question marks in order, and an empty QVariant is bound as SQL NULL. Failure
// ends the program, so a test never goes on with a fixture that was only partly written.
void run(Database& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db.conn());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// Fields without a case of their own fall through to "naam". A new sort test on another field
// needs its case here, or its values would overwrite the names that the expected order is checked
// by.
QString column_of(ListField field)
{
    switch (field) {
    case ListField::Artikelnummer:
        return QStringLiteral("artikelnummer");
    case ListField::Merk:
        return QStringLiteral("merk");
    case ListField::Status:
        return QStringLiteral("status");
    case ListField::Doosnummer:
        return QStringLiteral("doosnummer");
    case ListField::Uitgiftejaar:
        return QStringLiteral("uitgiftejaar");
    case ListField::Aankoopprijs:
        return QStringLiteral("aankoopprijs");
    case ListField::Verzekeringswaarde:
        return QStringLiteral("verzekeringswaarde");
    default:
        return QStringLiteral("naam");
    }
}

QStringList names(const ItemList& list)
{
    QStringList out;
    for (size_t r = 0; r < list.size(); ++r)
        out << list.text(r, ListField::Naam);
    return out;
}

// Every stored value of the rows, with its storage class, so that two
// snapshots are equal only when the rows are equal byte for byte.
QStringList snapshot(Database& db, const QString& table)
{
    QStringList parts;
    // Each column is asked for three times: its storage class, its value as an SQL literal and its
    // raw value. The reading loop below steps through the result in threes to match.
    for (const QString& c : db.column_names(table))
        parts << QStringLiteral("typeof(\"%1\"), quote(\"%1\"), \"%1\"").arg(c);
    QSqlQuery q(db.conn());
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY id").arg(parts.join(", "), table)))
        qFatal("%s", qPrintable(q.lastError().text()));
    QStringList rows;
    while (q.next()) {
        QStringList values;
        // One column gives for example "integer:12" for a number and "text:'12'" for the same
        // digits as text, which plain string values couldn't tell apart. A NULL becomes
        // "null:NULL" and an empty text "text:''".
        for (int i = 0; i < q.record().count(); i += 3) {
            const QVariant v = q.value(i + 2);
            // The double's own bits, beyond the digits quote() prints.
            const QString exact = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                                  : q.value(i + 1).toString();
            values << q.value(i).toString() + QLatin1Char(':') + exact;
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// SQLite keeps the highest id ever given to an AUTOINCREMENT table in sqlite_sequence. The result
// is -1 while the table has no entry there.
qint64 sequence_of(Database& db, const QString& table)
{
    QSqlQuery q(db.conn());
    q.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = '%1'").arg(table));
    return q.next() ? q.value(0).toLongLong() : -1;
}

// The filter value of a stored text, worked out here apart from the program:
// spaces trimmed, nothing left is "Onbekend".
QString group_of(const QVariant& stored)
{
    // Only the space character is removed, as SQLite's trim() does by default; QString::trimmed()
    // would take tabs and line ends too. "  Kerkjes " gives "Kerkjes", while NULL, "" and "   "
    // give "Onbekend", the same group as a stored "Onbekend".
    QString text = stored.isNull() ? QString() : stored.toString();
    while (text.startsWith(' '))
        text.remove(0, 1);
    while (text.endsWith(' '))
        text.chop(1);
    return text.isEmpty() ? QStringLiteral("Onbekend") : text;
}

// The columns are QVariants so that NULL and empty text stay distinct. A piece that leaves out its
// serie gets NULL there.
struct FixturePiece {
    QVariant categorie;
    QVariant status;
    QVariant opslaglocatie;
    QVariant locatie;
    const char* naam;
    QVariant serie = QVariant();
};

}  // namespace

class TestCollectionList : public QObject {
    Q_OBJECT

private:
    // One folder serves all tests, with a new file in it for each. The database is declared after
    // the folder and the clock, so it is destroyed before them.
    QTemporaryDir dir_;
    // The time stands still unless a test advances it, which lets the tests compare updated_at
    // with an exact text.
    test::FixedClock clock_;
    std::unique_ptr<Database> db_;
    int n_ = 0;

    Database& db() { return *db_; }

    // The filter fixture: categories with spaces, in two cases and missing;
    // statuses missing; locations only in the legacy twin; series likewise.
    std::vector<FixturePiece> filter_fixture() const
    {
        // Bound as SQL NULL, next to the "" and blank strings in the same columns: all three have
        // to end up as "Onbekend".
        const QVariant null;
        return {
            {"Kerkjes", "In collectie", "Zolder", "Zolder", "Kerk aan de dijk", "Winterdorp"},
            {"Kerkjes", "Te koop", "Zolder", "Zolder", "Kapel", " Winterdorp  "},
            {"  Kerkjes ", "Te koop", "", "Kelder", "Dorpskerk", "winterdorp"},
            {"kerkjes", "In opslag", null, "Kelder", "Kerk klein", "   "},
            {"Huizen", "In collectie", "Kelder", "Zolder", "Huis 2", "Alpendorp 2"},
            {"Huizen", null, "Kelder", "", "Huis 10", "Alpendorp 10"},
            {"Huizen", "", " Zolder", null, "Huis 1", ""},
            {"", "Verkocht", "", "", "Molen"},
            {null, "Verkocht", "Schuur", "Schuur", "Smederij"},
            {"   ", "In collectie", "Zolder", "", "Slee"},
            {"Onbekend", "In collectie", "Zolder", "", "Raadsel"},
        };
    }

    // Only the name goes through add_piece(). The other columns are written by plain SQL, so that
    // NULLs, blanks and the legacy locatie column are stored exactly as the fixture has them.
    void fill(const std::vector<FixturePiece>& pieces)
    {
        for (const FixturePiece& p : pieces) {
            const qint64 id = test::add_piece(db(), QString::fromUtf8(p.naam));
            run(db(),
                "UPDATE items SET categorie = ?, status = ?, opslaglocatie = ?, locatie = ?, serie = ? WHERE id = ?",
                {p.categorie, p.status, p.opslaglocatie, p.locatie, p.serie, id});
        }
    }

private Q_SLOTS:
    // Runs before every test and again before every data row. The counter gives each run a file
    // name of its own, so no rows, ids or triggers carry over.
    void init()
    {
        QVERIFY(dir_.isValid());
        db_ = std::make_unique<Database>(dir_.filePath(QStringLiteral("velmora-%1.db").arg(++n_)), clock_);
    }
    void cleanup() { db_.reset(); }

    void sort_orders_data()
    {
        // The field travels as an int and is cast back to a ListField in the test.
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("pieces");  // "naam|value"; NULL is SQL NULL, "jaartal:" the legacy twin
        QTest::addColumn<QStringList>("expected");
        const auto f = [](ListField field) { return int(field); };
        // Digits are compared as whole numbers, so 10 comes after 3; character by character "Huis
        // 10" would come before "Huis 2". The lower case of "huis 3" has no influence.
        QTest::newRow("names with numbers sort by their value")
            << f(ListField::Naam) << false << QStringList{"Huis 10|", "Huis 2|", "Huis 1|", "huis 3|"}
            << QStringList{"Huis 1", "Huis 2", "huis 3", "Huis 10"};
        // With accents and case set aside, the order is decided by the letters: "eco", "ecu",
        // "ei", "el".
        QTest::newRow("names ignore case and accents")
            << f(ListField::Naam) << false << QStringList{"Zolderhuis|", "école|", "Ecurie|", "eiland|", "Élan|"}
            << QStringList{"école", "Ecurie", "eiland", "Élan", "Zolderhuis"};
        QTest::newRow("names the other way round keep numbers whole")
            << f(ListField::Naam) << true << QStringList{"Huis 2|", "Huis 10|", "Huis 1|"}
            << QStringList{"Huis 10", "Huis 2", "Huis 1"};
        // The leading numbers decide first, 12 before 400123 before 4001234, and then 9 before 10
        // within the two that start with 12NC.
        QTest::newRow("12NC numbers in natural order")
            << f(ListField::Artikelnummer) << false << QStringList{"A|4001234", "B|400123", "C|12NC-10", "D|12NC-9"}
            << QStringList{"D", "C", "B", "A"};
        QTest::newRow("box numbers with a letter in natural order")
            << f(ListField::Doosnummer) << false << QStringList{"A|D10", "B|D9", "C|d1", "D|D100"}
            << QStringList{"C", "B", "A", "D"};
        QTest::newRow("empty values last going up")
            << f(ListField::Merk) << false << QStringList{"A|", "B|Winterhof", "C|NULL", "D|  ", "E|Dorpslicht"}
            << QStringList{"E", "B", "A", "C", "D"};
        // Going down turns the filled values round, but the empty ones stay at the end. Empty
        // text, NULL and blanks count as equal there, so A, C and D follow by name in both
        // directions.
        QTest::newRow("empty values last going down")
            << f(ListField::Merk) << true << QStringList{"A|", "B|Winterhof", "C|NULL", "D|  ", "E|Dorpslicht"}
            << QStringList{"B", "E", "A", "C", "D"};
        // As text, 100 would come before 20 and 1000000 before 3.5.
        QTest::newRow("amounts as numbers")
            << f(ListField::Aankoopprijs) << false << QStringList{"A|100", "B|20", "C|3.5", "D|-4", "E|1000000"}
            << QStringList{"D", "C", "B", "A", "E"};
        // A has NULL and C has 0, so they are equal and follow each other by name. Unlike text
        // fields, amounts don't put NULL in a group of its own.
        QTest::newRow("amounts going down, NULL counted as 0 as the list shows it")
            << f(ListField::Verzekeringswaarde) << true << QStringList{"A|NULL", "B|12.5", "C|0", "D|250"}
            << QStringList{"D", "B", "A", "C"};
        QTest::newRow("equal values keep the order by name")
            << f(ListField::Status) << false << QStringList{"C|Te koop", "A|Te koop", "B|In opslag"}
            << QStringList{"B", "A", "C"};
        // Only the status is turned round. Within "Te koop" A still comes before C, so the order
        // by name must not be reversed along with it.
        QTest::newRow("equal values keep the order by name going down too")
            << f(ListField::Status) << true << QStringList{"C|Te koop", "A|Te koop", "B|In opslag"}
            << QStringList{"A", "C", "B"};
        // B has its year in jaartal alone; 1999 comes before 2005 and 2010 only if the sort reads
        // that column when uitgiftejaar is NULL.
        QTest::newRow("a year only in the legacy twin sorts as the list shows it")
            << f(ListField::Uitgiftejaar) << false << QStringList{"A|2010", "B|jaartal:1999", "C|2005"}
            << QStringList{"B", "C", "A"};
    }
    void sort_orders()
    {
        QFETCH(int, field);
        QFETCH(bool, descending);
        QFETCH(QStringList, pieces);
        QFETCH(QStringList, expected);
        const auto sort_field = static_cast<ListField>(field);
        for (const QString& piece : pieces) {
            // The part before the first bar is the name and everything after it the value.
            const QString naam = piece.section('|', 0, 0);
            const QString value = piece.section('|', 1);
            const qint64 id = test::add_piece(db(), naam);
            // When sorting by name, the name is itself the value under test and add_piece() has
            // stored it already.
            if (sort_field == ListField::Naam)
                continue;
            // Amounts are stored as numbers, other values as text, and the word NULL becomes a
            // real NULL. A price stored as text would test a different order.
            QVariant stored = value;
            if (value == "NULL")
                stored = QVariant();
            else if (is_amount_field(sort_field))
                stored = value.toDouble();
            QString column = column_of(sort_field);
            // The year goes into jaartal with uitgiftejaar cleared, as the prefix of 8 characters
            // asks: "jaartal:1999" leaves "1999".
            if (value.startsWith("jaartal:")) {
                run(db(), "UPDATE items SET uitgiftejaar = NULL WHERE id = ?", {id});
                column = "jaartal";
                stored = value.mid(8);
            }
            // A column name can't be a bound parameter, so it is put into the statement; the value
            // and the id are bound.
            run(db(), QStringLiteral("UPDATE items SET %1 = ? WHERE id = ?").arg(column), {stored, id});
        }
        ListQuery query;
        query.sort = ListSort{sort_field, descending};
        QCOMPARE(names(test::whole_list(db(), query)), expected);
        // Read in windows of two rows, and as ids, the list comes in the same order.
        QStringList windowed;
        // Five pieces are read as offsets 0, 2 and 4, the last window holding one. If equal values
        // had no fixed order, a piece could appear in two windows or in none.
        for (qint64 offset = 0; offset < expected.size(); offset += 2)
            windowed << names(db().list_window(query, offset, 2));
        QCOMPARE(windowed, expected);
        // list_rows() has to return the rows in the order of the ids it is handed, not in that of
        // the table.
        const std::vector<qint64> ids = db().list_ids(query);
        QCOMPARE(names(db().list_rows(ids.data(), ids.size())), expected);
    }

    void without_a_sort_the_list_keeps_the_search_order()
    {
        // Two of the names differ in case alone and one starts with an accented letter, where two
        // ways of ordering would soonest part. All share one merk, so the search for "winterhof"
        // finds the pieces by another column than the name.
        for (const char* naam : {"Huis 10", "huis 2", "Huis 1", "Bakkerij", "bakkerij", "Élan", "Zon"})
            test::add_piece(db(), QString::fromUtf8(naam), {{"merk", "Winterhof"}});
        for (const QString& search : {QString(), QStringLiteral("huis"), QStringLiteral("winterhof")}) {
            ListQuery query;
            query.search = search;
            // The expected order comes from search_items() itself: what is checked is that the two
            // queries agree, not one particular order.
            QStringList expected;
            for (const Row& row : db().search_items(search))
                expected << row_text(row, "naam");
            QCOMPARE(names(test::whole_list(db(), query)), expected);
        }
    }

    void blank_text_has_no_sort_key()
    {
        // Blank text gives no key at all instead of an empty one, which lets a sort recognise
        // missing values and put them last.
        QVERIFY(!natural_sort_key(""));
        QVERIFY(!natural_sort_key(" \t "));
        // Outer blanks go, a run of blanks within the text counts as one, and case is ignored.
        QCOMPARE(natural_sort_key("  Huis  2 "), natural_sort_key("huis 2"));
        // Case folding turns ß into ss, so this takes more than lowercasing letter by letter. In
        // the next line leading zeros fall away, which makes 007 equal to 7.
        QCOMPARE(natural_sort_key("Straße"), natural_sort_key("STRASSE"));
        QCOMPARE(natural_sort_key("Huis 007"), natural_sort_key("Huis 7"));
        // Control characters count as blanks: no key holds a zero byte.
        QCOMPARE(natural_sort_key(std::string_view("Huis\0\x01 2", 8)), natural_sort_key("Huis 2"));
        QVERIFY(!natural_sort_key(std::string_view("\0\t\x7f", 3)));
    }

    void filter_counts_match_an_independent_count()
    {
        const std::vector<FixturePiece> fixture = filter_fixture();
        fill(fixture);
        // Counted here from the fixture itself.
        std::array<std::map<QString, qint64>, FILTER_FIELD_COUNT> expected;
        // The indexes 0 to 3 stand for categorie, status, opslaglocatie and serie. They have to
        // follow the order of FilterField, since the loop below casts its index to that type.
        for (const FixturePiece& p : fixture) {
            ++expected[0][group_of(p.categorie)];
            ++expected[1][group_of(p.status)];
            // Only NULL or empty text makes the legacy locatie count. Dorpskerk has "" and
            // "Kelder", so it belongs to Kelder; Huis 2 has "Kelder" and "Zolder", and the first
            // one wins.
            const bool has_location = !p.opslaglocatie.isNull() && !p.opslaglocatie.toString().isEmpty();
            ++expected[2][group_of(has_location ? p.opslaglocatie : p.locatie)];
            ++expected[3][group_of(p.serie)];
        }
        // The three are Kerk aan de dijk, Kapel and Dorpskerk, the last after trimming; "kerkjes"
        // in lower case is a value of its own. The four without a category are "", NULL, "   " and
        // a literal "Onbekend". These two checks guard the test's own counting.
        QCOMPARE(expected[0].at("Kerkjes"), qint64(3));
        QCOMPARE(expected[0].at("Onbekend"), qint64(4));

        const FilterOptions options = db().filter_options();
        QCOMPARE(options.total, qint64(fixture.size()));
        for (int f = 0; f < FILTER_FIELD_COUNT; ++f) {
            const auto field = static_cast<FilterField>(f);
            std::map<QString, qint64> offered;
            QStringList order;
            for (const FilterValue& v : options.of(field)) {
                offered[v.value] = v.count;
                order << v.value;
            }
            QCOMPARE(offered, expected[size_t(f)]);
            // The values must be offered in natural order, so "Alpendorp 2" comes before
            // "Alpendorp 10", and "Onbekend" takes its place among the others by its letters.
            QStringList sorted = order;
            std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
                return natural_sort_key(a.toStdString()) < natural_sort_key(b.toStdString());
            });
            QCOMPARE(order, sorted);
            // Each value lists exactly the pieces it counts.
            for (const auto& [value, count] : expected[size_t(f)]) {
                ListQuery query;
                query.filter(field) = value;
                QCOMPARE(qint64(db().list_ids(query).size()), count);
                QCOMPARE(qint64(test::whole_list(db(), query).size()), count);
            }
        }
    }

    // The quick count, taken from the kept counts where they give it, is the
    // number of pieces the list holds, for every combination of filters.
    void quick_count_is_the_exact_count_for_every_combination_of_filters()
    {
        fill(filter_fixture());
        const FilterOptions options = db().filter_options();
        // Per filter field: no filter, each value that occurs, and one that doesn't.
        std::array<std::vector<std::optional<QString>>, FILTER_FIELD_COUNT> choices;
        for (int f = 0; f < FILTER_FIELD_COUNT; ++f) {
            choices[size_t(f)].push_back(std::nullopt);
            for (const FilterValue& v : options.of(static_cast<FilterField>(f)))
                choices[size_t(f)].push_back(v.value);
            // A value that no piece has: if the quick count answers for it, the answer must be 0
            // and not a missing entry passed off as something else.
            choices[size_t(f)].push_back(QStringLiteral("Nergens"));
        }
        int answered = 0;
        ListQuery query;
        // A std::function, because the lambda calls itself. Each level sets the filter of one
        // field and goes on to the next; past the last field the query is one complete
        // combination. The fixture gives 6, 7, 6 and 7 choices, so 1764 combinations.
        std::function<void(int)> each = [&](int f) {
            if (f == FILTER_FIELD_COUNT) {
                const std::optional<qint64> quick = db().quick_count_list_items(query);
                // No answer is allowed, as not every combination can be read from kept counts. The
                // number of answers is checked at the end, so a quick count that never answers
                // doesn't pass.
                if (!quick)
                    return;
                ++answered;
                // A failed QCOMPARE returns from the lambda only, so the walk goes on through the
                // other combinations while the test is already marked as failed.
                QCOMPARE(*quick, qint64(db().list_ids(query).size()));
                return;
            }
            for (const std::optional<QString>& choice : choices[size_t(f)]) {
                query.filters[size_t(f)] = choice;
                each(f + 1);
            }
            query.filters[size_t(f)].reset();
        };
        each(0);
        // At least the whole list and every single filter are counted quickly.
        int single = 1;
        for (const auto& field_choices : choices)
            single += int(field_choices.size()) - 1;
        QVERIFY2(answered >= single, qPrintable(QString::number(answered)));
    }

    // A file from before the series filter has the other triggers and counts:
    // the start counts every field afresh, and from then on the triggers keep them.
    void kept_series_counts_come_to_a_file_without_them()
    {
        fill(filter_fixture());
        // Takes away the series triggers and the counts they kept, leaving the pieces themselves
        // as they were.
        for (const char* sql : {"DROP TRIGGER item_filter_counts_serie_insert",
                                "DROP TRIGGER item_filter_counts_serie_delete", "DROP TRIGGER item_filter_counts_serie",
                                "DELETE FROM item_filter_counts WHERE field = 'serie'"})
            run(db(), QString::fromLatin1(sql));
        // The path is read first because the object that knows it is destroyed next. The file is
        // closed before it is opened again, so the second Database does its work at the start on a
        // file nobody else holds.
        const QString path = db().db_path();
        db_.reset();
        db_ = std::make_unique<Database>(path, clock_);
        const auto serie_counts = [this] {
            QStringList counts;
            const FilterOptions options = db().filter_options();
            for (const FilterValue& v : options.of(FilterField::Serie))
                counts << QStringLiteral("%1 (%2)").arg(v.value).arg(v.count);
            return counts;
        };
        // The six without a series are the one with blanks, the one with "" and the four that
        // leave it out. " Winterdorp  " is trimmed and joins "Winterdorp", but "winterdorp" stays
        // apart.
        QCOMPARE(serie_counts(), (QStringList{"Alpendorp 2 (1)", "Alpendorp 10 (1)", "Onbekend (6)", "Winterdorp (2)",
                                              "winterdorp (1)"}));
        // An update, an insert and a delete follow, one for each kind of trigger. "Alpendorp 10"
        // drops to zero and must vanish from the values, not stay behind with a count of 0.
        run(db(), "UPDATE items SET serie = 'Alpendorp 2' WHERE serie = 'Alpendorp 10'");
        test::add_piece(db(), "Nieuw", {{"serie", "Bergdorp"}});
        db().delete_items({db().list_ids(ListQuery{}).front()});  // "Dorpskerk", the one of winterdorp
        QCOMPARE(serie_counts(), (QStringList{"Alpendorp 2 (2)", "Bergdorp (1)", "Onbekend (6)", "Winterdorp (2)"}));
    }

    void filters_combine_with_each_other_and_the_search()
    {
        fill(filter_fixture());
        ListQuery query;
        query.filter(FilterField::Categorie) = QStringLiteral("Kerkjes");
        query.filter(FilterField::Opslaglocatie) = QStringLiteral("Kelder");
        // Dorpskerk is in Kelder through its legacy column only. Kerk klein is there too, but its
        // category is "kerkjes" and a filter tells upper from lower case.
        QCOMPARE(names(test::whole_list(db(), query)), QStringList{"Dorpskerk"});
        query.filter(FilterField::Opslaglocatie).reset();
        query.search = QStringLiteral("kerk");
        query.sort = ListSort{ListField::Naam, true};
        // The search also finds the word in the category.
        QCOMPARE(names(test::whole_list(db(), query)), (QStringList{"Kerk aan de dijk", "Kapel", "Dorpskerk"}));
        QCOMPARE(qint64(db().list_ids(query).size()), qint64(3));
        // None of the three Kerkjes lacks a status, so the filters together leave nothing, and
        // that is an empty list, not an error.
        query.filter(FilterField::Status) = QStringLiteral("Onbekend");
        QCOMPARE(names(test::whole_list(db(), query)), QStringList{});
        // The search has to go first, since none of the houses contains "kerk". The sort by name
        // going down is still set, which puts Huis 10 before Huis 1; one has NULL as status and
        // the other "".
        query.search.clear();
        query.filter(FilterField::Categorie) = QStringLiteral("Huizen");
        QCOMPARE(names(test::whole_list(db(), query)), (QStringList{"Huis 10", "Huis 1"}));
    }

    void filter_values_are_values_not_patterns_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("single quote") << "Kerk's";
        QTest::newRow("percent sign") << "100%";
        QTest::newRow("underscore") << "a_b";
        QTest::newRow("double quotes") << "\"x\"";
        QTest::newRow("a statement") << "'; DROP TABLE items; --";
        QTest::newRow("only a percent sign") << "%";
    }
    void filter_values_are_values_not_patterns()
    {
        QFETCH(QString, value);
        // Several values have a neighbour that a LIKE pattern would match as well: "a_b" also
        // matches "aXb", "100%" also "100x", and "%" matches everything. Each piece carries its
        // category as its name, so the result can be compared directly.
        for (const char* categorie : {"Kerk's", "Kerk", "100%", "100x", "a_b", "aXb", "\"x\"", "x",
                                      "'; DROP TABLE items; --", "%"})
            test::add_piece(db(), QString::fromUtf8(categorie), {{"categorie", QString::fromUtf8(categorie)}});
        const FilterOptions options = db().filter_options();
        const auto offered = std::find_if(options.of(FilterField::Categorie).begin(),
                                          options.of(FilterField::Categorie).end(),
                                          [&](const FilterValue& v) { return v.value == value; });
        QVERIFY(offered != options.of(FilterField::Categorie).end());
        QCOMPARE(offered->count, qint64(1));
        ListQuery query;
        query.filter(FilterField::Categorie) = value;
        QCOMPARE(names(test::whole_list(db(), query)), QStringList{value});
        // With a search text of the same signs as well.
        query.search = value;
        // The filter already leaves one piece, so this shows that the search doesn't lose it by
        // reading its signs as a pattern or a quote.
        QCOMPARE(names(test::whole_list(db(), query)), QStringList{value});
        // Ten pieces went in and ten are left, so the value that holds a DROP TABLE was handled as
        // text.
        QCOMPARE(db().count_items(), 10);
    }

    void bulk_edit_sets_only_the_fields_given()
    {
        const qint64 a = test::add_piece(db(), "Kerk", {{"status", "In collectie"}, {"baknummer", "B1"},
                                                        {"opslaglocatie", "Kelder"}, {"categorie", "Kerkjes"}});
        const qint64 b = test::add_piece(db(), "Molen", {{"status", "Te koop"}, {"baknummer", "B2"}});
        const qint64 untouched = test::add_piece(db(), "Slee", {{"status", "In opslag"}});
        // Gives the second piece an old value in the legacy column. Setting opslaglocatie must
        // replace it too, or the two columns would disagree.
        run(db(), "UPDATE items SET locatie = 'Oud' WHERE id = ?", {b});
        const QStringList before = snapshot(db(), "items");
        // One hour on, so that updated_at can only be 11:15:30 if the edit itself wrote it; the
        // clock started at 10:15:30.
        clock_.advance(3600);
        BulkEdit edit;
        edit.set(QStringLiteral("status"), QStringLiteral("Verkocht"));
        edit.set(QStringLiteral("opslaglocatie"), QStringLiteral("Zolder 'achter'"));
        QCOMPARE(db().update_items({a, b}, edit), qint64(2));
        for (const qint64 id : {a, b}) {
            const OptionalRow row = db().get_item(id);
            QCOMPARE(row_text(*row, "status"), QString("Verkocht"));
            QCOMPARE(row_text(*row, "opslaglocatie"), QString("Zolder 'achter'"));
            QCOMPARE(row_text(*row, "locatie"), QString("Zolder 'achter'"));
            QCOMPARE(row_text(*row, "updated_at"), QString("2025-12-15 11:15:30"));
        }
        QCOMPARE(row_text(*db().get_item(a), "baknummer"), QString("B1"));
        QCOMPARE(row_text(*db().get_item(a), "categorie"), QString("Kerkjes"));
        QCOMPARE(row_text(*db().get_item(b), "baknummer"), QString("B2"));
        // Snapshots are ordered by id, so index 2 is the third piece added. Its whole row is
        // compared, updated_at included.
        QCOMPARE(snapshot(db(), "items").at(2), before.at(2));  // the piece not selected
        Q_UNUSED(untouched);
        // An edit without fields and an edit without pieces both do nothing and report 0 instead
        // of failing.
        QCOMPARE(db().update_items({a, b}, BulkEdit{}), qint64(0));
        QCOMPARE(db().update_items({}, edit), qint64(0));
    }

    void bulk_edit_changes_nothing_when_a_write_fails()
    {
        std::vector<qint64> ids;
        for (int i = 0; i < 5; ++i)
            ids.push_back(test::add_piece(db(), QStringLiteral("Stuk %1").arg(i), {{"status", "In collectie"}}));
        // The fourth piece's row can't be written, after three others already were.
        run(db(), QStringLiteral("CREATE TRIGGER full_disk BEFORE UPDATE ON items WHEN OLD.id = %1 "
                                 "BEGIN SELECT RAISE(ABORT, 'schijf vol'); END")
                      .arg(ids[3]));
        const QStringList before = snapshot(db(), "items");
        BulkEdit edit;
        edit.set(QStringLiteral("status"), QStringLiteral("Te koop"));
        edit.set(QStringLiteral("doosnummer"), QStringLiteral("D7"));
        // Caught by hand because the text of the error is checked as well: it must pass on the
        // reason that the database gave.
        try {
            db().update_items(ids, edit);
            QFAIL("the edit should fail");
        } catch (const DatabaseError& e) {
            QVERIFY(e.text().contains("schijf vol"));
        }
        QCOMPARE(snapshot(db(), "items"), before);
        // The connection is usable again: no transaction was left open.
        run(db(), "DROP TRIGGER full_disk");
        QCOMPARE(db().update_items(ids, edit), qint64(5));
    }

    void undo_puts_deleted_pieces_back_byte_identical()
    {
        const qint64 keep = test::add_piece(db(), "Blijft");
        // Values that are easily damaged on the way through text: 0.1 + 0.2 is 0.30000000000000004
        // and would come back as 0.3 from 15 digits. The remarks add a line break and characters
        // outside ASCII.
        const qint64 a = test::add_piece(db(), "Kerk", {{"aankoopprijs", 0.1 + 0.2}, {"verzekeringswaarde", 1e16},
                                                        {"opmerkingen", "Regel 1\nRegel 2 — ✓"}});
        const qint64 b = test::add_piece(db(), "Molen 'De Hoop'");
        // Values an older installation or another tool may have left.
        run(db(), "UPDATE items SET merk = X'00FF41', serie = NULL, winst = 'twaalf', baknummer = '' WHERE id = ?",
            {a});
        // Gives repairs 1 and 2 to a, 3 to b and 4 to the piece that stays. The next statement
        // damages number 2, so that a's second repair holds a blob and a NULL.
        for (const qint64 id : {a, a, b, keep})
            db().add_repair(test::repair_record(id, "01-02-2024", "Barst", 12.5));
        run(db(), "UPDATE repairs SET notities = X'DEAD', kosten = NULL WHERE id = 2");
        const QStringList items_before = snapshot(db(), "items");
        const QStringList repairs_before = snapshot(db(), "repairs");
        // Putting rows back must leave the id counters where they were, neither lowered by the
        // delete nor raised by the undo.
        const qint64 items_sequence = sequence_of(db(), "items");
        const qint64 repairs_sequence = sequence_of(db(), "repairs");

        db().delete_items({a, b});
        QCOMPARE(db().count_items(), 1);
        QCOMPARE(db().count_repairs(), 1);
        const std::optional<DeletedItems> deleted = db().deleted_items();
        QVERIFY(deleted);
        QCOMPARE(deleted->count, qint64(2));

        // Returns the ids of the restored pieces, which are the ids they had before.
        QCOMPARE(db().undo_delete(), (std::vector<qint64>{a, b}));
        QCOMPARE(snapshot(db(), "items"), items_before);
        QCOMPARE(snapshot(db(), "repairs"), repairs_before);
        QCOMPARE(sequence_of(db(), "items"), items_sequence);
        QCOMPARE(sequence_of(db(), "repairs"), repairs_sequence);
        QVERIFY(!db().deleted_items());
        // An undo uses up the offer; asking again throws and doesn't quietly do nothing.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db().undo_delete());
        // Numbers are still never given twice.
        QCOMPARE(test::add_piece(db(), "Nieuw"), b + 1);
    }

    void only_the_last_delete_can_be_undone()
    {
        const qint64 a = test::add_piece(db(), "Kerk");
        const qint64 b = test::add_piece(db(), "Molen");
        const qint64 c = test::add_piece(db(), "Slee");
        // Belongs to the piece that is never deleted, so it still exists when the last step of
        // this test removes it.
        const qint64 repair_of_c = db().add_repair(test::repair_record(c));
        db().delete_item(a);
        QCOMPARE(db().deleted_items()->naam, QString("Kerk"));
        // A delete of a piece that is gone already deletes nothing and keeps the offer.
        db().delete_item(a);
        QCOMPARE(db().deleted_items()->naam, QString("Kerk"));
        db().delete_item(b);
        QCOMPARE(db().deleted_items()->naam, QString("Molen"));
        QCOMPARE(db().deleted_items()->count, qint64(1));
        // Brings back Molen only. Kerk's delete was replaced by the later one and stays final.
        db().undo_delete();
        QVERIFY(db().get_item(b));
        QVERIFY(!db().get_item(a));
        // Deleting a repair is something else deleted: the offer goes.
        db().delete_item(b);
        db().delete_repair(repair_of_c);
        QVERIFY(!db().deleted_items());
    }

    void a_failed_delete_keeps_the_offer_of_the_one_before()
    {
        const qint64 a = test::add_piece(db(), "Kerk");
        const qint64 b = test::add_piece(db(), "Molen");
        db().delete_item(a);
        // Made after the first delete and aimed at b alone, so the offer for Kerk already exists
        // when the second delete fails.
        run(db(), QStringLiteral("CREATE TRIGGER locked BEFORE DELETE ON items WHEN OLD.id = %1 "
                                 "BEGIN SELECT RAISE(ABORT, 'vergrendeld'); END")
                      .arg(b));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db().delete_item(b));
        QVERIFY(db().get_item(b));
        // The failed delete must not have cleared or replaced the stored offer, so recording the
        // new one has to be undone together with the delete itself.
        QCOMPARE(db().deleted_items()->naam, QString("Kerk"));
        db().undo_delete();
        QVERIFY(db().get_item(a));
    }

    void an_undo_that_cannot_be_done_changes_nothing()
    {
        const qint64 a = test::add_piece(db(), "Kerk");
        db().add_repair(test::repair_record(a));
        db().delete_item(a);
        // Something took the piece's number meanwhile.
        run(db(), "INSERT INTO items (id, naam) VALUES (?, 'Indringer')", {a});
        const QStringList items_before = snapshot(db(), "items");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db().undo_delete());
        QCOMPARE(snapshot(db(), "items"), items_before);
        // The repair must not come back without its piece, where it would attach itself to the
        // intruder that now has the same id.
        QCOMPARE(db().count_repairs(), 0);
        // The offer outlives the failure. Once the obstacle is gone the same undo succeeds, and it
        // restores Kerk, not the intruder just removed by plain SQL.
        QVERIFY(db().deleted_items());
        run(db(), "DELETE FROM items WHERE id = ?", {a});
        db().undo_delete();
        QCOMPARE(row_text(*db().get_item(a), "naam"), QString("Kerk"));
        QCOMPARE(db().count_repairs(), 1);
    }
};

// These tests use no widgets, so a QCoreApplication is enough and no display platform is needed.
QTEST_GUILESS_MAIN(TestCollectionList)
#include "test_collection_list.moc"
