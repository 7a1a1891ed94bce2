#include "core/exchange/xlsx_export.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <QDir>
#include <QScopeGuard>

#include <xlsxwriter.h>

#include "core/constants.h"
#include "core/exchange/export_columns.h"
#include "core/exchange/xlsx_cells.h"
#include "core/exchange/xlsx_repairs.h"
#include "core/exchange/xlsx_wishlist.h"
#include "core/store/database.h"

namespace fvm {

namespace {

// Column widths, in characters: fitted to the longest value, within these.
constexpr int MIN_WIDTH = 6;
constexpr int MAX_WIDTH = 50;
// Rows typed at a time, and the batches typed ahead of the slower sheet.
constexpr size_t BATCH_ROWS = 1024;
constexpr size_t BATCHES_AHEAD = 8;

// Batches from the reading thread to the sheets' writers: every writer gets
// every batch, in order; a batch is let go once all have written it, and the
// reader waits while too many are held.
class BatchQueue {
public:
    explicit BatchQueue(size_t writers) : next_(writers, 0) {}

    void push(std::shared_ptr<const XlsxBatch> batch)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return batches_.size() < BATCHES_AHEAD; });
        batches_.push_back(std::move(batch));
        changed_.notify_all();
    }

    // No more batches come: the writers finish what is queued.
    void close()
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

    // The writer's next batch; none once the queue is closed and written.
    std::shared_ptr<const XlsxBatch> next(size_t writer)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return next_[writer] < first_ + batches_.size() || closed_; });
        if (next_[writer] == first_ + batches_.size())
            return nullptr;
        std::shared_ptr<const XlsxBatch> batch = batches_[next_[writer]++ - first_];
        while (!batches_.empty() && *std::min_element(next_.begin(), next_.end()) > first_) {
            batches_.pop_front();
            ++first_;
        }
        changed_.notify_all();
        return batch;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<const XlsxBatch>> batches_;
    size_t first_ = 0;           // the number of the batch at the front
    std::vector<size_t> next_;   // per writer, the number of its next batch
    bool closed_ = false;
};

// One sheet: its columns and their sources, and the next row to write. Its
// cells are written on a thread of its own. The library keeps a sheet's
// rows in a temporary file of the sheet's own, strings inline; what the
// sheets share is the formats, whose places were all fixed before (see
// XlsxFormats).
class SheetWriter {
public:
    SheetWriter(lxw_workbook* workbook, const char* name, std::span<const ExportColumn> columns,
                std::span<const size_t> sources)
        : sheet_(workbook_add_worksheet(workbook, name)), columns_(columns), sources_(sources)
    {
        if (!sheet_)
            note(LXW_ERROR_CREATING_TMPFILE);
    }

    bool ok() const { return sheet_ != nullptr; }
    lxw_error error() const { return error_; }

    void header(lxw_format* bold)
    {
        for (lxw_col_t col = 0; col < columns_.size(); ++col)
            note(worksheet_write_string(sheet_, 0, col, columns_[col].header.constData(), bold));
    }

    // Writes every batch of the queue; after a failure only takes them.
    void write_all(BatchQueue& queue, size_t writer)
    {
        const size_t per_row = xlsx_sources().columns.size();
        while (const std::shared_ptr<const XlsxBatch> batch = queue.next(writer)) {
            for (size_t r = 0; r < batch->rows && error_ == LXW_NO_ERROR; ++r, ++row_)
                write_row(*batch, batch->row(r, per_row));
        }
    }

    // The header frozen and a filter over it and the rows written so far.
    // (In constant-memory mode a range must not end above the current row,
    // so this comes before the totals.)
    void freeze_and_filter()
    {
        worksheet_freeze_panes(sheet_, 1, 0);
        note(worksheet_autofilter(sheet_, 0, 0, row_ - 1, static_cast<lxw_col_t>(columns_.size() - 1)));
    }

    // A row of totals under the data: "Totaal", then for every amount column
    // the SUM of the column with its value worked out, for readers that
    // don't calculate.
    void totals(const XlsxFormats& formats, const XlsxTyper& typed, std::vector<int>& widths)
    {
        note(worksheet_write_string(sheet_, row_, 0, "Totaal", formats.bold()));
        for (lxw_col_t col = 0; col < columns_.size(); ++col) {
            const Field field = columns_[col].field;
            if (field != Field::Amount && field != Field::Profit)
                continue;
            if (row_ == 1) {
                note(worksheet_write_number(sheet_, row_, col, 0, formats.total()));
                continue;
            }
            char range[32];
            lxw_rowcol_to_range(range, 1, col, row_ - 1, col);
            const std::string formula = std::string("=SUM(") + range + ")";
            const double sum = typed.sum(sources_[col]);
            // Amounts near the largest double can add up beyond it: such a
            // total gets no worked-out value (the file has no form for it).
            note(std::isfinite(sum)
                     ? worksheet_write_formula_num(sheet_, row_, col, formula.c_str(), formats.total(), sum)
                     : worksheet_write_formula(sheet_, row_, col, formula.c_str(), formats.total()));
            widths[col] = std::max(widths[col], amount_width(sum));
        }
    }

    // The width of every column: its header's (with room for the filter
    // button) or its widest value's.
    std::vector<int> widths(const XlsxTyper& typed) const
    {
        std::vector<int> widths;
        for (lxw_col_t col = 0; col < columns_.size(); ++col)
            widths.push_back(
                std::max({MIN_WIDTH, widest_header(columns_[col].header.constData()) + 3, typed.width(sources_[col])}));
        return widths;
    }

    void fit_widths(const std::vector<int>& widths)
    {
        for (lxw_col_t col = 0; col < columns_.size(); ++col)
            note(worksheet_set_column(sheet_, col, col, std::min(MAX_WIDTH, widths[col] + 1), nullptr));
    }

private:
    static int widest_header(const char* header) { return static_cast<int>(QString::fromUtf8(header).size()); }

    void write_row(const XlsxBatch& batch, const XlsxCell* cells)
    {
        for (lxw_col_t col = 0; col < columns_.size(); ++col) {
            const XlsxCell& cell = cells[sources_[col]];
            switch (cell.kind) {
            case XlsxCell::Empty:
                break;
            case XlsxCell::Text:
                note(worksheet_write_string(sheet_, row_, col, batch.text(cell), nullptr));
                break;
            case XlsxCell::Number:
                note(worksheet_write_number(sheet_, row_, col, cell.number, cell.format));
                break;
            }
        }
    }

    void note(lxw_error error)
    {
        if (error != LXW_NO_ERROR && error_ == LXW_NO_ERROR)
            error_ = error;
    }

    lxw_worksheet* sheet_;
    std::span<const ExportColumn> columns_;
    std::span<const size_t> sources_;
    lxw_row_t row_ = 1;
    lxw_error error_ = LXW_NO_ERROR;
};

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

// Reads the collection once, in name order, typing the cells on this thread
// while each sheet's writer hands them to the library on a thread of its own.
// The reason in error when the database fails.
bool write_pieces(const Database& db, XlsxTyper& typer, std::span<SheetWriter* const> sheets,
                  const Progress& progress, QString* error)
{
    BatchQueue queue(sheets.size());
    std::vector<std::thread> writers;
    for (size_t i = 0; i < sheets.size(); ++i)
        writers.emplace_back([&queue, sheet = sheets[i], i] { sheet->write_all(queue, i); });
    // However the reading ends, the writers finish what was typed.
    const auto finish = qScopeGuard([&] {
        queue.close();
        for (std::thread& writer : writers)
            writer.join();
    });
    const auto new_batch = [] {
        auto batch = std::make_shared<XlsxBatch>();
        batch->cells.reserve(BATCH_ROWS * xlsx_sources().columns.size());
        return batch;
    };
    std::shared_ptr<XlsxBatch> batch = new_batch();
    auto hand_on = [&] {
        queue.push(std::move(batch));
        batch = new_batch();
    };
    try {
        const qint64 total = db.count_items();
        qint64 done = 0;
        report_progress(progress, 0, total);
        db.scan_items(xlsx_sources().plan.names, [&](const ScanRow& row) {
            typer.add_row(row, *batch);
            if (batch->rows == BATCH_ROWS)
                hand_on();
            if (++done % 2000 == 0)
                report_progress(progress, std::min(done, total), total);
        });
        hand_on();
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

    XlsxFormats formats(workbook);
    XlsxTyper typer(formats);
    const XlsxSources& sources = xlsx_sources();
    SheetWriter collection(workbook, "Collectie", collection_columns(), sources.collection);
    SheetWriter financial(workbook, "Financieel", financial_columns(), sources.financial);
    SheetWriter* const sheets[] = {&collection, &financial};
    bool ok = collection.ok() && financial.ok();
    if (ok) {
        collection.header(formats.bold());
        financial.header(formats.bold());
        ok = write_pieces(db, typer, sheets, progress, error);
    }
    if (ok) {
        collection.freeze_and_filter();
        financial.freeze_and_filter();
        std::vector<int> widths = financial.widths(typer);
        financial.totals(formats, typer, widths);
        financial.fit_widths(widths);
        collection.fit_widths(collection.widths(typer));
    }
    lxw_error later_sheets_error = LXW_NO_ERROR;
    if (ok) {
        try {
            later_sheets_error = write_wishlist_sheet(workbook, formats, db.list_wishes());
            if (later_sheets_error == LXW_NO_ERROR)
                later_sheets_error = write_repairs_sheet(workbook, formats, db);
        } catch (const DatabaseError& e) {
            *error = e.text();
            ok = false;
        }
    }
    const lxw_error written = workbook_close(workbook);  // frees the workbook, also after a failure
    lxw_error sheet_error = collection.error() != LXW_NO_ERROR ? collection.error() : financial.error();
    if (sheet_error == LXW_NO_ERROR)
        sheet_error = later_sheets_error;
    if (ok && sheet_error == LXW_NO_ERROR && written == LXW_NO_ERROR)
        return true;
    if (error->isEmpty())  // not the database's reason: the library's
        *error = reason(sheet_error != LXW_NO_ERROR ? sheet_error : written);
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
