/*
 * Turns the storage tree into a PDF: title, summary and contents first, then the locations with
 * their bins and a table per box. The contents precede the groups they point to, so their page
 * column starts out empty; add_location() and add_box() note the page of each heading in pages_,
 * and fill_in_pages() draws the numbers at the end. contents_table() and these two methods must
 * therefore walk the tree in the same order. Progress counts pieces and moves on after each box.
 */
#include "core/reports/storage_overview.h"

#include <QDir>

#include "core/constants.h"
#include "core/money.h"
#include "core/reports/pdf_reports.h"
#include "core/reports/report_styles.h"
#include "core/store/database.h"

namespace fvm {

using pdf::CM;
using pdf::ParagraphStyle;
using pdf::RichText;

namespace {

using namespace report;

const ParagraphStyle LOCATION_STYLE{false, 14, 18, NAVY, 14, 6, false};
const ParagraphStyle BIN_STYLE{false, 12, 15, NAVY, 10, 4, false};
const ParagraphStyle BOX_STYLE{false, 10, 13, BLACK, 8, 4, false};
const ParagraphStyle CONTINUED_STYLE{false, 10, 13, BLACK, 0, 4, false};

// A group never begins in the last 3 cm of a page.
const double KEEP_FREE = 3 * CM;

// Foam insert, 12NC, name, series, condition, insured value: 17.5 cm. The
// value's column holds "€ 10000000000000000.00" on one line at the smallest
// figure size.
const std::vector<double> PIECE_COLUMNS = {2.4 * CM, 2.6 * CM, 4.4 * CM, 3.0 * CM, 2.2 * CM, 2.9 * CM};

// Together 17 cm. fill_in_pages() works out where the page numbers go from these widths and the
// padding, so it follows a change here.
const std::vector<double> CONTENTS_COLUMNS = {6.5 * CM, 8.5 * CM, 2 * CM};
const double CONTENTS_PADDING = 3;

RichText group_heading(const QString& name, size_t count, double insured)
{
    RichText text;
    text.bold(name).add(QStringLiteral("  —  ") + pieces_text(static_cast<qint64>(count)) +
                        QStringLiteral(", verzekerd ") + plain_amount(insured));
    return text;
}

pdf::Cell small_cell(const QString& text)
{
    return pdf::Cell::paragraph(RichText(text), SMALL_STYLE);
}

pdf::Table storage_summary(const StorageTree& tree)
{
    size_t pieces = 0;
    size_t boxes = 0;
    double insured = 0;
    for (const StorageLocation& location : tree) {
        pieces += location.count;
        insured += location.insured;
        // The tree keeps no count of boxes, so it is added up here. The same box number in two
        // bins counts as two boxes, and the pieces of a bin that name no box count as one.
        for (const StorageBin& bin : location.bins)
            boxes += bin.boxes.size();
    }
    return summary_table({{QStringLiteral("Aantal items"), QString::number(pieces)},
                          {QStringLiteral("Aantal locaties"), QString::number(tree.size())},
                          {QStringLiteral("Aantal dozen"), QString::number(boxes)},
                          {QStringLiteral("Totale verzekeringswaarde"), plain_amount(insured)}});
}

// One row per location and per box; the pages they begin on are drawn into
// the last column once the whole overview is laid out.
pdf::Table contents_table(const StorageTree& tree)
{
    pdf::Table t;
    t.column_widths = CONTENTS_COLUMNS;
    t.rows.push_back({pdf::Cell::paragraph(RichText(QStringLiteral("Locatie")), HEADER_STYLE),
                      pdf::Cell::paragraph(RichText(QStringLiteral("Bak en doos")), HEADER_STYLE),
                      pdf::Cell::paragraph(RichText(QStringLiteral("Pagina")), HEADER_STYLE)});
    for (auto& cell : t.rows.back())
        cell.background = NAVY;
    for (const StorageLocation& location : tree) {
        // The last cell stays empty for fill_in_pages(). Bins get no row of their own; their name
        // stands in the rows of their boxes.
        t.rows.push_back({pdf::Cell::paragraph(RichText(location_heading(location.locatie), true), SMALL_STYLE),
                          pdf::Cell(), pdf::Cell()});
        for (const StorageBin& bin : location.bins)
            for (const StorageBox& box : bin.boxes)
                t.rows.push_back({pdf::Cell(),
                                  small_cell(bin_heading(bin.baknummer) + QStringLiteral(" · ") +
                                             box_heading(box.doosnummer)),
                                  pdf::Cell()});
    }
    t.grid = {0.25, GRID};
    t.box = t.grid;
    t.padding = CONTENTS_PADDING;
    t.repeat_rows = 1;
    return t;
}

pdf::Table pieces_table(const StorageBox& box)
{
    pdf::Table t;
    t.column_widths = PIECE_COLUMNS;
    std::vector<pdf::Cell> header;
    for (const char* name : {"Piepschuim", "12NC", "Naam", "Serie", "Conditie", "Verzekerd"}) {
        header.push_back(pdf::Cell::paragraph(RichText(QString::fromLatin1(name)), HEADER_STYLE));
        header.back().background = NAVY;
    }
    t.rows.reserve(box.pieces.size() + 1);
    t.rows.push_back(std::move(header));
    for (const StoredPiece& p : box.pieces)
        t.rows.push_back({small_cell(p.piepschuimnummer), small_cell(p.artikelnummer), small_cell(p.naam),
                          small_cell(p.serie), small_cell(p.conditie),
                          pdf::Cell::figure(plain_amount(p.verzekeringswaarde), SMALL_STYLE, MIN_FIGURE_SIZE)});
    t.grid = {0.25, GRID};
    t.box = t.grid;
    t.padding = 4;
    t.repeat_rows = 1;
    return t;
}

// Lays out the overview and fills in the contents' page numbers at the end.
class Layout {
public:
    // tree is kept as a reference and has to outlive the layout; the other arguments are copied.
    Layout(const StorageTree& tree, const QDateTime& made_at, const pdf::DocumentOptions& options,
           const std::function<void(qint64)>& step)
        : tree_(tree), made_at_(made_at), options_(options), step_(step)
    {
    }

    QByteArray run()
    {
        pdf::Document doc(MARGIN, options_);
        doc.set_info(STORAGE_OVERVIEW_TITLE, APP_NAME, APP_NAME + QLatin1Char(' ') + APP_VERSION);
        doc.set_page_hook(pdf_footer);
        doc.paragraph(RichText(STORAGE_OVERVIEW_TITLE), TITLE_STYLE);
        doc.paragraph(RichText(QStringLiteral("Gemaakt op: ") + made_at_.toString(SETTINGS_TIME_FORMAT)), SMALL_STYLE);
        doc.spacer(12);
        doc.table(storage_summary(tree_));
        doc.spacer(16);
        doc.paragraph(RichText(QStringLiteral("Inhoud")), SECTION_STYLE);
        // Receives the places of the contents' rows, for use once the groups are laid out. For an
        // empty tree it stays empty, as does pages_, and fill_in_pages() draws nothing.
        std::vector<pdf::RowPlace> contents;
        if (tree_.empty())
            doc.paragraph(RichText(QStringLiteral("De collectie heeft nog geen stukken.")), NOTE_STYLE);
        else
            doc.table(contents_table(tree_), &contents);
        for (const StorageLocation& location : tree_)
            add_location(doc, location);
        // The page numbers are complete only after the last group, and they have to be drawn
        // before finish() gives out the bytes.
        fill_in_pages(doc, contents);
        return doc.finish();
    }

private:
    // The contents' rows stand in the order in which their groups begin.
    void fill_in_pages(pdf::Document& doc, const std::vector<pdf::RowPlace>& contents)
    {
        // The left edge of the text in the last column, counted from the row's left: 6.5 cm and
        // 8.5 cm of columns plus the padding. The width loses the padding on both sides.
        const double column_left = CONTENTS_COLUMNS[0] + CONTENTS_COLUMNS[1] + CONTENTS_PADDING;
        const double width = CONTENTS_COLUMNS[2] - 2 * CONTENTS_PADDING;
        // A location with one bin of one box and one of two gives four entries in pages_ and, with
        // the header, five rows: pages_[0] goes to contents[1] and pages_[3] to contents[4].
        // Written as i + 1 < size(), the test also holds for an empty list, where size() - 1 would
        // wrap around.
        for (size_t i = 0; i < pages_.size() && i + 1 < contents.size(); ++i) {
            const pdf::RowPlace& row = contents[i + 1];  // after the header
            pdf::Canvas canvas(doc, row.page);
            canvas.text_block(RichText(QString::number(pages_[i])), SMALL_STYLE, row.left + column_left,
                              row.top - CONTENTS_PADDING, width, 1);
        }
    }

    double height_of(pdf::Document& doc, const RichText& text, const ParagraphStyle& style)
    {
        // This canvas only measures. A heading that wraps counts all its lines: in BOX_STYLE one
        // line takes 8 + 4 + 13 = 25 points and two lines take 38.
        pdf::Canvas measure(doc);
        return style.space_before + style.space_after +
               measure.line_count(text, style, doc.frame_width()) * style.leading;
    }

    void add_location(pdf::Document& doc, const StorageLocation& location)
    {
        // With headings of one line the request below is KEEP_FREE plus 38 points for the
        // location, 29 for the bin and 25 for the box. Asking for the location alone could leave
        // its heading at the foot of a page and its first bin on the next.
        const RichText heading = group_heading(location_heading(location.locatie), location.count, location.insured);
        // The location's heading keeps its first bin's and box's heading with it.
        doc.keep_space(KEEP_FREE + height_of(doc, heading, LOCATION_STYLE) +
                       bin_box_height(doc, location.bins.front()));
        // Read after keep_space(), which may have begun a new page; the page being filled is the
        // last one, so the count is its number.
        pages_.push_back(doc.page_count());
        doc.paragraph(heading, LOCATION_STYLE);
        for (const StorageBin& bin : location.bins) {
            doc.keep_space(KEEP_FREE + bin_box_height(doc, bin));
            doc.paragraph(group_heading(bin_heading(bin.baknummer), bin.count, bin.insured), BIN_STYLE);
            for (const StorageBox& box : bin.boxes)
                add_box(doc, location, bin, box);
        }
    }

    // The bin's heading and its first box's heading.
    double bin_box_height(pdf::Document& doc, const StorageBin& bin)
    {
        // front() needs a box in the bin, which group_by_storage() provides by opening a bin only
        // together with a box. add_location() relies on the same for the location's bins.
        const StorageBox& box = bin.boxes.front();
        return height_of(doc, group_heading(bin_heading(bin.baknummer), bin.count, bin.insured), BIN_STYLE) +
               height_of(doc, group_heading(box_heading(box.doosnummer), box.pieces.size(), box.insured), BOX_STYLE);
    }

    void add_box(pdf::Document& doc, const StorageLocation& location, const StorageBin& bin, const StorageBox& box)
    {
        const RichText heading = group_heading(box_heading(box.doosnummer), box.pieces.size(), box.insured);
        doc.keep_space(KEEP_FREE + height_of(doc, heading, BOX_STYLE));
        // Added once per box, in step with the box rows of contents_table(); a missing entry would
        // shift the page numbers after it by a row.
        pages_.push_back(doc.page_count());
        doc.paragraph(heading, BOX_STYLE);
        pdf::Table table = pieces_table(box);
        // On a page of its own the list says again where it stands.
        RichText continued;
        continued.bold(location_heading(location.locatie) + QStringLiteral(" · ") + bin_heading(bin.baknummer) +
                       QStringLiteral(" · ") + box_heading(box.doosnummer))
            .add(QStringLiteral(" (vervolg)"));
        // The callback refers to doc and to the local continued, so table must not be used after
        // this method returns.
        table.on_continue = [&doc, &continued] { doc.paragraph(continued, CONTINUED_STYLE); };
        doc.table(table);
        step_(static_cast<qint64>(box.pieces.size()));
    }

    const StorageTree& tree_;
    QDateTime made_at_;
    pdf::DocumentOptions options_;
    std::function<void(qint64)> step_;
    std::vector<int> pages_;  // where each location and box begins, in the contents' order
};

}  // namespace

QString storage_overview_path(const QString& export_dir, const QDateTime& at)
{
    return QDir(export_dir).filePath(QStringLiteral("Opslagoverzicht_%1.pdf").arg(at.toString(FILE_STAMP_FORMAT)));
}

QString location_heading(const QString& locatie)
{
    return QStringLiteral("Locatie: ") + storage_name(locatie);
}

QString bin_heading(const QString& baknummer)
{
    return QStringLiteral("Bak: ") + storage_name(baknummer);
}

QString box_heading(const QString& doosnummer)
{
    return QStringLiteral("Doos: ") + storage_name(doosnummer);
}

QByteArray storage_overview_pdf(const StorageTree& tree, const QDateTime& made_at, const pdf::DocumentOptions& options,
                                const Progress& progress)
{
    qint64 total = 0;
    for (const StorageLocation& location : tree)
        total += static_cast<qint64>(location.count);
    qint64 done = 0;
    report_progress(progress, 0, total);
    // The layout's copy of this lambda refers to done, total and progress, which all outlive
    // run(). Boxes of 2 and 3 pieces report 0, 2 and 5 out of 5.
    Layout layout(tree, made_at, options, [&](qint64 n) {
        done += n;
        report_progress(progress, done, total);
    });
    return layout.run();
}

ExportResult write_storage_overview(const Database& db, const QString& export_dir, const QDateTime& started,
                                    const pdf::DocumentOptions& options, const Progress& progress, FileOps& ops)
{
    // The database is read and the document built inside the callback, so this happens when
    // save_export() calls it. started serves both the file name and the "Gemaakt op" line, so the
    // two agree.
    return save_export(
        storage_overview_path(export_dir, started),
        [&] { return storage_overview_pdf(group_by_storage(read_stored_pieces(db)), started, options, progress); },
        ops);
}

}  // namespace fvm
