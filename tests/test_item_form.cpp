/*
 * Drives the item form as a user would: opening it empty or on a stored record, typing, choosing
 * photos, saving and leaving. The tests queue answers for the fixture's dialogs before the click
 * that asks for them, then check the recorded dialog calls, the database row and the files in the
 * photos folder. Two rules run through them: nothing is copied or stored before a save passes its
 * checks, and a failed save leaves the same form open with its input. Since screens are deleted
 * later, flush_deletes comes before a check that a form is gone or still the same one.
 */
#include <limits>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QSqlQuery>
#include <QTest>

#include "core/media/photo_storage.h"
#include "core/media/photo_copy_journal.h"
#include "support/app_fixture.h"
#include "support/records.h"
#include "support/images.h"
#include "ui/app.h"
#include "ui/collection/field_suggestions.h"
#include "ui/collection/item_form_screen.h"
#include "ui/widgets.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// The fixed part of the message for a failed save. The cause follows it, so tests compare the
// start with this text and look for the cause separately.
const QString kFailurePrefix = QStringLiteral(
    "Het item kon niet worden opgeslagen.\n\nControleer of de programmamap beschrijfbaar is en of de foto nog "
    "beschikbaar is.\n\nFoutmelding:\n");

// Types into a field as a user does: empty it, then key by key.
void type_into(ItemFormScreen* form, const QString& key, const QString& text)
{
    // The input is either a plain line edit or an editable combo box. For a combo box the keys go
    // to the line edit inside it.
    QWidget* input = form->field_input(key);
    QVERIFY2(input, qPrintable(key));
    QLineEdit* line = qobject_cast<QLineEdit*>(input);
    if (!line)
        line = qobject_cast<QComboBox*>(input)->lineEdit();
    // Clearing through real key events makes the field react as it does to a user, and an empty
    // text leaves it wiped.
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    // QTest types ASCII only; other characters go in as a paste would.
    bool ascii = true;
    // One character outside ASCII sends the whole text through insert. In "€ 1.250,50" the euro
    // sign is enough.
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(line, text);
    else
        line->insert(text);
}

}  // namespace

// Each test and each data row starts with a new fixture: no items, and the clock at 15 December
// 2025, 10:15:30. That moment returns in the expected names of copied photos as 20251215_101530.
class TestItemForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { fx_ = std::make_unique<AppFixture>(); }
    void cleanup() { fx_.reset(); }

    // Checks the state of an untouched new form: no record id, three preset choices, and an own
    // placeholder text for each of the five photo slots.
    void new_form_starts_with_the_defaults()
    {
        app().show_item_form();
        ItemFormScreen* f = form();
        QVERIFY(f);
        QCOMPARE(header_title(), QStringLiteral("Nieuw item"));
        QVERIFY(!f->selected_item_id());
        QCOMPARE(f->field_text("status"), QStringLiteral("In collectie"));
        QCOMPARE(f->field_text("conditie"), QStringLiteral("Nieuw"));
        QCOMPARE(f->field_text("verkoopstatus"), QStringLiteral("Niet verkocht"));
        QCOMPARE(f->field_text("naam"), QString());
        auto* status = qobject_cast<QComboBox*>(f->field_input("status"));
        QVERIFY(status && status->isEditable());
        QStringList choices;
        for (int i = 0; i < status->count(); ++i)
            choices << status->itemText(i);
        // The order matters beyond looks. Other tests here rely on index 2 being "Te koop" and
        // index 3 being "Verkocht".
        QCOMPARE(choices, QStringList({"In collectie", "In opslag", "Te koop", "Verkocht"}));
        // Labels lead to their inputs.
        auto* label = f->findChild<QLabel*>(QStringLiteral("label_winkel"));
        QCOMPARE(label->text(), QStringLiteral("Winkel / leverancier"));
        // The buddy link ties the label to its field, so focus and assistive tools can go from one
        // to the other.
        QCOMPARE(label->buddy(), f->field_input("winkel"));
        const QStringList empty_texts = {"Geen hoofdfoto geselecteerd", "Geen detailfoto geselecteerd",
                                         "Geen doosfoto geselecteerd", "Geen opslagfoto geselecteerd",
                                         "Geen extra foto geselecteerd"};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(f->photo_labels()[i]->text(), empty_texts[i]);
        QCOMPARE(f->photo_preview_label()->text(), QStringLiteral("Geen foto"));
        QVERIFY(f->findChild<QWidget*>(QStringLiteral("item_form_scroll")));
    }

    // Walks through a cancelled choice, a readable photo, an unreadable one and clicks on slot
    // labels, and follows the shared preview through each. Buttons are numbered from 1, the lists
    // of paths and labels from 0.
    void choosing_and_previewing_photos()
    {
        app().show_item_form();
        ItemFormScreen* f = form();
        const QString jpeg = fx_->root() + QStringLiteral("/Foto's/IMG_01.JPG");
        const QString text = fx_->root() + QStringLiteral("/Foto's/notities.jpg");
        write_jpeg_with_orientation(jpeg, two_tone_image(400, 200), 6);
        write_not_an_image(text);

        // An empty path stands for a cancelled dialog. The slot must then stay as it was, which
        // the checks after the click confirm.
        fx_->dialogs.choose_file(QString());  // cancelled
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("choose_photo_2")), Qt::LeftButton);
        const auto call = fx_->dialogs.last();
        QCOMPARE(call.kind, QStringLiteral("open_file"));
        QCOMPARE(call.title, QStringLiteral("Kies foto 2"));
        QCOMPARE(call.text, QString());  // no start folder
        QCOMPARE(call.filters.size(), 2);
        QCOMPARE(call.filters[0].label, QStringLiteral("Afbeeldingen"));
        QCOMPARE(call.filters[0].patterns, QStringLiteral("*.png *.jpg *.jpeg *.webp *.bmp"));
        QCOMPARE(call.filters[1].label, QStringLiteral("Alle bestanden"));
        QCOMPARE(call.filters[1].patterns, QStringLiteral("*.*"));
        QCOMPARE(f->selected_photo_paths()[1], QString());
        QCOMPARE(f->photo_labels()[1]->text(), QStringLiteral("Geen detailfoto geselecteerd"));

        fx_->dialogs.choose_file(jpeg);
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("choose_photo_2")), Qt::LeftButton);
        QCOMPARE(f->selected_photo_paths()[1], jpeg);
        QCOMPARE(f->photo_labels()[1]->text(), QStringLiteral("IMG_01.JPG"));
        // Upright: 200 x 400 fitted into 300 x 180.
        QCOMPARE(f->photo_preview_label()->pixmap().size(), QSize(90, 180));
        // The label keeps its full 300 x 180 around the narrower picture, so the form does not
        // shift when another photo is chosen.
        QCOMPARE(f->photo_preview_label()->size(), QSize(300, 180));

        // The name ends in .jpg but the content is no image, so only decoding can tell. The
        // preview must drop the earlier picture and say so.
        fx_->dialogs.choose_file(text);
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("choose_photo_5")), Qt::LeftButton);
        QVERIFY(f->photo_preview_label()->pixmap().isNull());
        QCOMPARE(f->photo_preview_label()->text(), QStringLiteral("Foto niet leesbaar"));

        // A click on a slot's label brings that slot's photo back into the preview. A click on an
        // empty slot clears it to "Geen foto", which differs from the text for an unreadable file.
        QTest::mouseClick(f->photo_labels()[1], Qt::LeftButton);
        QCOMPARE(f->photo_preview_label()->pixmap().size(), QSize(90, 180));
        QTest::mouseClick(f->photo_labels()[0], Qt::LeftButton);
        QVERIFY(f->photo_preview_label()->pixmap().isNull());
        QCOMPARE(f->photo_preview_label()->text(), QStringLiteral("Geen foto"));
        // Nothing is copied before saving.
        QVERIFY(QDir(fx_->paths().photos_dir).entryList(QDir::Files).isEmpty());
    }

    // Fills a new form with untidy input, saves it and checks each rule on the stored row:
    // trimming, defaults, amounts, twin columns, the profit and the names of the copied photos.
    void new_item_saved_with_photos_and_the_record_rules()
    {
        app().show_item_form();
        ItemFormScreen* f = form();
        const QString main_photo = fx_->root() + QStringLiteral("/bron/IMG_01.JPG");
        const QString storage_photo = fx_->root() + QStringLiteral("/bron/bak.png");
        write_jpeg_with_orientation(main_photo, two_tone_image(40, 20), 1);
        write_png(storage_photo);

        type_into(f, "naam", "  Molen (oud)  ");
        type_into(f, "artikelnummer", " 12NC-001 ");
        type_into(f, "uitgiftejaar", " 1998 ");
        type_into(f, "opslaglocatie", "Zolder ");
        // An emptied status falls back to "In collectie" on saving, whereas the blank condition
        // two lines down is stored empty.
        type_into(f, "status", "");
        type_into(f, "verkoopstatus", "Te");  // typed, not completed into "Te koop"
        type_into(f, "conditie", "   ");
        type_into(f, "aankoopprijs", "25");
        // Dutch notation: the point groups thousands and the comma starts the decimals, so this
        // has to be stored as 1250.5.
        type_into(f, "verzekeringswaarde", "€ 1.250,50");
        f->notes_box()->setPlainText("\n  Wiek los  \n");
        fx_->dialogs.choose_file(main_photo);
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("choose_photo_1")), Qt::LeftButton);
        fx_->dialogs.choose_file(storage_photo);
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("choose_photo_4")), Qt::LeftButton);
        // Chosen under "Alle bestanden": no image, still copied.
        const QString not_image = fx_->root() + QStringLiteral("/bron/bon.txt");
        write_not_an_image(not_image);
        fx_->dialogs.choose_file(not_image);
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("choose_photo_5")), Qt::LeftButton);

        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("save_button")), Qt::LeftButton);
        QCOMPARE(fx_->dialogs.last().kind, QStringLiteral("information"));
        QCOMPARE(fx_->dialogs.last().title, QStringLiteral("Opgeslagen"));
        QCOMPARE(fx_->dialogs.last().text, QStringLiteral("Het item is opgeslagen."));
        flush_deletes();
        // A successful save closes the form and returns to the collection.
        QVERIFY(!form());
        QCOMPARE(header_title(), QStringLiteral("Collectie"));

        const Rows rows = app().db().search_items();
        QCOMPARE(rows.size(), size_t(1));
        const Row& item = rows.front();
        const QString photos = fx_->paths().photos_dir;
        QCOMPARE(row_text(item, "naam"), QStringLiteral("Molen (oud)"));
        QCOMPARE(row_text(item, "artikelnummer"), QStringLiteral("12NC-001"));
        // The year and the storage location each live in two columns, and the form writes its
        // single field to both.
        QCOMPARE(row_text(item, "uitgiftejaar"), QStringLiteral("1998"));
        QCOMPARE(row_text(item, "jaartal"), QStringLiteral("1998"));
        QCOMPARE(row_text(item, "opslaglocatie"), QStringLiteral("Zolder"));
        QCOMPARE(row_text(item, "locatie"), QStringLiteral("Zolder"));
        QCOMPARE(row_text(item, "status"), QStringLiteral("In collectie"));
        QCOMPARE(row_text(item, "verkoopstatus"), QStringLiteral("Te"));
        QCOMPARE(row_text(item, "conditie"), QString());
        QCOMPARE(row_amount(item, "aankoopprijs"), 25.0);
        QCOMPARE(row_amount(item, "verzekeringswaarde"), 1250.5);
        // An amount left blank is stored as zero. The profit follows from it: 0 - 25 = -25.
        QCOMPARE(row_amount(item, "verkoopprijs"), 0.0);
        QCOMPARE(row_amount(item, "winst"), -25.0);
        QCOMPARE(row_text(item, "opmerkingen"), QStringLiteral("Wiek los"));
        // The name is built from the piece, the slot and the time of saving. "Molen (oud)" becomes
        // Molen_oud, the first slot gives foto1, and the extension .JPG is written in lower case.
        QCOMPARE(row_text(item, "hoofdfoto"), photos + QStringLiteral("/Molen_oud_foto1_20251215_101530.jpg"));
        QCOMPARE(row_text(item, "foto2"), QString());
        QCOMPARE(row_text(item, "foto4"), photos + QStringLiteral("/Molen_oud_foto4_20251215_101530.png"));
        QCOMPARE(row_text(item, "foto5"), photos + QStringLiteral("/Molen_oud_foto5_20251215_101530.txt"));
        // Photos are copied byte for byte, not encoded again, and a file that is no image is
        // treated the same way.
        QCOMPARE(read_file(row_text(item, "hoofdfoto")), read_file(main_photo));
        QCOMPARE(read_file(row_text(item, "foto5")), read_file(not_image));
        // Exactly one copy for each of the three chosen files. The two slots without a choice add
        // nothing.
        QCOMPARE(QDir(photos).entryList(QDir::Files).size(), 3);
    }

    // Opens a stored piece, saves it without a change, and checks that neither its values nor its
    // photos are altered. It then opens the piece again after its main photo has been deleted.
    void edit_shows_the_record_and_keeps_stored_photos()
    {
        const QString photos = fx_->paths().photos_dir;
        fx_->create_folders();
        const QString stored = photos + QStringLiteral("/Huis_foto1_20240101_120000.png");
        write_png(stored);
        ItemData data = minimal_item("Huis");
        data.insert("aankoopprijs", 10.0);
        data.insert("verkoopprijs", 12.5);
        data.insert("conditie", "Goed");
        data.insert("hoofdfoto", stored);
        // No file is written for this path, so the record refers to a photo that does not exist.
        data.insert("foto3", photos + QStringLiteral("/Huis_foto3_weg.png"));
        data.insert("opmerkingen", "Sneeuw op dak");
        const qint64 id = app().db().add_item(data);
        // Plain SQL forces a NULL status, to see what the form makes of a record without one.
        QSqlQuery(app().db().conn()).exec(QStringLiteral("UPDATE items SET status = NULL WHERE id = %1").arg(id));
        // An hour later any new copy would get another time in its name, so it could not hide
        // behind the stored file in the listing below.
        fx_->clock.advance(3600);

        app().show_item_form(id);
        ItemFormScreen* f = form();
        QCOMPARE(header_title(), QStringLiteral("Item bewerken"));
        QCOMPARE(f->selected_item_id(), std::optional<qint64>(id));
        // Stored amounts are shown with a point and at least one decimal. The next checks save
        // this text unchanged, so the form has to read its own notation back.
        QCOMPARE(f->field_text("aankoopprijs"), QStringLiteral("10.0"));
        QCOMPARE(f->field_text("verkoopprijs"), QStringLiteral("12.5"));
        QCOMPARE(f->field_text("verzekeringswaarde"), QStringLiteral("0.0"));
        QCOMPARE(f->field_text("conditie"), QStringLiteral("Goed"));
        QCOMPARE(f->field_text("status"), QStringLiteral("In collectie"));  // NULL shows the default
        QCOMPARE(f->notes_box()->toPlainText(), QStringLiteral("Sneeuw op dak"));
        QCOMPARE(f->photo_labels()[0]->text(), QStringLiteral("Huis_foto1_20240101_120000.png"));
        // A stored path whose file is gone still shows its name.
        QCOMPARE(f->photo_labels()[2]->text(), QStringLiteral("Huis_foto3_weg.png"));
        QVERIFY(!f->photo_preview_label()->pixmap().isNull());

        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("save_button")), Qt::LeftButton);
        QCOMPARE(fx_->dialogs.last().title, QStringLiteral("Opgeslagen"));
        const OptionalRow item = app().db().get_item(id);
        QCOMPARE(row_amount(*item, "aankoopprijs"), 10.0);
        // Calculated again at the save: 12.5 - 10.0 = 2.5.
        QCOMPARE(row_amount(*item, "winst"), 2.5);
        QCOMPARE(row_text(*item, "hoofdfoto"), stored);
        QCOMPARE(row_text(*item, "foto3"), photos + QStringLiteral("/Huis_foto3_weg.png"));
        // The default shown in place of NULL is written back, so merely saving fills in the
        // status.
        QCOMPARE(row_text(*item, "status"), QStringLiteral("In collectie"));
        // The list still holds one file: a photo already stored is kept by its path and not copied
        // again.
        QCOMPARE(QDir(photos).entryList(QDir::Files), QStringList({"Huis_foto1_20240101_120000.png"}));
        QCOMPARE(header_title(), QStringLiteral("Collectie"));
        QCOMPARE(app().db().search_items().size(), size_t(1));

        // A stored photo that disappeared keeps its name in the form; the preview has nothing to show.
        QVERIFY(QFile::remove(stored));
        app().show_item_form(id);
        f = form();
        QCOMPARE(f->photo_labels()[0]->text(), QStringLiteral("Huis_foto1_20240101_120000.png"));
        QVERIFY(f->photo_preview_label()->pixmap().isNull());
        QCOMPARE(f->photo_preview_label()->text(), QStringLiteral("Geen foto"));
    }

    // The main photo's file is missing, so the preview has to move on to slot 3. The sizes tell
    // the slots apart: 100 x 100 fits as 180 x 180, while slot 4 with 40 x 20 would fit as 300 x
    // 150.
    void preview_starts_on_the_first_existing_photo()
    {
        const QString photos = fx_->paths().photos_dir;
        fx_->create_folders();
        ItemData data = minimal_item("Kapel");
        data.insert("hoofdfoto", photos + QStringLiteral("/weg.png"));
        data.insert("foto3", photos + QStringLiteral("/derde.png"));
        data.insert("foto4", photos + QStringLiteral("/vierde.png"));
        write_image(photos + QStringLiteral("/derde.png"), two_tone_image(100, 100), "PNG");
        write_png(photos + QStringLiteral("/vierde.png"), 40, 20);
        app().show_item_form(app().db().add_item(data));
        QCOMPARE(form()->photo_preview_label()->pixmap().size(), QSize(180, 180));
    }

    // Follows the keyboard order through the fields, the photo buttons, the notes and the two
    // closing buttons. A new input has to be placed in both the form's order and this list.
    void tab_order_follows_the_form()
    {
        app().show_item_form();
        ItemFormScreen* f = form();
        const QStringList expected = {
            "field_artikelnummer", "field_merk", "field_naam", "field_serie", "field_uitgiftejaar",
            "field_serienummer", "field_categorie", "field_status", "field_opslaglocatie", "field_baknummer",
            "field_doosnummer", "field_piepschuimnummer", "field_conditie", "field_winkel", "field_aankoopdatum",
            "field_aankoopprijs", "field_verzekeringswaarde", "field_verkoopprijs", "field_verkoopdatum",
            "field_verkoopstatus", "choose_photo_1", "choose_photo_2", "choose_photo_3", "choose_photo_4",
            "choose_photo_5", "notes_box", "save_button", "back_button"};
        QStringList chain;
        QWidget* w = f->field_input("artikelnummer");
        // The focus chain is a ring that also holds inner widgets, so only expected names are
        // collected, each once. The limit of 200 steps ends the walk if one of them is not on the
        // chain.
        for (int guard = 0; guard < 200 && chain.size() < expected.size(); ++guard, w = w->nextInFocusChain()) {
            if (expected.contains(w->objectName()) && !chain.contains(w->objectName()))
                chain << w->objectName();
        }
        QCOMPARE(chain, expected);
        for (const QString& key : {QStringLiteral("naam"), QStringLiteral("status")}) {
            auto* label = f->findChild<QLabel*>(QStringLiteral("label_") + key);
            // The visible label text doubles as the accessible name, so a screen reader announces
            // the field as it is labelled.
            QCOMPARE(f->field_input(key)->accessibleName(), label->text());
        }
    }

    // A record may carry its year and location only under jaartal and locatie. The form has to
    // show those values, and a plain save has to bring both columns of each pair into line.
    void legacy_twin_columns_open_and_save_to_both()
    {
        ItemData data = minimal_item("Kerk");
        data.insert("jaartal", "1987");
        data.insert("locatie", "Kelder");
        const qint64 id = app().db().add_item(data);
        // Confirms the starting point: storing the record did not already fill the other column.
        // Otherwise the test would prove nothing about the form.
        QCOMPARE(row_text(*app().db().get_item(id), "uitgiftejaar"), QString());

        app().show_item_form(id);
        ItemFormScreen* f = form();
        QCOMPARE(f->field_text("uitgiftejaar"), QStringLiteral("1987"));
        QCOMPARE(f->field_text("opslaglocatie"), QStringLiteral("Kelder"));
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("save_button")), Qt::LeftButton);
        const OptionalRow item = app().db().get_item(id);
        for (const char* key : {"uitgiftejaar", "jaartal"})
            QCOMPARE(row_text(*item, key), QStringLiteral("1987"));
        for (const char* key : {"opslaglocatie", "locatie"})
            QCOMPARE(row_text(*item, key), QStringLiteral("Kelder"));
    }

    // A name of blanks counts as no name. The photo is chosen as well to show that the check on
    // the name comes before any file is copied.
    void name_of_spaces_is_refused()
    {
        app().show_item_form();
        ItemFormScreen* f = form();
        const QString photo = fx_->root() + QStringLiteral("/p.png");
        write_png(photo);
        fx_->dialogs.choose_file(photo);
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("choose_photo_1")), Qt::LeftButton);
        type_into(f, "naam", "    ");
        type_into(f, "merk", "Sneeuwdal");
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("save_button")), Qt::LeftButton);
        QCOMPARE(fx_->dialogs.last().kind, QStringLiteral("warning"));
        QCOMPARE(fx_->dialogs.last().title, QStringLiteral("Naam ontbreekt"));
        QCOMPARE(fx_->dialogs.last().text, QStringLiteral("Vul minimaal een naam of omschrijving in."));
        // The same form object has to remain, not a fresh one that would have lost the other
        // input.
        QCOMPARE(form(), f);
        QCOMPARE(f->field_text("merk"), QStringLiteral("Sneeuwdal"));
        QCOMPARE(app().db().count_items(), 0);
        QVERIFY(QDir(fx_->paths().photos_dir).entryList(QDir::Files).isEmpty());
    }

    // Lets the second of two photo copies fail, checks that the form and its input are still
    // there, then repairs the cause and saves from that same form.
    void photo_gone_before_saving_keeps_the_form()
    {
        app().show_item_form();
        ItemFormScreen* f = form();
        const QString first = fx_->root() + QStringLiteral("/bron/een.png");
        const QString second = fx_->root() + QStringLiteral("/bron/twee.png");
        write_png(first);
        write_png(second);
        type_into(f, "naam", "Station");
        type_into(f, "aankoopprijs", "12,50");
        fx_->dialogs.choose_file(first);
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("choose_photo_1")), Qt::LeftButton);
        fx_->dialogs.choose_file(second);
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("choose_photo_2")), Qt::LeftButton);
        // The file disappears between choosing and saving, so the choice itself succeeded and the
        // fault shows up only while copying.
        QVERIFY(QFile::remove(second));

        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("save_button")), Qt::LeftButton);
        const auto call = fx_->dialogs.last();
        QCOMPARE(call.kind, QStringLiteral("error"));
        QCOMPARE(call.title, QStringLiteral("Opslaan mislukt"));
        QVERIFY2(call.text.startsWith(kFailurePrefix), qPrintable(call.text));
        // The message has to name the photo that failed, since the fixed text in front of it does
        // not say which one it was.
        QVERIFY2(call.text.contains(QStringLiteral("twee.png")), qPrintable(call.text));
        // Had the form been replaced, its deletion would take place here, and the comparison with
        // f would reveal it.
        flush_deletes();
        QCOMPARE(form(), f);
        QCOMPARE(header_title(), QStringLiteral("Nieuw item"));
        QCOMPARE(f->field_text("naam"), QStringLiteral("Station"));
        // The amount is still the text as typed, with its comma, and not a number written out
        // again.
        QCOMPARE(f->field_text("aankoopprijs"), QStringLiteral("12,50"));
        QCOMPARE(f->photo_labels()[1]->text(), QStringLiteral("twee.png"));
        QCOMPARE(app().db().count_items(), 0);
        // The copy made before the failure stays.
        QCOMPARE(QDir(fx_->paths().photos_dir).entryList(QDir::Files).size(), 1);

        // With the photo back the same form saves, without copying the first one twice.
        write_png(second);
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("save_button")), Qt::LeftButton);
        QCOMPARE(fx_->dialogs.last().title, QStringLiteral("Opgeslagen"));
        QCOMPARE(app().db().count_items(), 1);
        // Two files and not three: the copy from the first attempt is used again, and only the
        // second photo is added.
        QCOMPARE(QDir(fx_->paths().photos_dir).entryList(QDir::Files).size(), 2);
        QCOMPARE(row_amount(app().db().search_items().front(), "aankoopprijs"), 12.5);
    }

    // A save that failed keeps its copy for the next try; a session that
    // ends without one leaves it named, and the next start removes it, and
    // only it: a photo the user put in the folder and one a piece uses stay.
    void copy_of_a_failed_save_goes_at_the_next_start()
    {
        // Stands for a photo the user placed in the folder by hand. No record refers to it and the
        // application did not make it.
        const QString own = fx_->paths().photos_dir + QStringLiteral("/eigen.png");
        write_png(own);
        app().show_item_form();
        ItemFormScreen* f = form();
        const QString first = fx_->root() + QStringLiteral("/bron/een.png");
        const QString second = fx_->root() + QStringLiteral("/bron/twee.png");
        write_png(first);
        write_png(second);
        type_into(f, "naam", "Station");
        fx_->dialogs.choose_file(first);
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("choose_photo_1")), Qt::LeftButton);
        fx_->dialogs.choose_file(second);
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("choose_photo_2")), Qt::LeftButton);
        QVERIFY(QFile::remove(second));
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("save_button")), Qt::LeftButton);
        QCOMPARE(fx_->dialogs.last().title, QStringLiteral("Opslaan mislukt"));
        // The user's own photo and the copy of een.png, made before the second photo failed.
        QCOMPARE(QDir(fx_->paths().photos_dir).entryList(QDir::Files).size(), 2);

        // A piece saved later in the session: its copy is named too, and stays.
        const QString kept = fx_->root() + QStringLiteral("/bron/drie.png");
        write_png(kept);
        app().show_item_form();
        type_into(form(), "naam", "Molen");
        fx_->dialogs.choose_file(kept);
        QTest::mouseClick(form()->findChild<QPushButton*>(QStringLiteral("choose_photo_1")), Qt::LeftButton);
        QTest::mouseClick(form()->findChild<QPushButton*>(QStringLiteral("save_button")), Qt::LeftButton);
        QCOMPARE(fx_->dialogs.last().title, QStringLiteral("Opgeslagen"));
        // The failed piece was never stored, so the first row can only be the one saved just now.
        const QString used = row_text(app().db().search_items().front(), "hoofdfoto");
        QVERIFY(QFileInfo::exists(used));

        // Called directly in place of a new start. The result is the number of files removed: the
        // copy of een.png alone.
        QCOMPARE(remove_unclaimed_copies(fx_->paths(), app().db()), 1);
        QStringList left = QDir(fx_->paths().photos_dir).entryList(QDir::Files);
        // The listing is sorted by name without regard to case, so eigen.png comes before the copy
        // that starts with Molen. The extra parentheses keep the comma in the braces from
        // splitting the macro's arguments.
        QCOMPARE(left, (QStringList{QStringLiteral("eigen.png"), QFileInfo(used).fileName()}));
        // Once the left-over copies have been dealt with, the journal that named them is gone as
        // well.
        QVERIFY(!QFileInfo::exists(PhotoCopyJournal::path_in(fx_->paths())));
    }

    // Makes the store itself fail instead of the photo copy, and expects the same title, the same
    // opening text and a form that stays.
    void database_refusing_keeps_the_form()
    {
        app().show_item_form();
        ItemFormScreen* f = form();
        type_into(f, "naam", "Bakkerij");
        // Without its table the save cannot write the record. The table's name is then expected in
        // the cause that follows the fixed text.
        QSqlQuery(app().db().conn()).exec(QStringLiteral("DROP TABLE items"));
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("save_button")), Qt::LeftButton);
        const auto call = fx_->dialogs.last();
        QCOMPARE(call.title, QStringLiteral("Opslaan mislukt"));
        QVERIFY2(call.text.startsWith(kFailurePrefix), qPrintable(call.text));
        QVERIFY2(call.text.contains(QStringLiteral("items")), qPrintable(call.text));
        flush_deletes();
        QCOMPARE(form(), f);
        QCOMPARE(f->field_text("naam"), QStringLiteral("Bakkerij"));
    }

    // The piece is deleted while its form is open. The save then has no row to change, and that
    // must be reported as a failure.
    void editing_a_piece_that_is_gone_is_no_success()
    {
        const qint64 id = app().db().add_item(minimal_item("Schaatsbaan"));
        app().show_item_form(id);
        ItemFormScreen* f = form();
        app().db().delete_item(id);
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("save_button")), Qt::LeftButton);
        QCOMPARE(fx_->dialogs.last().title, QStringLiteral("Opslaan mislukt"));
        QVERIFY(fx_->dialogs.last().text.endsWith(QStringLiteral("Dit item bestaat niet meer.")));
        QCOMPARE(fx_->dialogs.calls("information").size(), 0);
        // The save must not bring the deleted piece back as a new one either.
        QCOMPARE(app().db().count_items(), 0);
    }

    // Amounts so large or small that they are commonly written with an exponent, plus one with
    // binary rounding noise. The last two rows would be very long in plain decimals, so their
    // exact text is not compared.
    void amounts_at_the_float_edges_survive_the_form_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");  // empty: only checked to be plain decimals
        QTest::newRow("ten to the sixteenth") << 1e16 << "10000000000000000.0";
        QTest::newRow("far above it") << 1.25e20 << "125000000000000000000.0";
        QTest::newRow("below a ten-thousandth") << 0.00005 << "0.00005";
        QTest::newRow("negative and tiny") << -1.5e-7 << "-0.00000015";
        // Neither 19.99 nor the difference is exact in binary, so the field shows
        // 9.989999999999998 and not 9.99. Rounding it would change the stored value on the next
        // save.
        QTest::newRow("float noise") << (19.99 - 10) << "9.989999999999998";
        QTest::newRow("the largest double") << std::numeric_limits<double>::max() << "";
        QTest::newRow("the smallest subnormal") << std::numeric_limits<double>::denorm_min() << "";
    }

    // Stores the value in three amount fields, opens the form, saves without touching anything,
    // and expects the same values back.
    void amounts_at_the_float_edges_survive_the_form()
    {
        QFETCH(double, stored);
        QFETCH(QString, shown);
        const QStringList keys = {"aankoopprijs", "verzekeringswaarde", "verkoopprijs"};
        ItemData data = minimal_item("Molen");
        for (const QString& key : keys)
            data.insert(key, stored);
        const qint64 id = app().db().add_item(data);

        app().show_item_form(id);
        for (const QString& key : keys) {
            const QString text = form()->field_text(key);
            if (!shown.isEmpty())
                QCOMPARE(text, shown);
            // The form refuses exponent notation as input, so a field showing "1e+16" would make
            // an untouched record impossible to save.
            QVERIFY2(!text.contains(QLatin1Char('e')), qPrintable(text));
        }
        QTest::mouseClick(form()->findChild<QPushButton*>(QStringLiteral("save_button")), Qt::LeftButton);
        QCOMPARE(fx_->dialogs.last().title, QStringLiteral("Opgeslagen"));
        const OptionalRow item = app().db().get_item(id);
        for (const QString& key : keys)
            QCOMPARE(row_amount(*item, key), stored);
    }

    // The message starts with the field's label and quotes the text as typed, so the user can see
    // which of the amount fields to correct.
    void amount_that_is_no_number_names_its_field_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("words as purchase price")
            << "aankoopprijs" << "twaalf euro" << "Aankoopprijs: 'twaalf euro' is geen bedrag.";
        QTest::newRow("two decimal points as insured value")
            << "verzekeringswaarde" << "1.2.3" << "Verzekeringswaarde: '1.2.3' is geen bedrag.";
        // Many number parsers read this as 100000. The form accepts plain decimals only.
        QTest::newRow("exponent form as sale price")
            << "verkoopprijs" << "1e5" << "Verkoopprijs: '1e5' is geen bedrag.";
    }

    // Enters one invalid amount next to a valid name and a chosen photo, and expects a single
    // warning with nothing stored.
    void amount_that_is_no_number_names_its_field()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        app().show_item_form();
        ItemFormScreen* f = form();
        const QString photo = fx_->root() + QStringLiteral("/bron/p.png");
        write_png(photo);
        type_into(f, "naam", "Bakkerij");
        type_into(f, key, typed);
        fx_->dialogs.choose_file(photo);
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("choose_photo_1")), Qt::LeftButton);
        // Choosing the photo was a dialog call too. Wiping the list here makes the count of one
        // below apply to the save alone.
        fx_->dialogs.clear();

        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("save_button")), Qt::LeftButton);
        QCOMPARE(fx_->dialogs.calls().size(), 1);
        QCOMPARE(fx_->dialogs.last().kind, QStringLiteral("warning"));
        QCOMPARE(fx_->dialogs.last().title, QStringLiteral("Ongeldig bedrag"));
        QCOMPARE(fx_->dialogs.last().text, message);
        flush_deletes();
        QCOMPARE(form(), f);
        QCOMPARE(f->field_text(key), typed);
        QCOMPARE(app().db().count_items(), 0);
        // Amounts are checked before photos are copied, so a refused save leaves no file behind.
        QVERIFY(QDir(fx_->paths().photos_dir).entryList(QDir::Files).isEmpty());
    }

    // Text that equals a choice apart from case and outer blanks is stored in the spelling of that
    // choice: "  IN OPSLAG " becomes "In opslag". Other text is kept as it was typed.
    void typed_choice_in_other_case_is_stored_as_the_choice_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("status sold in lower case") << "status" << "verkocht" << "Verkocht";
        QTest::newRow("status in capitals with blanks") << "status" << "  IN OPSLAG " << "In opslag";
        QTest::newRow("condition in mixed case") << "conditie" << "zeer GOED" << "Zeer goed";
        QTest::newRow("sale status sold in capitals") << "verkoopstatus" << "VERKOCHT" << "Verkocht";
        QTest::newRow("a status that is no choice stays as typed") << "status" << "Gereserveerd" << "Gereserveerd";
    }

    void typed_choice_in_other_case_is_stored_as_the_choice()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        app().show_item_form();
        ItemFormScreen* f = form();
        type_into(f, "naam", "Schaatsbaan");
        // Gives the piece something to count, so the sales total can tell a sold piece (40) from
        // an unsold one (0).
        type_into(f, "verkoopprijs", "40");
        type_into(f, key, typed);
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("save_button")), Qt::LeftButton);
        QCOMPARE(fx_->dialogs.last().title, QStringLiteral("Opgeslagen"));
        QCOMPARE(row_text(app().db().search_items().front(), key), stored);
        // Only the exact word counts as sold in the statistics.
        const bool sold = stored == QLatin1String("Verkocht");
        // Either field makes a piece sold. In the first row the status is "Verkocht" while the
        // sale status keeps its default "Niet verkocht", and the 40 still counts.
        QCOMPARE(app().db().collection_totals().sales, sold ? 40.0 : 0.0);
    }

    // Indexes count from 0 in the order of the choices. Minus one means that the stored text
    // matches no entry, which includes a difference in case: "goed" is not "Goed" here.
    void choice_boxes_open_on_the_stored_value_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("index");
        QTest::newRow("status sold") << "status" << "Verkocht" << 3;
        QTest::newRow("condition fair") << "conditie" << "Redelijk" << 3;
        QTest::newRow("sale status for sale") << "verkoopstatus" << "Te koop" << 1;
        QTest::newRow("a status that is no choice has no index") << "status" << "Gereserveerd" << -1;
        QTest::newRow("a choice in other case has no index") << "conditie" << "goed" << -1;
    }

    void choice_boxes_open_on_the_stored_value()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(int, index);
        ItemData data = minimal_item("Kapel");
        data.insert(key, stored);
        app().show_item_form(app().db().add_item(data));
        auto* box = qobject_cast<QComboBox*>(form()->field_input(key));
        QVERIFY(box);
        QCOMPARE(box->currentIndex(), index);
        // Without a matching entry the box still has to show the stored text, or the next save
        // would replace it.
        QCOMPARE(box->currentText(), stored);
    }

    // Takes one record with three stored photos, two of them without a file, through three saves
    // in a row: unchanged, with slot 1 replaced, and with slots 2 and 3 emptied. Each step builds
    // on the row left by the one before.
    void missing_stored_photo_is_kept_replaced_or_removed()
    {
        const QString photos = fx_->paths().photos_dir;
        fx_->create_folders();
        const QString gone = photos + QStringLiteral("/Huis_foto1_20240101_120000.png");
        const QString kept = photos + QStringLiteral("/Huis_foto2_20240101_120000.png");
        // A reference into another user's data folder, as a restored backup may hold.
        const QString elsewhere = fx_->root() + QStringLiteral("/ander/photos/Huis_foto3_20230101_080000.png");
        write_png(kept);
        ItemData data = minimal_item("Huis");
        data.insert("hoofdfoto", gone);
        data.insert("foto2", kept);
        data.insert("foto3", elsewhere);
        const qint64 id = app().db().add_item(data);
        // Looks the form up at each call, because a successful save closes it and the next step
        // opens another.
        const auto save = [this] {
            QTest::mouseClick(form()->findChild<QPushButton*>(QStringLiteral("save_button")), Qt::LeftButton);
            QCOMPARE(fx_->dialogs.last().title, QStringLiteral("Opgeslagen"));
        };

        // Unchanged slots are kept as stored, without a copy, also when their files are gone.
        app().show_item_form(id);
        save();
        OptionalRow item = app().db().get_item(id);
        QCOMPARE(row_text(*item, "hoofdfoto"), gone);
        QCOMPARE(row_text(*item, "foto2"), kept);
        QCOMPARE(row_text(*item, "foto3"), elsewhere);
        QCOMPARE(QDir(photos).entryList(QDir::Files), QStringList({QFileInfo(kept).fileName()}));

        // Replacing the missing one copies the new photo.
        const QString fresh = fx_->root() + QStringLiteral("/bron/nieuw.png");
        write_png(fresh);
        app().show_item_form(id);
        fx_->dialogs.choose_file(fresh);
        QTest::mouseClick(form()->findChild<QPushButton*>(QStringLiteral("choose_photo_1")), Qt::LeftButton);
        save();
        item = app().db().get_item(id);
        // The clock has not moved, so the copy carries the fixture's starting time, and its name
        // differs from the missing file it replaces.
        QCOMPARE(row_text(*item, "hoofdfoto"), photos + QStringLiteral("/Huis_foto1_20251215_101530.png"));
        QCOMPARE(read_file(row_text(*item, "hoofdfoto")), read_file(fresh));

        // Removing empties the slot; the file stays on disk.
        app().show_item_form(id);
        ItemFormScreen* f = form();
        auto* remove = f->findChild<QPushButton*>(QStringLiteral("remove_photo_2"));
        QVERIFY(remove->isEnabled());
        QCOMPARE(remove->text(), QStringLiteral("Foto verwijderen"));
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(f->photo_labels()[1]->text(), QStringLiteral("Geen detailfoto geselecteerd"));
        // An emptied slot has nothing left to remove, so its button switches off at once.
        QVERIFY(!remove->isEnabled());
        // A stored path can be removed even when its file is gone, so a dead reference does not
        // stay in the record for good.
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("remove_photo_3")), Qt::LeftButton);
        QVERIFY(!f->findChild<QPushButton*>(QStringLiteral("remove_photo_4"))->isEnabled());
        save();
        item = app().db().get_item(id);
        QCOMPARE(row_text(*item, "foto2"), QString());
        QCOMPARE(row_text(*item, "foto3"), QString());
        // Emptying the slot only drops the reference in the record.
        QVERIFY(QFile::exists(kept));
        // Slots without a path are left out of the list, so just the replaced main photo remains.
        QCOMPARE(get_item_photo_paths(*item), QStringList({row_text(*item, "hoofdfoto")}));
    }

    // Leaves a filled form through the back button, confirms the question, and checks that neither
    // a record nor a photo copy remains.
    void back_to_the_collection_drops_everything()
    {
        app().show_item_form();
        ItemFormScreen* f = form();
        const QString photo = fx_->root() + QStringLiteral("/p.png");
        write_png(photo);
        type_into(f, "naam", "Brug");
        fx_->dialogs.choose_file(photo);
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("choose_photo_1")), Qt::LeftButton);
        fx_->dialogs.clear();
        // The answer has to be ready before the click, because the question is asked and answered
        // while the click is handled.
        fx_->dialogs.answer_question(true);
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("back_button")), Qt::LeftButton);
        flush_deletes();
        QCOMPARE(header_title(), QStringLiteral("Collectie"));
        QCOMPARE(fx_->dialogs.calls().size(), 1);
        QCOMPARE(fx_->dialogs.last().kind, QStringLiteral("question"));
        QCOMPARE(app().db().count_items(), 0);
        QVERIFY(QDir(fx_->paths().photos_dir).entryList(QDir::Files).isEmpty());
    }

    // Each row combines a change, a way out and the expected answer. The last row matters for how
    // changes are detected: the form compares its contents with the start and does not merely
    // remember that something was typed.
    void leaving_with_unsaved_changes_asks_first_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("way_out");
        QTest::addColumn<int>("answer");  // -1: no question expected; 0 Nee, 1 Ja
        QTest::addColumn<QString>("shown_after");
        QTest::newRow("an untouched form is left without a question")
            << "" << "back_button" << -1 << "Collectie";
        QTest::newRow("a typed name asks, and Nee keeps the form") << "naam" << "back_button" << 0 << "Nieuw item";
        QTest::newRow("a typed name asks, and Ja leaves it") << "naam" << "back_button" << 1 << "Collectie";
        QTest::newRow("another Status asks before a sidebar button") << "status" << "Dashboard" << 0 << "Nieuw item";
        QTest::newRow("notes ask before a sidebar button") << "notes" << "Rapporten" << 1 << "Rapporten";
        QTest::newRow("a chosen photo asks") << "photo" << "back_button" << 0 << "Nieuw item";
        QTest::newRow("a name typed and wiped again is no change") << "naam and back" << "Dashboard" << -1
                                                                   << "Dashboard";
    }

    // Applies the change named in the row, leaves by the given button, and checks whether a
    // question appeared and which screen is shown afterwards.
    void leaving_with_unsaved_changes_asks_first()
    {
        QFETCH(QString, change);
        QFETCH(QString, way_out);
        QFETCH(int, answer);
        QFETCH(QString, shown_after);
        app().show_item_form();
        ItemFormScreen* f = form();
        // The last row also starts with "naam", so it types the name here first and wipes it again
        // in the next step.
        if (change.startsWith("naam"))
            type_into(f, "naam", "Brug");
        if (change == "naam and back")
            type_into(f, "naam", "");
        if (change == "status")
            qobject_cast<QComboBox*>(f->field_input("status"))->setCurrentIndex(2);
        // Index 2 is "Te koop", which differs from the preset "In collectie" at index 0.
        if (change == "notes")
            f->notes_box()->setPlainText(QStringLiteral("Doos is nat geworden"));
        if (change == "photo") {
            const QString photo = fx_->root() + QStringLiteral("/p.png");
            write_png(photo);
            fx_->dialogs.choose_file(photo);
            // The slot is counted from 0 here, so this is the main photo.
            f->choose_photo(0);
        }
        fx_->dialogs.clear();
        if (answer >= 0)
            fx_->dialogs.answer_question(answer == 1);

        // way_out is either an object name or the end of a menu button's text. For "Dashboard"
        // this search finds nothing and the loop below supplies the button; for "back_button" no
        // menu text matches and this result stands.
        QPushButton* button = f->findChild<QPushButton*>(way_out);
        for (QPushButton* b : app().findChildren<QPushButton*>(QStringLiteral("menu_button")))
            if (b->text().endsWith(way_out))
                button = b;
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        flush_deletes();

        const auto questions = fx_->dialogs.calls(QStringLiteral("question"));
        QCOMPARE(questions.size(), answer >= 0 ? 1 : 0);
        if (answer >= 0) {
            QCOMPARE(questions[0].text,
                     QStringLiteral("Er zijn wijzigingen die niet zijn opgeslagen. Wilt u dit scherm verlaten?"));
            // No is the preset answer, so confirming the question without reading it keeps the
            // form.
            QCOMPARE(questions[0].default_answer, Dialogs::Answer::No);
        }
        QCOMPARE(header_title(), shown_after);
        if (answer == 0) {
            // The form as it was, with what was entered.
            QCOMPARE(form(), f);
            // Answering Nee must not mark the changes as dealt with, or the next attempt to leave
            // would lose them without a question.
            QCOMPARE(f->has_unsaved_changes(), true);
        }
    }

    void wheel_over_a_choice_box_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::newRow("without the focus the form scrolls and Status stays") << false;
        QTest::newRow("with the focus the box changes and the form stays") << true;
    }

    // Turns the wheel one notch over the status box, with and without the focus on it, and expects
    // exactly one of the two to react: the box or the form around it.
    void wheel_over_a_choice_box()
    {
        QFETCH(bool, focused);
        app().show_item_form();
        // Low enough for the form to scroll.
        app().resize(1280, 620);
        app().show();
        app().activateWindow();
        // Keyboard focus takes effect only in an active window, so the focus set below depends on
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(&app()));
        auto* status = qobject_cast<QComboBox*>(form()->field_input(QStringLiteral("status")));
        auto* scroll = form()->findChild<QScrollArea*>(QStringLiteral("item_form_scroll"));
        // If the whole form fitted in the window, it could not scroll and the check on the scroll
        // position would have no meaning.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        if (focused)
            status->setFocus(Qt::TabFocusReason);
        else
            form()->field_input(QStringLiteral("naam"))->setFocus(Qt::TabFocusReason);
        // A new form starts at the first of four choices, so a notch down has a next entry to move
        // to.
        const int index = status->currentIndex();

        // One notch down, as a mouse wheel turns it over the box.
        const QPointF at = QPointF(status->rect().center());
        // An angle of -120 is one standard wheel step towards the user. The pixel distance is left
        // empty, as with an ordinary mouse.
        QWheelEvent wheel(at, status->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Delivered as the window system delivers it (sendEvent would make it
        // a synthetic event, which the toolkit never passes on to the parents).
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(status, &wheel);

        QCOMPARE(status->currentIndex() != index, focused);
        QCOMPARE(scroll->verticalScrollBar()->value() > 0, !focused);
        QCOMPARE(status->hasFocus(), focused);
    }

    // Typing in Merk, Serie, Categorie, Opslaglocatie or Winkel / leverancier
    // offers what the collection already holds there.
    void the_collections_own_values_are_offered_as_they_are_typed_data()
    {
        // Matching ignores case: "lu" offers both Lumen and Lumen Winterdorp, and "TUIN" offers
        // Tuincentrum.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("Merk") << "merk" << "lu" << QStringList{"Lumen", "Lumen Winterdorp"};
        QTest::newRow("Serie") << "serie" << "Alp" << QStringList{"Alpendorp"};
        QTest::newRow("Categorie") << "categorie" << "h" << QStringList{"Huizen"};
        QTest::newRow("Opslaglocatie") << "opslaglocatie" << "zo" << QStringList{"Zolder"};
        QTest::newRow("Winkel / leverancier") << "winkel" << "TUIN" << QStringList{"Tuincentrum"};
    }

    // Stores two pieces, types the beginning of a value into one field, reads all the completions
    // offered, and then picks the first from the list.
    void the_collections_own_values_are_offered_as_they_are_typed()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        add_piece(app().db(), QStringLiteral("Kerk"),
                  {{"merk", "Lumen"}, {"serie", "Alpendorp"}, {"categorie", "Huizen"}, {"opslaglocatie", "Zolder"},
                   {"winkel", "Tuincentrum"}});
        // The second piece adds values that have to be told apart: another brand with the same
        // beginning, and the series Molens, which "Alp" must not offer.
        add_piece(app().db(), QStringLiteral("Molen"), {{"merk", "Lumen Winterdorp"}, {"serie", "Molens"}});
        app().show();
        app().show_item_form();
        // The suggestions are not there at once when the form opens. Typing before they are ready
        // could find an empty list.
        QTRY_VERIFY(form()->suggestions()->ready());
        auto* line = qobject_cast<QLineEdit*>(form()->field_input(key));
        QVERIFY(line && line->completer());
        line->setFocus();
        QTest::keyClicks(line, typed);
        QCompleter* completer = line->completer();
        QStringList shown;
        // setCurrentRow returns false past the last match, which ends the loop. It reads the
        // matches in the order in which they are offered.
        for (int row = 0; completer->setCurrentRow(row); ++row)
            shown << completer->currentCompletion();
        QCOMPARE(shown, offered);
        // The popup is a window of its own and may appear a moment later. The keys below are sent
        // to it, so it has to be visible first.
        QTRY_VERIFY(completer->popup()->isVisible());
        // Picking one fills the field with it.
        QTest::keyClick(completer->popup(), Qt::Key_Down);
        // Down moved the selection to the first entry and Return accepts it, so the full value
        // replaces the typed beginning.
        QTest::keyClick(completer->popup(), Qt::Key_Return);
        QCOMPARE(line->text(), offered.first());
    }

private:
    FlonkerveldManagerApp& app() { return fx_->app(); }
    // Searches again at each call and gives null once the form has been closed and deleted. A test
    // that has to prove the form was kept compares this with the pointer it took at the start.
    ItemFormScreen* form() { return app().findChild<ItemFormScreen*>(QStringLiteral("item_form_screen")); }
    QString header_title()
    {
        // Only the content area is searched, and an empty text is returned when it has no title,
        // so a comparison fails with a readable message.
        auto* title = app().content()->findChild<QLabel*>(QStringLiteral("header_title"));
        return title ? title->text() : QString();
    }

    // Owns the application, its database, the scripted dialogs and the clock. Forms and fields
    // found through it die with it.
    std::unique_ptr<AppFixture> fx_;
};

// Generates main for widget tests, running the private slots of the class. The moc output has to
// be included here since no header declares the class.
QTEST_MAIN(TestItemForm)
#include "test_item_form.moc"
