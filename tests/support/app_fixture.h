#pragma once

#include "core/file_ops.h"
#include "support/scripted_dialogs.h"
#include "support/temp_app_data.h"

namespace fvm {
class FlonkerveldManagerApp;
}

namespace fvm::test {

// A temporary app-data folder and, on demand, a main window on it with
// scripted dialogs, a pinned clock and a recording desktop.
class AppFixture : public TempAppData {
public:
    explicit AppFixture(const QString& resource_dir = QStringLiteral(FVM_SOURCE_DIR));
    ~AppFixture();

    // Builds the main window (login not scheduled). Throws what its constructor throws.
    FlonkerveldManagerApp& app();
    bool has_app() const { return app_ != nullptr; }
    // Destroys the main window, as ending the program does.
    void reset_app();

    ScriptedDialogs dialogs;
    RecordingDesktop desktop;
    // The file operations the main window's backups and restores use; set
    // before app(). When null, the file system under Windows' open-file rule.
    FileOps* file_ops = nullptr;

private:
    FlonkerveldManagerApp* app_ = nullptr;
};

// The title in the main window's header bar, or the empty text.
QString header_title(FlonkerveldManagerApp& app);

// Processes deferred deletions, so widgets that a screen discarded are gone.
void flush_deletes();

}  // namespace fvm::test
