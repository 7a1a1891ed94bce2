// The collection list, offscreen: search, cell rules, the row actions and deleting.
#include <QApplication>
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
#include "support/records.h"
#include "ui/app.h"
#include "ui/collection/collection_screen.h"

using namespace fvm;

namespace {

qint64 add_piece(FlonkerveldManagerApp& app, const QString& naam, const QVariantMap& more = {})
{
    return test::add_piece(app.db(), naam, more);
}

using test::header_title;

CollectionScreen* screen(FlonkerveldManagerApp& app)
{
    return qobject_cast<CollectionScreen*>(app.body());
}

QStringList column(CollectionScreen* s, int c)
{
    QStringList out;
    for (int r = 0; r < s->model()->rowCount(); ++r)
        out << s->model()->index(r, c).data().toString();
    return out;
}

bool shows_empty_text(CollectionScreen* s)
{
    auto* stack = s->findChild<QStackedWidget*>();
    auto* empty = s->findChild<QLabel*>("collection_empty");
    return stack && empty && stack->currentWidget() == empty && empty->text() == "Geen items gevonden.";
}

// Shows the window, so the table has its real geometry for mouse clicks.
void show(FlonkerveldManagerApp& app)
{
    app.resize(1400, 850);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
}

QPoint button_center(CollectionScreen* s, int row, int button)
{
    const QRect cell = s->view()->visualRect(s->model()->index(row, CollectionTableModel::Actie));
    return CollectionActionDelegate::button_rects(cell)[size_t(button)].center();
}

}  // namespace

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
        QVERIFY(!s->view()->isVisibleTo(s));
        QCOMPARE(s->search_var()->placeholderText(),
                 QString("Zoeken op naam, merk, 12NC, serienummer, uitgiftejaar, status of opslag..."));
        QCOMPARE(s->search_var()->height(), 48);
        QVERIFY(s->findChild<QPushButton*>("new_item_button"));
        QCOMPARE(s->findChild<QPushButton*>("new_item_button")->text(), QString("Nieuw item"));
    }

    void headers_and_cells()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_piece(app, "Bakkerij", {{"merk", "Winterhof"}, {"artikelnummer", "12NC-9"}, {"status", "Te koop"},
                                    {"aankoopprijs", 2468.5}, {"verzekeringswaarde", 8765432.987}});
        add_piece(app, "Aardbeienkraam", {{"merk", ""}, {"artikelnummer", ""}, {"status", ""}});
        QSqlQuery q(app.db().conn());
        QVERIFY(q.exec("INSERT INTO items (naam, merk, artikelnummer, status, aankoopprijs, verzekeringswaarde) "
                       "VALUES ('Oud stuk', NULL, NULL, NULL, NULL, NULL)"));
        app.show_collection();
        CollectionScreen* s = screen(app);
        QStringList headers;
        for (int c = 0; c < s->model()->columnCount(); ++c)
            headers << s->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Naam", "Merk", "12NC", "Status", "Aankoop", "Verzekering", "Actie"}));
        QCOMPARE(column(s, 0), (QStringList{"Aardbeienkraam", "Bakkerij", "Oud stuk"}));
        QCOMPARE(column(s, 1), (QStringList{"-", "Winterhof", "-"}));
        QCOMPARE(column(s, 2), (QStringList{"-", "12NC-9", "-"}));
        QCOMPARE(column(s, 3), (QStringList{"-", "Te koop", "-"}));
        QCOMPARE(column(s, 4), (QStringList{"€ 0.00", "€ 2468.50", "€ 0.00"}));
        QCOMPARE(column(s, 5), (QStringList{"€ 0.00", "€ 8765432.99", "€ 0.00"}));
        QVERIFY(s->view()->isVisibleTo(s));
    }

    void search_refreshes_on_every_key_release_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("substring in the name, any case") << "MOL" << QStringList{"Molen", "Watermolen"};
        QTest::newRow("brand") << "winterhof" << QStringList{"Kerk"};
        QTest::newRow("only spaces lists everything") << "   " << QStringList{"Kerk", "Molen", "Watermolen"};
        QTest::newRow("no match") << "zzz" << QStringList{};
        QTest::newRow("quote and comment") << "'--" << QStringList{};
    }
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
        QCoreApplication::processEvents();
        QCOMPARE(column(s, 0), names);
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
        for (Qt::Key key : {Qt::Key_Left, Qt::Key_Shift, Qt::Key_Down}) {
            QTest::keyClick(s->search_var(), key);
            QCoreApplication::processEvents();
            QCOMPARE(s->refresh_count(), ++count);
            QCOMPARE(s->model()->rowCount(), 2);
        }
        // Five keys before the loop turns: one refresh, on the text as it stands.
        QTest::keyClicks(s->search_var(), "molen");
        QCOMPARE(s->refresh_count(), count);
        QCoreApplication::processEvents();
        QCOMPARE(s->refresh_count(), count + 1);
        QCOMPARE(column(s, 0), QStringList{"Molen"});
        // The app's own operation refreshes the open screen at once.
        s->search_var()->setText("kerk");
        app.refresh_collection_list();
        QCOMPARE(column(s, 0), QStringList{"Kerk"});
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
        QVERIFY(screen(app)->search_var()->text().isEmpty());
        QCOMPARE(screen(app)->model()->rowCount(), 2);
        test::flush_deletes();
    }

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
        QTest::newRow("Nieuw item button") << "new" << "Nieuw item";
    }
    void row_actions()
    {
        QFETCH(QString, how);
        QFETCH(QString, title);
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_piece(app, "Kerk");
        add_piece(app, "Molen");
        show(app);
        app.show_collection();
        QCoreApplication::processEvents();
        CollectionScreen* s = screen(app);
        QWidget* viewport = s->view()->viewport();
        if (how.startsWith("click")) {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, button_center(s, 1, how.back().digitValue()));
        } else if (how == "double") {
            const QPoint at = s->view()->visualRect(s->model()->index(1, 0)).center();
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        } else if (how == "enter") {
            s->view()->setFocus();
            s->view()->setCurrentIndex(s->model()->index(1, 2));
            QTest::keyClick(s->view(), Qt::Key_Return);
        } else if (how == "keys bewerk") {
            s->view()->setFocus();
            s->view()->setCurrentIndex(s->model()->index(1, CollectionTableModel::Verzekering));
            QTest::keyClick(s->view(), Qt::Key_Right);  // into the Actie cell: Details
            QTest::keyClick(s->view(), Qt::Key_Right);  // Bewerk
            QTest::keyClick(s->view(), Qt::Key_Space);
        } else if (how.startsWith("menu")) {
            const QPoint at = s->view()->visualRect(s->model()->index(1, 0)).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
            QCoreApplication::sendEvent(viewport, &event);
            auto* menu = s->view()->findChild<QMenu*>("collection_context_menu");
            QVERIFY(menu);
            QStringList texts;
            for (QAction* a : menu->actions())
                texts << a->text();
            QCOMPARE(texts, (QStringList{"Details", "Bewerk", "Verwijder"}));
            menu->actions().at(how.back().digitValue())->trigger();
            menu->close();
        } else if (how == "new") {
            s->findChild<QPushButton*>("new_item_button")->click();
        }
        QCOMPARE(header_title(app), title);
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
    void delete_asks_then_shows_the_dashboard()
    {
        QFETCH(QString, how);
        QFETCH(bool, yes);
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        add_piece(app, "Kerk");
        const qint64 id = add_piece(app, "Molen 'De Hoop'");
        app.db().add_repair(RepairData{{"item_id", id}, {"datum", "01-01-2025"}, {"probleem", ""},
                                       {"oplossing", ""}, {"kosten", 0.0}, {"foto_voor", ""}, {"foto_na", ""},
                                       {"uitvoerder", ""}, {"notities", ""}});
        show(app);
        app.show_collection();
        QCoreApplication::processEvents();
        CollectionScreen* s = screen(app);
        const int refreshes = s->refresh_count();
        f.dialogs.answer_question(yes);
        if (how == "click") {
            QTest::mouseClick(s->view()->viewport(), Qt::LeftButton, {}, button_center(s, 1, 2));
        } else if (how == "key") {
            s->view()->setFocus();
            s->view()->setCurrentIndex(s->model()->index(1, 0));
            QTest::keyClick(s->view(), Qt::Key_Delete);
        } else if (how == "actie keys") {
            s->view()->setFocus();
            s->view()->setCurrentIndex(s->model()->index(1, CollectionTableModel::Actie));
            QTest::keyClick(s->view(), Qt::Key_Right);
            QTest::keyClick(s->view(), Qt::Key_Right);
            QTest::keyClick(s->view(), Qt::Key_Right);  // stays on Verwijder
            QTest::keyClick(s->view(), Qt::Key_Return);
        } else {
            const QPoint at = s->view()->visualRect(s->model()->index(1, 3)).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, s->view()->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(s->view()->viewport(), &event);
            auto* menu = s->view()->findChild<QMenu*>("collection_context_menu");
            QVERIFY(menu);
            menu->actions().at(2)->trigger();
            menu->close();
        }
        const auto questions = f.dialogs.calls("question");
        QCOMPARE(questions.size(), 1);
        QCOMPARE(questions[0].title, QString("Verwijderen"));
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
            QCOMPARE(s->refresh_count(), refreshes);
            QCOMPARE(column(s, 0), (QStringList{"Kerk", "Molen 'De Hoop'"}));
        }
        test::flush_deletes();
    }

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
        QVERIFY(q.exec("CREATE TRIGGER keep_items BEFORE DELETE ON items BEGIN SELECT RAISE(ABORT, 'vergrendeld'); END"));
        app.show_collection();
        f.dialogs.answer_question(true);
        app.delete_item_confirm(id);
        const auto errors = f.dialogs.calls("error");
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].title, QString("Verwijderen"));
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
        show(app);
        app.show_collection();
        QCoreApplication::processEvents();
        CollectionScreen* s = screen(app);
        app.db().delete_item(id);  // gone behind the list's back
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
        QVERIFY(q.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                       "INSERT INTO items (naam) SELECT printf('Stuk %05d', i) FROM n"));
        show(app);
        app.show_collection();
        QCoreApplication::processEvents();
        CollectionScreen* s = screen(app);
        QCOMPARE(s->model()->rowCount(), 3000);
        QVERIFY(s->view()->verticalScrollBar()->maximum() > 0);
        s->view()->scrollToBottom();
        QCoreApplication::processEvents();
        const QModelIndex last = s->view()->indexAt(QPoint(10, s->view()->viewport()->height() - 5));
        QCOMPARE(last.data().toString(), QString("Stuk 03000"));
        test::flush_deletes();
    }
};

QTEST_MAIN(TestCollection)
#include "test_collection.moc"
