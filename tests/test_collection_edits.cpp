// Acting on several pieces of the collection list at once, offscreen: the
// selection, "Bewerk selectie", deleting many, undoing a delete on the
// dashboard, and "Kopie maken".
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include "support/app_fixture.h"
#include "support/collection.h"
#include "support/images.h"
#include "support/records.h"
#include "ui/app.h"
#include "ui/collection/bulk_edit_window.h"
#include "ui/collection/collection_screen.h"
#include "ui/collection/item_form_screen.h"

using namespace fvm;
using namespace fvm::test;
using Col = CollectionTableModel;

namespace {

// Works on the app's own connection, so rows and triggers made here are what its screens meet. A
// statement that fails ends the whole test program, because a test running on half a setup would
// report something misleading.
void run(FlonkerveldManagerApp& app, const QString& sql)
{
    QSqlQuery q(app.db().conn());
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// Gives null when no bulk edit window is open, which the tests use as the check that it closed.
// The lookup goes by object name among the app's children.
BulkEditWindow* bulk_window(FlonkerveldManagerApp& app)
{
    return app.findChild<BulkEditWindow*>("bulk_edit_window");
}

// Opens "Bewerk selectie" for the rows selected, fills it and presses "Opslaan".
BulkEditWindow* edit_selection(FlonkerveldManagerApp& app, const QString& status, const QString& doosnummer = {},
                               const QString& categorie = {})
{
    // click() runs the connected code before it returns, so the window has to open without
    // blocking: a modal loop here would keep the next lines from ever filling it in.
    collection_screen(app)->findChild<QPushButton*>("edit_selection_button")->click();
    BulkEditWindow* window = bulk_window(app);
    if (!window)
        return nullptr;
    // Empty arguments leave their field blank, and a blank field counts as "don't change". With
    // status, doosnummer and categorie all empty there is nothing to save, which one of the tests
    // relies on.
    window->status_field()->setCurrentText(status);
    window->field("doosnummer")->setText(doosnummer);
    window->field("categorie")->setText(categorie);
    // After a successful save the window is on its way out, yet callers still read labels through
    // the returned pointer. That works only until flush_deletes() has run.
    window->findChild<QPushButton*>("bulk_save")->click();
    return window;
}

// A missing label and a label without text both give an empty string, so a test comparing with
// real text fails cleanly where it would otherwise follow a null pointer.
QString text_of(FlonkerveldManagerApp& app, const QString& name)
{
    auto* label = app.body() ? app.body()->findChild<QLabel*>(name) : nullptr;
    return label ? label->text() : QString();
}

}  // namespace

// Each test makes its own AppFixture and so starts from an empty collection; some tests count on
// ids starting at 1. Qt Test finds the tests through the private slots, and a slot ending in _data
// supplies the rows for the one it is named after.
class TestCollectionEdits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_delete_of_several_rows_asks_once_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Delete key") << "key";
        QTest::newRow("a row's Verwijder button inside the selection") << "button";
        QTest::newRow("the context menu on the selection") << "menu";
    }
    void a_delete_of_several_rows_asks_once()
    {
        QFETCH(QString, how);
        AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        // Kerk and Slee will be selected and Molen between them not, so a delete that took a range
        // instead of the selected rows would show up in the count. The repair on Slee has to
        // disappear along with its piece.
        const qint64 kerk = add_piece(app.db(), "Kerk");
        add_piece(app.db(), "Molen");
        const qint64 slee = add_piece(app.db(), "Slee");
        app.db().add_repair(repair_record(slee));
        show_window(app);
        app.show_collection();
        CollectionScreen* s = collection_screen(app);
        QCOMPARE(s->view()->selectionMode(), QAbstractItemView::ExtendedSelection);
        select_rows(s, {0, 2});
        QCOMPARE(s->selected_ids(), (std::vector<qint64>{kerk, slee}));
        // The answer is laid ready before the action, since the question is asked and answered
        // inside the key press, click or menu choice that follows.
        f.dialogs.answer_question(true);
        CollectionTableView* view = s->view();
        if (how == "key") {
            QTest::keyClick(view, Qt::Key_Delete);
        } else if (how == "button") {
            // Row 2 is Slee, part of the selection. A plain click in an extended selection
            // normally narrows it to the clicked row; here both rows must still be selected when
            // the question is asked, or it would name one piece.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->button_rect(2, 2).center());
        } else {
            // The event goes to the viewport, so its position is in viewport coordinates, and the
            // global position is derived from the same point. Kerk's row is within the selection,
            // so the menu must act on both pieces.
            const QPoint at = view->visualRect(view->cell(0, Col::Naam)).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(view->viewport(), &event);
            auto* menu = view->findChild<QMenu*>("collection_context_menu");
            QCOMPARE(menu->actions().last()->text(), QString("Bewerk selectie"));
            // The entry is chosen by position, and actions() counts separators too. Adding
            // something to the menu above the delete entry shifts this index, as it does the index
            // 2 used for "Kopie maken" further down.
            menu->actions().at(3)->trigger();
            menu->close();
        }
        const auto questions = f.dialogs.calls("question");
        QCOMPARE(questions.size(), 1);
        QCOMPARE(questions[0].text, QString("Weet je zeker dat je 2 stukken wilt verwijderen?"));
        // No is the default, so a stray Enter on the question deletes nothing.
        QCOMPARE(questions[0].default_answer, Dialogs::Answer::No);
        // Three pieces less the two selected leaves one. The only repair belonged to Slee, so none
        // may remain.
        QCOMPARE(app.db().count_items(), 1);
        QCOMPARE(app.db().count_repairs(), 0);
        QCOMPARE(header_title(app), QString("Dashboard"));
        QCOMPARE(text_of(app, "undo_text"), QString("2 stukken verwijderd"));
        flush_deletes();
    }

    // The counterpart of the test above: rows 0 and 1 are selected but the button pressed is in
    // row 2. The question must name Slee alone, and since it is declined all three pieces stay.
    void a_row_outside_the_selection_is_deleted_alone()
    {
        AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_piece(app.db(), "Kerk");
        add_piece(app.db(), "Molen");
        add_piece(app.db(), "Slee");
        show_window(app);
        app.show_collection();
        CollectionScreen* s = collection_screen(app);
        select_rows(s, {0, 1});
        f.dialogs.answer_question(false);
        QTest::mouseClick(s->view()->viewport(), Qt::LeftButton, {}, s->view()->button_rect(2, 2).center());
        QCOMPARE(f.dialogs.last().text, QString("Weet je zeker dat je 'Slee' wilt verwijderen?"));
        QCOMPARE(app.db().count_items(), 3);
        flush_deletes();
    }

    void bulk_edit_sets_the_filled_fields_after_naming_the_count()
    {
        AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        // Each starting value has a part in the checks: baknummer B1 must survive because that
        // field is left blank, D3 must be overwritten by D9, and Molen's status must stay because
        // it isn't selected.
        const qint64 kerk = add_piece(app.db(), "Kerk", {{"doosnummer", "D1"}, {"baknummer", "B1"}});
        const qint64 molen = add_piece(app.db(), "Molen", {{"status", "In opslag"}});
        const qint64 slee = add_piece(app.db(), "Slee", {{"doosnummer", "D3"}});
        show_window(app);
        app.show_collection();
        CollectionScreen* s = collection_screen(app);
        QVERIFY(!s->findChild<QPushButton*>("edit_selection_button")->isEnabled());
        select_rows(s, {0, 2});
        QVERIFY(s->findChild<QPushButton*>("edit_selection_button")->isEnabled());
        f.dialogs.answer_question(true);
        // A status typed in another case is stored as the choice it names.
        BulkEditWindow* window = edit_selection(app, "  te koop ", "D9");
        QVERIFY(window);
        QCOMPARE(window->findChild<QLabel*>("bulk_edit_heading")->text(), QString("2 stukken geselecteerd"));
        const auto questions = f.dialogs.calls("question");
        QCOMPARE(questions.size(), 1);
        QCOMPARE(questions[0].title, QString("Bewerk selectie"));
        // The question lists the filled fields only, so the blank categorie is absent, and the
        // status appears as it will be stored: "  te koop " has become "Te koop".
        QCOMPARE(questions[0].text, QString("Weet je zeker dat je 2 stukken wilt wijzigen?\n\nStatus: Te koop\nDoosnummer: D9"));
        QCOMPARE(questions[0].default_answer, Dialogs::Answer::No);
        // The window is looked up after pending deletions have been carried out, because a closed
        // widget may still be found by name until then.
        flush_deletes();
        QVERIFY(!bulk_window(app));
        for (const qint64 id : {kerk, slee}) {
            QCOMPARE(row_text(*app.db().get_item(id), "status"), QString("Te koop"));
            QCOMPARE(row_text(*app.db().get_item(id), "doosnummer"), QString("D9"));
        }
        QCOMPARE(row_text(*app.db().get_item(kerk), "baknummer"), QString("B1"));
        QCOMPARE(row_text(*app.db().get_item(molen), "status"), QString("In opslag"));
        // The list shows the new values at once.
        QCOMPARE(list_column(s, Col::Status), (QStringList{"Te koop", "In opslag", "Te koop"}));
    }

    void bulk_edit_declined_or_empty_changes_nothing()
    {
        AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_piece(app.db(), "Kerk");
        add_piece(app.db(), "Molen");
        show_window(app);
        app.show_collection();
        select_rows(collection_screen(app), {0, 1});
        // With nothing filled in, a warning comes instead of a question. The window stays open, so
        // the second attempt below goes on with the same pointer.
        BulkEditWindow* window = edit_selection(app, "");
        QCOMPARE(f.dialogs.last().kind, QString("warning"));
        QVERIFY(f.dialogs.calls("question").isEmpty());
        f.dialogs.answer_question(false);
        window->status_field()->setCurrentText("Verkocht");
        window->findChild<QPushButton*>("bulk_save")->click();
        QCOMPARE(f.dialogs.calls("question").size(), 1);
        QVERIFY(bulk_window(app));  // still open, as it was
        QCOMPARE(app.db().collection_totals().sales, 0.0);
        // Ids start at 1 in a new database, so this is Kerk, still with the status it was given
        // when added.
        QCOMPARE(row_text(*app.db().get_item(1), "status"), QString("In collectie"));
        window->close();
        flush_deletes();
    }

    void bulk_edit_that_cannot_be_written_says_so_and_changes_nothing()
    {
        AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        for (const char* naam : {"Kerk", "Molen", "Slee"})
            add_piece(app.db(), naam);
        // The update is refused at Slee only, when Kerk and Molen may have been written already.
        // RAISE(ABORT) takes back just the statement it happens in, so if the edit takes several
        // statements, the earlier ones need a rollback of the transaction.
        run(app, "CREATE TRIGGER full_disk BEFORE UPDATE ON items WHEN OLD.naam = 'Slee' "
                 "BEGIN SELECT RAISE(ABORT, 'schijf vol'); END");
        show_window(app);
        app.show_collection();
        select_rows(collection_screen(app), {0, 1, 2});
        f.dialogs.answer_question(true);
        edit_selection(app, "Te koop");
        const auto errors = f.dialogs.calls("error");
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].title, QString("Bewerk selectie"));
        QVERIFY(errors[0].text.contains("er is niets veranderd"));
        QVERIFY(errors[0].text.contains("schijf vol"));
        // The window stays open after the error, so what was typed isn't lost and can be saved
        // again.
        QVERIFY(bulk_window(app));
        for (qint64 id = 1; id <= 3; ++id)
            QCOMPARE(row_text(*app.db().get_item(id), "status"), QString("In collectie"));
        bulk_window(app)->close();
        flush_deletes();
    }

    void a_filter_value_that_disappears_falls_back_to_alle()
    {
        AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_piece(app.db(), "Kerk", {{"categorie", "Kerkjes"}});
        add_piece(app.db(), "Kapel", {{"categorie", "Kerkjes"}});
        add_piece(app.db(), "Molen", {{"categorie", "Molens"}});
        show_window(app);
        app.show_collection();
        CollectionScreen* s = collection_screen(app);
        QComboBox* categorie = s->filter_box(FilterField::Categorie);
        // The entry is looked up by its data, the bare value, because the visible text also
        // carries the count, as in "Kerken (2)".
        categorie->setCurrentIndex(categorie->findData("Kerkjes"));
        QCoreApplication::processEvents();
        QCOMPARE(s->model()->rowCount(), 2);
        s->view()->selectAll();
        f.dialogs.answer_question(true);
        // Renames the category of both listed pieces, which takes away the very value the list is
        // filtered on. Keeping the old filter would leave an empty list, so the box goes back to
        // "Alle" and all three pieces show.
        edit_selection(app, "", "", "Kerken");
        QCOMPARE(categorie->currentText(), QString("Alle"));
        QCOMPARE(categorie->findData("Kerkjes"), -1);
        QCOMPARE(categorie->itemText(categorie->findData("Kerken")), QString("Kerken (2)"));
        QCOMPARE(s->model()->rowCount(), 3);
        QCOMPARE(s->count_label()->text(), QString("3 van 3 stukken"));
        flush_deletes();
    }

    void a_selection_of_100000_rows_is_edited_at_once()
    {
        AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        // One recursive statement adds the rows, far quicker than 100000 separate inserts. The
        // number is padded to six digits, so the names have the same order as text and as numbers.
        run(app, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                 "INSERT INTO items (naam, status) SELECT printf('Stuk %06d', i), 'In collectie' FROM n");
        show_window(app);
        app.show_collection();
        CollectionScreen* s = collection_screen(app);
        s->view()->setFocus();
        QTest::keyClick(s->view(), Qt::Key_A, Qt::ControlModifier);
        // That is more ids than SQLite accepts by default as bound parameters in one statement, so
        // an edit passing each id as a parameter of a single UPDATE would fail here.
        QCOMPARE(s->selected_ids().size(), size_t(100000));
        f.dialogs.answer_question(true);
        edit_selection(app, "In opslag");
        QCOMPARE(f.dialogs.last().text, QString("Weet je zeker dat je 100000 stukken wilt wijzigen?\n\nStatus: In opslag"));
        QSqlQuery q(app.db().conn());
        q.exec("SELECT COUNT(*) FROM items WHERE status = 'In opslag'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 100000);
        // All pieces now share one status, so it is the only value left in the box, directly after
        // the entry that stands for no filter.
        QCOMPARE(s->filter_box(FilterField::Status)->itemText(1), QString("In opslag (100000)"));
        flush_deletes();
    }

    void kopie_maken_leaves_out_12nc_serial_number_and_photos_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("the row's context menu") << "list";
        QTest::newRow("the detail view") << "detail";
    }
    void kopie_maken_leaves_out_12nc_serial_number_and_photos()
    {
        QFETCH(QString, from);
        AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        const QString photo = f.paths().photos_dir + "/Kerk_foto1_20251215_101530.png";
        write_png(photo);
        // The 12NC, the serial number and the photos belong to one particular object and must not
        // be copied; the brand, category, price and remarks must. The same file fills two photo
        // slots, so both the main photo and a later one are covered.
        const qint64 id = add_piece(app.db(), "Kerk", {{"artikelnummer", "400012345678"}, {"serienummer", "SN-1"},
                                                       {"merk", "Winterhof"}, {"categorie", "Kerkjes"},
                                                       {"aankoopprijs", 12.5}, {"opmerkingen", "Met doos"},
                                                       {"hoofdfoto", photo}, {"foto3", photo}});
        show_window(app);
        if (from == "list") {
            app.show_collection();
            CollectionTableView* view = collection_screen(app)->view();
            const QPoint at = view->visualRect(view->cell(0, Col::Naam)).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(view->viewport(), &event);
            auto* menu = view->findChild<QMenu*>("collection_context_menu");
            QCOMPARE(menu->actions().at(2)->text(), QString("Kopie maken"));
            menu->actions().at(2)->trigger();
            menu->close();
        } else {
            app.show_item_detail(id);
            app.body()->findChild<QPushButton*>("copy_button")->click();
        }
        QCOMPARE(header_title(app), QString("Nieuw item"));
        auto* form = qobject_cast<ItemFormScreen*>(app.body());
        QVERIFY(form);
        // Without an item id the form saves a new piece. If the copy kept the original's id,
        // saving would overwrite the original instead of adding a second piece.
        QVERIFY(!form->selected_item_id());
        QCOMPARE(form->field_text("naam"), QString("Kerk"));
        QCOMPARE(form->field_text("merk"), QString("Winterhof"));
        QCOMPARE(form->field_text("categorie"), QString("Kerkjes"));
        QCOMPARE(form->field_text("aankoopprijs"), QString("12.5"));
        QCOMPARE(form->field_text("artikelnummer"), QString());
        QCOMPARE(form->field_text("serienummer"), QString());
        // Five empty strings, one for each photo slot of the form.
        QCOMPARE(form->selected_photo_paths(), QStringList(5, QString()));
        form->findChild<QPushButton*>("save_button")->click();
        QCOMPARE(app.db().count_items(), 2);
        // Ids are handed out in sequence, so the copy is the one after the original.
        const OptionalRow copy = app.db().get_item(id + 1);
        QCOMPARE(row_text(*copy, "naam"), QString("Kerk"));
        QCOMPARE(row_text(*copy, "opmerkingen"), QString("Met doos"));
        QCOMPARE(row_text(*copy, "hoofdfoto"), QString());
        QCOMPARE(row_text(*app.db().get_item(id), "artikelnummer"), QString("400012345678"));
        flush_deletes();
    }

    void the_dashboard_offers_to_undo_a_delete_while_the_program_runs()
    {
        AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_piece(app.db(), "Kerk");
        // The quotes in the name must pass unharmed through both the undo text, which puts its own
        // quotes around them, and the restoring of the row.
        const qint64 molen = add_piece(app.db(), "Molen 'De Hoop'", {{"categorie", "Molens"}});
        app.db().add_repair(repair_record(molen, "01-02-2024", "Wiek los", 12.5));
        QVERIFY(!app.body()->findChild<QWidget*>("undo_bar"));
        app.show_collection();
        f.dialogs.answer_question(true);
        app.delete_item_confirm(molen);
        QCOMPARE(text_of(app, "undo_text"), QString("'Molen 'De Hoop'' verwijderd"));
        // Still there after going elsewhere and back.
        app.show_collection();
        app.show_dashboard();
        QCOMPARE(text_of(app, "undo_text"), QString("'Molen 'De Hoop'' verwijderd"));
        app.body()->findChild<QPushButton*>("undo_button")->click();
        QCOMPARE(header_title(app), QString("Dashboard"));
        QVERIFY(!app.body()->findChild<QWidget*>("undo_bar"));
        QCOMPARE(row_text(*app.db().get_item(molen), "naam"), QString("Molen 'De Hoop'"));
        // The repair went with the piece when it was deleted and has to come back with it.
        QCOMPARE(app.db().get_repairs(molen).size(), size_t(1));
        QVERIFY(f.dialogs.calls("error").isEmpty());
        flush_deletes();
    }

    void undo_after_the_photos_were_removed_from_disk()
    {
        AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        const QString photo = f.paths().photos_dir + "/Kerk_foto1_20251215_101530.png";
        write_png(photo);
        const qint64 id = add_piece(app.db(), "Kerk", {{"hoofdfoto", photo}});
        // repair_record() gives a record without this photo, so a lambda called on the spot adds
        // the path before the record is stored.
        app.db().add_repair([&] {
            RepairData repair = repair_record(id);
            repair.insert("foto_voor", photo);
            return repair;
        }());
        f.dialogs.answer_question(true);
        app.delete_item_confirm(id);
        // QFile::remove() gives false for a file that isn't there, so this also checks that
        // deleting the piece left its photo on disk.
        QVERIFY(QFile::remove(photo));
        app.body()->findChild<QPushButton*>("undo_button")->click();
        // Undo restores the stored paths without needing the files. The detail view then shows its
        // placeholder text, and no error dialog comes up.
        QCOMPARE(row_text(*app.db().get_item(id), "hoofdfoto"), photo);
        QCOMPARE(row_text(app.db().get_repairs(id).at(0), "foto_voor"), photo);
        app.show_item_detail(id);
        QCOMPARE(text_of(app, "main_photo"), QString("Geen foto beschikbaar"));
        QVERIFY(f.dialogs.calls("error").isEmpty());
        flush_deletes();
    }

    void a_later_delete_replaces_the_offer()
    {
        AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        const qint64 kerk = add_piece(app.db(), "Kerk");
        const qint64 molen = add_piece(app.db(), "Molen");
        // Two answers, one for each of the deletes that follow.
        f.dialogs.answer_question(true);
        f.dialogs.answer_question(true);
        app.delete_item_confirm(kerk);
        app.delete_item_confirm(molen);
        QCOMPARE(text_of(app, "undo_text"), QString("'Molen' verwijderd"));
        app.body()->findChild<QPushButton*>("undo_button")->click();
        QVERIFY(app.db().get_item(molen));
        // Kerk was deleted before Molen, so its offer was replaced and the undo doesn't bring it
        // back. The bar goes as well: there is no older delete to step back to.
        QVERIFY(!app.db().get_item(kerk));
        QVERIFY(!app.body()->findChild<QWidget*>("undo_bar"));
        flush_deletes();
    }
};

// Creates a QApplication, which widgets can't do without. The .moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCollectionEdits)
#include "test_collection_edits.moc"
