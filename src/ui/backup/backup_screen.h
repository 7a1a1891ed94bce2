#pragma once

#include <memory>
#include <utility>

#include <QProgressDialog>
#include <QString>
#include <QWidget>

#include "core/backup/backup.h"
#include "core/backup/restore.h"

class QFrame;
class QLabel;
class QPushButton;

namespace fvm {

class BackupListPanel;
class FlonkerveldManagerApp;

// The body of the backup screen: where backups go, the newest one, and the
// buttons to make one and to restore one. Rebuilt from the file system each
// time it is shown.
class BackupScreen : public QWidget {
    Q_OBJECT
public:
    explicit BackupScreen(FlonkerveldManagerApp& app);
    BackupListPanel* list_panel() const { return list_panel_; }

private:
    QLabel* section_title(QWidget* parent, const QString& text) const;
    QFrame* info_card(QWidget* panel);
    std::pair<QFrame*, QPushButton*> action_card(QWidget* panel, const QString& name, const QString& title,
                                                 const QString& text, const QString& button_name, const QString& fill,
                                                 const QString& hover);

    FlonkerveldManagerApp& app_;
    BackupListPanel* list_panel_ = nullptr;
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
    // `counted` says what was done to the files ("gekopieerd", "gecontroleerd").
    CopyProgress phase(const QString& label, const QString& counted = QStringLiteral("gekopieerd"));

    // How long a copy runs before the window shows; tests shorten it.
    static inline int progress_delay_ms = 500;

private:
    std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace fvm
