#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QObject>

#include "core/store/database.h"

struct sqlite3;

namespace fvm {

// Reads the ids of a list on a thread of its own, through its own read-only
// connection to the file, so that the window stays responsive while a list
// of a million pieces is counted. One read at a time: a new one stops the
// one before.
class ListIdReader : public QObject {
    Q_OBJECT
public:
    using Ids = std::shared_ptr<const std::vector<qint64>>;

    explicit ListIdReader(QObject* parent = nullptr);
    ~ListIdReader() override;

    // Runs the statement (Database::list_ids_statement) on the file; ids_read
    // follows on this object's thread with the same ticket.
    void start(const QString& db_path, Database::ListStatement statement, quint64 ticket);
    // Stops a read that runs and waits for its thread: nothing is reported.
    // Needed before the file is written, which a reader would hold up.
    void stop();
    bool running() const { return thread_.joinable(); }

Q_SIGNALS:
    // The ids in the list's order; none when the read failed.
    void ids_read(quint64 ticket, fvm::ListIdReader::Ids ids);

private:
    void read(const QString& db_path, const Database::ListStatement& statement, quint64 ticket);

    std::thread thread_;
    std::mutex engine_lock_;
    sqlite3* engine_ = nullptr;  // the reading thread's connection, while it reads
    std::atomic<bool> stopping_{false};
};

}  // namespace fvm
