#pragma once

#include <memory>

#include <QTemporaryDir>

#include "core/paths.h"
#include "core/clock.h"
#include "support/quiet.h"
#include "ui/app.h"

namespace fvm::bench {

// The program's main window on a data folder, past the login, at the size of
// a laptop's window, with dialogs and a desktop that answer nothing.
struct BenchWindow {
    explicit BenchWindow(const AppPaths& paths);
    ~BenchWindow();
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    QuietDialogs dialogs;
    QuietDesktop desktop;
    SystemClock clock;
    std::unique_ptr<FlonkerveldManagerApp> app;
};

// A data folder of its own holding a copy of the generated collection of
// n_items pieces; a base listed before BenchWindow, so the folder is there
// before the window opens on it.
struct OwnCollection {
    explicit OwnCollection(int n_items);

    QTemporaryDir dir;
    AppPaths paths;
};

}  // namespace fvm::bench
