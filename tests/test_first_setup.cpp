// First-start window: validation, account creation, the recovery code and
// leaving without an account, driven offscreen through the dialog seam.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "core/constants.h"
#include "core/account/recovery_code.h"
#include "core/account/settings.h"
#include "support/app_fixture.h"
#include "ui/app.h"
#include "ui/account/first_setup_window.h"
#include "ui/account/login_window.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// Parses the file on disk instead of asking the running program, so a check on the result proves
// that a value was really written and not just set in memory. The bytes are kept in a local
// because parse reads through pointers into them.
SettingsRecord read_settings(const AppFixture& fx)
{
    const QByteArray bytes = read_file(fx.paths().settings_path);
    return SettingsRecord::parse(bytes.constBegin(), bytes.constEnd());
}

QString stored(const SettingsRecord& r, const char* key)
{
    return settings_text(r, key);
}

QString code_in_message(const QString& text)
{
    const QRegularExpression pattern(QStringLiteral("\\b([A-Z2-9]{4}(?:-[A-Z2-9]{4}){4})\\b"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Goes straight to the first-start window, where show_login would first choose between it and the
// login. The window belongs to the program: once an account is made and the deletes are flushed,
// the returned pointer must no longer be used.
FirstSetupWindow* open_setup(AppFixture& fx)
{
    fx.app().show_first_setup();
    return fx.app().findChild<FirstSetupWindow*>();
}

// Puts the texts in exactly as given, spaces included, so any trimming the tests see is done by
// the window.
void fill(FirstSetupWindow* w, const QString& owner, const QString& user, const QString& password,
          const QString& repeat)
{
    w->owner_field()->setText(owner);
    w->username_field()->setText(user);
    w->password_field()->setText(password);
    w->repeat_field()->setText(repeat);
}

// Looks the button up by object name and uses that name as the failure text, so a renamed button
// can be recognised in the test report.
void click(QWidget* window, const char* name)
{
    auto* button = window->findChild<QPushButton*>(QLatin1String(name));
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace

// Each test makes its own AppFixture, with its own settings file and its own list of recorded
// dialogs, so no account or message carries over. What they do share is the global hash cost,
// which a test must put back after changing it.
class TestFirstSetup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Argon2 is slow by design and every account made here needs hashes, so the tests run at the
    // lowest cost. Only stored_hashes_use_full_cost raises it for a moment.
    void initTestCase() { set_hash_cost(lowest_hash_cost()); }

    void window_opens_empty_without_focus()
    {
        AppFixture fx;
        SettingsRecord r = default_settings();
        r["owner_name"] = "Marijke van Dam";
        r["username"] = "oude naam";
        r.erase("setup_complete");  // absent counts as not complete
        // The record must be on disk before the first call to fx.app(), because the window shows
        // the owner's name from the settings the program starts with.
        write_file(fx.paths().settings_path, SettingsFile::serialize(r));
        fx.app().show_login();
        // The call was show_login, yet the first-start window has to appear in place of the login
        // as long as setup isn't complete.
        auto* w = fx.app().findChild<FirstSetupWindow*>();
        QVERIFY(w);
        QVERIFY(!fx.app().findChild<LoginWindow*>());
        QCOMPARE(w->windowTitle(), QStringLiteral("Eerste start - Flonkerveld Manager"));
        QCOMPARE(w->size(), QSize(980, 920));
        QVERIFY(w->minimumSize() != w->maximumSize());  // resizable
        QVERIFY(w->isModal());
        QCOMPARE(w->owner_field()->text(), QStringLiteral("Marijke van Dam"));
        // The owner's name is taken over from the settings but the user name is not: the file
        // holds "oude naam" and the field still has to be empty.
        QVERIFY(w->username_field()->text().isEmpty());
        QVERIFY(w->password_field()->text().isEmpty());
        QVERIFY(w->repeat_field()->text().isEmpty());
        QCOMPARE(w->password_field()->echoMode(), QLineEdit::Password);
        QCOMPARE(w->repeat_field()->echoMode(), QLineEdit::Password);
        // Six characters give six stars, with the accented letter counting as one.
        w->password_field()->setText(QStringLiteral("géheim"));
        QCOMPARE(w->password_field()->displayText(), QStringLiteral("******"));
        w->password_field()->clear();
        QVERIFY(w->status_label()->text().isEmpty());
        // The first check looks at the focus the window remembers for itself, the second at the
        // widget with keyboard focus in the whole program. No focus at all passes too, since
        // casting a null pointer gives null.
        QVERIFY(!qobject_cast<QLineEdit*>(w->focusWidget()));
        QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        QVERIFY(!fx.app().isVisible());
        const QSize screen = w->screen()->geometry().size();
        // Half of 980 is 490 and half of 920 is 460, so the window is centred on its screen. On a
        // screen of 800 x 800, x would be -90 and y would be 10, because -60 is raised to the
        // minimum of 10. Only y has such a minimum. The truncation goes towards zero, so an x of
        // -90.5 becomes -90, where rounding down would give -91.
        QCOMPARE(w->pos().x(), static_cast<int>(std::trunc(screen.width() / 2.0 - 490)));
        QCOMPARE(w->pos().y(), std::max(10, static_cast<int>(std::trunc(screen.height() / 2.0 - 460))));
    }

    // The rows fix the order of the checks as well as the messages: owner, user name, password
    // length, then repetition. Rows with more than one fault expect the message of the first check
    // that fails.
    void validation_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("message");
        const QString owner = QStringLiteral("Vul de naam van de eigenaar in.");
        const QString user = QStringLiteral("Vul een gebruikersnaam in.");
        const QString short_pw = QStringLiteral("Het wachtwoord moet minimaal 4 tekens bevatten.");
        const QString differ = QStringLiteral("De wachtwoorden komen niet overeen.");
        QTest::newRow("everything empty") << "" << "" << "" << "" << owner;
        QTest::newRow("owner of spaces only") << "   " << "jan" << "geheim" << "geheim" << owner;
        QTest::newRow("empty owner wins over short password") << "" << "jan" << "ab" << "xy" << owner;
        QTest::newRow("empty user name") << "Jan" << "" << "geheim" << "geheim" << user;
        QTest::newRow("user name of spaces only") << "Jan" << " \t " << "geheim" << "geheim" << user;
        QTest::newRow("empty user wins over short password") << "Jan" << "" << "ab" << "ab" << user;
        QTest::newRow("empty password") << "Jan" << "jan" << "" << "" << short_pw;
        // Six spaces are long enough as typed but have length 0 after trimming, so this counts as
        // too short.
        QTest::newRow("blank password") << "Jan" << "jan" << "      " << "      " << short_pw;
        QTest::newRow("3 characters") << "Jan" << "jan" << "abc" << "abc" << short_pw;
        QTest::newRow("3 characters inside spaces") << "Jan" << "jan" << "  abc  " << "  abc  " << short_pw;
        // Length is counted in whole characters: QString::size() would give 6 here and let the
        // password through, while the user sees three.
        QTest::newRow("3 emoji (6 UTF-16 units)") << "Jan" << "jan" << "😀😀😀" << "😀😀😀" << short_pw;
        QTest::newRow("short wins over different") << "Jan" << "jan" << "abc" << "xyz" << short_pw;
        QTest::newRow("different repetition") << "Jan" << "jan" << "geheim" << "geheim2" << differ;
        QTest::newRow("repetition in other case") << "Jan" << "jan" << "geheim" << "Geheim" << differ;
        QTest::newRow("repetition empty") << "Jan" << "jan" << "geheim" << "" << differ;
    }

    void validation()
    {
        QFETCH(QString, owner);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(QString, message);
        AppFixture fx;
        // The program is started before the file is read, so that anything written at start-up is
        // already in the snapshot and can't be taken for a change made by the window.
        fx.app();
        const QByteArray before = read_file(fx.paths().settings_path);
        FirstSetupWindow* w = open_setup(fx);
        QVERIFY(w);
        // An old message is put in the label first, so the comparison below proves that the click
        // replaced it.
        w->status_label()->setText(QStringLiteral("een eerdere melding"));
        fill(w, owner, user, password, repeat);
        click(w, "start_button");
        // Carries out pending deletions, so that a window wrongly closed by the click would really
        // be gone when the checks below look for it.
        flush_deletes();

        QCOMPARE(w->status_label()->text(), message);
        QVERIFY(fx.dialogs.calls().isEmpty());
        QCOMPARE(read_file(fx.paths().settings_path), before);
        QVERIFY(!settings_flag(fx.app().settings(), "setup_complete"));
        QVERIFY(!fx.app().settings().contains(PASSWORD_HASH_KEY));
        QCOMPARE(fx.app().findChild<FirstSetupWindow*>(), w);
        QVERIFY(!fx.app().isVisible());
        // The fields keep what was typed, untrimmed: after "  abc  " is refused, the spaces are
        // still there for the user to correct.
        QCOMPARE(w->owner_field()->text(), owner);
        QCOMPARE(w->password_field()->text(), password);
        QCOMPARE(w->repeat_field()->text(), repeat);
    }

    void create_account_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::newRow("exactly 4 characters") << "Jan" << "jan" << "abcd" << "abcd";
        // The password and its repetition are compared after trimming, so "  geheim  " matches
        // "geheim". The next row has the extra space in the repetition instead.
        QTest::newRow("surrounding spaces trimmed, repetition without")
            << "  Jan de Vries " << "  jan  " << "  geheim  " << "geheim";
        QTest::newRow("inner spaces kept") << "Jan" << "jan" << "mijn geheim" << " mijn geheim";
        QTest::newRow("non-ASCII") << "Jozéf Ærø" << "gebruikér" << "wachtwoørd€" << "wachtwoørd€";
        // The counterpart of the three emoji in validation_data: four characters is the minimum
        // and must be accepted.
        QTest::newRow("4 emoji") << "Jan" << "jan" << "😀😀😀😀" << "😀😀😀😀";
        QTest::newRow("very long") << QString(400, QLatin1Char('o')) << QString(300, QLatin1Char('u'))
                                   << QString(10000, QLatin1Char('p')) << QString(10000, QLatin1Char('p'));
    }

    void create_account()
    {
        QFETCH(QString, owner);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        AppFixture fx;
        fx.app();
        // Keys the window doesn't set keep their values and places.
        fx.app().settings()["eigen_sleutel"] = "blijft";
        // A QPointer turns null when its widget is deleted, which lets the test see later that the
        // old side bar was replaced and not left behind next to a new one.
        QPointer<QWidget> old_sidebar = fx.app().findChild<QWidget*>(QStringLiteral("sidebar"));
        // A wrong title on purpose: the check below passes only if finishing the setup sets the
        // title again.
        fx.app().setWindowTitle(QStringLiteral("iets anders"));
        FirstSetupWindow* w = open_setup(fx);
        fill(w, owner, user, password, repeat);
        click(w, "start_button");
        flush_deletes();

        // The code first; the welcome that says the program starts comes last.
        const auto calls = fx.dialogs.calls();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].kind, QStringLiteral("information"));
        QCOMPARE(calls[0].title, QStringLiteral("Herstelcode"));
        const QString code = code_in_message(calls[0].text);
        QVERIFY2(!code.isEmpty(), qPrintable(calls[0].text));
        QCOMPARE(calls[1].kind, QStringLiteral("information"));
        QCOMPARE(calls[1].title, QStringLiteral("Account aangemaakt"));
        // For the owner "  Jan de Vries " the message must begin with "Welkom Jan de Vries.", so
        // the trimmed name is used here as well as in the file.
        QVERIFY(calls[1].text.startsWith(QStringLiteral("Welkom %1.").arg(owner.trimmed())));

        const SettingsRecord r = read_settings(fx);
        QCOMPARE(stored(r, "owner_name"), owner.trimmed());
        QCOMPARE(stored(r, "username"), user.trimmed());
        QVERIFY(settings_flag(r, "setup_complete"));
        QCOMPARE(stored(r, "eigen_sleutel"), QStringLiteral("blijft"));
        QVERIFY(!r.contains("password"));
        QVERIFY(check_password(r, password.trimmed()));
        // One extra character must be refused. Without this check, a check_password that accepts
        // everything would pass the line above.
        QVERIFY(!check_password(r, password.trimmed() + QLatin1Char('x')));
        // The code shown in the dialog has to match the hash in the file, since the message is
        // where the user gets it.
        QVERIFY(check_recovery_code(r, code));
        const QByteArray file = read_file(fx.paths().settings_path);
        // Neither secret may be in the file as readable text, under whatever key; the check on the
        // "password" key above covers just one name.
        QVERIFY(!file.contains(code.toLatin1()));
        QVERIFY(!file.contains(password.trimmed().toUtf8()));

        QVERIFY(!fx.app().findChild<FirstSetupWindow*>());
        QVERIFY(fx.app().isVisible());
        QCOMPARE(fx.app().windowTitle(), QStringLiteral("Flonkerveld Manager 1.9.0 RC4b"));
        QVERIFY(old_sidebar.isNull());
        QCOMPARE(fx.app().findChildren<QWidget*>(QStringLiteral("sidebar")).size(), 1);
        QVERIFY(fx.app().body());
        QVERIFY(!fx.app().findChild<LoginWindow*>());  // no login in this run
    }

    void codes_differ_per_installation()
    {
        QStringList codes;
        // Every round gets a new fixture and so counts as a separate installation.
        for (int i = 0; i < 3; ++i) {
            AppFixture fx;
            FirstSetupWindow* w = open_setup(fx);
            fill(w, QStringLiteral("Jan"), QStringLiteral("jan"), QStringLiteral("geheim"), QStringLiteral("geheim"));
            click(w, "start_button");
            codes << code_in_message(fx.dialogs.calls("information").value(0).text);
        }
        QCOMPARE(codes.size(), 3);
        // Had no round shown a code, the three empty strings would be equal and this would fail.
        QVERIFY(codes[0] != codes[1] && codes[1] != codes[2] && codes[0] != codes[2]);
        // These characters are easily confused when a code is copied by hand.
        for (const QString& code : codes)
            for (QChar c : code)
                QVERIFY2(!QStringLiteral("01OIL").contains(c), qPrintable(code));
    }

    void stored_hashes_use_full_cost()
    {
        // The cost is read when the hashes are made, so it has to be raised before the click.
        set_hash_cost(default_hash_cost());
        AppFixture fx;
        FirstSetupWindow* w = open_setup(fx);
        fill(w, QStringLiteral("Jan"), QStringLiteral("jan"), QStringLiteral("geheim"), QStringLiteral("geheim"));
        click(w, "start_button");
        // Lowered again before the first check, because a failing check leaves the function at
        // once and would let the remaining tests run at full cost.
        set_hash_cost(lowest_hash_cost());
        const SettingsRecord r = read_settings(fx);
        for (const char* key : {PASSWORD_HASH_KEY, RECOVERY_CODE_HASH_KEY}) {
            const QString hash = stored(r, key);
            QVERIFY2(hash.startsWith(QStringLiteral("$argon2id$")), qPrintable(hash));
            // An Argon2 hash carries its own parameters: m is the memory in KiB, here 64 MiB, and
            // t the number of passes.
            QVERIFY2(hash.contains(QStringLiteral("m=65536,t=2")), qPrintable(hash));
        }
    }

    void enter_is_the_start_button_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("status");  // empty: the account is made
        QTest::newRow("Return in the last field makes the account")
            << "repeat_field" << int(Qt::Key_Return) << "Jan" << "";
        QTest::newRow("Enter on the keypad in the first field makes the account")
            << "owner_field" << int(Qt::Key_Enter) << "Jan" << "";
        QTest::newRow("Return on the start button presses it once") << "start_button" << int(Qt::Key_Return) << "Jan"
                                                                   << "";
        QTest::newRow("Return with a fault shows the fault") << "password_field" << int(Qt::Key_Return) << ""
                                                             << "Vul de naam van de eigenaar in.";
    }

    void enter_is_the_start_button()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(QString, owner);
        QFETCH(QString, status);
        AppFixture fx;
        FirstSetupWindow* w = open_setup(fx);
        fill(w, owner, QStringLiteral("jan"), QStringLiteral("geheim"), QStringLiteral("geheim"));
        auto* target = w->findChild<QWidget*>(focus);
        QVERIFY(target);
        // The key goes to the focused widget itself, so the rows cover both entry fields and the
        // button, which could react to Return on its own as well as through the window.
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key));
        flush_deletes();
        QCOMPARE(settings_flag(fx.app().settings(), "setup_complete"), status.isEmpty());
        // One account gives two messages, the code and the welcome. An exact count also shows a
        // key press that starts the creation twice.
        QCOMPARE(fx.dialogs.calls("information").size(), status.isEmpty() ? 2 : 0);
        if (!status.isEmpty())
            QCOMPARE(w->status_label()->text(), status);
    }

    void leaving_ends_program_without_writing_data()
    {
        QTest::addColumn<bool>("by_button");
        QTest::newRow("close button") << false;
        QTest::newRow("Afsluiten") << true;
    }

    void leaving_ends_program_without_writing()
    {
        QFETCH(bool, by_button);
        AppFixture fx;
        fx.app();
        const QByteArray before = read_file(fx.paths().settings_path);
        FirstSetupWindow* w = open_setup(fx);
        // The fields are filled with valid values, so the window could have made an account;
        // leaving must still throw them away.
        fill(w, QStringLiteral("Jan"), QStringLiteral("jan"), QStringLiteral("geheim"), QStringLiteral("geheim"));
        if (by_button)
            click(w, "quit_button");
        else
            w->close();
        flush_deletes();
        // Leaving this window ends the whole program, not just the window, so the fixture no
        // longer has an app.
        QVERIFY(!fx.has_app());
        // Compared after the program is gone, so that a write during shutting down would show up
        // too. The empty backup folder below rules out a backup on leaving.
        QCOMPARE(read_file(fx.paths().settings_path), before);
        QVERIFY(fx.dialogs.calls().isEmpty());
        QVERIFY(QDir(fx.paths().backup_dir).isEmpty());
    }

    void failing_save_keeps_window_and_record()
    {
        AppFixture fx;
        fx.app();
        // A copy, not a reference, so it can be compared with the live settings after the failed
        // save.
        const SettingsRecord before = fx.app().settings();
        // settings.json can't be written while a folder stands in its place.
        QVERIFY(QFile::remove(fx.paths().settings_path));
        QVERIFY(QDir().mkpath(fx.paths().settings_path));
        FirstSetupWindow* w = open_setup(fx);
        fill(w, QStringLiteral("Jan"), QStringLiteral("jan"), QStringLiteral("geheim"), QStringLiteral("geheim"));
        click(w, "start_button");
        flush_deletes();

        const auto calls = fx.dialogs.calls();
        QCOMPARE(calls.size(), 1);  // no welcome and no code that isn't stored
        QCOMPARE(calls[0].kind, QStringLiteral("error"));
        QCOMPARE(calls[0].title, QStringLiteral("Fout"));
        QVERIFY(calls[0].text.startsWith(QStringLiteral("Het account kon niet worden opgeslagen:\n")));
        QVERIFY(calls[0].text.contains(fx.paths().settings_path));
        // The record in memory must be as it was before the click. If the new account stayed
        // there, a later save could store an account whose code nobody has seen.
        QVERIFY(fx.app().settings() == before);
        QCOMPARE(fx.app().findChild<FirstSetupWindow*>(), w);
        QVERIFY(!fx.app().isVisible());
        QCOMPARE(w->owner_field()->text(), QStringLiteral("Jan"));
        QCOMPARE(w->password_field()->text(), QStringLiteral("geheim"));

        // Once the file can be written again, the same window finishes the job.
        QVERIFY(QDir(fx.paths().settings_path).removeRecursively());
        fx.dialogs.clear();
        // The fields aren't filled again: the texts still in the window must be enough to make the
        // account.
        click(w, "start_button");
        flush_deletes();
        QVERIFY(settings_flag(read_settings(fx), "setup_complete"));
        QVERIFY(fx.app().isVisible());
    }
};

QTEST_MAIN(TestFirstSetup)
#include "test_first_setup.moc"
