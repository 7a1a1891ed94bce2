#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include "core/clock.h"
#include "core/constants.h"
#include "core/store/database.h"
#include "core/desktop.h"
#include "core/paths.h"
#include "core/account/settings.h"
#include "ui/app.h"
#include "ui/dialogs.h"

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
    if (qt_translator.load(QLocale(QLocale::Dutch), QStringLiteral("qtbase"), QStringLiteral("_"),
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

    const QString title = fvm::APP_NAME;
    QString error;
    if (!services.paths.create_folders(&error)) {
        dialogs.error(nullptr, title, QStringLiteral("Flonkerveld Manager kan niet starten.\n\n%1").arg(error));
        return 1;
    }

    fvm::FlonkerveldManagerApp* window = nullptr;
    try {
        window = new fvm::FlonkerveldManagerApp(services);
    } catch (const fvm::DatabaseError& e) {
        dialogs.error(nullptr, title,
                      QStringLiteral("De database kon niet worden geopend of aangemaakt:\n%1\n\nReden: %2")
                          .arg(QDir::toNativeSeparators(services.paths.db_path), e.text()));
        return 1;
    } catch (const fvm::SettingsError& e) {
        dialogs.error(nullptr, title,
                      QStringLiteral("Het instellingenbestand kon niet worden gelezen of geschreven:\n%1\n\nReden: %2")
                          .arg(QDir::toNativeSeparators(services.paths.settings_path), e.text()));
        return 1;
    }
    QObject::connect(window, &QObject::destroyed, &qapp, &QCoreApplication::quit);
    return QApplication::exec();
}
