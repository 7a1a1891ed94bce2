#pragma once

#include <memory>

#include <QTemporaryDir>

#include "core/file_ops.h"
#include "core/paths.h"
#include "support/fakes.h"
#include "support/open_file_rule.h"
#include "support/scripted_dialogs.h"

namespace fvm {
class FlonkerveldManagerApp;
}

namespace fvm::test {

// A temporary app-data folder (LOCALAPPDATA points at it while it lives) and,
// on demand, a main window on it with scripted dialogs, a pinned clock and a
// recording desktop. Assets come from the source tree unless the test gives
// another resource folder.
class AppFixture {
public:
    explicit AppFixture(const QString& resource_dir = QStringLiteral(FVM_SOURCE_DIR));
    ~AppFixture();

    QString root() const { return dir_.path(); }
    // The thumbnail cache's folder, outside the app-data folder.
    QString cache_dir() const { return dir_.path() + QStringLiteral("/cache"); }
    const AppPaths& paths() const { return paths_; }
    // Creates the storage folders, as the program does at start.
    void create_folders();

    // Builds the main window (login not scheduled). Throws what its constructor throws.
    FlonkerveldManagerApp& app();
    bool has_app() const { return app_ != nullptr; }
    // Destroys the main window, as ending the program does.
    void reset_app();

    ScriptedDialogs dialogs;
    FixedClock clock;
    RecordingDesktop desktop;
    // The file operations the main window's backups and restores use; set
    // before app(). When null, the file system under Windows' open-file rule.
    FileOps* file_ops = nullptr;
    OpenFileRuleOps open_file_rule;

private:
    QTemporaryDir dir_;
    QByteArray previous_localappdata_;
    bool had_localappdata_ = false;
    AppPaths paths_;
    FlonkerveldManagerApp* app_ = nullptr;
};

// The title in the main window's header bar, or the empty text.
QString header_title(FlonkerveldManagerApp& app);

// Processes deferred deletions, so widgets that a screen discarded are gone.
void flush_deletes();

// Writes a file with the given bytes (folders created as needed).
void write_file(const QString& path, const QByteArray& bytes);
QByteArray read_file(const QString& path);

}  // namespace fvm::test
