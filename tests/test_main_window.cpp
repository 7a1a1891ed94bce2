/*
 * Drives the main window with mouse clicks and direct calls, then checks widgets found by object
 * name, files on disk, recorded dialogs and console text. Test functions build their own
 * AppFixture, so a palette, resources folder or console capture that should affect startup must be
 * in place before fx.app() is called. Where a step replaces or destroys widgets, flush_deletes()
 * runs before they are counted or expected gone. Functions ending in _data supply the rows for the
 * function named without that ending.
 */
#include <iostream>
#include <sstream>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QToolTip>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "core/constants.h"
#include "support/app_fixture.h"
#include "ui/app.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// findChildren walks the object tree, so the list follows the tree's order, not positions on
// screen. Buttons of an old sidebar that is still in the tree would be listed too.
QStringList menu_texts(QWidget& window)
{
    QStringList texts;
    for (QPushButton* b : window.findChildren<QPushButton*>("menu_button"))
        texts << b->text();
    return texts;
}

// Matches the end of the text because a button's text starts with a symbol and two spaces: "Over"
// finds the about button. The match is case-sensitive, the first hit wins, and no hit gives
// nullptr.
QPushButton* menu_button(QWidget& window, const QString& word)
{
    for (QPushButton* b : window.findChildren<QPushButton*>("menu_button"))
        if (b->text().endsWith(word))
            return b;
    return nullptr;
}

// Captures what the program writes to the console.
class CaptureStdout {
public:
    // rdbuf() installs the new buffer and returns the old one for previous_ to keep. buffer_ must
    // stay declared before previous_, since members are built in that order and this initializer
    // uses it.
    CaptureStdout() : previous_(std::cout.rdbuf(buffer_.rdbuf())) {}
    // Without this, std::cout would go on writing to a buffer that is destroyed along with this
    // object.
    ~CaptureStdout() { std::cout.rdbuf(previous_); }
    std::string text() const { return buffer_.str(); }

private:
    std::ostringstream buffer_;
    std::streambuf* previous_;
};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void constructor_builds_a_hidden_window();
    void a_dark_desktop_theme_gives_way_to_the_light_palette();
    void sidebar_has_the_eleven_buttons_in_order();
    void rebuilding_the_sidebar_leaves_one();
    void header_is_68_high_with_or_without_subtitle_data();
    void header_is_68_high_with_or_without_subtitle();
    void menu_buttons_open_their_screens();
    void about_box();
    void close_button_ends_without_backup();
    void exit_button_ends_even_when_the_backup_fails();
    void screens_report_a_database_that_refuses_reads_data();
    void screens_report_a_database_that_refuses_reads();
    void without_logos_nothing_is_shown_or_printed();
    void unreadable_logos_cost_one_console_line_each();
};

void MainWindowTest::constructor_builds_a_hidden_window()
{
    AppFixture fx;
    FlonkerveldManagerApp& app = fx.app();
    QCOMPARE(app.windowTitle(), QString("Flonkerveld Manager 1.9.0 RC4b"));
    QVERIFY(!app.isVisible());
    QCOMPARE(app.size(), QSize(1400, 850));
    QCOMPARE(app.minimumSize(), QSize(1200, 620));
    QVERIFY(!app.windowIcon().isNull());
    QCOMPARE(app.findChild<QLabel*>("header_title")->text(), QString("Dashboard"));
    QVERIFY(QFileInfo::exists(fx.paths().db_path));
    QVERIFY(QFileInfo::exists(fx.paths().settings_path));
    for (const QString& dir : {fx.paths().photos_dir, fx.paths().backup_dir, fx.paths().export_dir})
        QVERIFY(QFileInfo(dir).isDir());
}

void MainWindowTest::a_dark_desktop_theme_gives_way_to_the_light_palette()
{
    // Lightness runs from 0 to 255. Background #202020 has 32 and text #E0E0E0 has 224, so both
    // would fail the limits below, over 200 and under 100, if this palette survived startup.
    QPalette dark;
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::ToolTipBase})
        dark.setColor(role, QColor(QStringLiteral("#202020")));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(QStringLiteral("#E0E0E0")));
    qApp->setPalette(dark);
    AppFixture fx;
    fx.app();
    // What a menu, a message box or a file dialog's entry draws with.
    const QPalette shown = QLineEdit().palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        QVERIFY2(shown.color(role).lightness() > 200, qPrintable(shown.color(role).name()));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        QVERIFY2(shown.color(role).lightness() < 100, qPrintable(shown.color(role).name()));
    QVERIFY(QToolTip::palette().color(QPalette::ToolTipBase).lightness() > 200);
}

void MainWindowTest::sidebar_has_the_eleven_buttons_in_order()
{
    AppFixture fx;
    FlonkerveldManagerApp& app = fx.app();
    const QStringList expected = {
        QString::fromUtf8("\U0001F3E0  Dashboard"), QString::fromUtf8("\U0001F4E6  Collectie"),
        QString::fromUtf8("\u2795  Nieuw item"),    QString::fromUtf8("\U0001F527  Reparaties"),
        QString::fromUtf8("\u2B50  Verlanglijst"), QString::fromUtf8("\U0001F4C4  Rapporten"), QString::fromUtf8("\u2601\uFE0F  Back-up"),
        QString::fromUtf8("\u2139\uFE0F  Over"),    QString::fromUtf8("\u2699\uFE0F  Instellingen"),
        QString::fromUtf8("\U0001F512  Vergrendelen"), QString::fromUtf8("\U0001F6AA  Afsluiten")};
    QCOMPARE(menu_texts(app), expected);
    for (QPushButton* b : app.findChildren<QPushButton*>("menu_button")) {
        QCOMPARE(b->height(), 38);
        QCOMPARE(b->width(), 420 - 84);
        QCOMPARE(b->accessibleName(), b->text());
    }
    QCOMPARE(app.findChild<QLabel*>("sidebar_title")->text(), QString("Flonkerveld Manager"));
    QCOMPARE(app.findChild<QLabel*>("sidebar_footer")->text(), QString("Flonkerveldcollectie Beheer voor Windows"));
    QVERIFY(app.findChild<QLabel*>("sidebar_logo"));
    QVERIFY(app.findChild<QLabel*>("publisher_logo"));
    // Its full box where the window has the height for it.
    app.show();
    QCoreApplication::processEvents();
    QCOMPARE(app.findChild<QLabel*>("sidebar_logo")->size(), QSize(210, 210));
}

void MainWindowTest::rebuilding_the_sidebar_leaves_one()
{
    AppFixture fx;
    FlonkerveldManagerApp& app = fx.app();
    // The window already has a sidebar here. Builds that left their predecessor in place would
    // give three frames and 33 buttons after these two calls.
    app.build_sidebar();
    app.build_sidebar();
    flush_deletes();
    QCOMPARE(app.findChildren<QFrame*>("sidebar").size(), 1);
    QCOMPARE(menu_texts(app).size(), 11);
}

void MainWindowTest::header_is_68_high_with_or_without_subtitle_data()
{
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("with subtitle") << "Een ondertitel";
    QTest::newRow("without subtitle") << "";
}

void MainWindowTest::header_is_68_high_with_or_without_subtitle()
{
    QFETCH(QString, subtitle);
    AppFixture fx;
    FlonkerveldManagerApp& app = fx.app();
    // Swaps the screen in three steps: clear the content, add a header, set a body. The start
    // screen had a header too, so finding a single one at the end also shows that the old one is
    // gone.
    app.clear_content();
    app.header("Titel", subtitle);
    app.set_body(new QWidget);
    app.show();
    QCoreApplication::processEvents();
    flush_deletes();
    auto* bar = app.findChild<QFrame*>("header");
    QVERIFY(bar);
    QCOMPARE(bar->height(), 68);
    QCOMPARE(app.findChild<QLabel*>("header_title")->text(), QString("Titel"));
    QCOMPARE(app.findChild<QLabel*>("header_subtitle") != nullptr, !subtitle.isEmpty());
    QCOMPARE(app.findChildren<QFrame*>("header").size(), 1);
}

void MainWindowTest::menu_buttons_open_their_screens()
{
    AppFixture fx;
    FlonkerveldManagerApp& app = fx.app();
    app.show();
    // Pairs the end of a button's text with the title it must lead to. The window starts on the
    // Dashboard, so that button is clicked last; clicked first, it would pass even if it did
    // nothing.
    const QList<QPair<QString, QString>> cases = {
        {"Collectie", "Collectie"},      {"Nieuw item", "Nieuw item"}, {"Reparaties", "Reparaties"},
        {"Verlanglijst", "Verlanglijst"}, {"Rapporten", "Rapporten"},      {"Back-up", "Back-upbeheer"}, {"Instellingen", "Instellingen"},
        {"Dashboard", "Dashboard"}};
    for (const auto& [button, title] : cases) {
        QPushButton* b = menu_button(app, button);
        QVERIFY2(b, qPrintable(button));
        QTest::mouseClick(b, Qt::LeftButton);
        flush_deletes();
        const QList<QLabel*> titles = app.findChildren<QLabel*>("header_title");
        QCOMPARE(titles.size(), 1);
        QCOMPARE(titles.first()->text(), title);
    }
}

void MainWindowTest::about_box()
{
    AppFixture fx;
    FlonkerveldManagerApp& app = fx.app();
    QTest::mouseClick(menu_button(app, "Over"), Qt::LeftButton);
    const auto call = fx.dialogs.last();
    QCOMPARE(call.kind, QString("information"));
    QCOMPARE(call.title, QString("Over Flonkerveld Manager"));
    // split() keeps empty parts by default, so the blank line after the version counts as lines[2]
    // and the total is six. A failed QCOMPARE leaves the test, so the size check also guards the
    // indexing below.
    const QStringList lines = call.text.split('\n');
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0], QString("Flonkerveld Manager"));
    QCOMPARE(lines[1], QString("Versie: 1.9.0 RC4b"));
    QCOMPARE(lines[2], QString());
    QCOMPARE(lines[3], PUBLISHER_LINE);
    QVERIFY(lines[4].startsWith("Website: "));
    QCOMPARE(lines[5], "Support: " + SUPPORT_EMAIL);
}

void MainWindowTest::close_button_ends_without_backup()
{
    AppFixture fx;
    // QPointer turns null when its object is destroyed, so isNull() tells a deleted window from
    // one that is merely hidden. A plain pointer would dangle after the close.
    QPointer<FlonkerveldManagerApp> app = &fx.app();
    app->show();
    app->close();
    flush_deletes();
    QVERIFY(app.isNull());
    QCOMPARE(QDir(fx.paths().backup_dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void MainWindowTest::exit_button_ends_even_when_the_backup_fails()
{
    AppFixture fx;
    QPointer<FlonkerveldManagerApp> app = &fx.app();
    app->show();
    // A file where the backups folder should be: the backup can't be made.
    QDir(fx.paths().backup_dir).removeRecursively();
    // The folder has to be removed first, since a file can't take the path of an existing
    // directory. The click must still destroy the window, and the failed backup must not open a
    // dialog.
    write_file(fx.paths().backup_dir, "geen map");
    QTest::mouseClick(menu_button(*app, "Afsluiten"), Qt::LeftButton);
    flush_deletes();
    QVERIFY(app.isNull());
    QVERIFY(fx.dialogs.calls().isEmpty());
}

void MainWindowTest::screens_report_a_database_that_refuses_reads_data()
{
    QTest::addColumn<int>("screen");
    // The number picks a call in the test's switch. Row 2 lands in default, so a further row needs
    // its own case or it would open the repair form again.
    QTest::newRow("item detail") << 0;
    QTest::newRow("item form in edit mode") << 1;
    QTest::newRow("repair form") << 2;
}

void MainWindowTest::screens_report_a_database_that_refuses_reads()
{
    QFETCH(int, screen);
    AppFixture fx;
    FlonkerveldManagerApp& app = fx.app();
    // Closing the database after startup makes the reads that follow fail, so the id 1 below need
    // not belong to a record.
    app.db().close();
    switch (screen) {
    case 0: app.show_item_detail(1); break;
    case 1: app.show_item_form(1); break;
    default: app.show_repair_form(1); break;
    }
    flush_deletes();
    const auto call = fx.dialogs.last();
    QCOMPARE(call.kind, QString("error"));
    QCOMPARE(call.title, QString("Fout"));
    QVERIFY(call.text.startsWith("De gegevens konden niet uit de database worden gelezen:\n"));
    // The screen that was showing stays.
    QCOMPARE(app.findChild<QLabel*>("header_title")->text(), QString("Dashboard"));
}

void MainWindowTest::without_logos_nothing_is_shown_or_printed()
{
    QTemporaryDir empty_resources;
    AppFixture fx(empty_resources.path());
    // Starts before fx.app(), so what that call prints is caught. Declared after the fixture, it
    // is destroyed first, and std::cout has its own buffer back before the fixture is torn down.
    CaptureStdout console;
    FlonkerveldManagerApp& app = fx.app();
    QVERIFY(!app.findChild<QLabel*>("sidebar_logo"));
    QVERIFY(!app.findChild<QLabel*>("publisher_logo"));
    QVERIFY(app.windowIcon().isNull());
    QCOMPARE(menu_texts(app).size(), 11);
    QVERIFY(app.findChild<QLabel*>("sidebar_footer"));
    QCOMPARE(fx.paths().icon_path, empty_resources.path() + "/assets/FVM_icoon.ico");
    QCOMPARE(console.text(), std::string());
}

void MainWindowTest::unreadable_logos_cost_one_console_line_each()
{
    QTemporaryDir resources;
    write_file(resources.path() + "/assets/logo_fvm_v2.png", "geen afbeelding");
    // The publisher logo is found under one of its fallback names.
    write_file(resources.path() + "/assets/OVS-logo.png", "ook geen afbeelding");
    AppFixture fx(resources.path());
    CaptureStdout console;
    FlonkerveldManagerApp& app = fx.app();
    QVERIFY(!app.findChild<QLabel*>("sidebar_logo"));
    const QString text = QString::fromStdString(console.text());
    // SkipEmptyParts drops the empty piece that a closing line break leaves, which would otherwise
    // count as an extra line.
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith("Logo kon niet geladen worden: "), qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith("OVS-logo kon niet geladen worden: "), qPrintable(lines[1]));
    QVERIFY(lines[0].size() > QString("Logo kon niet geladen worden: ").size());
}

// Widgets need a QApplication, which QTEST_MAIN creates. The .moc include comes last because the
// generated code for a Q_OBJECT class in a .cpp file must see the class definition.
QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
