#include "ui/startup.h"

#include <QDir>

#include "core/backup/backup.h"
#include "core/backup/restore.h"
#include "core/constants.h"
#include "core/media/photo_copy_journal.h"
#include "core/platform.h"

namespace fvm {

namespace {

// Leaves lock and window null, which tells the caller there is nothing to run.
StartedProgram ended(int exit_code)
{
    StartedProgram started;
    started.exit_code = exit_code;
    return started;
}

}  // namespace

StartedProgram start_program(const AppServices& services)
{
    const AppPaths& paths = services.paths;
    Dialogs& dialogs = *services.dialogs;
    const QString cannot_start = QStringLiteral("Flonkerveld Manager kan niet starten.\n\n%1");

    // Before anything is made: a private collection, and a machine that may
    // have other users.
    keep_new_files_to_owner();
    QString error;
    if (!paths.create_app_folder(&error)) {
        dialogs.error(nullptr, APP_NAME, cannot_start.arg(error));
        return ended(1);
    }
    FileOps& ops = services.file_ops ? *services.file_ops : system_file_ops();
    auto lock = std::make_unique<InstanceLock>(paths.data_dir, *services.clock, ops);
    switch (lock->acquire(&error)) {
    case InstanceLock::State::Locked:
        if (!lock->kept_as().isEmpty())
            dialogs.information(nullptr, APP_NAME,
                                QStringLiteral("Het vergrendelingsbestand van Flonkerveld Manager was beschadigd of "
                                               "geen gewoon bestand. Het is opzijgezet als:\n%1\n\nFlonkerveld "
                                               "Manager start gewoon; er is geen ander exemplaar geopend.")
                                    .arg(QDir::toNativeSeparators(lock->kept_as())));
        break;
    case InstanceLock::State::HeldElsewhere:
        dialogs.information(nullptr, APP_NAME, QStringLiteral("Flonkerveld Manager is al geopend."));
        return ended(0);
    case InstanceLock::State::Failed:
        dialogs.error(nullptr, APP_NAME, cannot_start.arg(error));
        return ended(1);
    }

    // Before the photo folder is made: a restore cut short may have left the
    // old one aside. One that can be finished neither way keeps the data
    // closed: a start on a database moved aside would make a new, empty one.
    QString stuck;
    switch (finish_interrupted_restore(paths, ops, &stuck)) {
    case InterruptedRestore::None:
        break;
    case InterruptedRestore::Completed:
        dialogs.information(nullptr, APP_NAME,
                            QStringLiteral("Een onderbroken terugzetting is afgerond.\n\nDe gegevens uit de "
                                           "teruggezette back-up zijn nu in gebruik."));
        break;
    case InterruptedRestore::RolledBack:
        dialogs.information(nullptr, APP_NAME,
                            QStringLiteral("Een onderbroken terugzetting is teruggedraaid.\n\nDe gegevens van vóór "
                                           "het terugzetten zijn weer in gebruik."));
        break;
    case InterruptedRestore::Stuck:
        dialogs.error(nullptr, APP_NAME,
                      cannot_start.arg(QStringLiteral("Een onderbroken terugzetting kon niet worden afgerond of "
                                                      "teruggedraaid: %1\n\nSluit de programma's die bestanden in %2 "
                                                      "openhouden en start Flonkerveld Manager opnieuw; er is niets "
                                                      "verloren.")
                                           .arg(stuck, QDir::toNativeSeparators(paths.appdata_dir))));
        return ended(1);
    }
    remove_unfinished_backups(paths.backup_dir);
    // Atomic writes and photo copies cut short leave a partial file beside
    // their target, never under its name.
    for (const QString& folder : {paths.appdata_dir, paths.data_dir, paths.photos_dir, paths.documents_dir, paths.export_dir})
        remove_unfinished_writes(to_path(folder));
    if (!paths.create_folders(&error)) {
        dialogs.error(nullptr, APP_NAME, cannot_start.arg(error));
        return ended(1);
    }

    StartedProgram started;
    try {
        started.window = new FlonkerveldManagerApp(services);
    } catch (const DatabaseError& e) {
        dialogs.error(nullptr, APP_NAME,
                      QStringLiteral("De database kon niet worden geopend of aangemaakt:\n%1\n\nReden: %2")
                          .arg(QDir::toNativeSeparators(paths.db_path), e.text()));
        return ended(1);
    } catch (const SettingsError& e) {
        dialogs.error(nullptr, APP_NAME,
                      QStringLiteral("Het instellingenbestand kon niet worden gelezen of geschreven:\n%1\n\nReden: %2")
                          .arg(QDir::toNativeSeparators(paths.settings_path), e.text()));
        return ended(1);
    }
    // Photos an import killed before its end had copied, which no piece came to name.
    remove_unclaimed_copies(paths, started.window->db());
    started.lock = std::move(lock);
    return started;
}

}  // namespace fvm
