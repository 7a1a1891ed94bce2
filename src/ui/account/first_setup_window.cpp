/*
 * Builds the first-start form, checks what was entered and stores the account through
 * change_settings, then hands over to the main window. The button and the Enter key both lead to
 * create_account, which either shows one fault in the status label or saves everything in one go.
 * Closing passes through closeEvent, where done_ decides whether the program ends, so done_ has to
 * be set before the window closes itself. show_first_setup creates the window, which deletes
 * itself on closing.
 */
#include "ui/account/first_setup_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/constants.h"
#include "core/account/recovery_code.h"
#include "ui/account/account_windows.h"
#include "ui/app.h"
#include "ui/keyboard.h"
#include "ui/widgets.h"

namespace fvm {

FirstSetupWindow::FirstSetupWindow(FlonkerveldManagerApp& app) : QWidget(&app, Qt::Window), app_(app)
{
    setObjectName(QStringLiteral("first_setup_window"));
    // close() then also deletes the window, so nobody has to keep the pointer made in
    // show_first_setup.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Eerste start - ") + APP_NAME);
    setWindowModality(Qt::ApplicationModal);
    // A plain QWidget subclass paints a style sheet background only with this attribute. The
    // selector below uses the object name, so the colour doesn't spread to the child widgets.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#first_setup_window { background: %1; }").arg(COLOR_BG));
    set_account_icon(this, app_.paths().icon_path);
    resize(window_size_on_screen(this, QSize(980, 920)));
    build();
}

void FirstSetupWindow::build()
{
    const Fonts& f = app_.fonts();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(28, 28, 28, 28);
    QFrame* card = make_card(this, COLOR_SNOW, 22);
    outer->addWidget(card);

    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(40, 28, 40, 28);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(12);
    grid->setColumnStretch(1, 1);
    // Runs along with every row added below. The logo takes a row only when there is one; without
    // it the rest moves up without a gap.
    int row = 0;

    if (QLabel* logo = make_account_logo(card, {app_.paths().login_logo_path, app_.paths().logo_path},
                                         QSize(220, 220)))
        grid->addWidget(logo, row++, 0, 1, 2, Qt::AlignHCenter);

    QLabel* title = make_label(card, QStringLiteral("Welkom bij Flonkerveld Manager"), f.FONT_TITLE, COLOR_NAVY_DARK);
    title->setObjectName(QStringLiteral("setup_title"));
    grid->addWidget(title, row++, 0, 1, 2, Qt::AlignLeft);

    QLabel* intro = make_wrapped_label(card,
                                       QStringLiteral("Maak uw eigen inloggegevens aan. Met deze gebruikersnaam en "
                                                      "dit wachtwoord opent u voortaan Flonkerveld Manager."),
                                       f.FONT_TEXT, COLOR_MUTED, 840);
    intro->setObjectName(QStringLiteral("setup_intro"));
    intro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(intro, row++, 0, 1, 2);
    // An empty row that only serves as extra space between the introduction and the fields.
    grid->setRowMinimumHeight(row++, 8);

    // Captures row by reference, so each call takes the next free row and the order of the calls
    // is the order on screen.
    auto add_field = [&](const QString& label_text, const char* name, bool masked) {
        return add_grid_entry(grid, row++, label_text, name, f.FONT_LABEL, f.FONT_TEXT, 38, masked);
    };
    owner_ = add_field(QStringLiteral("Naam eigenaar"), "owner_field", false);
    // A name already in the record is offered as a start; the other fields open empty.
    owner_->setText(settings_text(app_.settings(), "owner_name"));
    username_ = add_field(QStringLiteral("Gebruikersnaam"), "username_field", false);
    password_ = add_field(QStringLiteral("Wachtwoord"), "password_field", true);
    repeat_ = add_field(QStringLiteral("Herhaal wachtwoord"), "repeat_field", true);

    grid->setRowMinimumHeight(row++, 6);
    grid->addWidget(make_separator(card), row++, 0, 1, 2);

    status_ = make_label(card, QString(), f.FONT_TEXT, COLOR_DANGER);
    status_->setObjectName(QStringLiteral("status_label"));
    // The label is empty until a check fails; wrapping lets a long message grow downward instead
    // of widening the card.
    status_->setWordWrap(true);
    grid->addWidget(status_, row++, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    QPushButton* start = make_button(card, QStringLiteral("Start Flonkerveld Manager"), f.FONT_BUTTON, COLOR_OK,
                                     COLOR_OK_HOVER, COLOR_WHITE, 10);
    start->setObjectName(QStringLiteral("start_button"));
    start->setFixedHeight(52);
    start->setMinimumWidth(250);
    QPushButton* quit = make_button(card, QStringLiteral("Afsluiten"), f.FONT_BUTTON, COLOR_MUTED, COLOR_NAVY_DARK,
                                    COLOR_WHITE, 10);
    quit->setObjectName(QStringLiteral("quit_button"));
    quit->setFixedHeight(52);
    quit->setMinimumWidth(140);
    buttons->addWidget(start);
    buttons->addWidget(quit);
    grid->addLayout(buttons, row++, 0, 1, 2);
    // After the last row++ this is the first unused row. It takes the spare height, so the rows
    // above stay together at the top.
    grid->setRowStretch(row, 1);

    connect(start, &QPushButton::clicked, this, &FirstSetupWindow::create_account);
    // "Afsluiten" does what the close button does.
    connect(quit, &QPushButton::clicked, this, &QWidget::close);

    setTabOrder(owner_, username_);
    setTabOrder(username_, password_);
    setTabOrder(password_, repeat_);
    setTabOrder(repeat_, start);
    setTabOrder(start, quit);

    // No field gets the keyboard focus at opening: the window itself holds it,
    // so the toolkit doesn't hand it to the first field on activation. Enter
    // is the start button, from anywhere in the window.
    setFocusPolicy(Qt::ClickFocus);
    setFocus(Qt::OtherFocusReason);
}

void FirstSetupWindow::create_account()
{
    // Spaces around the input are dropped, also for the passwords. The login and reset windows
    // trim in the same way; a change in just one of them would make a password with outer spaces
    // fail there.
    const QString owner = owner_->text().trimmed();
    const QString username = username_->text().trimmed();
    const QString password = password_->text().trimmed();
    const QString repeat = repeat_->text().trimmed();

    // Only the first fault is shown, in the order of the fields. The length is tested before the
    // repeat, so "abc" typed twice is reported as too short.
    QString fault;
    if (owner.isEmpty())
        fault = QStringLiteral("Vul de naam van de eigenaar in.");
    else if (username.isEmpty())
        fault = QStringLiteral("Vul een gebruikersnaam in.");
    else if (character_count(password) < MIN_PASSWORD_LENGTH)
        fault = QStringLiteral("Het wachtwoord moet minimaal 4 tekens bevatten.");
    else if (password != repeat)
        fault = QStringLiteral("De wachtwoorden komen niet overeen.");
    // Nothing has been changed at this point and the fields keep their text, so the user can
    // correct and try again.
    if (!fault.isEmpty()) {
        status_->setText(fault);
        return;
    }

    // Declared outside the change function because the readable code is needed after the save, for
    // the message.
    QString recovery_code;
    const bool stored = change_settings(
        app_, this, QStringLiteral("Het account kon niet worden opgeslagen:"), [&](SettingsRecord& record) {
            set_settings_text(record, "owner_name", owner);
            set_settings_text(record, "username", username);
            set_password(record, password);
            // show_login tests this flag to choose between this window and the login. It is saved
            // together with the name and password; if the save fails, the flag is put back too and
            // the next start comes here again.
            record["setup_complete"] = true;
            // The code goes into the file (as its hash) with the account, and is
            // shown only once it is stored.
            recovery_code = generate_recovery_code();
            set_recovery_code(record, recovery_code);
        });
    if (!stored)
        return;  // the error message said why; the window stays as it was

    // The code first: "wordt nu gestart" is the last word before the main window.
    app_.dialogs().information(this, QStringLiteral("Herstelcode"), recovery_code_message(recovery_code));
    app_.dialogs().information(this, QStringLiteral("Account aangemaakt"),
                               QStringLiteral("Welkom %1. Flonkerveld Manager wordt nu gestart.").arg(owner));

    // close() runs closeEvent before it returns, and without this flag that would end the program
    // right after the account was made.
    done_ = true;
    close();

    // Still allowed after close(): the deletion it asked for waits until control is back in the
    // event loop, so this object and app_ remain usable to the end of the method.
    app_.show_main_window();
    app_.setWindowTitle(APP_NAME + QLatin1Char(' ') + APP_VERSION);
    app_.build_sidebar();
    app_.show_dashboard();
}

void FirstSetupWindow::keyPressEvent(QKeyEvent* event)
{
    // A key that enter_submits doesn't take goes on to the base class, which handles it as usual.
    if (!enter_submits(this, event, [this] { create_account(); }))
        QWidget::keyPressEvent(event);
}

void FirstSetupWindow::closeEvent(QCloseEvent* event)
{
    // The quit button and the title bar's close button both end up here, as does the close() in
    // create_account. Only the last of these finds done_ set.
    event->accept();
    if (!done_)
        app_.end_program();
}

void FlonkerveldManagerApp::show_first_setup()
{
    auto* window = new FirstSetupWindow(*this);
    // 490 and 460 are half of the 980 x 920 asked for in the constructor and must change along
    // with it. On a screen 768 high the formula gives 384 - 460 = -76, which the minimum raises to
    // 10.
    place_account_window(window, 490, 460, 10);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace fvm
