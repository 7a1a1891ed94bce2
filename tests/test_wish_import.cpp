// Importing a sheet into the wishlist: the columns mapped to a wish's
// fields, the check against the stored wishes, the wishes stored with their
// pictures, and the undo; and the choice "Importeren als" of the window.
#include <memory>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "core/exchange/importer.h"
#include "core/exchange/xlsx_export.h"
#include "support/app_fixture.h"
#include "support/images.h"
#include "support/records.h"
#include "support/temp_app_data.h"
#include "ui/app.h"
#include "ui/reports/import_window.h"
#include "ui/wishlist/wishlist_screen.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// The check and the import read the time from this clock, which stands still at 2025-12-15
// 10:15:30. The database of the fixture has its own clock, fx_->clock, so advancing that one
// leaves this one alone.
const FixedClock pinned_clock;

// The three belong together: the mapping speaks of columns of this table and the check of its
// rows, so a Prepared must not be mixed with parts of another sheet.
struct Prepared {
    SheetTable table;
    ColumnMapping mapping;
    ImportCheck check;
};

// A file read and checked against the stored wishes, as the window does it
// for "verlanglijst".
Prepared prepare(const QString& path, const Database& db)
{
    Prepared p;
    // A CSV file has a single sheet, number 0. The workbook test needs sheet 2 and therefore takes
    // these steps itself.
    p.table = open_table_source(path)->read_sheet(0);
    p.mapping = auto_map(p.table, ImportTarget::Wishlist);
    // The stored wishes are read at this moment, so a test has to store its wishes before it calls
    // prepare. The folder of the sheet goes along because the sheets name their pictures without a
    // path: "molen.png" is looked for beside the sheet.
    p.check = check_import(p.table, p.mapping, existing_wishes(db), QFileInfo(path).absolutePath(), pinned_clock);
    return p;
}

// Runs the import on what prepare found. The target given here has to be the one the columns were
// mapped for, which is why both helpers fix it to the wishlist. A failing import throws
// ImportError to the caller.
ImportResult import(Database& db, const AppPaths& paths, const Prepared& p,
                    DuplicateChoice choice = DuplicateChoice::Skip)
{
    return run_import(db, paths, pinned_clock, {p.table, p.mapping, p.check, choice, ImportTarget::Wishlist});
}

// Gives one entry for each used column, in the order of the sheet, so that a whole mapping
// compares with one list. A column without a field shows as "-".
QStringList mapped_keys(const SheetTable& table, const ColumnMapping& mapping)
{
    QStringList keys;
    for (const int column : table.used_columns()) {
        const int field = mapping.field_of(column);
        // A negative number means that the column has no field. It has to be caught before the
        // cast to size_t, which would turn it into a huge index.
        keys << (field < 0 ? QStringLiteral("-") : import_fields()[size_t(field)].key);
    }
    return keys;
}

// One line for each wish, in the list's own order by name. Empty fields keep their place, so a
// wish with only a name, priority and price reads "Slee||||Ooit|12|". The picture and the times
// are not in it; tests that need those check them apart.
QStringList wishes_as_text(const Database& db)
{
    QStringList out;
    for (const Wish& w : db.list_wishes())
        out << QStringList{w.naam, w.serie, w.artikelnummer, w.uitgiftejaar, w.prioriteit,
                           QString::number(w.max_prijs), w.opmerkingen}
                   .join(QLatin1Char('|'));
    return out;
}

}  // namespace

// Qt Test calls init and cleanup around each test, and around each row of a test with data, so
// every one starts with an empty database. Functions ending in _data only supply the rows.
class TestWishImport : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempAppData> fx_;
    std::unique_ptr<Database> db_;
    // Unlike the database, this folder lives as long as the test object. Files of earlier tests
    // stay in it, so the tests give their sheets names of their own.
    QTemporaryDir sheets_;

    // Writes the bytes under this name in the shared folder and returns the full path, from which
    // prepare also derives the folder for the pictures.
    QString sheet(const QString& name, const QByteArray& bytes)
    {
        const QString path = sheets_.filePath(name);
        write_file(path, bytes);
        return path;
    }

private Q_SLOTS:
    void init()
    {
        // The fixture comes first: the database is opened on its path and with its clock.
        fx_ = std::make_unique<TempAppData>();
        fx_->create_folders();
        db_ = std::make_unique<Database>(fx_->paths().db_path, fx_->clock);
    }
    void cleanup()
    {
        // The reverse of init: the database closes before the fixture that owns its path and clock
        // goes.
        db_.reset();
        fx_.reset();
    }

    // The same headers go to a wish's fields or a piece's, by what is imported.
    void headers_map_to_the_targets_fields()
    {
        const QString path = sheet("kop.csv", "Naam;Serie;12NC;Jaar;Prijs;Prioriteit;Notities;Foto;Aankoopdatum\r\n"
                                              "Molen;Winterdorp;1;1998;10;Hoog;;;\r\n");
        const SheetTable table = open_table_source(path)->read_sheet(0);
        // "Prijs" becomes the highest price to pay, and "Aankoopdatum" finds no field, since a
        // wish hasn't been bought yet.
        QCOMPARE(mapped_keys(table, auto_map(table, ImportTarget::Wishlist)),
                 QStringList({"naam", "serie", "artikelnummer", "uitgiftejaar", "max_prijs", "prioriteit",
                              "opmerkingen", "fotos", "-"}));
        // Without a target the columns go to the fields of a piece. "Prijs" is now the purchase
        // price, the date has a field, and "Prioriteit" is the column left over.
        QCOMPARE(mapped_keys(table, auto_map(table)),
                 QStringList({"naam", "serie", "artikelnummer", "uitgiftejaar", "aankoopprijs", "-", "opmerkingen",
                              "fotos", "aankoopdatum"}));
    }

    void rows_become_wishes_with_their_pictures()
    {
        write_png(sheets_.filePath("molen.png"));
        // The second picture really exists, so when it isn't copied below, that is because only
        // the first one counts and not because the file was missing.
        write_png(sheets_.filePath("tweede.png"));
        // This piece has the 12NC of the row "Kerk" below. It must not turn that row into a
        // duplicate, as only wishes are compared with wishes.
        test::add_piece(*db_, "Kerk", {{"artikelnummer", "500"}});
        // The rows cover different cases: blanks around a name, a decimal comma and a priority in
        // lower case; a row with little more than a name; "twaalf", which is no number and makes
        // the row an error; and "Ooit", a priority outside the usual choices.
        const QString path = sheet("wensen.csv",
                                   "Naam;Serie;12NC;Jaar;Max. prijs;Prioriteit;Notities;Foto\r\n"
                                   " Molen ;Winterdorp;100;1998;45,50;hoog;met wieken;molen.png|tweede.png\r\n"
                                   "Kerk;;500;;;;;\r\n"
                                   "Smidse;Winterdorp;;;twaalf;;;\r\n"
                                   "Slee;;;;12;Ooit;;\r\n");
        const Prepared p = prepare(path, *db_);
        // A wish for what the collection holds is a wish all the same.
        QCOMPARE(p.check.new_rows, 3);
        // "Smidse" is the one error. Three new rows and one error account for all four rows of the
        // sheet.
        QCOMPARE(p.check.errors, 1);
        const ImportResult result = import(*db_, fx_->paths(), p);
        QCOMPARE(result.added, 3);
        // The faulty row is counted as failed and doesn't hold up the other three.
        QCOMPARE(result.failed, 1);
        QVERIFY(!result.backup_folder.isEmpty());
        // The values are stored tidied: " Molen " without its blanks, "45,50" as 45.5 and "hoog"
        // as "Hoog". An empty priority became "Normaal", while "Ooit" stayed as typed. The order
        // is by name, which puts Molen at index 1 for the lines below.
        QCOMPARE(wishes_as_text(*db_), QStringList({"Kerk||500||Normaal|0|", "Molen|Winterdorp|100|1998|Hoog|45.5|met wieken",
                                                    "Slee||||Ooit|12|"}));
        // The first photo is the wish's picture, copied as the wish form copies it.
        const Wish molen = db_->list_wishes().at(1);
        // The file name is made of the wish's name, "_wens_" and the time of the clock, 2025-12-15
        // 10:15:30.
        QCOMPARE(molen.foto, fx_->paths().photos_dir + "/Molen_wens_20251215_101530.png");
        QCOMPARE(read_file(molen.foto), read_file(sheets_.filePath("molen.png")));
        // A single file, so tweede.png was not copied along.
        QCOMPARE(QDir(fx_->paths().photos_dir).entryList(QDir::Files).size(), 1);
        // The collection is as it was.
        QCOMPARE(db_->count_items(), 1);
    }

    void duplicates_of_stored_wishes_are_skipped_updated_or_added_data()
    {
        // The choice travels as an int, since a test column needs a type that Qt's meta-type
        // system knows. The test casts it back.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("wishes");
        QTest::newRow("Overslaan") << int(DuplicateChoice::Skip)
                                   << QStringList({"Molen|Winterdorp|100||Normaal|40|oud", "Slee||||Normaal|0|"});
        // The sheet has no columns for the series, price or notes, so these keep their stored
        // values and only the priority changes to "Hoog".
        QTest::newRow("Bijwerken fills in what the sheet gives")
            << int(DuplicateChoice::Update)
            << QStringList({"Molen|Winterdorp|100||Hoog|40|oud", "Slee||||Normaal|0|"});
        // The second Molen holds what its row gives and nothing of the stored wish: no series, no
        // notes and a price of 0.
        QTest::newRow("Toch toevoegen")
            << int(DuplicateChoice::Add)
            << QStringList({"Molen|Winterdorp|100||Normaal|40|oud", "Molen||100||Hoog|0|", "Slee||||Normaal|0|"});
    }
    void duplicates_of_stored_wishes_are_skipped_updated_or_added()
    {
        QFETCH(int, choice);
        Wish molen;
        molen.naam = "Molen";
        molen.serie = "Winterdorp";
        molen.artikelnummer = "100";
        molen.max_prijs = 40;
        molen.opmerkingen = "oud";
        db_->add_wish(molen);
        // Molen has the name and 12NC of the stored wish. Slee matches nothing, so it is added
        // whichever choice is made.
        const QString path = sheet("dubbel.csv", "Naam;12NC;Prioriteit\r\nMolen;100;Hoog\r\nSlee;;\r\n");
        const Prepared p = prepare(path, *db_);
        QCOMPARE(p.check.duplicates, 1);
        import(*db_, fx_->paths(), p, static_cast<DuplicateChoice>(choice));
        QTEST(wishes_as_text(*db_), "wishes");
    }

    void undo_takes_the_wishes_back_out()
    {
        write_png(sheets_.filePath("slee.png"));
        Wish molen;
        molen.naam = "Molen";
        molen.artikelnummer = "100";
        // The two stored wishes are both updated by the import. Molen is then left alone, and Kerk
        // is edited by hand before the undo.
        const qint64 stored = db_->add_wish(molen);
        Wish kerk;
        kerk.naam = "Kerk";
        kerk.artikelnummer = "200";
        const qint64 kerk_id = db_->add_wish(kerk);
        Wish oud;
        oud.naam = "Oude wens";
        // A wish deleted by hand leaves an offer to undo that delete. The end of the test checks
        // that the undo of the import neither uses it up nor replaces it.
        db_->delete_wishes({db_->add_wish(oud)});
        const QStringList before = wishes_as_text(*db_);
        // The stored wishes have 10:15:30 as their time. A minute later a new stamp from this
        // clock would read 10:16:30, so the old time found after the undo has to be the restored
        // one.
        fx_->clock.advance(60);
        const QString path = sheet("undo.csv", "Naam;12NC;Max. prijs;Foto\r\nMolen;100;25;\r\nKerk;200;30;\r\n"
                                               "Slee;;12;slee.png\r\nBrug;;;\r\n");
        const Prepared p = prepare(path, *db_);
        const ImportResult result = import(*db_, fx_->paths(), p, DuplicateChoice::Update);
        // Slee and Brug are new; Molen and Kerk have the name and 12NC of stored wishes and are
        // updated to 25 and 30.
        QCOMPARE(result.added, 2);
        QCOMPARE(result.updated, 2);
        // Changed by hand since: left as it is, and named.
        Wish edited = *db_->get_wish(kerk_id);
        // The edit starts from the wish as the import left it, so Kerk keeps the imported price of
        // 30 beside the new note.
        edited.opmerkingen = "zelf aangevuld";
        db_->update_wish(edited);

        // Read before the undo, which uses it up. It tells what the import did, so Kerk still
        // counts among the two updated wishes although the undo will pass it over.
        const PendingUndo pending = pending_undo(*db_);
        QCOMPARE(pending.added, 2);
        QCOMPARE(pending.updated, 2);
        QVERIFY(pending.wishes);
        const UndoResult undone = undo_last_import(*db_);
        QCOMPARE(undone.removed, 2);
        // Only Molen goes back. Restoring Kerk too would throw away the note typed after the
        // import.
        QCOMPARE(undone.restored, 1);
        QCOMPARE(undone.left_alone, QStringList{"Kerk"});
        // Only the first line of the summary is compared here.
        QCOMPARE(undo_summary(undone).section('\n', 0, 0),
                 QString("2 toegevoegde wensen verwijderd, 1 bijgewerkte wensen hersteld."));
        // Molen had no price before the import, so the 25 from the sheet is 0 again.
        QCOMPARE(db_->get_wish(stored)->max_prijs, 0.0);
        QCOMPARE(db_->get_wish(stored)->updated_at, QString("2025-12-15 10:15:30"));
        QStringList expected = before;
        // Kerk comes first by name. It differs from before in the imported price and the note;
        // Molen at index 1 has to be exactly as it was.
        expected[0] = "Kerk||200||Normaal|30|zelf aangevuld";
        QCOMPARE(wishes_as_text(*db_), expected);
        // The picture the import copied in goes with its wish.
        QVERIFY(QDir(fx_->paths().photos_dir).entryList(QDir::Files).isEmpty());
        // An import can be undone once; afterwards there is nothing left to offer.
        QVERIFY(!db_->has_import_undo());
        // What the undo removed is not offered back (its picture is gone);
        // the wish deleted by hand before still is.
        QCOMPARE(db_->deleted_wishes()->naam, QString("Oude wens"));
    }

    // The sheet "Verlanglijst" of the program's own workbook comes back as
    // the wishes it was written from; its row of totals is no wish.
    void the_workbooks_wishlist_sheet_imports_back_unchanged()
    {
        // The codes start with zeros, which are lost if a cell is read as a number. The prices are
        // a fraction, none at all and one above a thousand.
        const std::tuple<const char*, const char*, double> written[] = {
            {"Molen", "000123456781", 45.5}, {"Kerk", "000123456782", 0}, {"Slee", "000123456783", 1250}};
        for (const auto& [naam, code, prijs] : written) {
            Wish wish;
            wish.naam = naam;
            wish.serie = "Winterdorp";
            wish.artikelnummer = code;
            wish.uitgiftejaar = "1998";
            wish.prioriteit = PRIORITY_HIGH;
            wish.max_prijs = prijs;
            // A note that starts with an equals sign has to be written and read as text, not taken
            // for a formula.
            wish.opmerkingen = "=geen formule";
            db_->add_wish(wish);
        }
        const QStringList before = wishes_as_text(*db_);
        const ExportResult exported = write_xlsx_export(*db_, sheets_.path(), pinned_clock.now());
        QVERIFY2(exported.ok, qPrintable(exported.error));
        // Three adds to a new table received the ids 1 to 3. The wishes have to be gone before the
        // check, or their rows would count as duplicates instead of new ones.
        db_->delete_wishes({1, 2, 3});
        QVERIFY(db_->list_wishes().empty());

        Prepared p;
        const std::unique_ptr<TableSource> source = open_table_source(exported.path);
        QCOMPARE(source->sheets().at(2).name, QString("Verlanglijst"));
        // The sheet is third in the workbook, so prepare, which reads sheet 0, can't be used.
        p.table = source->read_sheet(2);
        p.mapping = auto_map(p.table, ImportTarget::Wishlist);
        p.check = check_import(p.table, p.mapping, existing_wishes(*db_), sheets_.path(), pinned_clock);
        QCOMPARE(p.check.new_rows, 3);
        // The row of totals is reported as an error and so kept out of the wishes.
        QCOMPARE(p.check.errors, 1);
        // Rows of the table count from 0 below the header and rows in the message as in the sheet:
        // indexes 0 to 2 are rows 2 to 4, so index 3 is row 5.
        QCOMPARE(p.check.message(p.table, 3), QString("Rij 5: de rij met totalen onder de gegevens, niet geïmporteerd"));
        import(*db_, fx_->paths(), p);
        QCOMPARE(wishes_as_text(*db_), before);
    }

    // A write that fails half-way stores no wish and leaves no picture behind.
    void a_failing_store_stores_nothing()
    {
        write_png(sheets_.filePath("foto.png"));
        QByteArray csv("Naam;Foto\r\n");
        // Twenty rows with the same picture, so that twelve wishes, 0 to 11, come before the one
        // that fails.
        for (int i = 0; i < 20; ++i)
            csv += QStringLiteral("Wens %1;foto.png\r\n").arg(i).toUtf8();
        const Prepared p = prepare(sheet("lang.csv", csv), *db_);
        // ABORT takes back only the statement that failed and keeps earlier ones in the
        // transaction. That the first twelve wishes are gone too is therefore the work of the
        // import and not of the trigger.
        QSqlQuery(db_->conn()).exec("CREATE TRIGGER vol BEFORE INSERT ON wishlist WHEN NEW.naam = 'Wens 12' "
                                    "BEGIN SELECT RAISE(ABORT, 'schijf vol'); END");
        try {
            import(*db_, fx_->paths(), p);
            QFAIL("the import should fail");
        } catch (const ImportError& e) {
            // The reason given by the database has to reach the user through the ImportError.
            QVERIFY2(e.text().contains("schijf vol"), qPrintable(e.text()));
        }
        QVERIFY(db_->list_wishes().empty());
        // Pictures are files and no rollback removes them; the import itself has to clear away
        // what it copied.
        QVERIFY(QDir(fx_->paths().photos_dir).entryList(QDir::Files).isEmpty());
        QVERIFY(!db_->has_import_undo());
    }

    // The window: "Importeren als" maps the columns again, checks against the
    // wishes, and imports into the wishlist.
    void the_window_imports_into_the_wishlist()
    {
        // The window needs a whole application, with a database of its own. fx_ and db_ play no
        // part in this test.
        AppFixture fx;
        FlonkerveldManagerApp& app = fx.app();
        // The piece shares its name and 12NC with the row of the sheet, so the same row is a
        // duplicate for the collection and new for the wishlist.
        test::add_piece(app.db(), "Molen", {{"artikelnummer", "100"}});
        const QString path = sheet("venster.csv", "Naam;12NC;Prijs;Prioriteit\r\nMolen;100;12,50;Laag\r\n");
        // The answer has to be ready before show_import, which asks for the file.
        fx.dialogs.choose_file(path);
        app.show_import();
        ImportWindow* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<ImportWindow*>(w))
                window = found;
        QVERIFY(window);
        auto* target = window->findChild<QComboBox*>("import_target_choice");
        QCOMPARE(target->currentText(), QString("collectie"));
        QCOMPARE(window->check().duplicates, 1);  // the piece of the collection
        // Changing the target has to renew both the mapping and the check; the lines below look at
        // each.
        window->set_target(ImportTarget::Wishlist);
        QCOMPARE(target->currentText(), QString("verlanglijst"));
        QCOMPARE(window->check().new_rows, 1);  // no such wish yet
        // Column 2 is "Prijs", which moves from the purchase price to the highest price of a wish.
        QCOMPARE(import_fields()[size_t(window->mapping().field_of(2))].key, QString("max_prijs"));
        // The boxes are named after their column, so this is the one for "Prijs".
        auto* prijs = window->findChild<QComboBox*>("mapping_field_2");
        QStringList offered;
        for (int i = 0; i < prijs->count(); ++i)
            offered << prijs->itemText(i);
        // The fields offered change with the target as well: a wish has a priority and no purchase
        // price.
        QVERIFY(offered.contains("Prioriteit") && !offered.contains("Aankoopprijs"));
        QTest::mouseClick(window->findChild<QPushButton*>("import_button"), Qt::LeftButton);
        flush_deletes();
        QCOMPARE(fx.dialogs.last().title, QString("Import voltooid"));
        // After the import the application shows the screen where the new wishes are.
        QCOMPARE(header_title(app), QString("Verlanglijst"));
        QCOMPARE(app.db().list_wishes().size(), size_t(1));
        QCOMPARE(app.db().list_wishes().front().prioriteit, QString("Laag"));
        // Still the one piece from the start, so nothing went into the collection.
        QCOMPARE(app.db().count_items(), 1);

        // And back out: the question and the message speak of wishes.
        fx.dialogs.answer_question(true);
        // Set beforehand, because the undo asks for confirmation while it runs.
        app.undo_last_import();
        QVERIFY(fx.dialogs.calls("question").last().text.contains("1 toegevoegde wensen worden verwijderd"));
        QVERIFY(app.db().list_wishes().empty());
    }
};

// Makes a QApplication, which the widgets of the last test need. The moc file is included below
// because a class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestWishImport)
#include "test_wish_import.moc"
