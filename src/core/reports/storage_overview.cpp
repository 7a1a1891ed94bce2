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

// Foam insert, 12NC, name, series, condition, insured value: 17.5 cm.
const std::vector<double> PIECE_COLUMNS = {2.4 * CM, 2.6 * CM, 4.9 * CM, 3.0 * CM, 2.2 * CM, 2.4 * CM};

// The pages on which the locations and the boxes begin, in the tree's order.
struct Pages {
    std::vector<int> locations;
    std::vector<int> boxes;
    bool operator==(const Pages&) const = default;
};

QString count_text(size_t count)
{
    return count == 1 ? QStringLiteral("1 stuk") : QStringLiteral("%1 stuks").arg(count);
}

RichText group_heading(const QString& name, size_t count, double insured)
{
    RichText text;
    text.bold(name).add(QStringLiteral("  —  ") + count_text(count) + QStringLiteral(", verzekerd ") +
                        plain_amount(insured));
    return text;
}

pdf::Cell small_cell(const QString& text)
{
    return pdf::Cell::paragraph(RichText(text), SMALL_STYLE);
}

pdf::Table summary_table(const StorageTree& tree)
{
    size_t pieces = 0;
    size_t boxes = 0;
    double insured = 0;
    for (const StorageLocation& location : tree) {
        pieces += location.count;
        insured += location.insured;
        for (const StorageBin& bin : location.bins)
            boxes += bin.boxes.size();
    }
    pdf::Table t;
    t.column_widths = {7 * CM, 7 * CM};
    const std::pair<QString, QString> figures[] = {
        {QStringLiteral("Aantal items"), QString::number(pieces)},
        {QStringLiteral("Aantal locaties"), QString::number(tree.size())},
        {QStringLiteral("Aantal dozen"), QString::number(boxes)},
        {QStringLiteral("Totale verzekeringswaarde"), plain_amount(insured)}};
    for (const auto& [label, value] : figures)
        t.rows.push_back({pdf::Cell::paragraph(RichText(label), PLAIN_BOLD_STYLE),
                          pdf::Cell::paragraph(RichText(value), PLAIN_STYLE)});
    t.background = pdf::Color::hex("#F3F7FB");
    t.box = {0.5, GRID};
    t.grid = {0.25, GRID};
    t.padding = 7;
    return t;
}

// One row per location and per box with the page it begins on. Page numbers
// are drawn in a column of fixed width, so the table's height doesn't depend
// on them.
pdf::Table contents_table(const StorageTree& tree, const Pages& pages)
{
    pdf::Table t;
    t.column_widths = {6.5 * CM, 8.5 * CM, 2 * CM};
    t.rows.push_back({pdf::Cell::paragraph(RichText(QStringLiteral("Locatie")), HEADER_STYLE),
                      pdf::Cell::paragraph(RichText(QStringLiteral("Bak en doos")), HEADER_STYLE),
                      pdf::Cell::paragraph(RichText(QStringLiteral("Pagina")), HEADER_STYLE)});
    for (auto& cell : t.rows.back())
        cell.background = NAVY;
    auto page = [](const std::vector<int>& list, size_t i) { return QString::number(i < list.size() ? list[i] : 0); };
    size_t box_index = 0;
    for (size_t l = 0; l < tree.size(); ++l) {
        t.rows.push_back({pdf::Cell::paragraph(RichText(location_heading(tree[l].locatie), true), SMALL_STYLE),
                          pdf::Cell(), small_cell(page(pages.locations, l))});
        for (const StorageBin& bin : tree[l].bins)
            for (const StorageBox& box : bin.boxes)
                t.rows.push_back({pdf::Cell(),
                                  small_cell(bin_heading(bin.baknummer) + QStringLiteral(" · ") +
                                             box_heading(box.doosnummer)),
                                  small_cell(page(pages.boxes, box_index++))});
    }
    t.grid = {0.25, GRID};
    t.box = t.grid;
    t.padding = 3;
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
                          small_cell(p.serie), small_cell(p.conditie), small_cell(plain_amount(p.verzekeringswaarde))});
    t.grid = {0.25, GRID};
    t.box = t.grid;
    t.padding = 4;
    t.repeat_rows = 1;
    return t;
}

// Lays out the whole overview once, with the given pages in the table of
// contents, and notes where each location and box actually begins.
class Layout {
public:
    Layout(const StorageTree& tree, const QDateTime& made_at, const pdf::DocumentOptions& options,
           const std::function<void(qint64)>& step)
        : tree_(tree), made_at_(made_at), options_(options), step_(step)
    {
    }

    QByteArray run(const Pages& shown, Pages& found)
    {
        pdf::Document doc(MARGIN, options_);
        doc.set_info(STORAGE_OVERVIEW_TITLE, APP_NAME, APP_NAME + QLatin1Char(' ') + APP_VERSION);
        doc.set_page_hook(pdf_footer);
        doc.paragraph(RichText(STORAGE_OVERVIEW_TITLE), TITLE_STYLE);
        doc.paragraph(RichText(QStringLiteral("Gemaakt op: ") + made_at_.toString(SETTINGS_TIME_FORMAT)), SMALL_STYLE);
        doc.spacer(12);
        doc.table(summary_table(tree_));
        doc.spacer(16);
        doc.paragraph(RichText(QStringLiteral("Inhoud")), SECTION_STYLE);
        if (tree_.empty())
            doc.paragraph(RichText(QStringLiteral("De collectie heeft nog geen stukken.")), NOTE_STYLE);
        else
            doc.table(contents_table(tree_, shown));
        found = {};
        for (const StorageLocation& location : tree_)
            add_location(doc, location, found);
        return doc.finish();
    }

private:
    double height_of(pdf::Document& doc, const RichText& text, const ParagraphStyle& style)
    {
        pdf::Canvas measure(doc);
        return style.space_before + style.space_after +
               measure.line_count(text, style, doc.frame_width()) * style.leading;
    }

    void add_location(pdf::Document& doc, const StorageLocation& location, Pages& found)
    {
        const RichText heading = group_heading(location_heading(location.locatie), location.count, location.insured);
        // The location's heading keeps its first bin's and box's heading with it.
        const StorageBin& first = location.bins.front();
        doc.keep_space(KEEP_FREE + height_of(doc, heading, LOCATION_STYLE) + bin_box_height(doc, first));
        found.locations.push_back(doc.page_count());
        doc.paragraph(heading, LOCATION_STYLE);
        for (const StorageBin& bin : location.bins) {
            const RichText bin_text = group_heading(bin_heading(bin.baknummer), bin.count, bin.insured);
            doc.keep_space(KEEP_FREE + bin_box_height(doc, bin));
            doc.paragraph(bin_text, BIN_STYLE);
            for (const StorageBox& box : bin.boxes)
                add_box(doc, location, bin, box, found);
        }
    }

    // The bin's heading and its first box's heading.
    double bin_box_height(pdf::Document& doc, const StorageBin& bin)
    {
        const StorageBox& box = bin.boxes.front();
        return height_of(doc, group_heading(bin_heading(bin.baknummer), bin.count, bin.insured), BIN_STYLE) +
               height_of(doc, group_heading(box_heading(box.doosnummer), box.pieces.size(), box.insured), BOX_STYLE);
    }

    void add_box(pdf::Document& doc, const StorageLocation& location, const StorageBin& bin, const StorageBox& box,
                 Pages& found)
    {
        const RichText heading = group_heading(box_heading(box.doosnummer), box.pieces.size(), box.insured);
        doc.keep_space(KEEP_FREE + height_of(doc, heading, BOX_STYLE));
        found.boxes.push_back(doc.page_count());
        doc.paragraph(heading, BOX_STYLE);
        pdf::Table table = pieces_table(box);
        // On a page of its own the list says again where it stands.
        RichText continued;
        continued.bold(location_heading(location.locatie) + QStringLiteral(" · ") + bin_heading(bin.baknummer) +
                       QStringLiteral(" · ") + box_heading(box.doosnummer))
            .add(QStringLiteral(" (vervolg)"));
        table.on_continue = [&doc, &continued] { doc.paragraph(continued, CONTINUED_STYLE); };
        doc.table(table);
        step_(static_cast<qint64>(box.pieces.size()));
    }

    const StorageTree& tree_;
    QDateTime made_at_;
    pdf::DocumentOptions options_;
    std::function<void(qint64)> step_;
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
    qint64 pieces = 0;
    for (const StorageLocation& location : tree)
        pieces += static_cast<qint64>(location.count);
    // The table of contents needs the pages that only a layout tells; it is
    // as high whatever numbers it shows, so a second layout with the pages of
    // the first puts everything where the first did.
    const qint64 total = 2 * pieces;
    qint64 done = 0;
    report_progress(progress, 0, total);
    Layout layout(tree, made_at, options, [&](qint64 n) {
        done = std::min(done + n, total);
        report_progress(progress, done, total);
    });
    Pages shown;
    Pages found;
    QByteArray pdf = layout.run(shown, found);
    for (int pass = 0; pass < 3 && !(found == shown); ++pass) {
        shown = found;
        pdf = layout.run(shown, found);
    }
    report_progress(progress, total, total);
    return pdf;
}

ExportResult write_storage_overview(const Database& db, const QString& export_dir, const QDateTime& started,
                                    const pdf::DocumentOptions& options, const Progress& progress)
{
    ExportResult result;
    result.path = storage_overview_path(export_dir, started);
    try {
        const QByteArray pdf = storage_overview_pdf(group_by_storage(read_stored_pieces(db)), started, options, progress);
        result.ok = save_file_atomically(result.path, pdf, &result.error);
    } catch (const DatabaseError& e) {
        result.error = e.text();
    } catch (const pdf::PdfError& e) {
        result.error = e.text();
    }
    return result;
}

}  // namespace fvm
