// Undoing "Bewerk selectie": the pieces back byte for byte with their value
// history, the offer gone once anything changes them since, the bar on the
// collection screen, and Ctrl+Z for every undo a screen offers.
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

#include "core/store/items/bulk_edit.h"
#include "core/store/database.h"
#include "core/store/items/item.h"
#include "support/app_fixture.h"
#include "support/collection.h"
#include "support/records.h"
#include "ui/app.h"
#include "ui/collection/bulk_edit_window.h"
#include "ui/collection/collection_screen.h"
#include "ui/text_labels.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// Every column of the pieces and every row of their value history, each
// value with its type as the engine keeps it.
QStringList dump(Database& db)
{
    // The column names are read from the database at run time, so a column added later is compared
    // without a change here. Each value becomes its type and its SQL literal: NULL gives
    // null:NULL, an empty text gives text:'' and 55.5 gives real:55.5. That keeps NULL apart from
    // empty, and because quote turns NULL into a word, one NULL doesn't make the whole joined row
    // NULL.
    QStringList out;
    for (const char* table : {"items", "value_history"}) {
        QSqlQuery columns(db.conn());
        columns.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table)));
        QStringList quoted;
        while (columns.next())
            quoted << QStringLiteral("typeof(\"%1\") || ':' || quote(\"%1\")").arg(columns.value(1).toString());
        QSqlQuery rows(db.conn());
        rows.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY id").arg(quoted.join(" || ' ' || "), QLatin1String(table)));
        while (rows.next())
            out << QString::fromLatin1(table) + QLatin1Char(' ') + rows.value(0).toString();
    }
    return out;
}

// Keeps the order of the options and puts the count behind each value, as in "Te koop (1)", so a
// wrong count or a different order shows as well as a missing value.
QStringList filter_texts(const FilterOptions& options)
{
    QStringList out;
    for (const auto& values : options.values)
        for (const FilterValue& v : values)
            out << QStringLiteral("%1 (%2)").arg(v.value).arg(v.count);
    return out;
}

// A field given an empty text is still part of the edit and clears that column; a field left out
// is not touched.
BulkEdit edit_of(std::initializer_list<std::pair<const char*, const char*>> fields)
{
    BulkEdit edit;
    for (const auto& [key, value] : fields)
        edit.set(QString::fromLatin1(key), QString::fromUtf8(value));
    return edit;
}

struct Pieces {
    qint64 kerk = 0;
    qint64 molen = 0;
    qint64 slee = 0;
};

// Three pieces with values of every kind in the columns a bulk edit sets:
// NULL, empty, padded text and a number, and a value history.
Pieces add_pieces(Database& db)
{
    Pieces p;
    p.kerk = add_piece(db, "Kerk", {{"status", "Te koop"}, {"opslaglocatie", " Zolder "}, {"doosnummer", "D1"}});
    p.molen = add_piece(db, "Molen", {{"categorie", "Molens"}, {"verzekeringswaarde", 40.0}});
    p.slee = add_piece(db, "Slee");
    QSqlQuery q(db.conn());
    // Written with plain SQL, past the store's own methods, to get values and times that those
    // might not write. The fixed times in November matter: an undo that stamped the pieces with
    // the current time would differ from the dump taken before.
    q.exec(QStringLiteral("UPDATE items SET baknummer = NULL, locatie = 7, updated_at = '2025-11-01 09:00:00' "
                          "WHERE id = %1").arg(p.kerk));
    q.exec(QStringLiteral("UPDATE items SET verzekeringswaarde = 55.5, updated_at = '2025-11-02 09:00:00' "
                          "WHERE id = %1").arg(p.molen));
    return p;
}

}  // namespace

class TestBulkEditUndo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void an_undo_puts_the_pieces_back_byte_for_byte()
    {
        AppFixture fx;
        Database& db = fx.app().db();
        const Pieces p = add_pieces(db);
        const QStringList before = dump(db);
        const QStringList filters_before = filter_texts(db.filter_options());
        QVERIFY(!db.bulk_edit_undo_count());

        // Moves the clock on, so a time written by the edit can't happen to equal one written
        // while the pieces were added.
        fx.clock.advance(3600);
        // The three fields hit different starting values: the padded " Zolder " of the Kerk, the
        // category of the Molen that is emptied, and a status that only the Kerk was given. The
        // Slee is left out and must not change.
        QCOMPARE(db.update_items({p.kerk, p.molen},
                                 edit_of({{"status", "Verkocht"}, {"opslaglocatie", "Kelder"}, {"categorie", ""}})),
                 qint64(2));
        QCOMPARE(db.bulk_edit_undo_count(), std::optional<qint64>(2));
        // Shows that the dump notices the edit. Without it the comparison after the undo would
        // also pass if neither the edit nor the undo did anything.
        QVERIFY(dump(db) != before);

        QCOMPARE(db.undo_bulk_edit(), (std::vector<qint64>{p.kerk, p.molen}));
        QCOMPARE(dump(db), before);
        QCOMPARE(filter_texts(db.filter_options()), filters_before);
        // The search finds what it found before.
        ListQuery zolder;
        // The edit had replaced " Zolder " with "Kelder", so finding the Kerk again shows that the
        // search went back along with the columns.
        zolder.search = QStringLiteral("zolder");
        QCOMPARE(db.list_ids(zolder), std::vector<qint64>{p.kerk});
        // An undo uses up the offer. Asking a second time is an error that throws, not a call that
        // quietly does nothing.
        QVERIFY(!db.bulk_edit_undo_count());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.undo_bulk_edit());
    }

    void a_later_change_of_an_edited_piece_ends_the_offer_data()
    {
        // The change text picks the branch in the test, where "add" is what remains after the
        // others; a misspelt text would therefore add a piece instead of failing.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("offered");
        QTest::newRow("a save of an edited piece in the item form ends it") << "save edited" << false;
        QTest::newRow("an import writing an edited piece ends it") << "columns of edited" << false;
        QTest::newRow("a delete of an edited piece ends it") << "delete edited" << false;
        QTest::newRow("another bulk edit takes its place") << "bulk other" << true;
        QTest::newRow("a save of a piece it left alone keeps it") << "save other" << true;
        QTest::newRow("a new piece keeps it") << "add" << true;
    }

    void a_later_change_of_an_edited_piece_ends_the_offer()
    {
        QFETCH(QString, change);
        QFETCH(bool, offered);
        AppFixture fx;
        Database& db = fx.app().db();
        const Pieces p = add_pieces(db);
        // The offer under test covers the Kerk and the Molen. Each ending change touches just one
        // of the two, so one changed piece is enough to end the offer for both.
        db.update_items({p.kerk, p.molen}, edit_of({{"doosnummer", "D9"}}));
        if (change == QLatin1String("save edited")) {
            Item item = named_item(QStringLiteral("Kerk"));
            complete_item(item);
            db.update_item(p.kerk, item);
        } else if (change == QLatin1String("columns of edited")) {
            db.set_item_columns(p.molen, {{QStringLiteral("serie"), QStringLiteral("Dorpsplein")}});
        } else if (change == QLatin1String("delete edited")) {
            db.delete_items({p.molen});
        } else if (change == QLatin1String("bulk other")) {
            db.update_items({p.slee}, edit_of({{"status", "Te koop"}}));
        } else if (change == QLatin1String("save other")) {
            Item item = named_item(QStringLiteral("Slee"));
            complete_item(item);
            db.update_item(p.slee, item);
        } else {
            add_piece(db, QStringLiteral("Kapel"));
        }
        QCOMPARE(db.bulk_edit_undo_count().has_value(), offered);
        // An offer exists in this row either way, so having a value doesn't tell whose it is. A
        // count of 1 instead of 2, and the Slee as the piece put back, show that it belongs to the
        // later edit.
        if (change == QLatin1String("bulk other")) {
            // The offer is the last edit's: the slee alone.
            QCOMPARE(db.bulk_edit_undo_count(), std::optional<qint64>(1));
            QCOMPARE(db.undo_bulk_edit(), std::vector<qint64>{p.slee});
        }
    }

    void the_bar_and_ctrl_z_undo_the_edit_and_keep_the_lists_place_data()
    {
        QTest::addColumn<bool>("by_key");
        QTest::newRow("Ongedaan maken on the bar") << false;
        QTest::newRow("Ctrl+Z") << true;
    }

    // Makes the edit through the windows a user would use, then undoes it by button or key. Both
    // ways must lead to the same database, the same selection and no bar.
    void the_bar_and_ctrl_z_undo_the_edit_and_keep_the_lists_place()
    {
        QFETCH(bool, by_key);
        AppFixture fx;
        FlonkerveldManagerApp& app = fx.app();
        const Pieces p = add_pieces(app.db());
        const QStringList before = dump(app.db());
        show_window(app);
        app.show_collection();
        CollectionScreen* s = collection_screen(app);
        QVERIFY(!s->findChild<QWidget*>("undo_bar"));
        select_rows(s, {0, 1});  // Kerk, Molen
        s->edit_selection();
        auto* window = app.findChild<BulkEditWindow*>("bulk_edit_window");
        window->field("doosnummer")->setText("D9");
        // Queued before save(), which asks its question while it runs.
        fx.dialogs.answer_question(true);
        window->save();
        flush_deletes();

        auto* bar = s->findChild<QWidget*>("undo_bar");
        // Visibility is asked relative to the screen, so the check is about the bar itself and not
        // about whether the window around it is shown.
        QVERIFY(bar && bar->isVisibleTo(s));
        QCOMPARE(bar->findChild<ElidedLabel*>("undo_text")->text(), QStringLiteral("2 stukken gewijzigd"));
        auto* undo = bar->findChild<QPushButton*>("undo_button");
        QCOMPARE(undo->text(), QStringLiteral("Ongedaan maken"));
        QCOMPARE(undo->toolTip(), QStringLiteral("Ongedaan maken (Ctrl+Z)"));
        if (by_key) {
            // The main window is active again once the edit's window has closed.
            app.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&app));
            s->view()->setFocus();
            QTest::keyClick(s->view(), Qt::Key_Z, Qt::ControlModifier);
        } else {
            QTest::mouseClick(undo, Qt::LeftButton);
        }
        flush_deletes();
        QCOMPARE(dump(app.db()), before);
        QVERIFY(!s->findChild<QWidget*>("undo_bar"));
        // The selection is compared by id, so it has to survive the list being filled again after
        // the undo.
        QCOMPARE(s->selected_ids(), (std::vector<qint64>{p.kerk, p.molen}));
        // Nothing is left to undo: Ctrl+Z does nothing more.
        QTest::keyClick(s->view(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(dump(app.db()), before);
    }

    void ctrl_z_takes_back_the_delete_the_dashboard_offers_and_leaves_a_text_field_its_own()
    {
        AppFixture fx;
        FlonkerveldManagerApp& app = fx.app();
        const Pieces p = add_pieces(app.db());
        show_window(app);
        fx.dialogs.answer_question(true);
        app.delete_items_confirm({p.slee});
        // After the delete the app is on the dashboard, and the key goes to the main window itself
        // and not to a particular field.
        QCOMPARE(header_title(app), QStringLiteral("Dashboard"));
        QTest::keyClick(&app, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(app.db().get_item(p.slee));

        // In the search box Ctrl+Z takes back the typing, nothing else.
        fx.dialogs.answer_question(true);
        app.delete_items_confirm({p.slee});
        app.show_collection();
        CollectionScreen* s = collection_screen(app);
        QTest::keyClicks(s->search_var(), "kerk");
        // QLineEdit takes back one run of typing in a single step, so one Ctrl+Z empties the box
        // of all four letters.
        QTest::keyClick(s->search_var(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(s->search_var()->text(), QString());
        // The second delete could still be undone at this point. The Slee staying away shows that
        // the text field kept the key to itself.
        QVERIFY(!app.db().get_item(p.slee));

        // The reports screen offers the last import's undo: Ctrl+Z asks for it.
        ImportUndoEntry added;
        added.item_id = p.kerk;
        added.action = IMPORT_ADDED;
        // The fingerprint is taken from the Kerk as it is now, so the entry describes a piece
        // unchanged since the import.
        added.fingerprint = app.db().item_fingerprint(p.kerk);
        app.db().add_import_undo(added);
        app.show_reports();
        // Drops the calls recorded for the deletes, so the last call can only come from the key
        // press below.
        fx.dialogs.clear();
        QTest::keyClick(&app, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(fx.dialogs.last().kind, QStringLiteral("question"));
        QCOMPARE(fx.dialogs.last().title, QStringLiteral("Import ongedaan maken"));
    }
};

QTEST_MAIN(TestBulkEditUndo)
#include "test_bulk_edit_undo.moc"
