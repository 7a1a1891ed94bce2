#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include "core/translations.h"

using namespace fvm;

namespace {

const QLocale DUTCH(QLocale::Dutch);

QString system_translations()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

// The Dutch text of the standard Yes button, as Qt's message boxes ask for it.
QString yes_button(const QTranslator& translator)
{
    return translator.translate("QPlatformTheme", "&Yes");
}

}  // namespace

// Qt's own texts in Dutch: the merged catalog that Windows installs carry, or
// else the base module's catalog.
class TestTranslations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!QFileInfo::exists(system_translations() + QStringLiteral("/qtbase_nl.qm")))
            QSKIP("Qt's Dutch translations are not installed here.");
    }

    void catalog_chosen_data()
    {
        // What the folder holds: "merged" a qt_nl.qm with the base texts in it
        // (as the deploy tool writes one), "damaged" a qt_nl.qm that is no
        // catalog, "base" the module's own qtbase_nl.qm.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("loaded");
        QTest::addRow("the deploy tool's merged catalog is taken first")
            << QStringList{"merged", "base"} << QStringLiteral("qt_nl.qm");
        QTest::addRow("without a merged catalog the base module's catalog is taken")
            << QStringList{"base"} << QStringLiteral("qtbase_nl.qm");
        QTest::addRow("a damaged merged catalog gives way to the base module's")
            << QStringList{"damaged", "base"} << QStringLiteral("qtbase_nl.qm");
        QTest::addRow("a merged catalog alone is enough") << QStringList{"merged"} << QStringLiteral("qt_nl.qm");
        QTest::addRow("no catalog leaves Qt's texts in English") << QStringList{} << QString();
    }

    void catalog_chosen()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, loaded);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString base = system_translations() + QStringLiteral("/qtbase_nl.qm");
        if (files.contains(QStringLiteral("merged")))
            QVERIFY(QFile::copy(base, dir.filePath(QStringLiteral("qt_nl.qm"))));
        if (files.contains(QStringLiteral("damaged"))) {
            QFile damaged(dir.filePath(QStringLiteral("qt_nl.qm")));
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            damaged.write("geen vertaalbestand");
        }
        if (files.contains(QStringLiteral("base")))
            QVERIFY(QFile::copy(base, dir.filePath(QStringLiteral("qtbase_nl.qm"))));

        QTranslator translator;
        QCOMPARE(load_qt_translations(translator, DUTCH, dir.path()), !loaded.isEmpty());
        QCOMPARE(QFileInfo(translator.filePath()).fileName(), loaded);
        QCOMPARE(yes_button(translator), loaded.isEmpty() ? QString() : QStringLiteral("&Ja"));
    }

    // Debian's qt_nl.qm holds no texts of its own: it names the module
    // catalogs beside it, which Qt then loads with it.
    void system_catalogs_give_dutch_buttons()
    {
        QTranslator translator;
        QVERIFY(load_qt_translations(translator, DUTCH, system_translations()));
        QCOMPARE(yes_button(translator), QStringLiteral("&Ja"));
        QCOMPARE(translator.translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuleren"));
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "test_translations.moc"
