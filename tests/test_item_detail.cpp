/*
 * Drives the whole application through Qt Test and checks what the item detail screen shows for a
 * stored record. The usual path is to store a record through the fixture's database, call
 * show_item_detail, and read labels, buttons, the chart and photo viewers back by their object
 * names. The tests share the fixture in fx_, which is rebuilt around each run, so records, dialog
 * calls and clock changes never carry over. Screens are replaced rather than updated and the old
 * ones are deleted later, so a test that asserts a widget's absence first calls flush_deletes and
 * looks the screen up again.
 */
#include <QDateTimeAxis>
#include <QDir>
#include <QLineSeries>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include "support/app_fixture.h"
#include "support/records.h"
#include "support/images.h"
#include "ui/app.h"
#include "ui/collection/item_detail_screen.h"
#include "ui/collection/item_form_screen.h"
#include "ui/collection/photo_viewer.h"
#include "ui/statistics/charts.h"

using namespace fvm;
using namespace fvm::test;

namespace {

}  // namespace

// A slot ending in _data fills the table for the test of the same name. Qt Test then runs init,
// the test and cleanup once for each row, so rows cannot influence one another.
class TestItemDetail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        fx_ = std::make_unique<AppFixture>();
        // The photos folder has to exist before the tests put files straight into it, because no
        // save through the form happens here that would fill it.
        fx_->create_folders();
        dir_ = fx_->paths().photos_dir;
    }
    // Destroys the application here, not in the next init. There make_unique would build the new
    // fixture while the old one was still alive.
    void cleanup() { fx_.reset(); }

    // Each row spells the five slots as five characters, main photo first. In "xp-p-" the main
    // file is gone, slots 2 and 4 hold pictures, and slots 3 and 5 are empty. The gallery is
    // expected only when at least two slots have a file on disk.
    void photo_panel_data()
    {
        // Which slots get a file: "p" a picture, "t" a file that is no image,
        // "x" a stored path whose file is gone, "-" empty.
        QTest::addColumn<QString>("slots");
        QTest::addColumn<QString>("main_text");  // empty: the photo is shown
        QTest::addColumn<QStringList>("gallery");  // slot numbers behind "Open foto 1", "Open foto 2", ...
        QTest::newRow("no photos") << "-----" << "Geen foto beschikbaar" << QStringList();
        QTest::newRow("main photo only") << "p----" << "" << QStringList();
        QTest::newRow("main photo and slot 4") << "p--p-" << "" << QStringList({"1", "4"});
        QTest::newRow("main photo deleted, two others")
            << "xp-p-" << "Geen foto beschikbaar" << QStringList({"2", "4"});
        // Slot 3 is the one file left, and a single file gives no gallery, even though the main
        // photo cannot be shown.
        QTest::newRow("main photo deleted, one other") << "x-p--" << "Geen foto beschikbaar" << QStringList();
        // A file that exists but cannot be decoded still counts for the gallery, so slots 1 and 5
        // both get a button. The main label also uses another text than for a missing file.
        QTest::newRow("main photo no image") << "t---p" << "Foto kan niet worden geladen" << QStringList({"1", "5"});
    }

    // Builds the record from the slot letters, opens the screen, then checks the main photo, the
    // gallery and the viewer that a click on either opens.
    void photo_panel()
    {
        QFETCH(QString, slots);
        QFETCH(QString, main_text);
        QFETCH(QStringList, gallery);
        ItemData data = minimal_item("Molen");
        const QStringList keys = {"hoofdfoto", "foto2", "foto3", "foto4", "foto5"};
        // The index i runs from zero, while file names and the gallery column number the slots
        // from one. Hence arg(i + 1) here and the minus one in the gallery check below.
        for (int i = 0; i < 5; ++i) {
            const QString path = dir_ + QStringLiteral("/Molen_foto%1_20251215_101530.png").arg(i + 1);
            if (slots[i] == QLatin1Char('p'))
                write_png(path, 60, 30);
            else if (slots[i] == QLatin1Char('t'))
                write_not_an_image(path);
            // For "x" neither branch above wrote a file, so the record keeps a path that leads
            // nowhere. Only "-" stores an empty path.
            data.insert(keys[i], slots[i] == QLatin1Char('-') ? QString() : path);
        }
        const qint64 id = fx_->app().db().add_item(data);
        fx_->app().show_item_detail(id);
        ItemDetailScreen* detail = screen();
        QVERIFY(detail);

        auto* main = detail->findChild<QLabel*>(QStringLiteral("main_photo"));
        QVERIFY(main);
        // The preview is made off the interface thread.
        if (main_text.isEmpty()) {
            // The 60 x 30 picture is enlarged 5.5 times to fill the width of 330, which gives 330
            // x 165. The label itself stays square at 330 x 330.
            QTRY_COMPARE(main->pixmap().size(), QSize(330, 165));
            QCOMPARE(main->size(), QSize(330, 330));
            QTest::mouseClick(main, Qt::LeftButton);
            // Comparing the whole list proves two things at once: exactly one viewer opened, and
            // it got the stored path of the main photo.
            QCOMPARE(viewer_paths(), QStringList({data.value("hoofdfoto").toString()}));
        } else {
            // The text is polled for like the picture, since the outcome of decoding an unreadable
            // file also arrives later.
            QTRY_COMPARE(main->text(), main_text);
            QVERIFY(main->pixmap().isNull());
        }
        // The smaller fixed size is expected for a missing photo. The row with an unreadable file
        // is left out of this check.
        if (main_text == QLatin1String("Geen foto beschikbaar"))
            QCOMPARE(main->size(), QSize(300, 260));

        QCOMPARE(bool(detail->findChild<QLabel*>(QStringLiteral("gallery_heading"))), !gallery.isEmpty());
        const QList<QPushButton*> buttons = gallery_buttons(detail);
        QCOMPARE(buttons.size(), gallery.size());
        // Buttons are numbered without gaps, slots are not. For "xp-p-" the second button reads
        // "Open foto 2" but has to open foto4: gallery[1] is "4", which picks keys[3].
        for (int n = 0; n < buttons.size(); ++n) {
            QCOMPARE(buttons[n]->text(), QStringLiteral("Open foto %1").arg(n + 1));
            // Viewers stay open until closed. Without this step viewer_paths would also list the
            // one from the main photo or from the previous button.
            close_viewers();
            QTest::mouseClick(buttons[n], Qt::LeftButton);
            QCOMPARE(viewer_paths(), QStringList({data.value(keys[gallery[n].toInt() - 1]).toString()}));
        }
        // Missing and unreadable photos are reported inside the panel, never through a message
        // box.
        QVERIFY(fx_->dialogs.calls().isEmpty());
    }

    // Orientation 6 in a JPEG asks for a quarter turn clockwise. The stored 400 x 200 pixels thus
    // become 200 x 400, and fitted into 330 x 330 that is 165 x 330.
    void main_photo_shows_upright()
    {
        const QString path = dir_ + QStringLiteral("/staand.jpg");
        write_jpeg_with_orientation(path, two_tone_image(400, 200), 6);
        ItemData data = minimal_item("Toren");
        data.insert("hoofdfoto", path);
        fx_->app().show_item_detail(fx_->app().db().add_item(data));
        auto* main = screen()->findChild<QLabel*>(QStringLiteral("main_photo"));
        QTRY_COMPARE(main->pixmap().size(), QSize(165, 330));
        // A turn in the wrong direction would give the same size, so the colour at the top edge
        // has to tell the two apart.
        QVERIFY(close_to(top_colour(main->pixmap().toImage()), Qt::red));
    }

    // Reads the 22 label and value pairs into one flat list and compares it with the expected one,
    // so a wrong order fails just as a wrong value does.
    void information_rows()
    {
        ItemData data = minimal_item("Bakkerij");
        data.insert("merk", "");
        // The year and the location are given under jaartal and locatie only. The screen is
        // expected to show them as Uitgiftejaar and Opslaglocatie all the same.
        data.insert("jaartal", "1998");
        data.insert("locatie", "Zolder");
        data.insert("aankoopprijs", 25.0);
        // This profit must not reach the screen. The expected row is the sale price minus the
        // purchase price: 0.00 - 25.00 = -25.00.
        data.insert("winst", 99.0);
        data.insert("verzekeringswaarde", 1234.5);
        data.insert("opmerkingen", "<b>niet vet</b>");
        const qint64 id = fx_->app().db().add_item(data);
        // Plain SQL puts NULL in the two sale columns, so the screen has to cope with it: the
        // amount shows as "€ 0.00" and the status as "-".
        QSqlQuery(fx_->app().db().conn())
            .exec(QStringLiteral("UPDATE items SET verkoopprijs = NULL, verkoopstatus = NULL WHERE id = %1").arg(id));

        fx_->app().show_item_detail(id);
        ItemDetailScreen* detail = screen();
        QCOMPARE(header_title(), QStringLiteral("Itemdetail"));
        const QStringList expected = {
            "Naam", "Bakkerij", "Merk", "-", "12NC", "-", "Serienummer", "-", "Uitgiftejaar", "1998",
            "Categorie", "-", "Serie", "-", "Aankoopdatum", "-", "Aankoopprijs", "€ 25.00", "Verkoopprijs", "€ 0.00",
            "Winst", "€ -25.00", "Verkoopdatum", "-", "Verkoopstatus", "-", "Verzekeringswaarde", "€ 1234.50",
            "Conditie", "-", "Status", "In collectie", "Opslaglocatie", "Zolder", "Baknummer", "-", "Doosnummer", "-",
            "Piepschuimnummer", "-", "Winkel / leverancier", "-", "Opmerkingen", "<b>niet vet</b>"};
        QStringList shown;
        for (int i = 1; i <= 22; ++i) {
            auto* label = detail->findChild<QLabel*>(QStringLiteral("info_label_%1").arg(i));
            auto* value = detail->findChild<QLabel*>(QStringLiteral("info_value_%1").arg(i));
            QVERIFY(label && value);
            shown << label->text() << value->text();
        }
        QCOMPARE(shown, expected);
        // User text is shown as typed, never read as markup.
        QCOMPARE(detail->findChild<QLabel*>(QStringLiteral("info_value_22"))->textFormat(), Qt::PlainText);
        QVERIFY(detail->findChild<QWidget*>(QStringLiteral("item_detail_scroll")));
    }

    // Row 1 gets a name of 199 characters that has to wrap by width, row 22 a remark with line
    // breaks of its own.
    void long_values_wrap_and_show_whole()
    {
        ItemData data = minimal_item(QStringLiteral("Molen met een lange naam ").repeated(8).trimmed());
        data.insert("opmerkingen", "Eerste regel\nTweede regel\nDerde regel");
        FlonkerveldManagerApp& app = fx_->app();
        app.show_item_detail(app.db().add_item(data));
        app.show();
        app.resize(1600, 900);
        // The layout applies the new window size while events are handled. Measuring the labels
        // before that would read old sizes.
        QCoreApplication::processEvents();
        for (const char* name : {"info_value_1", "info_value_22"}) {
            auto* value = screen()->findChild<QLabel*>(QString::fromLatin1(name));
            QVERIFY(value->width() <= 620);
            // heightForWidth gives the height the wrapped text needs at the label's present width.
            // A lower label would cut lines off.
            QVERIFY2(value->height() >= value->heightForWidth(value->width()), name);
        }
        auto* name_value = screen()->findChild<QLabel*>(QStringLiteral("info_value_1"));
        // Wrapped over several lines, not cut to one.
        QVERIFY(name_value->height() > 2 * name_value->fontMetrics().height());
    }

    // Opens the same piece twice, first without repairs and then with three, and checks the
    // placeholder text and the order of the lines.
    void repair_history()
    {
        const qint64 id = fx_->app().db().add_item(minimal_item("Kerk"));
        fx_->app().show_item_detail(id);
        auto* none = screen()->findChild<QLabel*>(QStringLiteral("no_repairs"));
        QVERIFY(none);
        QCOMPARE(none->text(), QStringLiteral("Nog geen reparaties geregistreerd."));

        Database& db = fx_->app().db();
        // A repair without date, description or cost is added first, yet expected last, with "-"
        // for the missing texts and "€ 0.00" for the cost.
        db.add_repair(repair_record(id, QString(), QVariant(), QVariant()));
        db.add_repair(repair_record(id, "05-01-2026", "Lamp kapot", 12.5));
        db.add_repair(repair_record(id, "28-12-2025", "Deur klemt", 7.0));
        fx_->app().show_item_detail(id);
        // The first screen still holds the no_repairs label until its deferred deletion has run.
        // Without this the next lookup could find it there.
        flush_deletes();
        QVERIFY(!screen()->findChild<QLabel*>(QStringLiteral("no_repairs")));
        QStringList lines;
        for (QLabel* line : screen()->findChildren<QLabel*>(QStringLiteral("repair_line")))
            lines << line->text();
        // Newest date first, compared as dates: 05-01-2026 comes before 28-12-2025, although a
        // comparison of the texts would put "28" on top.
        QCOMPARE(lines, QStringList({"05-01-2026  •  Lamp kapot  •  € 12.50", "28-12-2025  •  Deur klemt  •  € 7.00",
                                     "-  •  -  •  € 0.00"}));
        const auto open = screen()->findChildren<QPushButton*>(QStringLiteral("repair_open"));
        QCOMPARE(open.size(), 3);
        QCOMPARE(open.first()->text(), QStringLiteral("Open"));
        QCOMPARE(open.first()->width(), 70);
    }

    // The columns hold the object name of the button to press and the header title expected
    // afterwards. The row names are the captions.
    void buttons_lead_on_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::newRow("+ Reparatie") << "add_repair_button" << "Reparatie toevoegen";
        QTest::newRow("Bewerken") << "edit_button" << "Item bewerken";
        QTest::newRow("Terug naar collectie") << "back_button" << "Collectie";
    }

    void buttons_lead_on()
    {
        QFETCH(QString, button);
        QFETCH(QString, title);
        const qint64 id = fx_->app().db().add_item(minimal_item("Huis"));
        fx_->app().show_item_detail(id);
        QTest::mouseClick(screen()->findChild<QPushButton*>(button), Qt::LeftButton);
        flush_deletes();
        // The detail screen has to be gone, not merely covered by the next one.
        QVERIFY(!screen());
        QCOMPARE(header_title(), title);
        // The title alone would not show which record was opened, so the edit form is also checked
        // for the id and the name of this piece.
        if (button == QLatin1String("edit_button")) {
            auto* form = fx_->app().findChild<ItemFormScreen*>(QStringLiteral("item_form_screen"));
            QCOMPARE(form->selected_item_id(), std::optional<qint64>(id));
            QCOMPARE(form->field_text("naam"), QStringLiteral("Huis"));
        }
    }

    // Asks for a piece that was deleted in the meantime. The form is opened first so there is a
    // screen that has to survive the failed request.
    void missing_item_keeps_the_current_screen()
    {
        const qint64 id = fx_->app().db().add_item(minimal_item("Weg"));
        fx_->app().show_item_form();
        fx_->app().db().delete_item(id);
        fx_->app().show_item_detail(id);
        flush_deletes();
        QCOMPARE(fx_->dialogs.last().kind, QStringLiteral("warning"));
        QCOMPARE(fx_->dialogs.last().title, QStringLiteral("Niet gevonden"));
        QCOMPARE(fx_->dialogs.last().text, QStringLiteral("Dit item bestaat niet meer."));
        QCOMPARE(header_title(), QStringLiteral("Nieuw item"));
        QVERIFY(fx_->app().findChild<ItemFormScreen*>(QStringLiteral("item_form_screen")));
        QVERIFY(!screen());
    }

    // "Waardeverloop": the chart from two insured values on, the changes
    // newest first in the detail view's plain amounts.
    void value_history_data()
    {
        QTest::addColumn<double>("first_value");
        QTest::addColumn<QList<double>>("later_values");  // insured values saved a day apart
        QTest::addColumn<bool>("chart");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("no values, no history")
            << 0.0 << QList<double>{} << false << QStringList{"Nog geen waardewijzigingen geregistreerd."};
        QTest::newRow("a value never changed is no history")
            << 100.0 << QList<double>{} << false << QStringList{"Nog geen waardewijzigingen geregistreerd."};
        QTest::newRow("one change: the first value and the new one in a chart")
            << 100.0 << QList<double>{150.5} << true
            << QStringList{"16-12-2025 10:15  •  Verzekeringswaarde  •  € 100.00 → € 150.50"};
        // Changes from and to zero count as well. The start at 0, then 80, then 0 again, gives two
        // lines and a chart of three points.
        QTest::newRow("a value emptied and set again")
            << 0.0 << QList<double>{80.0, 0.0} << true
            << QStringList{"17-12-2025 10:15  •  Verzekeringswaarde  •  € 80.00 → € 0.00",
                           "16-12-2025 10:15  •  Verzekeringswaarde  •  € 0.00 → € 80.00"};
    }
    // Saves the piece once with the first value and once more per later value, then compares the
    // listed lines and the chart with the row.
    void value_history()
    {
        QFETCH(double, first_value);
        QFETCH(QList<double>, later_values);
        QFETCH(bool, chart);
        QFETCH(QStringList, lines);
        Database& db = fx_->app().db();
        ItemData data = minimal_item("Molen");
        data.insert("verzekeringswaarde", first_value);
        const qint64 id = db.add_item(data);
        for (double value : later_values) {
            // 86400 seconds is one day, so the saves fall on 15, 16 and 17 December 2025 at the
            // same time of day, and each gets its own date.
            fx_->clock.advance(86400);
            data.insert("verzekeringswaarde", value);
            db.update_item(id, data);
        }
        fx_->app().show_item_detail(id);
        ItemDetailScreen* detail = screen();
        QCOMPARE(detail->findChild<QLabel*>("value_history_heading")->text(), QString("Waardeverloop"));
        QStringList shown;
        if (auto* none = detail->findChild<QLabel*>("no_value_changes"))
            shown << none->text();
        // The labels are numbered from 1 in display order. The loop stops at the first number
        // without a label.
        for (int n = 1; auto* line = detail->findChild<QLabel*>(QString("value_change_%1").arg(n)); ++n)
            shown << line->text();
        QCOMPARE(shown, lines);
        auto* view = detail->findChild<ChartView*>("value_chart");
        QCOMPARE(view != nullptr, chart);
        if (view) {
            auto* line = qobject_cast<QLineSeries*>(view->chart()->series().first());
            // The starting value is a point too, so one change gives two points and two changes
            // give three.
            QCOMPARE(line->count(), int(later_values.size()) + 1);
            QCOMPARE(view->accessibleName(), QString("Waardeverloop"));
            // Only the beginning of the description is fixed: the first date with the first value,
            // then the second date. For the row starting at 100 it reads "15-12-2025 € 100.00;
            // 16-12-2025 € ".
            QVERIFY2(view->accessibleDescription().startsWith(
                         QStringLiteral("Verzekeringswaarde door de tijd: 15-12-2025 € %1; 16-12-2025 € ")
                             .arg(first_value, 0, 'f', 2)),
                     qPrintable(view->accessibleDescription()));
        }
    }

    // Values changed minutes apart on one day, as right after an import: the
    // axis tells them apart by the time alone, with no more ticks than fit
    // and no axis titles (the heading above the chart says what it shows).
    void value_chart_axes_are_readable()
    {
        Database& db = fx_->app().db();
        ItemData data = minimal_item("Molen");
        data.insert("verzekeringswaarde", 100.0);
        const qint64 id = db.add_item(data);
        // Five saves 300 seconds apart run from 10:15 to 10:40 on one day, so a date on the axis
        // would be the same at every tick.
        for (double value : {120.0, 90.0, 140.0, 150.0, 155.0}) {
            fx_->clock.advance(300);
            data.insert("verzekeringswaarde", value);
            db.update_item(id, data);
        }
        fx_->app().resize(1366, 768);
        fx_->app().show();
        fx_->app().show_item_detail(id);
        auto* view = screen()->findChild<ChartView*>("value_chart");
        QVERIFY(view);
        // The plot area gets its real width only after the shown window has been laid out, so the
        // test waits before it measures.
        QTRY_VERIFY(view->chart()->plotArea().width() > 100);
        QCoreApplication::processEvents();
        const QList<QAbstractAxis*> times = view->chart()->axes(Qt::Horizontal);
        const QList<QAbstractAxis*> amounts = view->chart()->axes(Qt::Vertical);
        QCOMPARE(times.size(), 1);
        QCOMPARE(amounts.size(), 1);
        auto* time = qobject_cast<QDateTimeAxis*>(times.first());
        QCOMPARE(time->format(), QString("HH:mm"));
        QCOMPARE(time->titleText(), QString());
        QCOMPARE(amounts.first()->titleText(), QString());
        const int label = QFontMetrics(time->labelsFont()).horizontalAdvance(QString("23:58"));
        QVERIFY(time->tickCount() >= 2 && time->tickCount() <= 6);
        // With n ticks there are n - 1 gaps, and each must hold one label plus 16 pixels of air.
        // Labels 35 pixels wide with 6 ticks would need 5 x 51 = 255 pixels.
        QVERIFY2((time->tickCount() - 1) * (label + 16) <= view->chart()->plotArea().width(),
                 qPrintable(QString("%1 ticks in %2 pixels").arg(time->tickCount()).arg(view->chart()->plotArea().width())));
        // Setting this variable to a folder saves a picture of the chart there for looking at. It
        // has no influence on the result.
        if (const QString shots = qEnvironmentVariable("FVM_FIT_SHOTS"); !shots.isEmpty())
            view->grab().save(shots + "/the_value_chart_of_one_day.png");
    }

    // The history comes with the piece's other figures: the purchase price
    // has its own lines, and none of another piece's shows.
    void value_history_names_each_field()
    {
        Database& db = fx_->app().db();
        const qint64 other = add_piece(db, "Ander stuk", {{"verzekeringswaarde", 5.0}});
        const qint64 id = add_piece(db, "Kerk", {{"aankoopprijs", 12.5}});
        // The changes go in as plain SQL, past update_item, and the history still has to show
        // them. The second statement changes both pieces.
        for (const QString& sql :
             {QString("UPDATE items SET aankoopprijs = 13 WHERE id = %1").arg(id),
              QString("UPDATE items SET verzekeringswaarde = 6 WHERE id IN (%1, %2)").arg(id).arg(other),
              QString("UPDATE items SET verzekeringswaarde = 0 WHERE id = %1").arg(id)})
            QSqlQuery(db.conn()).exec(sql);
        fx_->app().show_item_detail(id);
        // The clock stands still here, so all three lines carry the same time. Newest first must
        // therefore hold for changes with equal times as well.
        QCOMPARE(screen()->findChild<QLabel*>("value_change_1")->text(),
                 QString("15-12-2025 10:15  •  Verzekeringswaarde  •  € 6.00 → € 0.00"));
        QCOMPARE(screen()->findChild<QLabel*>("value_change_2")->text(),
                 QString("15-12-2025 10:15  •  Verzekeringswaarde  •  € 0.00 → € 6.00"));
        QCOMPARE(screen()->findChild<QLabel*>("value_change_3")->text(),
                 QString("15-12-2025 10:15  •  Aankoopprijs  •  € 12.50 → € 13.00"));
        // A fourth line would be the other piece's change from 5 to 6.
        QVERIFY(!screen()->findChild<QLabel*>("value_change_4"));
    }

private:
    // Searches anew at each call, because a kept pointer dangles once the screen has been replaced
    // and deleted. Gives null when no detail screen is open.
    ItemDetailScreen* screen()
    {
        return fx_->app().findChild<ItemDetailScreen*>(QStringLiteral("item_detail_screen"));
    }
    QString header_title()
    {
        auto* title = fx_->app().content()->findChild<QLabel*>(QStringLiteral("header_title"));
        return title ? title->text() : QString();
    }
    // Collects gallery_button_1, gallery_button_2 and so on until a number is missing. A panel
    // without a gallery gives an empty list.
    QList<QPushButton*> gallery_buttons(QWidget* detail)
    {
        QList<QPushButton*> buttons;
        for (int n = 1;; ++n) {
            auto* button = detail->findChild<QPushButton*>(QStringLiteral("gallery_button_%1").arg(n));
            if (!button)
                return buttons;
            buttons << button;
        }
    }
    // Viewers are looked for among the direct children of the main window only. The empty name
    // matches any object name.
    QStringList viewer_paths()
    {
        QStringList paths;
        for (PhotoViewer* viewer : fx_->app().findChildren<PhotoViewer*>(QString(), Qt::FindDirectChildrenOnly))
            paths << viewer->photo_path();
        return paths;
    }
    // Closing alone leaves the viewers findable as children. Running the deferred deletions makes
    // the next viewer_paths start from nothing.
    void close_viewers()
    {
        for (PhotoViewer* viewer : fx_->app().findChildren<PhotoViewer*>(QString(), Qt::FindDirectChildrenOnly))
            viewer->close();
        flush_deletes();
    }

    // Owns the application and its database. Pointers to screens and widgets obtained through it
    // are valid no longer than the fixture.
    std::unique_ptr<AppFixture> fx_;
    QString dir_;
};

// Supplies main with an application object and runs the slots. The moc file is included below
// because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestItemDetail)
#include "test_item_detail.moc"
