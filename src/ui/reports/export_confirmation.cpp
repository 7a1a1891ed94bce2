/*
 * Holds the two ends of an export: finding a folder that can be written to beforehand, and
 * confirming the written file afterwards.
 */
#include "ui/reports/export_confirmation.h"

#include <QDir>
#include <QFileInfo>

#include "core/export_folder.h"
#include "ui/app.h"

namespace fvm {

void confirm_written_file(FlonkerveldManagerApp& app, QWidget* parent, const QString& title, const QString& text,
                          const QString& path)
{
    if (!app.dialogs().written_file(parent, title, text))
        return;
    // The folder comes from the file's own path, not from the settings, so it is the one really
    // written to.
    const QString folder = QFileInfo(path).absolutePath();
    if (!app.desktop().open_folder(folder))
        app.dialogs().warning(parent, QStringLiteral("Map openen"),
                              QStringLiteral("De map kon niet worden geopend:\n%1").arg(QDir::toNativeSeparators(folder)));
}

// An empty result means the user has already been told why, so callers just return.
std::optional<QString> FlonkerveldManagerApp::export_folder_for_writing()
{
    const QString folder = export_folder(settings(), paths());
    QString reason;
    if (export_folder_ready(folder, paths(), &reason))
        return folder;
    dialogs().error(this, QStringLiteral("Export mislukt"),
                    QStringLiteral("Er kon niets worden opgeslagen.\n\nReden: %1").arg(reason));
    return std::nullopt;
}

}  // namespace fvm
