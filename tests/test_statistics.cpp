// Collection statistics on small fixture databases.
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "core/store/database.h"
#include "support/fakes.h"
#include "support/records.h"

using namespace fvm;

namespace {

// Inserts a row with exactly the given columns; everything else stays as the
// schema leaves it (NULL or its default), like rows of older installations.
qint64 insert(Database& db, const QVariantMap& values)
{
    QStringList columns;
    QStringList marks;
    for (auto it = values.begin(); it != values.end(); ++it) {
        columns << it.key();
        marks << "?";
    }
    QSqlQuery q(db.conn());
    if (!q.prepare(QStringLiteral("INSERT INTO items (%1) VALUES (%2)").arg(columns.join(", "), marks.join(", "))))
        qFatal("prepare");
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("insert");
    return q.lastInsertId().toLongLong();
}

qint64 piece(Database& db, const QString& naam, const QVariantMap& more = {})
{
    QVariantMap v = more;
    v.insert("naam", naam);
    return insert(db, v);
}

qint64 add_repair(Database& db, qint64 item_id, const QString& datum)
{
    return db.add_repair(RepairData{{"item_id", item_id}, {"datum", datum}, {"probleem", ""},
                                    {"oplossing", ""}, {"kosten", 0.0}, {"foto_voor", ""},
                                    {"foto_na", ""}, {"uitvoerder", ""}, {"notities", ""}});
}

const QVariant null_value = QVariant(QMetaType::fromType<double>());

}  // namespace

class TestStatistics : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    test::FixedClock clock_;
    std::unique_ptr<Database> db_;
    int counter_ = 0;
    Database& db() { return *db_; }

private Q_SLOTS:
    void init() { db_ = std::make_unique<Database>(dir_.filePath(QString("s%1.db").arg(++counter_)), clock_); }
    void cleanup() { db_.reset(); }

    void empty_database()
    {
        QCOMPARE(db().count_items(), 0);
        QCOMPARE(db().count_repairs(), 0);
        QCOMPARE(db().total_purchase_value(), 0.0);
        QCOMPARE(db().total_insurance_value(), 0.0);
        QCOMPARE(db().total_sales_value(), 0.0);
        QCOMPARE(db().total_profit_value(), 0.0);
        QVERIFY(db().recent_items().empty());
        QVERIFY(!db().top_insurance_item());
        QVERIFY(!db().newest_item());
        QVERIFY(!db().latest_repair());
        QVERIFY(db().category_counts().empty());
    }

    void totals_leave_out_null()
    {
        piece(db(), "A", {{"aankoopprijs", 10.25}, {"verzekeringswaarde", 100.0}});
        piece(db(), "B", {{"aankoopprijs", null_value}, {"verzekeringswaarde", null_value}});
        piece(db(), "C", {{"aankoopprijs", 5.0}, {"verzekeringswaarde", 0.5}});
        QCOMPARE(db().count_items(), 3);
        QCOMPARE(db().total_purchase_value(), 15.25);
        QCOMPARE(db().total_insurance_value(), 100.5);
    }

    void sold_rules_data()
    {
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<QVariant>("verkoopstatus");
        QTest::addColumn<bool>("sold");
        QTest::newRow("status Verkocht, sale status not") << QVariant("Verkocht") << QVariant("Niet verkocht") << true;
        QTest::newRow("sale status Verkocht") << QVariant("In collectie") << QVariant("Verkocht") << true;
        QTest::newRow("sale status Verkocht, status NULL") << QVariant(QString()) << QVariant("Verkocht") << true;
        QTest::newRow("status Verkocht, sale status NULL") << QVariant("Verkocht") << QVariant(QString()) << true;
        QTest::newRow("lower case is not sold") << QVariant("In collectie") << QVariant("verkocht") << false;
        QTest::newRow("upper case is not sold") << QVariant("VERKOCHT") << QVariant("Te koop") << false;
        QTest::newRow("blank around is not sold") << QVariant(" Verkocht") << QVariant("Verkocht ") << false;
        QTest::newRow("both NULL") << QVariant(QString()) << QVariant(QString()) << false;
    }
    void sold_rules()
    {
        QFETCH(QVariant, status);
        QFETCH(QVariant, verkoopstatus);
        QFETCH(bool, sold);
        piece(db(), "Stuk", {{"status", status}, {"verkoopstatus", verkoopstatus}, {"aankoopprijs", 10.0},
                             {"verkoopprijs", 25.0}, {"winst", 999.0}});
        piece(db(), "Niet verkocht", {{"aankoopprijs", 1.0}, {"verkoopprijs", 7.0}});
        QCOMPARE(db().total_sales_value(), sold ? 25.0 : 0.0);
        QCOMPARE(db().total_profit_value(), sold ? 15.0 : 0.0);
    }

    void sales_and_profit()
    {
        piece(db(), "A", {{"verkoopstatus", "Verkocht"}, {"aankoopprijs", 10.0}, {"verkoopprijs", 15.0}});
        piece(db(), "B", {{"status", "Verkocht"}, {"aankoopprijs", 20.0}, {"verkoopprijs", 18.0}});
        QCOMPARE(db().total_sales_value(), 33.0);
        QCOMPARE(db().total_profit_value(), 3.0);
        // A sold piece without a purchase price adds its sale but no profit.
        piece(db(), "C", {{"status", "Verkocht"}, {"aankoopprijs", null_value}, {"verkoopprijs", 50.0}});
        QCOMPARE(db().total_sales_value(), 83.0);
        QCOMPARE(db().total_profit_value(), 3.0);
    }

    void category_counts_data()
    {
        QTest::addColumn<QVariantList>("categories");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<qint64>>("counts");
        QTest::newRow("trimmed names and Onbekend")
            << QVariantList{"Huizen", "Huizen", "Huizen", "  Huizen ", "", "", QVariant(QString())}
            << QStringList{"Huizen", "Onbekend"} << QList<qint64>{4, 3};
        QTest::newRow("letter case makes two groups; typed Onbekend joins")
            << QVariantList{"huizen", "Huizen", "Onbekend", "   ", "Huizen"}
            << QStringList{"Huizen", "Onbekend", "huizen"} << QList<qint64>{2, 2, 1};
        QTest::newRow("only space characters are trimmed")
            << QVariantList{"\tKerken", "Kerken"} << QStringList{"\tKerken", "Kerken"} << QList<qint64>{1, 1};
        QTest::newRow("eight categories give the first six ignoring case")
            << QVariantList{"Treinen", "beelden", "Molens", "Dieren", "accessoires", "kerken", "Figuren", "Huizen"}
            << QStringList{"accessoires", "beelden", "Dieren", "Figuren", "Huizen", "kerken"}
            << QList<qint64>{1, 1, 1, 1, 1, 1};
        QTest::newRow("larger groups first")
            << QVariantList{"b", "B", "a", "c", "c", "c", "B"} << QStringList{"c", "B", "a", "b"}
            << QList<qint64>{3, 2, 1, 1};
    }
    void category_counts()
    {
        QFETCH(QVariantList, categories);
        QFETCH(QStringList, names);
        QFETCH(QList<qint64>, counts);
        for (const QVariant& c : categories)
            piece(db(), "Stuk", {{"categorie", c}});
        QStringList got_names;
        QList<qint64> got_counts;
        for (const CategoryCount& c : db().category_counts()) {
            got_names << c.categorie;
            got_counts << c.aantal;
        }
        QCOMPARE(got_names, names);
        QCOMPARE(got_counts, counts);
    }

    void top_insurance_item_data()
    {
        QTest::addColumn<QVariantList>("insured");
        QTest::addColumn<QVariantList>("purchase");
        QTest::addColumn<int>("winner");
        QTest::newRow("highest insured value") << QVariantList{100.0, 300.0, 200.0} << QVariantList{900.0, 1.0, 5.0} << 1;
        QTest::newRow("all insured 0: highest purchase") << QVariantList{0.0, 0.0, 0.0} << QVariantList{5.0, 1250.0, 7.0} << 1;
        QTest::newRow("NULL insured ranks below 0")
            << QVariantList{null_value, 0.0} << QVariantList{5000.0, 1.0} << 1;
        QTest::newRow("NULL purchase ranks below a number")
            << QVariantList{50.0, 50.0} << QVariantList{null_value, 0.0} << 1;
        QTest::newRow("negative below zero") << QVariantList{-5.0, 0.0} << QVariantList{10.0, 0.0} << 1;
    }
    void top_insurance_item()
    {
        QFETCH(QVariantList, insured);
        QFETCH(QVariantList, purchase);
        QFETCH(int, winner);
        QList<qint64> ids;
        for (int i = 0; i < insured.size(); ++i)
            ids << piece(db(), QString("Stuk %1").arg(i), {{"verzekeringswaarde", insured[i]}, {"aankoopprijs", purchase[i]}});
        QCOMPARE(db().top_insurance_item()->value("id").toLongLong(), ids[winner]);
    }

    void recent_and_newest_by_id()
    {
        QList<qint64> ids;
        for (int i = 0; i < 11; ++i)
            ids << piece(db(), QString("Stuk %1").arg(i));
        const Rows eight = db().recent_items();
        QCOMPARE(eight.size(), size_t(8));
        const Rows ten = db().recent_items(10);
        QCOMPARE(ten.size(), size_t(10));
        for (int i = 0; i < 10; ++i)
            QCOMPARE(ten[size_t(i)].value("id").toLongLong(), ids[10 - i]);
        QCOMPARE(ten[0].column_names().size(), 32);
        QCOMPARE(db().newest_item()->value("id").toLongLong(), ids[10]);
        db().delete_item(ids[10]);
        QCOMPARE(db().newest_item()->value("id").toLongLong(), ids[9]);
    }

    void latest_repair_is_the_newest_by_date_data()
    {
        QTest::addColumn<QVariantList>("dates");  // stored in this order
        QTest::addColumn<int>("newest");          // position in dates
        QTest::newRow("the one stored last has the oldest date") << QVariantList{"15-03-2026", "01-01-2001"} << 0;
        QTest::newRow("day-month-year compared as a calendar date")
            << QVariantList{"05-01-2026", "28-12-2025", "15-03-2026"} << 2;
        QTest::newRow("year first and other separators") << QVariantList{"2026/01/05", "28.12.2025"} << 0;
        QTest::newRow("a readable date before any other text") << QVariantList{"gisteren", "01-01-1990"} << 1;
        QTest::newRow("no readable date: text order, NULL last") << QVariantList{"", QVariant(), "b"} << 2;
        QTest::newRow("white space around a date, a non-breaking space too")
            << QVariantList{QString::fromUtf8(" 05-01-2026\u00A0"), "01-01-2026"} << 0;
        QTest::newRow("equal dates: the one stored later") << QVariantList{"01-02-2025", "1-2-2025"} << 1;
    }

    void latest_repair_is_the_newest_by_date()
    {
        QFETCH(QVariantList, dates);
        QFETCH(int, newest);
        const qint64 item = piece(db(), "Huis");
        QList<qint64> ids;
        for (const QVariant& datum : dates)
            ids << db().add_repair(RepairData{{"item_id", item}, {"datum", datum}, {"probleem", ""},
                                              {"oplossing", ""}, {"kosten", 0.0}, {"foto_voor", ""},
                                              {"foto_na", ""}, {"uitvoerder", ""}, {"notities", ""}});
        // A newer date on a repair whose piece is gone does not count.
        add_repair(db(), item + 99, "31-12-2099");
        const OptionalRow latest = db().latest_repair();
        QVERIFY(latest);
        QCOMPARE(latest->value("id").toLongLong(), ids[newest]);
        QCOMPARE(latest->value("itemnaam").toString(), QString("Huis"));
        // The same repair the repairs list and the insurance report put first.
        QCOMPARE(db().get_repairs().front().value("id").toLongLong(), ids[newest]);
    }

    void totals_of_the_dashboard_equal_the_single_totals()
    {
        piece(db(), "A", {{"aankoopprijs", 10.25}, {"verzekeringswaarde", 100.0}, {"status", "Verkocht"},
                          {"verkoopprijs", 30.0}});
        piece(db(), "B", {{"aankoopprijs", null_value}, {"verzekeringswaarde", null_value}});
        piece(db(), "C", {{"aankoopprijs", 5.0}, {"verzekeringswaarde", 0.5}, {"verkoopstatus", "Verkocht"},
                          {"verkoopprijs", 2.0}});
        const CollectionTotals totals = db().collection_totals();
        QCOMPARE(totals.items, db().count_items());
        QCOMPARE(totals.purchase, db().total_purchase_value());
        QCOMPARE(totals.insurance, db().total_insurance_value());
        QCOMPARE(totals.sales, db().total_sales_value());
        QCOMPARE(totals.profit, db().total_profit_value());
    }

    void kept_category_counts_follow_every_write_data()
    {
        QTest::addColumn<QString>("write");
        QTest::newRow("a piece added") << "add";
        QTest::newRow("a category changed by the form") << "update";
        QTest::newRow("a category changed by another program") << "sql update";
        QTest::newRow("a category emptied") << "empty";
        QTest::newRow("pieces deleted") << "delete";
        QTest::newRow("a bulk edit") << "bulk";
        QTest::newRow("a delete undone") << "undo";
        QTest::newRow("a file from before the kept counts") << "no table";
        QTest::newRow("counts that were changed by hand") << "tampered";
    }
    void kept_category_counts_follow_every_write()
    {
        QFETCH(QString, write);
        const qint64 a = piece(db(), "A", {{"categorie", "Huizen"}});
        const qint64 b = piece(db(), "B", {{"categorie", " Huizen "}});
        const qint64 c = piece(db(), "C", {{"categorie", "Kerken"}});
        piece(db(), "D");
        QSqlQuery q(db().conn());
        bool reopen = false;
        if (write == "add") {
            piece(db(), "E", {{"categorie", "Molens"}});
        } else if (write == "update") {
            ItemData data = test::minimal_item("A");
            data.insert("categorie", "Kerken");
            db().update_item(a, data);
        } else if (write == "sql update") {
            QVERIFY(q.exec("UPDATE items SET categorie = 'huizen' WHERE naam = 'C'"));
        } else if (write == "empty") {
            QVERIFY(q.exec("UPDATE items SET categorie = '  ' WHERE naam = 'C'"));
        } else if (write == "delete") {
            db().delete_items({b, c});
        } else if (write == "bulk") {
            BulkEdit edit;
            edit.categorie = QStringLiteral("Molens");
            db().update_items({a, c}, edit);
        } else if (write == "undo") {
            db().delete_items({a, c});
            db().undo_delete();
        } else if (write == "no table") {
            QVERIFY(q.exec("DROP TABLE item_category_counts"));
            QVERIFY(q.exec("DROP TRIGGER item_category_counts_insert"));
            QVERIFY(q.exec("DROP TRIGGER item_category_counts_delete"));
            QVERIFY(q.exec("DROP TRIGGER item_category_counts_update"));
            QVERIFY(q.exec("INSERT INTO items (naam, categorie) VALUES ('E', 'Molens')"));
            reopen = true;
        } else if (write == "tampered") {
            QVERIFY(q.exec("UPDATE item_category_counts SET aantal = 99"));
            reopen = true;
        }
        if (reopen)
            db().reopen();
        // The kept table holds exactly what counting the pieces gives.
        const auto rows = [this](const QString& sql) {
            QSqlQuery read(db().conn());
            if (!read.exec(sql))
                qFatal("%s", qPrintable(sql));
            QStringList out;
            while (read.next())
                out << read.value(0).toString() + '=' + read.value(1).toString();
            return out;
        };
        const QStringList counted = rows(
            "SELECT CASE WHEN TRIM(COALESCE(categorie, ''), ' ') = '' THEN 'Onbekend' ELSE TRIM(categorie, ' ') END "
            "AS cat, COUNT(*) FROM items GROUP BY cat ORDER BY cat");
        QCOMPARE(rows("SELECT categorie, aantal FROM item_category_counts ORDER BY categorie"), counted);
        QStringList shown;
        for (const CategoryCount& count : db().category_counts())
            shown << count.categorie + '=' + QString::number(count.aantal);
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, counted);
    }
};

QTEST_GUILESS_MAIN(TestStatistics)
#include "test_statistics.moc"
