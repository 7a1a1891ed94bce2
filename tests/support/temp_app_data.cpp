/*
 * Points LOCALAPPDATA at a temporary folder for the lifetime of a TempAppData and puts the old
 * value back afterwards; the helper that writes files ends the test run when a write fails.
 */
#include "support/temp_app_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace fvm::test {

TempAppData::TempAppData(const QString& resource_dir)
{
    // qgetenv gives an empty array for an unset variable too, so the flag is needed to restore
    // "unset"; both are read before qputenv overwrites the value.
    had_localappdata_ = qEnvironmentVariableIsSet("LOCALAPPDATA");
    previous_localappdata_ = qgetenv("LOCALAPPDATA");
    qputenv("LOCALAPPDATA", dir_.path().toUtf8());
    paths_ = AppPaths::under(dir_.path(), resource_dir);
}

TempAppData::~TempAppData()
{
    if (had_localappdata_)
        qputenv("LOCALAPPDATA", previous_localappdata_);
    else
        qunsetenv("LOCALAPPDATA");
}

void TempAppData::create_folders()
{
    QString error;
    if (!paths_.create_folders(&error))
        qFatal("%s", qPrintable(error));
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
