/*
 * Builds the main window on first request over the fixture's own services, returns that same
 * window until it is destroyed, and drains pending deletions after teardown.
 */
#include "support/app_fixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

#include "ui/app.h"

namespace fvm::test {

AppFixture::AppFixture(const QString& resource_dir) : TempAppData(resource_dir) {}

AppFixture::~AppFixture()
{
    // The window was given pointers to members such as dialogs and desktop, so it goes while they
    // still exist.
    reset_app();
}

FlonkerveldManagerApp& AppFixture::app()
{
    if (!app_) {
        create_folders();
        AppServices services;
        services.paths = paths();
        services.dialogs = &dialogs;
        services.desktop = &desktop;
        services.clock = &clock;
        services.file_ops = file_ops ? file_ops : &open_file_rule;
        services.schedule_login = false;
        services.cache_dir = cache_dir();
        app_ = new FlonkerveldManagerApp(services);
        // A window deleted elsewhere clears the pointer too, so reset_app() can't delete it twice
        // and the next app() builds a new one.
        QObject::connect(app_, &QObject::destroyed, [this] { app_ = nullptr; });
    }
    return *app_;
}

void AppFixture::reset_app()
{
    if (app_) {
        delete app_;
        app_ = nullptr;
    }
    flush_deletes();
}

QString header_title(FlonkerveldManagerApp& app)
{
    auto* label = app.content()->findChild<QLabel*>(QStringLiteral("header_title"));
    return label ? label->text() : QString();
}

void flush_deletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // Handlers run by processEvents() may call deleteLater() themselves; this second pass takes
    // those.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace fvm::test
