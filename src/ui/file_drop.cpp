/*
 * Turns files dragged onto a widget into a list of paths for a callback. accept_file_drops
 * installs an event filter that sees the widget's drag events before the widget does; the filter
 * reads the paths with dropped_files, both while dragging and on the drop.
 */
#include "ui/file_drop.h"

#include <algorithm>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace fvm {

namespace {

class FileDropFilter final : public QObject {
public:
    FileDropFilter(QWidget* widget, std::function<bool(const QString&)> wanted,
                   std::function<void(const QStringList&)> dropped)
        : QObject(widget), wanted_(std::move(wanted)), dropped_(std::move(dropped))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // The enter and move events both derive from QDropEvent, so one cast serves both.
            // Returning true keeps the event from the widget's own handlers, for a refused drag
            // too.
            auto* drag = static_cast<QDropEvent*>(event);
            const QStringList files = dropped_files(drag->mimeData());
            if (std::any_of(files.begin(), files.end(), wanted_))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // wanted_ isn't asked again: if only a .png is wanted, a drop of a .png and a .txt
            // still hands over both. Without local files the event goes on to the widget.
            const QStringList files = dropped_files(drop->mimeData());
            if (files.isEmpty())
                return false;
            drop->acceptProposedAction();
            dropped_(files);
            return true;
        }
        default:
            return false;
        }
    }

private:
    std::function<bool(const QString&)> wanted_;
    std::function<void(const QStringList&)> dropped_;
};

}  // namespace

QStringList dropped_files(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

void accept_file_drops(QWidget* widget, std::function<bool(const QString&)> wanted,
                       std::function<void(const QStringList&)> dropped)
{
    // Without this the widget gets no drag events for the filter to see.
    widget->setAcceptDrops(true);
    widget->installEventFilter(new FileDropFilter(widget, std::move(wanted), std::move(dropped)));
}

}  // namespace fvm
