/*
 * Lets a user who holds the recovery code choose a new user name and password. The window reads
 * the stored code hash once when it is built, and reset_password() checks the typed code against
 * that copy before it looks at the new password. Wrong and right codes are reported to the
 * AttemptWait object, which can hold back further attempts. One settings change then writes the
 * user name, the password and a fresh recovery code together. After that the login window's fields
 * are updated, the new code is shown and the window closes, which also deletes it.
 */
#include "ui/account/reset_password_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "core/constants.h"
#include "core/account/recovery_code.h"
#include "ui/account/account_windows.h"
#include "ui/account/attempt_wait.h"
#include "ui/app.h"
#include "ui/keyboard.h"
#include "ui/widgets.h"

namespace fvm {

namespace {

// In milliseconds, counted from the opening of the window in show_forgot_password_window().
constexpr int KEEP_ON_TOP_MS = 900;

}  // namespace

// Without a window to lie over, the app's main window becomes the parent. Qt::Dialog keeps this a
// window of its own although it has a parent. The two login fields belong to the caller and may be
// null or disappear earlier.
ResetPasswordWindow::ResetPasswordWindow(FlonkerveldManagerApp& app, QWidget* over, QLineEdit* login_username,
                                         QLineEdit* login_password)
    : QWidget(over ? over : &app, Qt::Dialog | Qt::WindowStaysOnTopHint),
      app_(app),
      login_username_(login_username),
      login_password_(login_password)
{
    setObjectName(QStringLiteral("reset_password_window"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Wachtwoord opnieuw instellen"));
    setWindowModality(Qt::ApplicationModal);
    // A QWidget subclass paints its style sheet background only with this attribute. The selector
    // below names this window, so the background rule doesn't spread to the child widgets.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#reset_password_window { background: %1; }").arg(COLOR_BG));
    setFixedSize(window_size_on_screen(this, QSize(660, 560)));

    has_code_ = has_recovery_code(app_.settings());
    // Without a code the hash stays empty; reset_password() tests has_code_ before it uses the
    // hash.
    if (has_code_)
        code_hash_ = settings_text(app_.settings(), RECOVERY_CODE_HASH_KEY);
    build();
}

void ResetPasswordWindow::build()
{
    const Fonts& f = app_.fonts();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(22, 22, 22, 22);
    QFrame* card = make_card(this, COLOR_PANEL, 18);
    outer->addWidget(card);

    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(24, 20, 24, 18);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);
    // Counts up with each row added, also inside add_field: title 0, intro 1, the four fields 2 to
    // 5, status 6, hint 7, stretch 8, buttons 9.
    int row = 0;

    QLabel* title = make_label(card, QStringLiteral("Wachtwoord opnieuw instellen"), f.FONT_TITLE, COLOR_NAVY_DARK);
    grid->addWidget(title, row++, 0, 1, 2);

    auto wrapped = [&](const QString& text, const QString& color) {
        return make_wrapped_label(card, text, f.FONT_TEXT, color, 590);
    };
    QLabel* intro = wrapped(QStringLiteral("Vul eerst de herstelcode in die u bij het aanmaken van uw account kreeg, "
                                           "en kies daarna een nieuw wachtwoord. De code moet overeenkomen met de "
                                           "herstelcode van deze installatie."),
                            COLOR_MUTED);
    intro->setObjectName(QStringLiteral("reset_intro"));
    grid->addWidget(intro, row++, 0, 1, 2);

    auto add_field = [&](const QString& label_text, const char* name, bool masked) {
        return add_grid_entry(grid, row++, label_text, name, f.FONT_LABEL, f.FONT_TEXT, 34, masked);
    };
    code_ = add_field(QStringLiteral("Herstelcode"), "code_field", false);
    code_->setPlaceholderText(QStringLiteral("XXXX-XXXX-XXXX-XXXX-XXXX"));
    username_ = add_field(QStringLiteral("Gebruikersnaam"), "username_field", false);
    // Only a proposal: whatever the field holds at the reset becomes the account's user name.
    username_->setText(stored_username(app_.settings()));
    password_ = add_field(QStringLiteral("Nieuw wachtwoord"), "password_field", true);
    repeat_ = add_field(QStringLiteral("Herhaal wachtwoord"), "repeat_field", true);

    status_ = wrapped(QString(), COLOR_DANGER);
    status_->setObjectName(QStringLiteral("status_label"));
    grid->addWidget(status_, row++, 0, 1, 2);

    QLabel* hint = wrapped(QStringLiteral("Herstelcode kwijt? Stuur een e-mail naar %1 met als onderwerp "
                                          "\"Herstelcode Flonkerveld Manager\".")
                               .arg(SUPPORT_EMAIL),
                           COLOR_MUTED);
    hint->setObjectName(QStringLiteral("reset_hint"));
    grid->addWidget(hint, row++, 0, 1, 2);
    grid->setRowStretch(row++, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    QPushButton* reset = make_button(card, QStringLiteral("Wachtwoord opnieuw instellen"), f.FONT_BUTTON, COLOR_OK,
                                     COLOR_OK_HOVER);
    reset->setObjectName(QStringLiteral("reset_button"));
    reset->setFixedSize(220, 36);
    // The long label needs the button's whole width.
    reset->setStyleSheet(reset->styleSheet() + QStringLiteral("QPushButton { padding: 0px 2px; }"));
    QPushButton* cancel =
        make_button(card, QStringLiteral("Annuleren"), f.FONT_BUTTON, COLOR_MUTED, COLOR_NAVY_DARK);
    cancel->setObjectName(QStringLiteral("cancel_button"));
    cancel->setFixedSize(110, 36);
    buttons->addWidget(reset);
    buttons->addWidget(cancel);
    // Made after the button and the status label because it takes both. reset_password() uses it
    // without a null check, so it must exist before the button is connected.
    wait_ = new AttemptWait(app_, Secret::RecoveryCode, reset, status_);
    grid->addLayout(buttons, row++, 0, 1, 2);

    connect(reset, &QPushButton::clicked, this, &ResetPasswordWindow::reset_password);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);

    // Each call continues from the widget where the previous one ended; in another order the chain
    // would break.
    setTabOrder(code_, username_);
    setTabOrder(username_, password_);
    setTabOrder(password_, repeat_);
    setTabOrder(repeat_, reset);
    setTabOrder(reset, cancel);
}

void ResetPasswordWindow::keyPressEvent(QKeyEvent* event)
{
    if (!enter_submits(this, event, [this] { reset_password(); }))
        QWidget::keyPressEvent(event);
}

// Called by the timer that show_forgot_password_window() starts; the window then no longer has to
// stay above the others.
void ResetPasswordWindow::end_keep_on_top()
{
    drop_keep_on_top(this);
}

// The checks run from the code to the password, so nothing about the new password is judged until
// the code is right. Each early return leaves the typed fields as they are for another try.
void ResetPasswordWindow::reset_password()
{
    // Enter too waits while the button does.
    if (wait_->refresh())
        return;
    const QString code = normalize_code(code_->text());
    // An empty field doesn't keep the stored name: the default user name is written instead.
    QString username = username_->text().trimmed();
    if (username.isEmpty())
        username = DEFAULT_USERNAME;
    // Spaces at the ends don't count: " abcd " is stored as "abcd". SettingsScreen trims in the
    // same way when it changes or checks a password.
    const QString password = password_->text().trimmed();
    const QString repeat = repeat_->text().trimmed();

    QString fault;
    // An installation without a code and an empty code field are handled before the hash check, so
    // neither counts as a wrong attempt.
    if (!has_code_) {
        fault = QStringLiteral("Deze installatie heeft geen herstelcode. Neem contact op met %1 om weer toegang "
                               "te krijgen.")
                    .arg(SUPPORT_EMAIL);
    } else if (code.isEmpty()) {
        fault = QStringLiteral("Vul eerst de herstelcode in.");
    } else if (!verify_secret(code_hash_, code)) {
        status_->setText(
            QStringLiteral("De herstelcode komt niet overeen met de herstelcode van deze installatie."));
        // The only place that reports a wrong code, and so the only outcome that counts as a
        // failed attempt.
        wait_->wrong();
        return;
    } else {
        // Reported as soon as the code matches, even if the password is then refused. A right code
        // with "abc" as the new password gives the length message, not a failed attempt.
        wait_->right();
        if (character_count(password) < MIN_PASSWORD_LENGTH)
            fault = QStringLiteral("Het nieuwe wachtwoord moet minimaal 4 tekens bevatten.");
        else if (password != repeat)
            fault = QStringLiteral("De wachtwoorden komen niet overeen.");
    }
    if (!fault.isEmpty()) {
        status_->setText(fault);
        return;
    }

    // Every check passed: a message of an earlier attempt no longer holds.
    status_->clear();
    // Answering no writes nothing, so the present password and code stay in force.
    if (!app_.dialogs().question(this, QStringLiteral("Wachtwoord wijzigen"),
                                 QStringLiteral("De herstelcode is gecontroleerd.\n\n"
                                                "Wilt u het wachtwoord nu wijzigen?")))
        return;

    // The code just used is spent: a new one is stored with the new password.
    QString new_code;
    // The new code is made inside the change and carried out through new_code, because its
    // readable text is needed for the message afterwards. If storing fails, the window stays open
    // and no new code is shown.
    const bool stored = change_settings(
        app_, this, QStringLiteral("Het wachtwoord kon niet worden gewijzigd:"), [&](SettingsRecord& record) {
            set_settings_text(record, "username", username);
            set_password(record, password);
            set_settings_text(record, "password_reset_at", app_.clock().now().toString(SETTINGS_TIME_FORMAT));
            new_code = generate_recovery_code();
            set_recovery_code(record, new_code);
        });
    if (!stored)
        return;

    // These are QPointers, so they are null if the login fields were deleted meanwhile. The name
    // shown is the one stored, including the default for an empty field.
    if (login_username_)
        login_username_->setText(username);
    if (login_password_)
        login_password_->clear();

    // Shown only after the change is stored, so the user never notes down a code that isn't in
    // force.
    app_.dialogs().information(this, QStringLiteral("Herstelcode"), recovery_code_message(new_code));
    app_.dialogs().information(this, QStringLiteral("Wachtwoord gewijzigd"),
                               QStringLiteral("Het wachtwoord is succesvol gewijzigd.\n\n"
                                              "U kunt nu opnieuw inloggen met uw nieuwe wachtwoord."));
    // WA_DeleteOnClose makes this the end of the object, so it stays the last step.
    close();
}

void FlonkerveldManagerApp::show_forgot_password_window(QWidget* login_window, QLineEdit* username_field,
                                                         QLineEdit* password_field)
{
    // No pointer is kept: the window deletes itself on closing, or goes with its parent.
    auto* window = new ResetPasswordWindow(*this, login_window, username_field, password_field);
    place_account_window(window, 330, 280, 20);
    window->show();
    window->raise();
    window->activateWindow();
    window->code_field()->setFocus(Qt::ActiveWindowFocusReason);
    // The window is the timer's context object, so closing it within the 900 ms cancels the call
    // instead of reaching a deleted window.
    QTimer::singleShot(KEEP_ON_TOP_MS, window, &ResetPasswordWindow::end_keep_on_top);
}

}  // namespace fvm
