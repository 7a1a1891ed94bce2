// The repair form: what it shows, what saving stores, and how photos are
// copied when chosen and when saved.
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "core/store/database.h"
#include "core/store/row.h"
#include "support/app_fixture.h"
#include "support/records.h"
#include "ui/app.h"
#include "ui/repairs/repair_form_screen.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// A real image file: a small picture the image readers accept.
void write_image(const QString& path, const QColor& color = Qt::darkGreen)
{
    // QImage::save does not create missing folders, so the folder of the path is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(24, 16, QImage::Format_RGB32);
    // The constructor leaves the pixels uninitialised. Filling gives the picture a known content,
    // so two files written with different colours also differ in their bytes.
    image.fill(color);
    // The format is named explicitly because QImage::save would otherwise take it from the suffix,
    // and a name without one would fail. Kerkje.JPG gives "jpg" and is written as JPG;
    // zonder_extensie has an empty suffix and becomes a PNG.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const char* format = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? "JPG" : "PNG";
    if (!image.save(path, format))
        qFatal("cannot write image %s", qPrintable(path));
}

// The widget that Tab moves to from w.
QWidget* next_tab_stop(QWidget* w)
{
    // The focus chain is a ring, so the walk ends at w itself when no other widget accepts Tab.
    // The bit test also matches policies that include TabFocus, such as StrongFocus. Hidden or
    // disabled widgets are not skipped.
    QWidget* next = w->nextInFocusChain();
    while (next != w && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

}  // namespace

// Drives the form through the real window: a test opens it, fills in widgets found by object name,
// clicks, and then checks the database, the photo folder and the dialogs the fixture recorded.
// QtTest runs the private slots as tests, with init and cleanup around each test or data row; a
// slot ending in _data supplies the rows for the test of the same name.
class RepairFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void form_shows_fields_and_initial_texts();
    void subtitle_names_item_or_falls_back();
    void unchanged_save_stores_defaults();
    void cost_texts_data();
    void cost_texts();
    void cost_that_is_no_amount_is_refused_data();
    void cost_that_is_no_amount_is_refused();
    void texts_are_trimmed_and_stored_data();
    void texts_are_trimmed_and_stored();
    void both_keys_of_work_done_are_one_field();
    void chosen_photo_is_copied_at_once_data();
    void chosen_photo_is_copied_at_once();
    void cancelled_photo_dialog_changes_nothing();
    void choosing_twice_keeps_both_copies_and_stores_second();
    void failed_copy_at_choice_is_copied_at_saving();
    void failed_copy_at_saving_stores_nothing();
    void item_deleted_meanwhile_stores_nothing();
    void cancel_after_choosing_photos_keeps_copies();
    void leaving_with_unsaved_changes_asks_first_data();
    void leaving_with_unsaved_changes_asks_first();

private:
    // Usable only between init and cleanup, as the fixture owns the window and the pointer is null
    // outside a test.
    FlonkerveldManagerApp& app() { return fixture_->app(); }
    QString photos_dir() const { return fixture_->paths().photos_dir; }
    RepairFormScreen* open_form(qint64 item_id);
    // Gives null when no form exists, which the tests use to see that the form was left. A form
    // still waiting for deletion is found too, so pending deletions are flushed before such a
    // check.
    RepairFormScreen* form() { return app().findChild<RepairFormScreen*>(); }
    // Looks a widget up by type and object name in the whole window. A missing name or a wrong
    // type stops the test run at once, so callers need no null check.
    template <typename T>
    T* widget(const QString& name)
    {
        T* w = app().findChild<T*>(name);
        if (!w)
            qFatal("no widget %s", qPrintable(name));
        return w;
    }
    // The press and release are handled before this returns, so a test can check the outcome on
    // its next line. An answer that a dialog needs has to be set before the click.
    void click(const QString& name) { QTest::mouseClick(widget<QPushButton>(name), Qt::LeftButton); }
    QString header_title() { return widget<QLabel>(QStringLiteral("header_title"))->text(); }
    // The one repair stored for the piece; fails the test when there are more.
    Row only_repair(qint64 item_id);
    // Sorted by name, so two listings of an unchanged folder compare equal. A missing folder gives
    // an empty list.
    QStringList photo_files() const
    {
        return QDir(photos_dir()).entryList(QDir::Files, QDir::Name);
    }

    std::unique_ptr<AppFixture> fixture_;
    // Lives as long as the test object, unlike the fixture, so source files stay between tests.
    // Each test writes the files it needs again. It is separate from the photo folder, so the
    // sources do not count among the copies.
    QTemporaryDir sources_;
    // Id of the piece that init adds; each test gets a new one along with its new fixture.
    qint64 kerkje_ = 0;
};

void RepairFormTest::init()
{
    // A new fixture for every test and data row, so repairs, photos, recorded dialogs and a
    // changed clock do not carry over.
    fixture_ = std::make_unique<AppFixture>();
    app().show();
    kerkje_ = app().db().add_item(minimal_item(QStringLiteral("Kerkje")));
}

void RepairFormTest::cleanup()
{
    // Destroyed here and not left to the next init: make_unique there builds the new fixture
    // before the assignment would delete the old one, so two would exist side by side.
    fixture_.reset();
}

RepairFormScreen* RepairFormTest::open_form(qint64 item_id)
{
    app().show_repair_form(item_id);
    // Pending deletions run before the lookup. Otherwise findChild could return the form that was
    // just replaced, for instance when one test opens two forms in a row.
    flush_deletes();
    RepairFormScreen* screen = form();
    if (!screen)
        qFatal("repair form not built");
    return screen;
}

Row RepairFormTest::only_repair(qint64 item_id)
{
    const Rows repairs = app().db().get_repairs(item_id);
    // The size is checked before front(), which is undefined on an empty container. A test that
    // expects no repair therefore asks the database directly.
    if (repairs.size() != 1)
        qFatal("expected one repair, found %d", int(repairs.size()));
    return repairs.front();
}

void RepairFormTest::form_shows_fields_and_initial_texts()
{
    open_form(kerkje_);
    // A window wide enough for the form's full width.
    app().resize(1920, 1010);
    app().show();
    // Resizing only posts layout work. The events have to run before the widths and positions
    // below are read.
    QCoreApplication::processEvents();
    QCOMPARE(header_title(), QStringLiteral("Reparatie toevoegen"));

    // One row per line of the form. The order of the rows matters as well, since the loop takes it
    // for the Tab order.
    struct Expected {
        const char* name;
        const char* label;
        QString text;
    };
    const Expected fields[] = {
        {"repair_datum", "Datum", QStringLiteral("15-12-2025")},
        {"repair_probleem", "Probleem / schade", QString()},
        {"repair_uitgevoerd", "Uitgevoerde reparatie", QString()},
        {"repair_kosten", "Kosten", QStringLiteral("0,00")},
        {"repair_uitvoerder", "Uitvoerder / winkel", QString()},
    };
    const QList<QLabel*> labels = widget<QWidget>(QStringLiteral("repair_form_card"))->findChildren<QLabel*>();
    // Null for the first field, which has nothing before it to tab from. After the loop it holds
    // the last field, from which the Tab check goes on to the photo buttons.
    QWidget* previous = nullptr;
    for (const Expected& f : fields) {
        auto* entry = widget<QLineEdit>(QString::fromLatin1(f.name));
        QCOMPARE(entry->text(), f.text);
        QCOMPARE(entry->accessibleName(), QString::fromLatin1(f.label));
        // The field name is passed as the message because the loop runs the same check for several
        // fields, and the line number alone would not tell which one failed.
        QVERIFY2(entry->width() >= 760, f.name);
        QCOMPARE(entry->height(), 34);
        // Its label is its buddy and sits in the label column, at least 210 wide.
        bool found = false;
        for (QLabel* label : labels) {
            if (label->buddy() == entry) {
                found = true;
                QCOMPARE(label->text(), QString::fromLatin1(f.label));
                QVERIFY(entry->x() >= 210);
                // Positions are relative to the parent widget, so this comparison relies on the
                // label and the entry having the same parent.
                QVERIFY(label->geometry().right() < entry->x());
            }
        }
        // Without this check a field that has no buddy label would pass unnoticed, as the inner
        // loop would compare nothing.
        QVERIFY2(found, f.name);
        if (previous)
            QCOMPARE(next_tab_stop(previous), entry);
        previous = entry;
    }

    QCOMPARE(widget<QLabel>(QStringLiteral("repair_before_label"))->text(), QStringLiteral("Geen foto vóór"));
    QCOMPARE(widget<QLabel>(QStringLiteral("repair_after_label"))->text(), QStringLiteral("Geen foto na"));
    QCOMPARE(widget<QPushButton>(QStringLiteral("repair_choose_before"))->text(), QStringLiteral("Foto vóór kiezen"));
    QCOMPARE(widget<QPushButton>(QStringLiteral("repair_choose_after"))->text(), QStringLiteral("Foto na kiezen"));
    auto* notes = widget<QPlainTextEdit>(QStringLiteral("repair_notes_box"));
    QVERIFY(notes->toPlainText().isEmpty());
    QCOMPARE(notes->height(), 130);
    auto* save = widget<QPushButton>(QStringLiteral("repair_save"));
    auto* cancel = widget<QPushButton>(QStringLiteral("repair_cancel"));
    QCOMPARE(save->text(), QStringLiteral("Opslaan"));
    QCOMPARE(save->accessibleName(), QStringLiteral("Opslaan"));
    QCOMPARE(save->size(), QSize(170, 40));
    QCOMPARE(cancel->text(), QStringLiteral("Annuleren"));
    QCOMPARE(cancel->size(), QSize(150, 40));
    // Tab goes on from the last field through the photo buttons and the notes to the buttons.
    auto* choose_before = widget<QPushButton>(QStringLiteral("repair_choose_before"));
    auto* choose_after = widget<QPushButton>(QStringLiteral("repair_choose_after"));
    QCOMPARE(next_tab_stop(previous), choose_before);
    QCOMPARE(next_tab_stop(choose_before), choose_after);
    QCOMPARE(next_tab_stop(choose_after), notes);
    QCOMPARE(next_tab_stop(notes), save);
    QCOMPARE(next_tab_stop(save), cancel);
    // The buttons stand below the card.
    QVERIFY(save->mapTo(form(), QPoint()).y() >
            widget<QWidget>(QStringLiteral("repair_form_card"))->geometry().bottom());
}

void RepairFormTest::subtitle_names_item_or_falls_back()
{
    open_form(kerkje_);
    QCOMPARE(widget<QLabel>(QStringLiteral("header_subtitle"))->text(),
             QStringLiteral("Reparatie/onderhoud registreren voor: Kerkje"));
    // An id far above that of the only piece in the new database, so no item has it. The form must
    // still open, with the plain word "item" where the name would stand.
    open_form(kerkje_ + 1000);
    QCOMPARE(widget<QLabel>(QStringLiteral("header_subtitle"))->text(),
             QStringLiteral("Reparatie/onderhoud registreren voor: item"));
}

void RepairFormTest::unchanged_save_stores_defaults()
{
    open_form(kerkje_);
    click(QStringLiteral("repair_save"));
    flush_deletes();

    const Row repair = only_repair(kerkje_);
    QCOMPARE(row_value(repair, QStringLiteral("item_id")).toLongLong(), kerkje_);
    // The date the form starts with is stored as it was shown, although the user never touched the
    // field.
    QCOMPARE(row_text(repair, QStringLiteral("datum")), QStringLiteral("15-12-2025"));
    for (const char* column : {"probleem", "oplossing", "uitvoerder", "notities", "foto_voor", "foto_na"})
        QVERIFY2(row_text(repair, QString::fromLatin1(column)).isEmpty(), column);
    QCOMPARE(row_value(repair, QStringLiteral("kosten")).toDouble(), 0.0);

    // One information message is expected, and the count over all kinds below is also one.
    // Together they rule out any further warning, error or question.
    const auto infos = fixture_->dialogs.calls(QStringLiteral("information"));
    QCOMPARE(infos.size(), 1);
    QCOMPARE(infos.first().title, QStringLiteral("Opgeslagen"));
    QCOMPARE(infos.first().text, QStringLiteral("De reparatie is opgeslagen."));
    QCOMPARE(fixture_->dialogs.calls().size(), 1);
    // Back on the piece, and the form is gone.
    QCOMPARE(header_title(), QStringLiteral("Itemdetail"));
    // Meaningful only after the flush above, because a form that is merely scheduled for deletion
    // would still be found.
    QVERIFY(!form());
    QVERIFY(photo_files().isEmpty());
}

void RepairFormTest::cost_texts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::newRow("euro sign and comma") << QStringLiteral("€ 12,50") << 12.5;
    QTest::newRow("comma") << QStringLiteral("12,50") << 12.5;
    QTest::newRow("point") << QStringLiteral("12.50") << 12.5;
    QTest::newRow("blanks around") << QStringLiteral("  7,25  ") << 7.25;
    // An emptied field counts as zero and is not refused, unlike a text that is no number.
    QTest::newRow("empty") << QString() << 0.0;
    // With both separators present the point groups thousands and the comma marks the decimals, so
    // 1.234,50 becomes 1234.5. A point on its own, as in 12.50 above, is the decimal sign.
    QTest::newRow("both separators, Dutch") << QStringLiteral("1.234,50") << 1234.5;
}

void RepairFormTest::cost_that_is_no_amount_is_refused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("a word") << QStringLiteral("abc") << QStringLiteral("Kosten: 'abc' is geen bedrag.");
    // The message quotes the text without its outer blanks, while the field itself keeps them; the
    // test compares the two separately.
    QTest::newRow("words around a number, trimmed in the message")
        << QStringLiteral(" twaalf euro ") << QStringLiteral("Kosten: 'twaalf euro' is geen bedrag.");
    // Repeated points are not read as thousands separators here, so the text is refused and not
    // turned into 123.
    QTest::newRow("two decimal points") << QStringLiteral("1.2.3") << QStringLiteral("Kosten: '1.2.3' is geen bedrag.");
}

void RepairFormTest::cost_that_is_no_amount_is_refused()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    RepairFormScreen* screen = open_form(kerkje_);
    const QString photo = sources_.filePath(QStringLiteral("voor.png"));
    write_image(photo);
    // The chosen photo is copied at once; saving would copy nothing more.
    fixture_->dialogs.choose_file(photo);
    click(QStringLiteral("repair_choose_before"));
    // The listing after the choice is the baseline. Comparing with it after the refused save shows
    // both that no file was added and that the copy was not removed.
    const QStringList copied = photo_files();
    widget<QLineEdit>(QStringLiteral("repair_probleem"))->setText(QStringLiteral("Dak lekt"));
    widget<QLineEdit>(QStringLiteral("repair_kosten"))->setText(typed);
    // Drops the file dialog recorded by the choice, so that the count below covers only what
    // saving showed.
    fixture_->dialogs.clear();
    click(QStringLiteral("repair_save"));

    const auto calls = fixture_->dialogs.calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().kind, QStringLiteral("warning"));
    QCOMPARE(calls.first().title, QStringLiteral("Ongeldig bedrag"));
    QCOMPARE(calls.first().text, message);
    QVERIFY(app().db().get_repairs(kerkje_).empty());
    QCOMPARE(photo_files(), copied);
    // The form stays as it was, for the user to correct.
    flush_deletes();
    // Compares the pointers: it must be the same form object, not a new one filled with the same
    // texts. The flush before it would have removed a form that was already scheduled for
    // deletion.
    QCOMPARE(form(), screen);
    QCOMPARE(widget<QLineEdit>(QStringLiteral("repair_kosten"))->text(), typed);
    QCOMPARE(widget<QLineEdit>(QStringLiteral("repair_probleem"))->text(), QStringLiteral("Dak lekt"));
}

void RepairFormTest::cost_texts()
{
    QFETCH(QString, typed);
    QFETCH(double, stored);
    open_form(kerkje_);
    auto* kosten = widget<QLineEdit>(QStringLiteral("repair_kosten"));
    kosten->setText(typed);
    click(QStringLiteral("repair_save"));
    const QVariant value = row_value(only_repair(kerkje_), QStringLiteral("kosten"));
    QCOMPARE(value.toDouble(), stored);
}

void RepairFormTest::texts_are_trimmed_and_stored_data()
{
    // The field is the object name of the input and the column is where its text must end up. They
    // are given apart because the names differ, as with repair_uitgevoerd and oplossing.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    QTest::newRow("notes between blank lines")
        << QStringLiteral("repair_notes_box") << QStringLiteral("\n\n  Lijm gebruikt  \n\n") << QStringLiteral("notities")
        << QStringLiteral("Lijm gebruikt");
    // Trimming works on the ends only: the closing line break goes, the blank line between the two
    // words stays.
    QTest::newRow("notes keep inner lines") << QStringLiteral("repair_notes_box") << QStringLiteral("Eerst\n\nDan\n")
                                            << QStringLiteral("notities") << QStringLiteral("Eerst\n\nDan");
    QTest::newRow("work done goes to oplossing") << QStringLiteral("repair_uitgevoerd")
                                                 << QStringLiteral(" Dak gelijmd ") << QStringLiteral("oplossing")
                                                 << QStringLiteral("Dak gelijmd");
    QTest::newRow("problem") << QStringLiteral("repair_probleem") << QStringLiteral("Schoorsteen los ")
                             << QStringLiteral("probleem") << QStringLiteral("Schoorsteen los");
    QTest::newRow("performer") << QStringLiteral("repair_uitvoerder") << QStringLiteral("  Hobbywinkel")
                               << QStringLiteral("uitvoerder") << QStringLiteral("Hobbywinkel");
    QTest::newRow("date as typed") << QStringLiteral("repair_datum") << QStringLiteral(" ergens in 2019 ")
                                   << QStringLiteral("datum") << QStringLiteral("ergens in 2019");
    // A date the user empties stays empty; saving does not put the starting date back.
    QTest::newRow("date emptied") << QStringLiteral("repair_datum") << QString() << QStringLiteral("datum")
                                  << QString();
}

void RepairFormTest::texts_are_trimmed_and_stored()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    open_form(kerkje_);
    // The notes box is a QPlainTextEdit, so this lookup gives null for it and the other branch
    // runs. findChild is used because widget() would stop the run on the type mismatch.
    if (auto* entry = app().findChild<QLineEdit*>(field))
        entry->setText(typed);
    else
        widget<QPlainTextEdit>(field)->setPlainText(typed);
    click(QStringLiteral("repair_save"));
    const Row repair = only_repair(kerkje_);
    QCOMPARE(row_text(repair, column), stored);
    // The text comparison alone would not tell an empty text from a NULL, so this makes sure that
    // an emptied field is stored as a value.
    QVERIFY(!row_value(repair, column).isNull());
}

void RepairFormTest::both_keys_of_work_done_are_one_field()
{
    RepairFormScreen* screen = open_form(kerkje_);
    // Both keys must give the same entry. The steps below then write through one key and read
    // through the other and through the widget.
    QCOMPARE(screen->repair_vars.value(QStringLiteral("oplossing")),
             screen->repair_vars.value(QStringLiteral("uitgevoerd")));
    screen->set_var_text(QStringLiteral("oplossing"), QStringLiteral("Opnieuw geverfd"));
    QCOMPARE(widget<QLineEdit>(QStringLiteral("repair_uitgevoerd"))->text(), QStringLiteral("Opnieuw geverfd"));
    QCOMPARE(screen->var_text(QStringLiteral("uitgevoerd")), QStringLiteral("Opnieuw geverfd"));

    // With only one of the two keys left, saving binds the other again.
    screen->repair_vars.remove(QStringLiteral("oplossing"));
    // The key just removed has the same name as the column that is checked next, so the text can
    // arrive there only if saving gets by with the other key.
    click(QStringLiteral("repair_save"));
    QCOMPARE(row_text(only_repair(kerkje_), QStringLiteral("oplossing")), QStringLiteral("Opnieuw geverfd"));
}

void RepairFormTest::chosen_photo_is_copied_at_once_data()
{
    // The value of which is used to build widget names and the expected file name, so it has to be
    // exactly before or after. The extension is the one the copy must have: lower case, or empty
    // when the source has none.
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("source_name");
    QTest::addColumn<QString>("extension");
    QTest::newRow("before, upper-case extension") << QStringLiteral("before") << QStringLiteral("Kerkje.JPG")
                                                  << QStringLiteral(".jpg");
    QTest::newRow("after, png") << QStringLiteral("after") << QStringLiteral("na.png") << QStringLiteral(".png");
    QTest::newRow("before, no extension") << QStringLiteral("before") << QStringLiteral("zonder_extensie")
                                          << QString();
}

void RepairFormTest::chosen_photo_is_copied_at_once()
{
    QFETCH(QString, which);
    QFETCH(QString, source_name);
    QFETCH(QString, extension);
    const QString source = sources_.filePath(source_name);
    write_image(source);
    // A source file dated in the past, to see that the copy keeps its time.
    {
        // setFileTime needs an open file. The enclosing braces close it again before the form
        // copies it.
        QFile f(source);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime(QDate(2020, 3, 4), QTime(5, 6, 7)), QFileDevice::FileModificationTime));
    }
    // Set before the photo is chosen, because the name of the copy carries this moment: 3 December
    // 2025, 14:15:02 appears as 20251203_141502.
    fixture_->clock.set(QDateTime(QDate(2025, 12, 3), QTime(14, 15, 2)));
    RepairFormScreen* screen = open_form(kerkje_);
    fixture_->dialogs.choose_file(source);
    click(QStringLiteral("repair_choose_") + which);

    const auto dialogs = fixture_->dialogs.calls(QStringLiteral("open_file"));
    QCOMPARE(dialogs.size(), 1);
    QCOMPARE(dialogs.first().title, QStringLiteral("Kies reparatiefoto"));
    QVERIFY(dialogs.first().text.isEmpty());
    QCOMPARE(dialogs.first().filters.size(), 2);
    QCOMPARE(dialogs.first().filters[0].label, QStringLiteral("Afbeeldingen"));
    QCOMPARE(dialogs.first().filters[0].patterns, QStringLiteral("*.jpg *.jpeg *.png *.webp *.bmp"));
    QCOMPARE(dialogs.first().filters[1].label, QStringLiteral("Alle bestanden"));
    QCOMPARE(dialogs.first().filters[1].patterns, QStringLiteral("*.*"));

    const QStringList files = photo_files();
    QCOMPARE(files.size(), 1);
    // For the first row this accepts repair_before_20251203_141502_, six hexadecimal digits and
    // .jpg. The extension is escaped so that its point matches only a point. With an empty
    // extension the name must end right after the digits.
    const QRegularExpression pattern(QStringLiteral("^repair_%1_20251203_141502_[0-9a-f]{6}%2$")
                                         .arg(which, QRegularExpression::escape(extension)));
    QVERIFY2(pattern.match(files.first()).hasMatch(), qPrintable(files.first()));
    const QString copy = photos_dir() + QLatin1Char('/') + files.first();
    // Equal bytes show that the picture is copied as a file and not decoded and saved anew.
    QCOMPARE(read_file(copy), read_file(source));
    QCOMPARE(QFileInfo(copy).lastModified(), QFileInfo(source).lastModified());

    const bool before = which == QLatin1String("before");
    QCOMPARE(before ? screen->repair_photo_before : screen->repair_photo_after, copy);
    // The two photos are independent: choosing one leaves the path of the other empty.
    QVERIFY((before ? screen->repair_photo_after : screen->repair_photo_before).isEmpty());
    // The name of the file chosen, the stored one as its tooltip.
    QCOMPARE(widget<QLabel>(QStringLiteral("repair_%1_label").arg(which))->text(), source_name);
    QCOMPARE(widget<QLabel>(QStringLiteral("repair_%1_label").arg(which))->toolTip(), files.first());
    QCOMPARE(widget<QLabel>(QStringLiteral("repair_%1_label").arg(before ? QStringLiteral("after")
                                                                         : QStringLiteral("before")))
                 ->text(),
             before ? QStringLiteral("Geen foto na") : QStringLiteral("Geen foto vóór"));

    // Saving keeps the copy as it is: no second file.
    click(QStringLiteral("repair_save"));
    const Row repair = only_repair(kerkje_);
    QCOMPARE(row_text(repair, before ? QStringLiteral("foto_voor") : QStringLiteral("foto_na")), copy);
    QVERIFY(row_text(repair, before ? QStringLiteral("foto_na") : QStringLiteral("foto_voor")).isEmpty());
    // The copy already lies in the photo folder, so saving stores its path and makes no second one
    // under another name.
    QCOMPARE(photo_files().size(), 1);
    QCOMPARE(fixture_->dialogs.calls(QStringLiteral("error")).size(), 0);
}

void RepairFormTest::cancelled_photo_dialog_changes_nothing()
{
    RepairFormScreen* screen = open_form(kerkje_);
    // An empty path is how a cancelled file dialog is reported.
    fixture_->dialogs.choose_file(QString());
    click(QStringLiteral("repair_choose_before"));
    // Shows that the dialog did open. Without this the checks below would also pass if the button
    // did nothing.
    QCOMPARE(fixture_->dialogs.calls(QStringLiteral("open_file")).size(), 1);
    QVERIFY(screen->repair_photo_before.isEmpty());
    QCOMPARE(widget<QLabel>(QStringLiteral("repair_before_label"))->text(), QStringLiteral("Geen foto vóór"));
    QVERIFY(photo_files().isEmpty());
}

void RepairFormTest::choosing_twice_keeps_both_copies_and_stores_second()
{
    const QString first = sources_.filePath(QStringLiteral("eerste.png"));
    const QString second = sources_.filePath(QStringLiteral("tweede.png"));
    write_image(first, Qt::red);
    write_image(second, Qt::blue);
    RepairFormScreen* screen = open_form(kerkje_);
    fixture_->dialogs.choose_file(first);
    click(QStringLiteral("repair_choose_before"));
    // The path is kept in a local because the second choice overwrites the member.
    const QString first_copy = screen->repair_photo_before;
    // Within the same second: the random part keeps the names apart.
    fixture_->dialogs.choose_file(second);
    click(QStringLiteral("repair_choose_before"));
    const QString second_copy = screen->repair_photo_before;
    QVERIFY(first_copy != second_copy);
    QCOMPARE(photo_files().size(), 2);
    QCOMPARE(read_file(first_copy), read_file(first));
    QCOMPARE(read_file(second_copy), read_file(second));
    QCOMPARE(widget<QLabel>(QStringLiteral("repair_before_label"))->text(), QStringLiteral("tweede.png"));
    QCOMPARE(widget<QLabel>(QStringLiteral("repair_before_label"))->toolTip(), QFileInfo(second_copy).fileName());

    click(QStringLiteral("repair_save"));
    QCOMPARE(row_text(only_repair(kerkje_), QStringLiteral("foto_voor")), second_copy);
    // The first copy stays in the folder although no repair refers to it; replacing a choice
    // deletes nothing.
    QCOMPARE(photo_files().size(), 2);
}

void RepairFormTest::failed_copy_at_choice_is_copied_at_saving()
{
    const QString source = sources_.filePath(QStringLiteral("voor.PNG"));
    write_image(source);
    // A file where the photo folder should be: the immediate copy fails.
    QVERIFY(QDir(photos_dir()).removeRecursively());
    // With a plain file at this path the folder can be neither used nor created, so the copy fails
    // on any platform.
    write_file(photos_dir(), "not a folder");
    RepairFormScreen* screen = open_form(kerkje_);
    fixture_->dialogs.choose_file(source);
    click(QStringLiteral("repair_choose_before"));
    // After a failed copy the form keeps the path of the source itself, which lets saving try
    // again. The user is not told at this point.
    QCOMPARE(screen->repair_photo_before, source);
    QCOMPARE(widget<QLabel>(QStringLiteral("repair_before_label"))->text(), QStringLiteral("voor.PNG"));
    QCOMPARE(fixture_->dialogs.calls().size(), 1);  // the file dialog, no message

    // Only the blocking file is removed and the folder is not put back, so saving has to create it
    // before copying.
    QVERIFY(QFile::remove(photos_dir()));
    click(QStringLiteral("repair_save"));
    const QString stored = row_text(only_repair(kerkje_), QStringLiteral("foto_voor"));
    // A copy made at saving is named differently from one made at the choice: it has the name of
    // the piece and the fixture's time, 15 December 2025 at 10:15:30, but no random part. The
    // extension of voor.PNG becomes lower case here too.
    QCOMPARE(stored, photos_dir() + QStringLiteral("/reparatie_voor_Kerkje_20251215_101530.png"));
    QCOMPARE(read_file(stored), read_file(source));
}

void RepairFormTest::failed_copy_at_saving_stores_nothing()
{
    const QString source = sources_.filePath(QStringLiteral("weg.png"));
    write_image(source);
    QVERIFY(QDir(photos_dir()).removeRecursively());
    write_file(photos_dir(), "not a folder");
    RepairFormScreen* screen = open_form(kerkje_);
    fixture_->dialogs.choose_file(source);
    click(QStringLiteral("repair_choose_before"));
    QCOMPARE(screen->repair_photo_before, source);
    // The photo folder is back, but the chosen photo is gone by now.
    QVERIFY(QFile::remove(photos_dir()));
    // The folder is restored so that the missing source is the one reason left for the copy to
    // fail.
    QVERIFY(QDir().mkpath(photos_dir()));
    QVERIFY(QFile::remove(source));
    widget<QLineEdit>(QStringLiteral("repair_probleem"))->setText(QStringLiteral("Dak los"));
    widget<QPlainTextEdit>(QStringLiteral("repair_notes_box"))->setPlainText(QStringLiteral("Lijm gebruikt"));

    click(QStringLiteral("repair_save"));
    flush_deletes();
    // The copy comes before the row: if it fails, the texts are not stored on their own either,
    // and the user can save again without making a duplicate.
    QVERIFY(app().db().get_repairs(kerkje_).empty());
    const auto errors = fixture_->dialogs.calls(QStringLiteral("error"));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().title, QStringLiteral("Opslaan mislukt"));
    // The message shows the path in the platform's own notation, so the expected path is converted
    // as well; on Windows the slashes become backslashes.
    QVERIFY2(errors.first().text.contains(QDir::toNativeSeparators(source)), qPrintable(errors.first().text));
    QCOMPARE(fixture_->dialogs.calls(QStringLiteral("information")).size(), 0);
    // The form stays as it was filled in.
    QCOMPARE(form(), screen);
    QCOMPARE(header_title(), QStringLiteral("Reparatie toevoegen"));
    QCOMPARE(widget<QLineEdit>(QStringLiteral("repair_probleem"))->text(), QStringLiteral("Dak los"));
    QCOMPARE(widget<QPlainTextEdit>(QStringLiteral("repair_notes_box"))->toPlainText(), QStringLiteral("Lijm gebruikt"));
    QCOMPARE(widget<QLabel>(QStringLiteral("repair_before_label"))->text(), QStringLiteral("weg.png"));
    QCOMPARE(screen->repair_photo_before, source);
}

void RepairFormTest::item_deleted_meanwhile_stores_nothing()
{
    RepairFormScreen* screen = open_form(kerkje_);
    widget<QLineEdit>(QStringLiteral("repair_probleem"))->setText(QStringLiteral("Barst"));
    // Deleted directly in the database while the form stays open, so the form still holds an id
    // that no longer exists.
    app().db().delete_item(kerkje_);
    click(QStringLiteral("repair_save"));
    flush_deletes();
    // Counts the repairs of all pieces, since a row stored under any id would be wrong here.
    QCOMPARE(app().db().count_repairs(), 0);
    QVERIFY(fixture_->dialogs.calls().isEmpty());
    QCOMPARE(form(), screen);
    QCOMPARE(widget<QLineEdit>(QStringLiteral("repair_probleem"))->text(), QStringLiteral("Barst"));
}

void RepairFormTest::cancel_after_choosing_photos_keeps_copies()
{
    const QString before = sources_.filePath(QStringLiteral("voor.jpg"));
    const QString after = sources_.filePath(QStringLiteral("na.png"));
    write_image(before);
    write_image(after);
    open_form(kerkje_);
    // The answer for the file dialog is set anew before each click, as the two buttons must get
    // different files.
    fixture_->dialogs.choose_file(before);
    click(QStringLiteral("repair_choose_before"));
    fixture_->dialogs.choose_file(after);
    click(QStringLiteral("repair_choose_after"));
    QCOMPARE(photo_files().size(), 2);

    // Chosen photos are a change: leaving asks first.
    fixture_->dialogs.answer_question(true);
    click(QStringLiteral("repair_cancel"));
    flush_deletes();
    QCOMPARE(header_title(), QStringLiteral("Itemdetail"));
    QVERIFY(!form());
    QCOMPARE(app().db().count_repairs(), 0);
    // Cancelling discards the form but leaves both copies on disk, just as choosing a second photo
    // leaves the first.
    QCOMPARE(photo_files().size(), 2);
    QCOMPARE(fixture_->dialogs.calls(QStringLiteral("information")).size(), 0);
}

void RepairFormTest::leaving_with_unsaved_changes_asks_first_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("way_out");
    QTest::addColumn<int>("answer");  // -1: no question expected; 0 Nee, 1 Ja
    QTest::addColumn<bool>("form_stays");
    // The way out is an object name starting with repair_, the word close, or the end of a sidebar
    // button's text; the test picks its action from that.
    QTest::newRow("an untouched form cancels without a question") << false << "repair_cancel" << -1 << false;
    QTest::newRow("a typed problem asks at Annuleren, and Nee keeps the form") << true << "repair_cancel" << 0 << true;
    QTest::newRow("a typed problem asks before a sidebar button, and Ja leaves") << true << "Reparaties" << 1 << false;
    QTest::newRow("the window's close button asks too, and Nee keeps the window") << true << "close" << 0 << true;
}

void RepairFormTest::leaving_with_unsaved_changes_asks_first()
{
    QFETCH(bool, changed);
    QFETCH(QString, way_out);
    QFETCH(int, answer);
    QFETCH(bool, form_stays);
    RepairFormScreen* screen = open_form(kerkje_);
    app().show();
    // Key events make the change the way a user does. Unlike setText they also emit textEdited.
    if (changed)
        QTest::keyClicks(widget<QLineEdit>(QStringLiteral("repair_probleem")), QStringLiteral("Barst"));
    // An answer is prepared only where a question is expected; the count of questions below then
    // checks that expectation in both directions.
    if (answer >= 0)
        fixture_->dialogs.answer_question(answer == 1);
    if (way_out == QLatin1String("close")) {
        app().close();
    } else if (way_out.startsWith(QLatin1String("repair_"))) {
        click(way_out);
    } else {
        // The sidebar buttons share one object name, so the right one is found by its text.
        // Matching the end allows for something in front of the word.
        for (QPushButton* b : app().findChildren<QPushButton*>(QStringLiteral("menu_button")))
            if (b->text().endsWith(way_out))
                QTest::mouseClick(b, Qt::LeftButton);
    }
    flush_deletes();
    const auto questions = fixture_->dialogs.calls(QStringLiteral("question"));
    QCOMPARE(questions.size(), answer >= 0 ? 1 : 0);
    // The old pointer is only compared and not followed, since the form may have been deleted by
    // the flush above.
    QCOMPARE(form() == screen, form_stays);
    if (form_stays) {
        QVERIFY(app().isVisible());
        QCOMPARE(widget<QLineEdit>(QStringLiteral("repair_probleem"))->text(), QStringLiteral("Barst"));
    }
    // Holds for every row: neither leaving nor staying may store the typed problem as a repair.
    QCOMPARE(app().db().count_repairs(), 0);
}

// Supplies main with a QApplication and runs the slots. The generated moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(RepairFormTest)
#include "test_repair_form.moc"
