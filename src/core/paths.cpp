/*
 * Lays out the program's paths under two roots, one for the user's data and one for the shipped
 * assets, and makes the data folders. Working out the paths creates nothing on disk, though it
 * does look which icon and logo files exist. The folders are made by a separate call, which has to
 * succeed before anything is stored in them.
 */
#include "core/paths.h"

#include "core/platform.h"

#include <QDir>
#include <QFileInfo>

namespace fvm {

AppPaths AppPaths::resolve()
{
    return under(local_appdata_root(), resource_root());
}

AppPaths AppPaths::under(const QString& local_appdata, const QString& resource_dir)
{
    AppPaths p;
    p.resource_dir = QDir::cleanPath(resource_dir);
    p.assets_dir = p.resource_path(QStringLiteral("assets"));

    // cleanPath folds the double slash that a root ending in '/' would give, so "/tmp/x/" and
    // "/tmp/x" lead to the same folder.
    p.appdata_dir = QDir::cleanPath(local_appdata + QStringLiteral("/Ovelto Software/Flonkerveld Manager"));
    p.data_dir = p.appdata_dir + QStringLiteral("/data");
    p.photos_dir = p.appdata_dir + QStringLiteral("/photos");
    p.documents_dir = p.appdata_dir + QStringLiteral("/documents");
    p.backup_dir = p.appdata_dir + QStringLiteral("/backups");
    p.export_dir = p.appdata_dir + QStringLiteral("/exports");
    p.db_path = p.data_dir + QStringLiteral("/velmora.db");
    p.settings_path = p.data_dir + QStringLiteral("/settings.json");
    p.ui_state_path = p.appdata_dir + QStringLiteral("/ui-state.json");

    p.logo_path = p.assets_dir + QStringLiteral("/logo_fvm_v2.png");
    p.login_logo_path = p.assets_dir + QStringLiteral("/login_logo_fvm_v2.png");
    p.login_logo_fallback_path = p.assets_dir + QStringLiteral("/logo1.png");
    // The order is the preference: the first name that exists wins. Names that differ only in case
    // are separate files on a case-sensitive file system.
    p.icon_path = p.find_asset_file({QStringLiteral("assets/FVM_icoon.ico"),
                                     QStringLiteral("assets/FVM_icoon-v3.ico"),
                                     QStringLiteral("assets/fvm_icoon.ico")});
    p.ovs_logo_path = p.find_asset_file({QStringLiteral("assets/OVS_logo.png"),
                                         QStringLiteral("assets/OVS_logo.jpg"),
                                         QStringLiteral("assets/OVS_logo.jpeg"),
                                         QStringLiteral("assets/ovs_logo.png")});
    return p;
}

QString AppPaths::resource_path(const QString& relative_path) const
{
    return resource_dir + QLatin1Char('/') + relative_path;
}

QString AppPaths::find_asset_file(const QStringList& candidates) const
{
    for (const QString& candidate : candidates) {
        const QString path = resource_path(candidate);
        if (QFileInfo::exists(path))
            return path;
    }
    // With no match the first candidate's path comes back although nothing is there, so callers
    // must still expect a file that can't be loaded.
    return resource_path(candidates.value(0));
}

namespace {

bool make_folders(const QStringList& dirs, QString* error)
{
    for (const QString& dir : dirs) {
        // mkpath also succeeds for a folder that already exists, so this can run at every start.
        if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir()) {
            if (error)
                *error = QStringLiteral("De map %1 kon niet worden aangemaakt.").arg(QDir::toNativeSeparators(dir));
            return false;
        }
    }
    return true;
}

}  // namespace

bool AppPaths::create_app_folder(QString* error) const
{
    // Must come before the folders below it: mkpath would otherwise make the app-data folder on
    // the way, with default permissions.
    if (!make_owner_only_folder(appdata_dir)) {
        if (error)
            *error = QStringLiteral("De map %1 kon niet worden aangemaakt of afgeschermd.")
                         .arg(QDir::toNativeSeparators(appdata_dir));
        return false;
    }
    return make_folders({data_dir}, error);
}

bool AppPaths::create_folders(QString* error) const
{
    return create_app_folder(error) && make_folders({photos_dir, documents_dir, backup_dir, export_dir}, error);
}

}  // namespace fvm
