#include "ui/backup/backup_screen.h"

#include <memory>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/constants.h"
#include "ui/app.h"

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
        setAutoReset(false);
        setAutoClose(false);
        setMinimumWidth(420);
        setRange(0, 0);
        setMinimumDuration(CopyProgressWindow::progress_delay_ms);
    }

    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

const QString RESTORE_FAILED = QStringLiteral("Terugzetten mislukt");
const QString RESTORE_FAILED_TEXT = QStringLiteral("De back-up kon niet worden teruggezet:\n");

QString with_note(const QString& text, const QString& note)
{
    return note.isEmpty() ? text : text + QStringLiteral("\n\n") + note;
}

// What the restore question (done false) and its confirmation add: whose
// account applies from the next start.
QString account_note(const RestorePlan& plan, bool done)
{
    if (!plan.settings_damage.isEmpty())
        return done ? QStringLiteral("De instellingen uit de back-up waren beschadigd en zijn niet teruggezet: de "
                                     "huidige instellingen en het account blijven gelden.")
                    : QStringLiteral("Het instellingenbestand in deze back-up is beschadigd: %1 Alleen de database "
                                     "en de foto's worden teruggezet; de huidige instellingen en het account blijven "
                                     "zoals ze zijn.")
                          .arg(plan.settings_damage);
    if (plan.settings_path.isEmpty())
        return {};
    return done ? QStringLiteral("Vanaf de volgende start gelden de gebruikersnaam, het wachtwoord en de herstelcode "
                                 "uit de teruggezette back-up.")
                : QStringLiteral("Let op: vanaf de volgende start gelden de gebruikersnaam, het wachtwoord en de "
                                 "herstelcode uit deze back-up, ook als u die sindsdien hebt gewijzigd.");
}

// After a failed restore the program goes on with the database as it then
// is, never on a closed connection; when it can't be opened, it ends.
void go_on_after_failed_restore(FlonkerveldManagerApp& app, const QString& reason, const QString& safety_shown)
{
    // A rollback cut short may have left an old part aside: put it back as
    // the next start would, so no missing database is opened as a new, empty one.
    finish_interrupted_restore(app.paths(), app.file_ops());
    QString reopen_failure;
    if (!QFileInfo::exists(app.paths().db_path)) {
        reopen_failure = QStringLiteral("het databasebestand ontbreekt.");
    } else {
        try {
            app.db().reopen();
        } catch (const DatabaseError& e) {
            reopen_failure = e.text();
        } catch (const std::exception& e) {
            reopen_failure = QString::fromLocal8Bit(e.what());
        }
    }
    QString text = RESTORE_FAILED_TEXT + reason + QStringLiteral("\n\nVeiligheidsback-up huidige situatie:\n") +
                   safety_shown;
    if (!reopen_failure.isEmpty())
        text += QStringLiteral("\n\nDe database kon niet opnieuw worden geopend: ") + reopen_failure +
                QStringLiteral("\nFlonkerveld Manager wordt nu afgesloten.");
    app.dialogs().error(&app, RESTORE_FAILED, text);
    if (reopen_failure.isEmpty())
        app.show_backup_manager();
    else
        app.end_program();
}

}  // namespace

CopyProgressWindow::CopyProgressWindow(QWidget* parent) : dialog_(std::make_unique<SteadyProgressDialog>(parent)) {}

CopyProgressWindow::~CopyProgressWindow() = default;

CopyProgress CopyProgressWindow::phase(const QString& label)
{
    QProgressDialog* dialog = dialog_.get();
    const int offset = dialog->value() < 0 ? 0 : dialog->value();
    auto since_update = std::make_shared<QElapsedTimer>();
    return [dialog, label, offset, since_update](qint64 done, qint64 total) {
        // At most every 40 ms (and at the start and end of each stretch): with
        // thousands of small photos, updating after every file costs a good
        // part of the copy itself.
        if (since_update->isValid() && since_update->elapsed() < 40 && done != 0 && done != total)
            return;
        since_update->start();
        const int maximum = offset + static_cast<int>(total);
        if (dialog->maximum() != maximum)
            dialog->setMaximum(maximum);
        dialog->setValue(offset + static_cast<int>(done));
        dialog->setLabelText(QStringLiteral("%1\n%2 van %3 bestanden gekopieerd").arg(label).arg(done).arg(total));
        // Paint, and let the window appear once the delay has passed; the
        // user's clicks and keys wait until the copy is done.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

BackupScreen::BackupScreen(FlonkerveldManagerApp& app) : app_(app)
{
    setObjectName(QStringLiteral("backup_screen"));
    const Fonts& fonts = app_.fonts();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(28, 8, 28, 24);
    outer->setSpacing(0);

    QFrame* panel = make_named_card(this, QStringLiteral("backup_panel"), COLOR_PANEL, 18);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(20);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    outer->addWidget(panel, 1);

    auto section_title = [&](QWidget* parent, const QString& text) {
        QLabel* title = make_label(parent, text, fonts.FONT_SECTION, COLOR_NAVY_DARK);
        title->setObjectName(QStringLiteral("card_title"));
        return title;
    };

    // Across both columns: where things are and the newest backup.
    QFrame* info = make_named_card(panel, QStringLiteral("backup_info_card"), COLOR_SNOW, 16);
    auto* info_layout = new QGridLayout(info);
    info_layout->setContentsMargins(20, 16, 20, 18);
    info_layout->setHorizontalSpacing(18);
    info_layout->setVerticalSpacing(10);
    info_layout->addWidget(section_title(info, QStringLiteral("Back-upinformatie")), 0, 0, 1, 2);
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
    int row_index = 1;
    for (const auto& row : rows) {
        QLabel* label = make_label(info, row.label, fonts.FONT_LABEL, COLOR_NAVY_DARK);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QLabel* value = wrapped_label(info, row.value, fonts.FONT_TEXT, COLOR_TEXT, 760);
        value->setObjectName(row.name);
        // A screen reader says the value, with its caption as the description.
        value->setAccessibleDescription(row.label);
        label->setBuddy(value);
        info_layout->addWidget(label, row_index, 0);
        info_layout->addWidget(value, row_index, 1);
        ++row_index;
    }
    info_layout->setColumnStretch(1, 1);
    grid->addWidget(info, 0, 0, 1, 2);

    // The two actions, side by side.
    auto action_card = [&](const QString& name, const QString& title, const QString& text, const QString& button_text,
                           const QString& button_name, const QString& fill, const QString& hover) {
        QFrame* card = make_named_card(panel, name, COLOR_SNOW, 16);
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(20, 16, 20, 18);
        layout->setSpacing(12);
        layout->addWidget(section_title(card, title));
        QLabel* body = wrapped_label(card, text, fonts.FONT_TEXT, COLOR_TEXT, 470);
        body->setObjectName(name + QStringLiteral("_text"));
        layout->addWidget(body);
        layout->addStretch(1);
        QPushButton* button = make_button(card, button_text, fonts.FONT_BUTTON, fill, hover);
        button->setObjectName(button_name);
        button->setFixedHeight(42);
        layout->addWidget(button);
        return std::pair{card, button};
    };
    auto [make_card_frame, make_button_widget] = action_card(
        QStringLiteral("backup_make_card"), QStringLiteral("Back-up maken"),
        QStringLiteral("Een back-up kopieert de database, de instellingen en de foto's naar een nieuwe map in de "
                       "back-upmap. Maak er bijvoorbeeld een nadat u nieuwe items hebt toegevoegd."),
        QStringLiteral("Back-up maken"), QStringLiteral("make_backup_button"), COLOR_OK, COLOR_OK_HOVER);
    auto [restore_card_frame, restore_button_widget] = action_card(
        QStringLiteral("backup_restore_card"), QStringLiteral("Back-up terugzetten"),
        QStringLiteral("Zet een eerdere back-up terug. Let op: de huidige gegevens worden overschreven. Er wordt "
                       "eerst automatisch een veiligheidsback-up gemaakt."),
        QStringLiteral("Back-up terugzetten"), QStringLiteral("restore_backup_button"), COLOR_DANGER,
        COLOR_DANGER_HOVER);
    grid->addWidget(make_card_frame, 1, 0);
    grid->addWidget(restore_card_frame, 1, 1);
    connect(make_button_widget, &QPushButton::clicked, this, [this] { app_.create_backup(false); });
    connect(restore_button_widget, &QPushButton::clicked, this, [this] { app_.restore_backup(); });
    setTabOrder(make_button_widget, restore_button_widget);

    QLabel* advice = wrapped_label(panel,
                                   QStringLiteral("Advies: maak regelmatig een back-up en bewaar eventueel een extra "
                                                  "kopie op een USB-stick of externe schijf."),
                                   fonts.FONT_TEXT, COLOR_MUTED, 900);
    advice->setObjectName(QStringLiteral("backup_advice"));
    grid->addWidget(advice, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
}

void FlonkerveldManagerApp::show_backup_manager()
{
    clear_content();
    header(QStringLiteral("Back-upbeheer"), QStringLiteral("Maak een reservekopie of zet een eerdere back-up terug"));
    set_body(new BackupScreen(*this));
}

QString FlonkerveldManagerApp::create_backup(bool silent, QString* error)
{
    BackupResult result;
    if (silent) {
        result = fvm::create_backup(paths(), clock().now(), {}, file_ops());
    } else {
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
                                        skipped_folder_links_note(result.skipped_folder_links)));
        show_backup_manager();
    }
    return result.folder;
}

void FlonkerveldManagerApp::restore_backup()
{
    const QString title = QStringLiteral("Back-up terugzetten");

    dialogs().information(this, title,
                          QStringLiteral("Kies het bestand 'velmora.db' uit de back-upmap die u wilt terugzetten."));
    const QString chosen =
        dialogs().open_file(this, QStringLiteral("Kies back-up database"), paths().backup_dir,
                            {{QStringLiteral("Flonkerveld Manager database"), QStringLiteral("velmora.db *.db")},
                             {QStringLiteral("Databasebestanden"), QStringLiteral("*.db")},
                             {QStringLiteral("Alle bestanden"), QStringLiteral("*.*")}});
    if (chosen.isEmpty())
        return;

    // Refuse what wouldn't start before anything changes.
    RestorePlan plan;
    try {
        plan = plan_restore(chosen, paths(), file_ops());
    } catch (const BackupError& e) {
        dialogs().error(this, RESTORE_FAILED, RESTORE_FAILED_TEXT + e.text());
        return;
    }

    if (!dialogs().question(this, title,
                            with_note(QStringLiteral("Weet u zeker dat u deze back-up wilt terugzetten?\n\nDe huidige "
                                                     "database, instellingen en foto's worden overschreven.\n\nEr "
                                                     "wordt eerst automatisch een veiligheidsback-up gemaakt."),
                                      account_note(plan, false))))
        return;

    // One progress window for the safety backup and the restore; it goes
    // before any message is shown.
    auto progress = std::make_unique<CopyProgressWindow>(this);
    const BackupResult safety = fvm::create_backup(
        paths(), clock().now(), progress->phase(QStringLiteral("Veiligheidsback-up maken...")), file_ops(),
        plan.folder);
    if (!safety.ok()) {
        progress.reset();
        dialogs().error(this, RESTORE_FAILED, RESTORE_FAILED_TEXT + safety.error);
        return;
    }
    const QString safety_shown = QDir::toNativeSeparators(safety.folder);

    db().close();
    QString reason;
    try {
        restore_files(plan, paths(), progress->phase(QStringLiteral("Back-up terugzetten...")), file_ops());
    } catch (const BackupError& e) {
        reason = e.text();
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    }
    progress.reset();
    if (!reason.isEmpty()) {
        go_on_after_failed_restore(*this, reason, safety_shown);
        return;
    }

    dialogs().information(this, QStringLiteral("Back-up teruggezet"),
                          with_note(QStringLiteral("De back-up is teruggezet.\n\nFlonkerveld Manager wordt nu "
                                                   "afgesloten.\nStart het programma daarna opnieuw op.\n\n"
                                                   "Veiligheidsback-up huidige situatie:\n") +
                                        safety_shown,
                                    account_note(plan, true)));
    // No exit backup and no saving of the in-memory settings: the restored
    // files are what the next start reads.
    end_program();
}

}  // namespace fvm
