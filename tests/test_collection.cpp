// The collection list, offscreen: search, cell rules, the row actions, deleting,
// sorting, the filters and the columns.
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTest>

#include "support/app_fixture.h"
#include "support/collection.h"
#include "support/fit_check.h"
#include "support/records.h"
#include "ui/app.h"
#include "ui/collection/collection_screen.h"

using namespace fvm;

namespace {

// The returned id is the key of the new row. The delete tests keep it to ask for the deletion and
// to look afterwards whether the item is still there.
qint64 add_piece(FlonkerveldManagerApp& app, const QString& naam, const QVariantMap& more = {})
{
    return test::add_piece(app.db(), naam, more);
}

using test::header_title;

using Col = CollectionTableModel;
using test::list_column;
using test::visible_headers;

// Ask for the screen again after a change of screen instead of keeping the old pointer. A test
// keeps the pointer only while the collection stays open, and the declined delete compares both to
// prove that the same screen is still there.
CollectionScreen* screen(FlonkerveldManagerApp& app)
{
    return test::collection_screen(app);
}

// Compares the current page of the stack with the label, so it works without a window on the
// desktop. A missing stack or label gives false as well, so only a true result proves that both
// exist.
bool shows_empty_text(CollectionScreen* s)
{
    auto* stack = s->findChild<QStackedWidget*>();
    auto* empty = s->findChild<QLabel*>("collection_empty");
    return stack && empty && stack->currentWidget() == empty && empty->text() == "Geen items gevonden.";
}

// The point is used as a position in the viewport, so clicks must be sent to view()->viewport()
// and not to the view. Buttons count from 0: Details, Bewerk, Verwijder. Rows count from 0 in the
// order shown.
QPoint button_center(CollectionScreen* s, int row, int button)
{
    return s->view()->button_rect(row, button).center();
}

}  // namespace

// Every test builds its own AppFixture, so no items, dialogs or screens carry over from one test
// to the next. The usual path is to fill the database, open the collection, act through real
// widget events, let the event loop turn, and then read the list back. That turn matters because
// typing and filter changes only queue a refresh. Tests that depend on geometry, such as button
// clicks, scrolling and column widths, show the window first. Questions and errors go to the
// recorder in the fixture, where answers are set beforehand.
class TestCollection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void empty_collection_shows_only_the_text()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        app.show_collection();
        CollectionScreen* s = screen(app);
        QVERIFY(s);
        QCOMPARE(header_title(app), QString("Collectie"));
        QVERIFY(shows_empty_text(s));
        // isVisibleTo() asks whether the view would show if the screen did. Plain isVisible()
        // would be false for any widget in a window that is not shown, and so would prove nothing.
        QVERIFY(!s->view()->isVisibleTo(s));
        QCOMPARE(s->search_var()->placeholderText(),
                 QString("Zoeken op naam, merk, 12NC, serienummer, uitgiftejaar, status of opslag..."));
        QCOMPARE(s->search_var()->height(), 48);
        QVERIFY(s->findChild<QPushButton*>("new_item_button"));
        QCOMPARE(s->findChild<QPushButton*>("new_item_button")->text(), QString("Nieuw item"));
    }

    // Three kinds of rows go through the same cell rules: filled fields, empty strings and real
    // NULLs. The pieces are added out of order, so the name column also proves the default
    // sorting.
    void headers_and_cells()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_piece(app, "Bakkerij", {{"merk", "Winterhof"}, {"artikelnummer", "12NC-9"}, {"status", "Te koop"},
                                    {"aankoopprijs", 2468.5}, {"verzekeringswaarde", 8765432.987}});
        add_piece(app, "Aardbeienkraam", {{"merk", ""}, {"artikelnummer", ""}, {"status", ""}});
        // Written straight to the table so that the columns really hold NULL. Text fields must
        // then show "-" and amounts "€ 0.00", just as for empty values.
        QSqlQuery q(app.db().conn());
        QVERIFY(q.exec("INSERT INTO items (naam, merk, artikelnummer, status, aankoopprijs, verzekeringswaarde) "
                       "VALUES ('Oud stuk', NULL, NULL, NULL, NULL, NULL)"));
        app.show_collection();
        CollectionScreen* s = screen(app);
        // By default the seven columns of the list, in their order.
        QCOMPARE(visible_headers(s), (QStringList{"Naam", "Merk", "12NC", "Status", "Aankoop", "Verzekering", "Actie"}));
        QCOMPARE(list_column(s, Col::Naam), (QStringList{"Aardbeienkraam", "Bakkerij", "Oud stuk"}));
        QCOMPARE(list_column(s, Col::Merk), (QStringList{"-", "Winterhof", "-"}));
        QCOMPARE(list_column(s, Col::Artikelnummer), (QStringList{"-", "12NC-9", "-"}));
        QCOMPARE(list_column(s, Col::Status), (QStringList{"-", "Te koop", "-"}));
        QCOMPARE(list_column(s, Col::Aankoop), (QStringList{"€ 0.00", "€ 2468.50", "€ 0.00"}));
        // Amounts are rounded to two decimals and have no thousands separator: 8765432.987 becomes
        // 8765432.99, and 2468.5 in the column before it is padded to 2468.50.
        QCOMPARE(list_column(s, Col::Verzekering), (QStringList{"€ 0.00", "€ 8765432.99", "€ 0.00"}));
        QVERIFY(s->view()->isVisibleTo(s));
    }

    void search_refreshes_on_every_key_release_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        // Capitals match lower case, and the match may lie anywhere in the name: "MOL" finds the
        // start of Molen and the middle of Watermolen.
        QTest::newRow("substring in the name, any case") << "MOL" << QStringList{"Molen", "Watermolen"};
        QTest::newRow("brand") << "winterhof" << QStringList{"Kerk"};
        QTest::newRow("only spaces lists everything") << "   " << QStringList{"Kerk", "Molen", "Watermolen"};
        QTest::newRow("no match") << "zzz" << QStringList{};
        // The text must be searched for as it stands. Pasted into a statement, the quote would end
        // the string and the dashes would turn the rest into a comment; here it simply finds
        // nothing.
        QTest::newRow("quote and comment") << "'--" << QStringList{};
    }
    // Types into the real search field, so the key events drive the refresh, and then checks the
    // list and the empty text together. Expected names are in list order, not in the order of
    // adding.
    void search_refreshes_on_every_key_release()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_piece(app, "Watermolen");
        add_piece(app, "Molen");
        add_piece(app, "Kerk", {{"merk", "Winterhof"}});
        app.show_collection();
        CollectionScreen* s = screen(app);
        QCOMPARE(s->model()->rowCount(), 3);
        QTest::keyClicks(s->search_var(), typed);
        // The key releases have only queued the refresh. Without this turn of the event loop the
        // list would still hold all three items.
        QCoreApplication::processEvents();
        QCOMPARE(list_column(s, Col::Naam), names);
        // The empty text must appear exactly when no name is expected, so this one line covers
        // both the rows with results and those without.
        QCOMPARE(shows_empty_text(s), names.isEmpty());
        if (names.isEmpty())
            QVERIFY(!s->view()->isVisibleTo(s));
    }

    void keys_that_change_nothing_refresh_too_and_bursts_fold()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_piece(app, "Molen");
        add_piece(app, "Kerk");
        app.show_collection();
        CollectionScreen* s = screen(app);
        int count = s->refresh_count();
        // None of these keys alters the text, yet each release must add exactly one refresh and
        // leave both rows in place. The loop turns after each key, otherwise the three would fold
        // into one.
        for (Qt::Key key : {Qt::Key_Left, Qt::Key_Shift, Qt::Key_Down}) {
            QTest::keyClick(s->search_var(), key);
            QCoreApplication::processEvents();
            QCOMPARE(s->refresh_count(), ++count);
            QCOMPARE(s->model()->rowCount(), 2);
        }
        // Five keys before the loop turns: one refresh, on the text as it stands.
        QTest::keyClicks(s->search_var(), "molen");
        // Nothing has run yet: the refresh is queued by the key events, not done inside them.
        QCOMPARE(s->refresh_count(), count);
        QCoreApplication::processEvents();
        QCOMPARE(s->refresh_count(), count + 1);
        QCOMPARE(list_column(s, Col::Naam), QStringList{"Molen"});
        // The app's own operation refreshes the open screen at once.
        s->search_var()->setText("kerk");
        // setText() sends no key events, so no key release queues a refresh here. The check that
        // follows does without processEvents(), which proves that this call works immediately.
        app.refresh_collection_list();
        QCOMPARE(list_column(s, Col::Naam), QStringList{"Kerk"});
    }

    void reopening_clears_the_search()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_piece(app, "Molen");
        add_piece(app, "Kerk");
        app.show_collection();
        QTest::keyClicks(screen(app)->search_var(), "kerk");
        QCoreApplication::processEvents();
        QCOMPARE(screen(app)->model()->rowCount(), 1);
        app.show_dashboard();
        app.show_collection();
        // Both checks are needed: an empty field above a list that is still narrowed to one row
        // would mislead the user.
        QVERIFY(screen(app)->search_var()->text().isEmpty());
        QCOMPARE(screen(app)->model()->rowCount(), 2);
        test::flush_deletes();
    }

    // The first word of "how" picks the route, and a digit at the end is the number of the button
    // or menu entry. "click 1" presses button 1, Bewerk; "menu 2" triggers entry 2, Kopie maken.
    void row_actions_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("title");
        QTest::newRow("Details button") << "click 0" << "Itemdetail";
        QTest::newRow("Bewerk button") << "click 1" << "Item bewerken";
        QTest::newRow("double click on the name") << "double" << "Itemdetail";
        QTest::newRow("Enter on a row") << "enter" << "Itemdetail";
        QTest::newRow("keyboard to Bewerk in the Actie cell") << "keys bewerk" << "Item bewerken";
        QTest::newRow("context menu Details") << "menu 0" << "Itemdetail";
        QTest::newRow("context menu Bewerk") << "menu 1" << "Item bewerken";
        QTest::newRow("context menu Kopie maken") << "menu 2" << "Nieuw item";
        QTest::newRow("Nieuw item button") << "new" << "Nieuw item";
    }
    // Each route acts on row 1, Molen, except the button for a new item, which needs no row. The
    // title in the header tells which screen was opened.
    void row_actions()
    {
        QFETCH(QString, how);
        QFETCH(QString, title);
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_piece(app, "Kerk");
        add_piece(app, "Molen");
        // The window has to be shown and laid out before button_rect() and visualRect() are asked
        // for the points to click.
        test::show_window(app);
        app.show_collection();
        QCoreApplication::processEvents();
        CollectionScreen* s = screen(app);
        QWidget* viewport = s->view()->viewport();
        if (how.startsWith("click")) {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, button_center(s, 1, how.back().digitValue()));
        } else if (how == "double") {
            const QPoint at = s->view()->visualRect(s->view()->cell(1, Col::Naam)).center();
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        } else if (how == "enter") {
            s->view()->setFocus();
            s->view()->setCurrentIndex(s->view()->cell(1, 2));
            QTest::keyClick(s->view(), Qt::Key_Return);
        } else if (how == "keys bewerk") {
            s->view()->setFocus();
            // Starts in the last data column, so the first Right has to step into the Actie cell.
            // From there Right moves between the buttons inside the cell instead of between
            // columns.
            s->view()->setCurrentIndex(s->view()->cell(1, CollectionTableModel::Verzekering));
            QTest::keyClick(s->view(), Qt::Key_Right);  // into the Actie cell: Details
            QTest::keyClick(s->view(), Qt::Key_Right);  // Bewerk
            QTest::keyClick(s->view(), Qt::Key_Space);
        } else if (how.startsWith("menu")) {
            const QPoint at = s->view()->visualRect(s->view()->cell(1, Col::Naam)).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
            // sendEvent() delivers at once, so the menu can be looked up on the next line. The
            // menu must open without blocking: one that waited for a choice would keep this call
            // from returning.
            QCoreApplication::sendEvent(viewport, &event);
            auto* menu = s->view()->findChild<QMenu*>("collection_context_menu");
            QVERIFY(menu);
            QStringList texts;
            for (QAction* a : menu->actions())
                texts << a->text();
            QCOMPARE(texts, (QStringList{"Details", "Bewerk", "Kopie maken", "Verwijder"}));
            // The entry is triggered directly, so no position inside the popup is needed. The menu
            // is a child of the view and is still used by the close() that follows, so the
            // collection screen being left must not be destroyed during the trigger.
            menu->actions().at(how.back().digitValue())->trigger();
            menu->close();
        } else if (how == "new") {
            s->findChild<QPushButton*>("new_item_button")->click();
        }
        QCOMPARE(header_title(app), title);
        // None of these routes may ask or report anything; only deleting puts a question.
        QVERIFY(f.dialogs.calls().isEmpty());
        test::flush_deletes();
    }

    void delete_asks_then_shows_the_dashboard_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Verwijder button, confirmed") << "click" << true;
        QTest::newRow("Verwijder button, declined") << "click" << false;
        QTest::newRow("Delete key, confirmed") << "key" << true;
        QTest::newRow("keyboard in the Actie cell, declined") << "actie keys" << false;
        QTest::newRow("context menu, confirmed") << "menu" << true;
    }
    // Every route must end in the same single question. A confirmed one removes the item with its
    // repairs and leads to the dashboard, while a declined one leaves data and screen exactly as
    // they were.
    void delete_asks_then_shows_the_dashboard()
    {
        QFETCH(QString, how);
        QFETCH(bool, yes);
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_piece(app, "Kerk");
        const qint64 id = add_piece(app, "Molen 'De Hoop'");
        // A repair that hangs on the item shows whether the delete takes it along: the count must
        // be 0 after yes and still 1 after no.
        app.db().add_repair(RepairData{{"item_id", id}, {"datum", "01-01-2025"}, {"probleem", ""},
                                       {"oplossing", ""}, {"kosten", 0.0}, {"foto_voor", ""}, {"foto_na", ""},
                                       {"uitvoerder", ""}, {"notities", ""}});
        test::show_window(app);
        app.show_collection();
        QCoreApplication::processEvents();
        CollectionScreen* s = screen(app);
        const int refreshes = s->refresh_count();
        // The answer is set before the action, because the question is asked while the click or
        // key is being handled and the test gets no turn in between.
        f.dialogs.answer_question(yes);
        if (how == "click") {
            QTest::mouseClick(s->view()->viewport(), Qt::LeftButton, {}, button_center(s, 1, 2));
        } else if (how == "key") {
            s->view()->setFocus();
            s->view()->setCurrentIndex(s->view()->cell(1, Col::Naam));
            QTest::keyClick(s->view(), Qt::Key_Delete);
        } else if (how == "actie keys") {
            s->view()->setFocus();
            // Starts in the Actie cell itself, on Details. Two steps right go from button 0 to 2,
            // Verwijder, and the third must neither leave the cell nor wrap round to Details.
            s->view()->setCurrentIndex(s->view()->cell(1, CollectionTableModel::Actie));
            QTest::keyClick(s->view(), Qt::Key_Right);
            QTest::keyClick(s->view(), Qt::Key_Right);
            QTest::keyClick(s->view(), Qt::Key_Right);  // stays on Verwijder
            QTest::keyClick(s->view(), Qt::Key_Return);
        } else {
            const QPoint at = s->view()->visualRect(s->view()->cell(1, Col::Status)).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, s->view()->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(s->view()->viewport(), &event);
            auto* menu = s->view()->findChild<QMenu*>("collection_context_menu");
            QVERIFY(menu);
            // Entry 3 is Verwijder, in the order that row_actions() checks: Details, Bewerk, Kopie
            // maken, Verwijder.
            menu->actions().at(3)->trigger();
            menu->close();
        }
        const auto questions = f.dialogs.calls("question");
        QCOMPARE(questions.size(), 1);
        QCOMPARE(questions[0].title, QString("Verwijderen"));
        // The quotes in the name appear as they were typed, inside the quotes of the sentence
        // itself.
        QCOMPARE(questions[0].text, QString("Weet je zeker dat je 'Molen 'De Hoop'' wilt verwijderen?"));
        // Enter, or a key pressed twice, never deletes.
        QCOMPARE(questions[0].default_answer, Dialogs::Answer::No);
        if (yes) {
            QVERIFY(!app.db().get_item(id));
            QCOMPARE(app.db().count_repairs(), 0);
            QCOMPARE(header_title(app), QString("Dashboard"));
        } else {
            QVERIFY(app.db().get_item(id));
            QCOMPARE(app.db().count_repairs(), 1);
            QCOMPARE(header_title(app), QString("Collectie"));
            QCOMPARE(screen(app), s);
            // Declining must not even reload the list: the screen is the same object, and its
            // count of refreshes has not moved.
            QCOMPARE(s->refresh_count(), refreshes);
            QCOMPARE(list_column(s, Col::Naam), (QStringList{"Kerk", "Molen 'De Hoop'"}));
        }
        test::flush_deletes();
    }

    // Calls the operation of the app directly, without a click. The dashboard that follows has to
    // cope with a collection of zero items, so both of its empty labels must be there.
    void deleting_the_last_item_shows_the_empty_dashboard()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        const qint64 id = add_piece(app, "Enige");
        app.show_collection();
        f.dialogs.answer_question(true);
        app.delete_item_confirm(id);
        QCOMPARE(header_title(app), QString("Dashboard"));
        QVERIFY(app.body()->findChild<QLabel*>("recent_empty"));
        QVERIFY(app.body()->findChild<QLabel*>("categories_empty"));
        test::flush_deletes();
    }

    void a_failing_delete_says_so_and_keeps_everything()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        const qint64 id = add_piece(app, "Molen");
        app.db().add_repair(RepairData{{"item_id", id}, {"datum", "01-01-2025"}, {"probleem", ""},
                                       {"oplossing", ""}, {"kosten", 0.0}, {"foto_voor", ""}, {"foto_na", ""},
                                       {"uitvoerder", ""}, {"notities", ""}});
        // The engine refuses the second statement of the delete, after the
        // repairs were already removed within it.
        QSqlQuery q(app.db().conn());
        // In SQLite, RAISE(ABORT) undoes only the statement that failed and leaves an open
        // transaction as it is. The repairs removed just before come back only if the delete rolls
        // back as a whole, which the count of 1 below checks.
        QVERIFY(q.exec("CREATE TRIGGER keep_items BEFORE DELETE ON items BEGIN SELECT RAISE(ABORT, 'vergrendeld'); END"));
        app.show_collection();
        f.dialogs.answer_question(true);
        app.delete_item_confirm(id);
        const auto errors = f.dialogs.calls("error");
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].title, QString("Verwijderen"));
        // The message of the database has to reach the user, not just a general text that deleting
        // failed.
        QVERIFY(errors[0].text.contains("vergrendeld"));
        QVERIFY(app.db().get_item(id));
        QCOMPARE(app.db().count_repairs(), 1);
        QCOMPARE(header_title(app), QString("Collectie"));
        test::flush_deletes();
    }

    void a_vanished_item_is_passed_over()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_piece(app, "Kerk");
        const qint64 id = add_piece(app, "Molen");
        test::show_window(app);
        app.show_collection();
        QCoreApplication::processEvents();
        CollectionScreen* s = screen(app);
        app.db().delete_item(id);  // gone behind the list's back
        // The list has not been refreshed, so row 1 still shows Molen and its button can be
        // pressed. The item must be looked up again before asking: no question, no error, and the
        // collection stays open.
        QTest::mouseClick(s->view()->viewport(), Qt::LeftButton, {}, button_center(s, 1, 2));
        QVERIFY(f.dialogs.calls().isEmpty());
        QCOMPARE(header_title(app), QString("Collectie"));
        test::flush_deletes();
    }

    void large_list_scrolls()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        QSqlQuery q(app.db().conn());
        // One recursive statement makes all 3000 rows without as many separate calls. The zeros in
        // front make the order by name equal to the order by number, so "Stuk 03000" is sure to be
        // last.
        QVERIFY(q.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                       "INSERT INTO items (naam) SELECT printf('Stuk %05d', i) FROM n"));
        test::show_window(app);
        app.show_collection();
        QCoreApplication::processEvents();
        CollectionScreen* s = screen(app);
        QCOMPARE(s->model()->rowCount(), 3000);
        QVERIFY(s->view()->verticalScrollBar()->maximum() > 0);
        s->view()->scrollToBottom();
        QCoreApplication::processEvents();
        // A point just above the lower edge of the viewport falls in the last visible row. After
        // scrolling down that must be the last item, so no row stays out of reach below.
        const QModelIndex last = s->view()->indexAt(QPoint(10, s->view()->viewport()->height() - 5));
        QCOMPARE(last.data().toString(), QString("Stuk 03000"));
        test::flush_deletes();
    }

    // The names and amounts are chosen so that plain text order, number order and order by amount
    // all differ, which shows the rule in use at every step.
    void a_header_click_sorts_and_again_the_other_way()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_piece(app, "Huis 10", {{"verzekeringswaarde", 5.0}});
        add_piece(app, "Huis 2", {{"verzekeringswaarde", 1250000.0}});
        add_piece(app, "huis 1", {{"verzekeringswaarde", 30.0}});
        test::show_window(app);
        app.show_collection();
        CollectionScreen* s = screen(app);
        QHeaderView* header = s->view()->horizontalHeader();
        // No header clicked: by name as the search orders it, without an arrow.
        QCOMPARE(list_column(s, Col::Naam), (QStringList{"huis 1", "Huis 10", "Huis 2"}));
        QCOMPARE(header->sortIndicatorSection(), -1);
        test::click_header(s, Col::Naam);
        // A clicked header reads the digits in a name as a number: 1, 2, 10. That differs from the
        // order before the click.
        QCOMPARE(list_column(s, Col::Naam), (QStringList{"huis 1", "Huis 2", "Huis 10"}));
        // section() gives the place of a column in the header, so the check does not depend on
        // which columns are shown.
        QCOMPARE(header->sortIndicatorSection(), s->view()->section(Col::Naam));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        test::click_header(s, Col::Naam);
        QCOMPARE(list_column(s, Col::Naam), (QStringList{"Huis 10", "Huis 2", "huis 1"}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        test::click_header(s, Col::Verzekering);
        // Sorted as numbers: 5, 30, 1250000. As text, 1250000 would come first. A newly clicked
        // column starts ascending, even though the previous one was descending.
        QCOMPARE(list_column(s, Col::Naam), (QStringList{"Huis 10", "huis 1", "Huis 2"}));
        QCOMPARE(header->sortIndicatorSection(), s->view()->section(Col::Verzekering));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        // "Actie" sorts nothing, and the arrow stays where the sort is.
        const int refreshes = s->refresh_count();
        test::click_header(s, Col::Actie);
        QCOMPARE(s->refresh_count(), refreshes);
        QCOMPARE(header->sortIndicatorSection(), s->view()->section(Col::Verzekering));
        test::flush_deletes();
    }

    void the_sort_holds_while_searching_and_folds_with_typing()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        for (const char* naam : {"Huis 2", "Huis 10", "Molen 3", "Huis 1"})
            add_piece(app, naam);
        test::show_window(app);
        app.show_collection();
        CollectionScreen* s = screen(app);
        test::click_header(s, Col::Naam);
        // The second click turns the order round. Descending differs from the default order, so
        // the check after typing can tell that the sort was kept.
        test::click_header(s, Col::Naam);
        QTest::keyClicks(s->search_var(), "huis");
        QCoreApplication::processEvents();
        QCOMPARE(list_column(s, Col::Naam), (QStringList{"Huis 10", "Huis 2", "Huis 1"}));
        // A click on a header while keystrokes wait sorts what the text finds
        // now; the waiting refresh then has nothing left to do.
        QTest::keyClick(s->search_var(), Qt::Key_Backspace);
        // The field goes from "huis" to "hui" and then to "huis 1", which occurs in both Huis 1
        // and Huis 10. The loop has not turned, so the list still shows the results for "huis".
        QTest::keyClicks(s->search_var(), "s 1");
        // This third click on the same header makes the order ascending again. No processEvents()
        // follows before the check, so the click itself must read the new text.
        test::click_header(s, Col::Naam);
        QCOMPARE(list_column(s, Col::Naam), (QStringList{"Huis 1", "Huis 10"}));
        const int refreshes = s->refresh_count();
        QCoreApplication::processEvents();
        // The click has already covered the waiting keystrokes. A second refresh here would be the
        // same work done twice.
        QCOMPARE(s->refresh_count(), refreshes);
        QCOMPARE(list_column(s, Col::Naam), (QStringList{"Huis 1", "Huis 10"}));
        test::flush_deletes();
    }

    void filters_offer_the_values_with_counts_and_combine_with_the_search()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_piece(app, "Kerk", {{"categorie", "Kerkjes"}, {"opslaglocatie", "Zolder"}});
        // The space in front of the category is deliberate: this piece must be counted under
        // "Kerkjes" and found by that filter, not get an entry of its own.
        add_piece(app, "Kapel", {{"categorie", " Kerkjes"}, {"status", "Te koop"}, {"opslaglocatie", "Kelder"}});
        add_piece(app, "Kerkje 'klein' 100%", {{"categorie", "Kerkjes"}, {"opslaglocatie", "Zolder"}});
        add_piece(app, "Molen", {{"categorie", "Molens"}, {"status", "Te koop"}});
        add_piece(app, "Slee");
        app.show_collection();
        CollectionScreen* s = screen(app);
        const auto texts = [](QComboBox* box) {
            QStringList out;
            for (int i = 0; i < box->count(); ++i)
                out << box->itemText(i);
            return out;
        };
        QComboBox* categorie = s->filter_box(FilterField::Categorie);
        // Kerk, Kapel and Kerkje make the three; Slee has no category and falls under "Onbekend".
        // A piece added without a status counts as "In collectie", which gives three there as
        // well.
        QCOMPARE(texts(categorie), (QStringList{"Alle", "Kerkjes (3)", "Molens (1)", "Onbekend (1)"}));
        QCOMPARE(texts(s->filter_box(FilterField::Status)), (QStringList{"Alle", "In collectie (3)", "Te koop (2)"}));
        QCOMPARE(texts(s->filter_box(FilterField::Opslaglocatie)),
                 (QStringList{"Alle", "Kelder (1)", "Onbekend (2)", "Zolder (2)"}));
        QCOMPARE(s->count_label()->text(), QString("5 van 5 stukken"));
        categorie->setCurrentIndex(1);
        // A filter, like typing, takes effect when the event loop turns.
        QCoreApplication::processEvents();
        QCOMPARE(list_column(s, Col::Naam), (QStringList{"Kapel", "Kerk", "Kerkje 'klein' 100%"}));
        QCOMPARE(s->count_label()->text(), QString("3 van 5 stukken"));
        // Search and filter narrow the list together: of the three pieces in Kerkjes only one
        // contains this text. The quotes and the percent sign are part of the name and must not
        // upset the query.
        QTest::keyClicks(s->search_var(), "'klein' 100%");
        QCoreApplication::processEvents();
        QCOMPARE(list_column(s, Col::Naam), QStringList{"Kerkje 'klein' 100%"});
        s->filter_box(FilterField::Status)->setCurrentIndex(2);  // Te koop
        QCoreApplication::processEvents();
        QVERIFY(s->model()->rowCount() == 0);
        // The second number stays the whole collection, whatever the search and filters leave
        // over.
        QCOMPARE(s->count_label()->text(), QString("0 van 5 stukken"));
        QVERIFY(s->findChild<QLabel*>("collection_empty")->isVisibleTo(s));
        s->search_var()->clear();
        categorie->setCurrentIndex(0);
        QCoreApplication::processEvents();
        // Text and category are cleared but the status filter still stands, so exactly the two
        // pieces marked "Te koop" return.
        QCOMPARE(list_column(s, Col::Naam), (QStringList{"Kapel", "Molen"}));
    }

    void optional_columns_from_the_header_menu_are_kept_while_the_program_runs()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_piece(app, "Molen", {{"categorie", "Molens"}, {"serie", "Dorpsplein"}, {"jaartal", "1998"},
                                 {"baknummer", "B7"}, {"doosnummer", "D12"}});
        test::show_window(app);
        app.show_collection();
        CollectionScreen* s = screen(app);
        QHeaderView* header = s->view()->horizontalHeader();
        // The signal is emitted by hand in place of a right click on the header, so the menu must
        // hang on this signal and be a named child of the view.
        Q_EMIT header->customContextMenuRequested(QPoint(20, 10));
        auto* menu = s->view()->findChild<QMenu*>("column_menu");
        QVERIFY(menu);
        QStringList offered;
        for (QAction* action : menu->actions()) {
            offered << action->text();
            QVERIFY(action->isCheckable() && !action->isChecked());
        }
        QCOMPARE(offered, (QStringList{"Foto", "Categorie", "Serie", "Opslaglocatie", "Baknummer", "Doosnummer",
                                       "Uitgiftejaar"}));
        // Entries 1 and 6 are Categorie and Uitgiftejaar. Both are triggered on the same menu, so
        // it must survive the change of columns that the first one causes.
        menu->actions().at(1)->trigger();
        menu->actions().at(6)->trigger();
        menu->close();
        // Extra columns take their fixed place between Status and Aankoop and are not added at the
        // end, so the amounts and the buttons stay on the right.
        const QStringList shown = {"Naam", "Merk", "12NC", "Status", "Categorie", "Uitgiftejaar", "Aankoop",
                                   "Verzekering", "Actie"};
        QCOMPARE(visible_headers(s), shown);
        QCOMPARE(list_column(s, Col::Categorie), QStringList{"Molens"});
        QCOMPARE(list_column(s, Col::Uitgiftejaar), QStringList{"1998"});
        app.show_dashboard();
        app.show_collection();
        // The screen has been left and opened again, so the choice of columns has to be kept
        // somewhere that outlasts a visit to the dashboard.
        QCOMPARE(visible_headers(screen(app)), shown);
        test::flush_deletes();
    }

    void columns_fit_the_window_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280 x 720") << QSize(1280, 720);
        QTest::newRow("1366 x 768") << QSize(1366, 768);
        QTest::newRow("1400 x 850") << QSize(1400, 850);
        QTest::newRow("1920 x 1080") << QSize(1920, 1080);
    }
    // Fills the list with extremes: a very long name, a 12NC of twelve digits, amounts in the
    // millions and a negative one. The same rules are then checked at each window size.
    void columns_fit_the_window()
    {
        QFETCH(QSize, window);
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_piece(app, "Besneeuwde Brandweerkazerne met schaatsers aan het plein",
                  {{"artikelnummer", "400012345678"}, {"merk", "Noorderster"}, {"status", "In collectie"},
                   {"aankoopprijs", 1000000.0}, {"verzekeringswaarde", 12345678.9}});
        add_piece(app, "Slee", {{"aankoopprijs", -25.5}});
        // Enough rows for the vertical scroll bar to take its room too.
        QSqlQuery q(app.db().conn());
        QVERIFY(q.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                       "INSERT INTO items (naam, merk, status) SELECT printf('Stuk %d', i), 'Kerstgloed', "
                       "'In collectie' FROM n"));
        test::show_window(app, window);
        app.show_collection();
        QCoreApplication::processEvents();
        CollectionTableView* view = screen(app)->view();
        QVERIFY(view->verticalScrollBar()->isVisible());
        // Headers, the 12NC and amounts whole, the name taking what the others
        // leave, and nothing scrolling sideways, at every size.
        const QStringList problems = test::collection_list_problems(view, {});
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // From 1366 up a brand and a status as collectors have them are whole
        // too: only a long name is shortened.
        QStyleOptionViewItem option;
        // Gives the option the font and style of the view; without them the delegate would measure
        // the text with other settings than it is drawn with.
        option.initFrom(view);
        if (window.width() >= 1366)
            for (int c : {int(Col::Merk), int(Col::Status)})
                QVERIFY2(view->itemDelegate()->sizeHint(option, view->cell(0, c)).width() <=
                             view->horizontalHeader()->sectionSize(view->section(c)),
                         qPrintable(Col::header_text(c)));
        test::flush_deletes();
    }

    void dragged_widths_hold_and_amounts_stay_whole()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_piece(app, "Molen", {{"aankoopprijs", 1234567.5}});
        test::show_window(app, QSize(1920, 1080));
        app.show_collection();
        CollectionTableView* view = screen(app)->view();
        QHeaderView* header = view->horizontalHeader();
        const auto width = [](CollectionTableView* v, int c) { return v->horizontalHeader()->sectionSize(v->section(c)); };
        const int naam = width(view, Col::Naam);
        const int merk = width(view, Col::Merk);
        header->resizeSection(view->section(Col::Merk), merk + 120);  // as a drag does
        QCOMPARE(width(view, Col::Merk), merk + 120);
        // Together the columns keep filling the window: the 120 pixels that Merk gains come off
        // Naam, not off the other columns and not from sideways scrolling.
        QCOMPARE(width(view, Col::Naam), naam - 120);
        const int amount = width(view, Col::Aankoop);
        header->resizeSection(view->section(Col::Aankoop), 30);
        // 30 pixels cannot hold 1234567.50, so the column goes straight back to the width it had.
        // An amount that is cut off could be read as another amount.
        QCOMPARE(width(view, Col::Aankoop), amount);
        app.show_collection();
        // The collection has been opened again, so the view is asked for anew. The dragged width
        // must come back instead of the calculated one.
        QCOMPARE(width(screen(app)->view(), Col::Merk), merk + 120);
        test::flush_deletes();
    }
};

// Makes the QApplication that the widgets need and runs the private slots as tests, with each
// _data slot feeding the test of the same name. The moc file is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestCollection)
#include "test_collection.moc"
