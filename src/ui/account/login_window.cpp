/*
 * Asks for the user name and password before the main window is shown, both at the start and after
 * the program is locked. An attempt goes through do_login, which first asks the AttemptWait
 * whether it may run, then checks both parts and either opens the main window or counts a wrong
 * attempt. logged_in_ tells closeEvent whether the closing window means a successful login or the
 * end of the program. The application's methods at the end choose between first setup and login,
 * and hide the open windows when locking.
 */
#include "ui/account/login_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/account/recovery_code.h"
#include "core/constants.h"
#include "ui/account/account_windows.h"
#include "ui/account/attempt_wait.h"
#include "ui/app.h"
#include "ui/widgets.h"

namespace fvm {

// A child of the main window, yet a window of its own through Qt::Window. It deletes itself on
// closing, so each login makes a new one and no pointer to it may be kept past close().
LoginWindow::LoginWindow(FlonkerveldManagerApp& app) : QWidget(&app, Qt::Window), app_(app)
{
    setObjectName(QStringLiteral("login_window"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Inloggen - ") + APP_NAME);
    setWindowModality(Qt::ApplicationModal);
    // A subclass of QWidget paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#login_window { background: %1; }").arg(COLOR_BG));
    set_account_icon(this, app_.paths().icon_path);
    setFixedSize(window_size_on_screen(this, QSize(520, 760)));
    build();
}

void LoginWindow::build()
{
    const Fonts& f = app_.fonts();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(26, 26, 26, 26);
    QFrame* card = make_card(this, COLOR_SNOW, 22);
    outer->addWidget(card);

    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(46, 22, 46, 16);
    layout->setSpacing(0);

    // The pictures are tried in this order; without a usable one the title simply moves up,
    // spacing included.
    if (QLabel* logo = make_account_logo(card,
                                         {app_.paths().login_logo_path, app_.paths().login_logo_fallback_path,
                                          app_.paths().logo_path},
                                         QSize(210, 210))) {
        layout->addWidget(logo, 0, Qt::AlignHCenter);
        layout->addSpacing(8);
    }

    QLabel* title = make_label(card, APP_NAME, f.FONT_TITLE, COLOR_NAVY_DARK);
    title->setObjectName(QStringLiteral("login_title"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addSpacing(4);
    QLabel* subtitle =
        make_label(card, QStringLiteral("Flonkerveldcollectie Beheer voor Windows"), f.FONT_TEXT, COLOR_MUTED);
    subtitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(subtitle);
    layout->addSpacing(22);

    // Adds a label and its entry to the card from top to bottom and returns the entry, so the
    // order of the calls is the order on screen.
    auto add_field = [&](const QString& label_text, const char* name, bool masked) {
        QLabel* label = make_label(card, label_text, f.FONT_LABEL, COLOR_TEXT);
        label->setAlignment(Qt::AlignLeft);
        QLineEdit* entry = make_entry(card, f.FONT_TEXT, 50, masked, 12);
        entry->setObjectName(QLatin1String(name));
        entry->setAccessibleName(label_text);
        label->setBuddy(entry);
        layout->addWidget(label);
        layout->addSpacing(6);
        layout->addWidget(entry);
        layout->addSpacing(14);
        return entry;
    };
    username_ = add_field(QStringLiteral("Gebruikersnaam"), "username_field", false);
    // Filled in beforehand, so that usually only the password has to be typed.
    username_->setText(stored_username(app_.settings()));
    password_ = add_field(QStringLiteral("Wachtwoord"), "password_field", true);

    status_ = new QLabel(card);
    status_->setObjectName(QStringLiteral("status_label"));
    status_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(COLOR_DANGER));
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);
    // Keeps room for a line of text while the status is empty, so a short message doesn't push the
    // buttons down.
    status_->setMinimumHeight(22);
    layout->addWidget(status_);
    layout->addSpacing(8);

    QPushButton* login = make_button(card, QStringLiteral("Inloggen / Enter"), f.FONT_SECTION, COLOR_GOLD,
                                     COLOR_GOLD_HOVER, COLOR_WHITE, 14);
    login->setObjectName(QStringLiteral("login_button"));
    login->setFixedHeight(50);
    layout->addWidget(login);
    layout->addSpacing(8);

    QPushButton* forgot = new QPushButton(QStringLiteral("Wachtwoord vergeten?"), card);
    forgot->setObjectName(QStringLiteral("forgot_button"));
    forgot->setAccessibleName(forgot->text());
    forgot->setFont(f.FONT_TEXT);
    forgot->setFixedHeight(30);
    forgot->setCursor(Qt::PointingHandCursor);
    forgot->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none; }"
                                         "QPushButton:hover { background: %2; }"
                                         "QPushButton:focus { text-decoration: underline; }")
                              .arg(COLOR_NAVY_DARK, COLOR_BG));
    layout->addWidget(forgot, 0, Qt::AlignHCenter);

    layout->addStretch(1);
    QLabel* version = make_label(card, QStringLiteral("v") + APP_VERSION, f.FONT_TEXT, COLOR_MUTED);
    version->setObjectName(QStringLiteral("version_label"));
    version->setAlignment(Qt::AlignCenter);
    layout->addWidget(version);

    // Needs the finished button and status line: its constructor refreshes at once, so a wait
    // still running from earlier attempts shows as soon as the window opens. The button owns it
    // and deletes it.
    wait_ = new AttemptWait(app_, Secret::Password, login, status_);
    connect(login, &QPushButton::clicked, this, &LoginWindow::do_login);
    connect(forgot, &QPushButton::clicked, this,
            [this] { app_.show_forgot_password_window(this, username_, password_); });

    setTabOrder(username_, password_);
    setTabOrder(password_, login);
    setTabOrder(login, forgot);
    password_->setFocus(Qt::OtherFocusReason);
}

void LoginWindow::keyPressEvent(QKeyEvent* event)
{
    // Entries pass Enter on to their window; the user-name field's Enter only
    // moves on to the password, any other Enter is one attempt.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        if (focusWidget() == username_)
            password_->setFocus(Qt::TabFocusReason);
        else
            do_login();
        return;
    }
    QWidget::keyPressEvent(event);
}

// One attempt, started by the button or by Enter. A right one clears the count, upgrades the
// account if needed and makes way for the main window; a wrong one empties the password and starts
// whatever wait is due.
void LoginWindow::do_login()
{
    // Enter too waits while the button does.
    if (wait_->refresh())
        return;
    // Both parts are always tested, so every attempt costs the hash check.
    const QString password = password_->text().trimmed();
    // Spaces around the name are ignored, but upper and lower case must match the stored name.
    const bool name_matches = username_->text().trimmed() == stored_username(app_.settings());
    const bool password_matches = app_.check_password(password);
    if (name_matches && password_matches) {
        wait_->right();
        // Done while this window is still open, as it is the parent of the messages shown there,
        // and while the typed password is at hand.
        upgrade_account(password);
        // Must be set before close(), which runs closeEvent at once; otherwise that would take the
        // login for the user leaving and end the program.
        logged_in_ = true;
        close();
        // Still allowed after close(): the deletion it brings waits for the event loop.
        app_.show_main_window();
        return;
    }
    // Set before wrong(), which takes the text standing in the status line as the message to keep
    // above the countdown.
    status_->setText(QStringLiteral("Gebruikersnaam of wachtwoord is onjuist."));
    password_->clear();
    password_->setFocus(Qt::OtherFocusReason);
    wait_->wrong();
}

void LoginWindow::upgrade_account(const QString& password)
{
    if (!account_needs_upgrade(app_.settings()))
        return;
    // Saved at once (atomically): a clear-text password doesn't wait on disk
    // for the next change of the settings. A failure is told and the login
    // goes on; the next login tries again.
    QString new_code;
    // The code leaves the lambda through new_code, but is shown only after the save succeeded: the
    // user never notes down a recovery code that the settings file lacks.
    if (!change_settings(app_, this, QStringLiteral("Het account kon niet worden bijgewerkt:"),
                         [&](SettingsRecord& record) { new_code = upgrade_account_at_login(record, password); }))
        return;
    // Empty when the upgrade made no new code; then there is nothing to tell.
    if (!new_code.isEmpty())
        app_.dialogs().information(this, QStringLiteral("Herstelcode"),
                                   QStringLiteral("Deze installatie had nog geen herstelcode; er is er nu een voor u "
                                                  "gemaakt.\n\n") +
                                       recovery_code_message(new_code));
}

void LoginWindow::closeEvent(QCloseEvent* event)
{
    // After a successful login only this window goes; the program runs on.
    if (logged_in_) {
        event->accept();
        return;
    }
    // Closed while the program is locked: it ends as its close button ends
    // it, asking first about a form whose changes weren't saved ("Nee" keeps
    // the program locked, the form as it was).
    if (app_.locked() && !app_.may_leave_screen()) {
        // Ignoring the event keeps the login window open. At the first login the program isn't
        // locked, so closing then ends it without a question.
        event->ignore();
        return;
    }
    event->accept();
    app_.end_program();
}

void FlonkerveldManagerApp::show_login()
{
    // Before the first-start window, which would otherwise look as if the
    // account had simply gone.
    tell_kept_settings_file();
    if (!settings_flag(settings(), "setup_complete")) {
        show_first_setup();
        return;
    }
    open_login_window();
}

void FlonkerveldManagerApp::open_login_window()
{
    auto* window = new LoginWindow(*this);
    // Half of the 520 by 760 the window asks for, which centres it: on a 1920 by 1080 screen the
    // corner starts at 700, 160. These numbers must follow a change of the size in the
    // constructor.
    place_account_window(window, 260, 380);
    window->show();
    window->raise();
    window->activateWindow();
    // Asked for again after the window is shown and activated, so typing can start with the
    // password straight away.
    window->password_field()->setFocus(Qt::ActiveWindowFocusReason);
}

void FlonkerveldManagerApp::lock_program()
{
    // A second lock would open a second login window, and with the main window hidden there is
    // nothing to lock.
    if (locked_ || !isVisible())
        return;
    // The login shows the window again where it stands now.
    remember_window_place();
    // Hides the separate windows that belong directly to the main window, noting just those that
    // were visible. This has to precede open_login_window: the login is such a child too and would
    // be hidden with the rest.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow() && child->isVisible()) {
            locked_windows_ << child;
            child->hide();
        }
    // Set before the login opens, since its closeEvent reads this to decide whether to ask about
    // unsaved changes.
    locked_ = true;
    hide();
    open_login_window();
}

}  // namespace fvm
