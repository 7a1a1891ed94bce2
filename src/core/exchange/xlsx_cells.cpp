#include "core/exchange/xlsx_cells.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include <QDate>

#include "core/exchange/xlsx_export.h"
#include "core/money.h"
#include "core/store/database.h"
#include "core/store/items/item.h"

namespace fvm {

namespace {

// Excel holds at most this many characters in a cell.
constexpr qsizetype CELL_CHARACTERS = 32767;

const char* const EURO_FORMAT = "\"€ \"#,##0.00;\"€ \"-#,##0.00";

bool same_source(const ExportColumn& a, const ExportColumn& b)
{
    return a.field == b.field && a.first == b.first && a.second == b.second;
}

// Each column's source, adding the columns not seen before.
std::vector<size_t> add_sources(std::vector<ExportColumn>& sources, std::span<const ExportColumn> columns)
{
    std::vector<size_t> at;
    for (const ExportColumn& column : columns) {
        const auto found = std::find_if(sources.begin(), sources.end(),
                                        [&](const ExportColumn& s) { return same_source(s, column); });
        at.push_back(static_cast<size_t>(found - sources.begin()));
        if (found == sources.end())
            sources.push_back(column);
    }
    return at;
}

bool valid_utf8(std::string_view text)
{
    return QUtf8StringView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8();
}

}  // namespace

int widest_line(std::string_view text)
{
    int widest = 0;
    int current = 0;
    for (const char c : text) {
        if (c == '\n') {
            widest = std::max(widest, current);
            current = 0;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++current;  // not a continuation byte: a character begins
        }
    }
    return std::max(widest, current);
}

namespace {

bool ascii_blank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The text without blanks around it when all of it is ASCII (where blanks
// are the ASCII ones); nothing otherwise.
std::optional<std::string_view> trimmed_ascii(std::string_view text)
{
    if (!std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::nullopt;
    while (!text.empty() && ascii_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && ascii_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

const XlsxSources& xlsx_sources()
{
    static const XlsxSources sources = [] {
        XlsxSources s;
        s.collection = add_sources(s.columns, collection_columns());
        s.financial = add_sources(s.columns, financial_columns());
        s.plan = plan_columns(s.columns);
        return s;
    }();
    return sources;
}

QString fit_cell_text(QString text)
{
    if (text.size() > CELL_CHARACTERS) {
        text.truncate(CELL_CHARACTERS);
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

int amount_width(double amount)
{
    if (!std::isfinite(amount))
        return 1;  // no figure: the widths of the header and the other values hold
    const int digits = amount == 0 ? 1 : std::max(1, static_cast<int>(std::floor(std::log10(std::fabs(amount)))) + 1);
    return 2 + (amount < 0 ? 1 : 0) + digits + (digits - 1) / 3 + 3;
}

// ---- formats ----

XlsxFormats::XlsxFormats(lxw_workbook* workbook)
    : workbook_(workbook), bold_(make(true, nullptr)), euro_(make(false, EURO_FORMAT)), total_(make(true, EURO_FORMAT))
{
}

lxw_format* XlsxFormats::make(bool bold, const char* number_format)
{
    lxw_format* format = workbook_add_format(workbook_);
    if (!format)
        return nullptr;  // out of memory: the library writes the cell without a format
    if (bold)
        format_set_bold(format);
    if (number_format)
        format_set_num_format(format, number_format);
    lxw_format_get_xf_index(format);
    return format;
}

lxw_format* XlsxFormats::date_like(std::string_view typed)
{
    // Dates of one shape ("99-99-9999") share a format: the digits don't matter.
    std::string shape(typed);
    std::replace_if(shape.begin(), shape.end(), [](char c) { return c >= '0' && c <= '9'; }, '9');
    for (const auto& [known, format] : shapes_)
        if (known == shape)
            return format;
    lxw_format* format = date_like(QString::fromLatin1(typed.data(), static_cast<qsizetype>(typed.size())));
    shapes_.emplace_back(std::move(shape), format);
    return format;
}

lxw_format* XlsxFormats::date_like(const QString& typed)
{
    const QString number_format = date_format_like(typed);
    auto it = dates_.constFind(number_format);
    if (it != dates_.constEnd())
        return *it;
    lxw_format* format = make(false, number_format.toUtf8().constData());
    dates_.insert(number_format, format);
    return format;
}

// ---- typing ----

XlsxTyper::XlsxTyper(XlsxFormats& formats)
    : formats_(formats),
      sources_(xlsx_sources()),
      widths_(sources_.columns.size(), 0),
      sums_(sources_.columns.size(), 0.0)
{
}

void XlsxTyper::add_row(const ScanRow& row, XlsxBatch& batch)
{
    const std::vector<std::array<int, 2>>& at = sources_.plan.at;
    for (size_t s = 0; s < sources_.columns.size(); ++s) {
        const int first = at[s][0];
        const int second = at[s][1];
        switch (sources_.columns[s].field) {
        case Field::Text:
            text(s, row.text(first), batch);
            break;
        case Field::Fallback: {
            const std::string_view value = row.text(first);
            text(s, value.empty() ? row.text(second) : value, batch);
            break;
        }
        case Field::Date:
            date(s, row.text(first), batch);
            break;
        case Field::Amount:
            amount(s, row.amount(first), batch);
            break;
        case Field::Profit:
            amount(s, item_profit(row.amount(first), row.amount(second)), batch);
            break;
        }
    }
    ++batch.rows;
}

void XlsxTyper::text(size_t source, std::string_view value, XlsxBatch& batch)
{
    XlsxCell& cell = batch.cells.emplace_back();
    if (value.empty())
        return;  // an empty cell, not an empty text
    cell.kind = XlsxCell::Text;
    cell.text = static_cast<std::uint32_t>(batch.texts.size());
    if (!valid_utf8(value) || value.size() > static_cast<size_t>(CELL_CHARACTERS)) {
        // Broken bytes are shown as the replacement sign; the rest of a text
        // longer than a cell holds stays in the database.
        batch.texts +=
            fit_cell_text(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()))).toStdString();
    } else {
        batch.texts += value;
    }
    // Always a text: a value that begins with "=" is never a formula.
    const std::string_view written = std::string_view(batch.texts).substr(cell.text);
    widths_[source] = std::max(widths_[source], widest_line(written));
    batch.texts += '\0';
}

void XlsxTyper::amount(size_t source, double value, XlsxBatch& batch)
{
    if (!std::isfinite(value)) {
        // Shown as text, which the totals' SUM passes over: so does the sum.
        text(source, shortest_double(value).toStdString(), batch);
        return;
    }
    sums_[source] += value;
    XlsxCell& cell = batch.cells.emplace_back();
    cell.kind = XlsxCell::Number;
    cell.number = value;
    cell.format = formats_.euro();
    widths_[source] = std::max(widths_[source], amount_width(value));
}

void XlsxTyper::date(size_t source, std::string_view value, XlsxBatch& batch)
{
    // Excel counts days from 1900, and gets February 1900 wrong.
    const auto usable = [](const std::optional<QDate>& d) { return d && *d >= QDate(1900, 3, 1); };
    // Only a text that begins with a digit (after blanks) can read as a
    // date: the others are spared the parse.
    const size_t first = value.find_first_not_of(' ');
    if (first != std::string_view::npos && value[first] >= '0' && value[first] <= '9') {
        if (const std::optional<std::string_view> typed = trimmed_ascii(value)) {
            if (const std::optional<QDate> d = read_repair_date_utf8(*typed); usable(d))
                return date_cell(source, *d, formats_.date_like(*typed), static_cast<int>(typed->size()), batch);
        } else {
            const QString text = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())).trimmed();
            if (const std::optional<QDate> d = read_repair_date(text); usable(d))
                return date_cell(source, *d, formats_.date_like(text), static_cast<int>(text.size()), batch);
        }
    }
    text(source, value, batch);
}

void XlsxTyper::date_cell(size_t source, const QDate& day, lxw_format* format, int width, XlsxBatch& batch)
{
    lxw_datetime when{day.year(), day.month(), day.day(), 0, 0, 0};
    XlsxCell& cell = batch.cells.emplace_back();
    cell.kind = XlsxCell::Number;
    cell.number = lxw_datetime_to_excel_datetime(&when);
    cell.format = format;
    widths_[source] = std::max(widths_[source], width);
}

lxw_error write_total_row(lxw_worksheet* sheet, const XlsxFormats& formats, lxw_row_t row, lxw_col_t column,
                          double total)
{
    lxw_error first = worksheet_write_string(sheet, row, 0, "Totaal", formats.bold());
    if (row == 1) {
        const lxw_error zero = worksheet_write_number(sheet, row, column, 0, formats.total());
        return first != LXW_NO_ERROR ? first : zero;
    }
    char range[32];
    lxw_rowcol_to_range(range, 1, column, row - 1, column);
    const std::string formula = std::string("=SUM(") + range + ")";
    // A total beyond the numbers is left for the reader to calculate.
    const lxw_error sum = std::isfinite(total)
        ? worksheet_write_formula_num(sheet, row, column, formula.c_str(), formats.total(), total)
        : worksheet_write_formula(sheet, row, column, formula.c_str(), formats.total());
    return first != LXW_NO_ERROR ? first : sum;
}

}  // namespace fvm
