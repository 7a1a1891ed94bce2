#include "ui/reports/import_progress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

#include "core/constants.h"

namespace fvm {

namespace {

// Shows done out of total under the label at most every 40 ms (and at the
// start and end), and lets the window take clicks, "Annuleren" among them.
bool show_progress(QProgressDialog* dialog, QElapsedTimer& since_update, const QString& label, qint64 done,
                   qint64 total)
{
    if (since_update.isValid() && since_update.elapsed() < 40 && done != 0 && done != total)
        return !dialog->wasCanceled();
    since_update.start();
    // The bar counts in thousandths, whatever the unit of the work.
    const int value = total > 0 ? static_cast<int>(std::min<qint64>(1000, done * 1000 / total)) : 0;
    if (dialog->labelText() != label)
        dialog->setLabelText(label);
    dialog->setValue(value);
    QCoreApplication::processEvents();
    return !dialog->wasCanceled();
}

}  // namespace

ImportProgressWindow::ImportProgressWindow(QWidget* parent) : dialog_(std::make_unique<QProgressDialog>(parent))
{
    dialog_->setObjectName(QStringLiteral("import_progress"));
    dialog_->setWindowTitle(APP_NAME);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setCancelButtonText(QStringLiteral("Annuleren"));
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    dialog_->setMinimumWidth(420);
    dialog_->setRange(0, 1000);
    dialog_->setMinimumDuration(progress_delay_ms);
    dialog_->setValue(0);
}

ImportProgressWindow::~ImportProgressWindow() = default;

ImportProgress ImportProgressWindow::step(const QString& label)
{
    QProgressDialog* dialog = dialog_.get();
    auto since_update = std::make_shared<QElapsedTimer>();
    return [dialog, label, since_update](qint64 done, qint64 total) {
        return show_progress(dialog, *since_update, label, done, total);
    };
}

CopyProgress ImportProgressWindow::copy_step(const QString& label)
{
    const ImportProgress progress = step(label);
    return [progress](qint64 done, qint64 total) { progress(done, total); };
}

bool ImportProgressWindow::cancelled() const
{
    return dialog_->wasCanceled();
}

}  // namespace fvm
