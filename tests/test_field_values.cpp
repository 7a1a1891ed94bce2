// The collection's own values that the item form suggests as they are typed.
#include <atomic>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include "core/store/items/field_values.h"
#include "support/records.h"
#include "support/temp_collection.h"

using namespace fvm;
using namespace fvm::test;

using Pieces = QList<QVariantMap>;
// Lets QtTest carry the list as a column and hand it back through QFETCH. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Pieces)

class TestFieldValues : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void each_field_offers_the_values_the_collection_holds_data()
    {
        QTest::addColumn<Pieces>("pieces");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("offered");
        // Read as UTF-8 because one of the values, "Lúmen", holds a letter outside ASCII.
        const auto merk = [](const char* value) { return QVariantMap{{"merk", QString::fromUtf8(value)}}; };
        QTest::newRow("values trimmed, the empty ones left out")
            << Pieces{merk("  Lumen "), merk(""), merk("   "), merk("Kerstwerk")} << "merk"
            << QStringList{"Kerstwerk", "Lumen"};
        // Four pieces give two values. "LUMEN" and the trimmed "lumen" differ from "Lumen" only in
        // case and fall together with it, while "ú" is another letter than "u", so "Lúmen" stays.
        QTest::newRow("a value in another case once, spelled as first met")
            << Pieces{merk("Lumen"), merk("LUMEN"), merk("lumen "), merk("Lúmen")} << "merk"
            << QStringList{"Lumen", "Lúmen"};
        QTest::newRow("sorted without regard to case")
            << Pieces{{{"serie", "winterdorp"}}, {{"serie", "Alpendorp"}}, {{"serie", "Molens"}}} << "serie"
            << QStringList{"Alpendorp", "Molens", "winterdorp"};
        QTest::newRow("each field its own values")
            << Pieces{{{"categorie", "Huizen"}, {"winkel", "Tuincentrum"}}, {{"categorie", "Figuren"}}} << "winkel"
            << QStringList{"Tuincentrum"};
        QTest::newRow("a collection without any gives none")
            << Pieces{{{"merk", "Lumen"}}} << "opslaglocatie" << QStringList{};
    }

    void each_field_offers_the_values_the_collection_holds()
    {
        QFETCH(Pieces, pieces);
        QFETCH(QString, key);
        QFETCH(QStringList, offered);
        TempCollection collection;
        int n = 0;
        for (const QVariantMap& fields : pieces)
            add_piece(*collection.db, QStringLiteral("Stuk %1").arg(++n), fields);
        // The reader gets the path and not the open collection, so it sees what has been stored in
        // the file.
        const FieldValues values = read_field_values(collection.db->db_path());
        // Each of the five fields has an entry even when it holds no values. That is why at()
        // finds an empty list for the row without any location.
        QCOMPARE(values.size(), size_t(5));
        QCOMPARE(values.at(key), offered);
    }

    // An older file may hold the location only in its legacy column.
    void an_empty_location_offers_its_legacy_twin()
    {
        TempCollection collection;
        add_piece(*collection.db, QStringLiteral("Kerk"), {{"opslaglocatie", "Zolder"}});
        const qint64 old = add_piece(*collection.db, QStringLiteral("Molen"));
        {
            // A second connection writes past the program's own functions to set up the old state:
            // opslaglocatie empty and locatie filled. The block around it matters, since Qt wants
            // the database and query objects gone before removeDatabase is called.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            raw.setDatabaseName(collection.db->db_path());
            QVERIFY(raw.open());
            QSqlQuery update(raw);
            QVERIFY(update.exec(
                QStringLiteral("UPDATE items SET opslaglocatie = '', locatie = 'Kelder' WHERE id = %1").arg(old)));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        QCOMPARE(read_field_values(collection.db->db_path()).at("opslaglocatie"), (QStringList{"Kelder", "Zolder"}));
    }

    void a_read_stopped_or_of_no_database_gives_nothing()
    {
        TempCollection collection;
        add_piece(*collection.db, QStringLiteral("Kerk"), {{"merk", "Lumen"}});
        // Already true when the reading starts. A stopped read gives no entries at all, unlike a
        // collection without values, which still gives its five fields with empty lists.
        const std::atomic<bool> stop{true};
        QVERIFY(read_field_values(collection.db->db_path(), &stop).empty());
        QVERIFY(read_field_values(collection.dir.path() + QStringLiteral("/geen.db")).empty());
        QFile not_a_database(collection.dir.path() + QStringLiteral("/tekst.db"));
        QVERIFY(not_a_database.open(QIODevice::WriteOnly));
        // SQLite looks at the content only when a query runs, so a file like this can pass the
        // opening and fail afterwards. That must give an empty result too.
        not_a_database.write("geen database, maar een tekst die lang genoeg is om een kop te lijken");
        // Closed before the read, so that the text has left the buffer and is on disk.
        not_a_database.close();
        QVERIFY(read_field_values(not_a_database.fileName()).empty());
    }

    void at_most_the_number_asked_for_the_first_met()
    {
        TempCollection collection;
        for (const char* merk : {"Cmerk", "Amerk", "Bmerk"})
            add_piece(*collection.db, QStringLiteral("Stuk"), {{"merk", QString::fromLatin1(merk)}});
        // With a limit of 2 the first two met are kept, Cmerk and Amerk, and only then sorted.
        // Sorting first would have given Amerk and Bmerk.
        QCOMPARE(read_field_values(collection.db->db_path(), nullptr, 2).at("merk"), (QStringList{"Amerk", "Cmerk"}));
    }
};

// No widgets are used, so an application without a screen is enough.
QTEST_GUILESS_MAIN(TestFieldValues)
#include "test_field_values.moc"
