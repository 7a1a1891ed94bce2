/*
 * Runs one id query at a time on a worker thread and hands the result back through the Qt event
 * loop. stop and the worker share the flag stopping_ and the pointer engine_, which engine_lock_
 * guards. The ticket travels with the result, so a receiver can tell an older read's result from
 * the current one.
 */
#include "core/store/list_id_reader.h"

#include <sqlite3.h>

#include "core/store/sort_key.h"

namespace fvm {

ListIdReader::ListIdReader(QObject* parent) : QObject(parent) {}

ListIdReader::~ListIdReader()
{
    stop();
}

void ListIdReader::stop()
{
    if (!thread_.joinable())
        return;
    // Set before the lock is taken: a worker that has not published its connection yet sees the
    // flag afterwards, and one that has is interrupted.
    stopping_ = true;
    {
        const std::lock_guard<std::mutex> lock(engine_lock_);
        if (engine_)
            sqlite3_interrupt(engine_);
    }
    thread_.join();
    stopping_ = false;
}

void ListIdReader::start(const QString& db_path, Database::ListStatement statement, quint64 ticket)
{
    // Assigning to a thread that is still joinable ends the program, and a finished read stays
    // joinable until it is joined.
    stop();
    thread_ = std::thread([this, db_path, statement = std::move(statement), ticket] { read(db_path, statement, ticket); });
}

void ListIdReader::read(const QString& db_path, const Database::ListStatement& statement, quint64 ticket)
{
    sqlite3* engine = nullptr;
    auto ids = std::make_shared<std::vector<qint64>>();
    bool done = false;
    if (sqlite3_open_v2(db_path.toUtf8().constData(), &engine, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) ==
            SQLITE_OK &&
        register_sort_key_function(engine)) {
        {
            const std::lock_guard<std::mutex> lock(engine_lock_);
            engine_ = engine;
        }
        sqlite3_stmt* query = nullptr;
        // Stopped before it began: the interrupt came before the connection was known.
        if (!stopping_ && sqlite3_prepare_v2(engine, statement.sql.constData(), int(statement.sql.size()), &query,
                                             nullptr) == SQLITE_OK) {
            // SQLITE_STATIC makes no copy; the texts belong to statement, which outlives the
            // query.
            for (int i = 0; i < statement.values.size(); ++i)
                sqlite3_bind_text(query, i + 1, statement.values[i].constData(), int(statement.values[i].size()),
                                  SQLITE_STATIC);
            int step = SQLITE_ROW;
            while (!stopping_ && (step = sqlite3_step(query)) == SQLITE_ROW)
                ids->push_back(sqlite3_column_int64(query, 0));
            done = step == SQLITE_DONE && !stopping_;
        }
        sqlite3_finalize(query);
        // Cleared under the lock before the close, so stop cannot interrupt a closed connection.
        const std::lock_guard<std::mutex> lock(engine_lock_);
        engine_ = nullptr;
    }
    sqlite3_close(engine);
    if (stopping_)
        return;
    // A null pointer means the read failed; a list without pieces gives an empty vector.
    Ids result = done ? Ids(std::move(ids)) : Ids();
    // Dropped with this object, which waits for the thread before it goes.
    QMetaObject::invokeMethod(
        this, [this, ticket, result] { Q_EMIT ids_read(ticket, result); }, Qt::QueuedConnection);
}

}  // namespace fvm
