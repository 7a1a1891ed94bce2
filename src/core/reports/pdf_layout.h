#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QByteArray>
#include <QString>

// A small flowing layout on top of libharu: A4 pages filled from the top
// down with paragraphs, vertical space and tables, a drawing hook per page.
// Text is set in the standard Helvetica fonts (WinAnsi, not embedded); only
// characters outside WinAnsi are drawn in a Unicode TrueType font, of which
// the file embeds the glyphs used (FallbackFont), with a map that gives
// readers the text back.

namespace fvm::pdf {

inline constexpr double CM = 72.0 / 2.54;
inline constexpr double A4_WIDTH = 21.0 * CM;
inline constexpr double A4_HEIGHT = 29.7 * CM;

class PdfError : public std::runtime_error {
public:
    explicit PdfError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

struct Color {
    double r = 0, g = 0, b = 0;
    // "#314E70"
    static Color hex(const char* text);
    bool operator==(const Color&) const = default;
};

struct ParagraphStyle {
    bool bold = false;
    double size = 10;
    double leading = 12;
    Color color;
    double space_before = 0;
    double space_after = 0;
    bool centred = false;
};

// Text with bold runs and forced line breaks as its only formatting. Every run
// of white space (line breaks in a value included) is shown as one blank;
// non-breaking spaces are kept.
class RichText {
public:
    struct Run {
        QString text;
        bool bold = false;
        bool line_break = false;
    };
    RichText() = default;
    explicit RichText(const QString& text, bool bold = false) { add(text, bold); }
    RichText& add(const QString& text, bool bold = false)
    {
        runs_.push_back({text, bold, false});
        return *this;
    }
    RichText& bold(const QString& text) { return add(text, true); }
    RichText& line_break()
    {
        runs_.push_back({QString(), false, true});
        return *this;
    }
    const std::vector<Run>& runs() const { return runs_; }

private:
    std::vector<Run> runs_;
};

struct Line {
    double width = 0;  // 0: no line
    Color color;
};

// A rectangle on the page, in points from the page's bottom left corner.
struct Rect {
    double left = 0;
    double bottom = 0;
    double width = 0;
    double height = 0;
    double right() const { return left + width; }
    double top() const { return bottom + height; }
};

// One table cell: a paragraph, an image drawn at a fixed size, or nothing.
struct Cell {
    RichText text;
    ParagraphStyle style;
    // When above 0: text wider than the cell is set smaller, down to this
    // size, to stay on one line; only what still doesn't fit wraps, at its
    // blanks and then before a "." or ",", so a number is never cut between
    // its digits while a break at those places can do.
    double min_size = 0;
    int image = -1;  // from Document::add_jpeg / add_rgb
    double image_width = 0;
    double image_height = 0;
    std::optional<Color> background;

    static Cell paragraph(RichText text, const ParagraphStyle& style)
    {
        Cell c;
        c.text = std::move(text);
        c.style = style;
        return c;
    }
    // An amount or figure: shrinks to fit its cell down to min_size.
    static Cell figure(const QString& text, const ParagraphStyle& style, double min_size)
    {
        Cell c = paragraph(RichText(text), style);
        c.min_size = min_size;
        return c;
    }
    static Cell picture(int image, double width, double height)
    {
        Cell c;
        c.image = image;
        c.image_width = width;
        c.image_height = height;
        return c;
    }
};

// A table of fixed column widths, centred in the frame, its cells aligned to
// their top. It breaks between rows at a page end; a row taller than a whole
// frame continues on the next page.
struct Table {
    std::vector<double> column_widths;
    std::vector<std::vector<Cell>> rows;
    std::optional<Color> background;
    Line box;
    Line grid;
    double padding = 0;
    // The first repeat_rows rows (a header) are drawn again at the top of each
    // further page the table runs on to; by default nothing is repeated.
    size_t repeat_rows = 0;
    // Called when the table runs on to a further page, before anything of it
    // stands there: it may add paragraphs (a heading marked as continued).
    std::function<void()> on_continue;
};

struct DocumentOptions {
    bool compress = true;
    // A page is done once the next one begins: its content is compressed
    // then rather than held as drawn until the file is written, and a Canvas
    // can no longer draw on it. For long tables, whose pages would otherwise
    // all be held whole. Takes effect only with compress.
    bool final_pages = false;
    // Unicode TrueType fonts for text outside WinAnsi; empty: the system's.
    QString fallback_font;
    QString fallback_bold_font;
};

class Document;

// Text as the layout placed it, for checking: one entry per line, each piece
// a run of characters in one font at its distance from the line's start.
struct PlacedPiece {
    QString text;
    double x = 0;
    double width = 0;
};
struct PlacedLine {
    std::vector<PlacedPiece> pieces;
    double width = 0;
};

// What the per-page hook may draw on.
class Canvas {
public:
    // Draws on the current page, or on the page with the given number (from
    // 1): any page begun so far, until the document is finished.
    explicit Canvas(Document& doc, int page_number = 0) : doc_(doc), page_number_(page_number) {}
    // One line of text centred on the page's width with its baseline at y.
    void text_centred(const QString& text, const ParagraphStyle& style, double baseline_y);
    // Text wrapped at width, the top of its first line at top, in at most
    // max_lines lines: when it needs more, the last line shown ends in "…".
    // Returns the height of the lines drawn (their leading).
    double text_block(const RichText& text, const ParagraphStyle& style, double left, double top, double width,
                      int max_lines);
    // The number of lines text takes when wrapped at width.
    int line_count(const RichText& text, const ParagraphStyle& style, double width);
    // A picture from Document::add_jpeg / add_rgb drawn into rect.
    void image(int image, const Rect& rect);
    // Rectangles filled in one colour, as one path (the modules of a QR code).
    void fill_rects(const std::vector<Rect>& rects, const Color& color);

private:
    Document& doc_;
    int page_number_;
};

// Where a table row was placed (its first part, for a row split over pages).
struct RowPlace {
    int page = 0;       // from 1
    double left = 0;    // of the table
    double top = 0;     // points from the page's bottom
    double height = 0;
};

class Document {
public:
    using PageHook = std::function<void(Canvas&, int page_number)>;

    // A4 portrait with equal margins; the text frame keeps 6 pt inner spacing.
    explicit Document(double margin, DocumentOptions options = {});
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    void set_info(const QString& title, const QString& author, const QString& creator);
    // Called for every page as it begins, the first one included.
    void set_page_hook(PageHook hook);

    // Registers a picture for tables; -1 when the data can't be used.
    int add_jpeg(const QByteArray& jpeg);
    // Tightly packed 8-bit RGB.
    int add_rgb(const QByteArray& rgb, int width, int height);

    void paragraph(const RichText& text, const ParagraphStyle& style);
    void spacer(double height);
    // Given places, tells where each row of the table was placed, so that a
    // Canvas can draw into it later (page numbers of a table of contents).
    void table(const Table& table, std::vector<RowPlace>* places = nullptr);
    // A table whose rows come one at a time, for a table of any length: each
    // row is laid out and placed as it comes, and each page is drawn once it
    // is full, so only the rows of the current page are held. The table
    // brings its style and the rows it repeats (repeat_rows of its rows; any
    // further rows are dropped); table_row adds a row, end_table closes it.
    // Nothing else may be added while it is open.
    void begin_table(Table table);
    void table_row(const std::vector<Cell>& row);
    void end_table();
    // Goes on to a new page unless at least height is left below the current
    // position (keeps a heading together with what follows it).
    void keep_space(double height);
    // Starts a new page at once; what follows goes on it (a Canvas draws on it).
    void new_page();

    // The lines a table cell (or paragraph) of the given inner width would
    // hold for the text, as drawn; draws nothing.
    std::vector<PlacedLine> lay_out(const RichText& text, const ParagraphStyle& style, double width);

    // Ends the layout and returns the PDF file. Throws PdfError.
    QByteArray finish();
    // The same, handed to write a piece at a time rather than held whole
    // once more; what write throws goes through.
    using Sink = std::function<void(const char* data, qsizetype size)>;
    void finish(const Sink& write);
    // The pages begun so far: the current page's number once one is begun.
    int page_count() const;

    double frame_width() const;

    struct Impl;  // the layout state, known only to the layout's own source

private:
    friend class Canvas;
    std::unique_ptr<Impl> d_;
};

// The Unicode fallback font of this system (DejaVu Sans, Arial, ...), or empty.
QString system_fallback_font(bool bold);

}  // namespace fvm::pdf
