#pragma once

#include <memory>

#include <QString>

#include "core/progress.h"

class QProgressDialog;
class QWidget;

namespace fvm {

// The modal progress window of a long export: it appears only once the work
// has lasted delay_ms, shows how many of how many steps are done, and goes
// when this object does. Most exports can't be stopped half-way: their
// window has no cancel button and ignores Escape and its close button. One
// that can gets "Annuleren", which (as Escape and the close button) sets
// cancelled() for the export to ask.
class ExportProgress {
public:
    enum class Stop { Never, Allowed };
    ExportProgress(QWidget* parent, const QString& label, Stop stop = Stop::Never);
    ~ExportProgress();
    ExportProgress(const ExportProgress&) = delete;
    ExportProgress& operator=(const ExportProgress&) = delete;

    // Repaints the window at most every 40 ms; clicks and keys wait until
    // the export is done.
    Progress callback();
    // Whether the user asked to stop (only with Stop::Allowed).
    bool cancelled() const;

    // Tests shorten it.
    static inline int delay_ms = 500;

private:
    std::unique_ptr<QProgressDialog> dialog_;
    QString label_;
    bool stoppable_ = false;
};

}  // namespace fvm
