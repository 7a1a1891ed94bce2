/*
 * Lays out the wishlist as a PDF and saves it as an export. The wishes are first grouped by series
 * and sorted; each group then becomes a heading and a table, and the boxes to tick are painted
 * once the table has told where its rows ended up. Progress counts the wishes placed so far.
 * Saving passes the whole layout as a callback, and the database is read inside that callback.
 */
#include "core/reports/wishlist_pdf.h"

#include <algorithm>
#include <map>

#include <QDir>

#include "core/constants.h"
#include "core/money.h"
#include "core/reports/pdf_reports.h"
#include "core/reports/report_styles.h"
#include "core/store/database.h"
#include "core/store/list/sort_key.h"

namespace fvm {

using pdf::CM;
using pdf::RichText;

namespace {

using namespace report;

const pdf::ParagraphStyle SERIES_STYLE{false, 13, 16, NAVY, 14, 6, false};
const pdf::ParagraphStyle CONTINUED_STYLE{false, 10, 13, BLACK, 0, 4, false};

// A series never begins in the last 3 cm of a page.
const double KEEP_FREE = 3 * CM;

// The box to tick, 12NC, name, year, priority, maximum price: 17.5 cm. The
// price's column holds "€ 10000000000000000.00" on one line at the smallest
// figure size.
const std::vector<double> COLUMNS = {1.1 * CM, 3.0 * CM, 6.8 * CM, 1.6 * CM, 2.1 * CM, 2.9 * CM};
const double PADDING = 4;
const double BOX = 9;         // the side of the box, in points
const double BOX_LINE = 0.8;  // its lines

struct SeriesGroup {
    QString serie;  // empty: without a series
    std::vector<Wish> wishes;
};

std::string natural_key(const QString& text)
{
    // A text that yields no key gets the empty one, which sorts before every other key.
    return natural_sort_key(text.toStdString()).value_or(std::string());
}

// By series in natural order, the wishes without one last; in a series by
// name, also in natural order.
std::vector<SeriesGroup> group_by_series(std::vector<Wish> wishes)
{
    std::map<QString, std::vector<Wish>> by_name;
    for (Wish& wish : wishes) {
        const QString group = series_group_name(wish.serie);
        // Wishes whose group name is FILTER_UNKNOWN share the empty key, which later stands for
        // "without a series" in both the sorting and the heading.
        by_name[group == FILTER_UNKNOWN ? QString() : group].push_back(std::move(wish));
    }
    std::vector<SeriesGroup> groups;
    for (auto& [serie, members] : by_name) {
        // Stable, so wishes whose names have equal keys keep the order in which they came in.
        std::stable_sort(members.begin(), members.end(),
                         [](const Wish& a, const Wish& b) { return natural_key(a.naam) < natural_key(b.naam); });
        groups.push_back({serie, std::move(members)});
    }
    // The map ordered the series by plain QString comparison, with the empty one first and "10"
    // before "2", so they are sorted again here.
    std::stable_sort(groups.begin(), groups.end(), [](const SeriesGroup& a, const SeriesGroup& b) {
        // When just one of the two is empty, a goes first only if b is the empty one. Two empty or
        // two named series fall through to their keys.
        if (a.serie.isEmpty() != b.serie.isEmpty())
            return b.serie.isEmpty();
        return natural_key(a.serie) < natural_key(b.serie);
    });
    return groups;
}

pdf::Cell small_cell(const QString& text)
{
    return pdf::Cell::paragraph(RichText(text), SMALL_STYLE);
}

pdf::Table wishes_table(const SeriesGroup& group)
{
    pdf::Table t;
    t.column_widths = COLUMNS;
    std::vector<pdf::Cell> header;
    for (const char* name : {"", "12NC", "Naam", "Jaar", "Prioriteit", "Max. prijs"}) {
        header.push_back(pdf::Cell::paragraph(RichText(QString::fromUtf8(name)), HEADER_STYLE));
        header.back().background = NAVY;
    }
    t.rows.reserve(group.wishes.size() + 1);
    t.rows.push_back(std::move(header));
    // The first cell is left empty because draw_boxes paints there later. A maximum price of 0 is
    // shown as "-", not as an amount.
    for (const Wish& w : group.wishes)
        t.rows.push_back({pdf::Cell(), small_cell(w.artikelnummer), small_cell(w.naam), small_cell(w.uitgiftejaar),
                          small_cell(w.prioriteit),
                          pdf::Cell::figure(w.max_prijs == 0 ? QStringLiteral("-") : plain_amount(w.max_prijs),
                                            SMALL_STYLE, MIN_FIGURE_SIZE)});
    t.grid = {0.25, GRID};
    t.box = t.grid;
    t.padding = PADDING;
    t.repeat_rows = 1;
    return t;
}

// An empty square in the first cell of each row but the header.
void draw_boxes(pdf::Document& doc, const std::vector<pdf::RowPlace>& rows)
{
    for (size_t i = 1; i < rows.size(); ++i) {
        const pdf::RowPlace& row = rows[i];
        // Centred in the column: 1.1 cm is about 31.2 points, so a box of 9 leaves about 11.1 on
        // either side.
        const double left = row.left + (COLUMNS[0] - BOX) / 2;
        // PDF coordinates grow upwards, so going down subtracts. The box starts 5 points under the
        // row's top and ends at 14; in a row of one 11-point line with 4 points of padding above
        // and below, 19 in all, that leaves 5 under it too. In a taller row the box stays level
        // with the first line.
        const double top = row.top - PADDING - 1;
        const double bottom = top - BOX;
        pdf::Canvas canvas(doc, row.page);
        // Four filled strips, bottom, top, left and right, each lying inside the square, so the
        // box measures 9 points on the outside whatever BOX_LINE is.
        canvas.fill_rects({{left, bottom, BOX, BOX_LINE},
                           {left, top - BOX_LINE, BOX, BOX_LINE},
                           {left, bottom, BOX_LINE, BOX},
                           {left + BOX - BOX_LINE, bottom, BOX_LINE, BOX}},
                          BLACK);
    }
}

RichText series_heading(const SeriesGroup& group)
{
    RichText text;
    text.bold(wishlist_series_heading(group.serie))
        .add(QStringLiteral("  —  ") + wishes_text(static_cast<qint64>(group.wishes.size())));
    return text;
}

}  // namespace

QString wishlist_pdf_path(const QString& export_dir, const QDateTime& at)
{
    return QDir(export_dir).filePath(QStringLiteral("Verlanglijst_%1.pdf").arg(at.toString(FILE_STAMP_FORMAT)));
}

QString wishlist_series_heading(const QString& serie)
{
    return serie.isEmpty() ? QStringLiteral("Zonder serie") : QStringLiteral("Serie: ") + serie;
}

QByteArray wishlist_pdf(std::vector<Wish> wishes, const QDateTime& made_at, const pdf::DocumentOptions& options,
                        const Progress& progress)
{
    // Counted before the wishes are moved into their groups, since the heading and the progress
    // need the number afterwards.
    const qint64 total = static_cast<qint64>(wishes.size());
    report_progress(progress, 0, total);
    pdf::Document doc(MARGIN, options);
    doc.set_info(WISHLIST_PDF_TITLE, APP_NAME, APP_NAME + QLatin1Char(' ') + APP_VERSION);
    doc.set_page_hook(pdf_footer);
    doc.paragraph(RichText(WISHLIST_PDF_TITLE), TITLE_STYLE);
    doc.paragraph(RichText(QStringLiteral("Gemaakt op: ") + made_at.toString(SETTINGS_TIME_FORMAT) +
                           QStringLiteral("  ·  ") + wishes_text(total)),
                  SMALL_STYLE);
    doc.spacer(8);
    if (wishes.empty())
        doc.paragraph(RichText(QStringLiteral("De verlanglijst is leeg.")), NOTE_STYLE);
    // Progress moves on a whole series at a time: groups of 3 and 2 wishes report 0, 3 and 5 of 5.
    // An empty list reports only 0 of 0.
    qint64 done = 0;
    for (const SeriesGroup& group : group_by_series(std::move(wishes))) {
        const RichText heading = series_heading(group);
        // Must come before the heading, so that the heading moves to the next page together with
        // the start of its table.
        doc.keep_space(KEEP_FREE);
        doc.paragraph(heading, SERIES_STYLE);
        pdf::Table table = wishes_table(group);
        // On a page of its own the list says again which series it is.
        RichText continued;
        continued.bold(wishlist_series_heading(group.serie)).add(QStringLiteral(" (vervolg)"));
        // Holds references to doc and continued, so both must outlive the call to doc.table below.
        table.on_continue = [&doc, &continued] { doc.paragraph(continued, CONTINUED_STYLE); };
        std::vector<pdf::RowPlace> rows;
        doc.table(table, &rows);
        // Only possible after doc.table has filled rows, and needed before doc.finish. A long
        // series spans several pages, so each box is drawn on the page recorded for its row.
        draw_boxes(doc, rows);
        done += static_cast<qint64>(group.wishes.size());
        report_progress(progress, done, total);
    }
    return doc.finish();
}

ExportResult write_wishlist_pdf(const Database& db, const QString& export_dir, const QDateTime& started,
                                const pdf::DocumentOptions& options, const Progress& progress, FileOps& ops)
{
    // The same moment names the file and is printed in it as "Gemaakt op", so the two agree.
    return save_export(
        wishlist_pdf_path(export_dir, started),
        [&] { return wishlist_pdf(db.list_wishes(), started, options, progress); }, ops);
}

}  // namespace fvm
