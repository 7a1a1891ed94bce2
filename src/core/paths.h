#pragma once

#include <QString>
#include <QStringList>

#include "core/platform.h"  // local_appdata_root(), resource_root()

namespace fvm {

// The program's storage folders under the per-user app-data folder, and the
// asset files found in the resource folder. Worked out once at start.
struct AppPaths {
    QString resource_dir;  // installed share folder, or the working folder
    QString assets_dir;

    QString appdata_dir;
    QString data_dir;
    QString photos_dir;
    QString documents_dir;  // the receipts, certificates and appraisals kept with the pieces
    QString backup_dir;
    QString export_dir;
    QString db_path;
    QString settings_path;
    // How the user left the program (UiState); in no backup.
    QString ui_state_path;

    QString logo_path;
    QString login_logo_path;
    QString login_logo_fallback_path;
    QString icon_path;
    QString ovs_logo_path;

    // Reads LOCALAPPDATA (else the platform's per-user data folder) and the
    // resource folder of this run.
    static AppPaths resolve();
    // Same layout under explicit roots (tests, tools).
    static AppPaths under(const QString& local_appdata, const QString& resource_dir);

    QString resource_path(const QString& relative_path) const;
    QString find_asset_file(const QStringList& candidates) const;

    // Creates the app-data folder, readable by its owner only (what lies
    // below takes that protection from it), and the data folder; returns
    // false with the reason in error when one cannot be made.
    bool create_app_folder(QString* error = nullptr) const;
    // Creates the app-data folder as above and its storage folders.
    bool create_folders(QString* error = nullptr) const;
};

}  // namespace fvm
