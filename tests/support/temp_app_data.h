#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "core/paths.h"
#include "support/fakes.h"
#include "support/open_file_rule.h"

namespace fvm::test {

// A temporary app-data folder (LOCALAPPDATA points at it while it lives),
// its storage locations and a pinned clock: what a test of the core needs of
// an installation, without a window. Assets come from the source tree unless
// the test gives another resource folder.
class TempAppData {
public:
    explicit TempAppData(const QString& resource_dir = QStringLiteral(FVM_SOURCE_DIR));
    ~TempAppData();
    TempAppData(const TempAppData&) = delete;
    TempAppData& operator=(const TempAppData&) = delete;

    QString root() const { return dir_.path(); }
    // The thumbnail cache's folder, outside the app-data folder.
    QString cache_dir() const { return dir_.path() + QStringLiteral("/cache"); }
    const AppPaths& paths() const { return paths_; }
    // Creates the storage folders, as the program does at start.
    void create_folders();

    FixedClock clock;
    // The file system under Windows' open-file rule.
    OpenFileRuleOps open_file_rule;

private:
    QTemporaryDir dir_;
    QByteArray previous_localappdata_;
    bool had_localappdata_ = false;
    AppPaths paths_;
};

// Writes a file with the given bytes (folders created as needed).
void write_file(const QString& path, const QByteArray& bytes);
QByteArray read_file(const QString& path);

}  // namespace fvm::test
