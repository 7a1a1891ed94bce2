// The program's writes on a disk that is really full: a small file system of
// its own, mounted for the driver in a namespace of its own (user and mount
// namespaces; without them the test is skipped). Every write says "De schijf
// is vol." with the folder, whatever the system called the failure, and
// leaves what was there before.

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "support/temp_app_data.h"

using namespace fvm::test;

class TestFullDisk : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QMap<QString, QStringList> told_;  // per write: what the user was told, "kept" or "lost"
    QString skipped_;

    QString disk() const { return dir_.path() + QStringLiteral("/schijf"); }

private Q_SLOTS:
    void initTestCase()
    {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty()) {
            skipped_ = QStringLiteral("unshare is not installed");
            return;
        }
        QVERIFY(QDir().mkpath(disk()));
        const QString photo = dir_.path() + QStringLiteral("/foto.jpg");
        write_file(photo, QByteArray(300 * 1024, 'f'));
        QProcess driver;
        driver.start(unshare, {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                               QStringLiteral("sh"), QStringLiteral("-c"),
                               QStringLiteral("mount -t tmpfs -o size=2m tmpfs \"$1\" || exit 77; shift; exec \"$@\""),
                               QStringLiteral("sh"), disk(), QStringLiteral(FVM_FULL_DISK_DRIVER), disk(), photo});
        QVERIFY(driver.waitForFinished(120000));
        const QString errors = QString::fromLocal8Bit(driver.readAllStandardError()).trimmed();
        // 77: the mount was refused; unshare's own refusals start with its name.
        if (driver.exitStatus() == QProcess::NormalExit &&
            (driver.exitCode() == 77 || (driver.exitCode() == 1 && errors.startsWith(QLatin1String("unshare:"))))) {
            skipped_ = QStringLiteral("no file system of its own can be mounted here: ") + errors;
            return;
        }
        QVERIFY2(driver.exitStatus() == QProcess::NormalExit && driver.exitCode() == 0, qPrintable(errors));
        for (const QByteArray& line : driver.readAllStandardOutput().split('\n')) {
            const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
            if (fields.size() == 3)
                told_.insert(fields[0], fields.mid(1));
        }
    }

    void write_says_the_disk_is_full_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("folder");  // below the app-data root
        QTest::newRow("a photo copied in") << "photo copy" << "Ovelto Software/Flonkerveld Manager/photos";
        QTest::newRow("a settings save") << "settings save" << "Ovelto Software/Flonkerveld Manager/data";
        QTest::newRow("a backup") << "backup" << "Ovelto Software/Flonkerveld Manager/backups";
        QTest::newRow("a copy of a backup to a folder") << "copy of a backup to a folder" << "stick";
        QTest::newRow("an export written piece by piece")
            << "a file written piece by piece" << "Ovelto Software/Flonkerveld Manager/exports";
    }
    void write_says_the_disk_is_full()
    {
        if (!skipped_.isEmpty())
            QSKIP(qPrintable(skipped_));
        QFETCH(QString, write);
        QFETCH(QString, folder);
        QVERIFY2(told_.contains(write), qPrintable(told_.keys().join(QLatin1Char(','))));
        const QString text = told_[write][0];
        QVERIFY2(text.contains(QStringLiteral("De schijf is vol.")), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(disk() + QLatin1Char('/') + folder)), qPrintable(text));
        QCOMPARE(told_[write][1], QStringLiteral("kept"));
    }
};

QTEST_GUILESS_MAIN(TestFullDisk)
#include "test_full_disk.moc"
