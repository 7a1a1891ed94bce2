#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include <QObject>
#include <QString>

struct sqlite3;

namespace fvm {

// One read of the file on a thread of its own, through a read-only
// connection of its own, so that the window stays free while it runs. The
// object waits for the read when it goes (interrupting it first), so
// nothing is reported to a receiver that is gone.
class BackgroundRead : public QObject {
    Q_OBJECT
public:
    // Runs on the reading thread; throws DatabaseError when the read fails.
    using Work = std::function<void(sqlite3* engine)>;

    explicit BackgroundRead(QObject* parent = nullptr);
    ~BackgroundRead() override;

    // Starts the read; finished follows on this object's thread. One read at
    // a time: a read still running is interrupted first.
    void start(const QString& db_path, Work work);

Q_SIGNALS:
    // The read is done; failure says why it failed, empty when it didn't.
    void finished(const QString& failure);

private:
    void stop();

    std::thread thread_;
    std::mutex lock_;
    sqlite3* engine_ = nullptr;
    std::atomic<bool> stopping_{false};
};

}  // namespace fvm
