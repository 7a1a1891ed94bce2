#pragma once

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QProgressDialog>

namespace fvm::test {

// Records the progress windows that appear, with what they show at that moment.
class ProgressWatcher : public QObject {
public:
    struct Seen {
        Qt::WindowModality modality;
        int maximum;
    };
    ProgressWatcher() { qApp->installEventFilter(this); }
    ~ProgressWatcher() override { qApp->removeEventFilter(this); }
    QList<Seen> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QProgressDialog*>(watched))
                seen.append({dialog->windowModality(), dialog->maximum()});
        return false;
    }
};

}  // namespace fvm::test
