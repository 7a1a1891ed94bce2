// The program's writes killed (SIGKILL) at random moments: settings saves,
// item saves with their photo copies, backups and restores, fifty times
// each. After every kill the program starts as it would for the user; the
// data is whole and whatever the kill left half-made is gone. The kill
// moments come from a random seed that the log names; FVM_CRASH_SEED sets it.

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "core/account/settings.h"
#include "core/backup/backup.h"
#include "core/store/database.h"
#include "support/app_fixture.h"
#include "support/backup_helpers.h"
#include "ui/app.h"
#include "ui/startup.h"

using namespace fvm;
using namespace fvm::test;

namespace {

constexpr int KILLS = 50;

// The seed of the kill moments: FVM_CRASH_SEED when it is set, so that a run
// that failed can be replayed, and a fresh one otherwise.
quint32 random_seed()
{
    bool given = false;
    const quint32 seed = qEnvironmentVariable("FVM_CRASH_SEED").toUInt(&given);
    return given ? seed : QRandomGenerator::global()->generate();
}

// A killed driver never removes its own temporary folders: they go into one
// of the test's, which goes when the test ends.
void use_test_temp_folder(QProcess& driver)
{
    static QTemporaryDir folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), folder.path());
    environment.insert(QStringLiteral("TMP"), folder.path());
    environment.insert(QStringLiteral("TEMP"), folder.path());
    driver.setProcessEnvironment(environment);
}

// Starts the driver, lets it work for a random moment and kills it.
void run_and_kill(const QStringList& arguments, QRandomGenerator& random)
{
    QProcess driver;
    use_test_temp_folder(driver);
    driver.start(QStringLiteral(FVM_CRASH_DRIVER), arguments);
    QVERIFY2(driver.waitForStarted(10000), qPrintable(driver.errorString()));
    QVERIFY(driver.waitForReadyRead(10000));
    QVERIFY2(driver.readAllStandardOutput().startsWith("ready"), driver.readAllStandardError().constData());
    QThread::usleep(random.bounded(1, 30000));
    QCOMPARE(driver.state(), QProcess::Running);  // it never stops by itself
    driver.kill();
    QVERIFY(driver.waitForFinished(10000));
}

// What an app-data folder holds, to tell the old data from the new.
struct Held {
    QStringList items;
    QString owner;
    QMap<QString, QByteArray> photos;
    QMap<QString, QByteArray> documents;
    bool operator==(const Held&) const = default;
};

Held held(const QString& db, const QString& settings, const QString& photos, const QString& documents)
{
    const std::optional<SettingsRecord> record = parse_settings(read_file(settings));
    return {item_names_in(db), record ? settings_text(*record, "owner_name") : QString(), tree(photos), tree(documents)};
}

Held held(const AppPaths& paths)
{
    return held(paths.db_path, paths.settings_path, paths.photos_dir, paths.documents_dir);
}

// A live collection (the old data) and a backup of another one (the new
// data); returns the backup's database file.
QString restore_scene(TempAppData& fx)
{
    const AppPaths& paths = fx.paths();
    fx.create_folders();
    const SettingsFile settings(paths.settings_path, fx.clock);
    const auto make = [&](const QString& naam, const QString& owner, const char* file) {
        QDir(paths.photos_dir).removeRecursively();
        QDir(paths.documents_dir).removeRecursively();
        {
            Database db(paths.db_path, fx.clock);
            QSqlQuery(db.conn()).exec(QStringLiteral("DELETE FROM items"));
            db.add_item(item_record(naam));
        }
        SettingsRecord record = settings.load();
        set_settings_text(record, "owner_name", owner);
        settings.save(record);
        write_file(paths.photos_dir + QLatin1Char('/') + QLatin1String(file) + QStringLiteral(".jpg"), file);
        write_file(paths.documents_dir + QLatin1Char('/') + QLatin1String(file) + QStringLiteral(".pdf"), file);
    };
    make(QStringLiteral("Molen"), QStringLiteral("nieuw"), "nieuw");
    const BackupResult backup = create_backup(paths, fx.clock.now());
    fx.clock.advance(60);
    make(QStringLiteral("Kerkje"), QStringLiteral("oud"), "oud");
    return backup.folder + QStringLiteral("/velmora.db");
}

// The driver's restore, ended just before the n-th step (0: whole); its output.
QByteArray restore_in_steps(const QString& root, const QString& backup, int stop_before)
{
    QProcess driver;
    use_test_temp_folder(driver);
    driver.start(QStringLiteral(FVM_CRASH_DRIVER),
                 {QStringLiteral("restore-steps"), root, backup, QString::number(stop_before)});
    if (!driver.waitForFinished(60000))
        qFatal("the driver did not end");
    return driver.readAllStandardOutput() + driver.readAllStandardError();
}

}  // namespace

class TestCrashLoop : public QObject {
    Q_OBJECT

private:
    AppFixture* fx_ = nullptr;

    // The start as the user meets it, with the checks every start must pass.
    StartedProgram start()
    {
        fx_->dialogs.clear();
        AppServices services;
        services.paths = fx_->paths();
        services.dialogs = &fx_->dialogs;
        services.desktop = &fx_->desktop;
        services.clock = &fx_->clock;
        services.schedule_login = false;
        return start_program(services);
    }
    void check_started(StartedProgram& started)
    {
        QVERIFY2(started.window, qPrintable(fx_->dialogs.calls().isEmpty() ? QString()
                                                                            : fx_->dialogs.calls().front().text));
        // A restore killed in its swap is finished by the start, which says so once.
        const QList<ScriptedDialogs::Call> calls = fx_->dialogs.calls();
        QVERIFY(calls.size() <= 1);
        if (!calls.isEmpty())
            QVERIFY2(calls[0].kind == QLatin1String("information") &&
                         calls[0].text.startsWith(QStringLiteral("Een onderbroken terugzetting is afgerond.")),
                     qPrintable(calls[0].text));
        QCOMPARE(integrity_of(fx_->paths().db_path), QStringLiteral("ok"));
        QVERIFY2(half_made(fx_->root()).isEmpty(), qPrintable(half_made(fx_->root()).join(QLatin1Char(' '))));
        // A settings file that a kill cut short would have been kept as damaged.
        for (const QString& name : entries(fx_->paths().data_dir))
            QVERIFY2(!name.startsWith(QLatin1String("settings.json.corrupt-")), qPrintable(name));
    }

private Q_SLOTS:
    void initTestCase() { set_hash_cost(lowest_hash_cost()); }

    // A restore stopped before each write and rename of its swap in turn, as
    // a kill there would, then the start: the database, the settings, the
    // photos and the documents are all the old ones or all the backup's, and
    // nothing of the restore is left. Stopped before its journal is on the
    // disk, the old data stays; after it, the start completes the swap (every
    // new part was staged whole before) and says so.
    void the_swap_stopped_at_every_step_data()
    {
        QTest::addColumn<int>("stop_before");
        QTest::addColumn<bool>("becomes_new");
        QTest::addColumn<bool>("told");
        TempAppData fx;
        const QString backup = restore_scene(fx);
        const QList<QByteArray> lines = restore_in_steps(fx.root(), backup, 0).split('\n');
        QStringList steps;
        for (const QByteArray& line : lines)
            if (line.startsWith("step "))
                steps << QString::fromUtf8(line.mid(line.indexOf(':') + 2));
        if (steps.size() < 6 || !steps[1].endsWith(QLatin1String(" to restore.journal")))
            qFatal("the driver's restore took no steps as expected: %s", lines.join('\n').constData());
        for (int n = 1; n <= steps.size(); ++n)
            QTest::addRow("stopped before step %d of %d, %s", n, int(steps.size()), qPrintable(steps[n - 1]))
                << n << (n > 2) << (n > 2);
        QTest::addRow("after every step") << int(steps.size() + 1) << true << false;
    }
    void the_swap_stopped_at_every_step()
    {
        QFETCH(int, stop_before);
        QFETCH(bool, becomes_new);
        QFETCH(bool, told);
        AppFixture fx;
        fx_ = &fx;
        const QString backup = restore_scene(fx);
        const QString folder = QFileInfo(backup).absolutePath();
        const Held old_data = held(fx.paths());
        const Held new_data = held(backup, folder + QStringLiteral("/settings.json"), folder + QStringLiteral("/photos"),
                                   folder + QStringLiteral("/documents"));
        QVERIFY(old_data != new_data);
        restore_in_steps(fx.root(), backup, stop_before);

        StartedProgram started = start();
        fx_ = nullptr;
        QVERIFY(started.window);
        QCOMPARE(held(fx.paths()), becomes_new ? new_data : old_data);
        QCOMPARE(fx.dialogs.calls().size(), told ? 1 : 0);
        if (told)
            QCOMPARE(fx.dialogs.last().text.section(QLatin1Char('\n'), 0, 0),
                     QStringLiteral("Een onderbroken terugzetting is afgerond."));
        QVERIFY2(half_made(fx.root()).isEmpty(), qPrintable(half_made(fx.root()).join(QLatin1Char(' '))));
        QVERIFY(!QFileInfo::exists(fx.paths().data_dir + QStringLiteral("/restore.journal")));
        delete started.window;
        flush_deletes();
    }

    void killed_at_random_moments_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("settings saves") << "settings";
        QTest::newRow("item saves with a photo") << "items";
        QTest::newRow("backups") << "backup";
        QTest::newRow("restores") << "restore";
    }
    void killed_at_random_moments()
    {
        QFETCH(QString, mode);
        const quint32 seed = random_seed();
        qInfo("random seed %u (FVM_CRASH_SEED=%u replays it)", seed, seed);
        QRandomGenerator random(seed);
        AppFixture fx;
        fx_ = &fx;
        const AppPaths& paths = fx.paths();
        const QString photo = fx.root() + QStringLiteral("/bron/foto.jpg");
        const QByteArray photo_bytes(200000, 'f');
        write_file(photo, photo_bytes);

        // The scene: a started program with an account, a piece, a photo.
        {
            StartedProgram started = start();
            QVERIFY(started.window);
            FlonkerveldManagerApp& app = *started.window;
            app.db().add_item(item_record(QStringLiteral("Kerkje")));
            set_settings_text(app.settings(), "owner_name", QStringLiteral("0"));
            set_settings_text(app.settings(), "owner_city", QStringLiteral("0"));
            app.save_settings();
            write_file(paths.photos_dir + QStringLiteral("/kerkje.jpg"), photo_bytes);
            write_file(paths.documents_dir + QStringLiteral("/kerkje_bon.pdf"), photo_bytes);
            delete started.window;
        }
        // Two backups to restore in turn, of different collections.
        QStringList backups;
        QList<QStringList> backup_items;
        if (mode == QLatin1String("restore")) {
            for (const char* name : {"Molen", "Schaatsbaan"}) {
                Database db(paths.db_path, fx.clock);
                db.add_item(item_record(QLatin1String(name)));
                write_file(paths.photos_dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".jpg"),
                           photo_bytes);
                write_file(paths.documents_dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".pdf"),
                           photo_bytes);
                const BackupResult backup = create_backup(paths, fx.clock.now());
                QVERIFY(backup.ok());
                fx.clock.advance(1);
                backups << backup.folder + QStringLiteral("/velmora.db");
                backup_items << item_names_in(backups.back());
            }
        }
        const QMap<QString, QByteArray> photos_before = tree(paths.photos_dir);
        const QMap<QString, QByteArray> documents_before = tree(paths.documents_dir);

        QStringList arguments{mode, fx.root()};
        if (mode == QLatin1String("items"))
            arguments << photo;
        arguments << backups;
        for (int kill = 1; kill <= KILLS; ++kill) {
            run_and_kill(arguments, random);
            StartedProgram started = start();
            check_started(started);
            if (QTest::currentTestFailed()) {
                qWarning("after kill %d", kill);
                delete started.window;
                return;
            }
            FlonkerveldManagerApp& app = *started.window;
            // The settings record is one round's, whole.
            QCOMPARE(settings_text(app.settings(), "owner_city"), settings_text(app.settings(), "owner_name"));
            if (mode == QLatin1String("items")) {
                // Each piece is one round's, and its photo is whole.
                for (const Row& row : app.db().search_items()) {
                    const QString naam = row.value(QStringLiteral("naam")).toString();
                    if (naam == QLatin1String("Kerkje"))
                        continue;
                    QCOMPARE(naam, QStringLiteral("Stuk ") + row.value(QStringLiteral("opmerkingen")).toString());
                    QCOMPARE(read_file(row.value(QStringLiteral("hoofdfoto")).toString()), photo_bytes);
                }
            }
            if (mode == QLatin1String("backup")) {
                // Every backup that has its name is complete.
                for (const QString& name : entries(paths.backup_dir)) {
                    const QString folder = paths.backup_dir + QLatin1Char('/') + name;
                    QCOMPARE(item_names_in(folder + QStringLiteral("velmora.db")), QStringList{"Kerkje"});
                    QVERIFY(parse_settings(read_file(folder + QStringLiteral("settings.json"))));
                    QCOMPARE(tree(folder + QStringLiteral("photos")), photos_before);
                    QCOMPARE(tree(folder + QStringLiteral("documents")), documents_before);
                }
            }
            if (mode == QLatin1String("restore")) {
                // All of it is one backup's: its database, and its photos and
                // documents with it.
                const QStringList items = item_names(app.db().search_items());
                const int from = items == backup_items[0] ? 0 : items == backup_items[1] ? 1 : -1;
                QVERIFY2(from >= 0, qPrintable(items.join(QLatin1Char(','))));
                const QString folder = backups[from].section(QLatin1Char('/'), 0, -2);
                QCOMPARE(tree(paths.photos_dir), tree(folder + QStringLiteral("/photos")));
                QCOMPARE(tree(paths.documents_dir), tree(folder + QStringLiteral("/documents")));
            }
            delete started.window;
            flush_deletes();
        }
        fx_ = nullptr;
    }
};

QTEST_MAIN(TestCrashLoop)
#include "test_crash_loop.moc"
