// Login window and password reset, driven offscreen through the dialog seam.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "core/constants.h"
#include "core/account/recovery_code.h"
#include "core/account/settings.h"
#include "support/app_fixture.h"
#include "support/images.h"
#include "ui/account/account_windows.h"
#include "ui/account/attempt_wait.h"
#include "ui/app.h"
#include "ui/account/first_setup_window.h"
#include "ui/account/login_window.h"
#include "ui/account/reset_password_window.h"
#include "ui/collection/item_form_screen.h"
#include "ui/collection/photo_viewer.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// Runs login, password reset and locking against a settings file that belongs to the test, and
// checks the windows, the file and the program's memory against each other. The usual path is
// write_account, open_login, then open_reset with fill_reset where a reset is tested, and click;
// flush_deletes follows where a window may have closed. The account is written before the program
// is first asked for, so that it starts with it. Questions are answered in advance through
// fx.dialogs, and waiting times pass by moving fx.clock, so no test sits out a real delay.
const QString STORED_USER = QStringLiteral("Beheerder");
// Inner spaces are part of a password; only the outer ones are trimmed.
const QString STORED_PASSWORD = QStringLiteral("mijn geheim");
// Kept in the grouped form in which a user reads and types it. What gets hashed is its normalized
// form, see initTestCase.
const QString STORED_CODE = QStringLiteral("ABCD-EFGH-JKMN-PQRS-TUVW");

SettingsRecord read_settings(const AppFixture& fx)
{
    // Reads the file itself, not the program's copy. Tests that compare this with
    // fx.app().settings() prove that memory and disk agree.
    const QByteArray bytes = read_file(fx.paths().settings_path);
    return SettingsRecord::parse(bytes.constBegin(), bytes.constEnd());
}

// The record without the count of wrong attempts, which every refused one changes.
SettingsRecord without_attempts(const QByteArray& bytes)
{
    SettingsRecord record = SettingsRecord::parse(bytes.constBegin(), bytes.constEnd());
    // Both counts go together with the time of the last failure. A record from before the first
    // attempt can go through here too, which lets the tests treat the old and the new one alike.
    for (const char* key : {"login_failures", "login_failed_at", "reset_failures", "reset_failed_at"})
        record.erase(key);
    return record;
}

// settings.json can't be written while a folder stands in its place.
void block_settings_file(const AppFixture& fx)
{
    // The file must exist already, since removing a missing one fails, so write_account has to
    // come first. The folder then gets the very path of the file.
    QVERIFY(QFile::remove(fx.paths().settings_path));
    QVERIFY(QDir().mkpath(fx.paths().settings_path));
}

QString code_in_message(const QString& text)
{
    // Five groups of four characters joined by dashes, 24 characters in all. The word boundaries
    // at both ends keep it from matching inside a longer word, and the digits 0 and 1 don't belong
    // to a code. Without a match the result is an empty string, which callers can test for.
    const QRegularExpression pattern(QStringLiteral("\\b([A-Z2-9]{4}(?:-[A-Z2-9]{4}){4})\\b"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

}  // namespace

class TestLogin : public QObject {
    Q_OBJECT

private:
    // Filled by initTestCase, which QtTest runs before the first test, and only read after that.
    // Hashing is slow by design, so the tests share these two.
    QString password_hash_;
    QString code_hash_;

    // An installation with an account; the hashes are made once for all cases.
    void write_account(AppFixture& fx, bool with_code = true)
    {
        // Starts from the defaults, so a test's record has the other settings a real one would
        // have. Without with_code the key for the recovery code is left out altogether, as in an
        // installation that never got one.
        SettingsRecord r = default_settings();
        r["username"] = STORED_USER.toStdString();
        // Needed to get a login window at all: with the defaults, show_login opens the first setup
        // instead, as unfinished_setup_opens_first_start_instead checks.
        r["setup_complete"] = true;
        r["owner_name"] = "Eigenaar";
        r[PASSWORD_HASH_KEY] = password_hash_.toStdString();
        if (with_code)
            r[RECOVERY_CODE_HASH_KEY] = code_hash_.toStdString();
        write_file(fx.paths().settings_path, SettingsFile::serialize(r));
    }

    LoginWindow* open_login(AppFixture& fx)
    {
        // The window is looked up among the children of the main window. The result is null when
        // the program opened something else, so a test that depends on the window checks it first.
        fx.app().show_login();
        return fx.app().findChild<LoginWindow*>();
    }

    ResetPasswordWindow* open_reset(LoginWindow* login)
    {
        // Goes through the button a user would press, so the path from the login to the reset is
        // tested along the way. Null comes back when there is no such button or no window
        // appeared.
        auto* forgot = login->findChild<QPushButton*>(QStringLiteral("forgot_button"));
        if (!forgot)
            return nullptr;
        QTest::mouseClick(forgot, Qt::LeftButton);
        return login->findChild<ResetPasswordWindow*>();
    }

    static void fill_reset(ResetPasswordWindow* w, const QString& code, const QString& user, const QString& password,
                           const QString& repeat)
    {
        // Overwrites all four fields, including the user name that the window fills in itself. An
        // empty user therefore means an emptied field, not the stored name.
        w->code_field()->setText(code);
        w->username_field()->setText(user);
        w->password_field()->setText(password);
        w->repeat_field()->setText(repeat);
    }

    static void click(QWidget* window, const char* name)
    {
        auto* button = window->findChild<QPushButton*>(QLatin1String(name));
        // A missing button is reported by its object name. A mouse click on a disabled button has
        // no effect, so a test that wants an attempt during a waiting time has to use Enter
        // instead.
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the first hash is made, so that the two stored hashes are cheap to make and
        // to check. At a normal cost the many logins and resets here would take long.
        set_hash_cost(lowest_hash_cost());
        password_hash_ = hash_secret(STORED_PASSWORD);
        // The code is hashed in normalized form. The rows of reset_succeeds type it in lower case,
        // without dashes or with other separators, and each of those has to match this single
        // hash.
        code_hash_ = hash_secret(normalize_code(STORED_CODE));
    }

    void unfinished_setup_opens_first_start_instead()
    {
        AppFixture fx;  // a clean machine: the defaults say setup is not complete
        fx.app().show_login();
        QVERIFY(fx.app().findChild<FirstSetupWindow*>());
        QVERIFY(!fx.app().findChild<LoginWindow*>());
    }

    void login_window_opens_with_name_and_focus()
    {
        AppFixture fx;
        write_account(fx);
        LoginWindow* w = open_login(fx);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Inloggen - Flonkerveld Manager"));
        // The half sizes 260 and 380 in the placement tests belong to this size. Whoever changes
        // the window's size has to change those as well. Equal minimum and maximum sizes mean that
        // the user can't resize it.
        QCOMPARE(w->size(), QSize(520, 760));
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QVERIFY(w->isModal());
        QCOMPARE(w->username_field()->text(), STORED_USER);
        QVERIFY(w->password_field()->text().isEmpty());
        QCOMPARE(w->password_field()->echoMode(), QLineEdit::Password);
        // Asks the window for its own focus child, which Qt remembers even when the window isn't
        // active. QApplication::focusWidget() would need an active window, and this test doesn't
        // wait for one.
        QCOMPARE(w->focusWidget(), w->password_field());
        QVERIFY(!fx.app().isVisible());
        auto* version = w->findChild<QLabel*>(QStringLiteral("version_label"));
        QVERIFY(version);
        QCOMPARE(version->text(), QStringLiteral("v1.9.0 RC4b"));
    }

    void do_login_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        // Spaces and tabs around the name or the password don't count, but case and inner spaces
        // do. A blank password is the same as an empty one after trimming and must be refused like
        // any other wrong one. The very long rows have to end in the ordinary refusal too.
        QTest::newRow("exact") << STORED_USER << STORED_PASSWORD << true;
        QTest::newRow("password with surrounding spaces") << STORED_USER << "  mijn geheim \t" << true;
        QTest::newRow("user with surrounding spaces") << "  Beheerder " << STORED_PASSWORD << true;
        QTest::newRow("user in other case") << "beheerder" << STORED_PASSWORD << false;
        QTest::newRow("password in other case") << STORED_USER << "Mijn Geheim" << false;
        QTest::newRow("inner space left out") << STORED_USER << "mijngeheim" << false;
        QTest::newRow("empty password") << STORED_USER << "" << false;
        QTest::newRow("blank password") << STORED_USER << "    " << false;
        QTest::newRow("empty user") << "" << STORED_PASSWORD << false;
        QTest::newRow("non-ASCII password") << STORED_USER << "mijn geheïm€" << false;
        QTest::newRow("very long password") << STORED_USER << QString(20000, QLatin1Char('x')) << false;
        QTest::newRow("very long user") << QString(5000, QLatin1Char('B')) << STORED_PASSWORD << false;
    }

    void do_login()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        AppFixture fx;
        write_account(fx);
        LoginWindow* w = open_login(fx);
        QVERIFY(w);
        w->username_field()->setText(user);
        w->password_field()->setText(password);
        click(w, "login_button");
        flush_deletes();

        // The account has a hash and a recovery code, so a login has nothing to bring up to date
        // and nothing to tell. A refusal shows in the window's own label, not in a dialog.
        QVERIFY(fx.dialogs.calls().isEmpty());
        QVERIFY(fx.has_app());
        if (accepted) {
            QVERIFY(!fx.app().findChild<LoginWindow*>());
            QVERIFY(fx.app().isVisible());
        } else {
            // After a refusal the same window stays open. The password is emptied and gets the
            // focus for the next try, while the user name stays exactly as typed, down to the
            // empty one.
            QCOMPARE(fx.app().findChild<LoginWindow*>(), w);
            QVERIFY(!fx.app().isVisible());
            QCOMPARE(w->status_label()->text(), QStringLiteral("Gebruikersnaam of wachtwoord is onjuist."));
            QVERIFY(w->password_field()->text().isEmpty());
            QCOMPARE(w->focusWidget(), w->password_field());
            QCOMPARE(w->username_field()->text(), user);
        }
    }

    void failed_attempts_can_be_repeated()
    {
        AppFixture fx;
        write_account(fx);
        LoginWindow* w = open_login(fx);
        // Two wrong attempts, because a third in a row would bring a wait and disable the button.
        // This way the right password can follow at once without moving the clock.
        for (const char* wrong : {"fout", "nog fout"}) {
            w->password_field()->setText(QLatin1String(wrong));
            click(w, "login_button");
            QVERIFY(!fx.app().isVisible());
        }
        w->password_field()->setText(STORED_PASSWORD);
        click(w, "login_button");
        flush_deletes();
        QVERIFY(fx.app().isVisible());
    }

    // After three wrong attempts in a row each next one waits 1, 2, 4, ... up
    // to 30 seconds, shown in the window with its button disabled, and
    // refused without a check when tried anyway (Enter); the count outlives
    // a restart, and a right attempt ends it.
    void wrong_attempts_slow_the_next_ones_down_data()
    {
        QTest::addColumn<bool>("recovery_code");
        QTest::newRow("the password at the login") << false;
        QTest::newRow("a recovery code in the reset window") << true;
    }
    void wrong_attempts_slow_the_next_ones_down()
    {
        QFETCH(bool, recovery_code);
        AppFixture fx;
        write_account(fx);
        QWidget* window = nullptr;
        // Sets window through the reference, and the functions below look their widgets up in it
        // each time. They go on working after the restart further down, when open runs again and
        // window points to a new one.
        const auto open = [&] {
            LoginWindow* login = open_login(fx);
            window = recovery_code ? static_cast<QWidget*>(open_reset(login)) : login;
        };
        open();
        QVERIFY(window);
        const auto field = [&](const char* name) { return window->findChild<QLineEdit*>(QLatin1String(name)); };
        // By Enter, which goes past a disabled button.
        const auto attempt = [&](const QString& secret) {
            field(recovery_code ? "code_field" : "password_field")->setText(secret);
            // The two passwords are valid and equal, so a refusal can come from nothing but the
            // code. The same values let the right code pass at the end.
            if (recovery_code) {
                field("password_field")->setText(QStringLiteral("nieuw1"));
                field("repeat_field")->setText(QStringLiteral("nieuw1"));
            }
            QTest::keyClick(window, Qt::Key_Return);
        };
        const auto status = [&] { return window->findChild<QLabel*>(QStringLiteral("status_label"))->text(); };
        const auto button = [&] {
            return window->findChild<QPushButton*>(QLatin1String(recovery_code ? "reset_button" : "login_button"));
        };
        // Asks the waiting time to look at the clock again and tells whether it is still running.
        // The test's clock is moved by hand, so the refresh is done by hand as well.
        const auto waiting = [&] { return window->findChild<AttemptWait*>()->refresh(); };

        QList<int> waits;
        for (int i = 0; i < 9; ++i) {
            attempt(QStringLiteral("fout"));
            int seconds = 0;
            while (waiting()) {
                QVERIFY(!button()->isEnabled());
                if (seconds == 0) {
                    // waits holds the attempts finished so far. The third wrong one finds two in
                    // it and gives 1 << 0 = 1 second, the seventh finds six and gives 1 << 4 = 16.
                    // The eighth would give 32 and is cut to 30.
                    const int expected = std::min(30, 1 << (waits.size() - 2));
                    QVERIFY2(status().endsWith(QStringLiteral("\nProbeer het over %1 seconden opnieuw.").arg(expected)),
                             qPrintable(status()));
                    // Tried anyway, with the right secret: refused unchecked.
                    attempt(recovery_code ? STORED_CODE : STORED_PASSWORD);
                    QVERIFY(fx.dialogs.calls().isEmpty());
                    QVERIFY(!fx.app().isVisible());
                }
                // Time goes on one second per round, so seconds ends up as the length of the wait
                // as measured. Since the attempt made during the wait mustn't count as another
                // wrong one, the total still has to match the expected list.
                fx.clock.advance(1);
                ++seconds;
            }
            QVERIFY(button()->isEnabled());
            waits << seconds;
        }
        QCOMPARE(waits, (QList<int>{0, 0, 1, 2, 4, 8, 16, 30, 30}));

        // A new start waits as well, for what is left.
        attempt(QStringLiteral("fout"));
        // This tenth wrong attempt brings another wait of 30 seconds. With 10 of them gone before
        // the restart, 20 are left, which works only if the moment of the failure is kept in the
        // file.
        fx.clock.advance(10);
        fx.reset_app();
        open();
        QVERIFY(window);
        QVERIFY(waiting());
        // The whole text is compared here, not just its end: the new window has refused nothing
        // yet, so the line about the wait stands alone.
        QCOMPARE(status(), QStringLiteral("Probeer het over 20 seconden opnieuw."));
        fx.clock.advance(20);
        QVERIFY(!waiting());

        attempt(recovery_code ? STORED_CODE : STORED_PASSWORD);
        flush_deletes();
        const std::string counted = recovery_code ? "reset_failures" : "login_failures";
        // The count must be gone from the file as well as from memory. If it stayed in one of
        // them, a later single mistake could bring a long wait.
        QVERIFY(!read_settings(fx).contains(counted));
        QVERIFY(!fx.app().settings().contains(counted));
        // A right password shows the main window, while a right code shows by the dialogs that
        // follow it. Until here no dialog had been called, as the loop checks during each wait.
        QVERIFY(recovery_code ? !fx.dialogs.calls().isEmpty() : fx.app().isVisible());
    }

    void no_stored_password_refuses_everything()
    {
        AppFixture fx;
        SettingsRecord r = default_settings();
        r["setup_complete"] = true;
        // An account that is set up but has neither a hash nor a password in clear text. No input
        // may open it, not even the empty one that would equal a missing password.
        write_file(fx.paths().settings_path, SettingsFile::serialize(r));
        LoginWindow* w = open_login(fx);
        QVERIFY(w);
        QCOMPARE(w->username_field()->text(), DEFAULT_USERNAME);
        for (const char* typed : {"", "admin", "password", "    "}) {
            // Past the wait that wrong attempts bring.
            fx.clock.advance(60);
            w->findChild<AttemptWait*>()->refresh();
            w->password_field()->setText(QLatin1String(typed));
            click(w, "login_button");
            // From the third wrong attempt on, the message has a second line about the wait. Only
            // the first line is compared, so the check is the same for all four inputs.
            QCOMPARE(w->status_label()->text().section(QLatin1Char('\n'), 0, 0),
                     QStringLiteral("Gebruikersnaam of wachtwoord is onjuist."));
            QVERIFY(!fx.app().isVisible());
        }
    }

    // A login brings an older installation's account up to date at once: a
    // password kept in clear text is replaced by its hash, and an installation
    // without a recovery code gets one, shown once. An up-to-date one is left
    // as it is.
    void login_brings_an_older_account_up_to_date_data()
    {
        QTest::addColumn<bool>("clear_text");
        QTest::addColumn<bool>("with_code");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("clear-text password, no recovery code") << true << false << false;
        QTest::newRow("hashed password, no recovery code") << false << false << false;
        QTest::newRow("clear-text password beside a recovery code") << true << true << false;
        QTest::newRow("up to date") << false << true << false;
        QTest::newRow("clear-text password, file can't be written: told, and the login goes on")
            << true << false << true;
    }
    void login_brings_an_older_account_up_to_date()
    {
        QFETCH(bool, clear_text);
        QFETCH(bool, with_code);
        QFETCH(bool, blocked);
        AppFixture fx;
        write_account(fx, with_code);
        if (clear_text) {
            // Turns the record into that of an older installation: the hash goes and the password
            // stands in clear text under its own key. This happens before the program starts,
            // which then reads it as its account.
            SettingsRecord r = read_settings(fx);
            r.erase(PASSWORD_HASH_KEY);
            r["password"] = STORED_PASSWORD.toStdString();
            write_file(fx.paths().settings_path, SettingsFile::serialize(r));
        }
        const QByteArray before = read_file(fx.paths().settings_path);
        LoginWindow* w = open_login(fx);
        QVERIFY(w);
        // Blocked after the login window is open, because the program has to read the account
        // first. From here on reading still works from memory, but a save fails.
        if (blocked)
            block_settings_file(fx);
        // A refused attempt changes nothing but the count of wrong ones (whose
        // save keeps a clear-text password as its hash, as every save does).
        w->password_field()->setText(QStringLiteral("fout"));
        click(w, "login_button");
        QVERIFY(fx.dialogs.calls().isEmpty());
        if (!blocked) {
            SettingsRecord now = without_attempts(read_file(fx.paths().settings_path));
            SettingsRecord then = without_attempts(before);
            // The wrong attempt's save has already replaced the clear text by a hash, so the two
            // records differ in how they hold the password. First the hash is checked against the
            // right password, then both forms are taken out of both records and the rest has to be
            // equal.
            if (clear_text) {
                QVERIFY(check_password(now, STORED_PASSWORD));
                for (SettingsRecord* record : {&now, &then})
                    for (const char* key : {"password", PASSWORD_HASH_KEY})
                        record->erase(key);
            }
            QVERIFY(now == then);
        }

        w->password_field()->setText(QLatin1Char(' ') + STORED_PASSWORD + QLatin1Char(' '));
        click(w, "login_button");
        flush_deletes();
        QVERIFY(fx.app().isVisible());
        const auto calls = fx.dialogs.calls();
        if (blocked) {
            // One dialog and no more: the error. This account has no recovery code either, but a
            // code that couldn't be stored mustn't be shown, since it would never work.
            QCOMPARE(calls.size(), 1);
            QCOMPARE(calls[0].title, QStringLiteral("Fout"));
            QVERIFY(calls[0].text.startsWith(QStringLiteral("Het account kon niet worden bijgewerkt:\n")));
            QVERIFY(fx.app().settings().contains("password"));  // memory still matches the file
            return;
        }
        if (!clear_text && with_code) {
            QVERIFY(calls.isEmpty());
            // The file is the same byte for byte, although the wrong attempt before it had saved a
            // count. The right login must therefore take the count out again and change nothing
            // else.
            QCOMPARE(read_file(fx.paths().settings_path), before);
            return;
        }
        const SettingsRecord stored = read_settings(fx);
        QVERIFY(!stored.contains("password"));
        // Searches the raw bytes for the password, so a copy under another key would be found too.
        // The line before it looks at the one known key only.
        QVERIFY(!read_file(fx.paths().settings_path).contains(STORED_PASSWORD.toUtf8()));
        QVERIFY(check_password(stored, STORED_PASSWORD));
        QVERIFY(stored == fx.app().settings());
        if (with_code) {
            QVERIFY(calls.isEmpty());
            QVERIFY(check_recovery_code(stored, STORED_CODE));
        } else {
            QCOMPARE(calls.size(), 1);
            QCOMPARE(calls[0].title, QStringLiteral("Herstelcode"));
            const QString code = code_in_message(calls[0].text);
            // The code the user reads has to be the one whose hash is stored. The file itself
            // mustn't contain it in readable form.
            QVERIFY(check_recovery_code(stored, code));
            QVERIFY(!read_file(fx.paths().settings_path).contains(code.toLatin1()));
        }

        // Shown once: the next start's login says nothing.
        fx.reset_app();
        // The message with the code from the first login is still recorded, so it is cleared here.
        // Otherwise the last check would see it and fail.
        fx.dialogs.clear();
        w = open_login(fx);
        w->password_field()->setText(STORED_PASSWORD);
        click(w, "login_button");
        flush_deletes();
        QVERIFY(fx.app().isVisible());
        QVERIFY(fx.dialogs.calls().isEmpty());
    }

    void enter_in_user_field_only_moves_focus()
    {
        AppFixture fx;
        write_account(fx);
        LoginWindow* w = open_login(fx);
        // The password is already right, so if Return in the user field did make an attempt, the
        // main window would open and the test would notice.
        w->password_field()->setText(STORED_PASSWORD);
        w->username_field()->setFocus();
        QTest::keyClick(w->username_field(), Qt::Key_Return);
        QCOMPARE(w->focusWidget(), w->password_field());
        QVERIFY(w->status_label()->text().isEmpty());
        QCOMPARE(w->password_field()->text(), STORED_PASSWORD);
        QVERIFY(!fx.app().isVisible());

        QTest::keyClick(w->password_field(), Qt::Key_Return);
        flush_deletes();
        QVERIFY(fx.app().isVisible());
        QVERIFY(!fx.app().findChild<LoginWindow*>());
    }

    void enter_elsewhere_is_one_attempt_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("password field") << "password_field";
        QTest::newRow("login button") << "login_button";
        QTest::newRow("forgot button") << "forgot_button";
    }

    void enter_elsewhere_is_one_attempt()
    {
        QFETCH(QString, focus);
        AppFixture fx;
        write_account(fx);
        LoginWindow* w = open_login(fx);
        w->password_field()->setText(QStringLiteral("fout"));
        auto* target = w->findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus();
        // Key_Enter is the key on the number pad, while the tests around this one send Key_Return.
        // Qt treats them as two keys, so both need to work.
        QTest::keyClick(target, Qt::Key_Enter);
        QCOMPARE(w->status_label()->text(), QStringLiteral("Gebruikersnaam of wachtwoord is onjuist."));
        // Enter on the forgot button is an attempt, not a reset window.
        QVERIFY(!w->findChild<ResetPasswordWindow*>());
    }

    void closing_login_ends_program()
    {
        AppFixture fx;
        write_account(fx);
        const QByteArray before = read_file(fx.paths().settings_path);
        LoginWindow* w = open_login(fx);
        w->close();
        flush_deletes();
        // With the login closed there is no way into the program, so it has to end instead of
        // staying on hidden. The account file isn't touched by this.
        QVERIFY(!fx.has_app());
        QCOMPARE(read_file(fx.paths().settings_path), before);
    }

    void placement_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("half_width");
        QTest::addColumn<int>("half_height");
        QTest::addColumn<int>("min_y");  // -1: none
        QTest::addColumn<QPoint>("expected");
        // The expected points are half of what remains of the screen beside the window: 1920 - 520
        // = 1400 gives x = 700, and 1080 - 760 = 320 gives y = 160. On a screen smaller than the
        // window the result is negative.
        QTest::newRow("login on full HD") << QSize(1920, 1080) << 260 << 380 << -1 << QPoint(700, 160);
        QTest::newRow("login on small screen goes negative") << QSize(800, 600) << 260 << 380 << -1 << QPoint(140, -80);
        QTest::newRow("odd sizes round toward zero") << QSize(1367, 769) << 260 << 380 << -1 << QPoint(423, 4);
        // Shows that the subtraction comes before the halving: 501 - 520 = -19 gives -9. Halving
        // first would give 250 - 260 = -10.
        QTest::newRow("negative halves round toward zero") << QSize(501, 741) << 260 << 380 << -1 << QPoint(-9, -9);
        // The centre would be at y = (768 - 920) / 2 = -76, which the bound raises to 10. The
        // bound is for y alone, as the next row shows with x = -90.
        QTest::newRow("setup raised to 10") << QSize(1366, 768) << 490 << 460 << 10 << QPoint(193, 10);
        QTest::newRow("setup x unbounded") << QSize(800, 600) << 490 << 460 << 10 << QPoint(-90, 10);
        QTest::newRow("reset raised to 20") << QSize(800, 560) << 330 << 280 << 20 << QPoint(70, 20);
        QTest::newRow("reset on full HD") << QSize(1920, 1080) << 330 << 280 << 20 << QPoint(630, 260);
    }

    void placement()
    {
        QFETCH(QSize, screen);
        QFETCH(int, half_width);
        QFETCH(int, half_height);
        QFETCH(int, min_y);
        QFETCH(QPoint, expected);
        // An int column can't hold a missing value, so the rows write -1 for no bound, and it
        // becomes an empty optional here. A bound of 0 would still be a real one.
        const std::optional<int> bound = min_y < 0 ? std::nullopt : std::optional<int>(min_y);
        QCOMPARE(account_window_position(screen, half_width, half_height, bound), expected);
    }

    void placement_keeps_the_window_on_the_screen_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("expected");
        const QRect laptop(0, 0, 1280, 680);
        QTest::newRow("a window that fits stays where it is") << QRect(380, 20, 520, 600) << laptop << QPoint(380, 20);
        QTest::newRow("a title bar above the screen comes down")
            << QRect(380, -40, 520, 672) << laptop << QPoint(380, 0);
        // The window would end at 300 + 600 = 900, below the available 680, so it moves up to 680
        // - 600 = 80. A window that is too wide can't fit at both sides, and then the left edge
        // wins.
        QTest::newRow("a window below the task bar goes up") << QRect(380, 300, 520, 600) << laptop << QPoint(380, 80);
        QTest::newRow("a window too wide starts at the left edge")
            << QRect(-90, 10, 1400, 600) << laptop << QPoint(0, 10);
        QTest::newRow("a second screen to the right keeps it there")
            << QRect(1300, -20, 520, 600) << QRect(1280, 0, 1366, 728) << QPoint(1300, 0);
    }

    void placement_keeps_the_window_on_the_screen()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, available);
        QFETCH(QPoint, expected);
        QCOMPARE(keep_within(frame, available), expected);
    }

    void windows_are_placed_on_their_screen()
    {
        AppFixture fx;
        write_account(fx);
        LoginWindow* w = open_login(fx);
        const QSize screen = w->screen()->geometry().size();
        // The login passes no lower bound, so its y may be negative on a small screen. The reset
        // window below passes 20.
        QCOMPARE(w->pos(), account_window_position(screen, 260, 380));
        ResetPasswordWindow* r = open_reset(w);
        QVERIFY(r);
        QCOMPARE(r->pos(), account_window_position(screen, 330, 280, 20));
    }

    void enter_in_the_reset_window_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Return in a field checks, as the reset button does") << "repeat_field" << false;
        QTest::newRow("Return on Annuleren presses Annuleren") << "cancel_button" << true;
    }

    void enter_in_the_reset_window()
    {
        QFETCH(QString, focus);
        QFETCH(bool, closes);
        AppFixture fx;
        write_account(fx);
        ResetPasswordWindow* r = open_reset(open_login(fx));
        QVERIFY(r);
        // Annuleren destroys the window, after which r points to nothing. The QPointer tells
        // whether that happened, and r is used again only in the case where the window stays.
        const QPointer<ResetPasswordWindow> window = r;
        auto* target = r->findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        flush_deletes();
        QCOMPARE(window.isNull(), closes);
        if (!closes)
            QCOMPARE(r->status_label()->text(), QStringLiteral("Vul eerst de herstelcode in."));
        QVERIFY(fx.dialogs.calls().isEmpty());
    }

    void reset_window_opens_over_login()
    {
        AppFixture fx;
        write_account(fx);
        LoginWindow* w = open_login(fx);
        ResetPasswordWindow* r = open_reset(w);
        QVERIFY(r);
        QCOMPARE(r->windowTitle(), QStringLiteral("Wachtwoord opnieuw instellen"));
        QCOMPARE(r->size(), QSize(660, 560));
        QCOMPARE(r->minimumSize(), r->maximumSize());
        QCOMPARE(r->parentWidget(), w);
        QVERIFY(r->isModal());
        QCOMPARE(r->username_field()->text(), STORED_USER);
        QVERIFY(r->code_field()->text().isEmpty());
        QCOMPARE(r->password_field()->echoMode(), QLineEdit::Password);
        QCOMPARE(r->repeat_field()->echoMode(), QLineEdit::Password);
        auto* hint = r->findChild<QLabel*>(QStringLiteral("reset_hint"));
        QVERIFY(hint && hint->text().contains(SUPPORT_EMAIL));
        // On top only for the opening moment.
        QVERIFY(r->windowFlags() & Qt::WindowStaysOnTopHint);
        // Changing the flags of a window hides it in Qt until it is shown again. The check for
        // visibility after this makes sure that the window doesn't vanish when its opening moment
        // is over.
        r->end_keep_on_top();
        QVERIFY(!(r->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(r->isVisible());
        // Each click opens a new window.
        click(w, "forgot_button");
        QCOMPARE(w->findChildren<ResetPasswordWindow*>().size(), 2);
    }

    void reset_checks_data()
    {
        QTest::addColumn<bool>("has_code");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("message");
        const QString no_code = QStringLiteral("Deze installatie heeft geen herstelcode. Neem contact op met %1 om weer "
                                               "toegang te krijgen.")
                                    .arg(SUPPORT_EMAIL);
        const QString empty = QStringLiteral("Vul eerst de herstelcode in.");
        const QString wrong =
            QStringLiteral("De herstelcode komt niet overeen met de herstelcode van deze installatie.");
        const QString short_pw = QStringLiteral("Het nieuwe wachtwoord moet minimaal 4 tekens bevatten.");
        const QString differ = QStringLiteral("De wachtwoorden komen niet overeen.");
        // The rows fix the order of the checks: a stored code, a typed code, the right code, the
        // password's length, the repetition. Several rows break more than one rule, and the
        // message of the first broken one has to appear. "Empty code" also has a short password
        // and a different repetition, but hears about the code.
        QTest::newRow("no stored code, whatever is typed") << false << STORED_CODE << "nieuw1" << "nieuw1" << no_code;
        QTest::newRow("no stored code, nothing typed") << false << "" << "" << "" << no_code;
        QTest::newRow("empty code") << true << "" << "ab" << "cd" << empty;
        QTest::newRow("blank code") << true << "   " << "nieuw1" << "nieuw1" << empty;
        QTest::newRow("wrong code with short password") << true << "ABCD-EFGH-JKMN-PQRS-TUVX" << "ab" << "ab" << wrong;
        QTest::newRow("code one group short") << true << "ABCD-EFGH-JKMN-PQRS" << "nieuw1" << "nieuw1" << wrong;
        QTest::newRow("code with one character more") << true << "ABCD-EFGH-JKMN-PQRS-TUVWX" << "nieuw1" << "nieuw1"
                                                      << wrong;
        QTest::newRow("code with its groups in another order")
            << true << "EFGH-ABCD-JKMN-PQRS-TUVW" << "nieuw1" << "nieuw1" << wrong;
        QTest::newRow("right code, short password") << true << STORED_CODE << "abc" << "abc" << short_pw;
        // Seven characters as typed, but three after trimming, one below the minimum of 4. The
        // repetition without spaces equals it, so the length is the reason for the refusal.
        QTest::newRow("right code, 3 characters in spaces") << true << STORED_CODE << "  abc  " << "abc" << short_pw;
        QTest::newRow("short and different") << true << STORED_CODE << "ab" << "cd" << short_pw;
        QTest::newRow("right code, different repetition") << true << STORED_CODE << "nieuw1" << "nieuw2" << differ;
    }

    void reset_checks()
    {
        QFETCH(bool, has_code);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(QString, message);
        AppFixture fx;
        write_account(fx, has_code);
        const QByteArray before = read_file(fx.paths().settings_path);
        LoginWindow* w = open_login(fx);
        ResetPasswordWindow* r = open_reset(w);
        QVERIFY(r);
        fill_reset(r, code, QStringLiteral("nieuwe naam"), password, repeat);
        click(r, "reset_button");
        flush_deletes();
        QCOMPARE(r->status_label()->text(), message);
        QVERIFY(fx.dialogs.calls().isEmpty());  // no question before every check passes
        // A wrong code raises the count of attempts in the file, so the two records are compared
        // without it. All else has to stay, including the user name, though another one was typed.
        QVERIFY(without_attempts(read_file(fx.paths().settings_path)) == without_attempts(before));
        QCOMPARE(settings_text(fx.app().settings(), "username"), STORED_USER);
        // The same window stays open with its fields as they were, so that the user can correct
        // one of them. The login window, by contrast, empties its password after a refusal.
        QCOMPARE(w->findChild<ResetPasswordWindow*>(), r);
        QCOMPARE(r->code_field()->text(), code);
        QCOMPARE(r->password_field()->text(), password);
    }

    void reset_succeeds_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("expected_user");
        // Whether the case also walks on to the next reset and login (slow: more hashing).
        QTest::addColumn<bool>("follow_up");
        QTest::newRow("code as shown, then old code refused and new login") << STORED_CODE << STORED_USER << STORED_USER
                                                                             << true;
        // This row and the ones after it type the same twenty characters in other ways. Case,
        // spaces, tabs, dashes and underscores make no difference, and neither does the place
        // where the groups are split.
        QTest::newRow("lower case") << "abcd-efgh-jkmn-pqrs-tuvw" << STORED_USER << STORED_USER << false;
        QTest::newRow("spaces inside and around") << "  ABCD - EFGH-JKMN -PQRS-TU VW " << STORED_USER << STORED_USER << false;
        QTest::newRow("underscores for dashes") << "abcd_efgh_JKMN_pqrs_tuvw" << STORED_USER << STORED_USER << false;
        QTest::newRow("without separators") << "ABCDEFGHJKMNPQRSTUVW" << STORED_USER << STORED_USER << false;
        QTest::newRow("lower case without separators") << "abcdefghjkmnpqrstuvw" << STORED_USER << STORED_USER
                                                       << false;
        QTest::newRow("grouped otherwise, with tabs") << "ABCDEF\tGHJKMN PQRS-TUVW" << STORED_USER << STORED_USER
                                                      << false;
        QTest::newRow("new user name, trimmed") << STORED_CODE << "  Nieuwe Naam " << "Nieuwe Naam" << false;
        QTest::newRow("empty user name becomes admin") << STORED_CODE << "   " << "admin" << false;
        QTest::newRow("non-ASCII user name") << STORED_CODE << "Ærøskøbing" << "Ærøskøbing" << false;
    }

    void reset_succeeds()
    {
        QFETCH(QString, code);
        QFETCH(QString, user);
        QFETCH(QString, expected_user);
        QFETCH(bool, follow_up);
        AppFixture fx;
        write_account(fx);
        // The 59 seconds are there to show that the stored time is cut to the minute and not
        // rounded: 07:08:59 has to become 07:08.
        fx.clock.set(QDateTime(QDate(2026, 2, 3), QTime(7, 8, 59)));
        LoginWindow* w = open_login(fx);
        // Left in the login window on purpose. After the reset this field has to be empty, so that
        // no rest of an old password stands in front of the new one.
        w->password_field()->setText(QStringLiteral("half getypt"));
        ResetPasswordWindow* r = open_reset(w);
        QVERIFY(r);
        // The password has spaces around it and the repetition has none. They count as equal after
        // trimming, and the trimmed form is what the stored hash has to match.
        fill_reset(r, code, user, QStringLiteral("  nieuw wachtwoord "), QStringLiteral("nieuw wachtwoord"));
        fx.dialogs.answer_question(true);
        click(r, "reset_button");
        flush_deletes();

        const auto calls = fx.dialogs.calls();
        // The order matters as well as the number: first the question, then the new code, then the
        // confirmation. Nothing is shown as changed before the user has agreed.
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[0].kind, QStringLiteral("question"));
        QCOMPARE(calls[0].title, QStringLiteral("Wachtwoord wijzigen"));
        QCOMPARE(calls[1].kind, QStringLiteral("information"));
        QCOMPARE(calls[1].title, QStringLiteral("Herstelcode"));
        const QString new_code = code_in_message(calls[1].text);
        QVERIFY(!new_code.isEmpty());
        QVERIFY(new_code != STORED_CODE);
        QCOMPARE(calls[2].kind, QStringLiteral("information"));
        QCOMPARE(calls[2].title, QStringLiteral("Wachtwoord gewijzigd"));
        QCOMPARE(calls[2].text, QStringLiteral("Het wachtwoord is succesvol gewijzigd.\n\nU kunt nu opnieuw inloggen "
                                               "met uw nieuwe wachtwoord."));

        const SettingsRecord stored = read_settings(fx);
        QCOMPARE(QString::fromStdString(stored["username"].get<std::string>()), expected_user);
        QCOMPARE(QString::fromStdString(stored["password_reset_at"].get<std::string>()),
                 QStringLiteral("03-02-2026 07:08"));
        QVERIFY(verify_secret(QString::fromStdString(stored[PASSWORD_HASH_KEY].get<std::string>()),
                              QStringLiteral("nieuw wachtwoord")));
        // The code is spent: only the new one is stored, and never in clear.
        QVERIFY(check_recovery_code(stored, new_code));
        QVERIFY(!read_file(fx.paths().settings_path).contains(new_code.toLatin1()));
        // Looks for the code without its dashes too, because the grouped search above wouldn't
        // find it stored that way.
        QVERIFY(!read_file(fx.paths().settings_path).contains(normalize_code(new_code).toLatin1()));

        QVERIFY(!w->findChild<ResetPasswordWindow*>());
        QCOMPARE(fx.app().findChild<LoginWindow*>(), w);
        QCOMPARE(w->username_field()->text(), expected_user);
        QVERIFY(w->password_field()->text().isEmpty());
        QVERIFY(!fx.app().isVisible());

        if (!follow_up)
            return;
        // The login now takes the new account, and the old code no longer opens a reset.
        ResetPasswordWindow* again = open_reset(w);
        fill_reset(again, STORED_CODE, QString(), QStringLiteral("anders1"), QStringLiteral("anders1"));
        click(again, "reset_button");
        QCOMPARE(again->status_label()->text(),
                 QStringLiteral("De herstelcode komt niet overeen met de herstelcode van deze installatie."));
        again->close();
        flush_deletes();
        // The user name needs no typing, since the reset has already put the new one in the login
        // window. The refused code just before doesn't stand in the way of this login.
        w->password_field()->setText(QStringLiteral("nieuw wachtwoord"));
        click(w, "login_button");
        flush_deletes();
        QVERIFY(fx.app().isVisible());
    }

    void declining_changes_nothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("answer no") << "no";
        QTest::newRow("Annuleren") << "cancel";
        QTest::newRow("close button") << "close";
    }

    void declining_changes_nothing()
    {
        QFETCH(QString, how);
        AppFixture fx;
        write_account(fx);
        const QByteArray before = read_file(fx.paths().settings_path);
        // A copy, not a reference, so that the comparison at the end is with the state before the
        // reset and not with the current one.
        const SettingsRecord record_before = fx.app().settings();
        LoginWindow* w = open_login(fx);
        ResetPasswordWindow* r = open_reset(w);
        // Every field is valid, so nothing but the user's refusal keeps the account from changing.
        fill_reset(r, STORED_CODE, QStringLiteral("ander"), QStringLiteral("nieuw1"), QStringLiteral("nieuw1"));
        if (how == QLatin1String("no")) {
            fx.dialogs.answer_question(false);
            click(r, "reset_button");
        } else if (how == QLatin1String("cancel")) {
            click(r, "cancel_button");
        } else {
            r->close();
        }
        flush_deletes();
        QCOMPARE(read_file(fx.paths().settings_path), before);
        QVERIFY(fx.app().settings() == record_before);
        // The new code would come as an information dialog. None may appear, since the old code is
        // still the one that counts.
        QCOMPARE(fx.dialogs.calls("information").size(), 0);
        QCOMPARE(w->username_field()->text(), STORED_USER);
        QVERIFY(fx.has_app());
        QCOMPARE(fx.app().findChild<LoginWindow*>(), w);
        if (how == QLatin1String("no"))
            QCOMPARE(w->findChild<ResetPasswordWindow*>(), r);  // stays open
        else
            QVERIFY(!w->findChild<ResetPasswordWindow*>());
    }

    // Once every check passes, the message of an earlier attempt goes before
    // the question is asked, and stays gone after "Nee".
    void earlier_message_goes_once_the_checks_pass()
    {
        AppFixture fx;
        write_account(fx);
        LoginWindow* w = open_login(fx);
        ResetPasswordWindow* r = open_reset(w);
        fill_reset(r, STORED_CODE, STORED_USER, QStringLiteral("nieuw1"), QStringLiteral("nieuw2"));
        click(r, "reset_button");
        QCOMPARE(r->status_label()->text(), QStringLiteral("De wachtwoorden komen niet overeen."));
        // With the repetition corrected every check passes, and the question comes up. Declining
        // it keeps the window open, so its label can still be read.
        r->repeat_field()->setText(QStringLiteral("nieuw1"));
        fx.dialogs.answer_question(false);
        click(r, "reset_button");
        QCOMPARE(fx.dialogs.calls(QStringLiteral("question")).size(), 1);
        QCOMPARE(r->status_label()->text(), QString());
        QCOMPARE(w->findChild<ResetPasswordWindow*>(), r);
    }

    void reset_reports_failing_save()
    {
        AppFixture fx;
        write_account(fx);
        LoginWindow* w = open_login(fx);
        const SettingsRecord record_before = fx.app().settings();
        ResetPasswordWindow* r = open_reset(w);
        fill_reset(r, STORED_CODE, QStringLiteral("ander"), QStringLiteral("nieuw1"), QStringLiteral("nieuw1"));
        // The folder takes the file's place after the record was read and before the button is
        // pressed. The checks can pass from memory, and the save is the step that fails.
        block_settings_file(fx);
        fx.dialogs.answer_question(true);
        click(r, "reset_button");
        flush_deletes();

        const auto errors = fx.dialogs.calls("error");
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].title, QStringLiteral("Fout"));
        QVERIFY(errors[0].text.startsWith(QStringLiteral("Het wachtwoord kon niet worden gewijzigd:\n")));
        // The text must be longer than its fixed opening, which means that a reason follows it.
        QVERIFY(errors[0].text.size() > QStringLiteral("Het wachtwoord kon niet worden gewijzigd:\n").size());
        // No code is shown that isn't stored, and memory still holds the stored account.
        QCOMPARE(fx.dialogs.calls("information").size(), 0);
        QVERIFY(fx.app().settings() == record_before);
        // The old code must still work in memory. Otherwise the user would be left with a spent
        // code and no new one.
        QVERIFY(check_recovery_code(fx.app().settings(), STORED_CODE));
        QCOMPARE(w->findChild<ResetPasswordWindow*>(), r);
        QCOMPARE(w->username_field()->text(), STORED_USER);
    }

    // "Vergrendelen" on a computer others use: everything of the program
    // hidden behind the login window, and back as it was after the login.
    void locking_hides_the_program_until_the_login_data()
    {
        QTest::addColumn<bool>("by_key");
        QTest::newRow("locked with the sidebar button") << false;
        QTest::newRow("locked with Ctrl+L") << true;
    }

    void locking_hides_the_program_until_the_login()
    {
        QFETCH(bool, by_key);
        AppFixture fx;
        write_account(fx);
        FlonkerveldManagerApp& app = fx.app();
        app.show_main_window();
        // Made a normal window before it gets its geometry, so that this rectangle is the one in
        // use. It has to come back unchanged after the login.
        app.showNormal();
        app.setGeometry(QRect(120, 90, 1400, 850));
        app.show_item_form();
        auto* form = qobject_cast<ItemFormScreen*>(app.body());
        // A change that isn't saved, typed before locking. It has to be there afterwards, which a
        // form built anew from the database couldn't offer.
        qobject_cast<QLineEdit*>(form->field_input(QStringLiteral("naam")))->setText(QStringLiteral("Molen"));
        const QString photo = fx.root() + QStringLiteral("/molen.png");
        write_png(photo, 80, 60);
        // A second window beside the main one. Hiding the main window alone would leave the photo
        // in sight, so both are checked.
        app.open_photo_window(photo);
        PhotoViewer* viewer = app.findChild<PhotoViewer*>();
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        const QRect where = app.geometry();

        if (by_key) {
            app.activateWindow();
            // A shortcut is handled in the active window, and becoming active can take a moment.
            // QTRY_COMPARE keeps processing events until it is so or the time is up.
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&app));
            QTest::keyClick(&app, Qt::Key_L, Qt::ControlModifier);
        } else {
            QPushButton* lock = nullptr;
            // The sidebar's buttons have the same object name, so the text, with its icon, picks
            // the right one.
            for (QPushButton* button : app.findChildren<QPushButton*>(QStringLiteral("menu_button")))
                if (button->text() == QStringLiteral("🔒  Vergrendelen"))
                    lock = button;
            QVERIFY(lock);
            QCOMPARE(lock->toolTip(), QStringLiteral("Vergrendelen (Ctrl+L)"));
            QTest::mouseClick(lock, Qt::LeftButton);
        }
        LoginWindow* login = app.findChild<LoginWindow*>();
        QVERIFY(login && login->isVisible());
        QVERIFY(!app.isVisible());
        QVERIFY(!viewer->isVisible());
        QVERIFY(fx.dialogs.calls().isEmpty());  // nothing asked: the form stays as it is

        login->password_field()->setText(QStringLiteral("fout"));
        click(login, "login_button");
        QVERIFY(!app.isVisible() && !viewer->isVisible());
        login->password_field()->setText(STORED_PASSWORD);
        click(login, "login_button");
        flush_deletes();
        QVERIFY(!app.findChild<LoginWindow*>());
        QVERIFY(app.isVisible());
        QVERIFY(viewer->isVisible());
        QCOMPARE(app.geometry(), where);
        // Compares the pointers: the very same form has to be back, not another one of its kind.
        // The typed name and the unlocked state follow from there.
        QCOMPARE(app.body(), static_cast<QWidget*>(form));
        QCOMPARE(qobject_cast<QLineEdit*>(form->field_input(QStringLiteral("naam")))->text(), QStringLiteral("Molen"));
        QVERIFY(!app.locked());
    }

    // Closing the login window of a locked program ends it, as the main
    // window's close button would: a form with changes asks first.
    void closing_the_locked_login_asks_about_a_form_with_changes()
    {
        AppFixture fx;
        write_account(fx);
        FlonkerveldManagerApp& app = fx.app();
        app.show_main_window();
        app.show_item_form();
        auto* form = qobject_cast<ItemFormScreen*>(app.body());
        qobject_cast<QLineEdit*>(form->field_input(QStringLiteral("naam")))->setText(QStringLiteral("Molen"));
        app.lock_program();
        LoginWindow* login = app.findChild<LoginWindow*>();
        QVERIFY(login);

        // With "Nee" the program stays as it was, still locked: the same login window in sight and
        // the main window hidden. Declining mustn't be a way past the password.
        fx.dialogs.answer_question(false);
        login->close();
        flush_deletes();
        QVERIFY(fx.has_app());
        QCOMPARE(fx.dialogs.calls(QStringLiteral("question")).size(), 1);
        QCOMPARE(app.findChild<LoginWindow*>(), login);
        QVERIFY(login->isVisible() && !app.isVisible());

        fx.dialogs.answer_question(true);
        // Once this is answered with yes the program is gone, and the references app and login no
        // longer point to anything. Only fx may be used after it.
        login->close();
        flush_deletes();
        QVERIFY(!fx.has_app());
    }

    void reset_without_login_window_stands_over_main_window()
    {
        AppFixture fx;
        write_account(fx);
        fx.app().show_forgot_password_window();
        auto* r = fx.app().findChild<ResetPasswordWindow*>();
        QVERIFY(r);
        // Normally the login window is the parent. Without one the main window takes that part,
        // and the reset has to work and close in the same way.
        QCOMPARE(r->parentWidget(), &fx.app());
        fill_reset(r, STORED_CODE, STORED_USER, QStringLiteral("nieuw1"), QStringLiteral("nieuw1"));
        fx.dialogs.answer_question(true);
        click(r, "reset_button");
        flush_deletes();
        QVERIFY(!fx.app().findChild<ResetPasswordWindow*>());
        // Asks the running program, not the file, so the new password must count at once without a
        // restart.
        QVERIFY(fx.app().check_password(QStringLiteral("nieuw1")));
    }
};

QTEST_MAIN(TestLogin)
#include "test_login.moc"
