#pragma once

#include <functional>

#include <QObject>
#include <QStringList>

class QMimeData;
class QWidget;

namespace fvm {

// The local files among what is dragged, in the order given.
QStringList dropped_files(const QMimeData* data);

// Lets a widget take files dragged from the file manager: it accepts a drag
// that carries at least one file `wanted` agrees to and hands every local
// file of the drop to `dropped`. The filter belongs to the widget.
void accept_file_drops(QWidget* widget, std::function<bool(const QString&)> wanted,
                       std::function<void(const QStringList&)> dropped);

}  // namespace fvm
