/*
 * Takes one listed backup through deletion or through a copy to a folder the user picks, asking
 * and reporting by way of the app's dialogs. Both paths put their questions first and touch no
 * backup files until these are answered. The disk work is left to the backup core, which gets the
 * app's file operations and reports failure as a BackupError, turned into a message here. Deletion
 * tells its caller whether the folder is gone; copying returns nothing and keeps the chosen folder
 * in the UI state.
 */
#include "ui/backup/backup_actions.h"

#include <QDir>
#include <QFileInfo>

#include "core/backup/backup.h"
#include "core/backup/backup_copy.h"
#include "ui/app.h"
#include "ui/backup/backup_screen.h"

namespace fvm {

namespace {

const QString DELETE_TITLE = QStringLiteral("Back-up verwijderen");
const QString COPY_TITLE = QStringLiteral("Kopiëren naar…");

// Why a backup deserves a second question before it goes; empty when it doesn't.
QString second_thoughts(FlonkerveldManagerApp& app, const BackupEntry& entry, bool newest)
{
    // Both reasons can hold for one backup; they then become two paragraphs of a single question.
    QStringList reasons;
    if (newest)
        reasons << QStringLiteral("Dit is de nieuwste back-up: de meest recente kopie van uw gegevens.");
    if (is_recent_safety_backup(entry, app.clock().now()))
        reasons << QStringLiteral("Deze back-up is minder dan een dag geleden automatisch gemaakt, vlak voordat een "
                                  "andere back-up werd teruggezet. Alleen hierin staan uw gegevens van vóór dat "
                                  "terugzetten.");
    if (reasons.isEmpty())
        return {};
    return reasons.join(QStringLiteral("\n\n")) + QStringLiteral("\n\nWilt u deze back-up toch verwijderen?");
}

// What the check of a copy found, as the end of a sentence.
QString checked_files(qint64 files)
{
    // Zero and one have their own sentences, since the plural would read "alle 0 bestanden" or
    // "alle 1 bestanden".
    if (files == 0)
        return QStringLiteral("de back-up bevat geen bestanden.");
    if (files == 1)
        return QStringLiteral("het ene bestand is even groot en heeft dezelfde inhoud als in de back-up.");
    return QStringLiteral("alle %1 bestanden zijn even groot en hebben dezelfde inhoud als in de back-up.").arg(files);
}

}  // namespace

// True means the backup's folder no longer exists, so a list that shows it is out of date; a
// declined question gives false with nothing changed.
bool delete_backup_asked(FlonkerveldManagerApp& app, const BackupEntry& entry, bool newest)
{
    const QString when = backup_time_text(entry.made_at);
    QString first = QStringLiteral("Weet u zeker dat u de back-up van %1 wilt verwijderen?\n\nDe map %2 wordt met "
                                   "alles erin verwijderd; dat kan niet ongedaan worden gemaakt.")
                        .arg(when, entry.name);
    // Only the backup's own bytes come free. With 5 MB of its own and 300 MB shared, the question
    // promises 5 MB, not 305.
    if (entry.shared_bytes > 0)
        first += QStringLiteral(" Er komt %1 vrij; foto's die deze back-up met andere deelt, blijven in die andere "
                                "back-ups staan.")
                     .arg(size_text(entry.own_bytes));
    if (!app.dialogs().question(&app, DELETE_TITLE, first, Dialogs::Answer::No))
        return false;
    const QString second = second_thoughts(app, entry, newest);
    // An empty text skips the second question, so an older, ordinary backup goes after one "Ja".
    if (!second.isEmpty() && !app.dialogs().question(&app, DELETE_TITLE, second, Dialogs::Answer::No))
        return false;
    try {
        delete_backup(entry.folder, app.paths().backup_dir, app.file_ops());
    } catch (const BackupError& e) {
        app.dialogs().error(&app, QStringLiteral("Verwijderen mislukt"),
                            QStringLiteral("De back-up van %1 kon niet worden verwijderd:\n%2").arg(when, e.text()));
        // A delete that throws may still have removed the folder, so the disk decides the answer,
        // not the exception.
        return !QFileInfo::exists(entry.folder);
    }
    app.dialogs().information(&app, QStringLiteral("Back-up verwijderd"),
                              QStringLiteral("De back-up van %1 is verwijderd.").arg(when));
    return true;
}

void copy_backup_asked(FlonkerveldManagerApp& app, const BackupEntry& entry)
{
    const QString last = app.ui_state().last_folder(DialogFolder::CopyTarget);
    const QString target = app.dialogs().choose_folder(
        &app, QStringLiteral("Kies de map voor de kopie (bijvoorbeeld een USB-stick)"),
        last.isEmpty() ? QDir::homePath() : last);
    if (target.isEmpty())
        return;
    // Kept before the copy starts, so the next folder dialog opens here even when replacing is
    // declined or the copy fails.
    app.ui_state().remember_folder(DialogFolder::CopyTarget, target);
    const QString destination = copy_destination(entry.folder, target);
    // Reaches the copy as true only after the user agreed to replace the existing folder.
    const bool replace = QFileInfo::exists(destination);
    if (replace &&
        !app.dialogs().question(&app, COPY_TITLE,
                                QStringLiteral("In %1 staat al een map %2.\n\nWilt u die vervangen door een nieuwe "
                                               "kopie van deze back-up? De bestaande map wordt pas vervangen als de "
                                               "nieuwe kopie helemaal is gecontroleerd.")
                                    .arg(QDir::toNativeSeparators(target), entry.name),
                                Dialogs::Answer::No))
        return;
    BackupCopy copy;
    QString failure;
    {
        // The block ends the progress window's life before any message appears; that is why the
        // reason for a failure is carried out in a string instead of being shown in the catch.
        CopyProgressWindow progress(&app);
        try {
            copy = copy_backup_to(entry.folder, target, replace, progress.phase(QStringLiteral("Back-up kopiëren...")),
                                   progress.phase(QStringLiteral("Kopie controleren..."),
                                                  QStringLiteral("gecontroleerd")),
                                   app.file_ops());
        } catch (const BackupError& e) {
            failure = e.text();
        }
    }
    if (!failure.isEmpty()) {
        app.dialogs().error(&app, QStringLiteral("Kopiëren mislukt"),
                            QStringLiteral("De back-up kon niet worden gekopieerd naar %1:\n%2")
                                .arg(QDir::toNativeSeparators(target), failure));
        return;
    }
    // One arg call fills all three places, so a folder name that happens to contain "%3" is left
    // as it is.
    QString text =
        QStringLiteral("De back-up van %1 is gekopieerd naar:\n%2\n\nDe kopie is bestand voor bestand gecontroleerd: %3")
            .arg(backup_time_text(entry.made_at), QDir::toNativeSeparators(destination), checked_files(copy.files));
    // Skipped entries don't make the copy a failure; they are named under the success message, and
    // an empty note adds no blank lines.
    if (const QString note = skipped_entries_note(copy.skipped, QStringLiteral("Overgeslagen, en dus niet in de kopie:"),
                                                  QStringLiteral("de back-up"));
        !note.isEmpty())
        text += QStringLiteral("\n\n") + note;
    app.dialogs().information(&app, QStringLiteral("Kopie gemaakt"), text);
}

}  // namespace fvm
