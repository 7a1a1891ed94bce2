#pragma once

#include <memory>

#include <QString>

#include "core/backup/backup.h"
#include "core/exchange/table_source.h"

class QProgressDialog;
class QWidget;

namespace fvm {

// The progress window of reading, checking and importing a spreadsheet. It
// appears only when the work lasts longer than progress_delay_ms, and its
// "Annuleren" stops the work: the callbacks return false from then on.
class ImportProgressWindow {
public:
    explicit ImportProgressWindow(QWidget* parent);
    ~ImportProgressWindow();
    ImportProgressWindow(const ImportProgressWindow&) = delete;
    ImportProgressWindow& operator=(const ImportProgressWindow&) = delete;

    // A callback for the next stretch of work, shown under this label.
    ImportProgress step(const QString& label);
    // For a copy that can't be stopped half-way (the safety backup): a press
    // of "Annuleren" during it is kept for the step after it.
    CopyProgress copy_step(const QString& label);
    bool cancelled() const;

    // How long work runs before the window shows; tests shorten it.
    static inline int progress_delay_ms = 500;

private:
    std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace fvm
