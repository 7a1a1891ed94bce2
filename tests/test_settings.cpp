/*
 * Tests how settings are read from disk, completed with defaults, set aside when unreadable, and
 * saved. Several cases write raw bytes to the settings path of a new AppFixture, load them through
 * SettingsFile, and check both the record in memory and the bytes on disk. Two cases start the
 * whole application instead, to show what a start leaves in the folder and what the user is told.
 * The fixture's clock decides the names expected for files set aside.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include "core/account/settings.h"
#include "support/app_fixture.h"
#include "support/fakes.h"
#include "ui/account/first_setup_window.h"
#include "ui/app.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace fvm;
using namespace fvm::test;

namespace {

// The keys come out in the record's own order, so comparing with a list checks their order as well
// as their presence.
QStringList keys_of(const SettingsRecord& record)
{
    QStringList keys;
    for (const auto& item : record.items())
        keys << QString::fromStdString(item.key());
    return keys;
}

// {"a": [[...]]} with `depth` levels in all, the object counting as one.
QByteArray nested(int depth)
{
    // The object takes one level, so depth - 1 arrays are opened and closed: nested(3) gives {"a":
    // [[]]}. The smallest depth that gives valid JSON is 2, because 1 leaves nothing after the
    // colon.
    return "{\"a\": " + QByteArray(depth - 1, '[') + QByteArray(depth - 1, ']') + "}";
}

// The order is part of the expectation, both for a newly written file and for defaults appended on
// load. A new default needs its place here too, or the key comparisons fail.
const QStringList kDefaultKeys = {"username",       "setup_complete", "owner_name",        "owner_address",
                                  "owner_postcode", "owner_city",     "owner_phone",       "owner_email",
                                  "insurance_company", "policy_number", "insured_amount", "owner_updated_at"};

}  // namespace

class SettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void missing_file_writes_the_defaults();
    void load_data();
    void load();
    void unreadable_content_is_kept_beside_the_defaults_data();
    void unreadable_content_is_kept_beside_the_defaults();
    void save_writes_utf8_two_space_indent_without_final_newline();
    void legacy_clear_text_password_is_accepted_then_hashed();
    void passwords_are_salted_hashes();
    void save_failure_reports_the_reason();
    void second_start_changes_nothing();
    void numbers_are_written_back_as_they_stood_data();
    void numbers_are_written_back_as_they_stood();
    void bad_file_at_start_data();
    void bad_file_at_start();
};

void SettingsTest::missing_file_writes_the_defaults()
{
    AppFixture fx;
    fx.create_folders();
    SettingsFile file(fx.paths().settings_path, fx.clock);
    const SettingsRecord record = file.load();
    QCOMPARE(keys_of(record), kDefaultKeys);
    QCOMPARE(record["username"].get<std::string>(), "admin");
    QCOMPARE(record["setup_complete"].get<bool>(), false);
    QVERIFY(!record.contains(PASSWORD_HASH_KEY));
    // Parsed straight from the bytes and not through SettingsFile, which fills in missing keys and
    // would hide an incomplete file.
    const SettingsRecord on_disk = SettingsRecord::parse(read_file(fx.paths().settings_path).toStdString());
    QCOMPARE(keys_of(on_disk), kDefaultKeys);
}

void SettingsTest::load_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected_keys");
    QTest::addColumn<QString>("username");
    QTest::addColumn<bool>("setup_complete");

    QTest::newRow("partial record: old keys first, then the missing defaults in order")
        << QByteArray(R"({"username": "els", "setup_complete": true})") << kDefaultKeys << "els" << true;
    // Keys from the file stay in front and only absent defaults follow: zz_later, username,
    // setup_complete, owner_name and so on. The loop skips username because it already has its
    // place.
    QStringList with_unknown = {"zz_later", "username"};
    for (const QString& k : kDefaultKeys)
        if (k != "username")
            with_unknown << k;
    QTest::newRow("unknown key kept in its place")
        << QByteArray(R"({"zz_later": [1, 2], "username": "piet"})") << with_unknown << "piet" << false;
    QTest::newRow("values taken as they stand")
        << QByteArray(R"({"username": "x", "setup_complete": 1})") << kDefaultKeys << "x" << true;
    // 64 is the deepest level accepted; the row with 65 levels among the unreadable files tests
    // the other side of this limit.
    QTest::newRow("nested 64 levels deep is still a settings file")
        << nested(64) << (QStringList{"a"} + kDefaultKeys) << "admin" << false;
}

void SettingsTest::load()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected_keys);
    QFETCH(QString, username);
    QFETCH(bool, setup_complete);

    AppFixture fx;
    fx.create_folders();
    write_file(fx.paths().settings_path, content);
    SettingsFile file(fx.paths().settings_path, fx.clock);
    const SettingsRecord record = file.load();
    QCOMPARE(keys_of(record), expected_keys);
    QCOMPARE(settings_text(record, "username"), username);
    QCOMPARE(settings_flag(record, "setup_complete"), setup_complete);
    // The file itself stays as it was until the next save.
    QCOMPARE(read_file(fx.paths().settings_path), content);
}

void SettingsTest::unreadable_content_is_kept_beside_the_defaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Reason>("reason");
    // The reasons separate text that doesn't parse, JSON whose top level isn't an object, and
    // nesting past the limit. This row breaks off after a comma with the object still open; the
    // array and the string below are valid JSON of the wrong type.
    QTest::newRow("not json") << QByteArray("{\"username\": \"els\",") << Reason::SettingsNotJson;
    QTest::newRow("json array") << QByteArray("[1, 2, 3]") << Reason::SettingsNotObject;
    QTest::newRow("bare string") << QByteArray("\"hallo\"") << Reason::SettingsNotObject;
    QTest::newRow("empty file") << QByteArray() << Reason::SettingsNotJson;
    QTest::newRow("invalid utf-8") << QByteArray("{\"owner_name\": \"\xff\xfe\"}") << Reason::SettingsNotJson;
    QTest::newRow("nested 65 levels deep") << nested(65) << Reason::SettingsTooDeep;
    // A parser that recurses per level can exhaust the stack at this depth, so the row shows that
    // the refusal comes without a crash.
    QTest::newRow("nested 100,000 levels deep") << nested(100000) << Reason::SettingsTooDeep;
}

void SettingsTest::unreadable_content_is_kept_beside_the_defaults()
{
    QFETCH(QByteArray, content);
    QFETCH(Reason, reason);
    AppFixture fx;
    fx.create_folders();
    write_file(fx.paths().settings_path, content);
    Refusal refusal;
    // Asked before load, because load sets the content aside and writes defaults, after which
    // there is nothing left to refuse.
    QVERIFY(!read_settings_file(fx.paths().settings_path, &refusal));
    QCOMPARE(refusal.reason, reason);
    SettingsFile file(fx.paths().settings_path, fx.clock);
    const SettingsRecord record = file.load();
    QCOMPARE(keys_of(record), kDefaultKeys);
    QCOMPARE(settings_flag(record, "setup_complete"), false);

    // The suffix is the fixture clock's time, 15 December 2025 at 10:15:30.
    const QString kept = fx.paths().settings_path + ".corrupt-20251215_101530";
    QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
    QCOMPARE(read_file(kept), content);
    const SettingsRecord on_disk = SettingsRecord::parse(read_file(fx.paths().settings_path).toStdString());
    QCOMPARE(keys_of(on_disk), kDefaultKeys);

    // A second damaged file in the same second does not overwrite the first copy.
    write_file(fx.paths().settings_path, content + "x");
    // The clock hasn't moved, so the name from the first load is taken and the second copy gets
    // _2. The added x makes the contents differ, so the checks can tell which copy holds which.
    file.load();
    QCOMPARE(read_file(kept), content);
    QCOMPARE(read_file(kept + "_2"), content + "x");
}

void SettingsTest::save_writes_utf8_two_space_indent_without_final_newline()
{
    AppFixture fx;
    fx.create_folders();
    SettingsFile file(fx.paths().settings_path, fx.clock);
    SettingsRecord record = SettingsRecord::object();
    record["username"] = "admin";
    record["owner_name"] = "José Ünal-Ærø";
    // b stands before a to show that nested keys keep their insertion order too; a sorting writer
    // would swap them.
    record["nested"] = {{"b", 1}, {"a", 2.5}};
    file.save(record);
    const QByteArray expected = QByteArray("{\n  \"username\": \"admin\",\n  \"owner_name\": \"") +
                                QString("José Ünal-Ærø").toUtf8() +
                                "\",\n  \"nested\": {\n    \"b\": 1,\n    \"a\": 2.5\n  }\n}";
    QCOMPARE(read_file(fx.paths().settings_path), expected);
}

void SettingsTest::legacy_clear_text_password_is_accepted_then_hashed()
{
    AppFixture fx;
    fx.create_folders();
    write_file(fx.paths().settings_path, R"({"username": "els", "password": "geheim 1", "setup_complete": true})");
    SettingsFile file(fx.paths().settings_path, fx.clock);
    SettingsRecord record = file.load();
    // A clear-text password without a hash still lets the user in, but only on an exact match: a
    // shorter word or other capitals won't do.
    QVERIFY(check_password(record, "geheim 1"));
    QVERIFY(!check_password(record, "geheim"));
    QVERIFY(!check_password(record, "GEHEIM 1"));

    file.save(record);
    const QByteArray text = read_file(fx.paths().settings_path);
    // The search covers the whole file, so the old password may not survive under another key
    // either. With both quotes in the next pattern, a longer key that merely begins with password
    // doesn't match.
    QVERIFY(!text.contains("geheim"));
    QVERIFY(!text.contains("\"password\""));
    const SettingsRecord reread = file.load();
    QVERIFY(reread.contains(PASSWORD_HASH_KEY));
    QVERIFY(check_password(reread, "geheim 1"));
    QVERIFY(!check_password(reread, "geheim"));
}

void SettingsTest::passwords_are_salted_hashes()
{
    SettingsRecord a = default_settings();
    SettingsRecord b = default_settings();
    // Without a stored hash no password is right, not even an empty one, or a new account would
    // open to anyone typing nothing.
    QVERIFY(!check_password(a, ""));
    QVERIFY(!check_password(a, "admin"));
    set_password(a, "wachtwoord");
    set_password(b, "wachtwoord");
    // Each hash has its own salt, so equal passwords give different texts and only check_password
    // can compare them.
    QVERIFY(a[PASSWORD_HASH_KEY] != b[PASSWORD_HASH_KEY]);
    QVERIFY(QString::fromStdString(a[PASSWORD_HASH_KEY].get<std::string>()).startsWith("$argon2id$"));
    QVERIFY(check_password(a, "wachtwoord"));
    QVERIFY(!check_password(a, "Wachtwoord"));
    QVERIFY(!check_password(a, ""));
}

void SettingsTest::save_failure_reports_the_reason()
{
    AppFixture fx;
    fx.create_folders();
    // A folder where the file should be: no write can succeed, even as root.
    QDir().mkpath(fx.paths().settings_path);
    SettingsFile file(fx.paths().settings_path, fx.clock);
    SettingsRecord record = default_settings();
    try {
        file.save(record);
        QFAIL("save should fail");
    } catch (const SettingsError& e) {
        QVERIFY(e.text().contains(fx.paths().settings_path));
    }
}

void SettingsTest::second_start_changes_nothing()
{
    AppFixture fx;
    // The first start may create files, so it is finished before the folder is recorded.
    fx.app();
    fx.reset_app();
    QMap<QString, QPair<QByteArray, QDateTime>> before;
    QDirIterator it(fx.paths().appdata_dir, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        before[path] = {QFileInfo(path).isFile() ? read_file(path) : QByteArray(), QFileInfo(path).lastModified()};
    }
    // Makes sure the first start created the database; otherwise the two snapshots could agree
    // without saying anything about it.
    QVERIFY(before.contains(fx.paths().db_path));
    fx.app();
    fx.reset_app();
    QMap<QString, QPair<QByteArray, QDateTime>> after;
    QDirIterator again(fx.paths().appdata_dir, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (again.hasNext()) {
        const QString path = again.next();
        after[path] = {QFileInfo(path).isFile() ? read_file(path) : QByteArray(), QFileInfo(path).lastModified()};
    }
    // QMap returns its keys sorted, so the order in which the iterator meets the files doesn't
    // matter. The settings file must keep its modification time as well as its bytes, so even
    // rewriting it with equal content would fail; for the database only the bytes count.
    QCOMPARE(after.keys(), before.keys());
    QCOMPARE(after[fx.paths().settings_path], before[fx.paths().settings_path]);
    QCOMPARE(after[fx.paths().db_path].first, before[fx.paths().db_path].first);
}

void SettingsTest::numbers_are_written_back_as_they_stood_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<bool>("truth");
    // Several of these would change on a round trip through a 64-bit integer or a double: 2.50
    // would come back as 2.5, and the longest ones would lose digits. The text from the file has
    // to be kept.
    QTest::newRow("whole number beyond 64 bits") << QByteArray("123456789012345678901234567890") << true;
    QTest::newRow("negative whole number beyond 64 bits") << QByteArray("-98765432109876543210987") << true;
    QTest::newRow("largest unsigned 64-bit number") << QByteArray("18446744073709551615") << true;
    QTest::newRow("exponent form") << QByteArray("1E5") << true;
    QTest::newRow("trailing zero") << QByteArray("2.50") << true;
    // Truth follows the value and not the spelling: zero times a power of ten is still zero.
    QTest::newRow("zero in exponent form") << QByteArray("0.000e12") << false;
    QTest::newRow("plain fraction") << QByteArray("0.25") << true;
}

void SettingsTest::numbers_are_written_back_as_they_stood()
{
    QFETCH(QByteArray, number);
    QFETCH(bool, truth);
    AppFixture fx;
    fx.create_folders();
    write_file(fx.paths().settings_path, "{\"username\": \"els\", \"teller\": " + number +
                                             ", \"later\": {\"lijst\": [" + number + ", 1]}}");
    SettingsFile file(fx.paths().settings_path, fx.clock);
    SettingsRecord record = file.load();
    QCOMPARE(settings_text(record, "teller"), QString::fromLatin1(number));
    QCOMPARE(settings_flag(record, "teller"), truth);
    set_settings_text(record, "owner_name", QStringLiteral("Els"));
    file.save(record);
    const QByteArray saved = read_file(fx.paths().settings_path);
    QVERIFY2(saved.contains("\"teller\": " + number + ",\n"), saved.constData());
    // Each level adds two spaces: lijst stands at four, so its elements have six and its closing
    // bracket has four again.
    QVERIFY2(saved.contains("\"lijst\": [\n      " + number + ",\n      1\n    ]"), saved.constData());
    // Read again, the record is the same.
    QVERIFY(file.load() == record);
}

// Each file started once: the start goes on with the defaults and the first-
// start window, the file is kept beside them, and the user is told so once.
void SettingsTest::bad_file_at_start_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("nested 100,000 levels deep") << "file" << nested(100000);
    QTest::newRow("invalid utf-8") << "file" << QByteArray("{\"username\": \"\xc3\x28\"}");
    QTest::newRow("empty") << "file" << QByteArray();
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a start that
    // simply opened the path would hang.
    QTest::newRow("a FIFO") << "fifo" << QByteArray();
    QTest::newRow("a folder") << "folder" << QByteArray();
}

void SettingsTest::bad_file_at_start()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    AppFixture fx;
    fx.create_folders();
    const QString path = fx.paths().settings_path;
    if (kind == QLatin1String("file")) {
        write_file(path, content);
    } else if (kind == QLatin1String("folder")) {
        // The file inside shows later that this very folder was set aside with its content, not
        // replaced by an empty one.
        write_file(path + QStringLiteral("/inhoud.txt"), "x");
    } else {
#ifdef Q_OS_UNIX
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#else
        QSKIP("no FIFOs here");
#endif
    }

    fx.app().show_login();
    const QString kept = path + QStringLiteral(".corrupt-20251215_101530");
    // show_login has already reported the file, so no name is left to report.
    QCOMPARE(fx.app().kept_settings_file(), QString());  // told once
    const QList<ScriptedDialogs::Call> calls = fx.dialogs.calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].kind, QStringLiteral("information"));
    QCOMPARE(calls[0].title, QStringLiteral("Instellingenbestand beschadigd"));
    QVERIFY2(calls[0].text.contains(QDir::toNativeSeparators(kept)), qPrintable(calls[0].text));
    QVERIFY(fx.app().findChild<FirstSetupWindow*>());

    // On disk: the defaults, and beside them what was there, untouched.
    QCOMPARE(read_file(path), SettingsFile::serialize(default_settings()));
    const QFileInfo kept_info(kept);
    QVERIFY(kept_info.exists());
    // The check fits the kind: the bytes of a file, the inner file of a folder. A FIFO is judged
    // by type only, because reading it would wait for a writer.
    if (kind == QLatin1String("file"))
        QCOMPARE(read_file(kept), content);
    else if (kind == QLatin1String("folder"))
        QCOMPARE(read_file(kept + QStringLiteral("/inhoud.txt")), QByteArray("x"));
    else
        QVERIFY(!kept_info.isFile() && !kept_info.isDir());

    // The next start reads the defaults and says nothing.
    fx.reset_app();
    // Calls recorded during the first start are dropped, so one found below must come from the
    // second.
    fx.dialogs.clear();
    fx.app().show_login();
    QVERIFY(fx.dialogs.calls().isEmpty());
    QCOMPARE(read_file(path), SettingsFile::serialize(default_settings()));
}

QTEST_MAIN(SettingsTest)
#include "test_settings.moc"
