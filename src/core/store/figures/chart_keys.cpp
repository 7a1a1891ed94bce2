/*
 * Reads rows through SQLite's own C interface and turns their columns into keys and amounts.
 * prepare_raw makes a statement, and step_all runs it to the end, calling back at each row so that
 * the column readers can take its values. group_key and record_day return strings of their own,
 * which outlive the row. Engine errors in preparing or stepping become a DatabaseError.
 */
#include "core/store/figures/chart_keys.h"

#include <QDate>
#include <QString>

#include "core/store/database.h"

namespace fvm {

RawStatement prepare_raw(sqlite3* engine, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(engine, sql, -1, &raw, nullptr) != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(engine)));
    return RawStatement(raw, &sqlite3_finalize);
}

void step_all(sqlite3* engine, sqlite3_stmt* statement, const std::function<void()>& row)
{
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        row();
    if (rc != SQLITE_DONE)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(engine)));
}

std::string_view column_text(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    // The length is asked after the text, because sqlite3_column_text may convert the value to
    // UTF-8 and change its byte count. The view must not be kept past the next step.
    return text ? std::string_view(text, size_t(sqlite3_column_bytes(statement, column))) : std::string_view();
}

double column_amount(sqlite3_stmt* statement, int column)
{
    return sqlite3_column_type(statement, column) == SQLITE_NULL ? 0.0 : sqlite3_column_double(statement, column);
}

std::string group_key(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return "Onbekend";
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

namespace {

bool ascii_blank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool digits(std::string_view t, std::initializer_list<size_t> at)
{
    for (const size_t i : at)
        if (t[i] < '0' || t[i] > '9')
            return false;
    return true;
}

}  // namespace

std::string record_day(std::string_view t)
{
    if (!t.empty() && (ascii_blank(t.front()) || ascii_blank(t.back()) || static_cast<unsigned char>(t.front()) >= 0x80 ||
                       static_cast<unsigned char>(t.back()) >= 0x80)) {
        // White space around it, perhaps beyond ASCII: trimmed as Qt trims
        // (the characters FVM_WHITE_SPACE_SQL names).
        const QByteArray trimmed = QString::fromUtf8(t.data(), qsizetype(t.size())).trimmed().toUtf8();
        // Going round again only when the length changed is what ends the recursion.
        if (trimmed.size() != qsizetype(t.size()))
            return record_day(std::string_view(trimmed.constData(), size_t(trimmed.size())));
    }
    // The length test comes first because digits reads its positions unchecked.
    if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':' ||
        !digits(t, {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}))
        return {};
    const QDate day(std::stoi(std::string(t.substr(0, 4))), std::stoi(std::string(t.substr(5, 2))),
                    std::stoi(std::string(t.substr(8, 2))));
    // 2023-02-30 has the right shape but is no calendar day, so it gives an empty key.
    if (!day.isValid())
        return {};
    return std::string(t.substr(0, 10));
}

}  // namespace fvm
