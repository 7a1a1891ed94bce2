/*
 * Runs one piece of work on a separate thread with its own read-only SQLite connection and reports
 * the outcome through a queued signal. Starting and destroying both go through stop(), which
 * interrupts the running query and joins the thread; the lock guards the connection handle the two
 * threads share.
 */
#include "core/store/background_read.h"

#include <QMetaObject>

#include <sqlite3.h>

#include "core/store/database.h"
#include "core/store/list/sort_key.h"

namespace fvm {

BackgroundRead::BackgroundRead(QObject* parent) : QObject(parent) {}

BackgroundRead::~BackgroundRead()
{
    stop();
}

void BackgroundRead::stop()
{
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(lock_);
        stopping_ = true;
        if (engine_)
            sqlite3_interrupt(engine_);
    }
    thread_.join();
    // Reset only after the join: the old thread reads the flag up to its end to decide whether to
    // report.
    stopping_ = false;
}

void BackgroundRead::start(const QString& db_path, Work work)
{
    stop();
    thread_ = std::thread([this, path = db_path.toUtf8(), work = std::move(work)] {
        QString failure;
        sqlite3* engine = nullptr;
        if (sqlite3_open_v2(path.constData(), &engine, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
                SQLITE_OK ||
            !register_sort_key_function(engine)) {
            failure = QStringLiteral("De database kon niet worden geopend: %1")
                          .arg(QString::fromUtf8(engine ? sqlite3_errmsg(engine) : "geen geheugen"));
        } else {
            {
                const std::lock_guard<std::mutex> lock(lock_);
                // A stop that came while the file was being opened found no handle to interrupt,
                // so the flag is checked here.
                engine_ = stopping_ ? nullptr : engine;
            }
            try {
                if (!stopping_)
                    work(engine);
            } catch (const DatabaseError& e) {
                failure = e.text();
            }
            const std::lock_guard<std::mutex> lock(lock_);
            // Cleared under the lock before closing, so stop() can't interrupt a closed
            // connection.
            engine_ = nullptr;
        }
        // A failed open can still leave a handle to close; null is a no-op.
        sqlite3_close(engine);
        if (stopping_)
            return;
        // Dropped with this object, which waits for this thread before it goes.
        QMetaObject::invokeMethod(this, [this, failure] { Q_EMIT finished(failure); }, Qt::QueuedConnection);
    });
}

}  // namespace fvm
