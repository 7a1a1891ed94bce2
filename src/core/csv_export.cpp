#include "core/csv_export.h"

#include <algorithm>
#include <array>
#include <iterator>

#include <QDir>
#include <QSaveFile>

#include "core/constants.h"
#include "core/database.h"
#include "core/money.h"

namespace fvm {

namespace {

// The file is built in one buffer and written at once. A large collection
// means a few million fields, so fields are encoded straight into the buffer
// instead of through a temporary byte array each.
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

bool needs_quotes(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u';' || u == u'"' || u == u'\r' || u == u'\n')
            return true;
    }
    return false;
}

// One field: UTF-8, quoted (with inner quotes doubled) only when it holds a
// separator, a quote or a line break; line breaks are kept as they are.
void put_text(Buffer& out, QStringView text)
{
    const bool quoted = needs_quotes(text);
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    // Worst case: three bytes per UTF-16 unit (a quote doubles to two), plus the quotes.
    char* d = out.claim(3 * text.size() + 2);
    if (quoted)
        *d++ = '"';
    while (p < end) {
        char32_t u = *p++;
        if (u < 0x80) {
            if (u == u'"' && quoted)
                *d++ = '"';
            *d++ = static_cast<char>(u);
            continue;
        }
        if (u < 0x800) {
            *d++ = static_cast<char>(0xC0 | (u >> 6));
            *d++ = static_cast<char>(0x80 | (u & 0x3F));
            continue;
        }
        if (u >= 0xD800 && u <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (*p++ - 0xDC00);
            *d++ = static_cast<char>(0xF0 | (u >> 18));
            *d++ = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            *d++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *d++ = static_cast<char>(0x80 | (u & 0x3F));
            continue;
        }
        if (u >= 0xD800 && u <= 0xDFFF)
            u = 0xFFFD;  // a lone surrogate has no UTF-8 form
        *d++ = static_cast<char>(0xE0 | (u >> 12));
        *d++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        *d++ = static_cast<char>(0x80 | (u & 0x3F));
    }
    if (quoted)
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

enum class Field {
    Text,      // the stored text, NULL as empty
    Fallback,  // the first column, or the second when the first is NULL or empty
    Amount,    // the amount text
    Profit,    // the first column (sale) minus the second (purchase)
};

struct Column {
    const char* header;
    Field field;
    const char* first;
    const char* second = nullptr;
};

constexpr Column COLLECTION_COLUMNS[] = {
    {"Naam", Field::Text, "naam"},
    {"Merk", Field::Text, "merk"},
    {"12NC", Field::Text, "artikelnummer"},
    {"Serienummer", Field::Text, "serienummer"},
    {"Uitgiftejaar", Field::Fallback, "uitgiftejaar", "jaartal"},
    {"Categorie", Field::Text, "categorie"},
    {"Serie", Field::Text, "serie"},
    {"Status", Field::Text, "status"},
    {"Opslaglocatie", Field::Fallback, "opslaglocatie", "locatie"},
    {"Baknummer", Field::Text, "baknummer"},
    {"Doosnummer", Field::Text, "doosnummer"},
    {"Piepschuimnummer", Field::Text, "piepschuimnummer"},
    {"Aankoopdatum", Field::Text, "aankoopdatum"},
    {"Aankoopprijs", Field::Amount, "aankoopprijs"},
    {"Verkoopprijs", Field::Amount, "verkoopprijs"},
    {"Winst", Field::Profit, "verkoopprijs", "aankoopprijs"},
    {"Verkoopdatum", Field::Text, "verkoopdatum"},
    {"Verkoopstatus", Field::Text, "verkoopstatus"},
    {"Verzekeringswaarde", Field::Amount, "verzekeringswaarde"},
    {"Conditie", Field::Text, "conditie"},
    {"Winkel", Field::Text, "winkel"},
    {"Opmerkingen", Field::Text, "opmerkingen"},
};

constexpr Column FINANCIAL_COLUMNS[] = {
    {"Naam", Field::Text, "naam"},
    {"12NC", Field::Text, "artikelnummer"},
    {"Status", Field::Text, "status"},
    {"Aankoopprijs", Field::Amount, "aankoopprijs"},
    {"Verkoopprijs", Field::Amount, "verkoopprijs"},
    {"Winst", Field::Profit, "verkoopprijs", "aankoopprijs"},
    {"Verkoopdatum", Field::Text, "verkoopdatum"},
    {"Verkoopstatus", Field::Text, "verkoopstatus"},
};

// A column of the export with its value positions in the row, worked out once
// per result layout rather than looked up by name for every field.
struct Resolved {
    Field field;
    int first = -1;
    int second = -1;
};

int index_of(const QStringList& names, const char* name)
{
    return name ? static_cast<int>(names.indexOf(QLatin1StringView(name))) : -1;
}

// The stored value, or null for a missing column and for NULL.
const QVariant* cell(const Row& row, int index)
{
    const QVariantList& values = row.values();
    if (index < 0 || index >= values.size())
        return nullptr;
    const QVariant& v = values.at(index);
    return v.isValid() && !v.isNull() ? &v : nullptr;
}

double amount_of(const Row& row, int index)
{
    const QVariant* v = cell(row, index);
    return v ? v->toDouble() : 0.0;
}

// A text value without copying it when it is stored as text, as nearly all are.
class TextOf {
public:
    TextOf(const Row& row, int index)
    {
        if (const QVariant* v = cell(row, index)) {
            if (v->metaType().id() == QMetaType::QString) {
                view_ = *static_cast<const QString*>(v->constData());
            } else {
                converted_ = v->toString();
                view_ = converted_;
            }
        }
    }
    TextOf(const TextOf&) = delete;
    TextOf& operator=(const TextOf&) = delete;
    QStringView view() const { return view_; }

private:
    QString converted_;
    QStringView view_;
};

template <size_t N>
QByteArray build(const Column (&columns)[N], const Rows& items)
{
    Buffer out(static_cast<qsizetype>(items.size()) * static_cast<qsizetype>(N) * 12 + 512);
    out.append("\xEF\xBB\xBF", 3);
    for (size_t i = 0; i < N; ++i) {
        if (i > 0)
            out.append(';');
        put_latin1(out, columns[i].header);
    }
    out.append("\r\n", 2);

    std::array<Resolved, N> resolved{};
    const QStringList* layout = nullptr;
    for (const Row& row : items) {
        if (&row.column_names() != layout) {
            layout = &row.column_names();
            for (size_t i = 0; i < N; ++i)
                resolved[i] = {columns[i].field, index_of(*layout, columns[i].first),
                               index_of(*layout, columns[i].second)};
        }
        for (size_t i = 0; i < N; ++i) {
            if (i > 0)
                out.append(';');
            const Resolved& c = resolved[i];
            switch (c.field) {
            case Field::Text:
                put_text(out, TextOf(row, c.first).view());
                break;
            case Field::Fallback: {
                const TextOf first(row, c.first);
                put_text(out, first.view().isEmpty() ? TextOf(row, c.second).view() : first.view());
                break;
            }
            case Field::Amount:
                put_amount(out, amount_of(row, c.first));
                break;
            case Field::Profit:
                put_profit(out, amount_of(row, c.first), amount_of(row, c.second));
                break;
            }
        }
        out.append("\r\n", 2);
    }
    return out.take();
}

}  // namespace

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

QByteArray build_csv(CsvExport kind, const Rows& items)
{
    return kind == CsvExport::Collection ? build(COLLECTION_COLUMNS, items) : build(FINANCIAL_COLUMNS, items);
}

QString csv_file_name(CsvExport kind, const QDateTime& started)
{
    const QString prefix = kind == CsvExport::Collection ? QStringLiteral("Flonkerveld_Manager_collectie_")
                                                         : QStringLiteral("Flonkerveld_Manager_financieel_");
    return prefix + started.toString(FILE_STAMP_FORMAT) + QStringLiteral(".csv");
}

bool save_file_atomically(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    const auto fail = [&] {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    };
    // Unbuffered: the bytes go to the file in this one call, so a short write
    // (disk full) shows in its count. Buffered, a short write while flushing
    // at commit can go unreported and a cut-off file would take the name.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail();
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.error() == QFileDevice::NoError ? QStringLiteral("Het bestand kon niet volledig worden geschreven (schijf vol?).")
                                                          : file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

CsvExportResult write_csv_export(CsvExport kind, const Database& db, const QString& export_dir,
                                 const QDateTime& started)
{
    CsvExportResult result;
    result.path = QDir(export_dir).filePath(csv_file_name(kind, started));
    Rows items;
    try {
        items = db.search_items(QString());
    } catch (const DatabaseError& e) {
        result.error = e.text();
        return result;
    }
    const QByteArray bytes = build_csv(kind, items);
    result.ok = save_file_atomically(result.path, bytes, &result.error);
    return result;
}

}  // namespace fvm
