// Importing checked rows into the collection, and undoing the last import.

#include <memory>

#include <QDir>
#include <QDirIterator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include "core/exchange/csv_export.h"
#include "core/exchange/importer.h"
#include "core/media/photo_copy_journal.h"
#include "core/store/row.h"
#include "support/temp_app_data.h"
#include "support/images.h"
#include "support/records.h"

using namespace fvm;
using namespace fvm::test;

namespace {

// A file read and checked against the database, as the import window does it.
struct Prepared {
    SheetTable table;
    ColumnMapping mapping;
    // Built from the table and mapping beside it, so the three belong together: run_import gets
    // them as one set, and a check made for another table would not fit its rows.
    ImportCheck check;
};

// Used for the check alone. Some tests advance fx_->clock between steps; the check keeps this
// fixed time, so its verdict on a row does not shift with that or with the day the tests run.
const FixedClock pinned_clock;

// The check sees the pieces that db holds at this moment. A test that wants a row recognised as a
// duplicate must therefore store the piece before it calls this, and must not change that piece
// between here and import().
Prepared prepare(const QString& path, const Database& db, bool leave_out_warned_rows = false)
{
    Prepared p;
    p.table = open_table_source(path)->read_sheet(0);
    p.mapping = auto_map(p.table);
    // The sheet's own folder goes along so that a bare photo name in a cell, such as foto.png, is
    // looked up next to the sheet.
    p.check = check_import(p.table, p.mapping, ExistingPieces(db.item_keys()), QFileInfo(path).absolutePath(),
                           pinned_clock);
    // Changes the check in place, so it has to happen before the check goes to import(). With
    // true, rows that carry a warning are left out and end up among the skipped ones.
    p.check.leave_out_warned_rows(leave_out_warned_rows);
    return p;
}

// Runs the import with Skip and without progress reports unless told otherwise. The rows callback
// gets the progress so far and the total; when it returns false the import stops with
// ImportCancelled, when it returns true it goes on.
ImportResult import(Database& db, const AppPaths& paths, const Clock& clock, const Prepared& p,
                    DuplicateChoice choice = DuplicateChoice::Skip, const ImportProgress& rows = {})
{
    return run_import(db, paths, clock, {p.table, p.mapping, p.check, choice}, {{}, rows});
}

// Runs on the database's own connection. A statement that fails ends the whole test program,
// because the comparisons after a half-made setup would mean nothing.
void exec_sql(Database& db, const QString& sql)
{
    QSqlQuery q(db.conn());
    if (!q.exec(sql))
        qFatal("%s", qPrintable(sql));
}

// The values of every column of a piece, to compare it before and after.
QVariantList values_of(const Database& db, qint64 id)
{
    // An id without a piece gives an empty list, so comparing a vanished piece with its earlier
    // values fails instead of crashing. The id comes first in the list, which the comparison of
    // form and import relies on.
    const OptionalRow row = db.get_item(id);
    return row ? row->values() : QVariantList();
}

QStringList files_in(const QString& folder)
{
    // Names without their folder, sorted, so two lists taken at different moments can be compared
    // directly. A missing folder gives an empty list, the same as an empty one.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

}  // namespace

// Each test, and each row of a data-driven test, gets its own application folder and database from
// init(). Ids therefore start at 1 in a test, which is why several of them use fixed ids such as
// 1, 2 or 5.
class TestImporter : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempAppData> fx_;
    // Opened on the path and clock of fx_, so it is created after it and released before it.
    std::unique_ptr<Database> db_;
    // Lives as long as the test object, not one test: sheets and photos of earlier tests are still
    // there. Tests reuse names such as a.csv, so a test has to write the files it needs itself
    // rather than expect an empty folder.
    QTemporaryDir sheets_;

    // Stores the bytes untouched. Text put together as QString has to be turned into UTF-8 by the
    // caller.
    QString sheet(const QString& name, const QByteArray& bytes)
    {
        const QString path = sheets_.filePath(name);
        write_file(path, bytes);
        return path;
    }

    // Many rows, each with a photo, for the tests that stop half-way.
    QString long_sheet(int rows, const QString& poison = QString())
    {
        // One picture serves the whole sheet. The import still makes a separate copy for each row
        // that names it, so the number of files in the photo folder shows how far an import got.
        write_png(sheets_.filePath(QStringLiteral("foto.png")));
        QByteArray csv("Naam;Aankoopprijs;Foto\n");
        // A poison text replaces the name of the row at index rows / 2. With 300 rows that is
        // index 150, so 150 good rows come before it and there is work to roll back when it fails.
        for (int i = 0; i < rows; ++i)
            csv += (i == rows / 2 && !poison.isEmpty() ? poison : QStringLiteral("Stuk %1").arg(i)).toUtf8() +
                   ";1,5;foto.png\n";
        return sheet(QStringLiteral("lang.csv"), csv);
    }

private Q_SLOTS:
    void init()
    {
        // The folders must exist before the database is opened, since its file lies inside them.
        fx_ = std::make_unique<TempAppData>();
        fx_->create_folders();
        db_ = std::make_unique<Database>(fx_->paths().db_path, fx_->clock);
    }

    void cleanup()
    {
        // The database closes first: its file and its clock belong to fx_.
        db_.reset();
        fx_.reset();
    }

    // Exports four pieces, imports the file into an empty second installation and exports that
    // again. Comparing the two exports byte for byte catches a change in any exported column
    // without naming the columns one by one.
    void own_collection_export_imports_back_unchanged()
    {
        // Values that a careless round trip would damage: a number with leading zeros (007), a
        // price with a fraction, and notes holding a line break, the separator and quotation
        // marks.
        add_piece(*db_, QStringLiteral("Bakkerij"),
                  {{"artikelnummer", "123456789012"}, {"merk", "Kerstgloed"}, {"serienummer", "SN-7"},
                   {"uitgiftejaar", "2019"}, {"categorie", "Huizen"}, {"serie", "Alpendorp"}, {"status", "Te koop"},
                   {"opslaglocatie", "Zolder"}, {"baknummer", "007"}, {"doosnummer", "12"},
                   {"piepschuimnummer", "3b"}, {"aankoopdatum", "05-12-2023"}, {"aankoopprijs", 12.5},
                   {"verkoopprijs", 19.99}, {"verkoopdatum", "01-02-2024"}, {"verkoopstatus", "Verkocht"},
                   {"verzekeringswaarde", 2345678.89}, {"conditie", "Zeer goed"}, {"winkel", "Kerstmarkt"},
                   {"opmerkingen", "Regel 1\nRegel 2; met \"aanhalingstekens\""}});
        // Text that looks like a formula or a negative number must stay text, and amounts must
        // keep their exact value: 0.1 + 0.2 is not quite 0.3 as a double, 1e16 is very large and
        // 0.00005 is smaller than a cent.
        add_piece(*db_, QStringLiteral("Kerk — Noël 🎄"),
                  {{"merk", "=SOM(A1)"}, {"opmerkingen", "-5 graden"}, {"status", "Uitgeleend"},
                   {"aankoopprijs", 0.1 + 0.2}, {"verzekeringswaarde", 1e16}, {"verkoopprijs", 0.00005}});
        // A piece with nothing but a name covers the empty columns.
        add_piece(*db_, QStringLiteral("Molen"));
        // A row of an older installation: year and place only in the legacy columns.
        exec_sql(*db_, "INSERT INTO items (naam, jaartal, locatie, aankoopprijs) VALUES ('Oude smidse', '1998', "
                       "'Kelder', 25)");
        const QByteArray exported = build_csv(CsvExport::Collection, *db_);

        // A second installation with its own folders, so nothing can match as a duplicate and the
        // new pieces cannot lean on rows already stored.
        TempAppData other;
        other.create_folders();
        Database fresh(other.paths().db_path, other.clock);
        const Prepared p = prepare(sheet(QStringLiteral("Flonkerveld_Manager_collectie.csv"), exported), fresh);
        QCOMPARE(p.check.errors, 0);
        const ImportResult result = import(fresh, other.paths(), other.clock, p);
        QCOMPARE(result.added, 4);
        // The bytes must be equal, which covers the order of the pieces and the notation of
        // amounts as well as the texts.
        QCOMPARE(build_csv(CsvExport::Collection, fresh), exported);
        // And the piece reads as the form would have saved it.
        const Row smidse = fresh.search_items(QStringLiteral("smidse")).front();
        // The old row had its year in jaartal alone. After the import both columns hold 1998, so
        // code reading either one finds it.
        QCOMPARE(row_text(smidse, "uitgiftejaar"), QStringLiteral("1998"));
        QCOMPARE(row_text(smidse, "jaartal"), QStringLiteral("1998"));
        QCOMPARE(row_text(smidse, "locatie"), QStringLiteral("Kelder"));
        // Bought for 25 with no selling price given, the profit is 0 - 25 = -25.
        QCOMPARE(row_amount(smidse, "winst"), -25.0);
    }

    // Stores the same Item along both routes, add_item for the form and add_imported_item for the
    // import, and compares the two rows column by column. A column added to one route but
    // forgotten in the other fails here.
    void an_imported_piece_is_stored_as_the_form_stores_one()
    {
        Item item;
        item.naam = QStringLiteral("Molen");
        // Each text contains its own column key, such as "waarde merk", so two columns swapped by
        // one of the routes do not go unnoticed.
        for (const char* key : {"merk", "serienummer", "uitgiftejaar", "status", "opslaglocatie", "baknummer",
                                "doosnummer", "piepschuimnummer", "verkoopdatum", "verkoopstatus", "foto2", "foto5"})
            set_item_text(item, field_of(QString::fromLatin1(key)), QStringLiteral("waarde ") + QLatin1String(key));
        item.aankoopprijs = 12.5;
        item.verkoopprijs = 20.0;
        item.serie = QString();  // a null text stores the empty text
        const qint64 by_form = db_->add_item(item);
        db_->run_in_transaction([&] { db_->add_imported_item(item, QStringLiteral("[]")); });
        QVariantList form_row = values_of(*db_, by_form);
        QVariantList imported_row = values_of(*db_, by_form + 1);
        // The ids have to differ, so the imported one is checked and taken off here and the form's
        // is dropped below. What remains must be identical.
        QCOMPARE(imported_row.takeFirst().toLongLong(), by_form + 1);
        form_row.removeFirst();
        QCOMPARE(imported_row, form_row);
        // QVariant counts an integer 20 and a double 20.0 as equal, so the comparison of the lists
        // alone would not notice a value stored with another numeric type.
        for (int c = 0; c < form_row.size(); ++c)
            QCOMPARE(imported_row[c].typeId(), form_row[c].typeId());
    }

    void duplicates_with_each_choice_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<QString>("merk");
        QTest::addColumn<double>("aankoopprijs");
        QTest::addColumn<QString>("opmerkingen");
        // Three numbers in one text: added, updated, skipped.
        QTest::addColumn<QString>("counts");
        // The sheet has one row that matches the stored piece and one new row. Skipping the match
        // leaves 1 + 1 = 2 pieces.
        QTest::newRow("skipped by default") << int(DuplicateChoice::Skip) << 2 << "Oud" << 10.0 << "bewaard"
                                            << "1 0 1";
        QTest::newRow("updated: the values given overwrite, empty ones don't")
            << int(DuplicateChoice::Update) << 2 << "Nieuw" << 10.0 << "bewaard" << "1 1 0";
        // Both rows become pieces, so there are 1 + 2 = 3. The brand stays "Oud" because the test
        // reads the stored piece, which this choice leaves alone, not the new one beside it.
        QTest::newRow("added all the same") << int(DuplicateChoice::Add) << 3 << "Oud" << 10.0 << "bewaard"
                                            << "2 0 0";
    }

    void duplicates_with_each_choice()
    {
        QFETCH(int, choice);
        QFETCH(int, pieces);
        QFETCH(QString, merk);
        QFETCH(double, aankoopprijs);
        QFETCH(QString, opmerkingen);
        QFETCH(QString, counts);
        const qint64 stored = add_piece(*db_, QStringLiteral("Molen"),
                                        {{"artikelnummer", "123456789012"}, {"merk", "Oud"}, {"aankoopprijs", 10.0},
                                         {"opmerkingen", "bewaard"}});
        // The first row shares its 12NC with the stored piece and brings a new brand, but leaves
        // price and notes empty. With Update those two empty cells must not wipe the stored 10.0
        // and "bewaard".
        const Prepared p = prepare(sheet(QStringLiteral("dubbel.xlsx.csv"),
                                         "12NC;Naam;Merk;Aankoopprijs;Notities\n"
                                         "123456789012;Molen;Nieuw;;\n"
                                         ";Kerk;;3;\n"),
                                   *db_);
        QCOMPARE(p.check.duplicates, 1);
        const ImportResult result = import(*db_, fx_->paths(), fx_->clock, p, DuplicateChoice(choice));
        QCOMPARE(QStringLiteral("%1 %2 %3").arg(result.added).arg(result.updated).arg(result.skipped), counts);
        QCOMPARE(db_->count_items(), pieces);
        // Read by the id from before the import, so with Add this shows that the original was not
        // touched.
        const OptionalRow row = db_->get_item(stored);
        QCOMPARE(row_text(*row, "merk"), merk);
        QCOMPARE(row_amount(*row, "aankoopprijs"), aankoopprijs);
        QCOMPARE(row_text(*row, "opmerkingen"), opmerkingen);
    }

    // Rows the sheet holds twice take the same choice as duplicates of stored
    // pieces; "Bijwerken" fills in the piece the group's first row became.
    void rows_the_sheet_holds_twice_with_each_choice_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<QStringList>("merken");  // of the stored piece and the first two rows' pieces
        // Of the six rows, the first two are new and the other four repeat either one of those or
        // the stored piece: 2 added, 4 skipped, 1 + 2 = 3 pieces.
        QTest::newRow("skipped") << int(DuplicateChoice::Skip) << "2 0 4" << 3 << QStringList{"Rood", "Oud", ""};
        // Later rows win. The stored Herberg goes from Rood to Blauw and then to Groen, Molen goes
        // from Oud to Nieuw, and Kerk, which had no brand, gets Winterhof.
        QTest::newRow("updated, each repeat in turn")
            << int(DuplicateChoice::Update) << "2 4 0" << 3 << QStringList{"Groen", "Nieuw", "Winterhof"};
        // All six rows become pieces next to the stored one, 1 + 6 = 7. The first two new pieces
        // keep what their own rows said.
        QTest::newRow("added all the same") << int(DuplicateChoice::Add) << "6 0 0" << 7
                                            << QStringList{"Rood", "Oud", ""};
    }

    void rows_the_sheet_holds_twice_with_each_choice()
    {
        QFETCH(int, choice);
        QFETCH(QString, counts);
        QFETCH(int, pieces);
        QFETCH(QStringList, merken);
        const qint64 stored =
            add_piece(*db_, QStringLiteral("Herberg"), {{"artikelnummer", "222222222222"}, {"merk", "Rood"}});
        const QVariantList before = values_of(*db_, stored);
        // Lets time pass between storing and importing, so that a moment recorded by the import
        // differs from the stored one and the undo has to bring the old value back.
        fx_->clock.advance(60);
        // The last row has no 12NC. It counts as a repeat of the second through its name and
        // series, with letter case ignored: kerk with ALPENDORP matches Kerk with Alpendorp.
        const Prepared p = prepare(sheet(QStringLiteral("tweemaal.csv"), "12NC;Naam;Merk;Serie\n"
                                                                         "111111111111;Molen;Oud;\n"
                                                                         ";Kerk;;Alpendorp\n"
                                                                         "111111111111;Molen;Nieuw;\n"
                                                                         "222222222222;Herberg;Blauw;\n"
                                                                         "222222222222;Herberg;Groen;\n"
                                                                         ";kerk;Winterhof;ALPENDORP\n"),
                                   *db_);
        // Rows three to six. The two Herberg rows match the stored piece, the other two match
        // earlier rows of the sheet.
        QCOMPARE(p.check.duplicates, 4);
        const ImportResult result = import(*db_, fx_->paths(), fx_->clock, p, DuplicateChoice(choice));
        QCOMPARE(QStringLiteral("%1 %2 %3").arg(result.added).arg(result.updated).arg(result.skipped), counts);
        QCOMPARE(db_->count_items(), pieces);
        QStringList found;
        // New pieces get the ids after the stored one in the order of the sheet, so stored + 1 is
        // Molen and stored + 2 is Kerk.
        for (const qint64 id : {stored, stored + 1, stored + 2})
            found << row_text(*db_->get_item(id), "merk");
        QCOMPARE(found, merken);

        // The undo takes it all back, a piece filled in after it was added too.
        undo_last_import(*db_);
        QCOMPARE(db_->count_items(), 1);
        QCOMPARE(values_of(*db_, stored), before);
    }

    void rows_left_out_for_their_warnings_are_skipped()
    {
        // One row for each outcome: Molen is fine, Kerk has a year of five digits, Herberg a
        // negative price, and the last row has no name. The middle two only bring warnings; a
        // missing name is an error.
        const Prepared p = prepare(sheet(QStringLiteral("slordig.csv"), "Naam;Jaar;Prijs\n"
                                                                        "Molen;1990;12\n"
                                                                        "Kerk;20011;5\n"
                                                                        "Herberg;1995;-5\n"
                                                                        ";2001;1\n"),
                                   *db_, true);
        QCOMPARE(p.check.left_out, 2);
        const ImportResult result = import(*db_, fx_->paths(), fx_->clock, p);
        // Rows left out for a warning count as skipped, the row with an error counts as failed: 1
        // + 2 + 1 accounts for the four rows.
        QCOMPARE(QList<int>({result.added, result.skipped, result.failed}), QList<int>({1, 2, 1}));
        // An empty search text finds the pieces without filtering, and just one was added.
        QCOMPARE(row_text(db_->search_items(QString()).front(), "naam"), QStringLiteral("Molen"));
    }

    void slips_are_stored_as_typed()
    {
        const Prepared p = prepare(sheet(QStringLiteral("zoals getypt.csv"), "Naam;12NC;Status;Staat;Jaar\n"
                                                                             "Molen;1234 567;uitgeleend;met doos;20011\n"),
                                   *db_);
        // A warning does not stop a row. Unless warned rows are left out, it is imported with its
        // values as they are.
        QCOMPARE(p.check.warnings, 1);
        import(*db_, fx_->paths(), fx_->clock, p);
        const Row molen = db_->search_items(QString()).front();
        // The texts must come back letter for letter, the space in the number and the five-digit
        // year included.
        QCOMPARE(QStringList({row_text(molen, "artikelnummer"), row_text(molen, "status"), row_text(molen, "conditie"),
                              row_text(molen, "uitgiftejaar")}),
                 QStringList({"1234 567", "uitgeleend", "met doos", "20011"}));
    }

    // A choice in other letter case is the offered one, so "verkocht" counts
    // as sold, in a new piece and in a stored one that the import updates.
    void choices_in_other_letter_case_are_stored_as_offered_data()
    {
        QTest::addColumn<bool>("stored_before");
        QTest::newRow("a new piece") << false;
        QTest::newRow("a stored piece updated") << true;
    }

    void choices_in_other_letter_case_are_stored_as_offered()
    {
        QFETCH(bool, stored_before);
        // The stored piece has the 12NC of the sheet's row, so the import updates it. Its
        // condition "Goed" must give way to the sheet's value in the offered spelling.
        if (stored_before)
            add_piece(*db_, QStringLiteral("Molen"), {{"artikelnummer", "123456789012"}, {"conditie", "Goed"}});
        const Prepared p = prepare(sheet(QStringLiteral("letters.csv"), "12NC;Naam;Status;Verkoopstatus;Staat\n"
                                                                         "123456789012;Molen;verkocht;TE KOOP;zeer goed\n"),
                                   *db_);
        const ImportResult result = import(*db_, fx_->paths(), fx_->clock, p, DuplicateChoice::Update);
        // One added or one updated, depending on the data row; the sum holds for both.
        QCOMPARE(result.added + result.updated, 1);
        QCOMPARE(db_->count_items(), 1);
        const Row molen = db_->search_items(QString()).front();
        QCOMPARE(QStringList({row_text(molen, "status"), row_text(molen, "verkoopstatus"), row_text(molen, "conditie")}),
                 QStringList({"Verkocht", "Te koop", "Zeer goed"}));
    }

    void result_message_names_counts_and_backup()
    {
        // In order: added, updated, skipped, failed and the backup folder. The four counts differ,
        // so two that changed places in the message would show.
        ImportResult result{3, 1, 2, 4, QStringLiteral("/map/FVM_Backup_20251215_101530")};
        QCOMPARE(import_summary(result),
                 QStringLiteral("3 toegevoegd, 1 bijgewerkt, 2 overgeslagen, 4 met fouten niet geïmporteerd.\n"
                                "Veiligheidsback-up:\n/map/FVM_Backup_20251215_101530"));
    }

    void import_makes_a_safety_backup_first()
    {
        add_piece(*db_, QStringLiteral("Al aanwezig"));
        // Taken before the import, so a match with the backup proves that the copy was made before
        // anything was written.
        const QByteArray before = read_file(fx_->paths().db_path);
        const Prepared p = prepare(sheet(QStringLiteral("a.csv"), "Naam\nKerk\n"), *db_);
        const ImportResult result = import(*db_, fx_->paths(), fx_->clock, p);
        // The name carries the fixture clock's time to the second, 2025-12-15 10:15:30.
        const QString folder = QDir(fx_->paths().backup_dir).filePath(QStringLiteral("FVM_Backup_20251215_101530"));
        // The result holds the path in the platform's own notation, as it is shown to the user, so
        // the expected one is converted too.
        QCOMPARE(result.backup_folder, QDir::toNativeSeparators(folder));
        QCOMPARE(read_file(folder + QStringLiteral("/velmora.db")), before);
    }

    void photos_are_copied_into_slots_in_order()
    {
        write_png(sheets_.filePath(QStringLiteral("voor.png")), 30, 10);
        write_png(sheets_.filePath(QStringLiteral("sub/doos.PNG")), 20, 20);
        const QString absolute = sheets_.filePath(QStringLiteral("sub/doos.PNG"));
        // The cell names three photos, split by a bar and by a semicolon. It stands in quotation
        // marks because the semicolon also separates the columns. The second photo does not exist;
        // the third is given by its full path.
        const Prepared p = prepare(sheet(QStringLiteral("fotos.csv"),
                                         ("Naam;Foto's\nMolen (oud);\"voor.png | weg.png; " + absolute + "\"\n").toUtf8()),
                                   *db_);
        // A photo that cannot be found is a warning, not an error, so the piece is still imported.
        QCOMPARE(p.check.warnings, 1);
        import(*db_, fx_->paths(), fx_->clock, p);
        const OptionalRow row = db_->get_item(1);
        const QString photos = fx_->paths().photos_dir;
        // The file name is made of the piece's name without its brackets, the slot and the clock's
        // time: "Molen (oud)" becomes Molen_oud, then foto1, then 20251215_101530.
        QCOMPARE(row_text(*row, "hoofdfoto"), photos + QStringLiteral("/Molen_oud_foto1_20251215_101530.png"));
        // The missing photo leaves no gap: the third one named takes the second slot. Its
        // extension PNG is written in small letters.
        QCOMPARE(row_text(*row, "foto2"), photos + QStringLiteral("/Molen_oud_foto2_20251215_101530.png"));
        QCOMPARE(row_text(*row, "foto3"), QString());
        // The copy has the same bytes as the source, so the picture is not encoded again.
        QCOMPARE(read_file(row_text(*row, "foto2")), read_file(absolute));
    }

    void a_photo_already_in_the_photo_folder_is_used_not_copied()
    {
        const QString stored = fx_->paths().photos_dir + QStringLiteral("/bestaand.png");
        write_png(stored);
        const Prepared p = prepare(sheet(QStringLiteral("f.csv"), ("Naam;Foto\nMolen;" + stored + "\n").toUtf8()), *db_);
        import(*db_, fx_->paths(), fx_->clock, p);
        // The column holds the very path from the sheet, not that of a new copy.
        QCOMPARE(row_text(*db_->get_item(1), "hoofdfoto"), stored);
        // Undoing the import takes the piece away, not a photo it didn't bring.
        undo_last_import(*db_);
        QVERIFY(QFileInfo::exists(stored));
    }

    // The pieces an import adds go into the search index at its end, not
    // through the index's trigger: the index holds what a rebuild makes of
    // the same pieces, also of one the sheet holds twice (added, then
    // filled in) and of a stored one filled in, and the trigger is back.
    void imported_pieces_are_indexed_as_a_rebuild_indexes_them_data()
    {
        QTest::addColumn<DuplicateChoice>("choice");
        QTest::newRow("duplicates skipped") << DuplicateChoice::Skip;
        QTest::newRow("duplicates added") << DuplicateChoice::Add;
        QTest::newRow("duplicates filled in") << DuplicateChoice::Update;
    }

    void imported_pieces_are_indexed_as_a_rebuild_indexes_them()
    {
        QFETCH(DuplicateChoice, choice);
        // The comparison says something only when the index is in use from the start.
        QCOMPARE(db_->search_index_state(), SearchIndexState::Ready);
        add_piece(*db_, QStringLiteral("Molen"), {{"artikelnummer", "42"}});
        add_piece(*db_, QStringLiteral("Kapel"));
        // Adds and removes a second piece first, so the index has also dealt with a deletion
        // before the import.
        db_->delete_item(2);
        // Gives the index row by row as text, followed by the text of the insert trigger as the
        // last entry. The row numbers are included, so an entry attached to the wrong piece is
        // noticed.
        const auto indexed = [this] {
            QStringList rows;
            QSqlQuery q(db_->conn());
            q.exec(QStringLiteral("SELECT rowid, * FROM items_search ORDER BY rowid"));
            while (q.next()) {
                QStringList row;
                // A null is spelled out, since as plain text it would look the same as an empty
                // value.
                for (int c = 0; c < q.record().count(); ++c)
                    row << (q.value(c).isNull() ? QStringLiteral("NULL") : q.value(c).toString());
                rows << row.join(u'|');
            }
            QSqlQuery trigger(db_->conn());
            trigger.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'items_search_insert'"));
            rows << (trigger.next() ? trigger.value(0).toString() : QStringLiteral("no trigger"));
            return rows;
        };
        const QString trigger_before = indexed().constLast();
        // The first row matches the stored Molen, the next two are the same piece twice, and the
        // last two are new. Together they lead the import through adding, filling in and skipping,
        // depending on the choice.
        const Prepared p = prepare(sheet(QStringLiteral("a.csv"), "12NC;Naam;Merk;Winkel\n"
                                                                  "42;Molen;Nieuw;\n"
                                                                  "77;Kerk;;\n"
                                                                  "77;Kerk;Oud;De Hoek\n"
                                                                  ";Herberg;Zuid;\n"
                                                                  ";Smidse;;Markt\n"),
                                   *db_);
        import(*db_, fx_->paths(), fx_->clock, p, choice);
        const QStringList after_import = indexed();
        QCOMPARE(after_import.constLast(), trigger_before);
        // One index row for each piece; the minus one leaves out the trigger's entry.
        QCOMPARE(after_import.size() - 1, db_->count_items());
        // The import's index must be read before this, because the rebuild replaces it.
        db_->build_search_index({});
        QCOMPARE(after_import, indexed());
        // Pieces added after the import are indexed by the trigger again.
        add_piece(*db_, QStringLiteral("Bakkerij"));
        // Found by letters from the middle of the name, so the search here goes through parts of
        // words.
        QCOMPARE(db_->search_items(QStringLiteral("akker")).size(), qsizetype(1));
    }

    void cancelled_import_leaves_everything_as_it_was()
    {
        add_piece(*db_, QStringLiteral("Al aanwezig"));
        // The sheet is long enough for the import to have stored pieces and copied photos by the
        // time it is stopped.
        const Prepared p = prepare(long_sheet(300), *db_);
        const QByteArray before = read_file(fx_->paths().db_path);
        const QStringList photos_before = files_in(fx_->paths().photos_dir);
        // Goes on while fewer than 200 rows are done and then returns false, which cancels the
        // import with 100 rows still to go.
        QVERIFY_THROWS_EXCEPTION(ImportCancelled, import(*db_, fx_->paths(), fx_->clock, p, DuplicateChoice::Skip,
                                                          [](qint64 done, qint64) { return done < 200; }));
        // Comparing the whole file, not just the number of pieces, shows that the rollback left no
        // trace in it.
        QCOMPARE(read_file(fx_->paths().db_path), before);
        QCOMPARE(files_in(fx_->paths().photos_dir), photos_before);
        // There is nothing to undo, so a cancelled import must not offer it.
        QVERIFY(!db_->has_import_undo());
    }

    // What a kill half-way through an import leaves on the disk (the
    // database with its engine journal, the photos copied so far, the list
    // of them), taken while it runs, and the start after it: the copies no
    // piece names go, and only those; a photo the user put in the photo
    // folder and one a piece names stay.
    void photos_of_a_killed_import_go_at_the_next_start()
    {
        const QString own = fx_->paths().photos_dir + QStringLiteral("/eigen.png");
        const QString named = fx_->paths().photos_dir + QStringLiteral("/van een stuk.png");
        write_png(own);
        write_png(named);
        // This piece names one of the two photos; eigen.png is named by no piece.
        ItemData piece = minimal_item(QStringLiteral("Al aanwezig"));
        piece.insert(QStringLiteral("hoofdfoto"), named);
        db_->add_item(piece);
        const Prepared p = prepare(long_sheet(250), *db_);
        TempAppData killed;
        QStringList copied_by_then;
        import(*db_, fx_->paths(), fx_->clock, p, DuplicateChoice::Skip, [&](int row, int) {
            // The callback runs in the middle of the import, so a copy of the folder taken here
            // shows the state before the commit.
            if (row == 200) {
                // Includes the two photos placed there beforehand, which the count further down
                // takes off again.
                copied_by_then = files_in(fx_->paths().photos_dir);
                const QDir from(fx_->paths().appdata_dir);
                // Hidden files are asked for as well, so that the copy is complete.
                QDirIterator it(from.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
                while (it.hasNext()) {
                    const QString path = it.next();
                    // The safety backup is not part of what the next start looks at, so it stays
                    // out of the copy.
                    if (!path.startsWith(fx_->paths().backup_dir))
                        write_file(killed.paths().appdata_dir + QLatin1Char('/') + from.relativeFilePath(path),
                                   read_file(path));
                }
            }
            return true;
        });
        // Makes sure that there really is something to clean up; with few copies the rest of the
        // test would pass too easily.
        QVERIFY(copied_by_then.size() >= 200);
        // The journal goes with an import that ends.
        QVERIFY(!QFileInfo::exists(PhotoCopyJournal::path_in(fx_->paths())));
        QVERIFY(QFileInfo::exists(PhotoCopyJournal::path_in(killed.paths())));
        // The copy was taken with the stored paths of the first folder. The
        // piece's photo is named too, as by an import killed after its commit.
        write_file(PhotoCopyJournal::path_in(killed.paths()),
                   read_file(PhotoCopyJournal::path_in(killed.paths()))
                           .replace(fx_->paths().appdata_dir.toUtf8(), killed.paths().appdata_dir.toUtf8()) +
                       (killed.paths().photos_dir + QStringLiteral("/van een stuk.png\n")).toUtf8());
        {
            // The temporary Database closes at the end of this statement, so the one opened below
            // has the file to itself. Opening it also lets the engine roll back the half-done
            // import, which leaves one piece for the UPDATE without a WHERE to change.
            QSqlQuery(Database(killed.paths().db_path, killed.clock).conn())
                .exec(QStringLiteral("UPDATE items SET hoofdfoto = '%1'")
                          .arg(killed.paths().photos_dir + QStringLiteral("/van een stuk.png")));
        }

        Database started(killed.paths().db_path, killed.clock);
        // The rows of the interrupted import are gone, although their photos still lie in the
        // folder.
        QCOMPARE(started.count_items(), 1);
        // Two fewer than the files present: eigen.png is not in the journal, and "van een
        // stuk.png" is in it but is named by a piece.
        QCOMPARE(remove_unclaimed_copies(killed.paths(), started), int(copied_by_then.size()) - 2);
        QCOMPARE(files_in(killed.paths().photos_dir), (QStringList{"eigen.png", "van een stuk.png"}));
        // Once the cleaning up is done the journal goes too, so a later start does not go through
        // it again.
        QVERIFY(!QFileInfo::exists(PhotoCopyJournal::path_in(killed.paths())));
    }

    void import_failing_half_way_leaves_everything_as_it_was()
    {
        // The disk refuses the write of one piece half-way through.
        exec_sql(*db_, "CREATE TRIGGER vol BEFORE INSERT ON items WHEN NEW.naam = 'Boem' "
                       "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
        // Another name than the one the trigger refuses, so this insert passes.
        add_piece(*db_, QStringLiteral("Al aanwezig"));
        // The refused name sits at index 150 of 300, after pieces and photos that have to be taken
        // back.
        const Prepared p = prepare(long_sheet(300, QStringLiteral("Boem")), *db_);
        // Read after the trigger was made, since that changes the file as well.
        const QByteArray before = read_file(fx_->paths().db_path);
        try {
            import(*db_, fx_->paths(), fx_->clock, p);
            QFAIL("the import should fail");
        } catch (const ImportError& e) {
            QCOMPARE(e.reason(), Reason::ImportStoreFailed);
            // With the engine's own words.
            QVERIFY2(e.text().contains(QStringLiteral("disk is full")), qPrintable(e.text()));
        }
        // The trigger and the first piece are still in the file, and nothing of the import is.
        QCOMPARE(read_file(fx_->paths().db_path), before);
        QVERIFY(files_in(fx_->paths().photos_dir).isEmpty());
        // The connection goes on working.
        add_piece(*db_, QStringLiteral("Daarna"));
        // The piece from before the import and the one added after it. This insert would fail if
        // the connection were still stuck in the broken transaction.
        QCOMPARE(db_->count_items(), 2);
    }

    void no_safety_backup_means_no_import()
    {
        QVERIFY(QDir(fx_->paths().backup_dir).removeRecursively());
        // A plain file now has the name of the backup folder, so the folder cannot be made and the
        // backup has to fail.
        write_file(fx_->paths().backup_dir, "in de weg");
        const Prepared p = prepare(sheet(QStringLiteral("a.csv"), "Naam\nKerk\n"), *db_);
        try {
            import(*db_, fx_->paths(), fx_->clock, p);
            QFAIL("the import should fail");
        } catch (const ImportError& e) {
            QCOMPARE(e.reason(), Reason::ImportSafetyBackupFailed);
        }
        // The backup comes before the first write, so when it fails there is nothing to roll back.
        QCOMPARE(db_->count_items(), 0);
    }

    void undo_takes_back_what_the_last_import_did()
    {
        write_png(sheets_.filePath(QStringLiteral("foto.png")));
        const qint64 stored = add_piece(*db_, QStringLiteral("Molen"),
                                        {{"artikelnummer", "42"}, {"merk", "Oud"}, {"uitgiftejaar", "1990"}});
        // Set by SQL because the form's route stores an empty text for a null. The undo must tell
        // the two apart.
        exec_sql(*db_, "UPDATE items SET serienummer = NULL WHERE id = 1");
        const QVariantList before = values_of(*db_, stored);
        fx_->clock.advance(60);
        // The first row fills in the stored piece with a brand, a serial number and a photo. The
        // other two are new pieces, one of them with the same photo.
        const Prepared p = prepare(sheet(QStringLiteral("a.csv"), "12NC;Naam;Merk;Serienummer;Foto\n"
                                                                  "42;Molen;Nieuw;S1;foto.png\n"
                                                                  ";Kerk;;;foto.png\n"
                                                                  ";Herberg;;;\n"),
                                   *db_);
        import(*db_, fx_->paths(), fx_->clock, p, DuplicateChoice::Update);
        QCOMPARE(db_->count_items(), 3);
        // Both rows name foto.png, yet each piece has a copy of its own, so removing one does not
        // take the other's picture.
        QCOMPARE(files_in(fx_->paths().photos_dir).size(), 2);
        // Without this the comparison after the undo would also pass for an import that changed
        // nothing.
        QVERIFY(values_of(*db_, stored) != before);
        // Tells what an undo would do without doing it; the numbers match those of the undo itself
        // below.
        const PendingUndo pending = pending_undo(*db_);
        QCOMPARE(pending.added, 2);
        QCOMPARE(pending.updated, 1);

        const UndoResult result = undo_last_import(*db_);
        QCOMPARE(result.removed, 2);
        QCOMPARE(result.restored, 1);
        QVERIFY(result.left_alone.isEmpty());
        QCOMPARE(db_->count_items(), 1);
        // Every column as it was, NULL included, and the photos it brought are gone.
        QCOMPARE(values_of(*db_, stored), before);
        QVERIFY(db_->get_item(stored)->value("serienummer").isNull());
        QVERIFY(files_in(fx_->paths().photos_dir).isEmpty());
        // The undo uses up its own record, so it cannot be run a second time.
        QVERIFY(!db_->has_import_undo());
        QCOMPARE(undo_summary(result), QStringLiteral("2 toegevoegde items verwijderd, 1 bijgewerkte items hersteld."));
    }

    // An import that changes an insured value is recorded as any save; its
    // undo puts the history back as it was, an earlier change kept.
    void undo_puts_the_value_history_back()
    {
        ItemData molen = minimal_item(QStringLiteral("Molen"));
        molen.insert("artikelnummer", "42");
        molen.insert("verzekeringswaarde", 80.0);
        const qint64 stored = db_->add_item(molen);
        fx_->clock.advance(60);
        molen.insert("verzekeringswaarde", 100.0);
        // Changing 80 to 100 gives the first entry in the history; adding the piece gave none.
        db_->update_item(stored, molen);
        const ValueHistory before = db_->value_history(stored);
        QCOMPARE(before.size(), size_t(1));

        fx_->clock.advance(60);
        const Prepared p =
            prepare(sheet(QStringLiteral("w.csv"), "12NC;Naam;Verzekeringswaarde\n42;Molen;150\n"), *db_);
        import(*db_, fx_->paths(), fx_->clock, p, DuplicateChoice::Update);
        const ValueHistory imported = db_->value_history(stored);
        QCOMPARE(imported.size(), size_t(2));
        // A missing value turns into -1, so an entry without amounts fails the test instead of
        // being read as one.
        QCOMPARE(imported.back().old_value.value_or(-1), 100.0);
        QCOMPARE(imported.back().new_value.value_or(-1), 150.0);
        // The clock started at 10:15:30 and was advanced twice by 60 seconds.
        QCOMPARE(imported.back().changed_at, QStringLiteral("2025-12-15 10:17:30"));

        undo_last_import(*db_);
        const ValueHistory after = db_->value_history(stored);
        QCOMPARE(after.size(), before.size());
        // The same id shows that the earlier entry was left standing, not removed and written
        // again.
        QCOMPARE(after.front().id, before.front().id);
        QCOMPARE(after.front().new_value, before.front().new_value);
        QCOMPARE(db_->get_item(stored)->value("verzekeringswaarde").toDouble(), 100.0);
    }

    void undo_leaves_pieces_changed_since()
    {
        // The five pieces get the ids 1 to 5 in the order of the sheet: Kerk, Herberg, Smidse,
        // Bakkerij, Molen. The calls below rely on that.
        const Prepared p =
            prepare(sheet(QStringLiteral("a.csv"), "Naam\nKerk\nHerberg\nSmidse\nBakkerij\nMolen\n"), *db_);
        import(*db_, fx_->paths(), fx_->clock, p);
        // One is edited in the form, one gets a repair, one is deleted, one
        // gets its receipt.
        ItemData kerk = minimal_item(QStringLiteral("Kerk"));
        kerk.insert("merk", "Met de hand");
        // The clock is not advanced after the import, so the undo has to recognise this edit
        // without a later time to go by.
        db_->update_item(1, kerk);
        // The repair hangs on Herberg without editing its own fields, and so does the receipt
        // below on Molen. Both must still count as changed, or the undo would take the piece away
        // from under them.
        db_->add_repair(repair_record(2, "05-01-2026", "Lampje"));
        db_->delete_item(3);
        db_->add_document({0, 5, RECEIPT_KIND, {}, {}, "molen_document.pdf", "bon.pdf", 10, {}});

        const UndoResult result = undo_last_import(*db_);
        // Bakkerij is the one piece nobody touched.
        QCOMPARE(result.removed, 1);
        // The names come in reverse order of import: ids 5, 2 and 1.
        QCOMPARE(result.left_alone, QStringList({"Molen", "Herberg", "Kerk"}));
        // Smidse was already deleted. It is counted apart, neither as removed by the undo nor as
        // left alone.
        QCOMPARE(result.gone, 1);
        QCOMPARE(db_->count_items(), 3);
        QCOMPARE(db_->get_documents(5).size(), size_t(1));
        QCOMPARE(undo_summary(result),
                 QStringLiteral("1 toegevoegde items verwijderd, 0 bijgewerkte items hersteld.\n\n"
                                "Na de import met de hand gewijzigd en daarom gelaten zoals ze zijn:\nMolen\nHerberg\nKerk\n\n"
                                "1 items waren na de import al verwijderd."));
    }

    void only_the_last_import_can_be_undone()
    {
        import(*db_, fx_->paths(), fx_->clock, prepare(sheet(QStringLiteral("a.csv"), "Naam\nKerk\n"), *db_));
        // Backup folders are named to the second, so the second import gets a name of its own.
        fx_->clock.advance(5);
        import(*db_, fx_->paths(), fx_->clock, prepare(sheet(QStringLiteral("b.csv"), "Naam\nMolen\n"), *db_));
        undo_last_import(*db_);
        // Kerk, from the first import, stays. The second import replaced the record of the first,
        // so undoing once does not open the way to an earlier undo.
        QCOMPARE(db_->count_items(), 1);
        QCOMPARE(row_text(*db_->get_item(1), "naam"), QStringLiteral("Kerk"));
        QVERIFY(!db_->has_import_undo());
    }

    void a_database_without_the_undo_table_works_as_before()
    {
        // As an older installation left it: no import_undo table.
        exec_sql(*db_, "DROP TABLE import_undo");
        QVERIFY(!db_->has_import_undo());
        // Without the table there is an empty list and no error, so callers need no case of their
        // own for it.
        QVERIFY(db_->import_undo_entries().empty());
        // Saving a piece by hand must work without the undo table too.
        add_piece(*db_, QStringLiteral("Kerk"));
        // The next start adds it, and imports work again.
        db_->reopen();
        import(*db_, fx_->paths(), fx_->clock, prepare(sheet(QStringLiteral("a.csv"), "Naam\nMolen\n"), *db_));
        QVERIFY(db_->has_import_undo());
    }
};

// Supplies main() and runs the private slots as tests. The moc file is included below because the
// class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestImporter)
#include "test_importer.moc"
