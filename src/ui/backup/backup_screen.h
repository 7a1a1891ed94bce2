#pragma once

#include <memory>

#include <QProgressDialog>
#include <QString>
#include <QWidget>

#include "core/backup/backup.h"
#include "core/backup/restore.h"

class QLabel;
class QPushButton;

namespace fvm {

class FlonkerveldManagerApp;

// The body of the backup screen: where backups go, the newest one, and the
// buttons to make one and to restore one. Rebuilt from the file system each
// time it is shown.
class BackupScreen : public QWidget {
    Q_OBJECT
public:
    explicit BackupScreen(FlonkerveldManagerApp& app);

private:
    FlonkerveldManagerApp& app_;
};

// The modal progress window of a backup by hand or a restore. It appears only
// when the copying lasts longer than progress_delay_ms, and it can't be closed
// half-way: the copy runs to its end either way.
class CopyProgressWindow {
public:
    explicit CopyProgressWindow(QWidget* parent);
    ~CopyProgressWindow();
    CopyProgressWindow(const CopyProgressWindow&) = delete;
    CopyProgressWindow& operator=(const CopyProgressWindow&) = delete;

    // A progress callback for the next stretch of copying; its files count on
    // from where the previous stretch ended. Between files the window is
    // repainted, while clicks and keys wait until the copying is done.
    CopyProgress phase(const QString& label);

    // How long a copy runs before the window shows; tests shorten it.
    static inline int progress_delay_ms = 500;

private:
    std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace fvm
