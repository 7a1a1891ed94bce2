#include <QDir>
#include <QFile>
#include <QtTest>

#include "core/account/settings.h"
#include "properties/properties.h"

using namespace fvm;

// Every input a fuzzer once broke a property with (fuzz/regressions/<target>/)
// and every seed (fuzz/corpus/<target>/) goes through the same property again,
// in the ordinary build, so a mended fault stays mended.
class TestFuzzRegressions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { fuzz::prepare(); }

    void input_keeps_its_property_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");
        const QDir root(QStringLiteral(FVM_SOURCE_DIR "/fuzz"));
        for (const fuzz::Target& target : fuzz::targets()) {
            const QString name = QString::fromLatin1(target.name);
            for (const char* kind : {"regressions", "corpus"}) {
                // A directory that does not exist lists no files, so a target without stored
                // inputs just adds no rows.
                const QDir dir(root.filePath(QLatin1String(kind) + QLatin1Char('/') + name));
                for (const QString& file : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
                    if (file == QLatin1String(".gitkeep"))
                        continue;
                    QTest::addRow("%s input %s/%s", kind, target.name, qPrintable(file)) << name << dir.filePath(file);
                }
            }
        }
    }
    void input_keeps_its_property()
    {
        QFETCH(QString, target);
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray bytes = file.readAll();
        try {
            fuzz::target(target.toStdString())
                .check(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
        } catch (const fuzz::PropertyFailure& failure) {
            QFAIL(failure.what());
        }
    }

    // Every property runs in time linear in its input: one of 200 KB, the
    // target's seeds over and over, goes through like any other. (A property
    // that built its message for every group of a code took nearly a minute
    // on one, and tripped the fuzzer's timeout.)
    void a_large_input_keeps_its_property_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("bytes");
        const QDir root(QStringLiteral(FVM_SOURCE_DIR "/fuzz/corpus"));
        for (const fuzz::Target& target : fuzz::targets()) {
            const QDir dir(root.filePath(QString::fromLatin1(target.name)));
            QByteArray seeds;
            for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) {
                QFile seed(dir.filePath(file));
                if (seed.open(QIODevice::ReadOnly))
                    seeds += seed.readAll();
            }
            if (seeds.isEmpty())
                seeds = "abc-DEF_1 2;3\n";
            QByteArray bytes;
            while (bytes.size() < 200 * 1024)
                bytes += seeds;
            bytes.truncate(200 * 1024);
            QTest::addRow("target %s, 200 KB of its seeds over and over", target.name) << QString::fromLatin1(target.name)
                                                                                   << bytes;
        }
    }
    void a_large_input_keeps_its_property()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, bytes);
        try {
            fuzz::target(target.toStdString())
                .check(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
        } catch (const fuzz::PropertyFailure& failure) {
            QFAIL(failure.what());
        }
    }
};

// Runs with a plain QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "test_fuzz_regressions.moc"
