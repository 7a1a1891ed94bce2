#include "core/media/photo_copy_journal.h"

#include <QDir>
#include <QFileInfo>

#include "core/media/photo_storage.h"
#include "core/store/database.h"

namespace fvm {

PhotoCopyJournal::PhotoCopyJournal(const AppPaths& paths, Names names) : file_(path_in(paths)), names_(names) {}

PhotoCopyJournal::~PhotoCopyJournal()
{
    if (!file_.isOpen())
        return;
    file_.close();
    // Names another operation left for the next start stay.
    if (names_ == Names::Ends && only_ours_)
        QFile::remove(file_.fileName());
}

QString PhotoCopyJournal::path_in(const AppPaths& paths)
{
    return paths.data_dir + QStringLiteral("/photo-copies.journal");
}

void PhotoCopyJournal::add(const QString& path)
{
    // Handed to the system before the copy begins: a killed program's
    // writes stay. (A power cut may lose the last lines, which costs only
    // the space of those copies.)
    if (!file_.isOpen() && file_.open(QIODevice::WriteOnly | QIODevice::Append))
        only_ours_ = file_.size() == 0;
    if (!file_.isOpen() ||
        file_.write(path.toUtf8() + '\n') < 0 || !file_.flush())
        throw PhotoError(QStringLiteral("De lijst van gekopieerde foto's %1 kon niet worden geschreven: %2")
                             .arg(QDir::toNativeSeparators(file_.fileName()), file_.errorString()));
}

int remove_unclaimed_copies(const AppPaths& paths, const Database& db)
{
    const QString journal = PhotoCopyJournal::path_in(paths);
    QFile file(journal);
    if (!QFileInfo(journal).isFile() || !file.open(QIODevice::ReadOnly))
        return 0;
    int removed = 0;
    bool whole = true;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        const QString path = QString::fromUtf8(line);
        // Only a file in the photo folder, and only one no record names.
        if (path.isEmpty() || !lies_in_folder(path, paths.photos_dir) || !QFileInfo(path).isFile())
            continue;
        try {
            if (db.photo_is_referenced(path))
                continue;
        } catch (const DatabaseError&) {
            whole = false;  // told at the next start
            continue;
        }
        if (QFile::remove(path))
            ++removed;
        else
            whole = false;
    }
    file.close();
    if (whole)
        QFile::remove(journal);
    return removed;
}

}  // namespace fvm
