/*
 * Turns the export folder setting into a path and tells whether that path can take an export; the
 * setting is read again on each call, so nothing here goes stale.
 */
#include "core/export_folder.h"

#include <QDir>
#include <QFileInfo>

#include "core/paths.h"

namespace fvm {

QString export_folder(const SettingsRecord& settings, const AppPaths& paths)
{
    // A setting of only spaces counts as not chosen; is_default_export_folder trims the same way,
    // so the two must change together.
    const QString chosen = settings_text(settings, EXPORT_FOLDER_KEY).trimmed();
    return chosen.isEmpty() ? paths.export_dir : QDir::cleanPath(chosen);
}

bool is_default_export_folder(const SettingsRecord& settings)
{
    return settings_text(settings, EXPORT_FOLDER_KEY).trimmed().isEmpty();
}

bool export_folder_ready(const QString& folder, const AppPaths& paths, QString* reason)
{
    const QString shown = QDir::toNativeSeparators(folder);
    // Compares text only, after cleaning both sides: "/a/exports/" matches "/a/exports", but a
    // link to that folder counts as a chosen one.
    if (QDir::cleanPath(folder) == QDir::cleanPath(paths.export_dir)) {
        // Made at every start, and again here; anything else in its way the
        // write itself reports, naming the file it couldn't write.
        if (!QFileInfo::exists(folder))
            QDir().mkpath(folder);
        return true;
    }
    if (!QFileInfo(folder).isDir()) {
        // A null reason is allowed, and on success reason keeps its old text.
        if (reason)
            *reason = QFileInfo::exists(folder)
                          ? QStringLiteral("De exportmap %1 is geen map. Kies bij Instellingen een andere exportmap.")
                                .arg(shown)
                          : QStringLiteral("De exportmap %1 bestaat niet (meer). Sluit de schijf aan waar hij op "
                                           "staat, of kies bij Instellingen een andere exportmap.")
                                .arg(shown);
        return false;
    }
    return true;
}

}  // namespace fvm
