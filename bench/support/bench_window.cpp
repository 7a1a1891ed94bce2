/*
 * Opens the program's main window on a given data folder and closes it again, and makes a
 * temporary folder with its own copy of the generated database.
 */
#include "support/bench_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>

#include "support/generator.h"

namespace fvm::bench {

BenchWindow::BenchWindow(const AppPaths& paths)
{
    AppServices services;
    services.paths = paths;
    services.dialogs = &dialogs;
    services.desktop = &desktop;
    services.clock = &clock;
    services.schedule_login = false;
    app = std::make_unique<FlonkerveldManagerApp>(services);
    app->resize(1400, 850);
    app->show();
    QCoreApplication::processEvents();
}

BenchWindow::~BenchWindow()
{
    // First the window, then whatever its end left to deleteLater, which would otherwise wait for
    // a later event loop.
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

OwnCollection::OwnCollection(int n_items)
{
    paths = AppPaths::under(dir.path(), QDir::currentPath());
    paths.create_folders();
    QFile::copy(generated_database(n_items), paths.db_path);
}

}  // namespace fvm::bench
