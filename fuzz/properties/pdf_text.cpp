#include <algorithm>
#include <cmath>

#include <QChar>
#include <QHash>
#include <QList>
#include <QString>

#include "core/reports/pdf_layout.h"
#include "properties/properties.h"

namespace fvm::fuzz {

namespace {

using namespace fvm::pdf;

constexpr double EPS = 1e-6;

// White space shows as the one blank between words; the non-breaking ones are characters.
bool is_blank(char32_t c)
{
    if (c == 0xA0 || c == 0x2007 || c == 0x202F || c == 0xFEFF)
        return false;
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' ||
           (c <= 0xFFFF && QChar::isSpace(static_cast<char16_t>(c)));
}

bool is_control(char32_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
}

// The input: two bytes for the cell's inner width in hundredths of a point,
// one for the style, then the text; in it "\x01" starts or ends a bold run and
// "\x02" is a forced line break.
struct Input {
    double width = 0;
    ParagraphStyle style;
    RichText text;
    QString characters;  // what must be placed, in order
};

Input read_input(const std::uint8_t* data, std::size_t size)
{
    Input in;
    if (size < 3)
        return in;
    in.width = (data[0] << 8 | data[1]) / 100.0;
    const double sizes[] = {8, 8.5, 10, 22};
    in.style.bold = data[2] & 1;
    in.style.centred = data[2] & 2;
    in.style.size = sizes[(data[2] >> 2) & 3];
    in.style.leading = in.style.size * 1.25;
    bool bold = false;
    QByteArray run;
    const auto flush = [&] {
        const QString text = QString::fromUtf8(run);
        in.text.add(text, bold);
        for (char32_t c : text.toUcs4()) {
            if (is_blank(c) || is_control(c))
                continue;
            in.characters += QString::fromUcs4(&c, 1);
        }
        run.clear();
    };
    for (std::size_t i = 3; i < size; ++i) {
        const char byte = static_cast<char>(data[i]);
        if (byte == '\x01' || byte == '\x02') {
            flush();
            if (byte == '\x01')
                bold = !bold;
            else
                in.text.line_break();
            continue;
        }
        run += byte;
    }
    flush();
    return in;
}

// The characters placed, without the blanks between words.
QString placed_characters(const std::vector<PlacedLine>& lines)
{
    QString placed;
    for (const PlacedLine& line : lines)
        for (const PlacedPiece& piece : line.pieces)
            for (const QChar c : piece.text)
                if (c != QLatin1Char(' '))
                    placed += c;
    return placed;
}

// One placed character, counting a character outside the basic plane as one.
bool holds_one_character(const PlacedLine& line)
{
    QString all;
    for (const PlacedPiece& piece : line.pieces)
        all += piece.text;
    all.remove(QLatin1Char(' '));
    return all.toUcs4().size() == 1;
}

}  // namespace

// Any UTF-8 text in a cell of any width: the layout doesn't fail, places
// every character that isn't white space or a control character, in order
// (one that no font can show as U+FFFD), and nothing reaches outside the
// cell, except a single character wider than the whole cell on a line of its own.
void check_pdf_text(const std::uint8_t* data, std::size_t size)
{
    static const bool have_unicode_font = !system_fallback_font(false).isEmpty();
    static Document layout(1.5 * CM);
    Input in = read_input(data, size);
    if (size < 3)
        return;

    const std::vector<PlacedLine> lines = layout.lay_out(in.text, in.style, in.width);
    const QString& expected = in.characters;
    // A character that no font can show is placed as U+FFFD, never left out.
    const QList<uint> placed = placed_characters(lines).toUcs4();
    if (have_unicode_font) {
        const QList<uint> wanted = expected.toUcs4();
        bool same = placed.size() == wanted.size();
        for (qsizetype i = 0; same && i < placed.size(); ++i)
            same = placed[i] == wanted[i] || placed[i] == 0xFFFD;
        expect(same, "the characters placed differ from the text: placed '" + placed_characters(lines).toStdString() +
                         "', expected '" + expected.toStdString() + "'");
    } else {
        // Without one, what no standard font has is shown as "?".
        expect(placed.size() == in.characters.toUcs4().size(), "not every character was placed");
    }

    for (const PlacedLine& line : lines) {
        const bool may_overflow = holds_one_character(line);
        expect(std::isfinite(line.width), "a line has no finite width");
        expect(may_overflow || line.width <= in.width + EPS, "a line is wider than its cell");
        for (const PlacedPiece& piece : line.pieces) {
            expect(piece.x >= -EPS, "a piece starts left of the cell");
            expect(may_overflow || piece.x + piece.width <= in.width + EPS, "a piece reaches past the cell's right edge");
        }
    }

    // And the same text drawn in a table cell makes a PDF. Loading the
    // fallback font for a document costs about 30 ms, so of the texts that
    // need it a sixteenth (chosen by their bytes, so a replay draws the same
    // ones) is drawn; the layout above is checked for every text.
    const bool needs_fallback = std::any_of(in.characters.cbegin(), in.characters.cend(), [](QChar c) {
        return c.unicode() > 0xFF;
    });
    if (needs_fallback && qHashBits(data, size) % 16 != 0)
        return;
    // Uncompressed: deflating the embedded fallback font would cost most of the time.
    DocumentOptions options;
    options.compress = false;
    Document doc(1.5 * CM, options);
    Table table;
    constexpr double padding = 5;
    table.column_widths = {std::max(in.width + 2 * padding, 1.0)};
    table.rows = {{Cell::paragraph(in.text, in.style)}};
    table.padding = padding;
    table.grid = {0.25, Color::hex("#DDE6EF")};
    doc.table(table);
    const QByteArray pdf = doc.finish();
    expect(pdf.startsWith("%PDF-") && pdf.contains("%%EOF"), "the cell's PDF was not written whole");
}

}  // namespace fvm::fuzz
