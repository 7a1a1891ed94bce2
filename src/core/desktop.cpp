#include "core/desktop.h"

#include <QDesktopServices>
#include <QUrl>

namespace fvm {

bool SystemDesktop::open_file(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace fvm
