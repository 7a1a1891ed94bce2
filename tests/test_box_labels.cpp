/*
 * Checks the printed box labels from stored pieces to finished PDF. Test pieces go into a
 * temporary collection, are grouped into a storage tree, turned into one label per box and written
 * as a PDF, which outside tools then read back as words, pictures or QR text. Geometry checks
 * share one set of helpers that turn label rectangles into top-left coordinates, so points and
 * pixels can be compared with the same layout. Other tests call the QR text, the thumbnail cache
 * and the export function directly, to pin down length limits, decode counts and failures.
 */
#include <memory>

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "core/media/thumbnail_cache.h"
#include "core/reports/box_labels.h"
#include "core/reports/qr_code.h"
#include "core/reports/storage_groups.h"
#include "core/store/database.h"
#include "support/app_fixture.h"
#include "support/fakes.h"
#include "support/images.h"
#include "support/pdf_tools.h"
#include "support/records.h"
#include "support/temp_collection.h"

using namespace fvm;
using namespace fvm::test;

namespace {

struct Collection : TempCollection {
    // Reads the database again on each call, so pieces added after an earlier call are in the next
    // tree.
    StorageTree tree() const { return group_by_storage(read_stored_pieces(*db)); }

    // Without an argument each location gets its labels. A null QString is something else: it
    // selects the pieces that have no location. The file name is fixed, so a test that wants two
    // PDFs side by side has to choose its own names.
    QString labels(const std::optional<QString>& location = std::nullopt)
    {
        // A BoxLabel reaches its box through a pointer, so the tree is held in a variable that
        // lives until the PDF has been made.
        const StorageTree t = tree();
        const QString path = dir.filePath(QStringLiteral("etiketten.pdf"));
        write_file(path, box_labels_pdf(box_labels(t, location)));
        return path;
    }

    QString photo(const QString& name, int width, int height)
    {
        const QString path = dir.filePath(name);
        write_image(path, two_tone_image(width, height), "JPEG");
        return path;
    }
};

// The rectangle of a label in the coordinates of pdftotext and of a page
// drawn at dpi: from the top left, y downwards.
QRectF label_box_from_top(int index, double scale = 1.0)
{
    // PDF coordinates start at the bottom left and run upwards, so the top edge is taken from the
    // page height. On a page 842 pt high, a label whose top is at 800 starts 42 pt from the top,
    // or at pixel 84 when scale is 2.
    const pdf::Rect r = label_rect(index);
    return {r.left * scale, (pdf::A4_HEIGHT - r.top()) * scale, r.width * scale, r.height * scale};
}

// The box must already be multiplied by the same scale, since only the margin is scaled here.
QRectF inside_margin(const QRectF& box, double scale = 1.0)
{
    const double m = LABEL_MARGIN * scale;
    return box.adjusted(m, m, -m, -m);
}

// The label whose rectangle holds the point, or -1.
int label_at(const QPointF& point)
{
    // Works in points, not pixels, and knows nothing of pages: the same spot on page 1 and page 2
    // gives the same index. A point exactly on an edge shared by two labels goes to the lower
    // index, as the first match wins.
    for (int i = 0; i < LABELS_PER_PAGE; ++i)
        if (label_box_from_top(i).contains(point))
            return i;
    return -1;
}

// What zbarimg reads from a picture: the text of its one QR code.
QString decode_qr(const QImage& image)
{
    // The directory and the picture in it are removed when the function returns, so the tool has
    // to be finished by then.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("label.png"));
    if (!image.save(path))
        return {};
    // With --raw the tool prints the bare text and ends it with a newline. Only that one newline
    // is taken off below, so line breaks within the label text still count in the comparison.
    QString text = run_tool(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), path});
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

}  // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table of
// rows for the slot of the same name without that ending.
class TestBoxLabels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void labels_follow_the_overview_and_skip_pieces_without_a_box();
    void label_text();
    void eight_labels_a_page_each_inside_its_rectangle();
    void qr_code_reads_back_as_the_label_text();
    void qr_text_is_cut_to_what_a_code_holds_data();
    void qr_text_is_cut_to_what_a_code_holds();
    void thumbnails_of_main_photos();
    void thumbnails_through_the_cache_are_decoded_once();
    void every_label_shows_its_own_photos_over_many_sheets();
    void failing_write_data();
    void failing_write();
};

void TestBoxLabels::labels_follow_the_overview_and_skip_pieces_without_a_box()
{
    // The bins 2 and 10 and the boxes 9 and 10 are there to tell number order from text order, in
    // which "10" would come before "2" and "9". Piece d lacks a bin but has a box, so it still
    // gets a label; e lacks a box and gets none.
    Collection c;
    c.add(QStringLiteral("a"), QStringLiteral("Zolder"), QStringLiteral("2"), QStringLiteral("10"));
    c.add(QStringLiteral("b"), QStringLiteral("Zolder"), QStringLiteral("2"), QStringLiteral("9"));
    c.add(QStringLiteral("c"), QStringLiteral("Zolder"), QStringLiteral("10"), QStringLiteral("1"));
    c.add(QStringLiteral("d"), QStringLiteral("Kelder"), QString(), QStringLiteral("1"));
    c.add(QStringLiteral("e"), QStringLiteral("Kelder"), QStringLiteral("1"), QString());
    c.add(QStringLiteral("f"), QString(), QString(), QStringLiteral("3"));
    // A box number of spaces alone counts as no box.
    c.add(QStringLiteral("g"), QStringLiteral("Schuur"), QStringLiteral("1"), QStringLiteral("  "));
    const StorageTree tree = c.tree();
    auto describe = [](const std::vector<BoxLabel>& labels) {
        QStringList out;
        for (const BoxLabel& l : labels)
            out << storage_name(l.locatie) + "/" + storage_name(l.baknummer) + "/" + l.box->doosnummer;
        return out;
    };
    // Pieces without a location come last, after the named locations, and a missing location or
    // bin is shown as Onbekend.
    QCOMPARE(describe(box_labels(tree)),
             (QStringList{"Kelder/Onbekend/1", "Zolder/2/9", "Zolder/2/10", "Zolder/10/1", "Onbekend/Onbekend/3"}));
    QCOMPARE(describe(box_labels(tree, QStringLiteral("Zolder"))),
             (QStringList{"Zolder/2/9", "Zolder/2/10", "Zolder/10/1"}));
    // A null location asks for the boxes without one, whereas leaving the argument out, as in the
    // first check, asks for all boxes.
    QCOMPARE(describe(box_labels(tree, QString())), QStringList{"Onbekend/Onbekend/3"});
    // "Schuur" has pieces, but none in a box.
    QCOMPARE(label_locations(tree), (QStringList{"Kelder", "Zolder", ""}));
}

void TestBoxLabels::label_text()
{
    Collection c;
    c.add(QStringLiteral("Bakkerij"), QStringLiteral("Zolder"), QStringLiteral("3"), QStringLiteral("12"),
          {{"piepschuimnummer", "4"}});
    c.add(QStringLiteral("Kerk"), QStringLiteral("Zolder"), QStringLiteral("3"), QStringLiteral("12"));
    c.add(QStringLiteral("Slee"), QStringLiteral("Kelder"), QString(), QStringLiteral("1"));
    const QString path = c.labels();
    QCOMPARE(pdf_page_count(path), 1);
    // Words by label, in reading order within each.
    QMap<int, QStringList> words;
    // A word belongs to the label that holds its middle, so a word that sticks out slightly is
    // still counted with its own label.
    for (const WordBox& w : pdf_words(path))
        words[label_at({(w.x_min + w.x_max) / 2, (w.y_min + w.y_max) / 2})] << w.text;
    // QMap keeps its keys sorted, and a word outside the labels would add the key -1 and fail
    // here.
    QCOMPARE(words.keys(), (QList<int>{0, 1}));
    // An empty bin is left off the label altogether, and the count switches between "stuk" and
    // "stukken".
    QCOMPARE(words[0].join(' '), QStringLiteral("Kelder Doos 1 1 stuk Slee"));
    QCOMPARE(words[1].join(' '), QStringLiteral("Zolder Bak 3 · Doos 12 2 stukken Bakkerij Piepschuim 4 Kerk"));
}

void TestBoxLabels::eight_labels_a_page_each_inside_its_rectangle()
{
    // Ten boxes, most with one difficulty of their own: 2 holds 500 pieces, 3 has a long location,
    // 4 long names, 5 letters from several scripts, 6 a bin of 80 digits and 7 a long foam number.
    Collection c;
    const QString photo = c.photo(QStringLiteral("foto.jpg"), 400, 100);
    // The 200 letters at the end offer no space to break a line at, so wrapping between words is
    // not enough to keep them inside.
    const QString long_text = QStringLiteral("Zolder boven de garage achter de schoorsteen ") + QString(200, u'x');
    for (int box = 1; box <= 10; ++box) {
        const QString location =
            box == 3 ? long_text : (box == 5 ? QStringLiteral("Łódź Ελλάδα ☃") : QStringLiteral("Zolder"));
        const int pieces = box == 2 ? 500 : box;
        // Odd pieces get the wide photo and even ones none, so a box with several pieces mixes
        // rows with and without a picture.
        for (int i = 0; i < pieces; ++i)
            c.add(box == 4 ? long_text : QStringLiteral("Stuk %1-%2").arg(box).arg(i), location,
                  box == 6 ? QString(80, u'7') : QStringLiteral("1"), QString::number(box),
                  {{"hoofdfoto", i % 2 ? photo : QString()}, {"piepschuimnummer", box == 7 ? long_text : QString()}});
    }
    const QString path = c.labels();
    QCOMPARE(pdf_page_count(path), 2);

    // Each label's words lie inside its margin, and each page holds 8 and 2.
    QMap<int, QSet<int>> labels_on_page;
    for (const WordBox& w : pdf_words(path)) {
        const int label = label_at({(w.x_min + w.x_max) / 2, (w.y_min + w.y_max) / 2});
        QVERIFY2(label >= 0, qPrintable(w.text));
        const QRectF inner = inside_margin(label_box_from_top(label));
        // One point of slack on each side allows for word boxes that reach just past the drawn
        // text.
        QVERIFY2(inner.adjusted(-1, -1, 1, 1).contains(QRectF(QPointF(w.x_min, w.y_min), QPointF(w.x_max, w.y_max))),
                 qPrintable(QStringLiteral("%1 on page %2 leaves label %3").arg(w.text).arg(w.page).arg(label)));
        labels_on_page[w.page].insert(label);
    }
    QCOMPARE(labels_on_page[1].size(), 8);
    QCOMPARE(labels_on_page[2].size(), 2);
    const QString text = squeeze(pdf_text(path));
    QVERIFY2(text.contains(QStringLiteral("Łódź Ελλάδα ☃")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("500 stukken")));
    // Box 2 names 9 of its 500 pieces, and the closing line counts the other 491.
    QVERIFY(text.contains(QStringLiteral("+ 491 meer")));
    QVERIFY2(text.contains(QStringLiteral("Doos 6")), "a very long bin leaves its box number standing");

    // Drawn, nothing at all stands in the margins: text, pictures and QR codes
    // stay inside, but for the side bearing of a glyph (up to 2 pt).
    const int dpi = 100;
    // PDF measures are in points of 1/72 inch, so at 100 dpi a point is about 1.39 pixels and the
    // allowed bearing about 2.8.
    const double scale = dpi / 72.0;
    const double bearing = 2 * scale;
    for (int page = 1; page <= 2; ++page) {
        const QImage image = render_page(path, page, dpi).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!image.isNull());
        for (int label = 0; label < LABELS_PER_PAGE; ++label) {
            const QRectF outer = label_box_from_top(label, scale);
            const QRectF inner = inside_margin(outer, scale).adjusted(-bearing, -bearing, bearing, bearing);
            // The outermost pixels of a label are passed over, because its edges fall between
            // whole pixels. Each pixel is judged by its centre, hence the 0.5, and greys from 250
            // up count as blank paper.
            for (int y = int(outer.top()) + 1; y < int(outer.bottom()) - 1; ++y)
                for (int x = int(outer.left()) + 1; x < int(outer.right()) - 1; ++x)
                    if (!inner.contains(x + 0.5, y + 0.5) && qGray(image.pixel(x, y)) < 250)
                        QFAIL(qPrintable(QStringLiteral("ink at %1,%2 in the margin of label %3 on page %4")
                                             .arg(x).arg(y).arg(label).arg(page)));
        }
    }
}

void TestBoxLabels::qr_code_reads_back_as_the_label_text()
{
    Collection c;
    c.add(QStringLiteral("Bakkerij met schaatsers"), QStringLiteral("Zolder"), QStringLiteral("3"),
          QStringLiteral("12"), {{"piepschuimnummer", "4"}});
    // The line break in this name must become a space in the QR text, where each piece takes one
    // line.
    c.add(QStringLiteral("Kerk\nmet toren"), QStringLiteral("Zolder"), QStringLiteral("3"), QStringLiteral("12"));
    c.add(QStringLiteral("Łódź café"), QStringLiteral("Kelder"), QString(), QStringLiteral("1"));
    // These 200 names are far more than one code holds, so the third label carries a shortened
    // text and a nearly full code, the hardest of the three to read back.
    for (int i = 0; i < 200; ++i)
        c.add(QStringLiteral("Figuur nummer %1").arg(i), QStringLiteral("Zolder"), QStringLiteral("4"),
              QStringLiteral("1"));
    const StorageTree tree = c.tree();
    const std::vector<BoxLabel> labels = box_labels(tree);
    QCOMPARE(labels.size(), size_t(3));
    QCOMPARE(label_qr_text(labels[1]), QStringLiteral("Locatie: Zolder\nBak: 3\nDoos: 12\n"
                                                      "Bakkerij met schaatsers (piepschuim 4)\nKerk met toren"));
    const QString path = c.labels();
    const int dpi = 300;
    const QImage page = render_page(path, 1, dpi);
    QVERIFY(!page.isNull());
    for (int i = 0; i < 3; ++i) {
        // Each label is cut out of the page first, so that the tool finds a single code in the
        // picture.
        const QImage label = page.copy(label_box_from_top(i, dpi / 72.0).toRect());
        QCOMPARE(decode_qr(label), label_qr_text(labels[static_cast<size_t>(i)]));
    }
}

void TestBoxLabels::qr_text_is_cut_to_what_a_code_holds_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<QString>("ends_with");
    // Worked out in bytes: the three heading lines take 16 + 7 + 8 = 31, the pieces 0000 to 0030
    // take 31 lines of 12, and the ellipsis takes 3, together 406. One more piece would make 418.
    QTest::newRow("whole pieces, then a line with the ellipsis") << "Zolder" << 500 << "\nFiguur 0030\n…";
    QTest::newRow("a location longer than a code holds is cut inside") << QString(2000, u'L') << 3 << "LLL…";
    // The euro sign takes 3 bytes in UTF-8 and the tree in the next row 4, so a cut at a fixed
    // number of bytes could land inside a character. The tree is also two QChars, which must stay
    // together.
    QTest::newRow("characters of several bytes are never split") << QString(700, u'€') << 1 << "€€€…";
    QTest::newRow("nor characters beyond the basic plane") << QString::fromUtf8("🎄").repeated(400) << 1
                                                           << QString::fromUtf8("🎄🎄…");
}

void TestBoxLabels::qr_text_is_cut_to_what_a_code_holds()
{
    QFETCH(QString, location);
    QFETCH(int, pieces);
    QFETCH(QString, ends_with);
    StorageTree tree = group_by_storage({});
    StorageBox box{QStringLiteral("1"), {}, 0};
    for (int i = 0; i < pieces; ++i) {
        StoredPiece p;
        // Padding to four digits makes each piece line equally long, 12 bytes with its newline, on
        // which the expected last piece depends.
        p.naam = QStringLiteral("Figuur %1").arg(i, 4, 10, QLatin1Char('0'));
        box.pieces.push_back(p);
    }
    const BoxLabel label{location, QStringLiteral("2"), &box};
    const QString text = label_qr_text(label);
    QVERIFY2(text.endsWith(ends_with), qPrintable(text.right(40)));
    QVERIFY(text.toUtf8().size() <= qr_capacity());
    QCOMPARE(QString::fromUtf8(text.toUtf8()), text);  // whole characters only
    // The text must also not be cut sooner than needed: room for another whole piece line may not
    // be left unused.
    QVERIFY(text.toUtf8().size() > qr_capacity() - 12);
    QVERIFY(make_qr_code(text.toUtf8()).has_value());
    // One byte over the stated capacity must be refused, which shows that the limit is exact and
    // not merely cautious.
    QVERIFY(!make_qr_code(QByteArray(qr_capacity() + 1, 'a')).has_value());
}

void TestBoxLabels::thumbnails_of_main_photos()
{
    Collection c;
    const QString big = c.photo(QStringLiteral("groot.jpg"), 2000, 1500);
    const QString tall = c.photo(QStringLiteral("hoog.jpg"), 300, 900);
    const QString broken = c.dir.filePath(QStringLiteral("kapot.jpg"));
    write_not_an_image(broken);
    // Two pieces share one photo, one file is no image and one does not exist. The last two must
    // keep their names on the label and simply go without a picture.
    const std::pair<const char*, QString> pieces[] = {{"Groot", big}, {"Ook groot", big}, {"Hoog", tall},
                                                      {"Kapot", broken},
                                                      {"Weg", c.dir.filePath(QStringLiteral("bestaat-niet.jpg"))}};
    for (const auto& [naam, photo] : pieces)
        c.add(QString::fromUtf8(naam), QStringLiteral("Zolder"), QStringLiteral("1"), QStringLiteral("1"),
              {{"hoofdfoto", photo}});
    const QString path = c.labels();
    QCOMPARE(squeeze(pdf_text(path)), QStringLiteral("Zolder Bak 1 · Doos 1 5 stukken Groot Hoog Kapot Ook groot Weg"));
    // Two photos embedded once each, small, with their proportions kept.
    const QStringList images = pdf_images(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QCOMPARE(images.size(), 3);  // listed per use: the big photo twice
    QSet<QString> objects;
    for (const QString& line : images) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        const QString size = f.value(14);  // "3.1K"
        // Sizes in bytes pass, and those in K up to 20; a size in M fails.
        const bool small = size.endsWith(QLatin1Char('B')) ||
                           (size.endsWith(QLatin1Char('K')) && size.chopped(1).toDouble() <= 20);
        QVERIFY2(small, qPrintable(line));
        QVERIFY2(f.value(3).toInt() <= 80 && f.value(4).toInt() <= 80, qPrintable(line));
        objects.insert(f.value(10));
        const double ratio = f.value(3).toDouble() / f.value(4).toDouble();
        // The large photo is 2000 by 1500, or 1.33, and the tall one 300 by 900, or 0.33. The
        // slack covers rounding to whole pixels: 27 by 80 gives 0.3375.
        QVERIFY2(qAbs(ratio - 4.0 / 3) < 0.05 || qAbs(ratio - 1.0 / 3) < 0.05, qPrintable(line));
    }
    QCOMPARE(objects.size(), 2);
}

void TestBoxLabels::thumbnails_through_the_cache_are_decoded_once()
{
    Collection c;
    const QString big = c.photo(QStringLiteral("groot.jpg"), 2000, 1500);
    const QString broken = c.dir.filePath(QStringLiteral("kapot.jpg"));
    write_not_an_image(broken);
    for (const auto& [naam, photo] : {std::pair{"Groot", big}, {"Ook groot", big}, {"Kapot", broken}})
        c.add(QString::fromUtf8(naam), QStringLiteral("Zolder"), QStringLiteral("1"), QStringLiteral("1"),
              {{"hoofdfoto", photo}});
    const StorageTree tree = c.tree();
    ThumbnailCache cache{QString()};
    for (int run = 0; run < 2; ++run) {
        const QString path = c.dir.filePath(QStringLiteral("etiketten-%1.pdf").arg(run));
        write_file(path, box_labels_pdf(box_labels(tree), {}, {}, &cache));
        const QStringList images = pdf_images(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QCOMPARE(images.size(), 2);  // the big photo on both its pieces, the broken one on none
        // One decode for the shared photo and one for the broken file, and still 2 after the
        // second run. A failed decode is thus counted and remembered too, not tried again for each
        // PDF.
        QCOMPARE(cache.decodes(), 2);
    }
}

void TestBoxLabels::every_label_shows_its_own_photos_over_many_sheets()
{
    FVM_SKIP_WITHOUT_PDF_TOOLS();
    // Enough sheets for the photos to be decoded in several parts while
    // earlier sheets are drawn: each label must still get its own photo, also
    // the last one, whose photo an early label showed first.
    Collection c;
    const int boxes = 40;
    // Only 39 colours for 40 boxes: box 39 wraps round to colour and file 0. Steps of 9 degrees
    // end at 342, before the hue circle closes.
    const auto colour = [](int box) { return QColor::fromHsv((box % (boxes - 1)) * 9, 255, 230); };
    for (int box = 0; box < boxes; ++box) {
        const QString path = c.dir.filePath(QStringLiteral("foto-%1.jpg").arg(box % (boxes - 1)));
        if (box < boxes - 1) {
            QImage image(160, 120, QImage::Format_RGB32);
            image.fill(colour(box));
            write_image(path, image, "JPEG");
        }
        c.add(QStringLiteral("Stuk %1").arg(box), QStringLiteral("Zolder"), QStringLiteral("1"),
              QString::number(box + 1), {{"hoofdfoto", path}});
    }
    const QString path = c.labels();
    QCOMPARE(pdf_page_count(path), boxes / LABELS_PER_PAGE);
    const int dpi = 50;
    const double scale = dpi / 72.0;
    // Boxes in natural order: label n is box n + 1, which holds piece n.
    for (int page = 1; page <= boxes / LABELS_PER_PAGE; ++page) {
        const QImage image = render_page(path, page, dpi).convertToFormat(QImage::Format_RGB32);
        for (int label = 0; label < LABELS_PER_PAGE; ++label) {
            // Labels run on across pages: label 3 on page 2 belongs to piece 8 + 3 = 11.
            const int box = (page - 1) * LABELS_PER_PAGE + label;
            const QColor want = colour(box);
            const QRect outer = label_box_from_top(label, scale).toRect();
            int matching = 0;
            for (int y = outer.top(); y <= outer.bottom(); ++y)
                for (int x = outer.left(); x <= outer.right(); ++x) {
                    const QColor got(image.pixel(x, y));
                    // JPEG shifts colours a little, so each channel may differ by 14. Neighbouring
                    // hues differ by about 34 in one channel, so the photo of the box next to it
                    // does not match.
                    matching += qAbs(got.red() - want.red()) <= 14 && qAbs(got.green() - want.green()) <= 14 &&
                                qAbs(got.blue() - want.blue()) <= 14;
                }
            QVERIFY2(matching >= 40, qPrintable(QStringLiteral("label of piece %1: %2 pixels of its photo")
                                                    .arg(box)
                                                    .arg(matching)));
        }
    }
}

void TestBoxLabels::failing_write_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("export folder is a file") << "folder";
    QTest::newRow("file name taken by a folder") << "target";
    QTest::newRow("no box to label") << "nothing";
}

void TestBoxLabels::failing_write()
{
    QFETCH(QString, obstacle);
    Collection c;
    c.add(QStringLiteral("Kerk"), QStringLiteral("Zolder"), QStringLiteral("1"),
          obstacle == QLatin1String("nothing") ? QString() : QStringLiteral("1"));
    const QString export_dir = c.dir.filePath(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(export_dir));
    // The path is worked out beforehand from the same clock, so that an obstacle can be put
    // exactly where the export will write.
    const QString path = box_labels_path(export_dir, c.clock.now());
    if (obstacle == QLatin1String("folder")) {
        // The folder makes way for a file of the same name, so nothing can be created beneath it.
        QVERIFY(QDir(export_dir).removeRecursively());
        write_file(export_dir, "in the way");
    } else if (obstacle == QLatin1String("target")) {
        QVERIFY(QDir().mkpath(path));
    }
    const ExportResult result = write_box_labels(*c.db, export_dir, c.clock.now());
    QVERIFY(!result.ok);
    QCOMPARE(result.path, path);
    QVERIFY(!result.error.isEmpty());
    // isFile is false for a folder as well, so this also holds when a folder occupies the path.
    QVERIFY(!QFileInfo(path).isFile());
}

QTEST_MAIN(TestBoxLabels)
#include "test_box_labels.moc"
