#pragma once

#include <atomic>
#include <thread>

#include <QString>

namespace fvm::test {

// A FIFO that tells whether anything opened it for reading. A thread waits
// to open it for writing, again and again, which the system lets happen the
// moment a reader opens it; so a reader that would otherwise wait for good
// goes on (it reads an empty file), and the test learns that it was opened,
// without a clock.
// Where FIFOs can't be made (Windows), made() is false.
class WatchedFifo {
public:
    explicit WatchedFifo(const QString& path);
    ~WatchedFifo();
    WatchedFifo(const WatchedFifo&) = delete;
    WatchedFifo& operator=(const WatchedFifo&) = delete;

    bool made() const { return made_; }
    // A FIFO at path, without a watcher: for a place the program only
    // looks at (false where none can be made).
    static bool make_plain(const QString& path);
    // A second name for it, where the program will meet it; the first stays
    // where it was made, so the watcher can always be let go, whatever the
    // program does with the second.
    bool also_at(const QString& path) const;
    // True once a reader opened it.
    bool opened() const { return opened_.load(); }

private:
    QString path_;
    bool made_ = false;
    std::atomic<bool> opened_{false};
    std::atomic<bool> stopping_{false};
    std::thread watcher_;
};

}  // namespace fvm::test
