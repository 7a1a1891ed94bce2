// What a screen reader hears of the values on the screens: the value itself,
// with its caption as the description.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QtTest>

#include "support/app_fixture.h"
#include "support/records.h"
#include "ui/app.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// Searches the application's top-level widgets by object name, for a window that is not looked up
// inside the main one. Gives null when there is none.
QWidget* separate_window(const char* object_name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(object_name))
            return w;
    return nullptr;
}

}  // namespace

// One test run over a table: each row names a screen, a label on it, and the name and description
// that the label's accessible interface must give.
class TestAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void value_labels_speak_their_value_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("the backup screen says the newest backup")
            << "backup" << "latest_backup_value" << "FVM_Backup_20251215_101530" << "Laatste back-up";
        QTest::newRow("the detail view says the piece's name") << "detail" << "info_value_1" << "Molen" << "Naam";
        // The same 1250.0 is expected as "€ 1250.00" here and as "€ 1.250,00" on the dashboard, so
        // each row holds the text exactly as its own screen writes it.
        QTest::newRow("the detail view says the purchase price")
            << "detail" << "info_value_9" << "€ 1250.00" << "Aankoopprijs";
        QTest::newRow("a dashboard card says its figure") << "dashboard" << "stat_value" << "€ 1.250,00"
                                                          << "Aankoopwaarde";
        QTest::newRow("the repair detail window says the cost") << "repair" << "repair_value_kosten" << "€ 12.50"
                                                                << "Kosten";
    }

    void value_labels_speak_their_value()
    {
        QFETCH(QString, screen);
        QFETCH(QString, label);
        QFETCH(QString, name);
        QFETCH(QString, description);
        AppFixture fx;
        FlonkerveldManagerApp& app = fx.app();
        // Both records are made for every row, before a screen opens. With one piece in the
        // database, the dashboard's total equals that piece's price.
        const qint64 id = add_piece(app.db(), "Molen", {{"aankoopprijs", 1250.0}});
        const qint64 repair = app.db().add_repair(repair_record(id, "01-12-2025", "Wiek", 12.5));
        QWidget* shown = &app;
        if (screen == "backup") {
            // Made silently and before the screen is opened, so that the screen has a newest
            // backup to name.
            app.create_backup(true);
            app.show_backup_manager();
        } else if (screen == "detail") {
            app.show_item_detail(id);
        } else if (screen == "dashboard") {
            app.show_dashboard();
            // The label name stat_value doesn't say which card it belongs to, so the search is
            // narrowed to one card.
            shown = app.findChild<QWidget*>("stat_card_1");
        } else {
            app.show_repair_detail(repair);
            shown = separate_window("repair_detail_window");
        }
        // QVERIFY leaves the test when it fails, so the lines below never work on a null pointer.
        QVERIFY(shown);
        auto* value = shown->findChild<QLabel*>(label);
        QVERIFY(value);
        // Asks Qt's accessibility layer, as a screen reader would, instead of reading the label's
        // own properties.
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(value);
        QVERIFY(spoken);
        QCOMPARE(spoken->text(QAccessible::Name), name);
        QCOMPARE(spoken->text(QAccessible::Description), description);
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
