/*
 * Checks how stored pieces are put in a tree of location, bin and box, and how that tree becomes a
 * PDF with contents and one table per box. The order and grouping tests work in memory: piece()
 * makes the input from a short text and describe() turns the tree back into lines. The report
 * tests fill a temporary collection, have its overview() read, group and write the pieces, and
 * then take the text or the word positions out of the PDF. The last test calls
 * write_storage_overview instead, to see what comes back when the file can't be written.
 */
#include <algorithm>
#include <memory>

#include <QDir>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "core/constants.h"
#include "core/reports/pdf_layout.h"
#include "core/reports/storage_groups.h"
#include "core/reports/storage_overview.h"
#include "core/store/database.h"
#include "support/app_fixture.h"
#include "support/fakes.h"
#include "support/pdf_tools.h"
#include "support/records.h"
#include "support/temp_collection.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// A piece as the table rows give it: "location|bin|box|insert|name".
StoredPiece piece(const QString& spec, double insured = 0)
{
    // Ids count on over all calls in the run, so no two pieces made here share one, even across
    // tests.
    static qint64 id = 0;
    const QStringList f = spec.split(QLatin1Char('|'));
    StoredPiece p;
    p.id = ++id;
    // value() gives an empty string for a field that isn't there. In "|1|1||Geen plek" the
    // location and the insert are empty, the bin and box are 1 and the name is the fifth field.
    p.locatie = f.value(0);
    p.baknummer = f.value(1);
    p.doosnummer = f.value(2);
    p.piepschuimnummer = f.value(3);
    p.naam = f.value(4);
    p.verzekeringswaarde = insured;
    return p;
}

// The tree as lines: "location / bin / box: insert name, ..." with the
// empty values shown as the documents show them.
QStringList describe(const StorageTree& tree)
{
    // Walks the tree as it stands and sorts nothing, so the order of the lines is the order the
    // grouping made. An expected list thereby checks membership and order in one comparison.
    QStringList lines;
    for (const StorageLocation& l : tree)
        for (const StorageBin& b : l.bins)
            for (const StorageBox& d : b.boxes) {
                QStringList names;
                // The insert goes before the name, "10 Tien"; a piece without one shows just its
                // name, with no blank in front.
                for (const StoredPiece& p : d.pieces)
                    names << (p.piepschuimnummer.isEmpty() ? p.naam : p.piepschuimnummer + QLatin1Char(' ') + p.naam);
                lines << QStringLiteral("%1 / %2 / %3: %4")
                             .arg(storage_name(l.locatie), storage_name(b.baknummer), storage_name(d.doosnummer),
                                  names.join(QStringLiteral(", ")));
            }
    return lines;
}

// A temporary collection that can also make the report. The time comes from its own clock, not the
// computer's, which lets a test expect the exact "Gemaakt op" line.
struct Collection : TempCollection {
    QString overview(const QString& name = QStringLiteral("overzicht.pdf"))
    {
        const QString path = dir.filePath(name);
        write_file(path, storage_overview_pdf(group_by_storage(read_stored_pieces(*db)), clock.now()));
        return path;
    }
};

// Built with the program's own constant, so a change of the publisher's line doesn't break the
// text test. The page number is added where the footer is compared.
const QString FOOTER = QStringLiteral("Dit rapport is gemaakt met Flonkerveld Manager • ") + PUBLISHER_LINE;

}  // namespace

class TestStorageOverview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void natural_order_data();
    void natural_order();
    void grouping_data();
    void grouping();
    void group_totals();
    void location_falls_back_on_legacy_column();
    void overview_text();
    void contents_give_the_pages_groups_begin_on();
    void box_list_continues_with_its_heading_repeated();
    void long_and_non_latin_texts_stay_inside_the_frame();
    void failing_write_data();
    void failing_write();
};

void TestStorageOverview::natural_order_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    // Compared as plain text "10" would come first, because "1" sorts before "2"; digits in a row
    // have to be taken as one number.
    QTest::newRow("2 before 10") << "2" << "10" << -1;
    QTest::newRow("numbers inside text") << "Doos 9b" << "Doos 10a" << -1;
    QTest::newRow("same number, then the text after it") << "Doos 10a" << "Doos 10b" << -1;
    // By character code "B" comes before "b", which would turn this pair round. Ignoring case, "a"
    // against "b" decides.
    QTest::newRow("case does not order") << "bak a" << "Bak B" << -1;
    QTest::newRow("digits before letters") << "9" << "A" << -1;
    // Twenty and twenty-one digits, both more than an unsigned 64-bit number can hold. Turning the
    // runs into integers would overflow, so they must be compared without that.
    QTest::newRow("runs longer than any integer") << "99999999999999999999" << "100000000000000000000" << -1;
    // The zero doesn't count for the value, 2 before 3, but it does make a difference when the
    // values are equal; see the end of natural_order.
    QTest::newRow("leading zeros keep the value's place") << "02" << "3" << -1;
    QTest::newRow("a shorter text first") << "Zolder" << "Zolder links" << -1;
    QTest::newRow("equal texts") << "Kelder 2" << "Kelder 2" << 0;
}

void TestStorageOverview::natural_order()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    // The result must be exactly -1, 0 or 1, not just of the right sign.
    QCOMPARE(natural_compare(a, b), expected);
    // Swapping the texts must turn the answer round. A sort needs that to give one fixed order
    // whatever order the pieces come in.
    QCOMPARE(natural_compare(b, a), -expected);
    // Texts that differ in case or leading zeros alone are still different.
    if (expected == 0) {
        // Runs for the one row of equal texts. Were "KELDER 2" and "kelder 2" to compare as equal,
        // places that differ in case could no longer be told apart by this order, while the
        // grouping has to keep them as separate locations.
        QVERIFY(natural_compare(a.toUpper(), a.toLower()) != 0);
        QVERIFY(natural_compare(QStringLiteral("02"), QStringLiteral("2")) != 0);
    }
}

void TestStorageOverview::grouping_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QStringList>("expected");
    // Numbers decide at both lower levels: bin 2 before bin 10, and within bin 2 box 9 before box
    // 10, although box 10 was given first.
    QTest::newRow("each level in natural order")
        << QStringList{"Zolder|10|2||Molen", "Zolder|2|10||Kerk", "Kelder|1|1||Slee", "Zolder|2|9||Huis"}
        << QStringList{"Kelder / 1 / 1: Slee", "Zolder / 2 / 9: Huis", "Zolder / 2 / 10: Kerk",
                       "Zolder / 10 / 2: Molen"};
    // An empty value goes after the filled ones at each level. It is sorted as empty and not by
    // the word shown for it: "Onbekend" as text would come before "Zolder".
    QTest::newRow("empty values last, as Onbekend")
        << QStringList{"|1|1||Geen plek", "Zolder||3||Geen bak", "Zolder|1|||Geen doos", "Zolder|1|3||Alles"}
        << QStringList{"Zolder / 1 / 3: Alles", "Zolder / 1 / Onbekend: Geen doos", "Zolder / Onbekend / 3: Geen bak",
                       "Onbekend / 1 / 1: Geen plek"};
    // Insert 2 comes before 10. The two pieces in insert 2 are then ordered by name without regard
    // to case, so "twee a" precedes "Twee b", and the piece without an insert closes the box.
    QTest::newRow("pieces by foam insert, then name, without insert last")
        << QStringList{"A|1|1||Zonder", "A|1|1|10|Tien", "A|1|1|2|Twee b", "A|1|1|2|twee a"}
        << QStringList{"A / 1 / 1: 2 twee a, 2 Twee b, 10 Tien, Zonder"};
    // Ignoring case puts both after "Kelder" and next to each other, yet they remain two
    // locations. Which of them comes first is settled by the text itself and not by the input,
    // where "zolder" came earlier.
    QTest::newRow("texts that differ only in case stay apart, side by side")
        << QStringList{"zolder|1|1||Een", "Kelder|1|1||Twee", "Zolder|1|1||Drie"}
        << QStringList{"Kelder / 1 / 1: Twee", "Zolder / 1 / 1: Drie", "zolder / 1 / 1: Een"};
}

void TestStorageOverview::grouping()
{
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, expected);
    std::vector<StoredPiece> input;
    for (const QString& spec : pieces)
        input.push_back(piece(spec));
    // Comparing the complete list also catches a group that is split in two or shows up twice.
    QCOMPARE(describe(group_by_storage(input)), expected);
}

void TestStorageOverview::group_totals()
{
    // Locations are sorted, so Kelder is tree[0] and Zolder tree[1], although Zolder came first.
    // The sums run up through the levels: box 2 has 2.5, bin 1 has 10 + 2.5 = 12.5, and Zolder
    // adds the 100 of bin 2 for 112.5.
    const StorageTree tree = group_by_storage({piece("Zolder|1|1||a", 10), piece("Zolder|1|2||b", 2.5),
                                               piece("Zolder|2|1||c", 100), piece("Kelder|1|1||d", 1)});
    QCOMPARE(tree.size(), size_t(2));
    const StorageLocation& zolder = tree[1];
    QCOMPARE(zolder.count, size_t(3));
    QCOMPARE(zolder.insured, 112.5);
    QCOMPARE(zolder.bins[0].count, size_t(2));
    QCOMPARE(zolder.bins[0].insured, 12.5);
    QCOMPARE(zolder.bins[0].boxes[1].insured, 2.5);
    QCOMPARE(zolder.bins[1].boxes[0].pieces.size(), size_t(1));
}

void TestStorageOverview::location_falls_back_on_legacy_column()
{
    Collection c;
    // Stored without a place; the update below then writes one straight into the old column, as
    // add() has no part in that.
    const qint64 old = c.add(QStringLiteral("Oud"), QString(), QStringLiteral("1"), QStringLiteral("1"));
    const qint64 blank = c.add(QStringLiteral("Spaties"), QStringLiteral("   "), QStringLiteral("  "),
                               QStringLiteral("2"));
    // The blanks round "Kelder" and the box number must be trimmed, or this piece would get a
    // location and a box of its own instead of joining "Oud".
    c.add(QStringLiteral("Nieuw"), QStringLiteral(" Kelder "), QStringLiteral("1"), QStringLiteral(" 1"));
    QSqlQuery q(c.db->conn());
    // Leaves the place in locatie and nothing in opslaglocatie, so the reader has to fall back on
    // the first.
    QVERIFY(q.exec(QStringLiteral("UPDATE items SET locatie = 'Kelder', opslaglocatie = NULL WHERE id = %1").arg(old)));
    // Clears the fallback as well. What is left in the other column is three blanks, which must
    // count as empty and not as a location with a blank name.
    QVERIFY(q.exec(QStringLiteral("UPDATE items SET locatie = '' WHERE id = %1").arg(blank)));
    // Blanks alone say nothing: the legacy column, else "Onbekend".
    QCOMPARE(describe(group_by_storage(read_stored_pieces(*c.db))),
             (QStringList{"Kelder / 1 / 1: Nieuw, Oud", "Onbekend / Onbekend / 2: Spaties"}));
}

void TestStorageOverview::overview_text()
{
    Collection c;
    // Box 10 is stored before box 9 to show that the report follows the tree and not the order of
    // storing.
    c.add(QStringLiteral("Bakkerij"), QStringLiteral("Zolder"), QStringLiteral("2"), QStringLiteral("10"),
          {{"artikelnummer", "0012"}, {"serie", "Dorpsplein"}, {"conditie", "Goed"}, {"piepschuimnummer", "4"},
           {"verzekeringswaarde", 45.5}});
    // The &, < and > must reach the page as ordinary characters and not be taken for markup.
    c.add(QStringLiteral("Kerk & <toren>"), QStringLiteral("Zolder"), QStringLiteral("2"), QStringLiteral("9"),
          {{"verzekeringswaarde", 100.0}});
    // A piece with no place at all still gets a location, bin and box called "Onbekend", and these
    // count in the totals: 2 locations and 3 boxes.
    c.add(QStringLiteral("Slee"), QString(), QString(), QString());
    const QString path = c.overview();

    const QStringList expected = {
        "Opslagoverzicht",
        "Gemaakt op: 15-12-2025 10:15",
        "Aantal items 3",
        "Aantal locaties 2",
        "Aantal dozen 3",
        "Totale verzekeringswaarde € 145.50",
        "Inhoud",
        "Locatie Bak en doos Pagina",
        "Locatie: Zolder 1",
        "Bak: 2 · Doos: 9 1",
        "Bak: 2 · Doos: 10 1",
        "Locatie: Onbekend 1",
        "Bak: Onbekend · Doos: Onbekend 1",
        "Locatie: Zolder — 2 stukken, verzekerd € 145.50",
        "Bak: 2 — 2 stukken, verzekerd € 145.50",
        "Doos: 9 — 1 stuk, verzekerd € 100.00",
        "Piepschuim 12NC Naam Serie Conditie Verzekerd",
        "Kerk & <toren> € 100.00",
        "Doos: 10 — 1 stuk, verzekerd € 45.50",
        "Piepschuim 12NC Naam Serie Conditie Verzekerd",
        "4 0012 Bakkerij Dorpsplein Goed € 45.50",
        "Locatie: Onbekend — 1 stuk, verzekerd € 0.00",
        "Bak: Onbekend — 1 stuk, verzekerd € 0.00",
        "Doos: Onbekend — 1 stuk, verzekerd € 0.00",
        "Piepschuim 12NC Naam Serie Conditie Verzekerd",
        "Slee € 0.00",
        FOOTER + " • Pagina 1"};
    // Empty cells leave no trace in the extracted text, so the church's line goes from name to
    // amount. As the lists must match entirely, any line more, less or moved fails the test.
    QCOMPARE(text_lines(pdf_text(path)), expected);
}

void TestStorageOverview::contents_give_the_pages_groups_begin_on()
{
    Collection c;
    // Enough pieces for a contents table over more than a page and groups on many pages.
    for (int l = 1; l <= 3; ++l)
        for (int box = 1; box <= 30; ++box)
            for (int i = 0; i < 1 + box % 7; ++i)
                c.add(QStringLiteral("Stuk %1-%2-%3").arg(l).arg(box).arg(i), QStringLiteral("Plek %1").arg(l),
                      QStringLiteral("1"), QString::number(box));
    const QString path = c.overview();
    const QStringList pages = pdf_pages_text(path);
    // Guards the test itself: with few pages the page numbers would hardly differ and the checks
    // below would prove little.
    QVERIFY(pages.size() > 6);

    // Where each heading stands, and what the contents say of it.
    static const QRegularExpression heading(QStringLiteral("^(Locatie: Plek \\d|Doos: \\d+) — "));
    // A heading has a dash after its name, a contents line ends in a page number. The repeated
    // "(vervolg)" headings have neither form, so they aren't mistaken for the start of a group.
    static const QRegularExpression entry(QStringLiteral("^(?:Bak: 1 · )?(Locatie: Plek \\d|Doos: \\d+) (\\d+)$"));
    QMap<QString, int> actual;
    QStringList listed;
    QMap<QString, int> contents;
    // Box numbers come back in each location, so a box is known by both, as in "Locatie: Plek 2
    // Doos: 5". This remembers the last location seen while reading down the pages.
    QString location;
    for (qsizetype p = 0; p < pages.size(); ++p)
        for (const QString& line : text_lines(pages[p])) {
            if (const auto m = heading.match(line); m.hasMatch()) {
                location = m.captured(1).startsWith(QLatin1String("Locatie")) ? m.captured(1) : location;
                // Pages are counted from 0 here and from 1 in the report.
                actual.insert(m.captured(1).startsWith(QLatin1String("Doos")) ? location + " " + m.captured(1)
                                                                                 : m.captured(1),
                              int(p + 1));
            } else if (const auto e = entry.match(line); e.hasMatch() && actual.isEmpty()) {
                // This branch works until the first heading is found. After that the contents are
                // over, and a line from a table can't be taken for an entry.
                if (e.captured(1).startsWith(QLatin1String("Locatie")))
                    location = e.captured(1);
                const QString key = e.captured(1).startsWith(QLatin1String("Doos")) ? location + " " + e.captured(1)
                                                                                     : e.captured(1);
                listed << key;
                contents.insert(key, e.captured(2).toInt());
            }
        }
    // 3 locations and 3 x 30 boxes, 93 entries. The list is counted because the map would hide an
    // entry that appears twice.
    QCOMPARE(listed.size(), 3 + 3 * 30);
    // Holds if both maps have the same groups with the same pages, so a group missing from either
    // side fails too.
    QCOMPARE(contents, actual);
    // The contents begin on page 1 and their header row comes again on the next page.
    QVERIFY(text_lines(pages[0]).contains(QStringLiteral("Inhoud")));
    QVERIFY(text_lines(pages[1]).contains(QStringLiteral("Locatie Bak en doos Pagina")));

    // No group begins in the last 3 cm of its page.
    const double frame_bottom = pdf::A4_HEIGHT - 1.5 * pdf::CM - 6;
    for (const WordBox& w : pdf_words(path))
        if (w.text == QStringLiteral("—"))
            QVERIFY2(w.y_min < frame_bottom - 3 * pdf::CM, qPrintable(QStringLiteral("page %1").arg(w.page)));
}

void TestStorageOverview::box_list_continues_with_its_heading_repeated()
{
    Collection c;
    // The inserts run from 0 to 499 and the names carry the same number in three digits, so the
    // order in the report can be followed by counting.
    for (int i = 0; i < 500; ++i)
        c.add(QStringLiteral("Figuur %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Zolder"),
              QStringLiteral("3"), QStringLiteral("12"), {{"piepschuimnummer", QString::number(i)}});
    // One more box after the long one, to see that the repeated heading stops when its list does.
    c.add(QStringLiteral("Daarna"), QStringLiteral("Zolder"), QStringLiteral("3"), QStringLiteral("13"));
    const QStringList pages = pdf_pages_text(c.overview());
    QVERIFY(pages.size() >= 10);
    int next = 0;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QStringList lines = text_lines(pages[p]);
        const bool continued = lines.value(0) == QStringLiteral("Locatie: Zolder · Bak: 3 · Doos: 12 (vervolg)");
        // Each page the list runs on to begins with its heading and column header again.
        if (next > 0 && next < 500) {
            QVERIFY2(continued, qPrintable(lines.value(0)));
            QCOMPARE(lines.value(1), QStringLiteral("Piepschuim 12NC Naam Serie Conditie Verzekerd"));
        }
        for (const QString& line : lines)
            if (line.contains(QStringLiteral(" Figuur "))) {
                // Each row must be the very next one: with next at 7 the line is "7 Figuur 007 €
                // 0.00". A row lost, doubled or swapped at a page break shows up here at once.
                QCOMPARE(line, QStringLiteral("%1 Figuur %2 € 0.00").arg(next).arg(next, 3, 10, QLatin1Char('0')));
                ++next;
            }
    }
    // Without this a list cut off halfway would pass, as the loop checks just the rows it finds.
    QCOMPARE(next, 500);
    QVERIFY(!text_lines(pages.last()).contains(QStringLiteral("Locatie: Zolder · Bak: 3 · Doos: 13 (vervolg)")));
}

void TestStorageOverview::long_and_non_latin_texts_stay_inside_the_frame()
{
    Collection c;
    // The run of 300 letters has no blank to wrap at, so it has to be broken inside the word; the
    // 120 nines do the same for the bin.
    const QString long_place = QStringLiteral("Schuur achter de garage, ") + QString(300, QLatin1Char('x'));
    c.add(QStringLiteral("Łódź Ελλάδα"), long_place, QStringLiteral("Bak ") + QString(120, QLatin1Char('9')),
          QStringLiteral("Doos"), {{"verzekeringswaarde", 1e16}});
    const QString path = c.overview();
    const QString text = squeeze(pdf_text(path));
    // Polish and Greek letters lie outside Latin-1 and come through only if the report's font has
    // them.
    QVERIFY2(text.contains(QStringLiteral("Łódź Ελλάδα")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Schuur achter de garage,")));
    const double left = 1.5 * pdf::CM;
    const double right = pdf::A4_WIDTH - 1.5 * pdf::CM;
    // The piece's value on one line in the last column, not split over three.
    const QList<WordBox> words = pdf_words(path);
    // The amount must be found as one whole word that begins in the last 3 cm before the right
    // margin. Broken over lines it would turn up as several shorter words.
    QVERIFY(std::any_of(words.begin(), words.end(), [&](const WordBox& w) {
        return w.text == QLatin1String("10000000000000000.00") && w.x_min > right - 3 * pdf::CM;
    }));
    // Word positions come back as decimal fractions, hence the 0.01 of room on both sides.
    for (const WordBox& w : words)
        QVERIFY2(w.x_min >= left - 0.01 && w.x_max <= right + 0.01, qPrintable(w.text));
}

void TestStorageOverview::failing_write_data()
{
    QTest::addColumn<bool>("folder_is_file");
    // Two ways to make the write fail without touching permissions: the folder can't be made
    // because a file has its name, or the file can't be made because a folder has it.
    QTest::newRow("export folder is a file") << true;
    QTest::newRow("file name taken by a folder") << false;
}

void TestStorageOverview::failing_write()
{
    QFETCH(bool, folder_is_file);
    Collection c;
    c.add(QStringLiteral("Kerk"), QStringLiteral("Zolder"), QStringLiteral("1"), QStringLiteral("1"));
    const QString export_dir = c.dir.filePath(QStringLiteral("exports"));
    // The same folder and time are passed to the write below, so the path it will try is known
    // beforehand and can be blocked.
    const QString path = storage_overview_path(export_dir, c.clock.now());
    if (folder_is_file)
        write_file(export_dir, "in the way");
    else
        QVERIFY(QDir().mkpath(path));
    // Failure comes back in the result and not as an exception. The path is filled in even then,
    // and the error has a text that can be shown.
    const ExportResult result = write_storage_overview(*c.db, export_dir, c.clock.now());
    QVERIFY(!result.ok);
    QCOMPARE(result.path, path);
    QVERIFY(!result.error.isEmpty());
    // isFile() and not exists(), because in the second row a folder does stand at that path.
    QVERIFY(!QFileInfo(path).isFile());
}

QTEST_MAIN(TestStorageOverview)
#include "test_storage_overview.moc"
