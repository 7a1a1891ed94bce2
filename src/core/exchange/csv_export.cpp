#include "core/exchange/csv_export.h"

#include <algorithm>
#include <string_view>

#include <QDir>
#include <QStringDecoder>

#include "core/constants.h"
#include "core/exchange/export_columns.h"
#include "core/store/database.h"
#include "core/store/items/item.h"
#include "core/money.h"

namespace fvm {

namespace {

// The file is built in a buffer, field by field. A large collection means a
// few million fields, so each is copied from the engine's UTF-8 straight into
// the buffer, without a string of its own. Given a file, the buffer goes to
// it whenever it holds a megabyte, so memory stays the same at any size.
class Buffer {
public:
    explicit Buffer(qsizetype expected, AtomicFileWriter* file = nullptr) : file_(file)
    {
        bytes_.resize(std::max<qsizetype>(expected, 256));
    }

    // Room for at least n more bytes; write through the pointer, then commit.
    char* claim(qsizetype n)
    {
        if (file_ && used_ > 0 && used_ + n > bytes_.size())
            flush();
        if (used_ + n > bytes_.size())
            bytes_.resize(std::max(bytes_.size() * 2, used_ + n));
        return bytes_.data() + used_;
    }
    void commit(const char* end) { used_ = end - bytes_.constData(); }

    void append(const char* text, qsizetype n)
    {
        char* out = claim(n);
        std::copy(text, text + n, out);
        commit(out + n);
    }
    void append(char c) { append(&c, 1); }

    // What is left goes to the file.
    void flush()
    {
        file_->write(bytes_.constData(), used_);
        used_ = 0;
    }

    QByteArray take()
    {
        bytes_.resize(used_);
        return std::move(bytes_);
    }

private:
    QByteArray bytes_;
    qsizetype used_ = 0;
    AtomicFileWriter* file_;
};

constexpr qsizetype FILE_BUFFER_BYTES = qsizetype{1} << 20;

// Whether a spreadsheet would take the text for a formula: after any single
// quotes it begins with "=", "+", "-", "@", a tab or a carriage return. The
// quotes count so that a text which itself begins with one before such a
// character is guarded too, and dropping one quote gives back every text.
bool formula_like(std::string_view text)
{
    const size_t first = text.find_first_not_of('\'');
    if (first == std::string_view::npos)
        return false;
    const char c = text[first];
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// One text field: the stored UTF-8 text, behind a single quote when it is
// formula_like, and in double quotes (inner ones doubled) only when it holds
// a separator, a quote or a line break; line breaks are kept.
void put_text(Buffer& out, std::string_view text)
{
    const bool guarded = formula_like(text);
    bool quoted = false;
    for (const char c : text) {
        if (c == ';' || c == '"' || c == '\r' || c == '\n') {
            quoted = true;
            break;
        }
    }
    if (!quoted) {
        if (guarded)
            out.append('\'');
        out.append(text.data(), static_cast<qsizetype>(text.size()));
        return;
    }
    char* d = out.claim(2 * static_cast<qsizetype>(text.size()) + 3);
    *d++ = '"';
    if (guarded)
        *d++ = '\'';
    for (const char c : text) {
        if (c == '"')
            *d++ = '"';
        *d++ = c;
    }
    *d++ = '"';
    out.commit(d);
}

void put_latin1(Buffer& out, const char* text)
{
    out.append(text, static_cast<qsizetype>(std::char_traits<char>::length(text)));
}

void put_nonzero_amount(Buffer& out, double amount)
{
    const QString text = shortest_double(amount);
    char* d = out.claim(text.size());
    for (const QChar c : text)
        *d++ = c == u'.' ? ',' : static_cast<char>(c.unicode());
    out.commit(d);
}

void put_amount(Buffer& out, double amount)
{
    if (amount == 0.0)
        out.append('0');
    else
        put_nonzero_amount(out, amount);
}

void put_profit(Buffer& out, double sale, double purchase)
{
    if (sale == 0.0 && purchase == 0.0)
        out.append('0');
    else
        put_nonzero_amount(out, item_profit(sale, purchase));
}

void build(std::span<const ExportColumn> columns, const Database& db, Buffer& out)
{
    const ColumnPlan plan = plan_columns(columns);
    out.append("\xEF\xBB\xBF", 3);
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            out.append(';');
        put_latin1(out, columns[i].header.constData());
    }
    out.append("\r\n", 2);

    db.scan_items(plan.names, [&](const ScanRow& row) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                out.append(';');
            const int first = plan.at[i][0];
            const int second = plan.at[i][1];
            switch (columns[i].field) {
            case Field::Text:
            case Field::Date:
                put_text(out, row.text(first));
                break;
            case Field::Fallback: {
                const std::string_view value = row.text(first);
                put_text(out, value.empty() ? row.text(second) : value);
                break;
            }
            case Field::Amount:
                put_amount(out, row.amount(first));
                break;
            case Field::Profit:
                put_profit(out, row.amount(first), row.amount(second));
                break;
            }
        }
        out.append("\r\n", 2);
    });
}

std::span<const ExportColumn> columns_of(CsvExport kind)
{
    if (kind == CsvExport::Collection)
        return collection_columns();
    return financial_columns();
}

}  // namespace

QString csv_text_cell(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    Buffer out(utf8.size() * 2 + 3);
    put_text(out, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    // Not fromUtf8, which would drop a leading U+FEFF of the text as a byte-order mark.
    return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom).decode(out.take());
}

QString csv_text_from_cell(const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    const std::string_view bytes(utf8.constData(), static_cast<size_t>(utf8.size()));
    return !bytes.empty() && bytes.front() == '\'' && formula_like(bytes) ? value.mid(1) : value;
}

QString csv_amount_text(double amount)
{
    Buffer out(32);
    put_amount(out, amount);
    return QString::fromUtf8(out.take());
}

QString csv_profit_text(double sale, double purchase)
{
    Buffer out(32);
    put_profit(out, sale, purchase);
    return QString::fromUtf8(out.take());
}

QByteArray build_csv(CsvExport kind, const Database& db)
{
    Buffer out(FILE_BUFFER_BYTES);
    build(columns_of(kind), db, out);
    return out.take();
}

QString csv_file_name(CsvExport kind, const QDateTime& started)
{
    const QString prefix = kind == CsvExport::Collection ? QStringLiteral("Flonkerveld_Manager_collectie_")
                                                         : QStringLiteral("Flonkerveld_Manager_financieel_");
    return prefix + started.toString(FILE_STAMP_FORMAT) + QStringLiteral(".csv");
}

CsvExportResult write_csv_export(CsvExport kind, const Database& db, const QString& export_dir,
                                 const QDateTime& started, FileOps& ops)
{
    CsvExportResult result;
    result.path = QDir(export_dir).filePath(csv_file_name(kind, started));
    try {
        AtomicFileWriter file(ops, to_path(result.path));
        Buffer out(FILE_BUFFER_BYTES, &file);
        build(columns_of(kind), db, out);
        out.flush();
        file.commit();
        result.ok = true;
    } catch (const DatabaseError& e) {
        result.error = e.text();
    } catch (const FileError& e) {
        result.error = e.text();
    }
    return result;
}

}  // namespace fvm
