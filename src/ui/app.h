#pragma once

#include <memory>
#include <optional>

#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include "core/file_ops.h"
#include "core/clock.h"
#include "core/store/database.h"
#include "core/desktop.h"
#include "core/paths.h"
#include "core/account/settings.h"
#include "core/ui_state.h"
#include "ui/collection/collection_view_state.h"
#include "ui/dialogs.h"
#include "ui/theme.h"

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;

namespace fvm {

// The smallest the main window gets; a maximised window on a 1280 x 720
// screen has a little more.
inline constexpr QSize MINIMUM_WINDOW_SIZE(1200, 620);

class ThumbnailCache;

// What the main window needs from outside: where it stores things and the
// seams through which it talks to the user, the desktop and the clock.
struct AppServices {
    AppPaths paths;
    Dialogs* dialogs = nullptr;
    Desktop* desktop = nullptr;
    Clock* clock = nullptr;
    // Every write, copy and rename of the program's files goes through
    // these; the file system itself when not given (tests give one that
    // fails on purpose).
    FileOps* file_ops = nullptr;
    // The login (or first-start) window opens 200 ms after construction.
    bool schedule_login = true;
    // Where thumbnails of photos are kept; empty: the platform's per-user cache folder.
    QString cache_dir;
};

// The main window: owns the database, the settings record and the screen in
// the content area. Each screen is its own class under src/ui, built by its
// show_* operation below.
class FlonkerveldManagerApp : public QMainWindow {
    Q_OBJECT
public:
    // Throws DatabaseError or SettingsError when the database or the settings
    // file can't be opened; nothing is overwritten then.
    explicit FlonkerveldManagerApp(const AppServices& services);
    ~FlonkerveldManagerApp() override;

    // Shell.
    void init_fonts();
    void build_sidebar();
    void header(const QString& title, const QString& subtitle = QString());
    void clear_content();
    // Places a screen's body in the content area's stretching row.
    void set_body(QWidget* body);
    QFrame* content() const { return content_; }
    QWidget* body() const { return body_; }
    void show_about();
    void close_application();
    // Destroys the main window, which ends the program.
    void end_program();
    // Shows the main window as the user left it at the last start, moved onto
    // the screens there are now; maximised (1400 x 850 when made normal) the first time.
    void show_main_window();
    // Whether the screen in the content area may be left: it holds no changes
    // that weren't saved, or the user answers "Ja" to leaving them. Every way
    // the user leaves a screen (the sidebar, "Terug", the keys) asks this first.
    bool may_leave_screen();
    // Tells the user that a screen couldn't be opened because the database
    // refused a read; the screen that was showing stays.
    void report_read_failure(const DatabaseError& error);
    // The piece a screen is to show; none, after saying why (the read
    // failed, or "Niet gevonden": the piece is gone), when there is none.
    OptionalRow item_to_show(qint64 item_id);

    // Settings record.
    SettingsRecord load_settings();
    // Throws SettingsError with the reason when the file can't be written.
    void save_settings(SettingsRecord& record);
    void save_settings() { save_settings(settings_); }
    void set_password(const QString& password);
    bool check_password(const QString& password) const;
    SettingsRecord& settings() { return settings_; }
    // The path a malformed settings file was kept under at this start, or the
    // empty text; told to the user once, when the login or first start opens.
    const QString& kept_settings_file() const { return kept_settings_file_; }

    // Services.
    Database& db() { return *db_; }
    const AppPaths& paths() const { return services_.paths; }
    Dialogs& dialogs() { return *services_.dialogs; }
    Desktop& desktop() { return *services_.desktop; }
    const Clock& clock() const { return *services_.clock; }
    FileOps& file_ops() { return services_.file_ops ? *services_.file_ops : system_file_ops(); }
    const Fonts& fonts() const { return fonts_; }
    // Thumbnails and previews of photos, made off the interface thread.
    ThumbnailCache& thumbnails();
    // The collection list's columns as the user arranged them.
    CollectionViewState& collection_view_state() { return collection_view_state_; }
    // How the user left the program, kept between starts (ui-state.json).
    UiState& ui_state() { return *ui_state_; }

    // Account access.
    void show_login();
    // "Vergrendelen" (Ctrl+L): the main window and the windows of its own
    // (photo viewer, repair details) are hidden behind the login window, for
    // a computer others use too; a successful login shows them again where
    // they were, with the screen and what was typed on it as they were.
    void lock_program();
    bool locked() const { return locked_; }
    void show_first_setup();
    // The reset window over the login window; the fields given are updated
    // after a successful reset. Without a login window it stands over the main window.
    void show_forgot_password_window(QWidget* login_window = nullptr, QLineEdit* username_field = nullptr,
                                     QLineEdit* password_field = nullptr);

    // Collection screens.
    void show_dashboard();
    // The charts of the whole collection, opened from the dashboard.
    void show_statistics();
    // The collection list as it was left: filters and sort (always), and
    // the selection and the rows in view when it is left for a piece's
    // detail view or form and shown again by return_to_collection. The search
    // box starts empty.
    void show_collection();
    // Back to the list from a piece's detail view or form: the selection and
    // the rows in view as they were; a piece just saved is selected and
    // scrolled into view instead.
    void return_to_collection(std::optional<qint64> saved_item = std::nullopt);
    // The collection list with its series filter on the given series.
    void show_collection_of_series(const QString& serie);
    // Rebuilds the collection list from the search text as it stands (only
    // while the collection screen is open).
    void refresh_collection_list();
    // Asks, then deletes the piece and its repairs and shows the dashboard;
    // nothing happens for a piece that no longer exists.
    void delete_item_confirm(qint64 item_id);
    // The same for several pieces, with one question naming their number.
    // The dashboard then offers to undo it.
    void delete_items_confirm(const std::vector<qint64>& item_ids);
    // Puts the pieces deleted last back as they were and shows the dashboard.
    void undo_last_delete();
    // The item form filled with a piece's fields but for its 12NC, serial
    // number and photos; it saves a new piece.
    void show_item_copy_form(qint64 item_id);
    void show_item_form(std::optional<qint64> item_id = std::nullopt);
    void show_new_item_form() { show_item_form(); }
    void show_item_detail(qint64 item_id);
    // Non-modal photo viewer; nothing happens for an empty or missing path.
    void open_photo_window(const QString& photo_path);
    // The viewer on one of a piece's photos, stepping through all of them.
    void open_photo_window(const QStringList& photos, int index);

    // The wishlist.
    void show_wishlist();
    // The wishlist with its series filter on the given series.
    void show_wishlist_of_series(const QString& serie);
    void show_wish_form(std::optional<qint64> wish_id = std::nullopt);
    void show_new_wish_form() { show_wish_form(); }
    // "Gekocht": the item form filled from the wish, with today as the
    // purchase date; saving it adds the piece and removes the wish at once.
    void show_bought_wish_form(qint64 wish_id);

    // Repairs.
    void show_repair_form(qint64 item_id);
    void show_repairs();
    void show_repair_detail(qint64 repair_id);

    // Reports, settings, backup.
    void show_reports();
    void export_collection_pdf();
    // Asks first when the owner's or insurer's details are missing: "Ja"
    // makes the report anyway, "Naar instellingen" opens the settings.
    void export_insurance_pdf();
    // That question; true when the report is to be made.
    bool insurance_report_wanted();
    // The folder every export is written into (the "Exportmap" setting, see
    // export_folder); none, after saying why, when it can't take a file now.
    std::optional<QString> export_folder_for_writing();
    // Write the CSV export into the export folder, confirm it, then open it.
    void export_collection_csv();
    void export_financial_csv();
    // The storage overview PDF, the box labels and the workbook: written into
    // the export folder with a progress window when they take a while,
    // confirmed, then opened. A failure is reported with its reason.
    void export_storage_pdf();
    // Asks in a small modal window for which location to make the labels.
    void show_box_labels_window();
    // The labels of one location, or of all when none is given.
    void export_box_labels(const std::optional<QString>& location = std::nullopt);
    // "Verzekeringsdossier maken": asks as the insurance report does, then in a
    // small modal window for which location; the dossier is written with a
    // progress window that "Annuleren" stops.
    void show_dossier_window();
    void export_insurance_dossier(const std::optional<QString>& location = std::nullopt);
    void export_collection_xlsx();
    // The wishlist, grouped by series, to take to a fair.
    void export_wishlist_pdf();
    // Chooses a spreadsheet (.xlsx or CSV), reads it and opens the window
    // "Importeren"; a file that can't be read is refused with its reason.
    void show_import();
    // Asks, then takes back what the last import added and overwrote.
    void undo_last_import();
    void show_settings();
    void show_backup_manager();
    // The backup folder's path, or the empty text on failure (reason in error).
    QString create_backup(bool silent = false, QString* error = nullptr);
    // Puts a chosen backup back after a safety backup; ends the program when it succeeds.
    void restore_backup();
    // The restore after the file dialog: checks, question, safety backup,
    // swap and end. Given the time of a backup chosen from the list, the
    // question names it and the pieces it holds.
    void restore_backup_file(const QString& chosen_database, const QDateTime& listed_as = {});

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* make_sidebar();
    void tell_kept_settings_file();
    void open_login_window();
    // Keeps the window's size, place and maximised state for the next start.
    void remember_window_place();

    AppServices services_;
    Fonts fonts_;
    std::unique_ptr<SettingsFile> settings_file_;
    std::unique_ptr<Database> db_;
    SettingsRecord settings_;
    QString kept_settings_file_;
    std::unique_ptr<ThumbnailCache> thumbnails_;
    std::unique_ptr<UiState> ui_state_;
    // Whether the window has been shown: before that its place is no one's choice.
    bool shown_once_ = false;
    CollectionViewState collection_view_state_;
    // Where the user was in the collection list when it was last left.
    std::optional<CollectionPlace> collection_place_;

    QHBoxLayout* columns_ = nullptr;
    QWidget* sidebar_column_ = nullptr;
    QPointer<QWidget> sidebar_;
    QFrame* content_ = nullptr;
    QGridLayout* content_layout_ = nullptr;
    QPointer<QWidget> body_;
    // Set once the program ends on its own account: closing asks nothing then.
    bool ending_ = false;
    // While "Vergrendelen" holds: the windows it hid, shown again at the login.
    bool locked_ = false;
    QList<QPointer<QWidget>> locked_windows_;
};

// Removes a widget at once from view and from its parent's tree, and deletes
// it when control is back in the event loop, so a button may remove the screen
// it sits on from its own click handler.
void discard_widget(QWidget* widget);

}  // namespace fvm
