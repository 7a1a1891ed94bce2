#pragma once

#include <QString>

#include "core/account/settings.h"

namespace fvm {

struct AppPaths;

// The settings key of the folder the user chose for exports ("Exportmap");
// absent or empty: the program's own export folder.
inline constexpr const char* EXPORT_FOLDER_KEY = "export_folder";

// The folder every export is written into: the one chosen on the settings
// screen, else the program's own "exports" folder in the app-data folder.
QString export_folder(const SettingsRecord& settings, const AppPaths& paths);
// Whether exports go to the program's own folder.
bool is_default_export_folder(const SettingsRecord& settings);

// Whether an export can be written into the folder now. The program's own
// folder is made again when it has gone (whatever else stands in its way the
// write reports); a chosen one is never made, since its disk may simply not be
// there (a USB stick): false then, with a reason that says what to do.
bool export_folder_ready(const QString& folder, const AppPaths& paths, QString* reason);

}  // namespace fvm
