/*
 * Stores one piece made from the input bytes in a database, has build_csv export it, and compares
 * the result with what was stored. The bytes go through a strict parser of their own, read_csv;
 * the fields are then found by header name and the expected values worked out again from the
 * stored texts and amounts. The database is shared by all calls in the process, so a check empties
 * the items table before it stores its piece.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <QSqlQuery>

#include "core/clock.h"
#include "core/exchange/csv_export.h"
#include "core/store/database.h"
#include "properties/properties.h"

namespace fvm::fuzz {

namespace {

// The text columns of the collection export in their order, and the two
// legacy twins that the year and the location fall back on.
const char* const TEXT_COLUMNS[] = {"naam",     "merk",         "artikelnummer", "serienummer", "uitgiftejaar",
                                    "categorie", "serie",       "status",        "opslaglocatie", "baknummer",
                                    "doosnummer", "piepschuimnummer", "aankoopdatum", "verkoopdatum",
                                    "verkoopstatus", "conditie", "winkel",       "opmerkingen",  "jaartal", "locatie"};
// The position counts: amounts[0] is the purchase price, amounts[1] the sale price and amounts[2]
// the insured value, both when bound and when compared.
const char* const AMOUNT_COLUMNS[] = {"aankoopprijs", "verkoopprijs", "verzekeringswaarde"};

// An independent reader of what the export promises: a byte-order mark,
// fields separated by ";", records ended by CR LF, a field in double quotes
// (an inner one doubled) exactly when it holds ";", a quote, CR or LF.
std::vector<std::vector<std::string>> read_csv(const QByteArray& bytes)
{
    // The parser indexes bytes right after such checks without a test of its own, so it needs
    // expect not to return when its condition is false.
    expect(bytes.startsWith("\xEF\xBB\xBF"), "the file doesn't begin with the byte-order mark");
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    qsizetype i = 3;
    const qsizetype n = bytes.size();
    while (i < n) {
        if (bytes[i] == '"') {
            ++i;
            bool needed = false;
            while (true) {
                expect(i < n, "a quoted field is not closed");
                const char c = bytes[i++];
                if (c == '"') {
                    // Two quotes in a row stand for one: "a""b" reads as a"b. A quote without a
                    // second one behind it ends the field.
                    if (i < n && bytes[i] == '"') {
                        field += '"';
                        ++i;
                        needed = true;
                        continue;
                    }
                    break;
                }
                needed = needed || c == ';' || c == '\r' || c == '\n';
                field += c;
            }
            expect(needed, "a field without ';', quote or line break was quoted");
        } else {
            // An empty field takes no turn of this loop, so a;;b gives three fields, the middle
            // one empty.
            while (i < n && bytes[i] != ';' && bytes[i] != '\r') {
                expect(bytes[i] != '"' && bytes[i] != '\n', "a bare field holds a quote or a line feed");
                field += bytes[i++];
            }
        }
        expect(i < n, "the last record doesn't end with CR LF");
        record.push_back(std::move(field));
        field.clear();
        if (bytes[i] == ';') {
            ++i;
            continue;
        }
        // mid gives fewer bytes at the end of the data, so a lone CR there fails instead of being
        // read past. Text between a closing quote and the next separator fails here too.
        expect(bytes.mid(i, 2) == "\r\n", "a record ends without CR LF");
        i += 2;
        records.push_back(std::move(record));
        record.clear();
    }
    return records;
}

// Built at the first call and kept until the process ends. The clock is declared first, so that it
// is destroyed after the database that was given it.
Database& database()
{
    static const SystemClock clock;
    static Database db(QStringLiteral(":memory:"), clock);
    return db;
}

// Finds a field by its header text, so the value checks don't rest on the order of the exported
// columns.
std::string column_value(const std::vector<std::string>& header, const std::vector<std::string>& record,
                         const char* name)
{
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] == name)
            return record.at(i);
    throw PropertyFailure(std::string("the export has no column ") + name);
}

}  // namespace

// Any texts and amounts of a piece, exported and read back by an independent
// reader, give the same fields: texts as stored, amounts as the same number.
// The input: three amounts of eight bytes, then the texts separated by NUL.
void check_csv(const std::uint8_t* data, std::size_t size)
{
    // Three doubles of 8 bytes make 24; shorter input is skipped, and exactly 24 bytes leave every
    // text empty.
    constexpr std::size_t amount_bytes = sizeof(double) * std::size(AMOUNT_COLUMNS);
    if (size < amount_bytes)
        return;
    double amounts[std::size(AMOUNT_COLUMNS)];
    std::memcpy(amounts, data, sizeof amounts);
    // The engine stores no NaN as a number; beyond 1e300 the profit of two
    // amounts would be no finite number, which no collection comes near.
    for (double& amount : amounts)
        if (!std::isfinite(amount) || std::fabs(amount) > 1e300)
            amount = 0;

    QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data + amount_bytes),
                                         static_cast<qsizetype>(size - amount_bytes))
                                  .split('\0');
    // Missing texts count as empty. There are 20 text columns, and parts beyond the twentieth are
    // not used.
    while (parts.size() < qsizetype(std::size(TEXT_COLUMNS)))
        parts << QByteArray();

    Database& db = database();
    QSqlQuery query(db.conn());
    expect(query.exec(QStringLiteral("DELETE FROM items")), "the items can't be removed");
    QStringList columns;
    for (const char* column : TEXT_COLUMNS)
        columns << QString::fromLatin1(column);
    for (const char* column : AMOUNT_COLUMNS)
        columns << QString::fromLatin1(column);
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    expect(query.prepare(QStringLiteral("INSERT INTO items (%1) VALUES (%2)")
                             .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))),
           "the insert can't be prepared");
    std::vector<std::string> stored;
    for (std::size_t i = 0; i < std::size(TEXT_COLUMNS); ++i) {
        const QString text = QString::fromUtf8(parts[qsizetype(i)]);
        // The expected text is taken after decoding: fromUtf8 replaces invalid bytes, so the raw
        // input could differ from what was bound to the insert.
        stored.push_back(text.toStdString());
        query.addBindValue(text);
    }
    for (const double amount : amounts)
        query.addBindValue(amount);
    expect(query.exec(), "the piece can't be stored");

    const auto records = read_csv(build_csv(CsvExport::Collection, db));
    expect(records.size() == 2, "the export of one piece doesn't hold a header and one record");
    const auto& header = records[0];
    const auto& record = records[1];
    // Eighteen texts, since the two legacy twins have no column of their own, plus three amounts
    // and the profit.
    expect(header.size() == 22 && record.size() == header.size(), "a record doesn't have the 22 fields");

    const auto stored_text = [&](const char* name) {
        for (std::size_t i = 0; i < std::size(TEXT_COLUMNS); ++i)
            if (std::strcmp(TEXT_COLUMNS[i], name) == 0)
                return stored[i];
        return std::string();
    };
    const struct {
        const char* header;
        const char* column;
        const char* fallback;
    } texts[] = {{"Naam", "naam", nullptr},
                 {"Merk", "merk", nullptr},
                 {"12NC", "artikelnummer", nullptr},
                 {"Serienummer", "serienummer", nullptr},
                 {"Uitgiftejaar", "uitgiftejaar", "jaartal"},
                 {"Categorie", "categorie", nullptr},
                 {"Serie", "serie", nullptr},
                 {"Status", "status", nullptr},
                 {"Opslaglocatie", "opslaglocatie", "locatie"},
                 {"Baknummer", "baknummer", nullptr},
                 {"Doosnummer", "doosnummer", nullptr},
                 {"Piepschuimnummer", "piepschuimnummer", nullptr},
                 {"Aankoopdatum", "aankoopdatum", nullptr},
                 {"Verkoopdatum", "verkoopdatum", nullptr},
                 {"Verkoopstatus", "verkoopstatus", nullptr},
                 {"Conditie", "conditie", nullptr},
                 {"Winkel", "winkel", nullptr},
                 {"Opmerkingen", "opmerkingen", nullptr}};
    for (const auto& t : texts) {
        // With uitgiftejaar empty and jaartal 1965, the field under Uitgiftejaar must be 1965; a
        // filled uitgiftejaar goes before the twin.
        std::string expected = stored_text(t.column);
        if (expected.empty() && t.fallback)
            expected = stored_text(t.fallback);
        // A text a spreadsheet would run as a formula (after any single
        // quotes it begins with "=", "+", "-", "@", tab or CR) is written
        // behind one more single quote; the reader of a cell drops it again.
        const std::size_t first = expected.find_first_not_of('\'');
        // =1+1 must be written '=1+1 and '-5 must be written ''-5, while 'abc and a text of
        // nothing but single quotes stay as they are. strchr also matches the NUL that ends its
        // list, hence the separate test.
        const bool guarded = first != std::string::npos && std::strchr("=+-@\t\r", expected[first]) &&
                             expected[first] != '\0';
        const std::string field = column_value(header, record, t.header);
        expect(field == (guarded ? "'" + expected : expected),
               std::string("the field ") + t.header + " doesn't read back as stored");
        expect(csv_text_from_cell(QString::fromStdString(field)).toStdString() == expected,
               std::string("the cell under ") + t.header + " doesn't read back as the stored text");
    }
    const struct {
        const char* header;
        double value;
    } figures[] = {{"Aankoopprijs", amounts[0]},
                   {"Verkoopprijs", amounts[1]},
                   {"Verzekeringswaarde", amounts[2]},
                   {"Winst", amounts[1] - amounts[0]}};
    for (const auto& f : figures) {
        std::string text = column_value(header, record, f.header);
        // A profit of 0 must be written as a bare 0 only when both prices are zero. With prices of
        // 5 and 5 the profit is 0 as well, but it goes on to the checks below, where a bare 0
        // would fail for want of decimals.
        if (f.value == 0 && (std::string(f.header) != "Winst" || (amounts[0] == 0 && amounts[1] == 0))) {
            expect(text == "0", std::string("a zero amount under ") + f.header + " is not written 0");
            continue;
        }
        for (char& c : text)
            if (c == ',')
                c = '.';
        // Whole amounts need decimals or an exponent too: 5 fails here, 5,0 passes. The comparison
        // after it has no tolerance, so the export must write enough digits to restore the same
        // double.
        expect(text.find('.') != std::string::npos || text.find('e') != std::string::npos,
               std::string("an amount under ") + f.header + " has no decimals: " + text);
        const double back = std::strtod(text.c_str(), nullptr);
        expect(back == f.value || (std::isinf(back) && std::isinf(f.value)),
               std::string("an amount under ") + f.header + " doesn't read back as the same number: " + text);
    }
}

}  // namespace fvm::fuzz
