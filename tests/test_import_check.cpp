// From a read table to what would be stored: the column mapping, the values
// of each row and the import check with its reasons.

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "core/exchange/csv_export.h"
#include "core/exchange/csv_reader.h"
#include "core/exchange/import_check.h"
#include "core/exchange/import_mapping.h"
#include "core/exchange/xlsx_reader.h"
#include "support/temp_app_data.h"
#include "support/images.h"
#include "support/records.h"

using namespace fvm;
using namespace fvm::test;

Q_DECLARE_METATYPE(fvm::Cell)

namespace {

QString key_of(const ColumnMapping& mapping, int column)
{
    const int field = mapping.field_of(column);
    return field < 0 ? QStringLiteral("-") : import_fields()[size_t(field)].key;
}

// A sheet with one header and one data row holding one cell.
SheetTable one_cell(const QString& header, const Cell& cell)
{
    SheetTable table;
    table.begin_row(1);
    table.add_text(0, QStringLiteral("Naam"));
    table.add_text(1, header);
    table.end_row();
    table.begin_row(2);
    table.add_text(0, QStringLiteral("Stuk"));
    if (cell.formula_without_value)
        table.add_formula_without_value(1);
    else
        table.add_value(1, cell.type, cell.number, cell.text);
    table.end_row();
    table.finish();
    return table;
}

Cell text(const QString& value)
{
    return {CellType::Text, 0.0, value, false};
}

Cell typed(CellType type, double number, const QString& value = QString())
{
    return {type, number, value, false};
}

}  // namespace

class TestImportCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void headers_map_to_fields_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("key");
        QTest::newRow("the form's label") << "Naam item" << "naam";
        QTest::newRow("the form's label without case or spaces") << "NAAMITEM" << "naam";
        QTest::newRow("the export's header") << "Naam" << "naam";
        QTest::newRow("an English name") << "name" << "naam";
        QTest::newRow("the 12NC label") << "12NC" << "artikelnummer";
        QTest::newRow("the database column") << "artikelnummer" << "artikelnummer";
        QTest::newRow("a label with punctuation") << "Winkel / leverancier" << "winkel";
        QTest::newRow("the export's shop header") << "Winkel" << "winkel";
        QTest::newRow("accents do not count") << "Catégorie" << "categorie";
        QTest::newRow("the notes heading") << "Notities" << "opmerkingen";
        QTest::newRow("the notes column") << "Opmerkingen:" << "opmerkingen";
        QTest::newRow("notes in English") << "Notes" << "opmerkingen";
        QTest::newRow("the legacy year column") << "Jaartal" << "uitgiftejaar";
        QTest::newRow("year in English") << "Year" << "uitgiftejaar";
        QTest::newRow("the legacy location column") << "locatie" << "opslaglocatie";
        QTest::newRow("box in English") << "Box" << "doosnummer";
        QTest::newRow("price in English") << "Price" << "aankoopprijs";
        QTest::newRow("value in English") << "Value" << "verzekeringswaarde";
        QTest::newRow("brand in English") << "Brand" << "merk";
        QTest::newRow("photos") << "Foto's" << "fotos";
        QTest::newRow("a photo in English") << "Photo" << "fotos";
        QTest::newRow("the export's profit is worked out, not imported") << "Winst" << "-";
        QTest::newRow("an unknown header") << "Kleur" << "-";
    }

    void headers_map_to_fields()
    {
        QFETCH(QString, header);
        QFETCH(QString, key);
        SheetTable table;
        table.begin_row(1);
        table.add_text(0, header);
        table.end_row();
        table.finish();
        QCOMPARE(key_of(auto_map(table), 0), key);
    }

    void fixture_headers_map_to_their_fields()
    {
        const SheetTable table =
            XlsxWorkbook(QStringLiteral(FVM_SOURCE_DIR "/tests/fixtures/import/collectie_openpyxl.xlsx")).read_sheet(0);
        const ColumnMapping mapping = auto_map(table);
        QStringList keys;
        for (int c = 0; c < table.column_count(); ++c)
            keys << key_of(mapping, c);
        QCOMPARE(keys, QStringList({"artikelnummer", "naam", "merk", "serie", "uitgiftejaar", "aankoopdatum",
                                    "aankoopprijs", "status", "opmerkingen", "-"}));
    }

    void own_export_headers_map_to_their_fields()
    {
        TempAppData fx;
        fx.create_folders();
        Database db(fx.paths().db_path, fx.clock);
        const SheetTable table = read_csv_bytes(build_csv(CsvExport::Collection, db));
        const ColumnMapping mapping = auto_map(table);
        QStringList keys;
        for (int c = 0; c < table.column_count(); ++c)
            keys << key_of(mapping, c);
        QCOMPARE(keys, QStringList({"naam", "merk", "artikelnummer", "serienummer", "uitgiftejaar", "categorie",
                                    "serie", "status", "opslaglocatie", "baknummer", "doosnummer", "piepschuimnummer",
                                    "aankoopdatum", "aankoopprijs", "verkoopprijs", "-", "verkoopdatum",
                                    "verkoopstatus", "verzekeringswaarde", "conditie", "winkel", "opmerkingen"}));
    }

    void a_field_is_filled_by_one_column_at_most()
    {
        const SheetTable table = read_csv_bytes("Naam;naam;Merk\nA;B;C\n");
        ColumnMapping mapping = auto_map(table);
        QCOMPARE(key_of(mapping, 0), QStringLiteral("naam"));
        QCOMPARE(key_of(mapping, 1), QStringLiteral("-"));
        // Giving the field to the second column takes it from the first.
        QCOMPARE(mapping.set(1, name_field_index()), 0);
        QCOMPARE(key_of(mapping, 0), QStringLiteral("-"));
        QCOMPARE(mapping.column_of(name_field_index()), 1);
        mapping.set(1, -1);
        QVERIFY(!mapping.has_name());
    }

    void values_as_a_person_typed_them_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<Cell>("cell");
        QTest::addColumn<QString>("stored");  // the text, or the amount as number_text
        QTest::addColumn<QString>("error");

        QTest::newRow("a Dutch amount") << "Aankoopprijs" << text("12,50") << "12.5" << "";
        QTest::newRow("a Dutch amount with euro sign and thousands")
            << "Aankoopprijs" << text(QStringLiteral("€ 1.250,00")) << "1250" << "";
        QTest::newRow("an English amount with thousands") << "Verkoopprijs" << text("1,250.00") << "1250" << "";
        QTest::newRow("thousands apart by a no-break space")
            << "Aankoopprijs" << text(QStringLiteral("1\u00a0250,00")) << "1250" << "";
        QTest::newRow("a negative amount") << "Verkoopprijs" << text("-5") << "-5" << "";
        QTest::newRow("a large amount in the export's exponent form")
            << "Aankoopprijs" << text("1,5e+16") << "15000000000000000" << "";
        QTest::newRow("a tiny amount in the export's exponent form") << "Aankoopprijs" << text("5e-05") << "0.00005"
                                                                     << "";
        QTest::newRow("a sheet number as amount") << "Verzekeringswaarde" << typed(CellType::Number, 19.99) << "19.99"
                                                  << "";
        QTest::newRow("a word is no amount")
            << "Aankoopprijs" << text("twaalf") << "0" << "aankoopprijs 'twaalf' is geen bedrag";
        QTest::newRow("a formula text is no amount")
            << "Verzekeringswaarde" << text("=5+3") << "0" << "verzekeringswaarde '=5+3' is geen bedrag";
        QTest::newRow("a boolean is no amount")
            << "Aankoopprijs" << typed(CellType::Boolean, 1) << "0" << "aankoopprijs 'WAAR' is geen bedrag";
        QTest::newRow("a sheet date keeps the form's date format")
            << "Aankoopdatum" << typed(CellType::Date, 45265, "05-12-2023") << "05-12-2023" << "";
        QTest::newRow("a text date as typed") << "Aankoopdatum" << text("5 dec. 2023") << "5 dec. 2023" << "";
        QTest::newRow("a 12NC number keeps its digits")
            << "12NC" << typed(CellType::Number, 123456789012.0) << "123456789012" << "";
        QTest::newRow("a year number without .0") << "Uitgiftejaar" << typed(CellType::Number, 2019) << "2019" << "";
        QTest::newRow("leading zeros of a text stay, spaces around it go")
            << "12NC" << text("  000123  ") << "000123" << "";
        QTest::newRow("line breaks and signs of every script stay")
            << "Notities" << text(QStringLiteral("Regel 1\nRegel 2 — Noël 🎄")) << QStringLiteral("Regel 1\nRegel 2 — Noël 🎄")
            << "";
        QTest::newRow("status matched without case") << "Status" << text("in COLLECTIE") << "In collectie" << "";
        QTest::newRow("status of its own kept") << "Status" << text("Uitgeleend") << "Uitgeleend" << "";
        QTest::newRow("an empty status is the default") << "Status" << text("") << "In collectie" << "";
        QTest::newRow("condition matched without case") << "Conditie" << text("zeer GOED") << "Zeer goed" << "";
        QTest::newRow("an empty condition stays empty") << "Conditie" << text("") << "" << "";
        QTest::newRow("sale status matched without case") << "Verkoopstatus" << text("te koop") << "Te koop" << "";
        QTest::newRow("an empty sale status is the default") << "Verkoopstatus" << text("") << "Niet verkocht" << "";
        QTest::newRow("a value starting with = is kept as text") << "Merk" << text("=HYPERLINK(1)") << "=HYPERLINK(1)"
                                                                  << "";
        QTest::newRow("a spreadsheet error is an error")
            << "Merk" << typed(CellType::Error, 0, "#N/A") << "" << "merk: de cel bevat de fout '#N/A'";
        QTest::newRow("a cell of a megabyte is refused")
            << "Notities" << text(QString(1 << 20, u'x')) << "" << "notities is langer dan 100.000 tekens";
    }

    void values_as_a_person_typed_them()
    {
        QFETCH(QString, header);
        QFETCH(Cell, cell);
        QFETCH(QString, stored);
        QFETCH(QString, error);
        const SheetTable table = one_cell(header, cell);
        const ColumnMapping mapping = auto_map(table);
        const int field = mapping.field_of(1);
        QVERIFY(field >= 0);
        const ImportRecord record = read_import_record(table, 0, mapping);
        QCOMPARE(record.errors.join(u"; "), error);
        if (import_fields()[size_t(field)].kind == FieldKind::Amount)
            QCOMPARE(number_text(record.amounts[size_t(field)]), stored);
        else
            QCOMPARE(record.texts[size_t(field)], stored);
    }

    void a_formula_without_its_result_is_a_warning_not_a_value()
    {
        Cell formula;
        formula.formula_without_value = true;
        const SheetTable table = one_cell(QStringLiteral("Aankoopprijs"), formula);
        const ImportCheck check = check_import(table, auto_map(table), ExistingPieces(), QString());
        QCOMPARE(check.new_rows, 1);
        QCOMPARE(check.warnings, 1);
        QCOMPARE(check.message(table, 0),
                 QStringLiteral("Rij 2: aankoopprijs: formule zonder opgeslagen uitkomst, gelezen als leeg"));
    }

    void awkward_sheet_is_checked_row_by_row()
    {
        TempAppData fx;
        fx.create_folders();
        Database db(fx.paths().db_path, fx.clock);
        add_piece(db, QStringLiteral("Oude molen"), {{"artikelnummer", "123456789012"}});
        add_piece(db, QStringLiteral("Molen"), {{"serie", "Alpendorp"}});

        QTemporaryDir dir;
        write_png(dir.filePath(QStringLiteral("fotos/kerk.png")));
        write_not_an_image(dir.filePath(QStringLiteral("geen.png")));
        QDir().mkpath(dir.filePath(QStringLiteral("map.png")));
        const QByteArray csv =
            "Naam;12NC;Serie;Aankoopprijs;Foto's\r\n"
            "Kerk;;;12,50;fotos/kerk.png\r\n"                          // 2 new, with its photo
            ";;;;\r\n"                                                  // 3 empty: not a row at all
            " ;555;;3;\r\n"                                             // 4 no name
            "Herberg;;;twaalf;\r\n"                                     // 5 bad amount
            "Molen kopie;123456789012;;1;\r\n"                          // 6 same 12NC
            "  molen ;;ALPENDORP;;\r\n"                                 // 7 same name and series
            "Molen;;Havenstad;;\r\n"                                    // 8 same name, other series: new
            "Smidse;;;;;iets\r\n"                                      // 9 a field too many
            "Smidse;;;;\"fotos/weg.png| geen.png | map.png; ../fotos/kerk.png\"\r\n"  // 10 photos not to use
            "Bakkerij;;\r\n";                                           // 11 fields missing
        const SheetTable table = read_csv_bytes(csv);
        const ImportCheck check = check_import(table, auto_map(table), ExistingPieces(db.item_keys()), dir.path());

        QStringList messages;
        for (const int row : check.listed)
            messages << check.message(table, row);
        QCOMPARE(messages, QStringList({
                               "Rij 4: naam ontbreekt",
                               "Rij 5: aankoopprijs 'twaalf' is geen bedrag",
                               "Rij 6: bestaat al (12NC 123456789012)",
                               "Rij 7: bestaat al (naam 'molen', serie 'ALPENDORP')",
                               "Rij 9: heeft 6 velden, meer dan de 5 van de kopregel",
                               "Rij 10: foto 'fotos/weg.png' niet gevonden, het stuk wordt zonder deze foto "
                               "geïmporteerd; foto 'geen.png' is geen leesbare afbeelding, het stuk wordt zonder "
                               "deze foto geïmporteerd; foto 'map.png' is een map, geen afbeelding, het stuk wordt "
                               "zonder deze foto geïmporteerd; foto '../fotos/kerk.png': een pad met '..' wordt niet "
                               "gebruikt, het stuk wordt zonder deze foto geïmporteerd",
                               "Rij 11: heeft 3 velden, de kopregel heeft er 5",
                           }));
        QCOMPARE(check.new_rows, 3);
        QCOMPARE(check.duplicates, 2);
        QCOMPARE(check.errors, 4);
        QCOMPARE(check.warnings, 1);
        QCOMPARE(check.rows[0].photos, QStringList{QDir(dir.path()).filePath(QStringLiteral("fotos/kerk.png"))});
        // Table rows leave out the empty sheet row 3.
        QCOMPARE(check.rows[3].duplicate_of, qint64(1));
        QCOMPARE(check.rows[4].duplicate_of, qint64(2));
    }

    void more_than_five_photos_keep_the_first_five()
    {
        QTemporaryDir dir;
        QStringList names;
        for (int i = 1; i <= 6; ++i) {
            write_png(dir.filePath(QStringLiteral("f%1.png").arg(i)));
            names << QStringLiteral("f%1.png").arg(i);
        }
        const SheetTable table = read_csv_bytes("Naam;Foto\nMolen;" + names.join(u'|').toUtf8() + "\n");
        const ImportCheck check = check_import(table, auto_map(table), ExistingPieces(), dir.path());
        QCOMPARE(check.rows[0].photos.size(), 5);
        QCOMPARE(check.rows[0].reasons, QStringList{"meer dan 5 foto's; alleen de eerste 5 worden gebruikt"});
    }

    void rows_in_error_are_saved_to_be_put_right()
    {
        const SheetTable table = read_csv_bytes("Naam;Aankoopprijs;Notities\nKerk;1;\n;2;=wat\nMolen;veel;\"a;b\"\n");
        const ImportCheck check = check_import(table, auto_map(table), ExistingPieces(), QString());
        const QByteArray csv = error_rows_csv(table, check);
        QVERIFY(csv.startsWith("\xEF\xBB\xBFNaam;Aankoopprijs;Notities;Fout\r\n"));
        // Read back, the rows hold what they held, with the reason beside them.
        const SheetTable again = read_csv_bytes(csv);
        QCOMPARE(again.row_count(), 2);
        QCOMPARE(again.cell(0, 2).text, QStringLiteral("=wat"));
        QCOMPARE(again.cell(0, 3).text, QStringLiteral("Rij 3: naam ontbreekt"));
        QCOMPARE(again.cell(1, 0).text, QStringLiteral("Molen"));
        QCOMPARE(again.cell(1, 2).text, QStringLiteral("a;b"));
        QCOMPARE(again.cell(1, 3).text, QStringLiteral("Rij 4: aankoopprijs 'veel' is geen bedrag"));
        // The extra column is not mapped on a second import.
        QCOMPARE(auto_map(again).field_of(3), -1);
    }
};

QTEST_MAIN(TestImportCheck)
#include "test_import_check.moc"
