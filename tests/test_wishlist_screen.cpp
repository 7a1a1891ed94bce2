// The wishlist offscreen: the list with its search, filters and sorts, the
// wish form with its checks and the warning for what the collection holds,
// deleting and undoing it, "Gekocht", and the series with their ways to the
// collection list and the wishlist.
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include "support/model_check.h"
#include "support/app_fixture.h"
#include "support/collection.h"
#include "support/images.h"
#include "support/records.h"
#include "ui/app.h"
#include "ui/collection/collection_screen.h"
#include "ui/collection/item_form_screen.h"
#include "ui/wishlist/series_panel.h"
#include "ui/wishlist/wish_form_screen.h"
#include "ui/wishlist/wishlist_screen.h"

using namespace fvm;
using test::header_title;

namespace {

// Stores a wish directly in the database and gives its id. The tests call it before they open the
// wishlist, so the screen loads with the wish in it.
qint64 add_wish(FlonkerveldManagerApp& app, const QString& naam, const QString& serie = {},
                const QString& prioriteit = PRIORITY_NORMAL, double max_prijs = 0, const QString& code = {})
{
    Wish w;
    w.naam = naam;
    w.serie = serie;
    w.prioriteit = prioriteit;
    w.max_prijs = max_prijs;
    w.artikelnummer = code;
    return app.db().add_wish(w);
}

// The wishlist when it is the screen now shown, otherwise null. Each call also checks the models
// of both tabs, so fetching the screen again after a step tests them in their new state. Fetch it
// anew after a change of screen, as the old pointer may be dead.
WishlistScreen* wishlist(FlonkerveldManagerApp& app)
{
    auto* screen = qobject_cast<WishlistScreen*>(app.body());
    if (screen) {
        test::check_model(screen->model());
        test::check_model(screen->series_panel()->model());
    }
    return screen;
}

// Null when another screen is shown, which lets a test compare the result with an earlier pointer
// to see that the form stayed.
WishFormScreen* wish_form(FlonkerveldManagerApp& app)
{
    return qobject_cast<WishFormScreen*>(app.body());
}

// The texts of one column from top to bottom as the model now orders them, so one comparison
// checks the filter and the sort together.
QStringList column(WishlistScreen* s, int c)
{
    QStringList texts;
    for (int r = 0; r < s->model()->rowCount(); ++r)
        texts << s->model()->index(r, c).data().toString();
    return texts;
}

QStringList items(QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// The buttons of a row are areas the delegate lays out, not widgets, so the click goes to the
// viewport at the centre of the right area. The action's number is the index in rects(). The
// table's tab must be in front, and pending deletes are carried out afterwards because an action
// may replace the screen.
void click_button(WishlistScreen* s, int row, WishAction action)
{
    QTableView* view = s->view();
    const QRect cell = view->visualRect(s->model()->index(row, WishTableModel::Actie));
    const auto* delegate = static_cast<WishRowDelegate*>(view->itemDelegate());
    const QPoint at = delegate->buttons().rects(cell)[size_t(action)].center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    test::flush_deletes();
}

// Selecting everything first makes the typing replace the old text. An empty text sends no keys,
// so the field then keeps what it had. A failed QVERIFY2 leaves only this helper, not the test
// that called it.
void type_into(WishFormScreen* form, const QString& key, const QString& text)
{
    auto* entry = qobject_cast<QLineEdit*>(form->field_input(key));
    QVERIFY2(entry, qPrintable(key));
    entry->selectAll();
    QTest::keyClicks(entry, text);
}

// A save that succeeds leaves the form, and the flush then carries out its pending delete. Callers
// use the form again only after a save that was held back.
void save(WishFormScreen* form)
{
    QTest::mouseClick(form->save_button(), Qt::LeftButton);
    test::flush_deletes();
}

}  // namespace

class TestWishlistScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void list_searches_filters_and_sorts()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        // The window is shown and made active because the search below is typed with the keyboard
        // and needs the focus.
        app.show();
        app.activateWindow();
        add_wish(app, "Molen", "Winterdorp", PRIORITY_NORMAL, 40, "100");
        add_wish(app, "Huis 10", "Winterdorp", PRIORITY_HIGH, 12.5, "9");
        add_wish(app, "Kerk", "", PRIORITY_LOW);
        app.show_wishlist();
        WishlistScreen* s = wishlist(app);
        QVERIFY(s);
        QCOMPARE(header_title(app), QString("Verlanglijst"));
        QCOMPARE(s->tabs()->tabText(0), QString("Wensen"));
        QCOMPARE(s->tabs()->tabText(1), QString("Series"));
        QStringList headers;
        for (int c = 0; c < WishTableModel::ColumnCount; ++c)
            headers << s->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Naam", "Serie", "12NC", "Jaar", "Prioriteit", "Max. prijs", "Actie"}));
        // The list opens sorted by name, not in the order of adding. A max_prijs of 0 shows as
        // "-".
        QCOMPARE(column(s, WishTableModel::Naam), (QStringList{"Huis 10", "Kerk", "Molen"}));
        QCOMPARE(column(s, WishTableModel::MaxPrijs), (QStringList{"€ 12.50", "-", "€ 40.00"}));
        QCOMPARE(s->count_label()->text(), QString("3 van 3 wensen"));
        // The wish without a series is counted under "Onbekend", and the counts stand in the item
        // texts themselves.
        QCOMPARE(items(s->series_filter()), (QStringList{"Alle", "Onbekend (1)", "Winterdorp (2)"}));
        QCOMPARE(items(s->priority_filter()), (QStringList{"Alle", "Hoog (1)", "Normaal (1)", "Laag (1)"}));

        // A click on a header sorts by it, again the other way round.
        const int prioriteit = s->view()->horizontalHeader()->sectionViewportPosition(WishTableModel::Prioriteit) + 5;
        // The click lands 5 pixels inside the column's header, away from the middle but within the
        // section, in the coordinates of the header's viewport.
        QTest::mouseClick(s->view()->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(prioriteit, 5));
        // Priorities sort by weight: Hoog, Normaal, Laag. By alphabet Laag would come before
        // Normaal, and Kerk would stand before Molen.
        QCOMPARE(column(s, WishTableModel::Naam), (QStringList{"Huis 10", "Molen", "Kerk"}));
        QTest::mouseClick(s->view()->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(prioriteit, 5));
        QCOMPARE(column(s, WishTableModel::Naam), (QStringList{"Kerk", "Molen", "Huis 10"}));

        // Index 2 is "Winterdorp (2)", so from here Kerk is filtered out whatever the search says.
        s->series_filter()->setCurrentIndex(2);
        s->search_box()->setFocus();
        QTest::keyClicks(s->search_box(), "mol");
        // QTRY_COMPARE looks again until the list has followed the typing, so the test doesn't
        // depend on when the search is applied.
        QTRY_COMPARE(column(s, WishTableModel::Naam), QStringList{"Molen"});
        QCOMPARE(s->count_label()->text(), QString("1 van 3 wensen"));
        QTest::keyClick(s->search_box(), Qt::Key_Escape);
        // Escape clears only the search. The series filter still hides Kerk, and the reversed
        // priority sort still puts Molen, Normaal, before Huis 10, Hoog.
        QTRY_COMPARE(column(s, WishTableModel::Naam), (QStringList{"Molen", "Huis 10"}));
        QTest::keyClicks(s->search_box(), "zzz");
        // When nothing matches, the stack shows the label in place of the table. The text differs
        // from that of a wishlist without any wishes.
        QTRY_VERIFY(s->findChild<QStackedWidget*>("wish_stack")->currentWidget() == s->findChild<QLabel*>("wish_empty"));
        QCOMPARE(s->findChild<QLabel*>("wish_empty")->text(), QString("Geen wensen gevonden."));
    }

    void empty_wishlist_says_how_to_begin()
    {
        test::AppFixture f;
        f.app().show_wishlist();
        auto* empty = wishlist(f.app())->findChild<QLabel*>("wish_empty");
        QCOMPARE(empty->text(), QString("Nog geen wensen. Voeg met \"Nieuwe wens\" een stuk toe dat u zoekt."));
        QCOMPARE(wishlist(f.app())->count_label()->text(), QString("0 van 0 wensen"));
    }

    // Each row runs the test below once with a fresh fixture. In both rows one field is good and
    // the other bad, so the warning can only be about the bad one.
    void wish_form_checks_what_is_typed_data()
    {
        QTest::addColumn<QString>("naam");
        QTest::addColumn<QString>("max_prijs");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("a name of blanks is no name")
            << "   " << "10" << "Naam ontbreekt" << "Vul minimaal een naam of omschrijving in.";
        QTest::newRow("a price that is no amount")
            << "Molen" << "twaalf euro" << "Ongeldig bedrag" << "Max. prijs: 'twaalf euro' is geen bedrag.";
    }
    void wish_form_checks_what_is_typed()
    {
        QFETCH(QString, naam);
        QFETCH(QString, max_prijs);
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        app.show_wish_form();
        WishFormScreen* form = wish_form(app);
        type_into(form, "naam", naam);
        type_into(form, "max_prijs", max_prijs);
        save(form);
        // A refused save must do three things: warn with the right title and text, store nothing,
        // and leave the same form object on the screen.
        QCOMPARE(f.dialogs.last().kind, QString("warning"));
        QTEST(f.dialogs.last().title, "title");
        QTEST(f.dialogs.last().text, "text");
        QVERIFY(app.db().list_wishes().empty());
        QCOMPARE(wish_form(app), form);  // the form stays, with what was typed
    }

    void new_wish_is_saved_with_its_picture()
    {
        test::AppFixture f;
        f.create_folders();
        FlonkerveldManagerApp& app = f.app();
        // The picture lies outside the photos folder and has its extension in capitals, so the
        // checks at the end can tell a copy with a new name from a mere link to the file.
        const QString chosen = f.root() + "/IMG_01.JPG";
        test::write_image(chosen, test::two_tone_image(40, 30), "JPEG");
        app.show_wish_form();
        QCOMPARE(header_title(app), QString("Nieuwe wens"));
        WishFormScreen* form = wish_form(app);
        type_into(form, "naam", "  Molen (oud) ");
        type_into(form, "serie", "Winterdorp");
        // The amount is set in one go, with its euro sign. The point separates thousands and the
        // comma decimals, so "€ 1.250,50" is stored as 1250.5.
        qobject_cast<QLineEdit*>(form->field_input("max_prijs"))->setText("€ 1.250,50");
        form->set_field_text("prioriteit", "hoog");
        // The answer is set before the click, because the file dialog asks for it while the click
        // is being handled.
        f.dialogs.choose_file(chosen);
        QTest::mouseClick(form->findChild<QPushButton*>("wish_choose_photo"), Qt::LeftButton);
        QVERIFY(form->has_unsaved_changes());
        save(form);
        QCOMPARE(f.dialogs.last().title, QString("Opgeslagen"));
        QCOMPARE(header_title(app), QString("Verlanglijst"));
        const std::vector<Wish> wishes = app.db().list_wishes();
        QCOMPARE(wishes.size(), size_t(1));
        QCOMPARE(wishes.front().naam, QString("Molen (oud)"));
        QCOMPARE(wishes.front().max_prijs, 1250.5);
        QCOMPARE(wishes.front().prioriteit, QString("Hoog"));
        // The stored name is made from the trimmed name, "Molen (oud)" giving "Molen_oud", then
        // "wens" and the clock's time, with the extension in small letters. The bytes must equal
        // those of the chosen file, so the picture is not encoded again.
        QCOMPARE(wishes.front().foto, f.paths().photos_dir + "/Molen_oud_wens_20251215_101530.jpg");
        QCOMPARE(test::read_file(wishes.front().foto), test::read_file(chosen));
    }

    // A 12NC that is filled in decides alone: the first row matches despite another name, the last
    // doesn't despite the same name and series. Name and series count only when the 12NC is empty,
    // and then both must agree.
    void wish_for_what_the_collection_holds_is_saved_only_when_asked_twice_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("naam");
        QTest::addColumn<QString>("serie");
        QTest::addColumn<QString>("matched");  // empty: no match
        QTest::newRow("the same 12NC, blanks and case aside") << " 12nc-7 " << "Iets anders" << "" << "Molen";
        QTest::newRow("the same name and series without a 12NC") << "" << "molen" << "WINTERDORP " << "Molen";
        QTest::newRow("the same name in another series") << "" << "Molen" << "Alpendorp" << "";
        QTest::newRow("another 12NC beside the same name and series") << "999" << "Molen" << "Winterdorp" << "";
    }
    void wish_for_what_the_collection_holds_is_saved_only_when_asked_twice()
    {
        QFETCH(QString, code);
        QFETCH(QString, naam);
        QFETCH(QString, serie);
        QFETCH(QString, matched);
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        test::add_piece(app.db(), "Molen", {{"artikelnummer", "12NC-7"}, {"serie", "Winterdorp"}});
        // Its 12NC begins with the "999" typed in the last row, so a comparison of only the first
        // characters would wrongly find a match there.
        test::add_piece(app.db(), "Kerk", {{"artikelnummer", "999-1"}, {"serie", "Winterdorp"}});
        app.show_wish_form();
        WishFormScreen* form = wish_form(app);
        type_into(form, "artikelnummer", code);
        type_into(form, "naam", naam);
        type_into(form, "serie", serie);
        save(form);
        // Without a match the first press saves, and there is no warning to follow further.
        if (matched.isEmpty()) {
            QCOMPARE(app.db().list_wishes().size(), size_t(1));
            return;
        }
        QVERIFY(app.db().list_wishes().empty());
        // The window isn't shown in this test, so isVisible() would be false for each widget.
        // isVisibleTo(form) asks whether the label would show if the form did.
        QVERIFY(form->match_label()->isVisibleTo(form));
        QCOMPARE(form->match_label()->text(), QString("Dit stuk staat al in uw collectie: '%1'.").arg(matched));
        QCOMPARE(form->save_button()->text(), QString("Toch opslaan"));
        // Another name is another question.
        type_into(form, "naam", naam + "s");
        QVERIFY(!form->match_label()->isVisibleTo(form));
        QCOMPARE(form->save_button()->text(), QString("Opslaan"));
        // Typing the old name back doesn't bring back the earlier consent: the next save only
        // warns again, and the one after it stores the wish. The name is changed in the 12NC row
        // too, where the match itself doesn't depend on it.
        type_into(form, "naam", naam);
        save(form);
        QVERIFY(app.db().list_wishes().empty());
        save(form);
        QCOMPARE(app.db().list_wishes().size(), size_t(1));
        QCOMPARE(header_title(app), QString("Verlanglijst"));
    }

    void edited_wish_keeps_its_picture_and_times()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        Wish w;
        w.naam = "Molen";
        w.max_prijs = 10;
        w.foto = f.paths().photos_dir + "/weg.jpg";  // gone from the disk, still the wish's
        const qint64 id = app.db().add_wish(w);
        // A minute passes between adding and editing, so updated_at must become 10:16:30 while
        // created_at stays at 10:15:30.
        f.clock.advance(60);
        app.show_wish_form(id);
        QCOMPARE(header_title(app), QString("Wens bewerken"));
        WishFormScreen* form = wish_form(app);
        // The form writes the price with a decimal point, and saving must read that "10.0" back as
        // 10, not as 100. Filling the fields from the stored wish must not count as a change.
        QCOMPARE(form->field_text("max_prijs"), QString("10.0"));
        QVERIFY(!form->has_unsaved_changes());
        type_into(form, "categorie", "Molens");
        save(form);
        const Wish stored = *app.db().get_wish(id);
        QCOMPARE(stored.categorie, QString("Molens"));
        QCOMPARE(stored.max_prijs, 10.0);
        // Saving must not drop the path because the file is missing, nor because the user touched
        // only another field.
        QCOMPARE(stored.foto, w.foto);
        QCOMPARE(stored.updated_at, QString("2025-12-15 10:16:30"));
        QCOMPARE(stored.created_at, QString("2025-12-15 10:15:30"));
    }

    void a_deleted_wish_can_be_put_back()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        app.show();
        add_wish(app, "Kerk");
        add_wish(app, "Molen", "Winterdorp");
        app.show_wishlist();
        WishlistScreen* s = wishlist(app);
        // "Nee" keeps it.
        f.dialogs.answer_question(false);
        // Row 1 is Molen, as Kerk sorts before it. The answer was set beforehand, since the
        // question is asked during the click.
        click_button(s, 1, WishAction::Verwijder);
        QCOMPARE(f.dialogs.last().text, QString("Weet je zeker dat je 'Molen' wilt verwijderen?"));
        // No is the default, so pressing Enter without reading deletes nothing.
        QCOMPARE(f.dialogs.last().default_answer, Dialogs::Answer::No);
        QCOMPARE(column(s, WishTableModel::Naam), (QStringList{"Kerk", "Molen"}));
        QVERIFY(!s->findChild<QWidget*>("undo_bar"));

        // The series tab is opened before the wish is deleted, so the later count of 0 shows that
        // a list already looked at is refreshed, and not just filled for the first time.
        s->show_series_tab();
        QCOMPARE(s->series_panel()->model()->rowCount(), 1);
        // The table must be in front again, or the row's button could not be clicked.
        s->tabs()->setCurrentIndex(0);
        f.dialogs.answer_question(true);
        click_button(s, 1, WishAction::Verwijder);
        QCOMPARE(column(s, WishTableModel::Naam), QStringList{"Kerk"});
        // Winterdorp goes from the filter together with its last wish.
        QCOMPARE(items(s->series_filter()), (QStringList{"Alle", "Onbekend (1)"}));
        // The series of the other tab follow.
        s->show_series_tab();
        QCOMPARE(s->series_panel()->model()->rowCount(), 0);
        s->tabs()->setCurrentIndex(0);
        QCOMPARE(s->findChild<QLabel*>("undo_text")->text(), QString("'Molen' verwijderd"));
        // Undoing restores the row and takes the bar away, so the same delete can't be undone
        // twice from it.
        QTest::mouseClick(s->findChild<QPushButton*>("undo_button"), Qt::LeftButton);
        test::flush_deletes();
        QCOMPARE(column(s, WishTableModel::Naam), (QStringList{"Kerk", "Molen"}));
        QVERIFY(!s->findChild<QWidget*>("undo_bar"));
    }

    void the_keys_and_the_menu_reach_every_action()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        app.show();
        const qint64 id = add_wish(app, "Molen");
        app.show_wishlist();
        WishlistScreen* s = wishlist(app);
        s->view()->setFocus();
        s->view()->setCurrentIndex(s->model()->index(0, WishTableModel::Naam));
        // Return opens the current row for editing and replaces the screen, so s must be fetched
        // again before it is used below.
        QTest::keyClick(s->view(), Qt::Key_Return);
        test::flush_deletes();
        QCOMPARE(header_title(app), QString("Wens bewerken"));

        app.show_wishlist();
        s = wishlist(app);
        s->view()->setCurrentIndex(s->model()->index(0, WishTableModel::Naam));
        // A menu asked for from the keyboard carries no useful mouse position, so it has to act on
        // the current row, which is set just above.
        QContextMenuEvent menu_key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QCoreApplication::sendEvent(s->view(), &menu_key);
        // The menu is found as a child right after sendEvent returns, which works only because
        // opening it doesn't block. A menu run with exec() would halt the test here.
        auto* menu = s->view()->findChild<QMenu*>("wish_context_menu");
        QVERIFY(menu);
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << a->text();
        QCOMPARE(texts, (QStringList{"Bewerk", "Gekocht", "Verwijder"}));
        // Action 1 is "Gekocht", as the list of texts has just shown, and it must lead to the item
        // form.
        menu->actions().at(1)->trigger();
        test::flush_deletes();
        QVERIFY(qobject_cast<ItemFormScreen*>(app.body()));

        app.show_wishlist();
        s = wishlist(app);
        s->view()->setFocus();
        s->view()->setCurrentIndex(s->model()->index(0, WishTableModel::Naam));
        // With "no" as the answer the wish stays; the title of the dialog shows that the Delete
        // key did ask.
        f.dialogs.answer_question(false);
        QTest::keyClick(s->view(), Qt::Key_Delete);
        QCOMPARE(f.dialogs.last().title, QString("Verwijderen"));
        QVERIFY(app.db().get_wish(id));
    }

    void bought_wish_fills_the_item_form()
    {
        test::AppFixture f;
        f.create_folders();
        FlonkerveldManagerApp& app = f.app();
        app.show();
        // The picture is already in the photos folder, as it would be for a wish saved with the
        // form. That matters for the count of files at the end.
        const QString picture = f.paths().photos_dir + "/Molen_wens_20251201_090000.png";
        test::write_png(picture);
        Wish w;
        w.naam = "Molen";
        w.merk = "Winterhof";
        w.serie = "Winterdorp";
        w.artikelnummer = "12NC-7";
        w.uitgiftejaar = "1998";
        w.categorie = "Molens";
        w.opmerkingen = "Met draaiende wieken";
        w.max_prijs = 45;
        w.foto = picture;
        const qint64 id = app.db().add_wish(w);
        add_wish(app, "Kerk");
        app.show_wishlist();
        // Kerk sorts first, so Molen stands in row 1.
        click_button(wishlist(app), 1, WishAction::Gekocht);
        auto* form = qobject_cast<ItemFormScreen*>(app.body());
        QVERIFY(form);
        QCOMPARE(header_title(app), QString("Nieuw item"));
        // The date of purchase is filled with the clock's today, but the price stays empty: the 45
        // of max_prijs is what the buyer would pay at most, not what was paid.
        for (const auto& [key, text] : {std::pair{"naam", "Molen"}, std::pair{"merk", "Winterhof"},
                                        std::pair{"serie", "Winterdorp"}, std::pair{"artikelnummer", "12NC-7"},
                                        std::pair{"uitgiftejaar", "1998"}, std::pair{"categorie", "Molens"},
                                        std::pair{"aankoopdatum", "15-12-2025"}, std::pair{"aankoopprijs", ""},
                                        std::pair{"status", "In collectie"}})
            QCOMPARE(form->field_text(QString::fromLatin1(key)), QString::fromLatin1(text));
        QCOMPARE(form->notes_box()->toPlainText(), QString("Met draaiende wieken"));
        QCOMPARE(form->selected_photo_paths().front(), picture);

        // Leaving the form keeps the wish.
        QVERIFY(!form->has_unsaved_changes());
        app.show_wishlist();
        QVERIFY(app.db().get_wish(id));

        // Opens the form by the wish's id, the same form that the row's button led to, and this
        // time saves it.
        app.show_bought_wish_form(id);
        form = qobject_cast<ItemFormScreen*>(app.body());
        qobject_cast<QLineEdit*>(form->field_input("aankoopprijs"))->setText("42,50");
        form->save_item();
        test::flush_deletes();
        QCOMPARE(f.dialogs.last().title, QString("Opgeslagen"));
        // Saving the piece also removes the wish, so it can't be bought a second time. Kerk's wish
        // is not involved.
        QVERIFY(!app.db().get_wish(id));
        const Rows pieces = app.db().search_items();
        QCOMPARE(pieces.size(), size_t(1));
        QCOMPARE(row_text(pieces.front(), "naam"), QString("Molen"));
        QCOMPARE(row_amount(pieces.front(), "aankoopprijs"), 42.5);
        // The wish's own picture becomes the piece's, not a second copy.
        QCOMPARE(row_text(pieces.front(), "hoofdfoto"), picture);
        QCOMPARE(QDir(f.paths().photos_dir).entryList(QDir::Files).size(), 1);
    }

    void bought_wish_that_is_gone_adds_no_piece()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        const qint64 id = add_wish(app, "Molen");
        app.show_bought_wish_form(id);
        auto* form = qobject_cast<ItemFormScreen*>(app.body());
        // The wish disappears while its form is open, so the form holds an id that no longer
        // exists when it saves.
        app.db().delete_wishes({id});
        form->save_item();
        QCOMPARE(f.dialogs.last().title, QString("Opslaan mislukt"));
        QVERIFY(f.dialogs.last().text.endsWith("Deze wens bestaat niet meer."));
        // The save must fail as a whole: no piece may be left behind when the wish can't be
        // removed. The form stays open with what was filled in.
        QCOMPARE(app.db().count_items(), 0);
        QCOMPARE(qobject_cast<ItemFormScreen*>(app.body()), form);
    }

    void series_lead_to_their_pieces_and_wishes()
    {
        test::AppFixture f;
        FlonkerveldManagerApp& app = f.app();
        app.show();
        // Three pieces of 100 give the insured value of 300. The sold one added next must not
        // count as owned.
        for (const char* naam : {"Molen", "Kerk", "Smidse"})
            test::add_piece(app.db(), naam, {{"serie", "Winterdorp"}, {"verzekeringswaarde", 100.0}});
        test::add_piece(app.db(), "Verkocht huis", {{"serie", "Winterdorp"}, {"status", "Verkocht"}});
        test::add_piece(app.db(), "Los stuk");
        add_wish(app, "Bakker", "Winterdorp", PRIORITY_HIGH, 30);
        add_wish(app, "Slee", "Alpendorp", PRIORITY_NORMAL, 12.5);
        app.show_wishlist();
        wishlist(app)->show_series_tab();
        SeriesPanel* panel = wishlist(app)->series_panel();
        QStringList rows;
        for (int r = 0; r < panel->model()->rowCount(); ++r)
            rows << panel->model()->index(r, 0).data(Qt::AccessibleTextRole).toString();
        // Complete is owned divided by owned plus wanted: Winterdorp has 3 / (3 + 1) = 75%,
        // Alpendorp 0 / (0 + 1) = 0%. The rows are read through their accessible text, which holds
        // in one string what a row has to tell.
        QCOMPARE(rows, (QStringList{"Alpendorp: 0 in bezit, 1 gezocht, 0% compleet. Verzekerd € 0,00 · Gezocht tot € 12,50",
                                    "Winterdorp: 3 in bezit, 1 gezocht, 75% compleet. Verzekerd € 300,00 · Gezocht tot "
                                    "€ 30,00"}));
        QCOMPARE(panel->without_series_label()->text(), QString("Zonder serie: 1 in bezit, 0 gezocht"));

        // Finds a button drawn in a series row, as click_button does for wishes. The margins of 3,
        // -8 and -4 must match those the delegate uses, or the click misses. It takes panel by
        // reference, so it follows the new panel assigned further down.
        const auto click = [&](int row, SeriesAction action) {
            SeriesListView* view = panel->view();
            const QRect frame = view->visualRect(panel->model()->index(row, 0));
            const auto* delegate = static_cast<SeriesRowDelegate*>(view->itemDelegate());
            const QPoint at = delegate->buttons().rects(frame.adjusted(0, 3, -8, -4))[size_t(action)].center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            test::flush_deletes();
        };
        // A series without pieces has no way to the collection.
        click(0, SeriesAction::Collectie);
        QCOMPARE(header_title(app), QString("Verlanglijst"));
        click(1, SeriesAction::Collectie);
        QCOMPARE(header_title(app), QString("Collectie"));
        CollectionScreen* collection = test::collection_screen(app);
        // The collection's filter counts the sold piece too, so it says 4 where the series tab
        // says 3 owned. Of the 5 pieces only "Los stuk" falls outside.
        QCOMPARE(collection->filter_box(FilterField::Serie)->currentText(), QString("Winterdorp (4)"));
        QTRY_COMPARE(collection->count_label()->text(), QString("4 van 5 stukken"));

        app.show_wishlist();
        wishlist(app)->show_series_tab();
        // The collection screen has taken the old wishlist's place, so its panel can no longer be
        // used.
        panel = wishlist(app)->series_panel();
        click(0, SeriesAction::Wensen);
        WishlistScreen* s = wishlist(app);
        // The way to the wishes stays on the same screen: it brings the first tab to the front and
        // sets the series filter, which leaves only Slee.
        QCOMPARE(s->tabs()->currentIndex(), 0);
        QCOMPARE(s->series_filter()->currentText(), QString("Alpendorp (1)"));
        QCOMPARE(column(s, WishTableModel::Naam), QStringList{"Slee"});
    }
};

// Makes the main function with the application object that widgets need. The moc include below it
// is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestWishlistScreen)
#include "test_wishlist_screen.moc"
