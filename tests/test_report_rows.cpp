// The reports' row reader against search_items: on a collection of awkward
// rows (NULLs, numbers in text columns and texts in amount columns, legacy
// twin columns, bytes that are no UTF-8, blobs) it gives every value exactly
// as row_text and row_amount read it from search_items' rows, in its order.

#include <memory>
#include <span>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "core/reports/report_rows.h"
#include "core/store/database.h"
#include "support/fakes.h"

using namespace fvm;
using namespace fvm::test;

Q_DECLARE_METATYPE(fvm::ReportColumns)

namespace {

struct TextField {
    const char* column;
    QString ReportRow::* member;
};

const TextField OVERVIEW_TEXTS[] = {
    {"naam", &ReportRow::naam},
    {"merk", &ReportRow::merk},
    {"artikelnummer", &ReportRow::artikelnummer},
    {"serienummer", &ReportRow::serienummer},
};

const TextField INSURANCE_TEXTS[] = {
    {"naam", &ReportRow::naam},           {"artikelnummer", &ReportRow::artikelnummer},
    {"categorie", &ReportRow::categorie}, {"serie", &ReportRow::serie},
    {"jaartal", &ReportRow::jaartal},     {"conditie", &ReportRow::conditie},
    {"locatie", &ReportRow::locatie},     {"winkel", &ReportRow::winkel},
    {"aankoopdatum", &ReportRow::aankoopdatum}, {"opmerkingen", &ReportRow::opmerkingen},
    {"hoofdfoto", &ReportRow::hoofdfoto},
};

// The items table as another program may have made it: some columns without
// a declared type, so that numbers stored there stay numbers.
const char* const LOOSE_TABLE =
    "CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, artikelnummer, naam TEXT NOT NULL, categorie, "
    "serie TEXT, jaartal, aankoopdatum TEXT, aankoopprijs REAL DEFAULT 0, verzekeringswaarde REAL DEFAULT 0, "
    "conditie TEXT, locatie TEXT, winkel TEXT, opmerkingen TEXT, hoofdfoto TEXT, created_at TEXT, updated_at TEXT)";

// Rows as an older installation, another program or a damaged import may
// have left them; written with SQL so that the values keep their types.
const char* const AWKWARD_ROWS[] = {
    // Only a name; everything else NULL, the amounts too.
    "INSERT INTO items (naam, status, verkoopprijs, winst, verkoopstatus) VALUES ('zonder gegevens', NULL, NULL, "
    "NULL, NULL)",
    // Numbers where texts belong, texts where amounts belong.
    "INSERT INTO items (naam, artikelnummer, serienummer, jaartal, categorie, aankoopprijs, verzekeringswaarde) "
    "VALUES ('Getallen', 12345, 12.5, 1990.0, 1e20, '12,5', ' 45.5 ')",
    // The year and the place only in the legacy twins.
    "INSERT INTO items (naam, jaartal, uitgiftejaar, locatie, opslaglocatie, aankoopprijs) "
    "VALUES ('Oud stuk', '1998', NULL, 'Zolder', '', 7)",
    // Bytes that are no UTF-8 (a stray byte, a cut sequence, an overlong
    // one, a surrogate, one beyond Unicode), and blobs.
    "INSERT INTO items (naam, merk, opmerkingen, winkel, serie, conditie, aankoopprijs) VALUES "
    "(CAST(x'4BE972FF6B' AS TEXT), x'414243', CAST(x'C3' AS TEXT), x'C3A9', CAST(x'41C0AF42' AS TEXT), "
    "CAST(x'EDA080F4908080' AS TEXT), x'3132')",
    // Several lines, other scripts, and amounts at the edges.
    "INSERT INTO items (naam, opmerkingen, conditie, hoofdfoto, aankoopprijs, verzekeringswaarde) "
    "VALUES ('Пекарня \"Μύλος\"', 'regel 1\nregel 2\r\n\tregel 3', '', '/foto''s/kerk.jpg', 1e16, -0.00005)",
    // A name that is a number, and one that differs only in case.
    "INSERT INTO items (naam, merk) VALUES (42, 'Getal')",
    "INSERT INTO items (naam, merk) VALUES ('getallen', 'klein')",
    "INSERT INTO items (naam, merk) VALUES ('', 'leeg')",
};

}  // namespace

class TestReportRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rows_as_search_items_gives_them_data()
    {
        QTest::addColumn<ReportColumns>("columns");
        QTest::newRow("the overview's columns") << ReportColumns::Overview;
        QTest::newRow("the insurance report's columns") << ReportColumns::Insurance;
    }
    void rows_as_search_items_gives_them()
    {
        QFETCH(ReportColumns, columns);
        QTemporaryDir dir;
        FixedClock clock;
        const QString path = dir.filePath(QStringLiteral("velmora.db"));
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("loose"));
            raw.setDatabaseName(path);
            QVERIFY(raw.open());
            QVERIFY(QSqlQuery(raw).exec(QString::fromLatin1(LOOSE_TABLE)));
            raw.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("loose"));
        Database db(path, clock);
        for (const char* sql : AWKWARD_ROWS) {
            QSqlQuery query(db.conn());
            QVERIFY2(query.exec(QString::fromUtf8(sql)), qPrintable(query.lastError().text()));
        }

        const Rows expected = db.search_items(QString());
        std::vector<ReportRow> read;
        read_report_rows(db, columns, [&read](const ReportRow& row) { read.push_back(row); });
        QCOMPARE(read.size(), expected.size());
        QCOMPARE(db.count_scan_items(), qint64(expected.size()));

        const std::span<const TextField> texts = columns == ReportColumns::Overview
            ? std::span<const TextField>(OVERVIEW_TEXTS)
            : std::span<const TextField>(INSURANCE_TEXTS);
        for (size_t i = 0; i < read.size(); ++i) {
            const Row& row = expected[i];
            const ReportRow& got = read[i];
            QCOMPARE(got.id, row_value(row, QStringLiteral("id")).toLongLong());
            for (const TextField& field : texts) {
                const QString column = QString::fromLatin1(field.column);
                QVERIFY2(got.*field.member == row_text(row, column),
                         qPrintable(QStringLiteral("row %1, %2: \"%3\", want \"%4\"")
                                        .arg(i)
                                        .arg(column, got.*field.member, row_text(row, column))));
            }
            QCOMPARE(got.aankoopprijs, row_amount(row, QStringLiteral("aankoopprijs")));
            QCOMPARE(got.verzekeringswaarde, row_amount(row, QStringLiteral("verzekeringswaarde")));
        }
    }
};

QTEST_MAIN(TestReportRows)
#include "test_report_rows.moc"
