#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QObject>

#include "core/store/list/list_plan.h"
#include "core/store/list/list_rows.h"

struct sqlite3;

namespace fvm {

// Reads lists (of the collection, of the repairs) on a thread of its own,
// each through a read-only connection of its own to the file, so that the
// window stays free while a list of a million pieces is searched, filtered,
// sorted and counted.
// One read at a time: a new one interrupts the one before, whose results are
// never reported.
//
// A read reports the top of the list as soon as it is known (rows_found),
// and when it is done the ids of the whole list in order with the rows of
// its first window (list_read); a list whose ordered ids come with an amount
// (ListPlan::ordered_ids) has the sum of it with them. A list read by
// scanning the pieces (a search
// the index can't answer, a filter whose pieces are few) reports the top of
// what it has found so far while it scans, every few tens of milliseconds.
namespace list_reader {
// How long the top of a list is looked for by walking the names in order
// before the pieces are scanned instead, and how often a scan reports the
// top of what it has found so far; tests set both to 0.
inline int walk_budget_ms = 40;
inline int report_every_ms = 40;
}  // namespace list_reader

class ListReader : public QObject {
    Q_OBJECT
public:
    using Ids = std::shared_ptr<const ListIds>;
    using Rows = std::shared_ptr<ListRows>;

    struct Job {
        QString db_path;
        ListPlan plan;
        // The rows of the list's kind, which the plan's row statements fill.
        std::function<std::unique_ptr<ListRows>()> new_rows;
        int window = 128;          // rows of the top reported
        bool rows_wanted = true;   // false: the caller has the top, only the ids are read
    };

    explicit ListReader(QObject* parent = nullptr);
    ~ListReader() override;

    // Starts reading; the results follow on this object's thread with the
    // same ticket. A read that runs is interrupted.
    void start(Job job, quint64 ticket);
    // Interrupts a read that runs and waits until the reader is idle: nothing
    // more is reported. Needed before the file is written, which a reader
    // would hold up.
    void stop();
    bool running() const;

    // Where a read is, for the tests' row hook.
    enum class Phase { Walk, Keys };
    // Called on the reading thread after every row a read steps over, with
    // whether a newer read (or stop) has superseded it: tests hold a read
    // there until then, to supersede it at a known point. Set it while no
    // read runs.
    using RowHook = std::function<void(Phase, const std::function<bool()>& superseded)>;
    void set_row_hook(RowHook hook) { row_hook_ = std::move(hook); }

Q_SIGNALS:
    // The top of the list: complete says these are the first rows of the whole
    // list; else they are the first of the rows found so far, more to come.
    void rows_found(quint64 ticket, fvm::ListReader::Rows rows, bool complete);
    // The whole list: its ids in order and the rows of its first window
    // (none when they were not wanted).
    void list_read(quint64 ticket, fvm::ListReader::Ids ids, fvm::ListReader::Rows first_window);
    // The read failed; through_index: it asked the search index, which may
    // be damaged.
    void read_failed(quint64 ticket, bool through_index);

private:
    struct Pending {
        Job job;
        quint64 ticket = 0;
        quint64 generation = 0;
    };
    class Run;
    void work();
    void read(const Pending& pending);
    // Hands results to this object's thread, unless a newer read has begun.
    void report_rows(const Pending& pending, Rows rows, bool complete);
    void report_list(const Pending& pending, Ids ids, Rows first_window);
    bool superseded(quint64 generation) const { return generation_.load() != generation; }

    std::thread thread_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<Pending> next_;
    bool busy_ = false;
    bool quit_ = false;
    sqlite3* engine_ = nullptr;  // the running read's connection
    std::atomic<quint64> generation_{0};
    RowHook row_hook_;
};

}  // namespace fvm
