/*
 * Provides a progress dialog that the user can't dismiss and the callback that drives it. The
 * callback holds a bare pointer to the dialog, so it must not be called after its ExportProgress
 * is gone.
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

class UnstoppableProgressDialog final : public QProgressDialog {
public:
    explicit UnstoppableProgressDialog(QWidget* parent) : QProgressDialog(parent)
    {
        setObjectName(QStringLiteral("export_progress"));
        setWindowTitle(APP_NAME);
        setWindowModality(Qt::WindowModal);
        setCancelButton(nullptr);
        setAutoClose(false);
        setAutoReset(false);
        setMinimumWidth(420);
        setMinimumDuration(ExportProgress::delay_ms);
    }
    // QDialog turns Escape into reject(), so doing nothing here keeps the dialog open.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

ExportProgress::ExportProgress(QWidget* parent, const QString& label)
    : dialog_(std::make_unique<UnstoppableProgressDialog>(parent)), label_(label)
{
    dialog_->setLabelText(label_);
    // An empty range shows a busy bar until the first callback brings the real total.
    dialog_->setRange(0, 0);
    dialog_->setValue(0);
}

ExportProgress::~ExportProgress() = default;

Progress ExportProgress::callback()
{
    QProgressDialog* dialog = dialog_.get();
    auto since_update = std::make_shared<QElapsedTimer>();
    return [dialog, label = label_, since_update](qint64 done, qint64 total) {
        // The first call and the last one (done equal to total) get through however soon they
        // come, so the final count is shown.
        if (since_update->isValid() && since_update->elapsed() < 40 && done != total)
            return;
        since_update->start();
        // The dialog counts in int; the steps are pieces or labels.
        const int maximum = static_cast<int>(std::min<qint64>(total, INT_MAX));
        if (dialog->maximum() != maximum)
            dialog->setMaximum(maximum);
        // Capped like the maximum: a count of 3,000,000,000 becomes 2,147,483,647 instead of
        // overflowing.
        dialog->setValue(static_cast<int>(std::min<qint64>(done, maximum)));
        dialog->setLabelText(QStringLiteral("%1\n%2 van %3").arg(label).arg(done).arg(total));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

}  // namespace fvm
