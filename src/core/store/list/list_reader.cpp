/*
 * Reads a list on a thread of its own, through a read-only connection opened for each job, and
 * hands the results back as queued signals. start leaves a job in next_ and raises generation_, by
 * which a running read learns that it is superseded; work takes the job and read runs it. A Run
 * may first report the top by walking the names, then gathers all ids, ordered by the engine or
 * sorted here, and reports the list. lock_ guards next_, busy_, quit_ and engine_, which the
 * calling thread and the reading thread share.
 */
#include "core/store/list/list_reader.h"

#include <algorithm>
#include <cstring>
#include <queue>
#include <string>
#include <string_view>
#include <utility>

#include <QElapsedTimer>
#include <QMetaObject>

#include <sqlite3.h>

#include "core/store/database.h"
#include "core/store/engine_handle.h"
#include "core/store/list/sort_key.h"

namespace fvm {

namespace {

// The order of the keys statements, kept in one buffer: per piece its id and
// where its key lies. A key starts with its class as the engine orders
// values: NULL, a number, a text, a blob.
enum KeyClass : char { kNull = 0, kNumber = 1, kText = 2, kBlob = 3 };

// Entries refer to bytes_ by offset, since the buffer moves as it grows. After the class byte a
// number has 'i' or 'r' and its raw bytes, which compare decodes; texts and blobs compare as they
// lie.
class OrderKeys {
public:
    struct Entry {
        qint64 id;
        uint32_t at;
        uint32_t size;
        uint32_t length;  // of a text: all its bytes, where the key ends at a NUL
    };

    // A name as ORDER BY naam COLLATE NOCASE compares it: numbers by value
    // before texts; texts with A to Z folded, byte by byte up to a NUL in
    // them (where the collation stops), then the shorter first.
    void add_name(qint64 id, sqlite3_value* value)
    {
        const uint32_t at = uint32_t(bytes_.size());
        uint32_t length = 0;
        switch (sqlite3_value_type(value)) {
        case SQLITE_NULL:
            bytes_ += char(kNull);
            break;
        case SQLITE_INTEGER: {
            bytes_ += char(kNumber);
            bytes_ += 'i';
            const sqlite3_int64 n = sqlite3_value_int64(value);
            bytes_.append(reinterpret_cast<const char*>(&n), sizeof n);
            break;
        }
        case SQLITE_FLOAT: {
            bytes_ += char(kNumber);
            bytes_ += 'r';
            const double r = sqlite3_value_double(value);
            bytes_.append(reinterpret_cast<const char*>(&r), sizeof r);
            break;
        }
        case SQLITE_TEXT: {
            bytes_ += char(kText);
            // The text is asked for before its size: the first call may convert the value to
            // UTF-8, and the size has to be that of the converted text.
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
            const int size = sqlite3_value_bytes(value);
            length = uint32_t(size);
            // The key ends at a NUL but length counts every byte: "Ab", NUL, "c" gives the key
            // "ab" with length 4, and so comes after a plain "ab" with length 2.
            for (int i = 0; i < size && text[i] != 0; ++i) {
                const char c = text[i];
                bytes_ += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
            }
            break;
        }
        default:
            add_bytes_of(value, kBlob);
            break;
        }
        entries_.push_back({id, at, uint32_t(bytes_.size()) - at, length});
    }

    bool less(const Entry& a, const Entry& b) const
    {
        const int c = compare(key(a), key(b));
        if (c != 0)
            return c < 0;
        // Equal keys fall back on the full length, which is 0 for anything but a text, and then on
        // the id. "Ab" and "aB" have the same key and length, so the lower id comes first.
        return a.length != b.length ? a.length < b.length : a.id < b.id;
    }

    std::vector<Entry>& entries() { return entries_; }

private:
    void add_bytes_of(sqlite3_value* value, KeyClass kind)
    {
        bytes_ += char(kind);
        const auto* data = static_cast<const char*>(sqlite3_value_blob(value));
        // An empty blob has a null pointer; its key is the class byte alone.
        if (data)
            bytes_.append(data, size_t(sqlite3_value_bytes(value)));
    }

    std::string_view key(const Entry& e) const { return std::string_view(bytes_).substr(e.at, e.size); }

    static long double number(std::string_view key)
    {
        if (key[1] == 'i') {
            sqlite3_int64 n = 0;
            // Copied out because a number can lie at any alignment in the buffer.
            std::memcpy(&n, key.data() + 2, sizeof n);
            return static_cast<long double>(n);
        }
        double r = 0;
        std::memcpy(&r, key.data() + 2, sizeof r);
        return r;
    }

    static int compare(std::string_view a, std::string_view b)
    {
        if (a[0] != b[0])
            return a[0] < b[0] ? -1 : 1;
        if (a[0] == kNumber) {
            // Two integers are compared as integers to stay exact: as doubles, 9007199254740993
            // and 9007199254740992 would be equal.
            if (a[1] == 'i' && b[1] == 'i') {
                sqlite3_int64 x = 0;
                sqlite3_int64 y = 0;
                std::memcpy(&x, a.data() + 2, sizeof x);
                std::memcpy(&y, b.data() + 2, sizeof y);
                return x < y ? -1 : (x > y ? 1 : 0);
            }
            const long double x = number(a);
            const long double y = number(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        // Compares unsigned bytes, and a text that is the start of another comes first: "anna"
        // before "anna b". Two NULLs have nothing left here and are equal.
        return a.substr(1).compare(b.substr(1));
    }

    std::string bytes_;
    std::vector<Entry> entries_;
};

// Owns one prepared statement; get is null when preparing failed, and finalizing null does
// nothing. A move empties the source, so the statement is finalized once.
struct Statement {
    Statement(sqlite3* engine, const QByteArray& sql)
    {
        if (sqlite3_prepare_v2(engine, sql.constData(), int(sql.size()), &get, nullptr) != SQLITE_OK)
            get = nullptr;
    }
    ~Statement() { sqlite3_finalize(get); }
    Statement(Statement&& other) noexcept : get(std::exchange(other.get, nullptr)) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // The first value goes to ?1. The engine keeps pointers to the bytes instead of copying them,
    // so the values must stay unchanged for as long as the statement runs; here they belong to the
    // plan of the pending job, which outlives the Run.
    void bind(const QList<QByteArray>& values) const
    {
        for (int i = 0; i < values.size(); ++i)
            sqlite3_bind_text(get, i + 1, values[i].constData(), int(values[i].size()), SQLITE_STATIC);
    }
    sqlite3_stmt* get = nullptr;
};

// Why a read stopped before its end.
struct Stopped {};

}  // namespace

// One read on the reading thread, through its own connection.
class ListReader::Run {
public:
    Run(ListReader& reader, const Pending& pending, sqlite3* engine)
        : reader_(reader), pending_(pending), job_(pending.job), plan_(pending.job.plan), engine_(engine),
          utf8_(stores_utf8(engine))
    {
    }

    // The transaction is not ended here: it ends when read closes the connection. The walk can
    // settle a short list by itself; otherwise the ids of the whole list are gathered, even when
    // its top was already reported.
    void read()
    {
        // One snapshot of the file for every statement of the read.
        check(sqlite3_exec(engine_, "BEGIN", nullptr, nullptr, nullptr));
        if (job_.rows_wanted && !plan_.walk.isEmpty() && walk_first())
            return;
        ListIds ids = plan_.keys.isEmpty() ? ordered_ids() : ListIds{sorted_keys()};
        // A list shorter than the window gives all its rows.
        Rows first = job_.rows_wanted ? rows_of(ids.ids.data(), std::min(ids.ids.size(), size_t(job_.window)))
                                      : Rows(job_.new_rows());
        stop_if_superseded();
        reader_.report_list(pending_, std::make_shared<const ListIds>(std::move(ids)), std::move(first));
    }

private:
    void check(int rc) const
    {
        if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
            return;
        // An interrupt from start, stop or the destructor arrives here as an error code. It must
        // end the read quietly, so this comes before the throw that read reports as a failure.
        stop_if_superseded();
        throw rc;
    }
    void stop_if_superseded() const
    {
        if (reader_.superseded(pending_.generation))
            throw Stopped{};
    }
    // Called after each row, so that a superseded read ends within a row even if the interrupt
    // missed it. The hook can ask the same question while it holds the read up.
    void row_read(Phase phase) const
    {
        if (reader_.row_hook_)
            reader_.row_hook_(phase, [this] { return reader_.superseded(pending_.generation); });
        stop_if_superseded();
    }
    Statement prepared(const QByteArray& sql) const
    {
        Statement statement(engine_, sql);
        // An empty statement prepares to null without an error; it is given one here, as check
        // would let SQLITE_OK pass.
        if (!statement.get)
            check(sqlite3_errcode(engine_) == SQLITE_OK ? SQLITE_ERROR : sqlite3_errcode(engine_));
        return statement;
    }

    // The top by walking the names. True when that was the whole read: the
    // list fits in its top.
    bool walk_first()
    {
        if (!plan_.candidates.isEmpty()) {
            const Statement count = prepared(plan_.candidates);
            sqlite3_bind_text(count.get, 1, plan_.match.constData(), int(plan_.match.size()), SQLITE_STATIC);
            const int rc = sqlite3_step(count.get);
            check(rc);
            // With 1999 candidates the walk is left out, with 2000 it is tried.
            if (rc != SQLITE_ROW || sqlite3_column_int64(count.get, 0) < WALK_FROM_CANDIDATES)
                return false;
        }
        const Statement walk = prepared(plan_.walk);
        walk.bind(plan_.values);
        // The limit follows the values: with two of them it is ?3.
        sqlite3_bind_int64(walk.get, int(plan_.values.size()) + 1, job_.window);
        // A top whose pieces are dense among the names is found long before
        // the budget is spent; sparse ones are found sooner by a scan of the
        // pieces in the order they lie.
        // The index's candidates are gathered first, which costs the walk its
        // first tens of milliseconds; finding and sorting them costs more.
        struct Budget {
            QElapsedTimer since;
            qint64 ns = 0;
        } budget;
        // From milliseconds to nanoseconds: 10 ms becomes 10,000,000, or 40,000,000 when the
        // search index takes part.
        budget.ns = qint64(list_reader::walk_budget_ms) * (plan_.indexed ? 4 : 1) * 1000000;
        budget.since.start();
        // Asked about every 100 steps of the engine, because a walk that finds nothing would not
        // return to the loop below to look at the clock. Returning 1 makes the step end with
        // SQLITE_INTERRUPT.
        sqlite3_progress_handler(
            engine_, 100,
            [](void* b) {
                const auto* spent = static_cast<const Budget*>(b);
                return spent->since.nsecsElapsed() >= spent->ns ? 1 : 0;
            },
            &budget);
        Rows rows = job_.new_rows();
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(walk.get)) == SQLITE_ROW) {
            append_row(walk.get, *rows);
            row_read(Phase::Walk);
        }
        // The handler points to the local budget and must not cut short the statements that
        // follow.
        sqlite3_progress_handler(engine_, 0, nullptr, nullptr);
        if (rc == SQLITE_INTERRUPT) {
            // A spent budget and an interrupt from another thread give the same code; only the
            // generation tells them apart. Out of time, the rows found so far are dropped and the
            // full read goes on.
            stop_if_superseded();
            return false;  // out of time
        }
        check(rc);
        stop_if_superseded();
        // Fewer rows than the limit means that the list ended: 20 rows for a window of 50 are the
        // whole list. Exactly 50 may have more behind them, so then the ids are still read.
        if (rows->size() < size_t(job_.window)) {
            ListIds ids;
            for (size_t r = 0; r < rows->size(); ++r)
                ids.ids.push_back(rows->id(r));
            ids.sum = rows->sum_from(0);
            reader_.report_list(pending_, std::make_shared<const ListIds>(std::move(ids)), std::move(rows));
            return true;
        }
        // Keeps sorted_keys from reporting provisional tops over this final one.
        top_complete_ = true;
        reader_.report_rows(pending_, std::move(rows), true);
        return false;
    }

    // The ids, and the sum of the amount that comes with them.
    ListIds ordered_ids()
    {
        const Statement ids_statement = prepared(plan_.ordered_ids);
        ids_statement.bind(plan_.values);
        sqlite3_stmt* s = ids_statement.get;
        const bool summed = sqlite3_column_count(s) > 1;
        ListIds ids;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            ids.ids.push_back(sqlite3_column_int64(s, 0));
            // Read as the rows read it: a text that is no number counts as 0.
            if (summed)
                ids.sum += stored_amount(sqlite3_column_value(s, 1));
            row_read(Phase::Keys);
        }
        check(rc);
        return ids;
    }

    // Every piece with its name, then sorted; meanwhile the top of those
    // found so far is reported, while the list's own top isn't known yet.
    std::vector<qint64> sorted_keys()
    {
        const Statement keys_statement = prepared(plan_.keys);
        keys_statement.bind(plan_.values);
        OrderKeys keys;
        auto& entries = keys.entries();
        const bool report = job_.rows_wanted && !top_complete_;
        // Orders positions in entries, which stay valid while the vector grows. The queue puts the
        // greatest on top, so top.top() is the piece that comes last among the best ones kept.
        const auto later = [&keys, &entries](size_t a, size_t b) { return keys.less(entries[a], entries[b]); };
        std::priority_queue<size_t, std::vector<size_t>, decltype(later)> top(later);
        bool top_changed = false;
        QElapsedTimer since;
        since.start();
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(keys_statement.get)) == SQLITE_ROW) {
            keys.add_name(sqlite3_column_int64(keys_statement.get, 0), sqlite3_column_value(keys_statement.get, 1));
            row_read(Phase::Keys);
            if (!report)
                continue;
            const size_t added = entries.size() - 1;
            if (top.size() < size_t(job_.window)) {
                top.push(added);
                top_changed = true;
            } else if (later(added, top.top())) {
                // The new piece comes before the last one kept and takes its place: with a window
                // of 3 holding anna, bert and dirk, carl pushes out dirk.
                top.pop();
                top.push(added);
                top_changed = true;
            }
            // Reading the rows of a top takes time from the scan, so it is done at intervals and
            // only when the top has changed.
            if (top_changed && since.elapsed() >= list_reader::report_every_ms) {
                report_top(top, keys);
                top_changed = false;
                since.restart();
            }
        }
        check(rc);
        stop_if_superseded();
        std::sort(entries.begin(), entries.end(), [&keys](const auto& a, const auto& b) { return keys.less(a, b); });
        std::vector<qint64> ids;
        ids.reserve(entries.size());
        for (const auto& e : entries)
            ids.push_back(e.id);
        return ids;
    }

    // Takes the queue as a copy, since reading it in order empties it while the scan still needs
    // it. The pieces come out last first and are turned round before their rows are read.
    template <typename Top>
    void report_top(Top top, OrderKeys& keys)
    {
        std::vector<qint64> ids;
        std::vector<size_t> order;
        while (!top.empty()) {
            order.push_back(top.top());
            top.pop();
        }
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            ids.push_back(keys.entries()[*it].id);
        reader_.report_rows(pending_, rows_of(ids.data(), ids.size()), false);
    }

    Rows rows_of(const qint64* ids, size_t count)
    {
        // Prepared at first use and kept for the Run, as each provisional top comes through here
        // again.
        if (!row_statement_) {
            row_statement_ = std::make_unique<Statement>(engine_, plan_.row);
            if (!row_statement_->get)
                check(SQLITE_ERROR);
        }
        sqlite3_stmt* row = row_statement_->get;
        Rows rows = job_.new_rows();
        for (size_t i = 0; i < count; ++i) {
            sqlite3_bind_int64(row, 1, ids[i]);
            int rc = SQLITE_ROW;
            while ((rc = sqlite3_step(row)) == SQLITE_ROW)
                append_row(row, *rows);
            // Reset before the result is checked, because a statement that has been stepped can't
            // take the next id until then. The code of the step is kept in rc.
            sqlite3_reset(row);
            check(rc);
        }
        return rows;
    }

    void append_row(sqlite3_stmt* statement, ListRows& rows) const { rows.append(ScanRow(statement, utf8_)); }

    ListReader& reader_;
    const Pending& pending_;
    const Job& job_;
    const ListPlan& plan_;
    sqlite3* engine_;
    bool utf8_;
    bool top_complete_ = false;
    std::unique_ptr<Statement> row_statement_;
};

ListReader::ListReader(QObject* parent) : QObject(parent)
{
    // Started in the body, when the other members that work uses have been constructed.
    thread_ = std::thread([this] { work(); });
}

ListReader::~ListReader()
{
    {
        const std::lock_guard<std::mutex> lock(lock_);
        quit_ = true;
        ++generation_;
        next_.reset();
        // engine_ is set only while a connection is open, and the lock keeps read from closing it
        // between this test and the interrupt.
        if (engine_)
            sqlite3_interrupt(engine_);
    }
    wake_.notify_all();
    // Joined without the lock, which work has to take again before it can see quit_ and return.
    thread_.join();
}

void ListReader::start(Job job, quint64 ticket)
{
    {
        const std::lock_guard<std::mutex> lock(lock_);
        // Replaces a job that was still waiting, so of several quick starts only the last is read.
        // The raised generation supersedes the running read as well.
        next_ = Pending{std::move(job), ticket, ++generation_};
        if (engine_)
            sqlite3_interrupt(engine_);
    }
    wake_.notify_all();
}

// Returns when no read is busy and its connection is closed. Signals queued before that can still
// arrive. Calling it on the reading thread, as from the row hook, would wait for itself.
void ListReader::stop()
{
    std::unique_lock<std::mutex> lock(lock_);
    ++generation_;
    next_.reset();
    if (engine_)
        sqlite3_interrupt(engine_);
    idle_.wait(lock, [this] { return !busy_; });
}

bool ListReader::running() const
{
    const std::lock_guard<std::mutex> lock(lock_);
    return busy_ || next_.has_value();
}

void ListReader::work()
{
    std::unique_lock<std::mutex> lock(lock_);
    while (true) {
        wake_.wait(lock, [this] { return quit_ || next_.has_value(); });
        if (quit_)
            return;
        const Pending pending = std::move(*next_);
        // An optional that was moved from still has a value; without the reset the same job would
        // be taken again.
        next_.reset();
        busy_ = true;
        // Unlocked for the length of the read, so that start and stop can get in to supersede it.
        lock.unlock();
        read(pending);
        lock.lock();
        busy_ = false;
        idle_.notify_all();
    }
}

void ListReader::report_rows(const Pending& pending, Rows rows, bool complete)
{
    if (superseded(pending.generation))
        return;
    const quint64 ticket = pending.ticket;
    // Dropped with this object, which waits for the reading thread before it goes.
    QMetaObject::invokeMethod(
        this, [this, ticket, rows, complete] { Q_EMIT rows_found(ticket, rows, complete); }, Qt::QueuedConnection);
}

void ListReader::report_list(const Pending& pending, Ids ids, Rows first_window)
{
    if (superseded(pending.generation))
        return;
    const quint64 ticket = pending.ticket;
    QMetaObject::invokeMethod(
        this, [this, ticket, ids, first_window] { Q_EMIT list_read(ticket, ids, first_window); },
        Qt::QueuedConnection);
}

void ListReader::read(const Pending& pending)
{
    if (superseded(pending.generation))
        return;
    sqlite3* engine = nullptr;
    // A failed open can still leave a handle, which is why the close below runs in either case.
    bool failed = sqlite3_open_v2(pending.job.db_path.toUtf8().constData(), &engine,
                                  SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
                  !register_sort_key_function(engine);
    if (!failed) {
        {
            const std::lock_guard<std::mutex> lock(lock_);
            // From here other threads can interrupt the read. A start just before this found
            // nothing to interrupt; the read then notices the new generation at its next check.
            engine_ = engine;
        }
        try {
            // The Run is gone at the end of this statement, also when it throws, so its statements
            // are finalized before the connection is closed.
            Run(*this, pending, engine).read();
        } catch (const Stopped&) {
        } catch (int) {
            failed = true;
        } catch (const DatabaseError&) {
            failed = true;
        }
        const std::lock_guard<std::mutex> lock(lock_);
        // Cleared under the lock before the close, so that no thread interrupts a closed
        // connection.
        engine_ = nullptr;
    }
    sqlite3_close(engine);
    // A superseded read reports no failure, as its result is no longer wanted.
    if (failed && !superseded(pending.generation)) {
        const quint64 ticket = pending.ticket;
        const bool through_index = pending.job.plan.indexed;
        QMetaObject::invokeMethod(
            this, [this, ticket, through_index] { Q_EMIT read_failed(ticket, through_index); }, Qt::QueuedConnection);
    }
}

}  // namespace fvm
