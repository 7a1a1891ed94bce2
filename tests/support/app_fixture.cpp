#include "support/app_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include "ui/app.h"

namespace fvm::test {

AppFixture::AppFixture(const QString& resource_dir)
{
    had_localappdata_ = qEnvironmentVariableIsSet("LOCALAPPDATA");
    previous_localappdata_ = qgetenv("LOCALAPPDATA");
    qputenv("LOCALAPPDATA", dir_.path().toUtf8());
    paths_ = AppPaths::under(dir_.path(), resource_dir);
}

AppFixture::~AppFixture()
{
    reset_app();
    if (had_localappdata_)
        qputenv("LOCALAPPDATA", previous_localappdata_);
    else
        qunsetenv("LOCALAPPDATA");
}

void AppFixture::create_folders()
{
    QString error;
    if (!paths_.create_folders(&error))
        qFatal("%s", qPrintable(error));
}

FlonkerveldManagerApp& AppFixture::app()
{
    if (!app_) {
        create_folders();
        AppServices services;
        services.paths = paths_;
        services.dialogs = &dialogs;
        services.desktop = &desktop;
        services.clock = &clock;
        services.file_ops = file_ops ? file_ops : &open_file_rule;
        services.schedule_login = false;
        services.cache_dir = cache_dir();
        app_ = new FlonkerveldManagerApp(services);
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray read_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

}  // namespace fvm::test
