/*
 * Lays out documents with the PDF layout code, writes them to a temporary folder and checks what
 * poppler's tools read back: text, word positions, fonts, page count and rendered pixels. The
 * tests build a Document, let paragraphs and tables flow into it or draw on it through a Canvas,
 * and pass it to write(), which finishes it and returns the path for the reading helpers.
 * Positions are in points; those read back count downwards from the top of the page, while those
 * given to a Canvas count upwards from the bottom. Expected widths and line breaks follow from the
 * Helvetica widths.
 */
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "core/reports/pdf_layout.h"
#include "support/pdf_tools.h"

using namespace fvm;
using namespace fvm::pdf;
using namespace fvm::test;

namespace {

// 10 pt type on 12 pt lines, not bold. Many expected numbers below rest on these two sizes, such
// as 24 pt for two lines, so changing them means recalculating those.
const ParagraphStyle PLAIN{false, 10, 12, Color{}, 0, 0, false};
// Helvetica widths in 1/1000 em: a, b, c are 556, the blank 278.
constexpr double A_WIDTH = 5.56;
// One em is 10 pt in PLAIN, so 278/1000 em makes 2.78 pt; both widths hold for that size only.
constexpr double SPACE_WIDTH = 2.78;

// Calls finish(), so the document must be complete before this. A test that writes two documents
// into one folder has to give them different names, or the second replaces the first.
QString write(QTemporaryDir& dir, Document& doc, const QString& name = QStringLiteral("out.pdf"))
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // QVERIFY can't be used here because it returns without a value on failure, so a failed write
    // aborts the whole run.
    if (!file.open(QIODevice::WriteOnly) || file.write(doc.finish()) < 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

Table one_cell(const RichText& text, double width, double padding = 0)
{
    Table t;
    t.column_widths = {width};
    t.rows = {{Cell::paragraph(text, PLAIN)}};
    t.padding = padding;
    return t;
}

}  // namespace

class TestPdfLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every case reads the written PDF back with poppler's tools.
    void initTestCase() { FVM_SKIP_WITHOUT_PDF_TOOLS(); }
    void wraps_at_cell_width_data();
    void wraps_at_cell_width();
    void white_space_collapses_and_text_is_literal();
    void long_word_breaks_inside_cell();
    void winansi_and_fallback_font_data();
    void winansi_and_fallback_font();
    void footer_hook_on_every_page();
    void table_breaks_between_rows();
    void row_taller_than_page_continues();
    void figure_shrinks_before_it_wraps_data();
    void figure_shrinks_before_it_wraps();
    void composite_glyphs_are_drawn_whole_data();
    void composite_glyphs_are_drawn_whole();
    void fallback_font_is_a_subset_that_reads_back();
    void continued_table_repeats_its_header();
    void keep_space_moves_to_next_page_data();
    void keep_space_moves_to_next_page();
    void text_block_caps_lines_with_ellipsis_data();
    void text_block_caps_lines_with_ellipsis();
    void rows_tell_their_place_for_drawing_later();
    void table_given_row_by_row_data();
    void table_given_row_by_row();
};

void TestPdfLayout::wraps_at_cell_width_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<QStringList>("lines");
    const double two_words = 8 * A_WIDTH + SPACE_WIDTH;  // "aaaa bbbb"
    // Eight letters and a blank take 8 x 5.56 + 2.78 = 47.26 pt, and 10 pt goes to the padding.
    // The text fits with nothing to spare, so the line breaker must accept an exact fit in spite
    // of floating-point rounding; 0.05 pt less in the next row must already break the line.
    QTest::newRow("exactly two words wide") << two_words + 10 << QStringList{"aaaa bbbb", "cccc"};
    QTest::newRow("a hair narrower") << two_words + 10 - 0.05 << QStringList{"aaaa", "bbbb cccc"};
    QTest::newRow("all three fit") << 3 * 4 * A_WIDTH + 2 * SPACE_WIDTH + 10 << QStringList{"aaaa bbbb cccc"};
}

void TestPdfLayout::wraps_at_cell_width()
{
    QFETCH(double, width);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    Document doc(1.5 * CM);
    doc.table(one_cell(RichText(QStringLiteral("aaaa bbbb cccc")), width, 5));
    QCOMPARE(text_lines(pdf_text(write(dir, doc))), lines);
}

void TestPdfLayout::white_space_collapses_and_text_is_literal()
{
    QTemporaryDir dir;
    Document doc(1.5 * CM);
    RichText text;
    // White space has to collapse across the joins between runs too: "naar " followed by the bold
    // " vet " gives one blank, and the leading blanks vanish. Tabs and newlines are plain white
    // space; only line_break() forces a new line. Tags and entities are shown as typed.
    text.add(QStringLiteral("  Naam:\t Huis  & <b>Co</b>\n\r\nnaar ")).bold(QStringLiteral(" vet ")).add(QStringLiteral("&amp;"));
    text.line_break().line_break().add(QStringLiteral("einde"));
    doc.paragraph(text, PLAIN);
    const QString path = write(dir, doc);
    QCOMPARE(text_lines(pdf_text(path)), (QStringList{"Naam: Huis & <b>Co</b> naar vet &amp;", "einde"}));
    // Two forced breaks leave one empty line: "einde" stands two lines lower.
    double naam = 0, einde = 0;
    for (const WordBox& w : pdf_words(path)) {
        if (w.text == QLatin1String("Naam:"))
            naam = w.y_min;
        if (w.text == QLatin1String("einde"))
            einde = w.y_min;
    }
    // The empty line doesn't show up in the text lines, so the distance is measured: two lines of
    // 12 pt make 24.
    QVERIFY2(qAbs(einde - naam - 24) < 0.5, qPrintable(QString::number(einde - naam)));
    QVERIFY(pdf_fonts(path).contains(QStringLiteral("Helvetica-Bold")));
}

void TestPdfLayout::long_word_breaks_inside_cell()
{
    QTemporaryDir dir;
    Document doc(1.5 * CM);
    // 88 characters without a blank, about 498 pt long, in a cell that has 85.04 - 10 = 75.04 pt
    // for text, so the word has to be split several times.
    const QString word = QStringLiteral("A1234567890").repeated(8);
    const double width = 3 * CM;
    doc.table(one_cell(RichText(word), width, 5));
    const QString path = write(dir, doc);
    QStringList parts;
    double left = 1e9, right = 0;
    for (const WordBox& w : pdf_words(path)) {
        if (w.y_min > 800)
            continue;
        parts << w.text;
        left = std::min(left, w.x_min);
        right = std::max(right, w.x_max);
    }
    QVERIFY(parts.size() > 3);
    // Joined with nothing between them the parts must give the word back, so a break may neither
    // lose a character nor add a hyphen.
    QCOMPARE(parts.join(QString()), word);
    QVERIFY2(right - left <= width - 10 + 0.1, qPrintable(QString::number(right - left)));
}

void TestPdfLayout::winansi_and_fallback_font_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("embedded");
    QTest::addColumn<bool>("helvetica");
    QTest::newRow("Windows-1252 punctuation") << QStringLiteral("€ 5 • „citaat” – — ‘x’ … Žž Œœ Ÿ ™ ‰ ƒ") << false
                                              << true;
    QTest::newRow("Latin-1 letters") << QStringLiteral("Crème brûlée à Ærø ß ñ ü ÿ ©") << false << true;
    QTest::newRow("Polish") << QStringLiteral("Łódź Gdańsk") << true << true;
    // The blank between two words in the fallback font is in that font too.
    QTest::newRow("Greek and Cyrillic") << QStringLiteral("Ελλάδα Москва") << true << false;
    QTest::newRow("mixed in bold") << QStringLiteral("Huis Ł € ő") << true << true;
}

void TestPdfLayout::winansi_and_fallback_font()
{
    QFETCH(QString, text);
    QFETCH(bool, embedded);
    QFETCH(bool, helvetica);
    QTemporaryDir dir;
    Document doc(1.5 * CM);
    ParagraphStyle style = PLAIN;
    // The row's name switches the style: a tag containing "bold" gives bold text, so renaming a
    // row can change what it tests.
    style.bold = QByteArray(QTest::currentDataTag()).contains("bold");
    doc.paragraph(RichText(text), style);
    const QString path = write(dir, doc);
    QCOMPARE(squeeze(pdf_text(path)), text);
    const QString fonts = pdf_fonts(path);
    const QString base = style.bold ? QStringLiteral("Helvetica-Bold") : QStringLiteral("Helvetica");
    // Matches a line of poppler's font list: a standard font, Windows-1252 encoded and not
    // embedded. The blank demanded after the name keeps Helvetica from matching Helvetica-Bold.
    QCOMPARE(QRegularExpression(QStringLiteral("\n%1 +Type 1 +WinAnsi +no ").arg(base)).match(fonts).hasMatch(),
             helvetica);
    QCOMPARE(fonts.contains(QStringLiteral(" yes ")), embedded);
}

void TestPdfLayout::footer_hook_on_every_page()
{
    QTemporaryDir dir;
    DocumentOptions options;
    options.compress = false;
    Document doc(1.5 * CM, options);
    const ParagraphStyle footer{false, 8, 8, Color{}, 0, 0, false};
    doc.set_page_hook([&](Canvas& canvas, int page) {
        canvas.text_centred(QStringLiteral("Voet • Pagina %1").arg(page), footer, 15);
    });
    for (int i = 0; i < 150; ++i)
        doc.paragraph(RichText(QStringLiteral("Regel %1").arg(i)), PLAIN);
    const QString path = write(dir, doc);
    const int pages = pdf_page_count(path);
    QCOMPARE(doc.page_count(), pages);
    QVERIFY(pages >= 3);
    // Baseline 15 pt above the bottom edge, on every page.
    QCOMPARE(int(pdf_raw(path).count(QRegularExpression(QStringLiteral("\n1 0 0 1 [\\d.]+ 15 Tm\n")))), pages);
    // Centred on the page's width.
    for (const WordBox& w : pdf_words(path)) {
        if (w.text == QLatin1String("Voet")) {
            // The footer comes back as separate words, so its right end is the largest x_max among
            // the words of that page at the same height. Centred means that the gap on the left
            // equals the one on the right.
            double right = 0;
            for (const WordBox& v : pdf_words(path))
                if (v.page == w.page && v.y_min == w.y_min)
                    right = std::max(right, v.x_max);
            QVERIFY2(qAbs(w.x_min - (A4_WIDTH - right)) < 0.5, qPrintable(QString::number(w.x_min)));
        }
    }
    const QStringList texts = pdf_pages_text(path);
    for (int p = 0; p < pages; ++p)
        QCOMPARE(text_lines(texts[p]).last(), QStringLiteral("Voet • Pagina %1").arg(p + 1));
}

void TestPdfLayout::table_breaks_between_rows()
{
    QTemporaryDir dir;
    Document doc(1.5 * CM);
    Table t;
    t.column_widths = {4 * CM, 4 * CM};
    t.grid = {0.25, Color::hex("#DDE6EF")};
    t.box = t.grid;
    t.padding = 5;
    for (int i = 0; i < 120; ++i)
        t.rows.push_back({Cell::paragraph(RichText(QStringLiteral("Rij %1").arg(i)), PLAIN),
                          Cell::paragraph(RichText(QStringLiteral("twee\nregels")).line_break().add(QStringLiteral("drie")), PLAIN)});
    doc.table(t);
    const QString path = write(dir, doc);
    QVERIFY(pdf_page_count(path) >= 3);
    // Each row whole on one page: its three lines beside its label.
    int rows = 0;
    for (const QString& page : pdf_pages_text(path)) {
        const QStringList lines = text_lines(page);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!lines[i].startsWith(QStringLiteral("Rij ")))
                continue;
            // The newline counts as a blank and only the forced break starts a line, so the label
            // shares its line with "twee regels", and "drie" must follow on the same page. value()
            // gives an empty string past the end, which fails the comparison if the row was split
            // there.
            QCOMPARE(lines[i], QStringLiteral("Rij %1 twee regels").arg(rows++));
            QCOMPARE(lines.value(i + 1), QStringLiteral("drie"));
        }
    }
    QCOMPARE(rows, 120);
}

void TestPdfLayout::row_taller_than_page_continues()
{
    QTemporaryDir dir;
    Document doc(1.5 * CM);
    RichText tall;
    for (int i = 0; i < 150; ++i)
        tall.add(QStringLiteral("regel %1").arg(i)).line_break();
    Table t;
    t.column_widths = {3 * CM, 10 * CM};
    t.box = {0.5, Color::hex("#D9E4EE")};
    t.padding = 8;
    t.rows = {{Cell::paragraph(RichText(QStringLiteral("links")), PLAIN), Cell::paragraph(tall, PLAIN)}};
    doc.paragraph(RichText(QStringLiteral("ervoor")), PLAIN);
    doc.table(t);
    doc.paragraph(RichText(QStringLiteral("erna")), PLAIN);
    const QString path = write(dir, doc);
    // 150 lines take 1800 pt and a page holds about 745, so three pages suffice only if the row
    // starts right below "ervoor" on the first page; moved to a fresh page it would need four in
    // all.
    QCOMPARE(pdf_page_count(path), 3);
    QStringList seen;
    for (const WordBox& w : pdf_words(path)) {
        if (w.text == QLatin1String("regel"))
            continue;
        seen << w.text;
        QVERIFY2(w.y_max <= A4_HEIGHT - 1.5 * CM + 0.01 && w.y_min >= 1.5 * CM - 0.01, qPrintable(w.text));
    }
    QStringList expected{"ervoor", "links"};
    for (int i = 0; i < 150; ++i)
        expected << QString::number(i);
    expected << "erna";
    // The exact order, with every number once: nothing is lost or doubled at the page breaks, and
    // the short cell's "links" isn't repeated.
    QCOMPARE(seen, expected);
}

void TestPdfLayout::figure_shrinks_before_it_wraps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<double>("size");  // the size it is set in
    // The amount column of the collection overview: 2.4 cm with 5 pt inside, so 58 pt.
    QTest::newRow("fits at its own size") << "€ 2468.50" << QStringList{"€ 2468.50"} << 10.0;
    // 6116/1000 em wide in 58.03 pt: 9.488 pt.
    QTest::newRow("a million shrinks a little") << "€ 1000000.00" << QStringList{"€ 1000000.00"} << 9.488;
    // 8896/1000 em in 58.03 pt gives 6.523 pt, still above the floor of 6.
    QTest::newRow("hundreds of billions shrink further") << "€ 123456789012.00" << QStringList{"€ 123456789012.00"}
                                                        << 6.523;
    // Here 10008/1000 em would ask for 5.80 pt, below the floor, so the size stays at 6 and the
    // text wraps. Without the euro sign the rest takes 55.04 pt and fits; in the next row it takes
    // 65.05 pt and must be cut again, before the point.
    QTest::newRow("at the smallest size it wraps at the blank")
        << "€ 12345678901234.00" << QStringList{"€", "12345678901234.00"} << 6.0;
    QTest::newRow("then before the decimal point")
        << "€ 12345678901234567.00" << QStringList{"€", "12345678901234567", ".00"} << 6.0;
}

void TestPdfLayout::figure_shrinks_before_it_wraps()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(double, size);
    QTemporaryDir dir;
    DocumentOptions options;
    options.compress = false;
    Document doc(1.5 * CM, options);
    Table t;
    t.column_widths = {2.4 * CM};
    t.padding = 5;
    t.rows = {{Cell::figure(text, PLAIN, 6)}};
    doc.table(t);
    const QString path = write(dir, doc);
    // Words on one baseline make one line.
    QStringList got;
    // No word ends at -1, so the first one opens a line and got.last() isn't called on an empty
    // list.
    double baseline = -1;
    for (const WordBox& w : pdf_words(path)) {
        if (qAbs(w.y_max - baseline) > 0.5)
            got << QString();
        baseline = w.y_max;
        got.last() = got.last().isEmpty() ? w.text : got.last() + QLatin1Char(' ') + w.text;
    }
    QCOMPARE(got, lines);
    const auto m = QRegularExpression(QStringLiteral("/F1 ([\\d.]+) Tf")).match(pdf_raw(path));
    QVERIFY(m.hasMatch());
    QVERIFY2(qAbs(m.captured(1).toDouble() - size) < 0.001, qPrintable(m.captured(1)));
}

namespace {

// Amount and extent of the dark pixels, the two measures by which a rendered page is compared with
// a reference. With no dark pixel the box stays null, with width and height 0.
struct Ink {
    int pixels = 0;  // darker than mid-grey
    QRect box;
};

Ink ink_of(const QImage& image)
{
    Ink ink;
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            // The light background in the glyph test, 0.9 of white or about 230 of 255, is well
            // above this limit and doesn't count as ink.
            if (line[x] < 128) {
                ++ink.pixels;
                ink.box |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

// The character as the font file itself draws it at the given pixel size,
// through Qt's own font engine: the reference for the PDF's rendering.
Ink reference_ink(const QString& font_path, char32_t c, double pixels)
{
    // Hinting would fit the outline to the pixel grid and shift its edges, so it's turned off for
    // a comparison of shapes.
    const QRawFont font(font_path, pixels, QFont::PreferNoHinting);
    const QList<quint32> glyphs = font.glyphIndexesForString(QString::fromUcs4(&c, 1));
    QImage image(400, 400, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The origin of a glyph path is on the baseline; this leaves 250 pixels above it for a 100
    // pixel letter and its accent, and room for parts that reach left of the origin.
    painter.translate(100, 250);
    for (const quint32 glyph : glyphs)
        painter.fillPath(font.pathForGlyph(glyph), Qt::black);
    painter.end();
    return ink_of(image);
}

}  // namespace

void TestPdfLayout::composite_glyphs_are_drawn_whole_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<bool>("bold");
    // Each is a composite glyph in the fallback font: a letter and an accent.
    QTest::newRow("Cyrillic capital Io") << QStringLiteral("Ё") << false;
    QTest::newRow("Ukrainian yi") << QStringLiteral("ї") << false;
    QTest::newRow("Belarusian short u") << QStringLiteral("ў") << false;
    QTest::newRow("Greek capital alpha with tonos") << QStringLiteral("Ά") << false;
    QTest::newRow("Greek iota with dialytika and tonos") << QStringLiteral("ΐ") << false;
    QTest::newRow("Ukrainian yi in bold") << QStringLiteral("ї") << true;
    QTest::newRow("Greek capital alpha with tonos in bold") << QStringLiteral("Ά") << true;
}

void TestPdfLayout::composite_glyphs_are_drawn_whole()
{
    QFETCH(QString, character);
    QFETCH(bool, bold);
    const QString font = system_fallback_font(bold);
    if (font.isEmpty())
        QSKIP("no fallback font on this system");
    QTemporaryDir dir;
    Document doc(1.5 * CM);
    // On a light background, which the text must lie above.
    Table t;
    t.column_widths = {10 * CM};
    t.background = Color{0.9, 0.9, 0.9};
    t.padding = 5;
    t.rows = {{Cell::paragraph(RichText(character, bold), ParagraphStyle{bold, 100, 120, Color{}, 0, 0, false})}};
    doc.table(t);
    const QString path = write(dir, doc);
    QCOMPARE(squeeze(pdf_text(path)), character);

    // 72 dpi: one pixel a point, so the 100 pt glyph matches one of 100 pixels.
    const Ink drawn = ink_of(pdf_page_image(path, 1, 72));
    const Ink expected = reference_ink(font, character.toUcs4().first(), 100);
    QVERIFY(expected.pixels > 200);
    // A lost accent shows in the number of dark pixels and above all in the height of the box. The
    // tolerance, a tenth of the pixels and 3 pixels in size, leaves room for the two renderers to
    // smooth edges differently.
    QVERIFY2(qAbs(drawn.pixels - expected.pixels) < expected.pixels / 10,
             qPrintable(QStringLiteral("%1 dark pixels, the font's own %2").arg(drawn.pixels).arg(expected.pixels)));
    QVERIFY2(qAbs(drawn.box.height() - expected.box.height()) <= 3 &&
                 qAbs(drawn.box.width() - expected.box.width()) <= 3,
             qPrintable(QStringLiteral("%1x%2, the font's own %3x%4")
                            .arg(drawn.box.width()).arg(drawn.box.height())
                            .arg(expected.box.width()).arg(expected.box.height())));
}

void TestPdfLayout::fallback_font_is_a_subset_that_reads_back()
{
    if (system_fallback_font(false).isEmpty())
        QSKIP("no fallback font on this system");
    QTemporaryDir dir;
    Document doc(1.5 * CM);
    // Latin, Cyrillic and Greek capital A look alike and may share a glyph;
    // each must read back as itself.
    const QStringList lines = {QStringLiteral("Ёлка в Києві, Мінск ўсё, Ελλάδα Άρτα ΐ"),
                               QStringLiteral("AA АА ΑΑ"),  // Latin, Cyrillic, Greek
                               QStringLiteral("Łódź – € 12,50")};
    for (const QString& line : lines)
        doc.paragraph(RichText(line), PLAIN);
    doc.paragraph(RichText(QStringLiteral("Вет ΒΑΘΥ")), ParagraphStyle{true, 10, 12, Color{}, 0, 0, false});
    const QString path = write(dir, doc);
    // The reader takes its text from the font's Unicode map, which gives each code one text.
    // Letters that share a glyph therefore need codes of their own, or Greek capital alpha could
    // come back as the Cyrillic letter.
    QCOMPARE(text_lines(pdf_text(path)), lines + QStringList{QStringLiteral("Вет ΒΑΘΥ")});
    QCOMPARE(pdf_warnings(path), QString());
    const QString fonts = pdf_fonts(path);
    // Six capitals and "+" mark a subset; "yes yes yes": embedded, subset, with a Unicode map.
    const QRegularExpression subset(
        QStringLiteral("\n[A-Z]{6}\\+\\S+ +CID TrueType +Identity-H +yes +yes +yes"));
    QCOMPARE(int(fonts.count(subset)), 2);
    // The whole font file is 700 KB; the glyphs used are a few.
    QVERIFY2(QFileInfo(path).size() < 20000, qPrintable(QString::number(QFileInfo(path).size())));
}

void TestPdfLayout::continued_table_repeats_its_header()
{
    QTemporaryDir dir;
    Document doc(1.5 * CM);
    Table t;
    t.column_widths = {4 * CM, 4 * CM};
    t.grid = {0.25, Color::hex("#DDE6EF")};
    t.padding = 5;
    t.rows.push_back({Cell::paragraph(RichText(QStringLiteral("Kop")), PLAIN),
                      Cell::paragraph(RichText(QStringLiteral("Tweede")), PLAIN)});
    for (int i = 0; i < 150; ++i)
        t.rows.push_back({Cell::paragraph(RichText(QStringLiteral("Rij %1").arg(i)), PLAIN), Cell()});
    // The first row is set again on each page the table continues on. on_continue runs there
    // before it and itself adds a paragraph to the document; it holds doc by reference, so doc has
    // to be alive while the table is set.
    t.repeat_rows = 1;
    t.on_continue = [&doc] { doc.paragraph(RichText(QStringLiteral("Tabel (vervolg)")), PLAIN); };
    doc.paragraph(RichText(QStringLiteral("Tabel")), PLAIN);
    doc.table(t);
    doc.paragraph(RichText(QStringLiteral("erna")), PLAIN);
    const QString path = write(dir, doc);

    const QStringList pages = pdf_pages_text(path);
    QVERIFY(pages.size() >= 3);
    // Counts on across the pages: a row lost or repeated at a page break shifts the numbers after
    // it and fails the comparison.
    int next_row = 0;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QStringList lines = text_lines(pages[p]);
        // Each page begins with the heading (marked as continued after the
        // first) and the header row, then the rows go on where they left off.
        QCOMPARE(lines.value(0), p == 0 ? QStringLiteral("Tabel") : QStringLiteral("Tabel (vervolg)"));
        QCOMPARE(lines.value(1), QStringLiteral("Kop Tweede"));
        for (qsizetype i = 2; i < lines.size(); ++i)
            if (lines[i] != QLatin1String("erna"))
                QCOMPARE(lines[i], QStringLiteral("Rij %1").arg(next_row++));
    }
    QCOMPARE(next_row, 150);
    QCOMPARE(text_lines(pages.last()).last(), QStringLiteral("erna"));
}

void TestPdfLayout::keep_space_moves_to_next_page_data()
{
    QTest::addColumn<int>("lines_before");
    QTest::addColumn<int>("page_of_heading");
    // The frame is 26.7 cm less 12 pt high: 60 lines of 12 pt leave about
    // 0.9 cm of it, 50 lines about 5.1 cm.
    QTest::newRow("less left than asked: next page") << 60 << 2;
    QTest::newRow("enough left: same page") << 50 << 1;
    QTest::newRow("at the top of a page: stays") << 0 << 1;
}

void TestPdfLayout::keep_space_moves_to_next_page()
{
    QFETCH(int, lines_before);
    QFETCH(int, page_of_heading);
    QTemporaryDir dir;
    Document doc(1.5 * CM);
    for (int i = 0; i < lines_before; ++i)
        doc.paragraph(RichText(QStringLiteral("regel %1").arg(i)), PLAIN);
    doc.keep_space(3 * CM);
    QCOMPARE(doc.page_count(), page_of_heading);
    doc.paragraph(RichText(QStringLiteral("Kop")), PLAIN);
    const QString path = write(dir, doc);
    for (const WordBox& w : pdf_words(path))
        if (w.text == QLatin1String("Kop"))
            QCOMPARE(w.page, page_of_heading);
}

void TestPdfLayout::text_block_caps_lines_with_ellipsis_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max_lines");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("fits") << "aaaa bbbb" << 2 << QStringList{"aaaa bbbb"};
    QTest::newRow("wraps within the cap") << "aaaa bbbb cccc" << 2 << QStringList{"aaaa bbbb", "cccc"};
    // The "…" is as wide as about two letters.
    QTest::newRow("cut on the last line") << "aaaa bbbb cccc dddd eeee" << 2 << QStringList{"aaaa bbbb", "cccc dd…"};
    // Six letters and the "…", 10 pt wide, take 43.36 pt; a seventh would make 48.92, more than
    // the 48.26 pt available.
    QTest::newRow("one long word") << QString(40, QLatin1Char('a')) << 1
                                   << QStringList{QString(6, QLatin1Char('a')) + "…"};
}

void TestPdfLayout::text_block_caps_lines_with_ellipsis()
{
    QFETCH(QString, text);
    QFETCH(int, max_lines);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    Document doc(1.5 * CM);
    doc.new_page();
    Canvas canvas(doc);
    // Room for two four-letter words and a blank, or nine letters and a bit.
    const double width = 8 * A_WIDTH + SPACE_WIDTH + 1;
    const double height = canvas.text_block(RichText(text), PLAIN, 100, 700, width, max_lines);
    // The height returned is that of the lines drawn and not of the cap: one line gives 12 even if
    // two are allowed.
    QCOMPARE(height, 12.0 * lines.size());
    const QString path = write(dir, doc);
    QCOMPARE(text_lines(pdf_text(path)), lines);
    for (const WordBox& w : pdf_words(path))
        QVERIFY2(w.x_max <= 100 + width + 0.01, qPrintable(w.text));
}

void TestPdfLayout::rows_tell_their_place_for_drawing_later()
{
    QTemporaryDir dir;
    Document doc(1.5 * CM);
    Table t;
    t.column_widths = {4 * CM, 2 * CM};
    t.padding = 5;
    // Without a blank the label is one word in the PDF and can serve as the key in by_text below.
    for (int i = 0; i < 100; ++i)
        t.rows.push_back({Cell::paragraph(RichText(QStringLiteral("Rij%1").arg(i)), PLAIN), Cell()});
    std::vector<RowPlace> places;
    doc.table(t, &places);
    doc.paragraph(RichText(QStringLiteral("erna")), PLAIN);
    QCOMPARE(places.size(), size_t(100));
    // Written into the empty second column afterwards, also on the pages before.
    for (size_t i = 0; i < places.size(); ++i) {
        Canvas canvas(doc, places[i].page);
        // Left and top are the row's outer edges, so the first column and the padding are added by
        // hand: 4 cm and 5 pt to the right, and 5 pt down, which is a subtraction as y counts
        // upwards. The width loses 5 pt on both sides.
        canvas.text_block(RichText(QStringLiteral("Nr%1").arg(i)), PLAIN, places[i].left + 4 * CM + 5,
                          places[i].top - 5, 2 * CM - 10, 1);
    }
    const QString path = write(dir, doc);
    QVERIFY(pdf_page_count(path) >= 2);
    QMap<QString, WordBox> by_text;
    for (const WordBox& w : pdf_words(path))
        by_text.insert(w.text, w);
    for (int i = 0; i < 100; ++i) {
        const WordBox row = by_text.value(QStringLiteral("Rij%1").arg(i));
        const WordBox number = by_text.value(QStringLiteral("Nr%1").arg(i));
        QCOMPARE(number.page, row.page);
        QCOMPARE(places[static_cast<size_t>(i)].page, row.page);
        QVERIFY(qAbs(number.y_min - row.y_min) < 0.01);
    }
}

// Creates the Gui application that QRawFont depends on. The slots defined further down are only
// declared at this point, which is enough for the generated code included here.
QTEST_MAIN(TestPdfLayout)
#include "test_pdf_layout.moc"

void TestPdfLayout::table_given_row_by_row_data()
{
    QTest::addColumn<bool>("compress");
    QTest::addColumn<bool>("final_pages");
    QTest::newRow("gives the very file of the table given whole") << false << false;
    QTest::newRow("with its pages finished as they fill reads the same") << true << true;
}

// A table of many pages, a repeated header with its own background, a row
// taller than a page and a continuation heading: given row by row it makes
// what it makes given whole.
void TestPdfLayout::table_given_row_by_row()
{
    QFETCH(bool, compress);
    QFETCH(bool, final_pages);
    QTemporaryDir dir;
    bool finished_page_refused = false;
    // Builds the same document either way; only the calls that hand over the rows differ. It
    // returns a value, so the QTest check macros can't be used inside, and a refusal is passed out
    // through the flag.
    const auto make = [&](DocumentOptions options, bool by_row, const QString& name) {
        Document doc(1.5 * CM, options);
        doc.set_page_hook([](Canvas& canvas, int page) {
            canvas.text_centred(QStringLiteral("Pagina %1").arg(page), PLAIN, 15);
        });
        Table t;
        t.column_widths = {4 * CM, 6 * CM};
        t.grid = {0.25, Color::hex("#DDE6EF")};
        t.background = Color::hex("#F3F7FB");
        t.padding = 5;
        t.rows.push_back({Cell::paragraph(RichText(QStringLiteral("Kop")), PLAIN),
                          Cell::paragraph(RichText(QStringLiteral("Tweede")), PLAIN)});
        // Only the first header cell has a colour of its own, so the repeated header involves a
        // cell's background as well as the table's.
        t.rows.front().front().background = Color::hex("#314E70");
        t.repeat_rows = 1;
        t.on_continue = [&doc] { doc.paragraph(RichText(QStringLiteral("Tabel (vervolg)")), PLAIN); };
        QStringList words;
        // About three of these words fit side by side in the 160 pt of the second column, so row
        // 70 runs to about 300 lines, or 3600 pt, against some 745 pt a page.
        for (int i = 0; i < 900; ++i)
            words << QStringLiteral("woord%1").arg(i);
        std::vector<std::vector<Cell>> rows;
        for (int i = 0; i < 150; ++i)
            rows.push_back({Cell::paragraph(RichText(QStringLiteral("Rij %1").arg(i)), PLAIN),
                            Cell::paragraph(RichText(i == 70 ? words.join(' ') : QStringLiteral("x")), PLAIN)});
        doc.paragraph(RichText(QStringLiteral("Tabel")), PLAIN);
        if (by_row) {
            // The header is already in t.rows when the table begins; the other rows follow one at
            // a time, and end_table() closes the table before the flow goes on with "erna".
            doc.begin_table(t);
            for (const auto& row : rows)
                doc.table_row(row);
            doc.end_table();
        } else {
            t.rows.insert(t.rows.end(), rows.begin(), rows.end());
            doc.table(t);
        }
        doc.paragraph(RichText(QStringLiteral("erna")), PLAIN);
        // Page 1 has long been full by now. If pages are finished as they fill, drawing on it
        // raises PdfError; otherwise the line is added.
        try {
            Canvas(doc, 1).text_centred(QStringLiteral("later"), PLAIN, 30);
        } catch (const PdfError&) {
            finished_page_refused = true;
        }
        return write(dir, doc, name);
    };
    DocumentOptions whole_options;
    whole_options.compress = compress;
    DocumentOptions by_row_options = whole_options;
    by_row_options.final_pages = final_pages;
    const QString whole = make(whole_options, false, QStringLiteral("whole.pdf"));
    const QString by_row = make(by_row_options, true, QStringLiteral("by_row.pdf"));

    // What is finished can't be drawn on any more.
    QCOMPARE(finished_page_refused, final_pages);
    QStringList pages = pdf_pages_text(whole);
    QVERIFY(pages.size() >= 5);
    // With their pages still open both files got the late line and must agree byte for byte, which
    // makes the text comparison below needless.
    if (!final_pages) {
        QFile a(whole), b(by_row);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QVERIFY(a.readAll() == b.readAll());
        return;
    }
    // The whole table's first page took the late line; the other refused it.
    const QStringList by_row_pages = pdf_pages_text(by_row);
    QCOMPARE(by_row_pages.size(), pages.size());
    QStringList first = text_lines(pages.first());
    // Exactly one late line has to be there; it's then taken out so that the first pages can be
    // compared.
    QVERIFY(first.removeAll(QStringLiteral("later")) == 1);
    QCOMPARE(text_lines(by_row_pages.first()), first);
    for (qsizetype p = 1; p < pages.size(); ++p)
        QCOMPARE(text_lines(by_row_pages[p]), text_lines(pages[p]));
}
