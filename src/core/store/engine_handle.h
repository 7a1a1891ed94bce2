#pragma once

#include <utility>
#include <vector>

#include <QByteArray>
#include <QSqlDatabase>

#include <sqlite3.h>

namespace fvm {

// The engine's own handle behind an open Qt connection whose driver is the
// SQLite one (it always is here); nullptr otherwise. Qt's driver and the
// program use the same SQLite library, as QSqlDriver::handle() requires.
sqlite3* engine_handle(const QSqlDatabase& db);

// An amount as the list reads it: a number as it is; NULL, and a text that
// isn't wholly a number, as 0.
double stored_amount(sqlite3_value* value);

// Whether the file stores its texts as UTF-8, so they can be read as they lie.
bool stores_utf8(sqlite3* engine);

// One statement on the engine's own interface. Every failure throws
// DatabaseError with the engine's reason.
class EngineStatement {
public:
    EngineStatement(sqlite3* engine, const QByteArray& sql);
    ~EngineStatement();
    EngineStatement(EngineStatement&& other) noexcept
        : engine_(other.engine_), statement_(std::exchange(other.statement_, nullptr))
    {
    }
    EngineStatement(const EngineStatement&) = delete;
    EngineStatement& operator=(const EngineStatement&) = delete;

    sqlite3_stmt* get() const { return statement_; }
    // Positions count from 1; the text is copied.
    void bind(int position, const QByteArray& text);
    void bind(int position, qint64 value);
    // True while there is a row to read, false when the statement is done.
    bool step();
    // Runs the statement to its end and makes it ready to run again.
    void run();
    void reset();

private:
    sqlite3* engine_;
    sqlite3_stmt* statement_ = nullptr;
};

// Runs one statement that takes no values.
void run_sql(sqlite3* engine, const QByteArray& sql);

// Within a transaction the caller holds: moves the rows of table with the
// given ids into the temporary table undo (made anew, with the columns given,
// untyped so that every value stays exactly as it was), for an undo that
// puts them back. False, with nothing changed, when no id names a row.
bool move_rows_to_undo_copy(sqlite3* engine, const char* table, const QByteArray& columns,
                            const std::vector<qint64>& ids, const char* undo);

// The first column of the first row of a statement that takes no values, as
// a whole number; 0 when there is no row.
qint64 single_integer(sqlite3* engine, const QByteArray& sql);

}  // namespace fvm
