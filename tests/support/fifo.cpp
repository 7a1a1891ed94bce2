#include "support/fifo.h"

#include <QFile>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fvm::test {

#ifdef _WIN32

WatchedFifo::WatchedFifo(const QString& path) : path_(path) {}

WatchedFifo::~WatchedFifo() = default;

bool WatchedFifo::also_at(const QString&) const
{
    return false;
}

bool WatchedFifo::make_plain(const QString&)
{
    return false;
}

#else

WatchedFifo::WatchedFifo(const QString& path) : path_(path)
{
    const QByteArray name = QFile::encodeName(path);
    made_ = ::mkfifo(name.constData(), 0600) == 0;
    if (!made_)
        return;
    // Every open is let through, as a reader may open it more than once.
    watcher_ = std::thread([this, name] {
        while (!stopping_.load()) {
            const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
            if (!stopping_.load())
                opened_ = true;
            if (fd >= 0)
                ::close(fd);
            std::this_thread::yield();
        }
    });
}

bool WatchedFifo::make_plain(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool WatchedFifo::also_at(const QString& path) const
{
    return made_ && ::link(QFile::encodeName(path_).constData(), QFile::encodeName(path).constData()) == 0;
}

WatchedFifo::~WatchedFifo()
{
    if (!made_)
        return;
    const QByteArray name = QFile::encodeName(path_);
    stopping_ = true;
    // A reader of its own lets the waiting writer's open through; one that
    // finds no writer any more (it went with an earlier reader) costs nothing.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    watcher_.join();
    if (fd >= 0)
        ::close(fd);
    ::unlink(name.constData());
}

#endif

}  // namespace fvm::test
