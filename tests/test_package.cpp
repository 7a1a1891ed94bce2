// Builds the Debian package of this build tree, unpacks it into a temporary
// root (nothing is installed on the machine) and starts the unpacked program
// the way a new user meets it: from an unrelated working folder, with an empty
// app-data folder.
//
// Whether the program found its installed assets is read from its own console
// line for a logo that can't be loaded ("Logo kon niet geladen worden:"),
// so no diagnostic is added to the program. One start has a broken logo as a
// decoy in the working folder, which would be reported if the program took its
// resources from there; another, from an empty working folder with the
// installed logo broken, must report it, which shows that the program really
// reads the file under <root>/usr/share/flonkerveld-manager.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kPackage = QStringLiteral("flonkerveld-manager");
const QString kLogoFailure = QStringLiteral("Logo kon niet geladen worden:");
const QStringList kInstalledAssets = {QStringLiteral("logo_fvm_v2.png"), QStringLiteral("OVS_logo.png"),
                                      QStringLiteral("FVM_icoon.ico")};

struct Run {
    int exit_code = -1;
    QByteArray output;
};

Run run(const QString& program, const QStringList& arguments, int timeout_ms = 60000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        process.waitForFinished();
        result.output = process.readAll() + "\n(timed out or failed to start)";
        return result;
    }
    result.output = process.readAll();
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write_bytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Not an image, though named like one: loading it fails.
const QByteArray kBrokenPng = QByteArrayLiteral("this is not a PNG file\n");

}  // namespace

class PackageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void package_declares_itself_and_its_dependencies();
    void package_installs_program_assets_and_desktop_entry();
    void unpacked_program_starts_as_a_new_user_data();
    void unpacked_program_starts_as_a_new_user();

private:
    // Unpacks the package into a fresh folder under work_ and returns its path.
    QString unpack(const QString& name);
    QString control_field(const QString& field);

    QTemporaryDir work_;
    QString deb_;
    int starts_ = 0;
};

void PackageTest::initTestCase()
{
#ifndef Q_OS_LINUX
    QSKIP("The Debian package is built and checked on Linux only.");
#else
    if (QStandardPaths::findExecutable(QStringLiteral("dpkg-deb")).isEmpty())
        QSKIP("dpkg-deb is not available here.");
    QVERIFY(work_.isValid());

    // Into a folder of our own, so the test never touches packages in the build tree.
    const QString out = work_.filePath(QStringLiteral("out"));
    const Run cpack = run(QStringLiteral(FVM_CPACK_COMMAND),
                          {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                           QStringLiteral(FVM_BINARY_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out},
                          240000);
    QVERIFY2(cpack.exit_code == 0, cpack.output.constData());

    const QStringList debs = QDir(out).entryList({kPackage + QStringLiteral("_*.deb")}, QDir::Files);
    QVERIFY2(debs.size() == 1, qPrintable(debs.join(QLatin1Char(' '))));
    deb_ = QDir(out).filePath(debs.first());
#endif
}

QString PackageTest::unpack(const QString& name)
{
    const QString root = work_.filePath(name);
    const Run extract = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb_, root});
    if (extract.exit_code != 0)
        qWarning("dpkg-deb -x failed: %s", extract.output.constData());
    return root;
}

QString PackageTest::control_field(const QString& field)
{
    const Run info = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb_, field});
    return info.exit_code == 0 ? QString::fromUtf8(info.output).trimmed() : QString();
}

void PackageTest::package_declares_itself_and_its_dependencies()
{
    QCOMPARE(QFileInfo(deb_).fileName(), QStringLiteral("flonkerveld-manager_1.9.0_%1.deb")
                                             .arg(control_field(QStringLiteral("Architecture"))));
    QCOMPARE(control_field(QStringLiteral("Package")), kPackage);
    QCOMPARE(control_field(QStringLiteral("Version")), QStringLiteral("1.9.0"));
    QVERIFY(!control_field(QStringLiteral("Section")).isEmpty());
    QVERIFY(control_field(QStringLiteral("Maintainer")).contains(QLatin1Char('@')));

    const QString description = control_field(QStringLiteral("Description"));
    QVERIFY2(description.contains(QStringLiteral("Christmas-village")), qPrintable(description));
    QVERIFY2(description.contains(QStringLiteral("kerstdorp")), qPrintable(description));

    // Plugins, translations and fonts loaded at run time, and the libraries
    // that dpkg-shlibdeps (or the fallback list) names.
    QStringList depends;
    for (const QString& entry : control_field(QStringLiteral("Depends")).split(QLatin1Char(',')))
        depends << entry.trimmed().section(QLatin1Char(' '), 0, 0);
    for (const char* needed : {"libqt6sql6-sqlite", "qt6-qpa-plugins", "qt6-image-formats-plugins",
                               "qt6-translations-l10n", "fonts-dejavu-core", "libqt6widgets6", "libc6"})
        QVERIFY2(depends.contains(QLatin1String(needed)), qPrintable(depends.join(QStringLiteral(", "))));
}

void PackageTest::package_installs_program_assets_and_desktop_entry()
{
    const QString root = unpack(QStringLiteral("contents"));
    const QString usr = root + QStringLiteral("/usr");

    const QFileInfo program(usr + QStringLiteral("/bin/flonkerveld-manager"));
    QVERIFY(program.isFile());
    QVERIFY(program.isExecutable());

    // Exactly the assets the program uses, as they are in the source tree.
    const QString assets = usr + QStringLiteral("/share/flonkerveld-manager/assets");
    QStringList installed = QDir(assets).entryList(QDir::Files);
    QStringList expected = kInstalledAssets;
    installed.sort();
    expected.sort();
    QCOMPARE(installed, expected);
    for (const QString& name : kInstalledAssets)
        QVERIFY2(file_bytes(assets + QLatin1Char('/') + name) ==
                     file_bytes(QStringLiteral(FVM_SOURCE_DIR "/assets/") + name),
                 qPrintable(name));

    QCOMPARE(file_bytes(usr + QStringLiteral("/share/icons/hicolor/256x256/apps/flonkerveld-manager.png")),
             file_bytes(QStringLiteral(FVM_SOURCE_DIR "/assets/flonkerveld-manager.png")));

    const QString entry =
        QString::fromUtf8(file_bytes(usr + QStringLiteral("/share/applications/flonkerveld-manager.desktop")));
    const QStringList lines = entry.split(QLatin1Char('\n'));
    for (const char* line : {"[Desktop Entry]", "Type=Application", "Name=Flonkerveld Manager",
                             "Exec=flonkerveld-manager", "Icon=flonkerveld-manager", "Categories=Office;"})
        QVERIFY2(lines.contains(QLatin1String(line)), line);

    // Nothing but the program's own files under /usr.
    QStringList all;
    QDirIterator it(usr, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        all << QDir(usr).relativeFilePath(it.next());
    QCOMPARE(all.size(), kInstalledAssets.size() + 3);
}

void PackageTest::unpacked_program_starts_as_a_new_user_data()
{
    QTest::addColumn<bool>("break_installed_logo");
    QTest::addColumn<bool>("decoy_in_working_folder");
    QTest::addColumn<bool>("expect_logo_failure");

    // The decoy would be reported if the program took its resources from the working folder.
    QTest::newRow("intact package, broken logo in the working folder") << false << true << false;
    // Reported only if the program reads the installed file.
    QTest::newRow("broken installed logo, empty working folder") << true << false << true;
}

void PackageTest::unpacked_program_starts_as_a_new_user()
{
    QFETCH(bool, break_installed_logo);
    QFETCH(bool, decoy_in_working_folder);
    QFETCH(bool, expect_logo_failure);

    const QString tag = QString::number(++starts_);
    const QString root = unpack(QStringLiteral("root-") + tag);
    const QString installed_logo = root + QStringLiteral("/usr/share/flonkerveld-manager/assets/logo_fvm_v2.png");
    QVERIFY(QFileInfo::exists(installed_logo));
    if (break_installed_logo)
        QVERIFY(write_bytes(installed_logo, kBrokenPng));

    const QString working = work_.filePath(QStringLiteral("cwd-") + tag);
    QVERIFY(QDir().mkpath(working));
    if (decoy_in_working_folder)
        QVERIFY(write_bytes(working + QStringLiteral("/assets/logo_fvm_v2.png"), kBrokenPng));
    const QString appdata = work_.filePath(QStringLiteral("appdata-") + tag);
    QVERIFY(QDir().mkpath(appdata));
    QVERIFY(QDir(appdata).isEmpty());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LOCALAPPDATA"), appdata);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(working);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(root + QStringLiteral("/usr/bin/flonkerveld-manager"), {});
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));

    const QString home = appdata + QStringLiteral("/Ovelto Software/Flonkerveld Manager");
    const QString db = home + QStringLiteral("/data/velmora.db");
    const QString settings = home + QStringLiteral("/data/settings.json");
    const bool stored = QTest::qWaitFor(
        [&] {
            return (QFileInfo::exists(db) && QFileInfo::exists(settings)) ||
                   program.state() == QProcess::NotRunning;
        },
        30000);
    // Still running a while after its storage is in place: it started, and
    // waits for the user at its first-start window.
    const bool still_running = stored && !program.waitForFinished(2000);
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(10000);
    }
    const QString console = QString::fromLocal8Bit(program.readAll());
    QVERIFY2(stored, qPrintable(console));
    QVERIFY2(still_running, qPrintable(console));

    for (const char* folder : {"data", "photos", "backups", "exports"})
        QVERIFY2(QFileInfo(home + QLatin1Char('/') + QLatin1String(folder)).isDir(), folder);
    QVERIFY(QFileInfo(db).size() > 0);
    QVERIFY(file_bytes(settings).contains("\"setup_complete\": false"));
    // Nothing written into the working folder.
    QCOMPARE(QDir(working).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             decoy_in_working_folder ? QStringList{QStringLiteral("assets")} : QStringList());

    QVERIFY2(console.contains(kLogoFailure) == expect_logo_failure, qPrintable(console));
}

QTEST_GUILESS_MAIN(PackageTest)
#include "test_package.moc"
