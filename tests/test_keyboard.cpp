// The keys of daily use: the main window's shortcuts, Escape in the search box
// and in the windows of their own, where the focus goes when a screen opens,
// and the current row of a list that gets the focus.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "support/app_fixture.h"
#include "support/images.h"
#include "support/records.h"
#include "ui/app.h"
#include "ui/collection/collection_screen.h"
#include "ui/collection/item_form_screen.h"
#include "ui/repairs/repair_form_screen.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// Sends key presses to the running main window and checks where the focus lands, which screen is
// open and what was asked or stored. QtTest calls init before every data row, so a row starts with
// a new fixture, one piece in the database and an active window; without an active window there is
// no focus widget to send the keys to. After a key that can replace a screen, the tests call
// flush_deletes and then look the screen up again through app().body(), because pointers to the
// earlier screen may no longer hold.
QWidget* top_level(const char* object_name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(object_name) && w->isVisible())
            return w;
    return nullptr;
}

// Null is allowed for w, so the result of QApplication::focusWidget() can be passed straight in:
// no focus at all counts as not in the body, just like a widget outside it.
bool in_body(FlonkerveldManagerApp& app, const QWidget* w)
{
    return w && app.body() && app.body()->isAncestorOf(w);
}

}  // namespace

// QtTest runs the private slots by name: a slot ending in _data supplies the rows for the slot
// without that ending, so the two names have to change together.
class TestKeyboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        fx_ = std::make_unique<AppFixture>();
        molen_ = add_piece(app().db(), "Molen");
        app().resize(1400, 850);
        app().show();
        app().activateWindow();
        // Waits for the window system to make the window active. If that doesn't happen in time
        // the row fails here, not later on a null focus widget.
        QVERIFY(QTest::qWaitForWindowActive(&app()));
    }
    void cleanup() { fx_.reset(); }

    void ctrl_f_puts_the_focus_in_the_search_box_data()
    {
        QTest::addColumn<bool>("from_collection");
        QTest::newRow("from the dashboard it opens the collection first") << false;
        QTest::newRow("in the collection it selects what was searched") << true;
    }

    void ctrl_f_puts_the_focus_in_the_search_box()
    {
        QFETCH(bool, from_collection);
        if (from_collection) {
            app().show_collection();
            collection()->search_var()->setText(QStringLiteral("mol"));
            // The focus is moved to the table on purpose, so that the key has to bring it back to
            // the search box. The typed "mol" must then be selected, which lets the next typing
            // replace it.
            app().findChild<QTableView*>(QStringLiteral("collection_table"))->setFocus();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        flush_deletes();
        // collection() is null while another screen is open, so this line is the check that the
        // key opened the collection from the dashboard. It has to come before the lines that use
        // the pointer.
        QVERIFY(collection());
        QCOMPARE(QApplication::focusWidget(), collection()->search_var());
        QCOMPARE(collection()->search_var()->selectedText(), from_collection ? QStringLiteral("mol") : QString());
    }

    void ctrl_n_opens_a_new_item_and_asks_before_leaving_a_changed_form_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("title");
        QTest::newRow("from the dashboard") << false << false << "Nieuw item";
        QTest::newRow("from a changed form, Nee keeps it") << true << false << "Item bewerken";
        QTest::newRow("from a changed form, Ja opens a new one") << true << true << "Nieuw item";
    }

    void ctrl_n_opens_a_new_item_and_asks_before_leaving_a_changed_form()
    {
        QFETCH(bool, changed);
        QFETCH(bool, answer);
        QFETCH(QString, title);
        if (changed) {
            app().show_item_form(molen_);
            QTest::keyClicks(form()->field_input(QStringLiteral("merk")), QStringLiteral("Sneeuw"));
            // The answer is set before the key is pressed, because the question comes up while the
            // key is being handled. The unchanged row sets none and expects no question.
            fx_->dialogs.answer_question(answer);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
        flush_deletes();
        QCOMPARE(header_title(app()), title);
        QCOMPARE(fx_->dialogs.calls(QStringLiteral("question")).size(), changed ? 1 : 0);
    }

    void ctrl_s_saves_the_open_form_data()
    {
        QTest::addColumn<bool>("repair");
        QTest::newRow("the item form") << false;
        QTest::newRow("the repair form") << true;
    }

    void ctrl_s_saves_the_open_form()
    {
        QFETCH(bool, repair);
        if (repair) {
            app().show_repair_form(molen_);
            QTest::keyClicks(app().findChild<QLineEdit*>(QStringLiteral("repair_probleem")), QStringLiteral("Barst"));
        } else {
            app().show_item_form();
            QTest::keyClicks(form()->field_input(QStringLiteral("naam")), QStringLiteral("Brug"));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        flush_deletes();
        QCOMPARE(fx_->dialogs.last().title, QStringLiteral("Opgeslagen"));
        if (repair) {
            QCOMPARE(app().db().count_repairs(), 1);
            QCOMPARE(header_title(app()), QStringLiteral("Itemdetail"));
        } else {
            // Two items: "Molen", which init added, and the "Brug" saved here. A saved item leads
            // back to the collection, a saved repair to the detail screen of its piece.
            QCOMPARE(app().db().count_items(), 2);
            QCOMPARE(header_title(app()), QStringLiteral("Collectie"));
        }
        // Nothing is open to save now: the key does nothing.
        fx_->dialogs.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(fx_->dialogs.calls().isEmpty());
    }

    void escape_clears_the_search_box()
    {
        add_piece(app().db(), "Kerk");
        app().show_collection();
        QLineEdit* search = collection()->search_var();
        QTest::keyClicks(search, QStringLiteral("kerk"));
        QCoreApplication::processEvents();
        // "kerk" in lower case has to find "Kerk" and leave out "Molen", so one of the two rows
        // remains. After Escape both are back.
        QCOMPARE(collection()->model()->rowCount(), 1);
        QTest::keyClick(search, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(search->text().isEmpty());
        QCOMPARE(collection()->model()->rowCount(), 2);
    }

    void escape_closes_a_window_of_its_own_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("the photo viewer") << "photo_viewer";
        QTest::newRow("the repair detail window") << "repair_detail_window";
    }

    void escape_closes_a_window_of_its_own()
    {
        QFETCH(QString, window);
        if (window == "photo_viewer") {
            const QString photo = fx_->root() + QStringLiteral("/molen.png");
            write_png(photo);
            app().open_photo_window(photo);
        } else {
            app().show_repair_detail(app().db().add_repair(repair_record(molen_, "01-12-2025", "Wiek")));
        }
        // A QPointer becomes null when its object is destroyed. The check after Escape therefore
        // shows that the window was deleted, where a plain pointer couldn't tell that from a
        // hidden one.
        const QPointer<QWidget> opened = top_level(qPrintable(window));
        QVERIFY(opened);
        // From a button in the window, which has no use for the key itself.
        auto* button = opened->findChild<QPushButton*>();
        QVERIFY(button);
        QTest::keyClick(button, Qt::Key_Escape);
        flush_deletes();
        QVERIFY(opened.isNull());
        QVERIFY(app().isVisible());
    }

    void a_row_opened_by_the_keyboard_leaves_the_focus_on_the_opened_screen()
    {
        app().show_collection();
        auto* table = app().findChild<QTableView*>(QStringLiteral("collection_table"));
        table->setFocus(Qt::TabFocusReason);
        QTest::keyClick(table, Qt::Key_Return);
        flush_deletes();
        QCOMPARE(header_title(app()), QStringLiteral("Itemdetail"));
        QVERIFY2(in_body(app(), QApplication::focusWidget()),
                 QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "no focus");
        // The backup screen, which starts with buttons, holds it on its
        // scrolling page: Tab goes on to the first.
        app().show_backup_manager();
        QCOMPARE(QApplication::focusWidget(), app().body()->findChild<QScrollArea*>());
        // And the item form takes it on its first field.
        app().show_item_form(molen_);
        QCOMPARE(QApplication::focusWidget(), form()->field_input(QStringLiteral("artikelnummer")));
    }

    void a_list_that_gets_the_focus_shows_its_current_row()
    {
        // Sixty repairs make a list longer than the window, with a row 55 to go to. The day runs
        // from 1 to 28 and starts again: i = 27 gives 28, i = 28 gives 1, so every date exists.
        for (int i = 0; i < 60; ++i)
            app().db().add_repair(repair_record(molen_, QStringLiteral("%1-01-2025").arg(i % 28 + 1), "Wiek"));
        app().show_repairs();
        QCoreApplication::processEvents();
        auto* list = app().findChild<QAbstractItemView*>(QStringLiteral("repairs_list"));
        QVERIFY(list);
        // The keyboard's row far down, the list scrolled back to the top.
        list->setCurrentIndex(list->model()->index(55, 0));
        // Comes after setCurrentIndex, which scrolls the new current row into view by itself. Row
        // 55 has to be out of sight before the list gets the focus.
        list->verticalScrollBar()->setValue(0);
        // The focus goes elsewhere first, since setFocus on a widget that already has it brings no
        // focus event, and the list would have nothing to react to.
        app().findChild<QWidget*>(QStringLiteral("menu_button"))->setFocus(Qt::TabFocusReason);
        list->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        // Both rectangles are in viewport coordinates, and partly visible is enough. The row
        // number is checked as well, so that the list can't pass by making a visible row the
        // current one.
        QVERIFY(list->viewport()->rect().intersects(list->visualRect(list->currentIndex())));
        QCOMPARE(list->currentIndex().row(), 55);

        // A table without a current row gets its first, shown as selected.
        app().show_collection();
        auto* table = app().findChild<QTableView*>(QStringLiteral("collection_table"));
        // The current index and the selection are separate things in Qt, so both are cleared. Both
        // are checked again after the focus arrives.
        table->setCurrentIndex(QModelIndex());
        table->clearSelection();
        table->setFocus(Qt::TabFocusReason);
        QCOMPARE(table->currentIndex().row(), 0);
        QVERIFY(table->selectionModel()->isRowSelected(0, QModelIndex()));
    }

    void a_button_that_a_key_presses_names_the_key_in_its_tooltip_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("button");  // object name, or a sidebar text
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("the sidebar's Nieuw item") << "" << "➕  Nieuw item" << "Nieuw item (Ctrl+N)";
        QTest::newRow("the collection's Nieuw item") << "collection" << "new_item_button" << "Nieuw item (Ctrl+N)";
        QTest::newRow("the item form's Opslaan") << "item form" << "save_button" << "Opslaan (Ctrl+S)";
        QTest::newRow("the repair form's Opslaan") << "repair form" << "repair_save" << "Opslaan (Ctrl+S)";
    }

    void a_button_that_a_key_presses_names_the_key_in_its_tooltip()
    {
        QFETCH(QString, screen);
        QFETCH(QString, button);
        QFETCH(QString, tooltip);
        if (screen == QLatin1String("collection"))
            app().show_collection();
        else if (screen == QLatin1String("item form"))
            app().show_item_form();
        else if (screen == QLatin1String("repair form"))
            app().show_repair_form(molen_);
        QPushButton* found = nullptr;
        // The sidebar's buttons share the object name "menu_button" and are told apart by their
        // text; the others are found by object name. If several match, the last one counts.
        for (QPushButton* b : app().findChildren<QPushButton*>())
            if (b->objectName() == button || (b->objectName() == QLatin1String("menu_button") && b->text() == button))
                found = b;
        QVERIFY(found);
        QCOMPARE(found->toolTip(), tooltip);
    }

private:
    FlonkerveldManagerApp& app() { return fx_->app(); }
    // Looks at the open screen on every call and gives null when it is of another type. Call it
    // again after a key that changes screens instead of keeping the pointer.
    CollectionScreen* collection() { return qobject_cast<CollectionScreen*>(app().body()); }
    ItemFormScreen* form() { return qobject_cast<ItemFormScreen*>(app().body()); }

    std::unique_ptr<AppFixture> fx_;
    qint64 molen_ = 0;
};

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
