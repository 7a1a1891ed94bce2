#pragma once

namespace fvm::bench {

// The main of every benchmark executable: a QApplication (offscreen unless
// QT_QPA_PLATFORM says otherwise), for Qt Sql's driver plugin, images and
// widgets, then the benchmarks selected on the command line.
int run_benchmarks(int argc, char** argv);

}  // namespace fvm::bench
