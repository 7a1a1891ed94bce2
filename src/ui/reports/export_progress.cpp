/*
 * Shows how far a long export is while that export keeps the main thread busy. The export calls
 * the function from callback() with its counts, which updates the dialog and lets Qt handle
 * waiting events. A stop is only recorded in the dialog; the export has to ask cancelled() and end
 * by itself.
 */
#include "ui/reports/export_progress.h"

#include <algorithm>
#include <climits>
#include <memory>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

#include "core/constants.h"

namespace fvm {

namespace {

class ExportProgressDialog final : public QProgressDialog {
public:
    ExportProgressDialog(QWidget* parent, bool stoppable) : QProgressDialog(parent), stoppable_(stoppable)
    {
        setObjectName(QStringLiteral("export_progress"));
        setWindowTitle(APP_NAME);
        setWindowModality(Qt::WindowModal);
        if (stoppable)
            setCancelButtonText(QStringLiteral("Annuleren"));
        else
            setCancelButton(nullptr);
        // Otherwise the dialog would reset and hide on reaching its maximum, while the export may
        // still be finishing its file.
        setAutoClose(false);
        setAutoReset(false);
        setMinimumWidth(420);
        setMinimumDuration(ExportProgress::delay_ms);
    }
    // Escape ends up here. The base version would hide the window, so without a stop nothing
    // happens.
    void reject() override
    {
        if (stoppable_)
            cancel();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (stoppable_)
            cancel();
        // Refuses the close itself; when stopping is allowed, cancel() has already hidden the
        // window.
        event->ignore();
    }

private:
    bool stoppable_;
};

}  // namespace

ExportProgress::ExportProgress(QWidget* parent, const QString& label, Stop stop)
    : dialog_(std::make_unique<ExportProgressDialog>(parent, stop == Stop::Allowed)), label_(label),
      stoppable_(stop == Stop::Allowed)
{
    dialog_->setLabelText(label_);
    // An empty range shows a busy bar until the first call brings a total.
    dialog_->setRange(0, 0);
    dialog_->setValue(0);
}

// Defined here because the header only declares QProgressDialog, and unique_ptr needs the full
// type to delete it.
ExportProgress::~ExportProgress() = default;

Progress ExportProgress::callback()
{
    QProgressDialog* dialog = dialog_.get();
    // Shared, so that copies of the returned function keep to one timer. The dialog is a bare
    // pointer: don't call the function once this object is gone.
    auto since_update = std::make_shared<QElapsedTimer>();
    // A window that can be stopped takes its clicks as the work goes on (the
    // modal window keeps them from the rest of the program).
    const QEventLoop::ProcessEventsFlags events =
        stoppable_ ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    return [dialog, label = label_, since_update, events](qint64 done, qint64 total) {
        // The first call passes because the timer hasn't started, and the last because done equals
        // total. Step 3 of 50, 10 ms after an update, is skipped.
        if (since_update->isValid() && since_update->elapsed() < 40 && done != total)
            return;
        since_update->start();
        // The dialog counts in int; the steps are pieces or labels.
        const int maximum = static_cast<int>(std::min<qint64>(total, INT_MAX));
        if (dialog->maximum() != maximum)
            dialog->setMaximum(maximum);
        dialog->setValue(static_cast<int>(std::min<qint64>(done, maximum)));
        dialog->setLabelText(QStringLiteral("%1\n%2 van %3").arg(label).arg(done).arg(total));
        QCoreApplication::processEvents(events);
    };
}

bool ExportProgress::cancelled() const
{
    return dialog_->wasCanceled();
}

}  // namespace fvm
