/*
 * Builds the backup page and wraps making and restoring a backup in questions, progress and
 * messages; the copying itself is done by the core functions it calls. Both ways to restore, the
 * file dialog and the list, meet in restore_backup_file, which plans, asks, runs the restore with
 * its safety backup and ends the program unless it can go on with the old data. CopyProgressWindow
 * gives the core functions callbacks that count files in its dialog, so it has to outlive them.
 * The page is not updated in place: show_backup_manager replaces it, which also reads the folder
 * again.
 */
#include "ui/backup/backup_screen.h"

#include <memory>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/backup/backup_list.h"
#include "core/backup/restore_run.h"
#include "core/constants.h"
#include "core/money.h"
#include "ui/app.h"
#include "ui/backup/backup_list_panel.h"

namespace fvm {

namespace {

// Wrapped text the user can select and copy, such as the folder paths.
QLabel* wrapped_label(QWidget* parent, const QString& text, const QFont& font, const QString& color, int wrap)
{
    QLabel* label = make_wrapped_label(parent, text, font, color, wrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Copying can't be stopped half-way, so the window has no cancel button and
// ignores Escape and its close button.
class SteadyProgressDialog final : public QProgressDialog {
public:
    explicit SteadyProgressDialog(QWidget* parent) : QProgressDialog(parent)
    {
        setObjectName(QStringLiteral("backup_progress"));
        setWindowTitle(APP_NAME);
        setWindowModality(Qt::WindowModal);
        setCancelButton(nullptr);
        // The safety backup and the restore share this dialog, and when the first ends the value
        // equals the maximum. Auto reset would then clear the bar and auto close would hide the
        // window before the second begins.
        setAutoReset(false);
        setAutoClose(false);
        setMinimumWidth(420);
        // An empty range shows a busy bar until the first callback sets a maximum.
        setRange(0, 0);
        setMinimumDuration(CopyProgressWindow::progress_delay_ms);
    }

    void reject() override {}

protected:
    // The window still goes away when the copy is over, because CopyProgressWindow destroys the
    // dialog instead of closing it.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// Keeps a label that wraps at its maximum width beside what stands left of
// it, instead of centred in the room its column has to spare.
QHBoxLayout* left_aligned(QWidget* widget)
{
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives the widget the room first, and what lies beyond its maximum width
    // goes to the spacer: a label of at most 760 pixels in a row of 1000 leaves 240 at its right.
    row->addWidget(widget, 1);
    row->addStretch(0);
    return row;
}

const QString RESTORE_FAILED = QStringLiteral("Terugzetten mislukt");
const QString RESTORE_FAILED_TEXT = QStringLiteral("De back-up kon niet worden teruggezet:\n");

QString with_note(const QString& text, const QString& note)
{
    // An empty note adds no blank lines either, so callers can pass each note without a check and
    // nest the calls for several.
    return note.isEmpty() ? text : text + QStringLiteral("\n\n") + note;
}

// What the restore question (done false) and its confirmation add: whose
// account applies from the next start.
QString account_note(const RestorePlan& plan, bool done)
{
    // Comes before the path check, because with damaged settings the current account stays,
    // whatever the path holds. Only the question quotes what is wrong with the file; the
    // confirmation just says that the settings were left out.
    if (plan.settings_damage)
        return done ? QStringLiteral("De instellingen uit de back-up waren beschadigd en zijn niet teruggezet: de "
                                     "huidige instellingen en het account blijven gelden.")
                    : QStringLiteral("Het instellingenbestand in deze back-up is beschadigd: %1 Alleen de database "
                                     "en de foto's worden teruggezet; de huidige instellingen en het account blijven "
                                     "zoals ze zijn.")
                          .arg(plan.settings_damage->text);
    // Without settings to restore the account doesn't change, and with_note leaves the empty note
    // out.
    if (plan.settings_path.isEmpty())
        return {};
    return done ? QStringLiteral("Vanaf de volgende start gelden de gebruikersnaam, het wachtwoord en de herstelcode "
                                 "uit de teruggezette back-up.")
                : QStringLiteral("Let op: vanaf de volgende start gelden de gebruikersnaam, het wachtwoord en de "
                                 "herstelcode uit deze back-up, ook als u die sindsdien hebt gewijzigd.");
}

// The question before a restore; for a backup chosen from the list it names
// the backup's time and how many pieces it holds.
QString restore_question(const RestorePlan& plan, const QDateTime& listed_as)
{
    const QString rest = QStringLiteral("\n\nDe huidige database, instellingen en foto's worden overschreven.\n\nEr "
                                        "wordt eerst automatisch een veiligheidsback-up gemaakt.");
    // A file picked in the dialog comes without a time, so the question stays general.
    if (!listed_as.isValid())
        return QStringLiteral("Weet u zeker dat u deze back-up wilt terugzetten?") + rest;
    return QStringLiteral("Weet u zeker dat u de back-up van %1 met %2 wilt terugzetten?")
               .arg(backup_time_text(listed_as), pieces_text(plan.items)) +
           rest;
}

// The message of a restore that failed after the safety backup was made.
QString failed_restore_text(const RestoreRun& run)
{
    QString text = RESTORE_FAILED_TEXT + run.reason + QStringLiteral("\n\nVeiligheidsback-up huidige situatie:\n") +
                   run.safety_folder;
    // Only this outcome has a reopen failure to tell; the caller ends the program after showing
    // the text.
    if (run.outcome == RestoreRun::Outcome::FailedClosed)
        text += QStringLiteral("\n\nDe database kon niet opnieuw worden geopend: ") + run.reopen_failure +
                QStringLiteral("\nFlonkerveld Manager wordt nu afgesloten.");
    return text;
}

}  // namespace

CopyProgressWindow::CopyProgressWindow(QWidget* parent) : dialog_(std::make_unique<SteadyProgressDialog>(parent)) {}

// The callbacks that phase() returned hold a plain pointer to the dialog, so none of them may be
// called after this.
CopyProgressWindow::~CopyProgressWindow() = default;

// Returns a callback that counts one phase's files on top of what the bar already shows. After a
// safety backup of 120 files the offset is 120; a restore of 80 files then sets the maximum to 200
// and runs from 120 to 200.
CopyProgress CopyProgressWindow::phase(const QString& label, const QString& counted)
{
    QProgressDialog* dialog = dialog_.get();
    // A new dialog has the value -1, which counts as nothing done.
    const int offset = dialog->value() < 0 ? 0 : dialog->value();
    // Shared, so that copies of the callback keep one timer between them. It is not valid until
    // its first start, which lets the first call through.
    auto since_update = std::make_shared<QElapsedTimer>();
    return [dialog, label, counted, offset, since_update](qint64 done, qint64 total) {
        // At most every 40 ms (and at the start and end of each stretch): with
        // thousands of small photos, updating after every file costs a good
        // part of the copy itself.
        if (since_update->isValid() && since_update->elapsed() < 40 && done != 0 && done != total)
            return;
        since_update->start();
        const int maximum = offset + static_cast<int>(total);
        // The maximum goes before the value, because a progress bar ignores a value out of its
        // range: 121 would be lost against an old maximum of 120.
        if (dialog->maximum() != maximum)
            dialog->setMaximum(maximum);
        dialog->setValue(offset + static_cast<int>(done));
        // The text counts this phase alone, the bar all phases: at file 30 of 80 after a safety
        // backup of 120 files, the text says 30 of 80 and the bar stands at 150 of 200.
        dialog->setLabelText(
            QStringLiteral("%1\n%2 van %3 bestanden %4").arg(label).arg(done).arg(total).arg(counted));
        // Paint, and let the window appear once the delay has passed; the
        // user's clicks and keys wait until the copy is done.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

QLabel* BackupScreen::section_title(QWidget* parent, const QString& text) const
{
    QLabel* title = make_label(parent, text, app_.fonts().FONT_SECTION, COLOR_NAVY_DARK);
    title->setObjectName(QStringLiteral("card_title"));
    return title;
}

BackupScreen::BackupScreen(FlonkerveldManagerApp& app) : app_(app)
{
    setObjectName(QStringLiteral("backup_screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // On a low screen the page scrolls rather than squeezing the list.
    QScrollArea* scroll = make_scroll_area(this, QStringLiteral("backup_viewport"));
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("backup_page"));
    page->setAttribute(Qt::WA_StyledBackground, true);
    // Chosen by object name, so the background doesn't spread to the cards and labels on the page.
    page->setStyleSheet(QStringLiteral("QWidget#backup_page { background: %1; }").arg(COLOR_BG));
    scroll->setWidget(page);
    auto* page_layout = new QVBoxLayout(page);
    page_layout->setContentsMargins(28, 8, 28, 16);
    page_layout->setSpacing(0);

    // A box layout rather than a grid: it gives the wrapped texts of the
    // cards the height they need at every width.
    QFrame* panel = make_named_card(page, QStringLiteral("backup_panel"), COLOR_PANEL, 18);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(14);
    page_layout->addWidget(panel, 1);

    column->addWidget(info_card(panel));
    // The button's name hides the make_button helper for the rest of this constructor.
    auto [make_card, make_button] = action_card(
        panel, QStringLiteral("backup_make_card"), QStringLiteral("Back-up maken"),
        QStringLiteral("Een back-up kopieert de database, de instellingen en de foto's naar een nieuwe map in de "
                       "back-upmap. Maak er bijvoorbeeld een nadat u nieuwe items hebt toegevoegd."),
        QStringLiteral("make_backup_button"), COLOR_OK, COLOR_OK_HOVER);
    auto [restore_card, restore_button] = action_card(
        panel, QStringLiteral("backup_restore_card"), QStringLiteral("Back-up terugzetten"),
        QStringLiteral("Zet een eerdere back-up terug. Let op: de huidige gegevens worden overschreven. Er wordt "
                       "eerst automatisch een veiligheidsback-up gemaakt."),
        QStringLiteral("restore_backup_button"), COLOR_DANGER, COLOR_DANGER_HOVER);
    auto* cards = new QHBoxLayout();
    cards->setSpacing(20);
    // Equal stretch shares the width evenly between the two cards.
    cards->addWidget(make_card, 1);
    cards->addWidget(restore_card, 1);
    column->addLayout(cards);
    // Not silent, so it shows progress and messages, and after success it replaces this page;
    // nothing may follow the call here.
    connect(make_button, &QPushButton::clicked, this, [this] { app_.create_backup(false); });
    connect(restore_button, &QPushButton::clicked, this, [this] { app_.restore_backup(); });

    // Reads the folder in the background, so the page can show before the list is filled.
    list_panel_ = new BackupListPanel(app_, panel);
    column->addWidget(list_panel_, 1);
    setTabOrder(make_button, restore_button);
    // The panel has already set the order from its list to its buttons, so this joins the two
    // parts.
    setTabOrder(restore_button, list_panel_->view());

    QLabel* advice = wrapped_label(panel,
                                   QStringLiteral("Advies: maak regelmatig een back-up en bewaar eventueel een extra "
                                                  "kopie op een USB-stick of externe schijf."),
                                   app_.fonts().FONT_TEXT, COLOR_MUTED, 900);
    advice->setObjectName(QStringLiteral("backup_advice"));
    column->addWidget(advice);
}

// Across both columns: where things are and the newest backup.
QFrame* BackupScreen::info_card(QWidget* panel)
{
    const Fonts& fonts = app_.fonts();
    QFrame* info = make_named_card(panel, QStringLiteral("backup_info_card"), COLOR_SNOW, 16);
    auto* layout = new QGridLayout(info);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->setHorizontalSpacing(18);
    layout->setVerticalSpacing(6);
    layout->addWidget(section_title(info, QStringLiteral("Back-upinformatie")), 0, 0, 1, 2);
    // The newest backup is looked up right here, while the page is built, and not by the
    // background read of the list.
    const struct {
        QString label;
        QString value;
        QString name;
    } rows[] = {
        {QStringLiteral("Back-upmap"), QDir::toNativeSeparators(app_.paths().backup_dir),
         QStringLiteral("backup_dir_value")},
        {QStringLiteral("Laatste back-up"), latest_backup_name(app_.paths().backup_dir),
         QStringLiteral("latest_backup_value")},
        {QStringLiteral("Database"), QDir::toNativeSeparators(app_.paths().db_path), QStringLiteral("database_value")},
    };
    // Row 0 holds the title.
    int row_index = 1;
    for (const auto& row : rows) {
        QLabel* label = make_label(info, row.label, fonts.FONT_LABEL, COLOR_NAVY_DARK);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QLabel* value = wrapped_label(info, row.value, fonts.FONT_TEXT, COLOR_TEXT, 760);
        value->setObjectName(row.name);
        // A screen reader says the value, with its caption as the description.
        value->setAccessibleDescription(row.label);
        label->setBuddy(value);
        layout->addWidget(label, row_index, 0);
        layout->addLayout(left_aligned(value), row_index, 1);
        ++row_index;
    }
    // The values take the spare width and the captions keep their own.
    layout->setColumnStretch(1, 1);
    return info;
}

// One of the two actions side by side: title, text and its button.
std::pair<QFrame*, QPushButton*> BackupScreen::action_card(QWidget* panel, const QString& name, const QString& title,
                                                           const QString& text, const QString& button_name,
                                                           const QString& fill, const QString& hover)
{
    const Fonts& fonts = app_.fonts();
    QFrame* card = make_named_card(panel, name, COLOR_SNOW, 16);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 14, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(section_title(card, title));
    QLabel* body = wrapped_label(card, text, fonts.FONT_TEXT, COLOR_TEXT, 470);
    body->setObjectName(name + QStringLiteral("_text"));
    layout->addWidget(body);
    // Pushes the button to the bottom, so the buttons of both cards stand level when one text
    // takes more lines than the other.
    layout->addStretch(1);
    QPushButton* button = make_button(card, title, fonts.FONT_BUTTON, fill, hover);
    button->setObjectName(button_name);
    button->setFixedHeight(42);
    layout->addWidget(button);
    return {card, button};
}

// Also the way to refresh: a new backup, a failed restore and a deletion from the list end here,
// and the new screen reads the folder again.
void FlonkerveldManagerApp::show_backup_manager()
{
    clear_content();
    header(QStringLiteral("Back-upbeheer"), QStringLiteral("Maak een reservekopie of zet een eerdere back-up terug"));
    set_body(new BackupScreen(*this));
}

// Returns the folder of the new backup, or an empty string when it failed. `error` may be null;
// otherwise it gets the reason, or is cleared on success. When silent, no window or message
// appears and the page stays, so the caller learns of a failure only from these two.
QString FlonkerveldManagerApp::create_backup(bool silent, QString* error)
{
    BackupResult result;
    if (silent) {
        // The namespace is needed, because inside this class the plain name finds the member
        // function. The empty argument means no progress callback.
        result = fvm::create_backup(paths(), clock().now(), {}, file_ops());
    } else {
        // Lives only in this block, so the window is gone before a message appears.
        CopyProgressWindow progress(this);
        result = fvm::create_backup(paths(), clock().now(), progress.phase(QStringLiteral("Back-up maken...")),
                                    file_ops());
    }
    if (!result.ok()) {
        if (error)
            *error = result.error;
        if (!silent)
            dialogs().error(this, QStringLiteral("Back-up mislukt"),
                            QStringLiteral("De back-up kon niet worden gemaakt:\n") + result.error);
        return {};
    }
    if (error)
        error->clear();
    if (!silent) {
        dialogs().information(this, QStringLiteral("Back-up gemaakt"),
                              with_note(QStringLiteral("Back-up opgeslagen in:\n") +
                                            QDir::toNativeSeparators(result.folder),
                                        skipped_photos_note(result.skipped)));
        // Brings the new backup into the list and the information card.
        show_backup_manager();
    }
    return result.folder;
}

void FlonkerveldManagerApp::restore_backup()
{
    const QString title = QStringLiteral("Back-up terugzetten");

    dialogs().information(this, title,
                          QStringLiteral("Kies het bestand 'velmora.db' uit de back-upmap die u wilt terugzetten."));
    // The dialog opens where the backups were the last time: the folder that
    // holds the backup folder chosen then (a stick's, say), else the program's.
    const QString last = ui_state().last_folder(DialogFolder::Restore);
    const QString chosen =
        dialogs().open_file(this, QStringLiteral("Kies back-up database"), last.isEmpty() ? paths().backup_dir : last,
                            {{QStringLiteral("Flonkerveld Manager database"), QStringLiteral("velmora.db *.db")},
                             {QStringLiteral("Databasebestanden"), QStringLiteral("*.db")},
                             {QStringLiteral("Alle bestanden"), QStringLiteral("*.*")}});
    // Empty when the user cancelled the dialog; nothing is remembered then.
    if (chosen.isEmpty())
        return;
    // The folder of the chosen file. For stick/FVM_Backup_1/velmora.db it starts with the prefix,
    // so its parent, stick, is remembered; for stick/data/velmora.db it is stick/data itself. This
    // happens before the restore, so the folder is kept even if the user then says no.
    const QFileInfo folder(QFileInfo(chosen).absolutePath());
    ui_state().remember_folder(DialogFolder::Restore, folder.fileName().startsWith(QLatin1String("FVM_Backup_"))
                                                          ? folder.absolutePath()
                                                          : folder.absoluteFilePath());
    restore_backup_file(chosen);
}

void FlonkerveldManagerApp::restore_backup_file(const QString& chosen, const QDateTime& listed_as)
{
    // Refuse what wouldn't start before anything changes.
    RestorePlan plan;
    try {
        // Throws BackupError for a backup it refuses; at that point no question was asked and no
        // window opened. The plan also supplies the piece count and the account note for the
        // question.
        plan = plan_restore(chosen, paths(), file_ops());
    } catch (const BackupError& e) {
        dialogs().error(this, RESTORE_FAILED, RESTORE_FAILED_TEXT + e.text());
        return;
    }

    if (!dialogs().question(this, QStringLiteral("Back-up terugzetten"),
                            with_note(restore_question(plan, listed_as), account_note(plan, false))))
        return;

    // One progress window for the safety backup and the restore; it goes
    // before any message is shown.
    auto progress = std::make_unique<CopyProgressWindow>(this);
    const RestoreRun run = run_restore(
        db(), plan, paths(), clock(),
        [&progress](RestorePhase phase) {
            // phase() takes the bar's value at this call as its starting point, so it has to be
            // called when a phase begins, not for both beforehand.
            return progress->phase(phase == RestorePhase::SafetyBackup ? QStringLiteral("Veiligheidsback-up maken...")
                                                                       : QStringLiteral("Back-up terugzetten..."));
        },
        file_ops());
    progress.reset();
    switch (run.outcome) {
    // The only outcome that goes on to the message below; the others report and return.
    case RestoreRun::Outcome::Restored:
        break;
    // There is no safety backup folder to name, so the message gives the reason alone.
    case RestoreRun::Outcome::SafetyBackupFailed:
        dialogs().error(this, RESTORE_FAILED, RESTORE_FAILED_TEXT + run.reason);
        return;
    case RestoreRun::Outcome::Failed:
        dialogs().error(this, RESTORE_FAILED, failed_restore_text(run));
        // The program goes on after this failure, and the rebuilt page can list the safety backup
        // just made.
        show_backup_manager();
        return;
    case RestoreRun::Outcome::FailedClosed:
        dialogs().error(this, RESTORE_FAILED, failed_restore_text(run));
        // Without an open database the program can't go on; the message before it has told the
        // user why.
        end_program();
        return;
    }

    // The account note and the list of skipped files each drop out when empty. The message comes
    // before end_program(), as it is the last chance to tell where the safety backup is.
    dialogs().information(
        this, QStringLiteral("Back-up teruggezet"),
        with_note(with_note(QStringLiteral("De back-up is teruggezet.\n\nFlonkerveld Manager wordt nu afgesloten.\n"
                                           "Start het programma daarna opnieuw op.\n\nVeiligheidsback-up huidige "
                                           "situatie:\n") +
                                run.safety_folder,
                            account_note(plan, true)),
                  skipped_entries_note(run.skipped, QStringLiteral("Overgeslagen, en dus niet teruggezet:"),
                                       QStringLiteral("de back-up"))));
    // No exit backup and no saving of the in-memory settings: the restored
    // files are what the next start reads.
    end_program();
}

}  // namespace fvm
