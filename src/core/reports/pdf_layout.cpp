/*
 * Lays out paragraphs, pictures and tables on A4 pages and draws them with libharu. Rich text
 * becomes words, words become lines (blocks), and blocks are drawn at a height y that runs down
 * from the frame's top; when something doesn't fit, new_page() starts the next page. Table rows
 * are gathered first and drawn together when the page or the table ends. Text that Helvetica can't
 * show is collected per page and put into the finished file by an update. libharu's errors are
 * recorded in a callback and thrown by the next check().
 */
#include "core/reports/pdf_layout.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QFileInfo>

#include <hpdf.h>

#include "core/reports/pdf_fallback_font.h"
#include "core/reports/pdf_haru_streams.h"
#include "core/reports/pdf_update.h"

// Linked as a DLL (HPDF_DLL, the Windows build), hpdf.h leaves out the header
// with the error codes; this is the one the stream reader needs.
#ifndef HPDF_STREAM_EOF
#define HPDF_STREAM_EOF 0x1058
#endif

namespace fvm::pdf {

namespace {

// Slack for comparing sums of doubles: a line or row that fills its space exactly must not be
// moved on because of a rounding error.
constexpr double EPS = 1e-6;
constexpr double FRAME_PADDING = 6.0;
constexpr HPDF_UINT PAGES_PER_NODE = 1000;

// REGULAR and BOLD also index fonts and winansi_widths, so they must stay 0 and 1.
enum FontSlot { REGULAR = 0, BOLD = 1, UNICODE_REGULAR = 2, UNICODE_BOLD = 3 };

// libharu's objects begin with this header; the low 24 bits of its first
// field are the object's number in the written file. The file is checked
// for that object before the update replaces it.
struct HaruObjectHeader {
    HPDF_UINT32 obj_id;
    HPDF_UINT16 gen_no;
    HPDF_UINT16 obj_class;
};

// The mask drops the top byte, which is not part of the number: an obj_id of 8000002A gives object
// 42.
int object_number(HPDF_Image image)
{
    const auto* header = static_cast<const HaruObjectHeader*>(static_cast<const void*>(image));
    return static_cast<int>(header->obj_id & 0x00FFFFFF);
}

// A number in a content stream.
QByteArray content_number(double v)
{
    return pdf_number(v, 4);
}

// The characters of Windows-1252 between 0x80 and 0x9F; 0 where it has none.
constexpr std::array<char16_t, 32> CP1252_HIGH = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Windows-1252 byte of a character, or 0 when it has none.
unsigned char cp1252_byte(char32_t c)
{
    // In these two ranges Windows-1252 has the same numbers as Unicode, so the character is its
    // own byte.
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    // The place in the table plus 0x80 is the byte: U+2026, the ellipsis, stands at index 5 and
    // gives 0x85. Zero entries are skipped, so that a character 0 doesn't match a gap.
    for (size_t i = 0; i < CP1252_HIGH.size(); ++i)
        if (CP1252_HIGH[i] != 0 && CP1252_HIGH[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    return 0;
}

// White space that collapses to one blank; the non-breaking spaces are kept.
bool collapses(char32_t c)
{
    // These have to be ruled out before the test below, since QChar::isSpace counts U+00A0, for
    // one, as white space.
    if (c == 0xA0 || c == 0x2007 || c == 0x202F || c == 0xFEFF)
        return false;
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' ||
           (c > 0xFFFF ? false : QChar::isSpace(static_cast<char16_t>(c)));
}

// Tested after collapses(), so tabs and line feeds have already become blanks; what is left here
// is dropped from the text.
bool is_control(char32_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
}

// A stretch of text in one font slot. Its width does not depend on the font size, so the same
// fragments can be measured for several sizes.
struct Fragment {
    int font = REGULAR;
    QString text;
    double width = 0;  // in 1/1000 of the font size
};

// Text without a break opportunity. It has more than one fragment when the font changes inside it,
// for instance where a bold run ends in mid-word.
struct Word {
    std::vector<Fragment> fragments;
    Fragment space_before;  // width 0 for the first word of a line
    double width = 0;
};

// What one drawing operation shows: x and width are in points, with x counted from the block's
// left edge. bytes holds WinAnsi bytes for a Helvetica slot and a finished hex string for a
// Unicode slot.
struct Piece {
    int font = REGULAR;
    QByteArray bytes;
    double x = 0;
    double width = 0;
    QString text;  // the characters the bytes draw
};

// One laid-out line of text, or one picture.
struct Block {
    // For text this is the leading, for a picture its height; adding up the heights gives the
    // place of the next block.
    double height = 0;
    double width = 0;     // of the text
    double baseline = 0;  // from the block's top
    double size = 0;
    Color color;
    std::vector<Piece> pieces;
    // An index into Impl::images, or -1 when the block is text.
    int image = -1;
    double image_width = 0;
    double image_height = 0;
};

using Blocks = std::vector<Block>;

// from skips the blocks that earlier pages already hold, which is how a split row measures what is
// left of a cell.
double blocks_height(const Blocks& blocks, size_t from = 0)
{
    double h = 0;
    for (size_t i = from; i < blocks.size(); ++i)
        h += blocks[i].height;
    return h;
}

// A row, or the part of one, that waits to be drawn on the current page. top is measured from the
// page's bottom edge and cells has one entry per column.
struct PlacedRow {
    double top = 0;
    double height = 0;
    std::vector<Blocks> cells;
    std::vector<std::optional<Color>> backgrounds;  // per column
};

}  // namespace

// "#FF8000" gives 1, 0.502 and 0. The text needs all six digits: "ABC" is read as 000ABC. Text
// that is not a hex number gives black, because toUInt returns 0.
Color Color::hex(const char* text)
{
    const QString s = QString::fromLatin1(text).remove(QLatin1Char('#'));
    const uint v = s.toUInt(nullptr, 16);
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

// Returns the first candidate that exists as a file, or an empty string. It doesn't look inside
// the file; whether the font can be used shows when it is loaded.
QString system_fallback_font(bool bold)
{
    const QStringList candidates = bold
        ? QStringList{QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"),
                      QStringLiteral("C:/Windows/Fonts/arialbd.ttf"),
                      QStringLiteral("/Library/Fonts/Arial Bold.ttf"),
                      QStringLiteral("/System/Library/Fonts/Supplemental/Arial Bold.ttf")}
        : QStringList{QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                      QStringLiteral("C:/Windows/Fonts/arial.ttf"),
                      QStringLiteral("/Library/Fonts/Arial.ttf"),
                      QStringLiteral("/System/Library/Fonts/Supplemental/Arial.ttf")};
    QStringList found = candidates;
    // The Windows directory named by the system is tried before the fixed paths, so that an
    // installation on another drive finds its own fonts.
    const QString windir = qEnvironmentVariable("WINDIR");
    if (!windir.isEmpty())
        found.prepend(windir + (bold ? QStringLiteral("/Fonts/arialbd.ttf") : QStringLiteral("/Fonts/arial.ttf")));
    for (const QString& path : found)
        if (QFileInfo(path).isFile())
            return path;
    return {};
}

// Holds the whole state of a document in the making. Layout functions measure and return blocks,
// drawing functions write them to page, and the add_ functions tie the two together while moving y
// down. The text state and the gathered table rows belong to the current page, so new_page() must
// finish them before it replaces page.
struct Document::Impl {
    DocumentOptions options;
    double margin = 0;
    HPDF_Doc pdf = nullptr;
    HPDF_STATUS error = HPDF_OK;
    HPDF_STATUS error_detail = 0;

    std::array<HPDF_Font, 2> fonts{};  // Helvetica and Helvetica-Bold
    std::array<std::array<double, 256>, 2> winansi_widths{};
    std::array<bool, 256> encodable{};
    // The Unicode fonts for text outside WinAnsi, drawn by this module: the
    // bold one is the regular one when the system has no bold font.
    bool unicode_tried = false;
    // Held by pointer, so that the addresses in unicode stay valid when the second font is added.
    // A font's index here is also the number in its resource name.
    std::vector<std::unique_ptr<FallbackFont>> fallback_fonts;
    std::array<FallbackFont*, 2> unicode{};

    // What the current page draws in the Unicode fonts, and each finished
    // page's: that text goes into a form of its own, which the update after
    // libharu's file puts in the place of a one-pixel picture drawn last on
    // the page (so it lies above the page's backgrounds).
    QByteArray page_text;
    struct PageText {
        int placeholder = 0;  // object number of the picture it replaces
        QByteArray content;
    };
    // One entry for each closed page that had Unicode text; pages without it get none, and an
    // empty list means that the file needs no update.
    std::vector<PageText> page_texts;

    // A picture's index here is the number that add_jpeg() and add_rgb() hand out and that cells
    // refer to.
    std::vector<HPDF_Image> images;

    PageHook hook;
    // Pages 1 to this one hold their content compressed (final_pages).
    int final_page_count = 0;
    // Null until the first page is needed. OnPage points it at another page for a while;
    // page_number, y and the flags below keep describing the last page.
    HPDF_Page page = nullptr;
    std::vector<HPDF_Page> pages;
    int page_number = 0;
    // The height, from the page's bottom edge, at which the next thing starts. It may end up below
    // the frame after the space under a paragraph; whatever comes next checks for that.
    double y = 0;
    bool at_top = true;
    bool repeats_only = false;

    // The table part on the current page, drawn when the page or table ends.
    const Table* part_table = nullptr;
    // Rows follow each other without gaps, so the first row's top and the last row's bottom are
    // the edges of the table part.
    std::vector<PlacedRow> part_rows;

    // The text state inside one text object.
    HPDF_Font current_font = nullptr;
    // -1 matches no real size, so the first piece of a text object sets its font.
    double current_size = -1;
    std::optional<Color> current_color;

    // The frame is the page less the margin and the padding on each side: a margin of 40 puts its
    // left edge at 46.
    double frame_left() const { return margin + FRAME_PADDING; }
    double frame_width() const { return A4_WIDTH - 2 * margin - 2 * FRAME_PADDING; }
    double frame_top() const { return A4_HEIGHT - margin - FRAME_PADDING; }
    double frame_bottom() const { return margin + FRAME_PADDING; }
    double frame_height() const { return frame_top() - frame_bottom(); }

    // Called after a group of libharu calls, not after each one. It leaves the recorded error in
    // place, so later checks throw as well, unless reset_error() has cleared it.
    void check(const char* what)
    {
        if (error != HPDF_OK)
            throw PdfError(QStringLiteral("PDF-fout bij %1 (code 0x%2, %3)")
                               .arg(QString::fromLatin1(what))
                               .arg(static_cast<uint>(error), 4, 16, QLatin1Char('0'))
                               .arg(static_cast<uint>(error_detail)));
    }

    // Clears both libharu's own error state and our copy of it. For failures that the document can
    // live with, such as a picture that can't be read.
    void reset_error()
    {
        HPDF_ResetError(pdf);
        error = HPDF_OK;
        error_detail = 0;
    }

    // Measures each byte once in both fonts, so that layout needs table lookups and no calls to
    // libharu.
    void load_base_fonts()
    {
        fonts[REGULAR] = HPDF_GetFont(pdf, "Helvetica", "WinAnsiEncoding");
        fonts[BOLD] = HPDF_GetFont(pdf, "Helvetica-Bold", "WinAnsiEncoding");
        check("het laden van Helvetica");
        for (int slot : {REGULAR, BOLD}) {
            for (int b = 0; b < 256; ++b) {
                // Byte 0 is what cp1252_byte() returns for "no such character", so it is given
                // width 0 without being measured.
                const HPDF_BYTE byte = static_cast<HPDF_BYTE>(b);
                winansi_widths[static_cast<size_t>(slot)][static_cast<size_t>(b)] =
                    b == 0 ? 0 : HPDF_Font_TextWidth(fonts[static_cast<size_t>(slot)], &byte, 1).width;
            }
        }
        // A byte counts as WinAnsi only when the font has a glyph for it.
        for (int b = 0; b < 256; ++b)
            encodable[static_cast<size_t>(b)] = b >= 0x20 && winansi_widths[0][static_cast<size_t>(b)] > 0;
    }

    // Runs when the first character outside WinAnsi turns up, so a document without such text
    // opens no font file.
    void load_unicode_fonts()
    {
        if (unicode_tried)
            return;
        // Set before loading, so that a system without a usable font is not searched again for
        // each further character.
        unicode_tried = true;
        const QString regular = options.fallback_font.isEmpty() ? system_fallback_font(false) : options.fallback_font;
        const QString bold = options.fallback_bold_font.isEmpty() ? system_fallback_font(true) : options.fallback_bold_font;
        auto load = [this](const QString& path) -> FallbackFont* {
            if (path.isEmpty())
                return nullptr;
            std::optional<TrueTypeFont> font = TrueTypeFont::load(path);
            if (!font)
                return nullptr;
            const QString name = QFileInfo(path).completeBaseName();
            fallback_fonts.push_back(std::make_unique<FallbackFont>(std::move(*font), name));
            return fallback_fonts.back().get();
        };
        // The bold font is tried only when there is a regular one. If both paths are the same, one
        // font object serves both, and the file embeds it once.
        unicode[0] = load(regular);
        unicode[1] = unicode[0] && bold != regular ? load(bold) : nullptr;
        if (!unicode[1])
            unicode[1] = unicode[0];
    }

    // Needs unicode[0] to be set. Unicode slots come from slot_for() and space_between(), which
    // hand them out only when a font was loaded.
    FallbackFont& unicode_font(int slot) const { return *unicode[slot == UNICODE_BOLD ? 1 : 0]; }

    // The resource name of a Unicode font in the pages' forms.
    QByteArray unicode_resource(int slot) const
    {
        const FallbackFont* font = &unicode_font(slot);
        for (size_t i = 0; i < fallback_fonts.size(); ++i)
            if (fallback_fonts[i].get() == font)
                return "U" + QByteArray::number(qulonglong(i));
        return "U0";
    }

    // In a Unicode slot the character must already have been accepted by code(), as slot_for()
    // makes sure; the empty result for a missing glyph is not handled here.
    double char_width(int slot, char32_t c)
    {
        if (slot == REGULAR || slot == BOLD)
            return winansi_widths[static_cast<size_t>(slot)][cp1252_byte(c)];
        return unicode_font(slot).code(c)->width;
    }

    // The font slot for a character, loading the Unicode fonts on first
    // need. A character that no font can show becomes U+FFFD (or "?" when
    // there is no Unicode font), never nothing.
    int slot_for(char32_t& c, bool bold)
    {
        // c is changed in place when a substitute is needed. The caller has to measure and store c
        // after this call, so that text, width and code belong to the same character.
        const unsigned char byte = cp1252_byte(c);
        if (byte != 0 && encodable[byte])
            return bold ? BOLD : REGULAR;
        load_unicode_fonts();
        const int slot = bold ? UNICODE_BOLD : UNICODE_REGULAR;
        if (unicode[0]) {
            if (unicode_font(slot).code(c))
                return slot;
            if (unicode_font(slot).code(0xFFFD)) {
                c = 0xFFFD;
                return slot;
            }
        }
        c = '?';
        return bold ? BOLD : REGULAR;
    }

    // For Helvetica slots no byte comes out as 0, because slot_for() chose them for characters
    // that have a byte. draw_text() relies on that when it passes the bytes as a C string.
    QByteArray encode(int slot, const QString& text) const
    {
        if (is_unicode(slot))
            return unicode_font(slot).hex(text);
        QByteArray out;
        out.reserve(text.size());
        for (char32_t c : text.toUcs4())
            out.append(static_cast<char>(cp1252_byte(c)));
        return out;
    }

    static bool is_unicode(int slot) { return slot == UNICODE_REGULAR || slot == UNICODE_BOLD; }

    // The blank between two words: in Helvetica, but in the Unicode font
    // between two words drawn in it, so that their text holds a real blank
    // and readers see two words, not one.
    Fragment space_between(const Word& before, const Word& after, bool bold)
    {
        // Both neighbours count by the fragments that touch the blank: the last one of the word
        // before and the first one of the word after.
        int slot = bold ? BOLD : REGULAR;
        if (is_unicode(before.fragments.back().font) && is_unicode(after.fragments.front().font) &&
            unicode_font(bold ? UNICODE_BOLD : UNICODE_REGULAR).code(' '))
            slot = bold ? UNICODE_BOLD : UNICODE_REGULAR;
        return {slot, QStringLiteral(" "), char_width(slot, ' ')};
    }

    // Splits rich text into lines of words, at the forced line breaks.
    std::vector<std::vector<Word>> hard_lines(const RichText& text, bool all_bold)
    {
        // There is at least one line, even for empty text, and a break at the very end adds an
        // empty one. layout_text() turns such a line into a block with height but no pieces.
        std::vector<std::vector<Word>> lines(1);
        // Lives across the runs: "ab" in bold followed by "c" in regular is one word of two
        // fragments and can't be broken between them as at a blank.
        Word word;
        bool pending_space = false;
        bool space_bold = false;
        // Closes the current word, if there is one. The blank before it can be chosen only now,
        // since its font depends on the words on both sides.
        auto finish_word = [&] {
            if (word.fragments.empty())
                return;
            auto& line = lines.back();
            if (!line.empty())
                word.space_before = space_between(line.back(), word, space_bold);
            line.push_back(std::move(word));
            word = Word();
            pending_space = false;
        };
        for (const auto& run : text.runs()) {
            const bool bold = run.bold || all_bold;
            if (run.line_break) {
                // White space around a forced break disappears: the word before it is closed
                // without a blank, and the next one is the first of its line.
                finish_word();
                lines.emplace_back();
                pending_space = false;
                continue;
            }
            for (char32_t c : run.text.toUcs4()) {
                // The first white-space character after a word decides whether the blank is bold;
                // the others in a row add nothing. White space at the start of a line is dropped.
                if (collapses(c)) {
                    if (!word.fragments.empty()) {
                        finish_word();
                        pending_space = true;
                        space_bold = bold;
                    } else if (!lines.back().empty() && !pending_space) {
                        pending_space = true;
                        space_bold = bold;
                    }
                    continue;
                }
                if (is_control(c))
                    continue;
                const int slot = slot_for(c, bold);
                const double w = char_width(slot, c);
                // A new fragment starts where the font changes. Its width is built up character by
                // character, without kerning, so adding widths in another grouping gives the same
                // total.
                if (word.fragments.empty() || word.fragments.back().font != slot)
                    word.fragments.push_back({slot, QString(), 0});
                auto& frag = word.fragments.back();
                frag.text.append(QString::fromUcs4(&c, 1));
                frag.width += w;
                word.width += w;
            }
        }
        finish_word();
        return lines;
    }

    // Breaks a word wider than a line into pieces that fit, character by character.
    std::vector<Word> split_word(const Word& word, double avail_units)
    {
        // A part takes at least one character, even if that is wider than the line, so no empty
        // parts arise. With 1000 units available, four characters of 400 give two parts of two.
        std::vector<Word> parts(1);
        for (const auto& frag : word.fragments) {
            for (char32_t c : frag.text.toUcs4()) {
                const double w = char_width(frag.font, c);
                if (parts.back().width + w > avail_units + EPS && !parts.back().fragments.empty())
                    parts.emplace_back();
                Word& part = parts.back();
                if (part.fragments.empty() || part.fragments.back().font != frag.font)
                    part.fragments.push_back({frag.font, QString(), 0});
                part.fragments.back().text.append(QString::fromUcs4(&c, 1));
                part.fragments.back().width += w;
                part.width += w;
            }
        }
        // The word's own blank goes to the first part; the others start lines and need none.
        parts.front().space_before = word.space_before;
        return parts;
    }

    // Expects words that fit. It joins neighbouring fragments of the same font, blanks included,
    // into one piece: three Helvetica words become one drawing operation with real blanks in its
    // text.
    Block make_line(const std::vector<Word>& words, const ParagraphStyle& style, double avail)
    {
        Block block;
        block.height = style.leading;
        block.baseline = style.size;
        block.size = style.size;
        block.color = style.color;
        // Widths are in 1/1000 of the size, so 2500 units at size 10 are 25 points.
        const double scale = style.size / 1000.0;
        double x = 0;
        Fragment current;
        double current_x = 0;
        bool have = false;
        // Encodes and stores what has been gathered. It has to run before current is replaced and
        // once more after the last word, or the end of the line would be lost.
        auto flush = [&] {
            if (have && !current.text.isEmpty())
                block.pieces.push_back(
                    {current.font, encode(current.font, current.text), current_x, x - current_x, current.text});
            have = false;
        };
        auto add = [&](const Fragment& frag) {
            if (frag.text.isEmpty())
                return;
            if (!have || frag.font != current.font) {
                flush();
                current = {frag.font, QString(), 0};
                current_x = x;
                have = true;
            }
            current.text += frag.text;
            x += frag.width * scale;
        };
        // The first word's blank is left out here, so a word that wrapped to a new line doesn't
        // start with the blank it had in the middle of one.
        for (size_t i = 0; i < words.size(); ++i) {
            if (i > 0)
                add(words[i].space_before);
            for (const auto& frag : words[i].fragments)
                add(frag);
        }
        flush();
        block.width = x;
        if (style.centred) {
            // Never negative: a line wider than the space starts at the left edge instead of
            // sticking out there.
            const double shift = std::max(0.0, (avail - x) / 2);
            for (auto& piece : block.pieces)
                piece.x += shift;
        }
        return block;
    }

    // Appends the fragments of one word to another.
    static void extend(Word& word, const Word& more)
    {
        for (const auto& frag : more.fragments) {
            if (!word.fragments.empty() && word.fragments.back().font == frag.font) {
                word.fragments.back().text += frag.text;
                word.fragments.back().width += frag.width;
            } else {
                word.fragments.push_back(frag);
            }
        }
        word.width += more.width;
    }

    // Breaks a word wider than a line before its "." and "," only, packing as
    // much as fits on each line; a run between them that is still too wide
    // is broken where it must.
    std::vector<Word> split_at_separators(const Word& word, double avail_units)
    {
        // First cuts the word into runs that start with a separator: "1.234.567,89" gives "1",
        // ".234", ".567" and ",89". A separator at the very start stays in the first run.
        std::vector<Word> runs(1);
        for (const auto& frag : word.fragments) {
            for (char32_t c : frag.text.toUcs4()) {
                if ((c == '.' || c == ',') && !runs.back().fragments.empty())
                    runs.emplace_back();
                Word one;
                const double w = char_width(frag.font, c);
                one.fragments.push_back({frag.font, QString::fromUcs4(&c, 1), w});
                one.width = w;
                extend(runs.back(), one);
            }
        }
        // Then packs the runs. With room for eight digits or so, the number above becomes "1.234"
        // and ".567,89" rather than being cut inside a group of digits.
        std::vector<Word> parts(1);
        for (const Word& run : runs) {
            if (!parts.back().fragments.empty() && parts.back().width + run.width > avail_units + EPS)
                parts.emplace_back();
            if (parts.back().fragments.empty() && run.width > avail_units + EPS) {
                // A run that is too wide by itself is cut by character. Its last piece stays open,
                // so that the next run can still join it on that line.
                auto pieces = split_word(run, avail_units);
                parts.back() = std::move(pieces.front());
                for (size_t i = 1; i < pieces.size(); ++i)
                    parts.push_back(std::move(pieces[i]));
                continue;
            }
            extend(parts.back(), run);
        }
        parts.front().space_before = word.space_before;
        return parts;
    }

    // The style in which a figure cell fits its width on one line: its own
    // size when it fits, else smaller, but not below min_size.
    ParagraphStyle fitted_style(const RichText& text, const ParagraphStyle& style, double min_size, double avail)
    {
        // The widest forced line decides, measured as if nothing wrapped, with the blanks between
        // its words.
        double widest = 0;  // in 1/1000 of the font size
        for (const auto& hard : hard_lines(text, style.bold)) {
            double width = 0;
            for (size_t i = 0; i < hard.size(); ++i)
                width += (i > 0 ? hard[i].space_before.width : 0) + hard[i].width;
            widest = std::max(widest, width);
        }
        // Text without width ends here too when there is any room, so the division below doesn't
        // meet a zero.
        if (widest * style.size / 1000.0 <= avail + EPS)
            return style;
        ParagraphStyle fitted = style;
        // Widths grow with the size; a hair below the exact fit keeps
        // rounding from pushing the last character onto a line of its own.
        fitted.size = std::max(min_size, avail * 1000.0 / widest * (1 - 1e-9));
        // The leading shrinks in proportion. A line of 6000 units at size 10 takes 60 points; with
        // 45 available the size becomes 7.5 and a leading of 12 becomes 9. With a min_size of 8 it
        // stays at 8, and layout_text() has to break the line.
        fitted.leading = style.leading * fitted.size / style.size;
        return fitted;
    }

    // Fills lines greedily, word by word, and returns one block per line from top to bottom.
    // keep_numbers makes a word that is too wide break before "." and "," where possible.
    Blocks layout_text(const RichText& text, const ParagraphStyle& style, double avail, bool keep_numbers = false)
    {
        Blocks blocks;
        const double scale = style.size / 1000.0;
        // The available width is turned into units of the font once, so words are compared without
        // scaling each of them.
        const double avail_units = avail / scale;
        for (auto& hard : hard_lines(text, style.bold)) {
            std::vector<Word> line;
            double width = 0;
            for (auto& word : hard) {
                const double space = line.empty() ? 0 : word.space_before.width;
                if (!line.empty() && width + space + word.width > avail_units + EPS) {
                    blocks.push_back(make_line(line, style, avail));
                    line.clear();
                    width = 0;
                }
                // Tested again after the line was closed above, so a word too wide for any line
                // starts on a line of its own. Its last part stays open and the following words
                // may join it.
                if (line.empty() && word.width > avail_units + EPS) {
                    auto parts = keep_numbers ? split_at_separators(word, avail_units) : split_word(word, avail_units);
                    for (size_t i = 0; i + 1 < parts.size(); ++i)
                        blocks.push_back(make_line({parts[i]}, style, avail));
                    width = parts.back().width;
                    line.push_back(std::move(parts.back()));
                    continue;
                }
                width += (line.empty() ? 0 : word.space_before.width) + word.width;
                line.push_back(std::move(word));
            }
            // Runs also when line is empty, so a forced blank line takes up its leading.
            blocks.push_back(make_line(line, style, avail));
        }
        return blocks;
    }

    // A picture takes precedence over text. A cell without runs gives no blocks at all and so adds
    // no height, unlike text that lays out to an empty line.
    Blocks layout_cell(const Cell& cell, double avail)
    {
        if (cell.image >= 0) {
            Block block;
            block.height = cell.image_height;
            block.image = cell.image;
            block.image_width = cell.image_width;
            block.image_height = cell.image_height;
            return {block};
        }
        if (cell.text.runs().empty())
            return {};
        // A positive min_size marks a cell whose text may shrink to stay on one line; its numbers
        // are then broken at separators if even the smallest size is too wide.
        if (cell.min_size > 0)
            return layout_text(cell.text, fitted_style(cell.text, cell.style, cell.min_size, avail), avail, true);
        return layout_text(cell.text, cell.style, avail);
    }

    // ---- drawing ----

    void begin_text()
    {
        // The remembered font and colour are dropped at the start of each text object, because
        // fill_rect() changes the page's fill colour without updating them and a new page starts
        // with no font set.
        HPDF_Page_BeginText(page);
        current_font = nullptr;
        current_size = -1;
        current_color.reset();
    }

    // A piece in a Unicode font, into the current page's own text.
    void draw_unicode(const Piece& piece, const Block& block, double left, double top)
    {
        const Color& c = block.color;
        // Plain content-stream operators: a text object with its font, fill colour, absolute
        // position and hex string. Each piece sets all of its state, so it depends on nothing
        // drawn before it.
        page_text += "BT\n/" + unicode_resource(piece.font) + ' ' + content_number(block.size) + " Tf\n" +
                     content_number(c.r) + ' ' + content_number(c.g) + ' ' + content_number(c.b) + " rg\n1 0 0 1 " +
                     content_number(left + piece.x) + ' ' + content_number(top - block.baseline) + " Tm\n" +
                     piece.bytes + " Tj\nET\n";
    }

    void draw_text(const Block& block, double left, double top)
    {
        // top is the block's upper edge. The caller must have opened a text object, since the
        // Helvetica pieces are written straight into it.
        for (const auto& piece : block.pieces) {
            if (is_unicode(piece.font)) {
                draw_unicode(piece, block, left, top);
                continue;
            }
            HPDF_Font font = fonts[static_cast<size_t>(piece.font)];
            // Font and colour are written only when they change, which keeps the content of long
            // tables small.
            if (font != current_font || block.size != current_size) {
                HPDF_Page_SetFontAndSize(page, font, static_cast<HPDF_REAL>(block.size));
                current_font = font;
                current_size = block.size;
            }
            if (!current_color || !(*current_color == block.color)) {
                HPDF_Page_SetRGBFill(page, static_cast<HPDF_REAL>(block.color.r),
                                     static_cast<HPDF_REAL>(block.color.g), static_cast<HPDF_REAL>(block.color.b));
                current_color = block.color;
            }
            // Sets an absolute position, so pieces don't depend on the width libharu gave to the
            // one before.
            HPDF_Page_SetTextMatrix(page, 1, 0, 0, 1, static_cast<HPDF_REAL>(left + piece.x),
                                    static_cast<HPDF_REAL>(top - block.baseline));
            HPDF_Page_ShowText(page, piece.bytes.constData());
        }
    }

    void draw_image(const Block& block, double left, double top)
    {
        // An index that add_jpeg() or add_rgb() didn't give out, -1 included, draws nothing,
        // though the block keeps its height in the layout.
        if (block.image < 0 || static_cast<size_t>(block.image) >= images.size())
            return;
        HPDF_Page_DrawImage(page, images[static_cast<size_t>(block.image)], static_cast<HPDF_REAL>(left),
                            static_cast<HPDF_REAL>(top - block.image_height),
                            static_cast<HPDF_REAL>(block.image_width), static_cast<HPDF_REAL>(block.image_height));
    }

    // x and y0 are the lower left corner. The colour is set before the rectangle, because PDF
    // allows no colour change between building a path and painting it.
    void fill_rect(const Color& color, double x, double y0, double w, double h)
    {
        HPDF_Page_SetRGBFill(page, static_cast<HPDF_REAL>(color.r), static_cast<HPDF_REAL>(color.g),
                             static_cast<HPDF_REAL>(color.b));
        HPDF_Page_Rectangle(page, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y0), static_cast<HPDF_REAL>(w),
                            static_cast<HPDF_REAL>(h));
        HPDF_Page_Fill(page);
    }

    // Must come before the first stroke_line() of a path, for the same reason as the colour in
    // fill_rect().
    void set_stroke(const Line& line)
    {
        HPDF_Page_SetLineWidth(page, static_cast<HPDF_REAL>(line.width));
        HPDF_Page_SetRGBStroke(page, static_cast<HPDF_REAL>(line.color.r), static_cast<HPDF_REAL>(line.color.g),
                               static_cast<HPDF_REAL>(line.color.b));
    }

    // Adds a line to the path only. The caller paints all of them with one HPDF_Page_Stroke().
    void stroke_line(double x1, double y1, double x2, double y2)
    {
        HPDF_Page_MoveTo(page, static_cast<HPDF_REAL>(x1), static_cast<HPDF_REAL>(y1));
        HPDF_Page_LineTo(page, static_cast<HPDF_REAL>(x2), static_cast<HPDF_REAL>(y2));
    }

    // Two passes over the same heights: pictures first, then text, because a picture can't be
    // drawn inside a text object.
    void draw_blocks(const Blocks& blocks, double left, double top)
    {
        double y_top = top;
        bool has_text = false;
        for (const auto& b : blocks) {
            if (b.image >= 0)
                draw_image(b, left, y_top);
            has_text = has_text || !b.pieces.empty();
            y_top -= b.height;
        }
        // Without pieces no text object is opened, so a lone picture or blank line leaves no empty
        // one behind.
        if (!has_text)
            return;
        begin_text();
        y_top = top;
        for (const auto& b : blocks) {
            draw_text(b, left, y_top);
            y_top -= b.height;
        }
        HPDF_Page_EndText(page);
    }

    // ---- pages ----

    // Ends the current page: its Unicode text, if any, gets the picture
    // that the update replaces by a form holding that text.
    void close_page()
    {
        // A second call finds page_text empty and does nothing, so finish() may close a page
        // without adding another picture.
        if (!page || page_text.isEmpty())
            return;
        static const HPDF_BYTE white = 0xFF;
        HPDF_Image placeholder = HPDF_LoadRawImageFromMem(pdf, &white, 1, 1, HPDF_CS_DEVICE_GRAY, 8);
        check("het plaatsen van tekst buiten WinAnsi");
        // Drawn at the origin with a size of 1 by 1, so the drawing matrix is the identity. The
        // form that takes the picture's place is then drawn in page coordinates, and the positions
        // in page_text hold as they are.
        HPDF_Page_DrawImage(page, placeholder, 0, 0, 1, 1);
        check("het plaatsen van tekst buiten WinAnsi");
        page_texts.push_back({object_number(placeholder), std::move(page_text)});
        // A moved-from QByteArray isn't promised to be empty, and the next page must start without
        // this text.
        page_text.clear();
    }

    // The file with the Unicode fonts and each page's text in them added.
    QByteArray add_unicode_text(QByteArray file) const
    {
        if (page_texts.empty())
            return file;
        // Writes the fonts first, because the forms name their object numbers. By now all text has
        // been laid out, so the subsets hold the characters it uses.
        PdfUpdate update(std::move(file));
        QByteArray resources = "/Resources << /Font <<";
        for (size_t i = 0; i < fallback_fonts.size(); ++i)
            if (fallback_fonts[i]->used())
                resources += " /U" + QByteArray::number(qulonglong(i)) + ' ' +
                             QByteArray::number(fallback_fonts[i]->write(update, options.compress)) + " 0 R";
        resources += " >> >>\n";
        const QByteArray form = "/Type /XObject\n/Subtype /Form\n/BBox [0 0 " + content_number(A4_WIDTH) + ' ' +
                                content_number(A4_HEIGHT) + "]\n" + resources;
        // Each placeholder is checked to be a picture before it is overwritten, so a wrong object
        // number ends in an error and not in a damaged file.
        for (const PageText& text : page_texts) {
            if (!update.original_object(text.placeholder).contains("/Subtype /Image"))
                throw PdfError(QStringLiteral("Het PDF-document kon niet worden afgemaakt: de tekst buiten WinAnsi "
                                              "heeft geen plaats op de pagina."));
            update.set(text.placeholder, PdfUpdate::stream(form, text.content, options.compress));
        }
        return update.finish();
    }

    void new_page()
    {
        // The order matters: the waiting table rows belong to the old page and may add to its
        // Unicode text, close_page() then draws the placeholder, and compression comes last
        // because nothing can be drawn after it.
        flush_table_part();
        close_page();
        // page_number is still that of the page just finished; from here on OnPage refuses to draw
        // on it.
        if (page && options.final_pages && compress_finished_page(page))
            final_page_count = page_number;
        page = HPDF_AddPage(pdf);
        pages.push_back(page);
        HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(A4_WIDTH));
        HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(A4_HEIGHT));
        ++page_number;
        y = frame_top();
        at_top = true;
        repeats_only = false;
        check("het aanmaken van een pagina");
        // Runs once the page is complete in the state above. Canvas drawing moves neither y nor
        // at_top, so the page still counts as fresh afterwards.
        if (hook) {
            Canvas canvas(*owner);
            hook(canvas, page_number);
        }
    }

    void ensure_page()
    {
        if (!page)
            new_page();
    }

    // Centres the table in the frame: columns of 400 points in a frame of 500 start 50 points in.
    // A table wider than the frame sticks out equally on both sides.
    double table_left(const Table& table) const
    {
        double width = 0;
        for (double w : table.column_widths)
            width += w;
        return frame_left() + (frame_width() - width) / 2;
    }

    // Draws the gathered rows in layers: backgrounds, pictures, text, grid, box. Row by row, the
    // background of a later row could cover lines of an earlier one. It empties part_rows but
    // leaves part_table set, so that the table can go on on the next page.
    void flush_table_part()
    {
        if (!part_table || part_rows.empty()) {
            part_rows.clear();
            return;
        }
        const Table& t = *part_table;
        const double left = table_left(t);
        // The column edges, one more than there are columns: widths of 100 and 50 give left, left
        // + 100 and left + 150.
        std::vector<double> xs{left};
        for (double w : t.column_widths)
            xs.push_back(xs.back() + w);
        const double right = xs.back();
        const double top = part_rows.front().top;
        const double bottom = part_rows.back().top - part_rows.back().height;

        // Backgrounds.
        for (const auto& row : part_rows)
            for (size_t c = 0; c < row.backgrounds.size(); ++c)
                if (row.backgrounds[c])
                    fill_rect(*row.backgrounds[c], xs[c], row.top - row.height, t.column_widths[c], row.height);
        // Pictures and text.
        for (const auto& row : part_rows)
            for (size_t c = 0; c < row.cells.size(); ++c)
                for (const auto& b : row.cells[c])
                    if (b.image >= 0) {
                        // The heights of the blocks above the picture in the same cell, so that it
                        // lands where the layout placed it.
                        double offset = 0;
                        for (const auto& other : row.cells[c]) {
                            if (&other == &b)
                                break;
                            offset += other.height;
                        }
                        draw_image(b, xs[c] + t.padding, row.top - t.padding - offset);
                    }
        // One text object serves all the rows, so the font and colour carry over from cell to
        // cell.
        begin_text();
        for (const auto& row : part_rows)
            for (size_t c = 0; c < row.cells.size(); ++c) {
                double y_top = row.top - t.padding;
                for (const auto& b : row.cells[c]) {
                    draw_text(b, xs[c] + t.padding, y_top);
                    y_top -= b.height;
                }
            }
        HPDF_Page_EndText(page);
        // Grid lines between cells, then the box around them.
        // A single cell has no lines between cells, and stroking an empty
        // path is an error in the PDF's graphics state.
        if (t.grid.width > 0 && (xs.size() > 2 || part_rows.size() > 1)) {
            set_stroke(t.grid);
            // Inner edges only; the outer ones belong to the box below.
            for (size_t c = 1; c + 1 < xs.size(); ++c)
                stroke_line(xs[c], top, xs[c], bottom);
            for (size_t r = 1; r < part_rows.size(); ++r)
                stroke_line(left, part_rows[r].top, right, part_rows[r].top);
            HPDF_Page_Stroke(page);
        }
        // Without a box line of its own, the table is framed in the grid's line; if that has no
        // width either, nothing is drawn.
        const Line& box = t.box.width > 0 ? t.box : t.grid;
        if (box.width > 0) {
            set_stroke(box);
            HPDF_Page_Rectangle(page, static_cast<HPDF_REAL>(left), static_cast<HPDF_REAL>(bottom),
                                static_cast<HPDF_REAL>(right - left), static_cast<HPDF_REAL>(top - bottom));
            HPDF_Page_Stroke(page);
        }
        part_rows.clear();
    }

    // Only records the row and moves y down; flush_table_part() does the drawing. Height may be
    // more than the content needs, as for a split row that runs to the foot of the page.
    void place_row(const std::vector<Cell>& source, std::vector<Blocks> cells, double height)
    {
        const Table& t = *part_table;
        // A cell's own background replaces the table's. Columns that the row has no cell for keep
        // the table's.
        std::vector<std::optional<Color>> backgrounds(t.column_widths.size(), t.background);
        for (size_t c = 0; c < backgrounds.size() && c < source.size(); ++c)
            if (source[c].background)
                backgrounds[c] = source[c].background;
        part_rows.push_back({y, height, std::move(cells), std::move(backgrounds)});
        y -= height;
        at_top = false;
        repeats_only = false;
    }

    // True while the page holds nothing yet, or only what a table repeats at
    // the top of a page it runs on to: moving on would not give more room.
    bool page_fresh() const { return at_top || repeats_only; }

    // Gives one entry per column whatever the row's length: missing cells are empty and surplus
    // cells are ignored. The padding comes off both sides of the width.
    std::vector<Blocks> layout_row(const Table& t, const std::vector<Cell>& source)
    {
        std::vector<Blocks> cells;
        for (size_t c = 0; c < t.column_widths.size(); ++c)
            cells.push_back(c < source.size() ? layout_cell(source[c], t.column_widths[c] - 2 * t.padding) : Blocks{});
        return cells;
    }

    // The tallest cell sets the height: 36 points of text next to a picture of 50, with a padding
    // of 4, make a row of 58.
    double height_of_row(const Table& t, const std::vector<Blocks>& cells) const
    {
        double content = 0;
        for (const auto& cell : cells)
            content = std::max(content, blocks_height(cell));
        return content + 2 * t.padding;
    }

    // Moves a table on to a new page. Once some of it stands on the page
    // before, the caller's continuation and the repeated rows come first.
    void table_page_break(const Table& t, bool continues, const std::vector<std::vector<Blocks>>& repeated)
    {
        new_page();
        // If no row has been placed yet, the table simply starts on the new page and its first
        // rows come in their normal turn, so nothing is repeated.
        if (!continues)
            return;
        if (t.on_continue)
            t.on_continue();
        // Uses the layout made in begin_table(), so the repeated rows aren't measured again on
        // each page.
        for (size_t i = 0; i < repeated.size(); ++i)
            place_row(t.rows[i], repeated[i], height_of_row(t, repeated[i]));
        // Set last, because place_row() clears it. With it page_fresh() is true, which keeps
        // add_table_row() from moving on from page to page without placing anything.
        repeats_only = true;
    }

    // The table whose rows are being placed: its layout, the rows it repeats
    // at the top of each further page and where its rows went.
    struct OpenTable {
        std::vector<std::vector<Blocks>> repeated;
        bool placed_any = false;
        std::vector<RowPlace>* places = nullptr;
    };
    OpenTable open_table;
    // part_table points into this while a streamed table is open, so it must not be replaced or
    // reset before end_table().
    std::optional<Table> streamed_table;  // a table given row by row, without its rows

    // Keeps a pointer to t, which has to outlive the table's last row. Rows still waiting are
    // drawn first, since they depend on the part_table that is about to change.
    void begin_table(const Table& t, std::vector<RowPlace>* places)
    {
        ensure_page();
        flush_table_part();
        part_table = &t;
        open_table = OpenTable{};
        open_table.places = places;
        for (size_t r = 0; r < std::min(t.repeat_rows, t.rows.size()); ++r)
            open_table.repeated.push_back(layout_row(t, t.rows[r]));
    }

    void end_table()
    {
        // Draws while part_table is still set; cleared first, the last rows would be dropped
        // undrawn.
        flush_table_part();
        part_table = nullptr;
        open_table = OpenTable{};
    }

    void add_table(const Table& t, std::vector<RowPlace>* places)
    {
        begin_table(t, places);
        for (const auto& source : t.rows)
            add_table_row(source);
        end_table();
    }

    // Places one row of the open table, over as many pages as it takes.
    void add_table_row(const std::vector<Cell>& source)
    {
        const Table& t = *part_table;
        const double pad = t.padding;
        std::vector<RowPlace>* places = open_table.places;
        const auto& repeated = open_table.repeated;
        bool& placed_any = open_table.placed_any;
        std::vector<Blocks> cells = layout_row(t, source);
        // For each cell the index of its first block not yet placed. The cells of a split row
        // advance independently, since their blocks differ in height.
        std::vector<size_t> next(cells.size(), 0);
        bool noted = false;
        auto note_place = [&] {  // the row's first part, as it was just placed
            if (places && !noted)
                places->push_back({page_number, table_left(t), part_rows.back().top, part_rows.back().height});
            noted = true;
        };
        // Each pass places the rest and returns, places a part, or moves on from a page that isn't
        // fresh. The page after a move is fresh, so the loop can't keep turning pages without
        // placing something.
        while (true) {
            double content = 0;
            for (size_t c = 0; c < cells.size(); ++c)
                content = std::max(content, blocks_height(cells[c], next[c]));
            const double row_height = content + 2 * pad;
            const double avail = y - frame_bottom();
            // All that is left fits: for an unsplit row that is the whole row, for a split one its
            // last part.
            if (row_height <= avail + EPS) {
                std::vector<Blocks> rest;
                for (size_t c = 0; c < cells.size(); ++c)
                    rest.emplace_back(cells[c].begin() + static_cast<std::ptrdiff_t>(next[c]), cells[c].end());
                place_row(source, std::move(rest), row_height);
                note_place();
                placed_any = true;
                return;
            }
            // A row that would fit a page of its own is moved whole rather than split. On a fresh
            // page this is skipped, and a row that doesn't fit under the repeated rows is split
            // after all.
            if (row_height <= frame_height() + EPS && !page_fresh()) {
                table_page_break(t, placed_any, repeated);
                continue;
            }
            // Taller than a whole frame: fill this page and go on on the next.
            const double content_avail = avail - 2 * pad;
            // Takes from each cell as many whole blocks as fit. With 100 points left, a padding of
            // 4 and lines of 12, that is seven lines: 84 of the 92 points.
            std::vector<Blocks> part(cells.size());
            std::vector<size_t> taken(cells.size(), 0);
            bool any = false;
            for (size_t c = 0; c < cells.size(); ++c) {
                double h = 0;
                size_t i = next[c];
                while (i < cells[c].size() && h + cells[c][i].height <= content_avail + EPS)
                    h += cells[c][i++].height;
                taken[c] = i - next[c];
                any = any || taken[c] > 0;
            }
            if (!any) {
                // Nothing fits in what is left of this page, but a fresh one may have room for at
                // least one block.
                if (!page_fresh()) {
                    table_page_break(t, placed_any, repeated);
                    continue;
                }
                // Not even one line fits an empty page: let it run over.
                for (size_t c = 0; c < cells.size(); ++c)
                    taken[c] = next[c] < cells[c].size() ? 1 : 0;
            }
            double part_content = 0;
            for (size_t c = 0; c < cells.size(); ++c) {
                part[c].assign(cells[c].begin() + static_cast<std::ptrdiff_t>(next[c]),
                               cells[c].begin() + static_cast<std::ptrdiff_t>(next[c] + taken[c]));
                part_content = std::max(part_content, blocks_height(part[c]));
                next[c] += taken[c];
            }
            // The part is stretched to the frame's bottom: the 92 points that seven lines and
            // their padding need become 100.
            place_row(source, std::move(part), std::max(part_content + 2 * pad, avail));
            note_place();
            placed_any = true;
            bool done = true;
            // A forced block can finish the row here, and then no further page is started for it.
            for (size_t c = 0; c < cells.size(); ++c)
                done = done && next[c] >= cells[c].size();
            if (done)
                return;
            table_page_break(t, placed_any, repeated);
        }
    }

    void add_paragraph(const RichText& text, const ParagraphStyle& style)
    {
        ensure_page();
        // At the top of a page the space before a paragraph is left out.
        if (!at_top) {
            y -= style.space_before;
            if (y < frame_bottom() - EPS)
                new_page();
        }
        for (const auto& block : layout_text(text, style, frame_width())) {
            // Lines are placed one at a time, so a paragraph may split at any line. At the top of
            // a page a line is drawn even if it is too high, since another page would give no more
            // room.
            if (y - block.height < frame_bottom() - EPS && !at_top)
                new_page();
            draw_blocks({block}, frame_left(), y);
            y -= block.height;
            at_top = false;
        }
        y -= style.space_after;
    }

    void add_spacer(double height)
    {
        ensure_page();
        if (y - height < frame_bottom() - EPS)
            new_page();  // space at the foot of a page is not carried over
        else
            y -= height;
    }

    Document* owner = nullptr;

    // libharu reports errors through this; the first one is kept and turned
    // into a PdfError where the operation returns to us.
    static void HPDF_STDCALL on_error(HPDF_STATUS code, HPDF_STATUS detail, void* user)
    {
        // Nothing is thrown here: the call comes from inside libharu's C code, which can't pass an
        // exception on. The record waits for check().
        auto* d = static_cast<Impl*>(user);
        if (d->error == HPDF_OK) {
            d->error = code;
            d->error_detail = detail;
        }
    }
};

Document::Document(double margin, DocumentOptions options) : d_(std::make_unique<Impl>())
{
    // Set before any page exists, as new_page() builds the hook's canvas from it.
    d_->owner = this;
    d_->options = std::move(options);
    d_->margin = margin;
    // libharu keeps this pointer for its error callback, so the Impl must stay at the same address
    // until HPDF_Free().
    d_->pdf = HPDF_New(&Impl::on_error, d_.get());
    if (!d_->pdf)
        throw PdfError(QStringLiteral("Het PDF-document kon niet worden aangemaakt."));
    // This and the page configuration come before the first page; libharu refuses to change the
    // page tree once there is one.
    HPDF_SetCompressionMode(d_->pdf, d_->options.compress ? HPDF_COMP_ALL : HPDF_COMP_NONE);
    // The pages in a tree of nodes of at most this many: libharu's one list
    // of all pages holds no more than 32,767, a third of a million pieces'
    // overview.
    HPDF_SetPagesConfiguration(d_->pdf, PAGES_PER_NODE);
    d_->check("het aanmaken van het document");
    d_->load_base_fonts();
}

// The pages, fonts and images are owned by the libharu document and go with it, so the handles
// kept in Impl need no release of their own.
Document::~Document()
{
    if (d_->pdf)
        HPDF_Free(d_->pdf);
}

// Characters outside Latin-1 don't survive toLatin1(), so these fields can't hold the text that
// the Unicode fonts make possible on the pages.
void Document::set_info(const QString& title, const QString& author, const QString& creator)
{
    // libharu writes these strings as given; the Latin-1 range is safe for PDFDocEncoding.
    HPDF_SetInfoAttr(d_->pdf, HPDF_INFO_TITLE, title.toLatin1().constData());
    HPDF_SetInfoAttr(d_->pdf, HPDF_INFO_AUTHOR, author.toLatin1().constData());
    HPDF_SetInfoAttr(d_->pdf, HPDF_INFO_CREATOR, creator.toLatin1().constData());
    d_->check("het invullen van de documentgegevens");
}

// Applies to pages started from now on; a page that already exists doesn't get the hook's drawing.
void Document::set_page_hook(PageHook hook)
{
    d_->hook = std::move(hook);
}

int Document::add_jpeg(const QByteArray& jpeg)
{
    HPDF_Image image = HPDF_LoadJpegImageFromMem(d_->pdf, reinterpret_cast<const HPDF_BYTE*>(jpeg.constData()),
                                                 static_cast<HPDF_UINT>(jpeg.size()));
    // A picture that can't be read costs only itself: the error is cleared, so that the next
    // check() doesn't throw for it, and -1 draws nothing.
    if (!image || d_->error != HPDF_OK) {
        d_->reset_error();
        return -1;
    }
    d_->images.push_back(image);
    return static_cast<int>(d_->images.size() - 1);
}

int Document::add_rgb(const QByteArray& rgb, int width, int height)
{
    // Three bytes a pixel, so 2 by 3 pixels need 18. The product is formed in qsizetype because it
    // can outgrow an int, and libharu would otherwise read past the end of a short buffer.
    if (width <= 0 || height <= 0 || rgb.size() < qsizetype(width) * height * 3)
        return -1;
    HPDF_Image image = HPDF_LoadRawImageFromMem(d_->pdf, reinterpret_cast<const HPDF_BYTE*>(rgb.constData()),
                                                static_cast<HPDF_UINT>(width), static_cast<HPDF_UINT>(height),
                                                HPDF_CS_DEVICE_RGB, 8);
    if (!image || d_->error != HPDF_OK) {
        d_->reset_error();
        return -1;
    }
    d_->images.push_back(image);
    return static_cast<int>(d_->images.size() - 1);
}

void Document::paragraph(const RichText& text, const ParagraphStyle& style)
{
    d_->add_paragraph(text, style);
    d_->check("het zetten van tekst");
}

void Document::spacer(double height)
{
    d_->add_spacer(height);
}

void Document::table(const Table& table, std::vector<RowPlace>* places)
{
    d_->add_table(table, places);
    d_->check("het zetten van een tabel");
}

void Document::begin_table(Table table)
{
    // Keeps just the rows to repeat; the others arrive through table_row() and are not stored
    // beyond their page. The table is moved into place first, because the layout points to it.
    table.rows.resize(std::min(table.rows.size(), table.repeat_rows));
    d_->streamed_table = std::move(table);
    d_->begin_table(*d_->streamed_table, nullptr);
    for (const auto& row : d_->streamed_table->rows)
        d_->add_table_row(row);
    d_->check("het zetten van een tabel");
}

void Document::table_row(const std::vector<Cell>& row)
{
    // Needs a begin_table() before it, since the row is laid out with the open table's columns and
    // padding.
    d_->add_table_row(row);
    d_->check("het zetten van een tabel");
}

void Document::end_table()
{
    // The last rows are drawn from the stored table, so it is released only after this.
    d_->end_table();
    d_->streamed_table.reset();
    d_->check("het zetten van een tabel");
}

// Moves to a new page if less than this height is left, but reserves nothing: y stays where it is.
// At the top of a page it does nothing, so a height beyond the frame doesn't lead to empty pages.
void Document::keep_space(double height)
{
    d_->ensure_page();
    if (!d_->at_top && d_->y - height < d_->frame_bottom() - EPS)
        d_->new_page();
    d_->check("het aanmaken van een pagina");
}

void Document::new_page()
{
    d_->new_page();
}

QByteArray Document::finish()
{
    QByteArray out;
    finish([&out](const char* data, qsizetype size) { out.append(data, size); });
    return out;
}

void Document::finish(const Sink& write)
{
    // A document without content still gets one page. The table rows come before close_page(),
    // which has to see the Unicode text they add; only after both is it known whether the file
    // needs the update.
    d_->ensure_page();
    d_->flush_table_part();
    d_->close_page();
    d_->check("het opmaken van de pagina's");
    // Handed on a piece at a time, so that the file is not held whole; a file
    // with text outside WinAnsi is completed as a whole by its update.
    const bool whole = !d_->page_texts.empty();
    // True also when saving failed inside libharu, so the check that follows is what reports it.
    // False means that nothing was written and the slower way below is still open.
    if (!whole && save_in_pieces(d_->pdf, write)) {
        d_->check("het schrijven van het document");
        return;
    }
    HPDF_SaveToStream(d_->pdf);
    d_->check("het schrijven van het document");
    const qsizetype size = static_cast<qsizetype>(HPDF_GetStreamSize(d_->pdf));
    QByteArray out;
    // Either room for the whole file, or a buffer of at most 1 MiB that is used again and again: a
    // file of 2.5 MiB then reaches write in pieces of 1, 1 and 0.5.
    out.resize(whole ? size : std::min<qsizetype>(size, qsizetype{1} << 20));
    HPDF_ResetStream(d_->pdf);
    qsizetype done = 0;
    qsizetype held = 0;
    while (done < size) {
        // Asks for no more than the buffer's free part and the file's rest; the call puts the
        // number of bytes really read back into chunk.
        HPDF_UINT32 chunk = static_cast<HPDF_UINT32>(std::min(out.size() - held, size - done));
        const HPDF_STATUS st = HPDF_ReadFromStream(d_->pdf, reinterpret_cast<HPDF_BYTE*>(out.data() + held), &chunk);
        done += chunk;
        held += chunk;
        // Hands on a full buffer, or what there is when the reading ends. This comes before the
        // breaks below, or the last piece would be lost.
        if (!whole && held > 0 && (held == out.size() || done >= size || st == HPDF_STREAM_EOF || chunk == 0)) {
            write(out.constData(), held);
            held = 0;
        }
        if (st == HPDF_STREAM_EOF || chunk == 0)
            break;
        if (st != HPDF_OK) {
            d_->check("het lezen van het document");
            break;
        }
    }
    // Reaching the end of the stream is how the reading is meant to stop, so an error recorded for
    // it is cleared before the check.
    if (d_->error == HPDF_STREAM_EOF)
        d_->reset_error();
    d_->check("het lezen van het document");
    if (!whole)
        return;
    // Drops the unread tail if the stream gave fewer bytes than its size said.
    out.resize(held);
    const QByteArray file = d_->add_unicode_text(std::move(out));
    write(file.constData(), file.size());
}

// Measures without drawing and needs no page. Characters outside WinAnsi do get their codes in the
// Unicode fonts here, so text that is only measured can still add glyphs to the file.
std::vector<PlacedLine> Document::lay_out(const RichText& text, const ParagraphStyle& style, double width)
{
    std::vector<PlacedLine> lines;
    for (const Block& block : d_->layout_text(text, style, width)) {
        PlacedLine line;
        line.width = block.width;
        for (const Piece& piece : block.pieces)
            line.pieces.push_back({piece.text, piece.x, piece.width});
        lines.push_back(std::move(line));
    }
    return lines;
}

// The number of the last page started, which is 0 before the first content.
int Document::page_count() const
{
    return d_->page_number;
}

double Document::frame_width() const
{
    return d_->frame_width();
}

namespace {

// Points the document's drawing at another page for as long as it lives.
class OnPage {
public:
    OnPage(Document::Impl& d, int page_number) : d_(d), saved_(d.page)
    {
        // Thrown before page is changed: the destructor doesn't run for an object whose
        // constructor throws, so there must be nothing to restore.
        if (page_number > 0 && page_number <= d.final_page_count)
            throw PdfError(QStringLiteral("Op een afgemaakte pagina kan niet meer worden getekend."));
        // Pages count from 1. With 0 or a number beyond the last page, drawing stays on the
        // current one.
        if (page_number > 0 && static_cast<size_t>(page_number) <= d.pages.size())
            d.page = d.pages[static_cast<size_t>(page_number) - 1];
    }
    ~OnPage() { d_.page = saved_; }
    // A copy would put the saved page back a second time, possibly in the middle of other drawing.
    OnPage(const OnPage&) = delete;
    OnPage& operator=(const OnPage&) = delete;

private:
    Document::Impl& d_;
    HPDF_Page saved_;
};

}  // namespace

void Canvas::text_centred(const QString& text, const ParagraphStyle& style, double baseline_y)
{
    auto& d = *doc_.d_;
    const OnPage on_page(d, page_number_);
    ParagraphStyle one = style;
    // Centring inside the huge width used below would push the text far off the page, so it is
    // switched off and done by hand against the page's width.
    one.centred = false;
    // Laid out on one line as wide as the page, then centred on its width.
    const Blocks blocks = d.layout_text(RichText(text, style.bold), one, 1e9);
    if (blocks.empty())
        return;
    const Block& block = blocks.front();
    const double left = (A4_WIDTH - block.width) / 2;
    d.begin_text();
    // draw_text() subtracts the block's baseline from the top it is given, so adding it here puts
    // the text exactly on baseline_y.
    d.draw_text(block, left, baseline_y + block.baseline);
    HPDF_Page_EndText(d.page);
}

namespace {

// The first n characters of a text (forced line breaks count as one), its
// trailing white space dropped, with "…" after them.
RichText cut_with_ellipsis(const RichText& text, qsizetype n)
{
    std::vector<RichText::Run> runs;
    for (const auto& run : text.runs()) {
        if (n <= 0)
            break;
        if (run.line_break) {
            runs.push_back(run);
            --n;
            continue;
        }
        // Counts whole characters rather than UTF-16 units, so a surrogate pair is not cut in two.
        const QList<uint> chars = run.text.toUcs4();
        const qsizetype take = std::min<qsizetype>(n, chars.size());
        const QString part = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), take);
        runs.push_back({part, run.bold, false});
        n -= take;
    }
    // Trailing white space and line breaks would set the "…" apart from the text.
    while (!runs.empty()) {
        RichText::Run& last = runs.back();
        if (!last.line_break) {
            while (!last.text.isEmpty() && last.text.back().isSpace())
                last.text.chop(1);
            if (!last.text.isEmpty())
                break;
        }
        runs.pop_back();
    }
    // Cutting "Een twee" at 4 leaves "Een ", which is trimmed and becomes "Een…". With n at 0 just
    // the "…" is left, in regular type.
    RichText out;
    for (const auto& run : runs) {
        if (run.line_break)
            out.line_break();
        else
            out.add(run.text, run.bold);
    }
    out.add(QStringLiteral("…"), !runs.empty() && runs.back().bold);
    return out;
}

// Counts as cut_with_ellipsis() does, a forced break as one, so that the search in text_block()
// covers the same range.
qsizetype character_count(const RichText& text)
{
    qsizetype n = 0;
    for (const auto& run : text.runs())
        n += run.line_break ? 1 : run.text.toUcs4().size();
    return n;
}

}  // namespace

// Lays the text out in full to count its lines, so it agrees with what text_block() draws at the
// same width and style.
int Canvas::line_count(const RichText& text, const ParagraphStyle& style, double width)
{
    return static_cast<int>(doc_.d_->layout_text(text, style, width).size());
}

// Returns the height used, so that a caller can place something below it, or 0 when nothing is
// drawn. Text that needs more than max_lines is shortened and ends in "…".
double Canvas::text_block(const RichText& text, const ParagraphStyle& style, double left, double top, double width,
                          int max_lines)
{
    auto& d = *doc_.d_;
    if (max_lines <= 0)
        return 0;
    auto blocks = d.layout_text(text, style, width);
    if (blocks.size() > static_cast<size_t>(max_lines)) {
        // The longest beginning of the text that fits with its "…".
        qsizetype fits = 0;
        qsizetype too_many = character_count(text);
        // A binary search: fits is taken to fit and too_many not to, and the gap halves until they
        // are neighbours. From 0 and 10 it tries 5 first; a thousand characters take about ten
        // layouts instead of a thousand.
        while (too_many - fits > 1) {
            const qsizetype mid = (fits + too_many) / 2;
            if (d.layout_text(cut_with_ellipsis(text, mid), style, width).size() <= static_cast<size_t>(max_lines))
                fits = mid;
            else
                too_many = mid;
        }
        blocks = d.layout_text(cut_with_ellipsis(text, fits), style, width);
        // Still too long if even the shortest cut needs more lines than allowed; the surplus is
        // then dropped.
        if (blocks.size() > static_cast<size_t>(max_lines))
            blocks.resize(static_cast<size_t>(max_lines));
    }
    if (blocks.empty())
        return 0;
    const OnPage on_page(d, page_number_);
    d.draw_blocks(blocks, left, top);
    return blocks_height(blocks);
}

// Stretches the picture to the rectangle, whatever its own proportions. An unknown index draws
// nothing.
void Canvas::image(int image, const Rect& rect)
{
    auto& d = *doc_.d_;
    Block block;
    block.image = image;
    block.image_width = rect.width;
    block.image_height = rect.height;
    const OnPage on_page(d, page_number_);
    d.draw_image(block, rect.left, rect.top());
}

void Canvas::fill_rects(const std::vector<Rect>& rects, const Color& color)
{
    auto& d = *doc_.d_;
    // Filling needs a path, so an empty list must not get as far as the fill below.
    if (rects.empty())
        return;
    const OnPage on_page(d, page_number_);
    HPDF_Page_SetRGBFill(d.page, static_cast<HPDF_REAL>(color.r), static_cast<HPDF_REAL>(color.g),
                         static_cast<HPDF_REAL>(color.b));
    // The rectangles form one path with a single fill, which keeps the page content short when
    // there are many of them in one colour.
    for (const Rect& r : rects)
        HPDF_Page_Rectangle(d.page, static_cast<HPDF_REAL>(r.left), static_cast<HPDF_REAL>(r.bottom),
                            static_cast<HPDF_REAL>(r.width), static_cast<HPDF_REAL>(r.height));
    HPDF_Page_Fill(d.page);
}

}  // namespace fvm::pdf
