#include "core/backup/backup_copy.h"

#include <algorithm>
#include <system_error>

#include <QDir>
#include <QFileInfo>

#include "core/backup/backup.h"

namespace fvm {

namespace fs = std::filesystem;

namespace {

// True when `inner` is `outer` or lies somewhere inside it.
bool lies_within(const fs::path& inner, const fs::path& outer)
{
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(inner, ec);
    if (ec)
        return false;
    const fs::path b = fs::weakly_canonical(outer, ec);
    if (ec)
        return false;
    auto [end_b, end_a] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return end_b == b.end();
}

void check_places(const fs::path& source, const fs::path& target)
{
    if (!is_folder(source))
        throw BackupError(QStringLiteral("De back-up '%1' bestaat niet meer.").arg(shown(source)));
    if (!is_folder(target))
        throw BackupError(QStringLiteral("De map '%1' bestaat niet (meer) of is geen map.").arg(shown(target)));
    if (lies_within(target, source))
        throw BackupError(QStringLiteral("De gekozen map ligt in de back-up zelf. Kies een map daarbuiten, "
                                         "bijvoorbeeld op een USB-stick."));
    if (lies_within(target / source.filename(), source))
        throw BackupError(QStringLiteral("In de gekozen map staat de back-up zelf al. Kies een andere map, "
                                         "bijvoorbeeld op een USB-stick."));
}

// Puts the checked copy in its place, over an earlier copy when asked to.
void put_in_place(const fs::path& partial, const fs::path& destination, bool replace, FileOps& ops)
{
    if (!exists_at_all(destination)) {
        ops.rename(partial, destination);
        return;
    }
    if (!replace)
        throw BackupError(QStringLiteral("Er staat al een map '%1'.").arg(shown(destination)));
    const fs::path aside = free_name_beside(destination, "replaced");
    ops.rename(destination, aside);
    try {
        ops.rename(partial, destination);
    } catch (const BackupError&) {
        try {
            ops.rename(aside, destination);
        } catch (const BackupError&) {
        }
        throw;
    }
    remove_quietly(aside);
}

}  // namespace

QString copy_destination(const QString& backup_folder, const QString& target_dir)
{
    return QDir(target_dir).filePath(QFileInfo(backup_folder).fileName());
}

qint64 copy_backup_to(const QString& backup_folder, const QString& target_dir, bool replace,
                      const CopyProgress& copying, const CopyProgress& checking, FileOps& ops)
{
    const fs::path source = to_path(backup_folder);
    const fs::path target = to_path(target_dir);
    check_places(source, target);
    const QString name = to_qstring(source.filename());
    const fs::path destination = target / source.filename();
    const fs::path partial = target / to_path(unfinished_backup_name(name));
    if (exists_at_all(destination) && !replace)
        throw BackupError(QStringLiteral("Er staat al een map '%1'.").arg(shown(destination)));
    try {
        // What an earlier copy cut short left.
        ops.remove_tree(partial);
        CopyList list;
        list.add_tree(source, partial);
        const qint64 files = list.copy(copying, ops).copied;
        list.verify(checking);
        put_in_place(partial, destination, replace, ops);
        return files;
    } catch (const BackupError& e) {
        bool removed = true;
        try {
            ops.remove_tree(partial);
        } catch (const BackupError&) {
            removed = false;
        }
        const QString leftover =
            removed && !exists_at_all(partial)
                ? QStringLiteral("De onvolledige kopie is weer verwijderd.")
                : QStringLiteral("De onvolledige kopie kon niet worden verwijderd: ze staat in %1 onder de naam '%2'. "
                                 "Verwijder die map zelf; het is geen bruikbare back-up.")
                      .arg(shown(target), unfinished_backup_name(name));
        throw BackupError(QStringLiteral("%1\n\n%2 De back-up zelf is niet gewijzigd.").arg(e.text(), leftover));
    }
}

}  // namespace fvm
