#pragma once

#include <utility>
#include <vector>

#include <QString>

#include "core/reports/pdf_layout.h"

// The look that every PDF report of the program shares: A4 with 1.5 cm
// margins, Helvetica in these styles, navy headings and light grid lines.
namespace fvm::report {

inline const pdf::Color NAVY = pdf::Color::hex("#314E70");
inline const pdf::Color BLACK{0, 0, 0};
inline const pdf::Color WHITE{1, 1, 1};
inline const pdf::Color GRID = pdf::Color::hex("#DDE6EF");

inline const pdf::ParagraphStyle TITLE_STYLE{true, 22, 22, NAVY, 0, 14, true};
inline const pdf::ParagraphStyle SECTION_STYLE{true, 14, 18, NAVY, 12, 8, false};
inline const pdf::ParagraphStyle SMALL_STYLE{false, 8.5, 11, pdf::Color::hex("#333333"), 0, 0, false};
inline const pdf::ParagraphStyle NOTE_STYLE{false, 8, 10, pdf::Color::hex("#666666"), 0, 0, false};
// Cells holding a plain text: Helvetica 10 pt on 12 pt.
inline const pdf::ParagraphStyle PLAIN_STYLE{false, 10, 12, BLACK, 0, 0, false};
inline const pdf::ParagraphStyle PLAIN_BOLD_STYLE{true, 10, 12, BLACK, 0, 0, false};
// The header row of a list table: white on navy.
inline const pdf::ParagraphStyle HEADER_STYLE{true, 10, 12, WHITE, 0, 0, false};

inline const double MARGIN = 1.5 * pdf::CM;
// Amounts and figures shrink to fit their cell down to this size.
inline const double MIN_FIGURE_SIZE = 6;

// The table of totals under a report's title: a bold label and its figure a
// row, the figure shrinking to fit its cell.
inline pdf::Table summary_table(const std::vector<std::pair<QString, QString>>& figures)
{
    pdf::Table t;
    t.column_widths = {7 * pdf::CM, 7 * pdf::CM};
    for (const auto& [label, value] : figures)
        t.rows.push_back({pdf::Cell::paragraph(pdf::RichText(label), PLAIN_BOLD_STYLE),
                          pdf::Cell::figure(value, PLAIN_STYLE, MIN_FIGURE_SIZE)});
    t.background = pdf::Color::hex("#F3F7FB");
    t.box = {0.5, GRID};
    t.grid = {0.25, GRID};
    t.padding = 7;
    return t;
}

}  // namespace fvm::report
