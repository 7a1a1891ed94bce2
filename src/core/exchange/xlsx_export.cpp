#include "core/exchange/xlsx_export.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QDir>
#include <QHash>

#include <xlsxwriter.h>

#include "core/constants.h"
#include "core/exchange/export_columns.h"
#include "core/money.h"
#include "core/store/database.h"

namespace fvm {

namespace {

// Excel holds at most this many characters in a cell.
constexpr qsizetype CELL_CHARACTERS = 32767;
// Column widths, in characters: fitted to the longest value, within these.
constexpr int MIN_WIDTH = 6;
constexpr int MAX_WIDTH = 50;

const char* const EURO_FORMAT = "\"€ \"#,##0.00;\"€ \"-#,##0.00";

bool valid_utf8(std::string_view text)
{
    return QUtf8StringView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8();
}

// The number of characters of the longest line.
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

// The characters an amount takes in the euro format: "€ -1.234,50".
int amount_width(double amount)
{
    const int digits = amount == 0 ? 1 : std::max(1, static_cast<int>(std::floor(std::log10(std::fabs(amount)))) + 1);
    return 2 + (amount < 0 ? 1 : 0) + digits + (digits - 1) / 3 + 3;
}

// One sheet: its columns, the widths they need and the next row to write.
struct Sheet {
    lxw_worksheet* sheet = nullptr;
    std::span<const ExportColumn> columns;
    std::vector<int> widths;
    lxw_row_t row = 0;
};

class Writer {
public:
    explicit Writer(lxw_workbook* workbook) : workbook_(workbook)
    {
        bold_ = workbook_add_format(workbook_);
        format_set_bold(bold_);
        euro_ = workbook_add_format(workbook_);
        format_set_num_format(euro_, EURO_FORMAT);
        total_ = workbook_add_format(workbook_);
        format_set_bold(total_);
        format_set_num_format(total_, EURO_FORMAT);
    }

    lxw_error error() const { return error_; }

    bool add_sheet(Sheet& s, const char* name, std::span<const ExportColumn> columns)
    {
        s.sheet = workbook_add_worksheet(workbook_, name);
        s.columns = columns;
        if (!s.sheet) {
            note(LXW_ERROR_CREATING_TMPFILE);
            return false;
        }
        for (const ExportColumn& column : columns) {
            s.widths.push_back(std::max(MIN_WIDTH, widest_line(column.header) + 3));  // room for the filter button
            note(worksheet_write_string(s.sheet, 0, static_cast<lxw_col_t>(s.widths.size() - 1), column.header, bold_));
        }
        s.row = 1;
        return true;
    }

    void text(Sheet& s, lxw_col_t col, std::string_view value)
    {
        if (value.empty())
            return;  // an empty cell, not an empty text
        if (!valid_utf8(value) || value.size() > static_cast<size_t>(CELL_CHARACTERS)) {
            // Broken bytes are shown as the replacement sign; the rest of a
            // text longer than a cell holds stays in the database.
            QString repaired = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
            if (repaired.size() > CELL_CHARACTERS) {
                repaired.truncate(CELL_CHARACTERS);
                if (repaired.back().isHighSurrogate())
                    repaired.chop(1);
            }
            buffer_ = repaired.toStdString();
        } else {
            buffer_.assign(value);
        }
        // Always a text: a value that begins with "=" is never a formula.
        note(worksheet_write_string(s.sheet, s.row, col, buffer_.c_str(), nullptr));
        s.widths[col] = std::max(s.widths[col], widest_line(buffer_));
    }

    void amount(Sheet& s, lxw_col_t col, double value)
    {
        if (!std::isfinite(value)) {
            const std::string shown = shortest_double(value).toStdString();
            note(worksheet_write_string(s.sheet, s.row, col, shown.c_str(), nullptr));
            return;
        }
        note(worksheet_write_number(s.sheet, s.row, col, value, euro_));
        s.widths[col] = std::max(s.widths[col], amount_width(value));
    }

    void date(Sheet& s, lxw_col_t col, std::string_view value)
    {
        // Only a text that begins with a digit (after blanks) can read as a
        // date: the others are spared the parse.
        const size_t first = value.find_first_not_of(' ');
        if (first != std::string_view::npos && value[first] >= '0' && value[first] <= '9') {
            const QString typed = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())).trimmed();
            const std::optional<QDate> d = read_repair_date(typed);
            // Excel counts days from 1900, and gets February 1900 wrong.
            if (d && *d >= QDate(1900, 3, 1)) {
                lxw_datetime when{d->year(), d->month(), d->day(), 0, 0, 0};
                note(worksheet_write_datetime(s.sheet, s.row, col, &when, date_format(typed)));
                s.widths[col] = std::max(s.widths[col], static_cast<int>(typed.size()));
                return;
            }
        }
        text(s, col, value);
    }

    // A row of totals under the data: "Totaal", then for every amount column
    // the SUM of the column with its value worked out, for readers that
    // don't calculate.
    void totals(Sheet& s, const std::vector<double>& sums)
    {
        note(worksheet_write_string(s.sheet, s.row, 0, "Totaal", bold_));
        for (lxw_col_t col = 0; col < s.columns.size(); ++col) {
            const Field field = s.columns[col].field;
            if (field != Field::Amount && field != Field::Profit)
                continue;
            if (s.row == 1) {
                note(worksheet_write_number(s.sheet, s.row, col, 0, total_));
                continue;
            }
            char range[32];
            lxw_rowcol_to_range(range, 1, col, s.row - 1, col);
            const std::string formula = std::string("=SUM(") + range + ")";
            note(worksheet_write_formula_num(s.sheet, s.row, col, formula.c_str(), total_, sums[col]));
            s.widths[col] = std::max(s.widths[col], amount_width(sums[col]));
        }
    }

    // The header frozen and a filter over it and the rows written so far.
    // (In constant-memory mode a range must not end above the current row,
    // so this comes before the totals.)
    void freeze_and_filter(Sheet& s)
    {
        worksheet_freeze_panes(s.sheet, 1, 0);
        note(worksheet_autofilter(s.sheet, 0, 0, s.row - 1, static_cast<lxw_col_t>(s.columns.size() - 1)));
    }

    // Column widths fitted to the values.
    void fit_widths(Sheet& s)
    {
        for (lxw_col_t col = 0; col < s.columns.size(); ++col)
            note(worksheet_set_column(s.sheet, col, col, std::min(MAX_WIDTH, s.widths[col] + 1), nullptr));
    }

private:
    void note(lxw_error error)
    {
        if (error != LXW_NO_ERROR && error_ == LXW_NO_ERROR)
            error_ = error;
    }

    lxw_format* date_format(const QString& typed)
    {
        const QString format = date_format_like(typed);
        auto it = date_formats_.constFind(format);
        if (it != date_formats_.constEnd())
            return *it;
        lxw_format* f = workbook_add_format(workbook_);
        format_set_num_format(f, format.toUtf8().constData());
        date_formats_.insert(format, f);
        return f;
    }

    lxw_workbook* workbook_;
    lxw_format* bold_ = nullptr;
    lxw_format* euro_ = nullptr;
    lxw_format* total_ = nullptr;
    QHash<QString, lxw_format*> date_formats_;
    std::string buffer_;
    lxw_error error_ = LXW_NO_ERROR;
};

// Writes one row of a sheet from a scanned piece; adds the amounts to sums
// when given.
void write_row(Writer& w, Sheet& s, const ScanRow& row, std::span<const std::array<int, 2>> at,
               std::vector<double>* sums)
{
    auto add = [sums](lxw_col_t col, double amount) {
        if (sums)
            (*sums)[col] += amount;
    };
    for (lxw_col_t col = 0; col < s.columns.size(); ++col) {
        const int first = at[col][0];
        const int second = at[col][1];
        switch (s.columns[col].field) {
        case Field::Text:
            w.text(s, col, row.text(first));
            break;
        case Field::Fallback: {
            const std::string_view value = row.text(first);
            w.text(s, col, value.empty() ? row.text(second) : value);
            break;
        }
        case Field::Date:
            w.date(s, col, row.text(first));
            break;
        case Field::Amount:
            add(col, row.amount(first));
            w.amount(s, col, row.amount(first));
            break;
        case Field::Profit: {
            const double profit = row.amount(first) - row.amount(second);
            add(col, profit);
            w.amount(s, col, profit);
            break;
        }
        }
    }
    ++s.row;
}

QString reason(lxw_error error)
{
    switch (error) {
    case LXW_ERROR_CREATING_XLSX_FILE:
        return QStringLiteral("Het bestand kon niet worden aangemaakt.");
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("Er kon geen tijdelijk bestand worden gemaakt of gelezen (schijf vol?).");
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return QStringLiteral("Het bestand kon niet volledig worden geschreven (schijf vol?).");
    default:
        return QStringLiteral("Fout in de Excel-bibliotheek: %1").arg(QString::fromUtf8(lxw_strerror(error)));
    }
}

// Both sheets' rows from one scan of the collection, in name order; the
// financial amounts added up in sums. The reason in error when the database
// fails.
bool write_pieces(const Database& db, Writer& w, Sheet& collection, Sheet& financial, std::vector<double>& sums,
                  const Progress& progress, QString* error)
{
    std::vector<ExportColumn> all(std::begin(COLLECTION_COLUMNS), std::end(COLLECTION_COLUMNS));
    all.insert(all.end(), std::begin(FINANCIAL_COLUMNS), std::end(FINANCIAL_COLUMNS));
    const ColumnPlan plan = plan_columns(all);
    const std::span<const std::array<int, 2>> at(plan.at);
    try {
        const qint64 total = db.count_items();
        qint64 done = 0;
        report_progress(progress, 0, total);
        db.scan_items(plan.names, [&](const ScanRow& row) {
            write_row(w, collection, row, at.first(collection.columns.size()), nullptr);
            write_row(w, financial, row, at.subspan(collection.columns.size()), &sums);
            if (++done % 2000 == 0)
                report_progress(progress, std::min(done, total), total);
        });
        report_progress(progress, total, total);
        return true;
    } catch (const DatabaseError& e) {
        *error = e.text();
        return false;
    }
}

// Writes the workbook to path; the reason in error when that fails.
bool write_workbook(const Database& db, const QString& path, const QDateTime& started, const Progress& progress,
                    QString* error)
{
    // The library takes UTF-8 file names, also on Windows.
    const QByteArray file = path.toUtf8();
    lxw_workbook_options options{LXW_TRUE, nullptr, LXW_FALSE};
    lxw_workbook* workbook = workbook_new_opt(file.constData(), &options);
    if (!workbook) {
        *error = reason(LXW_ERROR_MEMORY_MALLOC_FAILED);
        return false;
    }
    QByteArray title = QByteArrayLiteral("Collectie");
    QByteArray author = APP_NAME.toUtf8();
    lxw_doc_properties properties{};
    properties.title = title.data();
    properties.author = author.data();
    properties.created = static_cast<time_t>(started.toSecsSinceEpoch());
    workbook_set_properties(workbook, &properties);

    Writer w(workbook);
    Sheet collection;
    Sheet financial;
    std::vector<double> sums(std::size(FINANCIAL_COLUMNS));
    bool ok = w.add_sheet(collection, "Collectie", COLLECTION_COLUMNS) &&
              w.add_sheet(financial, "Financieel", FINANCIAL_COLUMNS) &&
              write_pieces(db, w, collection, financial, sums, progress, error);
    if (ok) {
        w.freeze_and_filter(collection);
        w.freeze_and_filter(financial);
        w.totals(financial, sums);
        w.fit_widths(collection);
        w.fit_widths(financial);
    }
    const lxw_error written = workbook_close(workbook);  // frees the workbook, also after a failure
    if (ok && w.error() == LXW_NO_ERROR && written == LXW_NO_ERROR)
        return true;
    if (error->isEmpty())  // not the database's reason: the library's
        *error = reason(w.error() != LXW_NO_ERROR ? w.error() : written);
    return false;
}

}  // namespace

QString xlsx_file_name(const QDateTime& started)
{
    return QStringLiteral("Collectie_") + started.toString(FILE_STAMP_FORMAT) + QStringLiteral(".xlsx");
}

QString date_format_like(const QString& typed)
{
    const QString t = typed.trimmed();
    QString format;
    int part = 0;
    bool year_first = false;
    for (qsizetype i = 0; i < t.size();) {
        if (!t.at(i).isDigit()) {
            format += QLatin1Char('\\') + t.at(i++);  // a separator, shown as it is
            continue;
        }
        qsizetype end = i;
        while (end < t.size() && t.at(end).isDigit())
            ++end;
        const qsizetype digits = end - i;
        if (part == 0)
            year_first = digits == 4;
        const char letter = (year_first ? "ymd" : "dmy")[part < 2 ? part : 2];
        format += letter == 'y' ? QStringLiteral("yyyy") : QString(std::min<qsizetype>(digits, 2), QLatin1Char(letter));
        ++part;
        i = end;
    }
    return format;
}

ExportResult write_xlsx_export(const Database& db, const QString& export_dir, const QDateTime& started,
                               const Progress& progress, FileOps& ops)
{
    ExportResult result;
    result.path = QDir(export_dir).filePath(xlsx_file_name(started));
    // The library writes the file itself: beside its place, under the name of
    // a write in progress (which the start clears away should the program end
    // half-way), then renamed over it.
    const std::filesystem::path target = to_path(result.path);
    const std::filesystem::path partial = free_name_beside(target, "writing");
    try {
        if (write_workbook(db, to_qstring(partial), started, progress, &result.error)) {
            ops.rename(partial, target);
            result.ok = true;
        }
    } catch (const FileError& e) {
        result.error = e.text();
    }
    if (!result.ok) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
    }
    return result;
}

}  // namespace fvm
