#include "core/exchange/csv_export.h"

#include <algorithm>
#include <string_view>

#include <QDir>
#include <QStringDecoder>

#include "core/constants.h"
#include "core/exchange/export_columns.h"
#include "core/store/database.h"
#include "core/money.h"

namespace fvm {

namespace {

// The file is built in one buffer and written at once. A large collection
// means a few million fields, so each is copied from the engine's UTF-8
// straight into the buffer, without a string of its own.
class Buffer {
public:
    explicit Buffer(qsizetype expected) { bytes_.resize(std::max<qsizetype>(expected, 256)); }

    // Room for at least n more bytes; write through the pointer, then commit.
    char* claim(qsizetype n)
    {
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

    QByteArray take()
    {
        bytes_.resize(used_);
        return std::move(bytes_);
    }

private:
    QByteArray bytes_;
    qsizetype used_ = 0;
};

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
        put_nonzero_amount(out, sale - purchase);
}

QByteArray build(std::span<const ExportColumn> columns, const Database& db)
{
    const ColumnPlan plan = plan_columns(columns);
    Buffer out(qsizetype{1} << 20);
    out.append("\xEF\xBB\xBF", 3);
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            out.append(';');
        put_latin1(out, columns[i].header);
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
    return out.take();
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
    return kind == CsvExport::Collection ? build(COLLECTION_COLUMNS, db) : build(FINANCIAL_COLUMNS, db);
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
    QByteArray bytes;
    try {
        bytes = build_csv(kind, db);
    } catch (const DatabaseError& e) {
        result.error = e.text();
        return result;
    }
    result.ok = save_file_atomically(result.path, bytes, &result.error, ops);
    return result;
}

}  // namespace fvm
