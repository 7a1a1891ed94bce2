#include "core/file_write.h"

#include <QSaveFile>

namespace fvm {

bool save_file_atomically(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    QString reason;
    // Unbuffered: the bytes go to the file in this one call, so a short write
    // (disk full) shows in its count. Buffered, a short write while flushing
    // at commit can go unreported and a cut-off file would take the name.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        reason = file.errorString();
    } else if (file.write(bytes) != bytes.size()) {
        reason = file.error() == QFileDevice::NoError
                     ? QStringLiteral("Het bestand kon niet volledig worden geschreven (schijf vol?).")
                     : file.errorString();
        file.cancelWriting();
    } else if (!file.commit()) {
        reason = file.errorString();
    } else {
        return true;
    }
    if (error)
        *error = reason;
    return false;
}

}  // namespace fvm
