// The collection list keeps the user's place on every way back to it, and
// its columns, sort and filters between starts; what it leaves out is left
// out for a screen reader too; and its keys and compact buttons work.
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QToolTip>
#include <QtTest>

#include "core/store/database.h"
#include "support/app_fixture.h"
#include "support/collection.h"
#include "support/records.h"
#include "ui/app.h"
#include "ui/collection/bulk_edit_window.h"
#include "ui/collection/collection_screen.h"
#include "ui/collection/item_form_screen.h"

using namespace fvm;
using namespace fvm::test;
using Col = CollectionTableModel;

namespace {

// Eighty pieces, half of them "Huisjes", so the filter leaves a list that
// scrolls.
void fill(FlonkerveldManagerApp& app)
{
    // Even numbers become Huisjes and odd ones Molens, 40 of each. The two-digit padding makes
    // text order agree with number order, and the price equals the number, so sorts by name and by
    // price put the pieces in the same order: going down, Stuk 80 leads the Huisjes and Stuk 79
    // the Molens.
    QSqlQuery q(app.db().conn());
    QVERIFY(q.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 80) "
                   "INSERT INTO items (naam, merk, categorie, status, aankoopprijs) "
                   "SELECT printf('Stuk %02d', i), 'Noorderster', CASE i % 2 WHEN 0 THEN 'Huisjes' ELSE 'Molens' END, "
                   "'In collectie', i FROM n"));
}

std::vector<qint64> selected_ids(CollectionScreen* s)
{
    return s->selected_ids();
}

// Identifies the top row by its piece, which still means something in a new model with other row
// numbers; -1 stands for a view without a top row.
qint64 top_id(CollectionScreen* s)
{
    // The pixel offset is asked for but dropped, so two tops compare equal when the same piece is
    // at the top, even if it is cut off by a different amount.
    int offset = 0;
    const int row = s->view()->top_row(&offset);
    return row < 0 ? -1 : s->model()->id_at(row);
}

// A negative row means the model doesn't list the piece. Otherwise the name cell must lie wholly
// inside the viewport; a row half scrolled out counts as not in view.
bool in_view(CollectionScreen* s, qint64 id)
{
    const std::vector<int> rows = s->model()->rows_of({id});
    if (rows[0] < 0)
        return false;
    const QRect cell = s->view()->visualRect(s->view()->cell(rows[0], Col::Naam));
    return s->view()->viewport()->rect().contains(cell);
}

// Gives -1 both for a failed query and for a name that isn't there. The name has to match exactly,
// and a piece made during a test can be looked up only after it is saved.
qint64 id_of(FlonkerveldManagerApp& app, const QString& naam)
{
    QSqlQuery q(app.db().conn());
    q.prepare("SELECT id FROM items WHERE naam = ?");
    q.addBindValue(naam);
    return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
}

// Finds the button by its object name anywhere below root. If it is missing, the check fails the
// test and returns from this helper before the null pointer is used.
void click(QWidget* root, const char* name)
{
    auto* button = root->findChild<QPushButton*>(QString::fromLatin1(name));
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The ways back to the list, each from the list as the test left it.
void back_from_the_detail_view(FlonkerveldManagerApp& app, qint64 piece)
{
    // The body is asked for after the detail view has been opened, so the back button is looked up
    // in that view and not in the list.
    app.show_item_detail(piece);
    click(app.body(), "back_button");
}

void back_from_the_item_form(FlonkerveldManagerApp& app, qint64 piece)
{
    app.show_item_form(piece);
    click(app.body(), "back_button");
}

// Changes the brand, which neither the filter nor the sort by name looks at, so the piece keeps
// its row: Stuk 20 stays at row 30 of the Huisjes going down, (80 - 20) / 2.
void saving_the_item_form(FlonkerveldManagerApp& app, qint64 piece)
{
    app.show_item_form(piece);
    auto* form = qobject_cast<ItemFormScreen*>(app.body());
    qobject_cast<QLineEdit*>(form->field_input("merk"))->setText("Sterrenlicht");
    form->save_item();
}

// The category lets the new piece through the kept filter. Its name falls between Stuk 78 and Stuk
// 76, so going down it lands near the start of the list, well above row 18 where the test had
// scrolled to.
void saving_a_new_piece(FlonkerveldManagerApp& app, qint64)
{
    app.show_item_form();
    auto* form = qobject_cast<ItemFormScreen*>(app.body());
    qobject_cast<QLineEdit*>(form->field_input("naam"))->setText("Stuk 77b");
    qobject_cast<QLineEdit*>(form->field_input("categorie"))->setText("Huisjes");
    form->save_item();
}

// Works on the rows the test selected, not on the piece passed in. The box number is no part of
// the filter or the sort, so the edited pieces keep their rows. Saving asks a question, which the
// caller must have answered beforehand.
void the_bulk_edit(FlonkerveldManagerApp& app, qint64)
{
    CollectionScreen* s = collection_screen(app);
    s->edit_selection();
    auto* window = app.findChild<BulkEditWindow*>("bulk_edit_window");
    window->field("doosnummer")->setText("D7");
    window->save();
}

using WayBack = void (*)(FlonkerveldManagerApp&, qint64);

}  // namespace

// The tests each build their own AppFixture and fill it with the eighty pieces, so none leans on
// another's state. A new start is played with reset_app; after it, and after any change of screen,
// the collection screen is asked for again instead of using the old pointer.
class TestCollectionPlace : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_list_keeps_its_place_on_each_way_back_data()
    {
        // The way back is a function pointer in the table, so one test body sets up the list, runs
        // whichever way the row names and compares the result.
        QTest::addColumn<WayBack>("way");
        QTest::addColumn<QString>("shows");  // "place": as it was; a name: that piece alone, in view
        QTest::newRow("back from the detail view") << &back_from_the_detail_view << "place";
        QTest::newRow("back from the item form without saving") << &back_from_the_item_form << "place";
        QTest::newRow("a piece saved in the item form") << &saving_the_item_form << "Stuk 20";
        QTest::newRow("a new piece saved in the item form") << &saving_a_new_piece << "Stuk 77b";
        QTest::newRow("a bulk edit of the selection") << &the_bulk_edit << "place";
    }

    // Sets a filter, a sort, a search, a selection and a scroll position, leaves and returns by
    // the row's way, then compares. The place is noted as ids and not as row numbers, since a
    // saved piece can shift the rows.
    void the_list_keeps_its_place_on_each_way_back()
    {
        QFETCH(WayBack, way);
        QFETCH(QString, shows);
        AppFixture fx;
        FlonkerveldManagerApp& app = fx.app();
        fill(app);
        show_window(app, QSize(1400, 850));
        app.show_collection();
        CollectionScreen* s = collection_screen(app);
        QComboBox* categorie = s->filter_box(FilterField::Categorie);
        categorie->setCurrentIndex(categorie->findData("Huisjes"));
        click_header(s, Col::Naam);
        click_header(s, Col::Naam);  // by name, the other way round: Stuk 80 first
        // Lets events queued by the filter and the sort run before the search is typed.
        QCoreApplication::processEvents();
        QTest::keyClicks(s->search_var(), "Stuk");
        QCoreApplication::processEvents();
        // Every name holds "Stuk", so the search leaves the filter's 40 rows standing. Its text is
        // what later tells a new screen from one that stayed.
        QCOMPARE(s->model()->rowCount(), 40);
        // Going down through the even numbers, row r holds Stuk 80 - 2r: rows 22 and 24 are Stuk
        // 36 and Stuk 32, and row 18, scrolled to the top, is Stuk 44.
        select_rows(s, {22, 24});
        s->view()->scroll_to_row(18, 5);
        const std::vector<qint64> selected = selected_ids(s);
        QCOMPARE(selected.size(), size_t(2));
        const qint64 top = top_id(s);
        const qint64 current = s->model()->id_at(24);

        // Given before the way runs, because the question is asked and answered inside it.
        fx.dialogs.answer_question(true);  // the bulk edit's
        way(app, id_of(app, "Stuk 20"));
        flush_deletes();

        // Asked for again, since the ways through another screen come back to a new list and the
        // earlier pointer belongs to the one that was left.
        s = collection_screen(app);
        QVERIFY(s);
        // A new screen starts with an empty search; the bulk edit's stays.
        QCOMPARE(s->search_var()->text(), way == &the_bulk_edit ? QStringLiteral("Stuk") : QString());
        QCOMPARE(s->filter_box(FilterField::Categorie)->currentData().toString(), QStringLiteral("Huisjes"));
        // The header counts sections, so the model's column is translated with section() before
        // the two are compared.
        QCOMPARE(s->view()->horizontalHeader()->sortIndicatorSection(), s->view()->section(Col::Naam));
        QCOMPARE(s->view()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(list_column(s, Col::Naam).value(0), QStringLiteral("Stuk 80"));
        if (shows == QLatin1String("place")) {
            QCOMPARE(selected_ids(s), selected);
            QCOMPARE(top_id(s), top);
            QCOMPARE(s->model()->id_at(s->view()->currentIndex().row()), current);
        } else {
            // Looked up after the way has run, as Stuk 77b has no id before. The saved piece must
            // have replaced the two rows selected earlier, be the current row and be scrolled to.
            const qint64 saved = id_of(app, shows);
            QCOMPARE(selected_ids(s), std::vector<qint64>{saved});
            QCOMPARE(s->model()->id_at(s->view()->currentIndex().row()), saved);
            QVERIFY(in_view(s, saved));
        }
    }

    void a_long_list_finds_its_place_once_its_rows_are_read()
    {
        AppFixture fx;
        FlonkerveldManagerApp& app = fx.app();
        fill(app);
        show_window(app, QSize(1400, 850));
        app.show_collection();
        CollectionScreen* s = collection_screen(app);
        select_rows(s, {70});
        s->view()->scroll_to_row(66, 0);
        const std::vector<qint64> selected = selected_ids(s);
        const qint64 top = top_id(s);
        // Taken before the selection is cleared, so it still holds row 70. Without the clearing
        // below, the old selection could pass for a restored one.
        CollectionPlace kept = s->place();
        // Read in windows of eight rows, the ids on the reader thread: row
        // 70 is not among the rows read when the place is looked for.
        s->view()->clearSelection();
        // Both settings have to come before the refresh that uses them. Row 70 then lies in the
        // ninth window, rows 64 to 71.
        s->model()->set_window_size(8);
        s->model()->set_background_from(1);
        s->refresh_collection_list();
        s->restore_place(kept);
        CollectionScreen* screen = s;
        // Waits with the event loop running, so that the reader's result can arrive. The top is
        // compared right after, without a wait of its own: selection and scroll position have to
        // be back together.
        QTRY_COMPARE(screen->selected_ids(), selected);
        QCOMPARE(top_id(screen), top);
    }

    void the_columns_sort_and_filters_are_kept_between_starts()
    {
        AppFixture fx;
        fill(fx.app());
        show_window(fx.app(), QSize(1920, 1080));
        fx.app().show_collection();
        CollectionScreen* s = collection_screen(fx.app());
        CollectionTableView* view = s->view();
        view->set_optional_column_shown(Col::Serie, true);
        QHeaderView* header = view->horizontalHeader();
        // moveSection takes visual positions, hence the translation from column to section to
        // visual index. Place 0 is the far left.
        header->moveSection(header->visualIndex(view->section(Col::Merk)), 0);  // as a drag does
        // Forty pixels more than the present width, so that a start which fell back to the earlier
        // width would show up.
        const int merk = header->sectionSize(view->section(Col::Merk)) + 40;
        header->resizeSection(view->section(Col::Merk), merk);
        click_header(s, Col::Aankoop);
        // The second click turns the sort by price round, so the dearest comes first: 79 among the
        // odd-numbered Molens.
        click_header(s, Col::Aankoop);
        QComboBox* categorie = s->filter_box(FilterField::Categorie);
        categorie->setCurrentIndex(categorie->findData("Molens"));
        QCoreApplication::processEvents();
        const QStringList headers = visible_headers(s);
        QCOMPARE(headers.value(0), QStringLiteral("Merk"));
        QVERIFY(headers.contains(QStringLiteral("Serie")));
        const QStringList names = list_column(s, Col::Naam);
        QCOMPARE(names.value(0), QStringLiteral("Stuk 79"));

        fx.reset_app();
        // The state has to be on disk once the first app is gone, as the second has nothing else
        // to take it from.
        QVERIFY(QFileInfo(fx.paths().ui_state_path).isFile());
        show_window(fx.app(), QSize(1920, 1080));
        fx.app().show_collection();
        s = collection_screen(fx.app());
        QCOMPARE(visible_headers(s), headers);
        QCOMPARE(s->view()->horizontalHeader()->sectionSize(s->view()->section(Col::Merk)), merk);
        QCOMPARE(s->view()->horizontalHeader()->sortIndicatorSection(), s->view()->section(Col::Aankoop));
        QCOMPARE(s->view()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(s->filter_box(FilterField::Categorie)->currentData().toString(), QStringLiteral("Molens"));
        QCOMPARE(list_column(s, Col::Naam), names);
        // Shows that the kept filter is applied to the rows and not just displayed in its box: 40
        // Molens out of 80.
        QCOMPARE(s->count_label()->text(), QStringLiteral("40 van 80 stukken"));
    }

    void a_kept_filter_value_that_no_piece_has_any_more_shows_all()
    {
        AppFixture fx;
        fill(fx.app());
        fx.app().show_collection();
        QComboBox* categorie = collection_screen(fx.app())->filter_box(FilterField::Categorie);
        categorie->setCurrentIndex(categorie->findData("Molens"));
        fx.reset_app();
        // Changed before the list is opened, so the kept "Molens" matches nothing by then.
        // Applying it would give an empty list; the filter must fall back to its first entry,
        // which shows all 80.
        QSqlQuery(fx.app().db().conn()).exec("UPDATE items SET categorie = 'Huisjes'");
        fx.app().show_collection();
        CollectionScreen* s = collection_screen(fx.app());
        QCOMPARE(s->filter_box(FilterField::Categorie)->currentIndex(), 0);
        QCOMPARE(s->model()->rowCount(), 80);
    }

    void a_series_opened_from_its_panel_shows_all_its_pieces_whatever_filter_was_kept()
    {
        AppFixture fx;
        fill(fx.app());
        // Compared as text, this takes Stuk 01 to Stuk 10. Five of them are Molens, so a filter
        // that stayed on would show 5 rows instead of 10.
        QSqlQuery(fx.app().db().conn()).exec("UPDATE items SET serie = 'Dorpsplein' WHERE naam < 'Stuk 11'");
        fx.app().show_collection();
        QComboBox* categorie = collection_screen(fx.app())->filter_box(FilterField::Categorie);
        categorie->setCurrentIndex(categorie->findData("Molens"));
        fx.app().show_collection_of_series(QStringLiteral("Dorpsplein"));
        CollectionScreen* s = collection_screen(fx.app());
        QCOMPARE(s->filter_box(FilterField::Categorie)->currentIndex(), 0);
        QCOMPARE(s->model()->rowCount(), 10);
    }

    void columns_left_out_are_not_in_the_accessible_table()
    {
        AppFixture fx;
        fill(fx.app());
        show_window(fx.app());
        fx.app().show_collection();
        CollectionTableView* view = collection_screen(fx.app())->view();
        // Asks for the table afresh at every call, so it sees the columns as they are then.
        // Without a table interface the list stays empty and the comparison fails.
        const auto spoken_columns = [view] {
            QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
            QAccessibleTableInterface* cells = table ? table->tableInterface() : nullptr;
            QStringList out;
            for (int c = 0; cells && c < cells->columnCount(); ++c)
                out << cells->columnDescription(c);
            return out;
        };
        const QStringList defaults{"Naam", "Merk", "12NC", "Status", "Aankoop", "Verzekering", "Actie"};
        QCOMPARE(spoken_columns(), defaults);
        view->set_optional_column_shown(Col::Serie, true);
        view->set_optional_column_shown(Col::Foto, true);
        // Serie was switched on first, yet Foto leads: the spoken order follows the columns'
        // places and not the order in which they were shown.
        QCOMPARE(spoken_columns(), (QStringList{"Foto", "Naam", "Merk", "12NC", "Status", "Serie", "Aankoop",
                                                "Verzekering", "Actie"}));
        view->set_optional_column_shown(Col::Serie, false);
        view->set_optional_column_shown(Col::Foto, false);
        QCOMPARE(spoken_columns(), defaults);
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
        // The accessible column number counts the shown columns: with Foto left out, 1 is Merk.
        // Every piece has the same brand, so the order of the rows doesn't matter.
        QCOMPARE(table->tableInterface()->cellAt(0, 1)->text(QAccessible::Name), QStringLiteral("Noorderster"));
    }

    void the_compact_buttons_act_and_say_their_names_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("name");
        QTest::newRow("the first opens the detail view") << 0 << "Details";
        QTest::newRow("the second opens the item form") << 1 << "Bewerk";
        QTest::newRow("the third asks to delete") << 2 << "Verwijder";
    }

    void the_compact_buttons_act_and_say_their_names()
    {
        QFETCH(int, button);
        QFETCH(QString, name);
        AppFixture fx;
        fill(fx.app());
        show_window(fx.app(), QSize(1280, 690));
        fx.app().show_collection();
        CollectionTableView* view = collection_screen(fx.app())->view();
        // The narrow window has to have brought out the compact buttons, or the rest would test
        // the wide ones.
        QVERIFY(view->compact_actions());
        const QRect at = view->button_rect(1, button);
        QVERIFY(at.width() < 40);
        // Sent straight to the viewport, so the test needn't hover and wait for the tooltip's
        // delay. The event wants the point both in the viewport and on the screen.
        QHelpEvent help(QEvent::ToolTip, at.center(), view->viewport()->mapToGlobal(at.center()));
        QCoreApplication::sendEvent(view->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), name);
        // Cleared so that this text can't answer for the next row of the table.
        QToolTip::hideText();

        const qint64 piece = collection_screen(fx.app())->model()->id_at(1);
        // The buttons are known by their rectangles in the view, so the click goes to the viewport
        // at that point.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at.center());
        flush_deletes();
        if (button == 2) {
            QCOMPARE(fx.dialogs.last().kind, QStringLiteral("question"));
            QCOMPARE(fx.dialogs.last().title, QStringLiteral("Verwijderen"));
        } else {
            QCOMPARE(header_title(fx.app()), button == 0 ? QStringLiteral("Itemdetail") : QStringLiteral("Item bewerken"));
        }
        Q_UNUSED(piece);
    }

    void tab_from_the_search_box_reaches_the_list_which_shows_where_the_keyboard_is()
    {
        AppFixture fx;
        fill(fx.app());
        show_window(fx.app());
        fx.app().show_collection();
        CollectionScreen* s = collection_screen(fx.app());
        // The starting point of the test: opening the list puts the focus in the search box.
        QCOMPARE(QApplication::focusWidget(), s->search_var());
        QTest::keyClick(s->search_var(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), s->view());
        QCOMPARE(s->view()->currentIndex().row(), 0);
        // A frame in the dark navy around the focused row, and none without the focus.
        const auto frame_pixel = [s] {
            const QImage shot = s->view()->viewport()->grab().toImage();
            const QRect row = s->view()->visualRect(s->view()->cell(0, Col::Naam));
            return QColor(shot.pixel(row.left() + 1, row.center().y()));
        };
        QCOMPARE(frame_pixel().name(), QColor(COLOR_NAVY_DARK).name());
        s->search_var()->setFocus();
        QVERIFY(frame_pixel().name() != QColor(COLOR_NAVY_DARK).name());
        auto* new_item = s->findChild<QPushButton*>("new_item_button");
        QCOMPARE(new_item->toolTip(), QStringLiteral("Nieuw item (Ctrl+N)"));
    }
};

QTEST_MAIN(TestCollectionPlace)
#include "test_collection_place.moc"
