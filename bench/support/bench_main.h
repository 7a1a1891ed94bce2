#pragma once

#include <QString>

namespace fvm::bench {

// The main of every benchmark executable: a QApplication (offscreen unless
// QT_QPA_PLATFORM says otherwise), for Qt Sql's driver plugin, images and
// widgets, then the benchmarks selected on the command line.
int run_benchmarks(int argc, char** argv);

// The process's peak resident memory so far, in MB (0 where it can't be read).
double peak_rss_mb();
// Starts the peak anew at what is resident now (Linux), so that peak_rss_mb
// afterwards tells the peak of one piece of work rather than of the run.
void reset_peak_rss();

// Seconds that plain fwrite takes to write the bytes of the file at path
// anew (beside it, removed again): the floor of writing that file.
double fwrite_seconds(const QString& path);

}  // namespace fvm::bench
