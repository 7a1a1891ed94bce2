// Photos as people handle them: files dropped on a slot or beside the slots,
// several chosen at once, each slot's thumbnail and the name of the file the
// user chose (kept past the save), the repair form's slots, and the detail
// view's thumbnails with a viewer that steps through the piece's photos.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

#include "core/media/photo_storage.h"
#include "support/app_fixture.h"
#include "support/images.h"
#include "support/records.h"
#include "ui/app.h"
#include "ui/collection/item_form_screen.h"
#include "ui/collection/photo_viewer.h"
#include "ui/repairs/repair_form_screen.h"
#include "ui/thumbnails.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// A drag of the files from the file manager onto the widget: whether it was
// taken as it entered, and then the drop.
bool drop_files(QWidget* target, const QStringList& files)
{
    // Both events hold a bare pointer to data, so it has to outlive them; sendEvent() returns only
    // when the event has been handled, so a local will do.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    data.setUrls(urls);
    // Qt builds a drag event as not accepted, so isAccepted() below is true only if a handler
    // accepted it.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    // The drop goes out only after an accepted enter, the order of a real drag, since Qt delivers
    // a drop to the widget that took the enter. The true returned below speaks for the enter; what
    // the drop did is for the caller to check.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return true;
}

// Empty paths stay in the list as empty names, so that position i is still slot i: {"/x/a.png",
// ""} gives {"a.png", ""}.
QStringList names(const QStringList& paths)
{
    QStringList out;
    for (const QString& path : paths)
        out << (path.isEmpty() ? QString() : QFileInfo(path).fileName());
    return out;
}

}  // namespace

// Qt Test calls init() and cleanup() around each test and each of its data rows, so a row starts
// with a new fixture. A test queues the dialog answers in fx_->dialogs before it calls what opens
// the dialog, and reads the recorded calls afterwards.
class TestPhotoSlots : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> fx_;
    QString sources_;

    FlonkerveldManagerApp& app() { return fx_->app(); }
    // Looked up anew at each call, because reset_app() and show_item_form() change the screen and
    // a kept pointer would be stale. Null when the body is another screen.
    ItemFormScreen* form() { return qobject_cast<ItemFormScreen*>(app().body()); }

    // Pictures (and one that is no picture) in a folder of the user's.
    QString source(const QString& name)
    {
        const QString path = sources_ + QLatin1Char('/') + name;
        // A file that is already there is left alone, so a test can call source("a.jpg") once to
        // make it and again to get the path to compare with.
        if (!QFileInfo::exists(path)) {
            // The name decides what is written: whatever is_picture_file() turns down gets a few
            // bytes of text.
            if (is_picture_file(path))
                write_png(path, 60, 40);
            else
                write_file(path, "%PDF-1.4");
        }
        return path;
    }

private Q_SLOTS:
    void init()
    {
        fx_ = std::make_unique<AppFixture>();
        // The blank and the apostrophe go along in the paths, also through the file URLs of
        // drop_files().
        sources_ = fx_->root() + QStringLiteral("/Mijn foto's");
    }
    void cleanup() { fx_.reset(); }

    void files_go_to_the_slot_asked_for_then_to_the_free_slots_data()
    {
        QTest::addColumn<QStringList>("slots");
        // The slot dropped on, counted from 0, or -1 for beside the slots.
        QTest::addColumn<int>("into");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("after");  // the slots afterwards
        QTest::addColumn<QStringList>("left_over");
        QTest::addColumn<QStringList>("not_pictures");
        const QStringList empty{"", "", "", "", ""};
        QTest::newRow("one file fills the empty slot it was dropped on")
            << empty << 2 << QStringList{"a.jpg"} << QStringList{"", "", "a.jpg", "", ""} << QStringList()
            << QStringList();
        // x.png gives way without being reported: left_over is for new files that found no place.
        QTest::newRow("one file takes the place of the slot's photo")
            << QStringList{"x.png", "", "", "", ""} << 0 << QStringList{"a.jpg"}
            << QStringList{"a.jpg", "", "", "", ""} << QStringList() << QStringList();
        // Slot 2 was asked for, so a.jpg replaces y.png there. The search for free slots then
        // starts at the front again: b.JPEG goes to 1, c.webp to 3, and x.png in 0 stays.
        QTest::newRow("several on a slot: the first there, the others in the free slots in order")
            << QStringList{"x.png", "", "y.png", "", ""} << 2 << QStringList{"a.jpg", "b.JPEG", "c.webp"}
            << QStringList{"x.png", "b.JPEG", "a.jpg", "c.webp", ""} << QStringList() << QStringList();
        // With -1 no photo is replaced: slot 0 takes a.jpg, slot 1 is skipped as taken, slot 2
        // takes b.bmp.
        QTest::newRow("beside the slots they fill the free ones in order")
            << QStringList{"", "x.png", "", "", ""} << -1 << QStringList{"a.jpg", "b.bmp"}
            << QStringList{"a.jpg", "x.png", "b.bmp", "", ""} << QStringList() << QStringList();
        QTest::newRow("what finds no free slot is left over")
            << QStringList{"v.png", "w.png", "", "y.png", "z.png"} << -1 << QStringList{"a.jpg", "b.jpg", "c.jpg"}
            << QStringList{"v.png", "w.png", "a.jpg", "y.png", "z.png"} << QStringList{"b.jpg", "c.jpg"}
            << QStringList();
        // The pictures are sorted out before the placing: bon.pdf comes first in the drop, yet
        // a.PNG gets the slot that was asked for. A name without an extension, such as leesmij,
        // counts as no picture.
        QTest::newRow("files that are no pictures are passed over")
            << empty << 1 << QStringList{"bon.pdf", "a.PNG", "leesmij"}
            << QStringList{"", "a.PNG", "", "", ""} << QStringList() << QStringList{"bon.pdf", "leesmij"};
    }

    void files_go_to_the_slot_asked_for_then_to_the_free_slots()
    {
        // Qt normally defines slots as an empty macro, so a variable of this name compiles only
        // with Qt's lower-case keywords turned off; the class accordingly says Q_SLOTS.
        QFETCH(QStringList, slots);
        QFETCH(int, into);
        QFETCH(QStringList, files);
        QFETCH(QStringList, after);
        QFETCH(QStringList, left_over);
        QFETCH(QStringList, not_pictures);
        const PhotoPlacement placement = place_photos(slots, into, files);
        // place_photos() returns pairs of slot and file. They are applied to a copy here, and
        // comparing the whole list also shows that the other slots kept their photos.
        QStringList result = slots;
        for (const auto& [slot, file] : placement.placed)
            result[slot] = file;
        QCOMPARE(result, after);
        QCOMPARE(placement.left_over, left_over);
        QCOMPARE(placement.not_pictures, not_pictures);
    }

    void photos_dropped_on_the_form_fill_its_slots_and_say_what_didnt_fit_data()
    {
        // The numbers in the object names start at 1, while choose_photo() and photo_labels()
        // count from 0: photo_slot_2 is index 1.
        QTest::addColumn<QString>("target");  // an object name in the form
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("slots");
        // The text of the one message expected; empty when there must be none.
        QTest::addColumn<QString>("told");
        QTest::newRow("one photo on the Detailfoto slot")
            << "photo_slot_2" << QStringList{"molen.jpg"} << QStringList{"", "molen.jpg", "", "", ""} << "";
        QTest::newRow("three photos beside the slots")
            << "photo_area" << QStringList{"a.png", "b.png", "c.png"} << QStringList{"a.png", "b.png", "c.png", "", ""}
            << "";
        // Index 2 takes a.png, then b, c, d and e fill 0, 1, 3 and 4. That makes five, so f and g
        // are named in the message.
        QTest::newRow("seven photos on the Doosfoto slot: two don't fit")
            << "photo_slot_3" << QStringList{"a.png", "b.png", "c.png", "d.png", "e.png", "f.png", "g.png"}
            << QStringList{"b.png", "c.png", "a.png", "d.png", "e.png"}
            << "Een stuk heeft plaats voor 5 foto's; deze pasten er niet meer bij:\n• f.png\n• g.png";
        QTest::newRow("a photo and a receipt")
            << "photo_slot_1" << QStringList{"a.png", "bon.pdf"} << QStringList{"a.png", "", "", "", ""}
            << "Dit zijn geen foto's (png, jpg, jpeg, webp of bmp):\n• bon.pdf";
    }

    void photos_dropped_on_the_form_fill_its_slots_and_say_what_didnt_fit()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, files);
        QFETCH(QStringList, slots);
        QFETCH(QString, told);
        app().show_item_form();
        QStringList paths;
        for (const QString& file : files)
            paths << source(file);
        auto* widget = form()->findChild<QWidget*>(target);
        QVERIFY(widget);
        QVERIFY(drop_files(widget, paths));
        QCOMPARE(names(form()->selected_photo_paths()), slots);
        // Labels are compared for the filled slots only; what an empty slot's label says is not
        // checked here.
        for (int i = 0; i < max_item_photos(); ++i)
            if (!slots[i].isEmpty())
                QCOMPARE(form()->photo_labels()[i]->text(), slots[i]);
        const QList<ScriptedDialogs::Call> said = fx_->dialogs.calls(QStringLiteral("information"));
        // Exactly one message, also when several files are named in it.
        QCOMPARE(said.size(), told.isEmpty() ? 0 : 1);
        if (!told.isEmpty()) {
            QCOMPARE(said[0].title, QStringLiteral("Foto's"));
            QCOMPARE(said[0].text, told);
        }
        QVERIFY(form()->has_unsaved_changes());
    }

    void a_drag_without_a_picture_is_not_taken()
    {
        app().show_item_form();
        // The form refuses the drag as it enters, so no drop is sent. One picture among the files
        // is enough to be taken, as the row with the receipt above shows.
        QVERIFY(!drop_files(form()->findChild<QWidget*>("photo_slot_1"), {source("bon.pdf")}));
        QCOMPARE(form()->selected_photo_paths()[0], QString());
    }

    void the_photo_dialog_takes_several_files_and_starts_where_the_last_were_chosen()
    {
        app().show_item_form();
        fx_->dialogs.choose_files({source("a.jpg"), source("b.jpg"), source("c.jpg")});
        // Same placing as for a drop: a.jpg goes to index 1, which was asked for, then b.jpg to 0
        // and c.jpg to 2.
        form()->choose_photo(1);
        QCOMPARE(names(form()->selected_photo_paths()), (QStringList{"b.jpg", "a.jpg", "c.jpg", "", ""}));
        // value(0) gives an empty Call when no dialog was opened, so that shows up as a failed
        // comparison and not as an index out of range.
        ScriptedDialogs::Call asked = fx_->dialogs.calls(QStringLiteral("open_file")).value(0);
        QVERIFY(asked.several_files);
        QCOMPARE(asked.title, QStringLiteral("Kies foto 2"));
        QCOMPARE(asked.text, QString());  // no folder chosen before

        // The next dialog, also the next start's, opens in that folder.
        fx_->reset_app();
        app().show_item_form();
        // The recorded calls outlive reset_app(). Without clearing them, value(0) below would
        // still be the first dialog, which had no folder.
        fx_->dialogs.clear();
        // An empty list stands for a cancelled dialog, which must leave the slot as it was.
        fx_->dialogs.choose_files({});
        form()->choose_photo(0);
        QCOMPARE(fx_->dialogs.calls(QStringLiteral("open_file")).value(0).text, sources_);
        QCOMPARE(form()->selected_photo_paths()[0], QString());
    }

    void a_slot_shows_a_thumbnail_and_the_chosen_name_also_after_the_save()
    {
        app().show_item_form();
        qobject_cast<QLineEdit*>(form()->field_input("naam"))->setText(QStringLiteral("Molen"));
        fx_->dialogs.choose_file(source("IMG_2041.JPG"));
        form()->choose_photo(0);
        ClickableLabel* label = form()->photo_labels()[0];
        QCOMPARE(label->text(), QStringLiteral("IMG_2041.JPG"));
        // Until the save the tooltip is the full path of the user's own file; after it, the name
        // of the stored copy, as checked at the end.
        QCOMPARE(label->toolTip(), QDir::toNativeSeparators(source("IMG_2041.JPG")));
        auto* thumbnail = form()->findChild<ThumbnailLabel*>("photo_thumbnail_1");
        // The thumbnail may arrive later through the event loop, so this polls until it is there.
        QTRY_VERIFY(!thumbnail->pixmap().isNull());
        // The source is 60 x 40, so in proportion it becomes 36 x 24.
        QVERIFY(thumbnail->pixmap().width() <= 36 && thumbnail->pixmap().height() <= 36);
        form()->save_item();
        QCOMPARE(fx_->dialogs.calls(QStringLiteral("error")).size(), 0);

        const Row item = app().db().search_items().front();
        const QString stored = row_text(item, QStringLiteral("hoofdfoto"));
        // The record must point at the copy in the photo folder, not at the user's file.
        QVERIFY(stored.startsWith(fx_->paths().photos_dir));
        fx_->reset_app();  // the name is kept with the piece, not in memory
        app().show_item_form(row_value(item, QStringLiteral("id")).toLongLong());
        label = form()->photo_labels()[0];
        QCOMPARE(label->text(), QStringLiteral("IMG_2041.JPG"));
        QCOMPARE(label->toolTip(), QFileInfo(stored).fileName());
        // Filling the form from the record must not count as a change.
        QVERIFY(!form()->has_unsaved_changes());
    }

    void the_repair_forms_slots_show_the_chosen_name_and_keep_their_buttons_in_place()
    {
        const qint64 piece = add_piece(app().db(), QStringLiteral("Kerk"));
        // Positions mean something only once the window has a size and is shown, so this comes
        // before the first mapTo().
        app().resize(1400, 850);
        app().show();
        app().show_repair_form(piece);
        auto* screen = qobject_cast<RepairFormScreen*>(app().body());
        auto* after_button = screen->findChild<QPushButton*>("repair_choose_after");
        // Measured within the screen, so that moving the window itself makes no difference.
        const QPoint before_choice = after_button->mapTo(screen, QPoint(0, 0));
        const QString long_name =
            source("Schermafbeelding van het kerkje na de val, met de gebroken toren en het dak.png");
        fx_->dialogs.choose_file(long_name);
        screen->choose_repair_photo(QStringLiteral("before"));
        // A changed label asks for a new layout through a posted event. Without handling it here
        // the button would still be at its old place and the comparison would prove nothing.
        QCoreApplication::processEvents();
        QCOMPARE(after_button->mapTo(screen, QPoint(0, 0)), before_choice);
        auto* label = screen->findChild<QLabel*>("repair_before_label");
        QCOMPARE(label->text(), QFileInfo(long_name).fileName());
        QCOMPARE(label->toolTip(), QFileInfo(screen->repair_photo_before).fileName());

        // A photo dropped on the other slot is that slot's.
        QVERIFY(drop_files(screen->findChild<QWidget*>("repair_after_slot"), {source("na.jpg")}));
        QCOMPARE(screen->findChild<QLabel*>("repair_after_label")->text(), QStringLiteral("na.jpg"));
        // A repair photo is copied as soon as it is dropped, with no save in between; the item
        // form still shows the source path at that point.
        QVERIFY(screen->repair_photo_after.startsWith(fx_->paths().photos_dir));
        QCOMPARE(after_button->mapTo(screen, QPoint(0, 0)), before_choice);
    }

    void the_detail_view_shows_thumbnails_and_the_viewer_steps_through_the_photos()
    {
        QVariantMap photos;
        const char* keys[] = {"hoofdfoto", "foto2", "foto3", "foto4", "foto5"};
        // Index 1 is left out, so foto2 stays empty. With foto5 pointing at a missing file, the
        // gallery holds foto1, foto3 and foto4.
        for (int i : {0, 2, 3})
            photos[keys[i]] = source(QStringLiteral("foto%1.png").arg(i + 1));
        photos["foto5"] = fx_->root() + QStringLiteral("/weg.png");  // gone: not among them
        const qint64 piece = add_piece(app().db(), QStringLiteral("Molen"), photos);
        app().show();
        app().show_item_detail(piece);
        // The gallery numbers the photos it shows, not the slots: button 2 is foto3.
        auto* second = app().body()->findChild<QPushButton*>("gallery_button_2");
        QVERIFY(second);
        QVERIFY(!app().body()->findChild<QPushButton*>("gallery_button_4"));
        QTRY_VERIFY(!second->icon().isNull());

        QTest::mouseClick(second, Qt::LeftButton);
        // The viewer is looked up under the app window, its parent, not under the screen in the
        // body.
        auto* viewer = app().findChild<PhotoViewer*>("photo_viewer");
        QVERIFY(viewer);
        const auto counter = [viewer] { return viewer->findChild<QLabel*>("photo_viewer_counter")->text(); };
        QCOMPARE(viewer->photo_path(), source("foto3.png"));
        QCOMPARE(counter(), QStringLiteral("Foto 2 van 3"));
        auto* next = viewer->findChild<QPushButton*>("photo_viewer_next");
        auto* previous = viewer->findChild<QPushButton*>("photo_viewer_previous");
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(viewer->photo_path(), source("foto4.png"));
        QCOMPARE(counter(), QStringLiteral("Foto 3 van 3"));
        QVERIFY(!next->isEnabled());
        // The arrow keys, also with the focus on a button; not past either end.
        viewer->end_keep_on_top();
        // Taking off the stay-on-top flag makes Qt hide the window and needs it shown again, so
        // that is done before activating; left to the timer, it could take the focus away halfway.
        viewer->activateWindow();
        // Keyboard focus works only in the active window. The cast is there because both sides of
        // the comparison need the same type.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(viewer));
        previous->setFocus();
        // The viewer is at index 2, the last, so Right changes nothing. Of the three Lefts below,
        // two lead to index 0 and the third must stay there.
        QTest::keyClick(previous, Qt::Key_Right);
        QCOMPARE(viewer->index(), 2);
        QTest::keyClick(previous, Qt::Key_Left);
        QTest::keyClick(previous, Qt::Key_Left);
        QTest::keyClick(previous, Qt::Key_Left);
        QCOMPARE(viewer->photo_path(), source("foto1.png"));
        QCOMPARE(counter(), QStringLiteral("Foto 1 van 3"));
        QVERIFY(!previous->isEnabled() && next->isEnabled());
        QVERIFY(viewer->loaded());
        QVERIFY(viewer->findChild<QLabel*>("photo_viewer_image"));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it. QTEST_MAIN
// provides main() with a QApplication, which widgets need.
QTEST_MAIN(TestPhotoSlots)
#include "test_photo_slots.moc"
