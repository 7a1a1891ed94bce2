#include "ui/app.h"

#include <iostream>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/constants.h"
#include "ui/collection/collection_screen.h"
#include "ui/form_screen.h"
#include "ui/keyboard.h"
#include "ui/search_index_window.h"
#include "ui/widgets.h"
#include "ui/window_state.h"
#include "core/media/thumbnail_cache.h"

namespace fvm {

// Takes a widget off the screen at once but deletes it later, from the event loop. That matters
// when a button inside the widget started the change of screen: its click handler is still
// running. Null is accepted, since a layout item need not hold a widget.
void discard_widget(QWidget* widget)
{
    if (!widget)
        return;
    // Hidden before it is detached, because a widget without a parent counts as a window of its
    // own.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

FlonkerveldManagerApp::FlonkerveldManagerApp(const AppServices& services) : services_(services)
{
    Q_ASSERT(services_.dialogs && services_.desktop && services_.clock);
    // What the user left last time; a file that can't be read gives the
    // defaults. No part of the user's data: it is written atomically by the
    // file system's own operations, never by the ones a test makes fail.
    ui_state_ = std::make_unique<UiState>(paths().ui_state_path, system_file_ops());
    ui_state_->load();
    collection_view_state_ = CollectionViewState::from_json(ui_state_->entry("collection_list"));
    collection_view_state_.changed = [this] {
        ui_state().set_entry("collection_list", collection_view_state_.to_json());
    };
    // 1-2. The window and the font roles.
    init_fonts();
    // 3. The database, created or migrated.
    db_ = std::make_unique<Database>(paths().db_path, clock());
    // 4. The settings record.
    settings_file_ = std::make_unique<SettingsFile>(paths().settings_path, clock(), file_ops());
    settings_ = load_settings();

    // 6. The light appearance, also on a desktop with a dark theme.
    qApp->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    qApp->setPalette(light_palette());
    QToolTip::setPalette(light_palette());
    qApp->setStyleSheet(application_stylesheet());

    // A search index that the database lacks is filled now, in the program's
    // appearance, before the first search and the login.
    bring_search_index_up_to_date(*db_, dialogs(), nullptr);

    // 7-9. Title, size, icon. The minimum height leaves room for a task bar
    // and a title bar on a 1280 x 720 laptop screen; the screens fit it.
    setWindowTitle(APP_NAME + QLatin1Char(' ') + APP_VERSION);
    resize(1400, 850);
    setMinimumSize(MINIMUM_WINDOW_SIZE);
    setStyleSheet(QStringLiteral("QMainWindow { background: %1; }").arg(COLOR_BG));
    if (QFileInfo::exists(paths().icon_path))
        setWindowIcon(QIcon(paths().icon_path));
    setAttribute(Qt::WA_DeleteOnClose);

    // 10-11. Hidden; two columns, the left one at least 420 wide.
    hide();
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    central->setStyleSheet(QStringLiteral("QWidget#central { background: %1; }").arg(COLOR_BG));
    columns_ = new QHBoxLayout(central);
    columns_->setContentsMargins(0, 0, 0, 0);
    columns_->setSpacing(0);
    sidebar_column_ = new QWidget(central);
    sidebar_column_->setMinimumWidth(420);
    auto* sidebar_layout = new QVBoxLayout(sidebar_column_);
    sidebar_layout->setContentsMargins(0, 0, 0, 0);
    sidebar_layout->setSpacing(0);
    columns_->addWidget(sidebar_column_);
    setCentralWidget(central);

    // 12. The sidebar.
    build_sidebar();

    // 13. The content area: header row keeps its height, body row stretches.
    content_ = new QFrame(central);
    content_->setObjectName(QStringLiteral("content"));
    content_->setStyleSheet(QStringLiteral("QFrame#content { background: %1; border: none; }").arg(COLOR_BG));
    content_layout_ = new QGridLayout(content_);
    content_layout_->setContentsMargins(0, 0, 0, 0);
    content_layout_->setSpacing(0);
    content_layout_->setRowStretch(0, 0);
    content_layout_->setRowStretch(1, 1);
    content_layout_->setColumnStretch(0, 1);
    columns_->addWidget(content_, 1);

    add_main_window_keys(*this);

    // 14. The dashboard, built while the window is still hidden.
    show_dashboard();

    // 15. The login, once the event loop runs.
    if (services_.schedule_login)
        QTimer::singleShot(200, this, &FlonkerveldManagerApp::show_login);
}

FlonkerveldManagerApp::~FlonkerveldManagerApp()
{
    // Only a convenience: a state that can't be written costs nothing more.
    ui_state_->flush();
}

void FlonkerveldManagerApp::init_fonts()
{
    fonts_ = Fonts::create();
}

// Creates the cache at the first call and returns the same object afterwards. The cache directory
// from the services is therefore read once; an empty one selects the default directory.
ThumbnailCache& FlonkerveldManagerApp::thumbnails()
{
    if (!thumbnails_) {
        const QString dir = services_.cache_dir.isEmpty() ? ThumbnailCache::default_disk_dir() : services_.cache_dir;
        thumbnails_ = std::make_unique<ThumbnailCache>(dir, file_ops());
    }
    return *thumbnails_;
}

// Besides the record, the call can fill kept_settings_file_, which tell_kept_settings_file later
// turns into a message.
SettingsRecord FlonkerveldManagerApp::load_settings()
{
    return settings_file_->load(&kept_settings_file_);
}

void FlonkerveldManagerApp::tell_kept_settings_file()
{
    if (kept_settings_file_.isEmpty())
        return;
    const QString kept = QDir::toNativeSeparators(kept_settings_file_);
    // Cleared before the dialog opens, with the path already copied for the text. A second call,
    // even while the dialog is still open, then returns at once and the message appears once.
    kept_settings_file_.clear();
    dialogs().information(this, QStringLiteral("Instellingenbestand beschadigd"),
                          QStringLiteral("Het instellingenbestand kon niet worden gelezen. Het is ongewijzigd bewaard "
                                         "als:\n%1\n\nFlonkerveld Manager start daarom met de standaardinstellingen. "
                                         "Maak opnieuw een account aan, of zet daarna een back-up terug om uw account "
                                         "en gegevens terug te krijgen.")
                              .arg(kept));
}

void FlonkerveldManagerApp::save_settings(SettingsRecord& record)
{
    settings_file_->save(record);
}

// Changes settings_ in memory and doesn't call save_settings; writing the record is a separate
// step.
void FlonkerveldManagerApp::set_password(const QString& password)
{
    // The namespace is needed: inside the class the bare name finds this method and hides the free
    // function.
    fvm::set_password(settings_, password);
}

bool FlonkerveldManagerApp::check_password(const QString& password) const
{
    return fvm::check_password(settings_, password);
}

namespace {

// Loads a logo into a box by the image fitting rule; a file that exists but
// can't be read costs one console line, a missing file nothing. On a low
// screen the logo gives way, so it never lies over the title or the buttons.
FittedImageLabel* sidebar_logo(QWidget* parent, const QString& path, const QSize& box, const char* console_prefix)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return nullptr;
    QString error;
    FittedImageLabel* label = FittedImageLabel::from_file(parent, path, box, &error);
    if (!label)
        std::cout << console_prefix << ' ' << error.toStdString() << std::endl;
    return label;
}

}  // namespace

// Can run again after the first time, since it empties the column before it adds a new sidebar.
void FlonkerveldManagerApp::build_sidebar()
{
    // 1. Whatever occupies the left column goes.
    auto* column_layout = sidebar_column_->layout();
    // takeAt hands over the layout item, which must be deleted here. Deleting the item doesn't
    // delete its widget, so the widget is discarded separately.
    while (QLayoutItem* item = column_layout->takeAt(0)) {
        discard_widget(item->widget());
        delete item;
    }
    QWidget* sidebar = make_sidebar();
    column_layout->addWidget(sidebar);
    sidebar_ = sidebar;
}

QWidget* FlonkerveldManagerApp::make_sidebar()
{
    auto* frame = new QFrame(sidebar_column_);
    frame->setObjectName(QStringLiteral("sidebar"));
    frame->setFixedWidth(420);
    frame->setAttribute(Qt::WA_StyledBackground, true);
    frame->setStyleSheet(QStringLiteral("QFrame#sidebar { background: %1; border: none; }").arg(COLOR_NAVY_DARK));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 18, 0, 0);
    layout->setSpacing(0);

    if (FittedImageLabel* logo =
            sidebar_logo(frame, paths().logo_path, QSize(210, 210), "Logo kon niet geladen worden:")) {
        logo->setObjectName(QStringLiteral("sidebar_logo"));
        layout->addWidget(logo, 0, Qt::AlignHCenter);
    }

    QLabel* title = make_label(frame, APP_NAME, fonts_.FONT_SIDEBAR_TITLE, COLOR_WHITE);
    title->setObjectName(QStringLiteral("sidebar_title"));
    title->setAlignment(Qt::AlignCenter);
    // Eleven buttons under it: on a 1280 x 720 laptop the title keeps its height.
    title->setContentsMargins(0, 4, 0, 10);
    layout->addWidget(title);

    struct MenuEntry {
        QString text;
        void (FlonkerveldManagerApp::*action)();
        // Whether the button leaves the screen in the content area.
        bool leaves = true;
    };
    const MenuEntry entries[] = {
        {QStringLiteral("🏠  Dashboard"), &FlonkerveldManagerApp::show_dashboard},
        {QStringLiteral("📦  Collectie"), &FlonkerveldManagerApp::show_collection},
        {QStringLiteral("➕  Nieuw item"), &FlonkerveldManagerApp::show_new_item_form},
        {QStringLiteral("🔧  Reparaties"), &FlonkerveldManagerApp::show_repairs},
        {QStringLiteral("⭐  Verlanglijst"), &FlonkerveldManagerApp::show_wishlist},
        {QStringLiteral("📄  Rapporten"), &FlonkerveldManagerApp::show_reports},
        {QStringLiteral("☁️  Back-up"), &FlonkerveldManagerApp::show_backup_manager},
        {QStringLiteral("ℹ️  Over"), &FlonkerveldManagerApp::show_about, false},
        {QStringLiteral("⚙️  Instellingen"), &FlonkerveldManagerApp::show_settings},
        {QStringLiteral("🔒  Vergrendelen"), &FlonkerveldManagerApp::lock_program, false},
        {QStringLiteral("🚪  Afsluiten"), &FlonkerveldManagerApp::close_application},
    };
    const QString menu_style =
        QStringLiteral("QPushButton { background: %1; color: white; border: 2px solid transparent; border-radius: 18px;"
                       " text-align: left; padding-left: 18px; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:focus { border: 2px solid white; }")
            .arg(COLOR_NAVY, COLOR_GOLD_HOVER);
    for (const MenuEntry& entry : entries) {
        auto* button = new QPushButton(entry.text, frame);
        button->setObjectName(QStringLiteral("menu_button"));
        button->setAccessibleName(entry.text);
        button->setFont(fonts_.FONT_MENU);
        button->setFixedSize(420 - 2 * 42, 38);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(menu_style);
        if (entry.action == &FlonkerveldManagerApp::show_new_item_form)
            set_shortcut_tooltip(button, QKeySequence::New, QStringLiteral("Nieuw item"));
        if (entry.action == &FlonkerveldManagerApp::lock_program)
            set_shortcut_tooltip(button, QKeySequence(Qt::CTRL | Qt::Key_L), QStringLiteral("Vergrendelen"));
        connect(button, &QPushButton::clicked, this, [this, action = entry.action, leaves = entry.leaves] {
            if (!leaves || may_leave_screen())
                (this->*action)();
        });
        layout->addSpacing(1);
        layout->addWidget(button, 0, Qt::AlignHCenter);
        layout->addSpacing(1);
    }

    layout->addStretch(1);

    QString ovs_path = paths().ovs_logo_path;
    if (!QFileInfo::exists(ovs_path)) {
        ovs_path.clear();
        for (const char* name : {"ovs_logo.png", "OVS_Logo.png", "OVS-logo.png", "ovelto_software.png"}) {
            const QString candidate = paths().assets_dir + QLatin1Char('/') + QLatin1String(name);
            if (QFileInfo::exists(candidate)) {
                ovs_path = candidate;
                break;
            }
        }
    }
    if (FittedImageLabel* ovs = sidebar_logo(frame, ovs_path, QSize(115, 75), "OVS-logo kon niet geladen worden:")) {
        ovs->setObjectName(QStringLiteral("publisher_logo"));
        // Small already: the program's logo gives way first, and alone.
        ovs->set_minimum_box(QSize(115, 75));
        layout->addWidget(ovs, 0, Qt::AlignHCenter);
    }

    QLabel* footer = make_label(frame, QStringLiteral("Flonkerveldcollectie Beheer voor Windows"), fonts_.FONT_TEXT,
                                COLOR_SIDEBAR_FOOTER);
    footer->setObjectName(QStringLiteral("sidebar_footer"));
    footer->setAlignment(Qt::AlignCenter);
    layout->addSpacing(22);
    layout->addWidget(footer);
    layout->addSpacing(22);
    return frame;
}

// Puts the header in row 0 without removing one that is already there, so clear_content must run
// first. The side margins of 28 equal those of the settings screen, which lines up the title with
// its panel.
void FlonkerveldManagerApp::header(const QString& title, const QString& subtitle)
{
    auto* holder = new QWidget(content_);
    holder->setObjectName(QStringLiteral("header_holder"));
    auto* holder_layout = new QVBoxLayout(holder);
    holder_layout->setContentsMargins(28, 0, 28, 1);
    holder_layout->setSpacing(0);

    auto* bar = new QFrame(holder);
    bar->setObjectName(QStringLiteral("header"));
    bar->setFixedHeight(68);
    bar->setStyleSheet(QStringLiteral("QFrame#header { background: %1; border: none; }").arg(COLOR_BG));
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(0, 10, 0, 8);
    layout->setSpacing(2);
    QLabel* title_label = make_label(bar, title, fonts_.FONT_TITLE, COLOR_TEXT);
    title_label->setObjectName(QStringLiteral("header_title"));
    layout->addWidget(title_label);
    if (!subtitle.isEmpty()) {
        QLabel* subtitle_label = make_label(bar, subtitle, fonts_.FONT_TEXT, COLOR_MUTED);
        subtitle_label->setObjectName(QStringLiteral("header_subtitle"));
        layout->addWidget(subtitle_label);
    }
    // Without a subtitle the bar keeps its height of 68; the stretch then holds the title at the
    // top.
    layout->addStretch(1);
    holder_layout->addWidget(bar);
    content_layout_->addWidget(holder, 0, 0);
}

void FlonkerveldManagerApp::clear_content()
{
    // The list's place, for the way back to it.
    if (const auto* list = qobject_cast<const CollectionScreen*>(body_.data()))
        collection_place_ = list->place();
    while (QLayoutItem* item = content_layout_->takeAt(0)) {
        discard_widget(item->widget());
        delete item;
    }
    body_.clear();
}

// Takes over the widget and replaces the body alone; the header stays. After clear_content there
// is no old body, so the first test matters when a screen is replaced under the same header.
void FlonkerveldManagerApp::set_body(QWidget* body)
{
    if (body_)
        discard_widget(body_);
    body->setParent(content_);
    content_layout_->addWidget(body, 1, 0);
    // setParent hides a widget, so it has to be shown again, and that happens before the focus is
    // set.
    body->show();
    body_ = body;
    focus_new_screen(body);
}

void FlonkerveldManagerApp::show_about()
{
    dialogs().information(this, QStringLiteral("Over Flonkerveld Manager"),
                          QStringList{APP_NAME, QStringLiteral("Versie: ") + APP_VERSION, QString(), PUBLISHER_LINE,
                                      QStringLiteral("Website: ") + WEBSITE, QStringLiteral("Support: ") + SUPPORT_EMAIL}
                              .join(QLatin1Char('\n')));
}

void FlonkerveldManagerApp::close_application()
{
    // The backup on the way out is a convenience: its failure must not keep
    // the user in the program.
    create_backup(true);
    end_program();
}

void FlonkerveldManagerApp::end_program()
{
    // Must be set before close, which calls closeEvent directly; otherwise a form with changes
    // would ask again after the menu button already did.
    ending_ = true;
    close();
}

void FlonkerveldManagerApp::show_main_window()
{
    const std::optional<WindowPlace> kept = WindowPlace::from_json(ui_state().entry("window"));
    const std::optional<QRect> placed =
        kept ? place_on_screens(kept->geometry, available_screen_areas(), minimumSize()) : std::nullopt;
    if (placed) {
        setGeometry(*placed);
        if (kept->maximised)
            showMaximized();
        else
            showNormal();
    } else {
        resize(1400, 850);
        showMaximized();
    }
    shown_once_ = true;
    raise();
    activateWindow();
    // After "Vergrendelen": the windows it hid come back over the main window.
    locked_ = false;
    for (const QPointer<QWidget>& window : std::exchange(locked_windows_, {}))
        if (window)
            window->show();
}

void FlonkerveldManagerApp::remember_window_place()
{
    if (shown_once_)
        ui_state().set_entry("window", window_place_of(*this).to_json());
}

// True means the caller may go on. An empty content area and a screen that isn't a form both give
// a null cast, and so true without a question.
bool FlonkerveldManagerApp::may_leave_screen()
{
    const auto* form = dynamic_cast<const FormScreen*>(body_.data());
    if (!form || !form->has_unsaved_changes())
        return true;
    // Nee is the default: Enter keeps what was typed.
    return dialogs().question(
        this, QStringLiteral("Wijzigingen niet opgeslagen"),
        QStringLiteral("Er zijn wijzigingen die niet zijn opgeslagen. Wilt u dit scherm verlaten?"), Dialogs::Answer::No);
}

void FlonkerveldManagerApp::report_read_failure(const DatabaseError& error)
{
    dialogs().error(this, QStringLiteral("Fout"),
                    QStringLiteral("De gegevens konden niet uit de database worden gelezen:\n%1").arg(error.text()));
}

// Returns no row in two cases, a failed read and an item that no longer exists. The user has been
// told in both, so a caller can stop without a message of its own.
OptionalRow FlonkerveldManagerApp::item_to_show(qint64 item_id)
{
    OptionalRow item;
    try {
        item = db().get_item(item_id);
    } catch (const DatabaseError& e) {
        report_read_failure(e);
        return std::nullopt;
    }
    if (!item)
        dialogs().warning(this, QStringLiteral("Niet gevonden"), QStringLiteral("Dit item bestaat niet meer."));
    return item;
}

void FlonkerveldManagerApp::closeEvent(QCloseEvent* event)
{
    // The window's own close button ends the program without a backup; a
    // form with changes that weren't saved asks first.
    if (ending_ || may_leave_screen()) {
        remember_window_place();
        ui_state().flush();
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace fvm
