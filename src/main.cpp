#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include "core/clock.h"
#include "core/constants.h"
#include "core/desktop.h"
#include "core/paths.h"
#include "core/translations.h"
#include "ui/app.h"
#include "ui/dialogs.h"
#include "ui/startup.h"

int main(int argc, char* argv[])
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(fvm::APP_NAME);
    QApplication::setApplicationVersion(fvm::APP_VERSION);
    QApplication::setOrganizationName(QStringLiteral("Ovelto Software"));
    // The main window stays hidden while the login is open; the program ends
    // when the main window is destroyed, not when the last window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    // Qt's own dialogs speak Dutch like the rest of the program.
    QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
    QTranslator qt_translator;
    if (fvm::load_qt_translations(qt_translator, QLocale(QLocale::Dutch),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_translator);

    fvm::QtDialogs dialogs;
    fvm::SystemDesktop desktop;
    fvm::SystemClock clock;

    fvm::AppServices services;
    services.paths = fvm::AppPaths::resolve();
    services.dialogs = &dialogs;
    services.desktop = &desktop;
    services.clock = &clock;

    // The lock on the data folder is held until the program ends.
    const fvm::StartedProgram started = fvm::start_program(services);
    if (!started.window)
        return started.exit_code;
    fvm::FlonkerveldManagerApp* window = started.window;
    QObject::connect(window, &QObject::destroyed, &qapp, &QCoreApplication::quit);
    return QApplication::exec();
}
