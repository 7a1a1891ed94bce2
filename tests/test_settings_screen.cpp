// Settings screen: password change, new recovery code, owner and insurance
// details, and a settings file that can't be written.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "core/account/recovery_code.h"
#include "core/account/settings.h"
#include "support/app_fixture.h"
#include "ui/app.h"
#include "ui/account/settings_screen.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// Both belong to the account that write_account stores, so tests can type them as the right
// values. CODE has the five groups of four that code_in_message looks for.
const QString PASSWORD = QStringLiteral("geheim");
const QString CODE = QStringLiteral("ABCD-EFGH-JKMN-PQRS-TUVW");
// These names serve twice: as keys in the settings file and as object names of the line edits. The
// order matters too, because save_owner_settings pairs its typed texts with them by index.
// owner_updated_at is left out, since the save fills it in and the user doesn't type it.
const char* const OWNER_KEYS[] = {"owner_name",   "owner_address",     "owner_postcode",
                                  "owner_city",   "owner_phone",       "owner_email",
                                  "insurance_company", "policy_number", "insured_amount"};

// Reads the file and not the app's memory, so a check on the result proves what was stored.
SettingsRecord read_settings(const AppFixture& fx)
{
    const QByteArray bytes = read_file(fx.paths().settings_path);
    return SettingsRecord::parse(bytes.constBegin(), bytes.constEnd());
}

// Call this before the first fx.app(), so that the start finds a finished account. The old time
// stamp and the unknown key eigen_sleutel are there to be noticed: saving the details must replace
// the stamp, the other saves must leave it, and the key must survive them all.
void write_account(AppFixture& fx)
{
    SettingsRecord r = default_settings();
    r["username"] = "jan";
    r["setup_complete"] = true;
    r["owner_name"] = "Jan de Vries";
    r["owner_city"] = "Zwolle";
    r["owner_updated_at"] = "01-01-2025 09:00";
    r["eigen_sleutel"] = 7;
    set_password(r, PASSWORD);
    set_recovery_code(r, CODE);
    write_file(fx.paths().settings_path, SettingsFile::serialize(r));
}

// Puts a folder in the file's place, so a later save can't write there. Use it only once the app
// has read its settings, or the start itself would meet the folder. A failed QVERIFY here returns
// from this helper alone, and the test goes on.
void block_settings_file(const AppFixture& fx)
{
    QVERIFY(QFile::remove(fx.paths().settings_path));
    QVERIFY(QDir().mkpath(fx.paths().settings_path));
}

// Searches the screen shown at the moment, so fetch the field again after show_settings instead of
// keeping the pointer. Null means no screen or no line edit of that name; callers use the result
// directly, so the name has to match exactly.
QLineEdit* field(AppFixture& fx, const char* name)
{
    return fx.app().body() ? fx.app().body()->findChild<QLineEdit*>(QLatin1String(name)) : nullptr;
}

// The click is handled before mouseClick returns, so a test can check the recorded dialogs and the
// file straight afterwards.
void click(AppFixture& fx, const char* name)
{
    auto* button = fx.app().body()->findChild<QPushButton*>(QLatin1String(name));
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

QString code_in_message(const QString& text)
{
    // Five groups of four joined by hyphens, 24 characters in all, such as CODE. Lower-case
    // letters and the digits 0 and 1 are outside the set, so ordinary words in the message don't
    // match. An empty result means that no code was shown.
    const QRegularExpression pattern(QStringLiteral("\\b([A-Z2-9]{4}(?:-[A-Z2-9]{4}){4})\\b"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

}  // namespace

class TestSettingsScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this once before the other tests. write_account hashes a password and a recovery
    // code for each test row, which at a higher cost would slow down the whole run.
    void initTestCase() { set_hash_cost(lowest_hash_cost()); }

    void screen_shows_stored_values()
    {
        AppFixture fx;
        write_account(fx);
        fx.app().show_settings();
        QCOMPARE(field(fx, "owner_name")->text(), QStringLiteral("Jan de Vries"));
        QCOMPARE(field(fx, "owner_city")->text(), QStringLiteral("Zwolle"));
        QVERIFY(field(fx, "insured_amount")->text().isEmpty());
        // The file holds only a hash, so there is no password to fill in, and what the user types
        // must be hidden too.
        for (const char* name : {"current_password", "new_password", "repeat_password"}) {
            QVERIFY(field(fx, name)->text().isEmpty());
            QCOMPARE(field(fx, name)->echoMode(), QLineEdit::Password);
        }
    }

    void change_password_checks_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString wrong_t = QStringLiteral("Onjuist wachtwoord");
        const QString wrong = QStringLiteral("Het huidige wachtwoord klopt niet.");
        const QString short_t = QStringLiteral("Te kort");
        const QString short_pw = QStringLiteral("Het nieuwe wachtwoord moet minimaal 4 tekens bevatten.");
        const QString differ_t = QStringLiteral("Niet gelijk");
        const QString differ = QStringLiteral("De nieuwe wachtwoorden komen niet overeen.");
        // The rows fix the order of the checks: current password first, then length, then
        // equality. For instance fout, ab and cd break all three rules and get only the message
        // about the current password.
        QTest::newRow("wrong current") << "Geheim" << "nieuw1" << "nieuw1" << wrong_t << wrong;
        QTest::newRow("empty current") << "" << "nieuw1" << "nieuw1" << wrong_t << wrong;
        QTest::newRow("wrong current wins over short new") << "fout" << "ab" << "cd" << wrong_t << wrong;
        QTest::newRow("empty new") << PASSWORD << "" << "" << short_t << short_pw;
        QTest::newRow("3 characters") << PASSWORD << "abc" << "abc" << short_t << short_pw;
        // Length counts after trimming: six characters typed, three left, one short of the
        // minimum.
        QTest::newRow("3 characters inside spaces") << PASSWORD << "  abc " << "abc" << short_t << short_pw;
        QTest::newRow("short wins over different") << PASSWORD << "abc" << "xyz" << short_t << short_pw;
        QTest::newRow("different repetition") << PASSWORD << "nieuw1" << "nieuw2" << differ_t << differ;
    }

    void change_password_checks()
    {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, repeat);
        QFETCH(QString, title);
        QFETCH(QString, text);
        AppFixture fx;
        write_account(fx);
        const QByteArray before = read_file(fx.paths().settings_path);
        fx.app().show_settings();
        field(fx, "current_password")->setText(current);
        field(fx, "new_password")->setText(fresh);
        field(fx, "repeat_password")->setText(repeat);
        click(fx, "save_password_button");

        const auto calls = fx.dialogs.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].kind, QStringLiteral("warning"));
        QCOMPARE(calls[0].title, title);
        QCOMPARE(calls[0].text, text);
        // A refusal leaves the file the same to the byte and the fields as typed, spaces included,
        // so the user can correct one field without starting over.
        QCOMPARE(read_file(fx.paths().settings_path), before);
        QCOMPARE(field(fx, "current_password")->text(), current);
        QCOMPARE(field(fx, "new_password")->text(), fresh);
        QCOMPARE(field(fx, "repeat_password")->text(), repeat);
    }

    void change_password_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("repeat");
        QTest::newRow("plain") << PASSWORD << "nieuw wachtwoord" << "nieuw wachtwoord";
        // The stored password has no spaces, so this row passes only if the current password is
        // trimmed before it is checked.
        QTest::newRow("current typed with spaces") << "  geheim  " << "nieuw1" << "nieuw1";
        QTest::newRow("exactly 4 characters") << PASSWORD << "abcd" << "abcd";
        // Both new fields are trimmed before they are compared; as typed they would differ.
        QTest::newRow("new with spaces, repetition without") << PASSWORD << " nieuw1 " << "nieuw1";
        QTest::newRow("non-ASCII") << PASSWORD << "wåchtwöörd€" << "wåchtwöörd€";
    }

    void change_password()
    {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, repeat);
        AppFixture fx;
        write_account(fx);
        const SettingsRecord before = read_settings(fx);
        fx.app().show_settings();
        field(fx, "current_password")->setText(current);
        field(fx, "new_password")->setText(fresh);
        field(fx, "repeat_password")->setText(repeat);
        // Unsaved details on the other card are not saved along.
        field(fx, "owner_city")->setText(QStringLiteral("Deventer"));
        click(fx, "save_password_button");

        const auto calls = fx.dialogs.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].kind, QStringLiteral("information"));
        QCOMPARE(calls[0].title, QStringLiteral("Opgeslagen"));
        QCOMPARE(calls[0].text, QStringLiteral("Het wachtwoord is gewijzigd."));
        for (const char* name : {"current_password", "new_password", "repeat_password"})
            QVERIFY(field(fx, name)->text().isEmpty());

        // Not const, because the old hash is put back below to cancel the one difference allowed.
        // The comparison then covers the other keys, eigen_sleutel included.
        SettingsRecord after = read_settings(fx);
        QVERIFY(check_password(after, fresh.trimmed()));
        QVERIFY(!check_password(after, PASSWORD));
        // Only the password changed: same user name, no time stamps, other card untouched.
        after[PASSWORD_HASH_KEY] = before[PASSWORD_HASH_KEY];
        QVERIFY(after == before);
        // The running app must accept the new password too, without a restart.
        QVERIFY(fx.app().check_password(fresh.trimmed()));
    }

    void save_owner_settings()
    {
        AppFixture fx;
        write_account(fx);
        // Set before the save so that the expected stamp is known: 4 March 2026 at 21:05:44
        // becomes 04-03-2026 21:05, day first and with the seconds cut off.
        fx.clock.set(QDateTime(QDate(2026, 3, 4), QTime(21, 5, 44)));
        fx.app().show_settings();
        // One text for each entry of OWNER_KEYS, in the same order; a key added there needs a text
        // here and a higher loop limit. The spaces around some of them test the trimming.
        const QStringList typed = {QStringLiteral("  Anna Jansen "), QStringLiteral("Kerkstraat 1"),
                                   QStringLiteral(" 1234 AB"),       QStringLiteral("Ærøskøbing  "),
                                   QStringLiteral("06-12345678"),    QStringLiteral(" anna@example.org "),
                                   QStringLiteral("Verzekeraar NV"), QStringLiteral("  POL-001"),
                                   QStringLiteral("  € 12.500,00 ")};
        for (int i = 0; i < 9; ++i)
            field(fx, OWNER_KEYS[i])->setText(typed[i]);
        // The password card's unsaved fields are not saved along.
        field(fx, "current_password")->setText(PASSWORD);
        field(fx, "new_password")->setText(QStringLiteral("nieuw1"));
        field(fx, "repeat_password")->setText(QStringLiteral("nieuw1"));
        click(fx, "save_owner_button");

        const auto calls = fx.dialogs.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].kind, QStringLiteral("information"));
        QCOMPARE(calls[0].title, QStringLiteral("Opgeslagen"));
        QCOMPARE(calls[0].text, QStringLiteral("Persoonlijke en verzekeringsgegevens zijn opgeslagen."));

        const SettingsRecord r = read_settings(fx);
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(settings_text(r, OWNER_KEYS[i]), typed[i].trimmed());
            QCOMPARE(field(fx, OWNER_KEYS[i])->text(), typed[i]);  // as typed until rebuilt
        }
        // The amount is kept as the user wrote it, euro sign and separators included, and not
        // turned into a number.
        QVERIFY(r["insured_amount"].is_string());
        QCOMPARE(settings_text(r, "owner_updated_at"), QStringLiteral("04-03-2026 21:05"));
        // The new password typed on the other card had no effect, and the unknown key came through
        // the save.
        QVERIFY(check_password(r, PASSWORD));
        QCOMPARE(r["eigen_sleutel"].get<int>(), 7);

        // Showing the screen again fills it from the saved record, so the trimmed texts take the
        // place of the typed ones.
        fx.app().show_settings();
        flush_deletes();
        for (int i = 0; i < 9; ++i)
            QCOMPARE(field(fx, OWNER_KEYS[i])->text(), typed[i].trimmed());
    }

    void save_owner_settings_all_empty()
    {
        AppFixture fx;
        write_account(fx);
        fx.app().show_settings();
        // No detail is required: an empty one is accepted and stored as empty text, which also
        // wipes the name and city that write_account put there.
        for (const char* key : OWNER_KEYS)
            field(fx, key)->clear();
        click(fx, "save_owner_button");
        QCOMPARE(fx.dialogs.calls("information").size(), 1);
        const SettingsRecord r = read_settings(fx);
        for (const char* key : OWNER_KEYS)
            QCOMPARE(settings_text(r, key), QString());
        // The stamp moves on even when everything is emptied: the time of the fixture's clock
        // replaces the 01-01-2025 09:00 from write_account.
        QCOMPARE(settings_text(r, "owner_updated_at"), QStringLiteral("15-12-2025 10:15"));
    }

    void new_recovery_code_needs_current_password_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("title");
        // Spaces alone count as nothing typed and get a title of their own, unlike a password
        // change, where an empty current password is reported as a wrong one.
        QTest::newRow("nothing typed") << "   " << "Huidig wachtwoord";
        QTest::newRow("wrong password") << "fout" << "Onjuist wachtwoord";
    }

    void new_recovery_code_needs_current_password()
    {
        QFETCH(QString, current);
        QFETCH(QString, title);
        AppFixture fx;
        write_account(fx);
        const QByteArray before = read_file(fx.paths().settings_path);
        fx.app().show_settings();
        field(fx, "current_password")->setText(current);
        click(fx, "new_recovery_code_button");
        const auto calls = fx.dialogs.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].kind, QStringLiteral("warning"));
        QCOMPARE(calls[0].title, title);
        QCOMPARE(read_file(fx.paths().settings_path), before);
    }

    void new_recovery_code_replaces_old()
    {
        AppFixture fx;
        write_account(fx);
        const SettingsRecord before = read_settings(fx);
        fx.app().show_settings();
        field(fx, "current_password")->setText(QStringLiteral(" geheim "));
        click(fx, "new_recovery_code_button");

        const auto calls = fx.dialogs.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].kind, QStringLiteral("information"));
        QCOMPARE(calls[0].title, QStringLiteral("Herstelcode"));
        const QString code = code_in_message(calls[0].text);
        QVERIFY(!code.isEmpty());
        QVERIFY(field(fx, "current_password")->text().isEmpty());

        SettingsRecord after = read_settings(fx);
        // The code shown must be the one stored, and storing it ends the old one. The file may not
        // contain the new code in readable form, so the message is where the user gets it.
        QVERIFY(check_recovery_code(after, code));
        QVERIFY(!check_recovery_code(after, CODE));
        QVERIFY(!read_file(fx.paths().settings_path).contains(code.toLatin1()));
        after[RECOVERY_CODE_HASH_KEY] = before[RECOVERY_CODE_HASH_KEY];
        QVERIFY(after == before);  // nothing else changed
    }

    void failing_save_is_reported_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("prefix");
        // The line break ends the fixed part of the message; the reason follows it and has to name
        // the path.
        QTest::newRow("password") << "save_password_button" << "Het wachtwoord kon niet worden opgeslagen:\n";
        QTest::newRow("details") << "save_owner_button" << "De gegevens konden niet worden opgeslagen:\n";
        QTest::newRow("recovery code") << "new_recovery_code_button"
                                       << "De nieuwe herstelcode kon niet worden opgeslagen; de vorige blijft "
                                          "geldig:\n";
    }

    void failing_save_is_reported()
    {
        QFETCH(QString, button);
        QFETCH(QString, prefix);
        AppFixture fx;
        write_account(fx);
        fx.app().show_settings();
        const SettingsRecord before = fx.app().settings();
        // The password fields are filled whatever the button, so that each of the three saves gets
        // through its own checks and fails only at writing.
        field(fx, "current_password")->setText(PASSWORD);
        field(fx, "new_password")->setText(QStringLiteral("nieuw1"));
        field(fx, "repeat_password")->setText(QStringLiteral("nieuw1"));
        field(fx, "owner_name")->setText(QStringLiteral("Anna"));
        block_settings_file(fx);
        click(fx, button.toLatin1().constData());

        const auto calls = fx.dialogs.calls();
        QCOMPARE(calls.size(), 1);  // no "Opgeslagen", no code that isn't stored
        QCOMPARE(calls[0].kind, QStringLiteral("error"));
        QCOMPARE(calls[0].title, QStringLiteral("Fout"));
        QVERIFY2(calls[0].text.startsWith(prefix), qPrintable(calls[0].text));
        QVERIFY(calls[0].text.contains(fx.paths().settings_path));
        // Memory claims nothing the file lacks; the screen keeps what was typed.
        QVERIFY(fx.app().settings() == before);
        // The old password and code still count, because the new ones never reached the disk. Had
        // memory changed first, the new password would work until the app closed and be refused at
        // the next start.
        QVERIFY(fx.app().check_password(PASSWORD));
        QVERIFY(check_recovery_code(fx.app().settings(), CODE));
        QCOMPARE(field(fx, "current_password")->text(), PASSWORD);
        QCOMPARE(field(fx, "new_password")->text(), QStringLiteral("nieuw1"));
        QCOMPARE(field(fx, "owner_name")->text(), QStringLiteral("Anna"));
    }

    void leaving_with_something_unsaved_asks_first_data()
    {
        QTest::addColumn<QString>("typed");  // "field=value", "save owner" or "change password"
        QTest::addColumn<bool>("asks");
        QTest::newRow("nothing typed leaves without a question") << "" << false;
        QTest::newRow("a current password typed asks") << "current_password=geheim" << true;
        QTest::newRow("a new password typed asks") << "new_password=nieuw1" << true;
        QTest::newRow("a detail changed asks") << "owner_city=Deventer" << true;
        QTest::newRow("a detail given spaces around it is no change") << "owner_city=  Zwolle " << false;
        // Saved details become the state to compare with, and a successful password change empties
        // its fields, so in both rows nothing is left unsaved.
        QTest::newRow("details changed and saved leave without a question") << "save owner" << false;
        QTest::newRow("a password changed leaves without a question") << "change password" << false;
    }

    void leaving_with_something_unsaved_asks_first()
    {
        QFETCH(QString, typed);
        QFETCH(bool, asks);
        AppFixture fx;
        write_account(fx);
        fx.app().show_settings();
        if (typed == QLatin1String("save owner")) {
            field(fx, "owner_city")->setText(QStringLiteral("Deventer"));
            click(fx, "save_owner_button");
        } else if (typed == QLatin1String("change password")) {
            field(fx, "current_password")->setText(PASSWORD);
            field(fx, "new_password")->setText(QStringLiteral("nieuw1"));
            field(fx, "repeat_password")->setText(QStringLiteral("nieuw1"));
            click(fx, "save_password_button");
        } else if (!typed.isEmpty()) {
            // The part before the first equals sign names the field, and all that follows is its
            // text with spaces kept: current_password=geheim types geheim into current_password.
            field(fx, typed.section(QLatin1Char('='), 0, 0).toLatin1().constData())
                ->setText(typed.section(QLatin1Char('='), 1));
        }
        // The rows that save have already raised a confirmation; it is dropped so that last() and
        // the counts below concern only leaving.
        fx.dialogs.clear();
        // "Nee" first: the screen stays with what was typed.
        fx.dialogs.answer_question(false);
        // With asks true, the answer No must hold the screen, so may_leave_screen gives false;
        // with asks false it must give true without a question.
        QVERIFY(!fx.app().may_leave_screen() == asks);
        QCOMPARE(fx.dialogs.calls(QStringLiteral("question")).size(), asks ? 1 : 0);
        if (!asks) {
            fx.dialogs.answer_question(false);  // taken by nothing
            return;
        }
        const ScriptedDialogs::Call question = fx.dialogs.last();
        QCOMPARE(question.title, QStringLiteral("Wijzigingen niet opgeslagen"));
        QCOMPARE(question.text,
                 QStringLiteral("Er zijn wijzigingen die niet zijn opgeslagen. Wilt u dit scherm verlaten?"));
        // With No as the default, a careless Enter doesn't throw away what was typed.
        QCOMPARE(question.default_answer, Dialogs::Answer::No);
        fx.dialogs.answer_question(true);
        QVERIFY(fx.app().may_leave_screen());
    }

    void enter_or_ctrl_s_in_a_field_saves_its_card_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<bool>("ctrl_s");
        QTest::addColumn<QString>("confirmation");
        const QString password = QStringLiteral("Het wachtwoord is gewijzigd.");
        const QString details = QStringLiteral("Persoonlijke en verzekeringsgegevens zijn opgeslagen.");
        QTest::newRow("Enter in the repeated password changes the password") << "repeat_password" << false << password;
        QTest::newRow("Enter in the current password changes the password") << "current_password" << false << password;
        QTest::newRow("Enter in a detail saves the details") << "policy_number" << false << details;
        QTest::newRow("Ctrl+S in the new password changes the password") << "new_password" << true << password;
        QTest::newRow("Ctrl+S in a detail saves the details") << "owner_name" << true << details;
    }

    void enter_or_ctrl_s_in_a_field_saves_its_card()
    {
        QFETCH(QString, in);
        QFETCH(bool, ctrl_s);
        QFETCH(QString, confirmation);
        AppFixture fx;
        write_account(fx);
        fx.app().show();
        // Key focus and shortcuts depend on an active window, so the test waits for that before it
        // sends a key.
        fx.app().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&fx.app()));
        fx.app().show_settings();
        // Both cards hold unsaved input, so a key that saved the wrong card, or both, would show
        // in the file below.
        field(fx, "current_password")->setText(PASSWORD);
        field(fx, "new_password")->setText(QStringLiteral("nieuw1"));
        field(fx, "repeat_password")->setText(QStringLiteral("nieuw1"));
        field(fx, "policy_number")->setText(QStringLiteral("POL-9"));
        QLineEdit* entry = field(fx, in.toLatin1().constData());
        entry->setFocus();
        fx.dialogs.clear();
        if (ctrl_s)
            QTest::keyClick(entry, Qt::Key_S, Qt::ControlModifier);
        else
            QTest::keyClick(entry, Qt::Key_Return);
        QCOMPARE(fx.dialogs.calls().size(), 1);
        QCOMPARE(fx.dialogs.last().text, confirmation);
        const SettingsRecord r = read_settings(fx);
        // The expected message tells which card was to be saved. For the details, policy_number
        // becomes POL-9 and the password stays; for the password it is the other way round, and
        // policy_number is still empty.
        const bool details = confirmation.startsWith(QLatin1String("Persoonlijke"));
        QCOMPARE(settings_text(r, "policy_number"), details ? QStringLiteral("POL-9") : QString());
        QCOMPARE(check_password(r, QStringLiteral("nieuw1")), !details);
    }
};

QTEST_MAIN(TestSettingsScreen)
#include "test_settings_screen.moc"
