/*
 * Starts the benchmark library inside a Qt application and offers two measurements to the
 * benchmarks: peak memory, read from Linux's process files, and the time of a bare file write. The
 * measurements keep no state of their own here.
 */
#include "support/bench_main.h"

#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>

#ifdef __linux__
#include <sys/resource.h>
#endif

namespace fvm::bench {

int run_benchmarks(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the default must be in
    // the environment before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

double peak_rss_mb()
{
#ifdef __linux__
    // VmHWM, which reset_peak_rss can start anew (the rusage figure can't).
    QFile status(QStringLiteral("/proc/self/status"));
    // The line counts in kB: 204800 kB gives 204800 / 1024 = 200 MB.
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    // Reached when that file or its line can't be read; ru_maxrss is in kB here too.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
#else
    return 0.0;
#endif
}

void reset_peak_rss()
{
#ifdef __linux__
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
#endif
}

double fwrite_seconds(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const QByteArray copy = (path + QStringLiteral(".fwrite")).toUtf8();
    QElapsedTimer timer;
    // The bytes are already in memory, so reading isn't timed; fclose is, since it flushes what
    // stdio still buffers.
    timer.start();
    FILE* out = std::fopen(copy.constData(), "wb");
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out);
    std::fclose(out);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::remove(copy.constData());
    return seconds;
}

}  // namespace fvm::bench
