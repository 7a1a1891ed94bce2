// From a read table to what would be stored: the column mapping and why,
// the values of each row, and the import check with its reasons: errors,
// duplicates in the collection and in the sheet, and the slips it warns of.

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "core/exchange/csv_export.h"
#include "core/exchange/csv_reader.h"
#include "core/exchange/import_check.h"
#include "core/exchange/import_mapping.h"
#include "core/exchange/import_memory.h"
#include "core/exchange/xlsx_reader.h"
#include "core/ui_state.h"
#include "support/temp_app_data.h"
#include "support/images.h"
#include "support/records.h"

using namespace fvm;
using namespace fvm::test;

// Data rows below carry Cell values, through addColumn<Cell> and QFETCH(Cell, ...), so the type
// must be known to Qt's meta-type system. The macro specialises a Qt template and therefore stands
// outside any namespace, with the type's full name, before the first use.
Q_DECLARE_METATYPE(fvm::Cell)

namespace {

// Turns a column's field index into the field's key, so that expectations can be written as
// readable words instead of positions in import_fields(). A negative index means the column is
// tied to no field and gives "-"; it must be caught before the cast to size_t, which would make a
// huge index of it.
QString key_of(const ColumnMapping& mapping, int column)
{
    const int field = mapping.field_of(column);
    return field < 0 ? QStringLiteral("-") : import_fields()[size_t(field)].key;
}

// A sheet of one header row and the given data rows, cells as text.
SheetTable sheet(const QStringList& headers, const QList<QStringList>& rows = {})
{
    SheetTable table;
    // The number given to begin_row is the row as the sheet counts it, from 1, and it is what
    // messages quote. The header takes 1, so data row r becomes r + 2: index 0 is reported as "Rij
    // 2".
    table.begin_row(1);
    for (int c = 0; c < headers.size(); ++c)
        table.add_text(c, headers[c]);
    table.end_row();
    for (int r = 0; r < rows.size(); ++r) {
        table.begin_row(r + 2);
        // An empty string adds no cell at all, so a gap in a row is a missing cell, not a cell
        // holding an empty text. The column index still advances, so the values after the gap keep
        // their place.
        for (int c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isEmpty())
                table.add_text(c, rows[r][c]);
        table.end_row();
    }
    // Closes the table after its last end_row; the tables built by hand in the tests further down
    // end the same way before they are mapped or checked.
    table.finish();
    return table;
}

// The keys the columns get, "-" for none.
QStringList mapped_keys(const SheetTable& table, const ColumnMapping& mapping)
{
    QStringList keys;
    for (int c = 0; c < table.column_count(); ++c)
        keys << key_of(mapping, c);
    return keys;
}

// Flattens the check into one text per finding line, row after row in the order of check.listed. A
// row with two findings gives two entries here, whereas check.message() joins them into a single
// text with "; " between them.
QStringList line_texts(const ImportCheck& check, const SheetTable& table)
{
    QStringList texts;
    for (const int row : check.listed)
        for (const CheckLine& line : check.lines(table, row))
            texts << line.text;
    return texts;
}

// Gives the enumerator's own name, such as "TotalsRow", through Qt's meta-object data. The data
// tables can then hold the expected reason as plain text, and a failed comparison prints a name
// rather than a number. Renaming an enumerator therefore means changing the expected texts too.
QString reason_name(Reason reason)
{
    return QString::fromLatin1(QMetaEnum::fromType<Reason>().valueToKey(int(reason)));
}

// Being const, this shared clock cannot be moved by one test under another; a test that needs a
// different date makes a clock of its own.
const FixedClock pinned;  // 15-12-2025: next year is 2026

// A sheet with one header and one data row holding one cell.
SheetTable one_cell(const QString& header, const Cell& cell)
{
    // The cell to be tested always lands in column 1 of sheet row 2. Column 0 holds a name,
    // because a row without one is an error in itself and would add a finding that has nothing to
    // do with the cell.
    SheetTable table;
    table.begin_row(1);
    table.add_text(0, QStringLiteral("Naam"));
    table.add_text(1, header);
    table.end_row();
    table.begin_row(2);
    table.add_text(0, QStringLiteral("Stuk"));
    // A formula without a stored result is a flag on the cell and not a CellType, so it goes into
    // the table by a call of its own; its type, number and text are not looked at.
    if (cell.formula_without_value)
        table.add_formula_without_value(1);
    else
        table.add_value(1, cell.type, cell.number, cell.text);
    table.end_row();
    table.finish();
    return table;
}

// The initialiser follows the order of Cell's members: type, number, text and the flag for a
// formula without a value. A new member placed between them would shift these values.
Cell text(const QString& value)
{
    return {CellType::Text, 0.0, value, false};
}

// For cells whose type is not text. Some need both values: a date cell carries the spreadsheet's
// day number and the text to show, as in 45265 with "05-12-2023".
Cell typed(CellType type, double number, const QString& value = QString())
{
    return {type, number, value, false};
}

}  // namespace

// Qt Test runs each slot on its own, and a slot with a partner ending in _data once per row of
// that partner. Most build a SheetTable, map it with auto_map and hand both to check_import. An
// ExistingPieces() without keys stands for an empty collection, so duplicates can then come only
// from the sheet itself; the argument after it is the folder that photo names are looked up in.
class TestImportCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A header alone in its sheet: the field it gets and why. "=" stands for
    // "herkend aan" the header itself.
    void headers_map_to_fields_data()
    {
        // The key is the import field's key and not its label, with "-" for a column that gets no
        // field. The rows use one header each, so no other column can claim the field first.
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("reason");
        const QString same = QStringLiteral("=");
        QTest::newRow("the form's label") << "Naam item" << "naam" << same;
        // Case and spaces play no part in the comparison, yet the reason still quotes the header
        // as it was typed: "herkend aan 'NAAMITEM'".
        QTest::newRow("the form's label without case or spaces") << "NAAMITEM" << "naam" << same;
        QTest::newRow("the export's header") << "Naam" << "naam" << same;
        QTest::newRow("an English name") << "name" << "naam" << same;
        // This row and the next reach one field by two names, the label on the form and the
        // database column; a field's list of names may hold both.
        QTest::newRow("the 12NC label") << "12NC" << "artikelnummer" << same;
        QTest::newRow("the database column") << "artikelnummer" << "artikelnummer" << same;
        QTest::newRow("a label with punctuation") << "Winkel / leverancier" << "winkel" << same;
        QTest::newRow("the export's shop header") << "Winkel" << "winkel" << same;
        // The é is compared as a plain e, so this header equals the field's name as a whole, and
        // the reason is that of a full match.
        QTest::newRow("accents do not count") << "Catégorie" << "categorie" << same;
        QTest::newRow("the notes heading") << "Notities" << "opmerkingen" << same;
        QTest::newRow("the notes column") << "Opmerkingen:" << "opmerkingen" << same;
        QTest::newRow("notes in English") << "Notes" << "opmerkingen" << same;
        QTest::newRow("the legacy year column") << "Jaartal" << "uitgiftejaar" << same;
        QTest::newRow("year in English") << "Year" << "uitgiftejaar" << same;
        QTest::newRow("the legacy location column") << "locatie" << "opslaglocatie" << same;
        QTest::newRow("box in English") << "Box" << "doosnummer" << same;
        QTest::newRow("price in English") << "Price" << "aankoopprijs" << same;
        QTest::newRow("value in English") << "Value" << "verzekeringswaarde" << same;
        QTest::newRow("brand in English") << "Brand" << "merk" << same;
        QTest::newRow("photos") << "Foto's" << "fotos" << same;
        QTest::newRow("a photo in English") << "Photo" << "fotos" << same;

        // The words collectors write.
        QTest::newRow("Doos is the box") << "Doos" << "doosnummer" << same;
        // "Bak", "Krat", "Vak" and "Doos" are near neighbours in meaning but lead to three
        // different fields: the first two to the bin, "Vak" to the foam insert and "Doos" to the
        // box.
        QTest::newRow("Bak is the bin") << "Bak" << "baknummer" << same;
        QTest::newRow("Krat is the bin") << "krat" << "baknummer" << same;
        QTest::newRow("Vak is the foam insert") << "Vak" << "piepschuimnummer" << same;
        QTest::newRow("Inlay is the foam insert") << "Inlay" << "piepschuimnummer" << same;
        QTest::newRow("Jaar is the year of issue") << "Jaar" << "uitgiftejaar" << same;
        QTest::newRow("Uitgifte is the year of issue") << "Uitgifte" << "uitgiftejaar" << same;
        QTest::newRow("Prijs is the purchase price") << "Prijs" << "aankoopprijs" << same;
        QTest::newRow("Betaald is the purchase price") << "Betaald" << "aankoopprijs" << same;
        QTest::newRow("Waarde is the insured value") << "Waarde" << "verzekeringswaarde" << same;
        QTest::newRow("Taxatie is the insured value") << "Taxatie" << "verzekeringswaarde" << same;
        QTest::newRow("Verkocht voor is the sale price") << "Verkocht voor" << "verkoopprijs" << same;
        QTest::newRow("Staat is the condition") << "Staat" << "conditie" << same;
        QTest::newRow("Toestand is the condition") << "Toestand" << "conditie" << same;
        QTest::newRow("Plek is the storage location") << "Plek" << "opslaglocatie" << same;
        QTest::newRow("Artikelnr is the 12NC") << "Artikelnr" << "artikelnummer" << same;
        // Dots and the space inside the header do not stop it from being a whole name: the reason
        // is the short one, not the "in" form that a partial match gets.
        QTest::newRow("Art. nr. is the 12NC") << "Art. nr." << "artikelnummer" << same;
        QTest::newRow("Omschrijving is the name") << "Omschrijving" << "naam" << same;
        QTest::newRow("Titel is the name") << "Titel" << "naam" << same;
        QTest::newRow("Notitie is the notes") << "Notitie" << "opmerkingen" << same;
        QTest::newRow("Gekocht bij is the shop") << "Gekocht bij" << "winkel" << same;
        QTest::newRow("Gekocht op is the purchase date") << "Gekocht op" << "aankoopdatum" << same;
        QTest::newRow("Datum is the purchase date") << "Datum" << "aankoopdatum" << same;
        QTest::newRow("Afbeelding is the photos") << "Afbeelding" << "fotos" << same;

        // Headers that start with a name, or hold one as a word.
        QTest::newRow("a header that starts with a name")
            << "Doosnr." << "doosnummer" << "herkend aan 'doos' in 'Doosnr.'";
        // The name need not come first: "waarde" is the second word here. For a partial match the
        // reason names both the word that was recognised and the full header, so the user can
        // judge the guess.
        QTest::newRow("a header that holds a name as a word")
            << "Huidige waarde" << "verzekeringswaarde" << "herkend aan 'waarde' in 'Huidige waarde'";
        // "Serienr. oud" starts with "serie", a name of another field, as well as with "serienr".
        // The longer one decides, so the column becomes the serial number and not the series.
        QTest::newRow("the longest name it starts with wins")
            << "Serienr. oud" << "serienummer" << "herkend aan 'serienr' in 'Serienr. oud'";
        QTest::newRow("the longest name wins over a later field's shorter one")
            << "Aankoopdatum (dd-mm-jjjj)" << "aankoopdatum"
            << "herkend aan 'Aankoopdatum' in 'Aankoopdatum (dd-mm-jjjj)'";
        // "jaar" and "uitgifte" both occur in this header, but both are names of the year of
        // issue. What makes a header ambiguous is the number of fields it fits, not the number of
        // names found in it.
        QTest::newRow("two names of one field are one fit")
            << "Jaar van uitgifte" << "uitgiftejaar" << "herkend aan 'jaar' in 'Jaar van uitgifte'";

        // Headers that fit more than one field stay for the user.
        QTest::newRow("a date and a sale price")
            << "Datum verkocht voor" << "-" << "niet gekoppeld: past bij Aankoopdatum en Verkoopprijs";
        // Two fields fit and neither wins, so the column stays without a field and the reason
        // lists both labels. Their order is not that of the words in the header: "Aankoopjaar"
        // gives Uitgiftejaar first.
        QTest::newRow("a compound of two fields' names")
            << "Aankoopjaar" << "-" << "niet gekoppeld: past bij Uitgiftejaar en Aankoopprijs";
        QTest::newRow("a purchase value is price or value")
            << "Aankoopwaarde" << "-" << "niet gekoppeld: past bij Aankoopprijs en Verzekeringswaarde";
        QTest::newRow("a bin or a box") << "Bak of doos" << "-" << "niet gekoppeld: past bij Baknummer en Doosnummer";

        // The program's own export writes this column, but there is no import field for it. It
        // must stay "-", which the test on the export's headers relies on as well.
        QTest::newRow("the export's profit is worked out, not imported") << "Winst" << "-" << "niet herkend";
        QTest::newRow("an unknown header") << "Kleur" << "-" << "niet herkend";
    }

    void headers_map_to_fields()
    {
        QFETCH(QString, header);
        QFETCH(QString, key);
        QFETCH(QString, reason);
        const SheetTable table = sheet({header});
        const ColumnMapping mapping = auto_map(table);
        QCOMPARE(key_of(mapping, 0), key);
        // "=" is expanded here to the full-match reason with the header filled in; any other
        // expected reason is compared literally.
        QCOMPARE(match_reason(table, mapping, 0),
                 reason == QLatin1String("=") ? QStringLiteral("herkend aan '%1'").arg(header) : reason);
    }

    // Twelve headers as a collector typed them: every one finds its field.
    void a_collectors_own_headers_all_map()
    {
        // The headers compete within one sheet here, unlike in the test above, where each stands
        // alone. Were two of them to claim the same field, the later one would end up as "-" and
        // the lists would differ.
        const SheetTable table = sheet({"Naam", "Serie", "Jaar", "Artikelnummer", "Prijs", "Aankoopdatum", "Waarde",
                                        "Locatie", "Bak", "Doos", "Staat", "Opmerkingen"});
        QCOMPARE(mapped_keys(table, auto_map(table)),
                 QStringList({"naam", "serie", "uitgiftejaar", "artikelnummer", "aankoopprijs", "aankoopdatum",
                              "verzekeringswaarde", "opslaglocatie", "baknummer", "doosnummer", "conditie",
                              "opmerkingen"}));
    }

    // Each name recognises one field only of those an import takes (a piece's
    // "Prijs" is its purchase price, a wish's its maximum price); one written
    // under two fields would silently go to the first.
    void no_header_name_belongs_to_two_fields()
    {
        // Names have to be unique within one target, not across both. The owner table is therefore
        // made anew for each target; shared between them, it would report "Prijs" as a clash.
        for (const ImportTarget target : {ImportTarget::Collection, ImportTarget::Wishlist}) {
            QHash<QString, QString> owner;
            for (int f = 0; f < int(import_fields().size()); ++f) {
                const ImportField& field = import_fields()[size_t(f)];
                // A field this target does not import offers an empty list, so its names are
                // passed over. The conditional yields a temporary list, which the range-for keeps
                // alive for the whole loop.
                for (const QString& name : imports_into(target, f) ? field.names : QStringList()) {
                    // A name listed twice under the same field is let through; only a second field
                    // claiming it fails. The message names both fields.
                    QVERIFY2(!owner.contains(name) || owner[name] == field.key,
                             qPrintable(QStringLiteral("%1: %2 and %3").arg(name, owner[name], field.key)));
                    owner.insert(name, field.key);
                }
            }
        }
    }

    void a_column_without_a_header_is_not_recognised()
    {
        SheetTable table;
        table.begin_row(1);
        // The header row stops at column 0 while the data row goes on to column 1, so the second
        // column exists only because of its data. It gets a reason of its own, not the plain "niet
        // herkend" of an unknown header.
        table.add_text(0, QStringLiteral("Naam"));
        table.end_row();
        table.begin_row(2);
        table.add_text(0, QStringLiteral("Kerk"));
        table.add_text(1, QStringLiteral("rood"));
        table.end_row();
        table.finish();
        const ColumnMapping mapping = auto_map(table);
        QCOMPARE(key_of(mapping, 1), QStringLiteral("-"));
        QCOMPARE(match_reason(table, mapping, 1), QStringLiteral("niet herkend: de kolom heeft geen kop"));
    }

    void fixture_headers_map_to_their_fields()
    {
        // The path is built from a source folder fixed at compile time, so the test does not
        // depend on the folder it is started from. The table is a value of its own and outlives
        // the temporary workbook it was read from.
        const SheetTable table =
            XlsxWorkbook(QStringLiteral(FVM_SOURCE_DIR "/tests/fixtures/import/collectie_openpyxl.xlsx")).read_sheet(0);
        const ColumnMapping mapping = auto_map(table);
        QStringList keys;
        for (int c = 0; c < table.column_count(); ++c)
            keys << key_of(mapping, c);
        // The tenth column has a header that no field knows and must stay "-" instead of being
        // given to the nearest field.
        QCOMPARE(keys, QStringList({"artikelnummer", "naam", "merk", "serie", "uitgiftejaar", "aankoopdatum",
                                    "aankoopprijs", "status", "opmerkingen", "-"}));
    }

    void own_export_headers_map_to_their_fields()
    {
        TempAppData fx;
        fx.create_folders();
        Database db(fx.paths().db_path, fx.clock);
        // The database has no pieces, so the export supplies just its header row, which is all the
        // mapping looks at. This ties the two sides together: an export header renamed without a
        // matching import name shows up here.
        const SheetTable table = read_csv_bytes(build_csv(CsvExport::Collection, db));
        const ColumnMapping mapping = auto_map(table);
        QStringList keys;
        for (int c = 0; c < table.column_count(); ++c)
            keys << key_of(mapping, c);
        // The "-" in sixteenth place, after the purchase and sale prices, is the profit, which the
        // import does not take. The other columns must each find the field they were written from,
        // in the export's order.
        QCOMPARE(keys, QStringList({"naam", "merk", "artikelnummer", "serienummer", "uitgiftejaar", "categorie",
                                    "serie", "status", "opslaglocatie", "baknummer", "doosnummer", "piepschuimnummer",
                                    "aankoopdatum", "aankoopprijs", "verkoopprijs", "-", "verkoopdatum",
                                    "verkoopstatus", "verzekeringswaarde", "conditie", "winkel", "opmerkingen"}));
    }

    void a_field_is_filled_by_one_column_at_most()
    {
        // Three of the four headers fit the name field: "Naam", "naam" and "Naam Engels". The
        // first column from the left takes it, and the others stay empty with a reason naming the
        // column that holds it.
        const SheetTable table = read_csv_bytes("Naam;naam;Merk;Naam Engels\nA;B;C;D\n");
        ColumnMapping mapping = auto_map(table);
        QCOMPARE(mapped_keys(table, mapping), QStringList({"naam", "-", "merk", "-"}));
        QCOMPARE(match_reason(table, mapping, 1), QStringLiteral("niet gekoppeld: Naam item hoort al bij kolom 'Naam'"));
        QCOMPARE(match_reason(table, mapping, 3), QStringLiteral("niet gekoppeld: Naam item hoort al bij kolom 'Naam'"));
        // Giving the field to the second column takes it from the first.
        QCOMPARE(mapping.set(1, name_field_index()), 0);
        // set() answered 0, the column that lost the field. Both directions must agree afterwards:
        // column 0 has no field any more, and the field leads to column 1.
        QCOMPARE(key_of(mapping, 0), QStringLiteral("-"));
        QCOMPARE(mapping.column_of(name_field_index()), 1);
        QCOMPARE(match_reason(table, mapping, 1), QStringLiteral("zelf gekozen"));
        // The reason says "nu" where the automatic mapping said "al": this column had the field
        // and lost it to the user's choice.
        QCOMPARE(match_reason(table, mapping, 0), QStringLiteral("niet gekoppeld: Naam item hoort nu bij kolom 'naam'"));
        // -1 unties the column. The field does not fall back to column 0, though its header fits,
        // so the mapping is left without a name column.
        mapping.set(1, -1);
        QVERIFY(!mapping.has_name());
    }

    void values_as_a_person_typed_them_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<Cell>("cell");
        // After an error this holds what the record is left with: 0 for an amount and an empty
        // text for a text field.
        QTest::addColumn<QString>("stored");  // the text, or the amount as number_text
        QTest::addColumn<QString>("error");

        QTest::newRow("a Dutch amount") << "Aankoopprijs" << text("12,50") << "12.5" << "";
        QTest::newRow("a Dutch amount with euro sign and thousands")
            << "Aankoopprijs" << text(QStringLiteral("€ 1.250,00")) << "1250" << "";
        // Dot and comma trade places compared with the row above, yet both give 1250. Which of the
        // two marks starts the decimals has to be told from the text itself.
        QTest::newRow("an English amount with thousands") << "Verkoopprijs" << text("1,250.00") << "1250" << "";
        QTest::newRow("thousands apart by a no-break space")
            << "Aankoopprijs" << text(QStringLiteral("1\u00a0250,00")) << "1250" << "";
        // A negative amount is read as it stands and is no error. It does bring a warning, but
        // this test collects error lines only, so the expected error is empty.
        QTest::newRow("a negative amount") << "Verkoopprijs" << text("-5") << "-5" << "";
        // 1,5e+16 is 15 followed by fifteen zeros: the exponent is understood on reading, and
        // number_text writes the digits out in full.
        QTest::newRow("a large amount in the export's exponent form")
            << "Aankoopprijs" << text("1,5e+16") << "15000000000000000" << "";
        QTest::newRow("a tiny amount in the export's exponent form") << "Aankoopprijs" << text("5e-05") << "0.00005"
                                                                     << "";
        QTest::newRow("a sheet number as amount") << "Verzekeringswaarde" << typed(CellType::Number, 19.99) << "19.99"
                                                  << "";
        QTest::newRow("a word is no amount")
            << "Aankoopprijs" << text("twaalf") << "0" << "Rij 2, 'Aankoopprijs': 'twaalf' is geen bedrag";
        // The text is not worked out: no 8 comes of it, and the amount stays 0. In a text field
        // the same kind of value is kept as it is, as the "=HYPERLINK(1)" row shows.
        QTest::newRow("a formula text is no amount")
            << "Verzekeringswaarde" << text("=5+3") << "0" << "Rij 2, 'Verzekeringswaarde': '=5+3' is geen bedrag";
        // The cell carries the number 1, but its type decides, so no price of one euro comes of
        // it. The message shows the value as a Dutch spreadsheet does, WAAR.
        QTest::newRow("a boolean is no amount")
            << "Aankoopprijs" << typed(CellType::Boolean, 1) << "0" << "Rij 2, 'Aankoopprijs': 'WAAR' is geen bedrag";
        // The stored text is the cell's formatted date and not its day number 45265.
        QTest::newRow("a sheet date keeps the form's date format")
            << "Aankoopdatum" << typed(CellType::Date, 45265, "05-12-2023") << "05-12-2023" << "";
        QTest::newRow("a text date as typed") << "Aankoopdatum" << text("5 dec. 2023") << "5 dec. 2023" << "";
        // Twelve digits lie well within what a double holds exactly, so nothing is lost. The text
        // must come without an exponent or a decimal part, or the code would no longer match a
        // stored one.
        QTest::newRow("a 12NC number keeps its digits")
            << "12NC" << typed(CellType::Number, 123456789012.0) << "123456789012" << "";
        QTest::newRow("a year number without .0") << "Uitgiftejaar" << typed(CellType::Number, 2019) << "2019" << "";
        // The zeros survive because the cell is text; a numeric cell could not have held them. The
        // spaces around it go, since they would make equal codes look different.
        QTest::newRow("leading zeros of a text stay, spaces around it go")
            << "12NC" << text("  000123  ") << "000123" << "";
        QTest::newRow("line breaks and signs of every script stay")
            << "Notities" << text(QStringLiteral("Regel 1\nRegel 2 — Noël 🎄")) << QStringLiteral("Regel 1\nRegel 2 — Noël 🎄")
            << "";
        // A value that equals one of the choices apart from case is stored in the choice's own
        // spelling; one that matches none is stored as typed, as in the next row.
        QTest::newRow("status matched without case") << "Status" << text("in COLLECTIE") << "In collectie" << "";
        QTest::newRow("status of its own kept") << "Status" << text("Uitgeleend") << "Uitgeleend" << "";
        // Status and sale status fall back on a default when the cell is empty; the condition has
        // none and stays empty.
        QTest::newRow("an empty status is the default") << "Status" << text("") << "In collectie" << "";
        QTest::newRow("condition matched without case") << "Conditie" << text("zeer GOED") << "Zeer goed" << "";
        QTest::newRow("an empty condition stays empty") << "Conditie" << text("") << "" << "";
        QTest::newRow("sale status matched without case") << "Verkoopstatus" << text("te koop") << "Te koop" << "";
        QTest::newRow("an empty sale status is the default") << "Verkoopstatus" << text("") << "Niet verkocht" << "";
        QTest::newRow("a value starting with = is kept as text") << "Merk" << text("=HYPERLINK(1)") << "=HYPERLINK(1)"
                                                                  << "";
        QTest::newRow("a spreadsheet error is an error")
            << "Merk" << typed(CellType::Error, 0, "#N/A") << "" << "Rij 2, 'Merk': de cel bevat de fout '#N/A'";
        // 1 << 20 is 1,048,576 characters, over the limit of 100,000. The record gets no shortened
        // text but an empty one.
        QTest::newRow("a cell of a megabyte is refused")
            << "Notities" << text(QString(1 << 20, u'x')) << "" << "Rij 2, 'Notities': langer dan 100.000 tekens";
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
        // The index is used below to reach into the fields and the record, so a header that was
        // not mapped must stop the test here: -1 cast to size_t would read far outside them.
        QVERIFY(field >= 0);
        const ImportRecord record = read_import_record(table, 0, mapping);
        // The error as the check lists it, naming the row and the column.
        const ImportCheck check = check_import(table, mapping, ExistingPieces(), QString(), pinned);
        // Warnings are skipped on purpose: "-5" and "Uitgeleend" are warned of, yet their rows
        // expect no error. Without errors the joined text is empty, which is what those rows
        // compare with.
        QStringList errors;
        for (const CheckLine& line : check.lines(table, 0))
            if (line.kind == CheckLine::Kind::Error)
                errors << line.text;
        QCOMPARE(errors.join(u"; "), error);
        // A record keeps texts and amounts in two lists, both indexed by the field's position. The
        // field's kind tells which of them holds the value.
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
        const ImportCheck check = check_import(table, auto_map(table), ExistingPieces(), QString(), pinned);
        // The row counts twice: it is new, and it carries a warning. A warning does not take a row
        // out of the import.
        QCOMPARE(check.new_rows, 1);
        QCOMPARE(check.warnings, 1);
        QCOMPARE(check.message(table, 0),
                 QStringLiteral("Rij 2, 'Aankoopprijs': formule zonder opgeslagen uitkomst, gelezen als leeg"));
    }

    // The row of totals under the program's own workbook sheets is told from
    // a piece that happens to be named "Totaal".
    void a_row_of_totals_is_no_piece_data()
    {
        QTest::addColumn<QStringList>("last_rows");  // "Naam|Aankoopprijs|Opmerkingen", "#" a number
        QTest::addColumn<QStringList>("outcomes");
        // A row of totals needs four things at once: the name "Totaal", the last place, a number,
        // and no text beside it. Each of the three rows below takes away one of the last three,
        // and the row is then a piece like any other.
        QTest::newRow("Totaal with sums as the last row is the row of totals")
            << QStringList{"Molen|#|", "Totaal|#|"} << QStringList{"New", "Error"};
        QTest::newRow("Totaal with a text beside it is a piece")
            << QStringList{"Molen|#|", "Totaal|#|zelf gemaakt"} << QStringList{"New", "New"};
        QTest::newRow("Totaal above the last row is a piece")
            << QStringList{"Totaal|#|", "Molen|#|"} << QStringList{"New", "New"};
        QTest::newRow("Totaal without a sum is a piece") << QStringList{"Molen|#|", "Totaal||"}
                                                         << QStringList{"New", "New"};
    }
    void a_row_of_totals_is_no_piece()
    {
        QFETCH(QStringList, last_rows);
        // Built by hand because sheet() writes text cells only, and a row of totals is recognised
        // by a real number in its cell.
        SheetTable built;
        built.begin_row(1);
        built.add_text(0, "Naam");
        built.add_text(1, "Aankoopprijs");
        built.add_text(2, "Opmerkingen");
        built.end_row();
        for (int r = 0; r < last_rows.size(); ++r) {
            // split keeps empty parts, so "Totaal|#|" gives three cells of which the last is empty
            // and is not added to the table.
            const QStringList cells = last_rows[r].split('|');
            built.begin_row(r + 2);
            for (int c = 0; c < cells.size(); ++c) {
                if (cells[c] == "#")
                    built.add_value(c, CellType::Number, 12.5);
                else if (!cells[c].isEmpty())
                    built.add_text(c, cells[c]);
            }
            built.end_row();
        }
        built.finish();
        const ImportCheck check = check_import(built, auto_map(built), ExistingPieces(), QString(), pinned);
        QStringList outcomes;
        // Any outcome besides new and error becomes "other", so a row taken for a duplicate, say,
        // would show up as a difference too.
        for (const RowCheck& row : check.rows)
            outcomes << (row.outcome == RowOutcome::New ? "New" : row.outcome == RowOutcome::Error ? "Error" : "other");
        QTEST(outcomes, "outcomes");
        // Just the first data row expects an error. There the row of totals is table row 1, which
        // is sheet row 3 in the message.
        if (check.errors == 1) {
            QCOMPARE(reason_name(check.rows[1].findings.at(0).reason), QString("TotalsRow"));
            QCOMPARE(check.message(built, 1), QString("Rij 3: de rij met totalen onder de gegevens, niet geïmporteerd"));
        }
    }

    void awkward_sheet_is_checked_row_by_row()
    {
        TempAppData fx;
        fx.create_folders();
        Database db(fx.paths().db_path, fx.clock);
        // The order of these two calls matters: the checks at the end expect this piece to have id
        // 1 and the next one id 2.
        add_piece(db, QStringLiteral("Oude molen"), {{"artikelnummer", "123456789012"}});
        add_piece(db, QStringLiteral("Molen"), {{"serie", "Alpendorp"}});

        QTemporaryDir dir;
        write_png(dir.filePath(QStringLiteral("fotos/kerk.png")));
        write_not_an_image(dir.filePath(QStringLiteral("geen.png")));
        // A folder with the name of an image: it exists, so a mere test for existence would accept
        // it. It must be told from a missing file and from a file that is no image.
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
        // The photo names in the sheet are relative, and dir.path() is the folder they are
        // resolved against. The keys of the stored pieces are what rows 6 and 7 are found to be
        // duplicates of.
        const ImportCheck check =
            check_import(table, auto_map(table), ExistingPieces(db.item_keys()), dir.path(), pinned);

        QStringList messages;
        for (const int row : check.listed)
            messages << check.message(table, row);
        // A message gives the row number once and joins the findings with "; ", each naming its
        // column. Rows 2 and 8 are absent because there is nothing to say of them, and row 3
        // because it holds nothing.
        QCOMPARE(messages, QStringList({
                               "Rij 4, 'Naam': naam ontbreekt; '12NC': '555' bestaat niet uit 12 cijfers",
                               "Rij 5, 'Aankoopprijs': 'twaalf' is geen bedrag",
                               "Rij 6: bestaat al (12NC 123456789012)",
                               "Rij 7: bestaat al (naam 'molen', serie 'ALPENDORP')",
                               "Rij 9: heeft 6 velden, meer dan de 5 van de kopregel",
                               "Rij 10, 'Foto's': foto 'fotos/weg.png' niet gevonden, het stuk wordt zonder deze foto "
                               "geïmporteerd; 'Foto's': foto 'geen.png' is geen leesbare afbeelding, het stuk wordt "
                               "zonder deze foto geïmporteerd; 'Foto's': foto 'map.png' is een map, geen afbeelding, "
                               "het stuk wordt zonder deze foto geïmporteerd; 'Foto's': foto '../fotos/kerk.png': een "
                               "pad met '..' wordt niet gebruikt, het stuk wordt zonder deze foto geïmporteerd",
                               "Rij 11: heeft 3 velden, de kopregel heeft er 5",
                           }));
        // The nine rows divide into new (2, 8 and 10), duplicate (6 and 7) and in error (4, 5, 9
        // and 11). Row 10 shares its name with row 9 but is still new: a row in error is not
        // imported, so nothing can duplicate it.
        QCOMPARE(check.new_rows, 3);
        QCOMPARE(check.duplicates, 2);
        QCOMPARE(check.errors, 4);
        // This counts row 10 alone. Row 4 also has a slip, a code that is too short, but it is
        // already in error for its missing name and does not count as a warned row.
        QCOMPARE(check.warnings, 1);
        QCOMPARE(check.rows[0].photos, QStringList{QDir(dir.path()).filePath(QStringLiteral("fotos/kerk.png"))});
        // Table rows leave out the empty sheet row 3.
        QCOMPARE(check.rows[3].duplicate_of, qint64(1));
        // Index 4 is sheet row 7, which matches the second stored piece by name and series
        // together, without regard to case or the spaces around them.
        QCOMPARE(check.rows[4].duplicate_of, qint64(2));
    }

    // One slip per sheet of one row, beside a name; "" where there is none.
    // The pinned clock stands at 15-12-2025, so next year is 2026.
    void slips_are_warned_of_data()
    {
        // Headers and values run in parallel and leave out the name column, which the test puts in
        // front. The finding is the enumerator's name and the line the full text shown for it.
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("finding");
        QTest::addColumn<QString>("line");
        using L = QStringList;
        // The upper bound is the clock's year plus one and is itself allowed; 2027 in the next row
        // is the first year beyond it.
        QTest::newRow("a year of next year is plausible") << L{"Jaar"} << L{"2026"} << "" << "";
        QTest::newRow("a year after next year")
            << L{"Jaar"} << L{"2027"} << "YearOutOfRange" << "Rij 2, 'Jaar': 2027 ligt niet tussen 1900 en 2026";
        QTest::newRow("a year of five digits")
            << L{"Jaar"} << L{"20011"} << "YearOutOfRange" << "Rij 2, 'Jaar': 20011 ligt niet tussen 1900 en 2026";
        QTest::newRow("a year before 1900") << L{"Uitgiftejaar"} << L{"1899"} << "YearOutOfRange"
                                            << "Rij 2, 'Uitgiftejaar': 1899 ligt niet tussen 1900 en 2026";
        // The lower bound is allowed as well, so the range is 1900 up to and including 2026.
        QTest::newRow("a year of 1900 is plausible") << L{"Jaar"} << L{"1900"} << "" << "";
        QTest::newRow("a year in words is left alone") << L{"Jaar"} << L{"ca. 1990"} << "" << "";
        // The year column may also hold a full date, which is then judged as a date. As a mere
        // year 2026 would pass, but 1 March 2026 lies after the clock's 15 December 2025.
        QTest::newRow("an issue date in the future") << L{"Uitgiftejaar"} << L{"01-03-2026"} << "DateInFuture"
                                                     << "Rij 2, 'Uitgiftejaar': '01-03-2026' ligt in de toekomst";
        // Dates are compared by day: the clock's own day is not the future, and the next day is.
        QTest::newRow("a purchase date of today is plausible") << L{"Aankoopdatum"} << L{"15-12-2025"} << "" << "";
        QTest::newRow("a purchase date of tomorrow") << L{"Aankoopdatum"} << L{"16-12-2025"} << "DateInFuture"
                                                     << "Rij 2, 'Aankoopdatum': '16-12-2025' ligt in de toekomst";
        QTest::newRow("a purchase date before 1900, year first") << L{"Gekocht op"} << L{"1899-12-31"}
                                                                 << "DateBefore1900"
                                                                 << "Rij 2, 'Gekocht op': '1899-12-31' ligt voor 1900";
        // The extra year granted to a year of issue does not hold for dates. Slashes and a day or
        // month of one digit are read as well.
        QTest::newRow("a sale date in the future") << L{"Verkoopdatum"} << L{"1/1/2026"} << "DateInFuture"
                                                   << "Rij 2, 'Verkoopdatum': '1/1/2026' ligt in de toekomst";
        // A text that is not read as a date gets no judgement, even though it names a year that
        // has yet to come.
        QTest::newRow("a date in words is left alone") << L{"Aankoopdatum"} << L{"kerst 2030"} << "" << "";
        // The finding belongs to the sale column alone. The purchase date is not blamed too, so
        // the row still has a single finding.
        QTest::newRow("a sale before the purchase")
            << L{"Aankoopdatum", "Verkoopdatum"} << L{"05-12-2020", "01-01-2019"} << "SaleBeforePurchase"
            << "Rij 2, 'Verkoopdatum': '01-01-2019' ligt voor de aankoopdatum";
        // The same day in two notations, 05-12-2020 and 2020-12-05. The comparison is of dates and
        // not of texts, and equal days are in order.
        QTest::newRow("a sale on the day of the purchase")
            << L{"Aankoopdatum", "Verkoopdatum"} << L{"05-12-2020", "2020-12-05"} << "" << "";
        QTest::newRow("a negative price")
            << L{"Prijs"} << L{"-5"} << "NegativeAmount" << "Rij 2, 'Prijs': '-5' is een negatief bedrag";
        QTest::newRow("a negative sale price")
            << L{"Verkoopprijs"} << L{"-0,01"} << "NegativeAmount" << "Rij 2, 'Verkoopprijs': '-0,01' is een negatief bedrag";
        // The limit itself is already huge; one cent less, in the next row, passes without a word.
        QTest::newRow("a million euro") << L{"Waarde"} << L{"€ 1.000.000,00"} << "HugeAmount"
                                        << "Rij 2, 'Waarde': '€ 1.000.000,00' is een miljoen euro of meer";
        QTest::newRow("just under a million is plausible") << L{"Waarde"} << L{"999.999,99"} << "" << "";
        // Blanks and dots are not counted: without them "1234 5678.9012" is 123456789012, twelve
        // digits.
        QTest::newRow("a 12NC with blanks and dots") << L{"12NC"} << L{"1234 5678.9012"} << "" << "";
        QTest::newRow("a 12NC too short") << L{"Artikelnr"} << L{"12345"} << "CodeNotTwelveDigits"
                                          << "Rij 2, 'Artikelnr': '12345' bestaat niet uit 12 cijfers";
        // Twelve characters, but eleven digits and a letter: the length alone is not enough.
        QTest::newRow("a 12NC with a letter") << L{"12NC"} << L{"12345678901A"} << "CodeNotTwelveDigits"
                                              << "Rij 2, '12NC': '12345678901A' bestaat niet uit 12 cijfers";
        QTest::newRow("a status of one's own")
            << L{"Status"} << L{"Uitgeleend"} << "NotAChoice"
            << "Rij 2, 'Status': 'Uitgeleend' is geen van de keuzes voor Status";
        QTest::newRow("a choice in other letters is the choice") << L{"Staat"} << L{"zeer GOED"} << "" << "";
        // The message names the column by its header in the sheet, "Staat", but the set of choices
        // by the field's label, "Conditie".
        QTest::newRow("a condition of one's own")
            << L{"Staat"} << L{"Met doos"} << "NotAChoice"
            << "Rij 2, 'Staat': 'Met doos' is geen van de keuzes voor Conditie";
        QTest::newRow("a sale status of one's own")
            << L{"Verkoopstatus"} << L{"Gereserveerd"} << "NotAChoice"
            << "Rij 2, 'Verkoopstatus': 'Gereserveerd' is geen van de keuzes voor Verkoopstatus";
    }

    void slips_are_warned_of()
    {
        QFETCH(QStringList, headers);
        QFETCH(QStringList, values);
        QFETCH(QString, finding);
        QFETCH(QString, line);
        // With a name put in front the row is valid in itself, so what the check reports can come
        // from the value under test alone.
        const SheetTable table = sheet(QStringList{"Naam"} + headers, {QStringList{"Molen"} + values});
        const ImportCheck check = check_import(table, auto_map(table), ExistingPieces(), QString(), pinned);
        const RowCheck& row = check.rows[0];
        // The exact number matters: one slip must not be reported for two reasons at once.
        QCOMPARE(row.findings.size(), size_t(finding.isEmpty() ? 0 : 1));
        // A slip is a warning: the row is imported, its value as typed.
        QCOMPARE(row.outcome, RowOutcome::New);
        QCOMPARE(check.warnings, finding.isEmpty() ? 0 : 1);
        if (finding.isEmpty())
            return;
        QCOMPARE(reason_name(row.findings[0].reason), finding);
        QCOMPARE(line_texts(check, table), QStringList{line});
    }

    void next_year_and_the_future_come_from_the_clock()
    {
        // Both values are wrong or right depending on the clock. On 15-12-2025 the year 2027 is
        // one too many and 1 June 2026 is in the future, two findings; on 1 July 2026 next year is
        // 2027 and the date is a month past, so none are left.
        const SheetTable table = sheet({"Naam", "Jaar", "Aankoopdatum"}, {{"Molen", "2027", "01-06-2026"}});
        FixedClock later(QDateTime(QDate(2026, 7, 1), QTime(9, 0)));
        QCOMPARE(check_import(table, auto_map(table), ExistingPieces(), QString(), pinned).rows[0].findings.size(),
                 size_t(2));
        QVERIFY(check_import(table, auto_map(table), ExistingPieces(), QString(), later).rows[0].findings.empty());
    }

    void rows_the_sheet_holds_twice_are_one_group()
    {
        TempAppData fx;
        fx.create_folders();
        Database db(fx.paths().db_path, fx.clock);
        const qint64 stored = add_piece(db, QStringLiteral("Herberg"), {{"artikelnummer", "222222222222"}});
        // The numbers beside the rows are sheet rows; the index into check.rows is two lower, so
        // sheet row 8 is rows[6].
        const SheetTable table = sheet({"Naam", "12NC", "Serie", "Jaar"}, {
                                                                            {"Molen", "111111111111", "", ""},   // 2
                                                                            {"Kerk", "", "Alpendorp", ""},        // 3
                                                                            {"Molen kopie", "111111111111", "", ""},  // 4
                                                                            {" kerk", "", "ALPENDORP", ""},       // 5
                                                                            {"Kerk", "", "Havenstad", ""},        // 6
                                                                            {"Herberg", "222222222222", "", ""},  // 7
                                                                            {"Herberg 2", "222222222222", "", ""},  // 8
                                                                            {"", "111111111111", "", ""},         // 9
                                                                            {"Smidse", "", "", "20011"},          // 10
                                                                            {"Smidse", "", "", "1990"},           // 11
                                                                        });
        // Not const, because leaving out warned rows changes the check itself further down.
        ImportCheck check = check_import(table, auto_map(table), ExistingPieces(db.item_keys()), QString(), pinned);
        // Row 4 matches row 2 by code although the names differ, and row 5 matches row 3 by name
        // and series. Row 6 has another series and is new. Row 9 repeats the code of row 2 but has
        // no name, so it is listed as an error and not as a duplicate.
        const QStringList all_in = {
            "Rij 4: dubbel in het bestand (rij 2)",
            "Rij 5: dubbel in het bestand (rij 3)",
            "Rij 7: bestaat al (12NC 222222222222)",
            "Rij 8: dubbel in het bestand (rij 7)",
            "Rij 9, 'Naam': naam ontbreekt",
            "Rij 10, 'Jaar': 20011 ligt niet tussen 1900 en 2026",
            "Rij 11: dubbel in het bestand (rij 10)",
        };
        QCOMPARE(line_texts(check, table), all_in);
        // New are rows 2, 3, 6 and 10; duplicates 4, 5, 7, 8 and 11; in error is 9. Together that
        // makes the ten rows; the one warning is on row 10, which is among the new ones.
        QCOMPARE(QList<int>({check.new_rows, check.duplicates, check.errors, check.warnings}), QList<int>({4, 5, 1, 1}));
        // A duplicate of a row that duplicates a stored piece fills that piece in.
        QCOMPARE(check.rows[6].duplicate_of, stored);
        // first_of_group is an index into the table and not a sheet row: 5 stands for sheet row 7.
        QCOMPARE(check.rows[6].first_of_group, 5);
        // Sheet row 4 repeats a row that is itself new, so there is no stored piece to point to,
        // and 0 says so.
        QCOMPARE(check.rows[2].duplicate_of, qint64(0));

        // Left out, the row with the slip gives way: the next of its group is new.
        check.leave_out_warned_rows(true);
        // Rows 10 and 11 form one group. While row 10 is taken, row 11 is its duplicate; once it
        // is left out, row 11 becomes the first of the group that can be imported.
        QCOMPARE(check.rows[8].outcome, RowOutcome::LeftOut);
        QCOMPARE(check.rows[9].outcome, RowOutcome::New);
        // Row 11 takes the place of row 10 among the new ones, so that count stays 4 while the
        // duplicates drop from 5 to 4. The warning is still counted although its row is left out.
        QCOMPARE(QList<int>({check.new_rows, check.duplicates, check.errors, check.warnings, check.left_out}),
                 QList<int>({4, 4, 1, 1, 1}));
        // The line of row 11 disappears, since it is no duplicate any more. The line of row 10
        // stays, because it tells why the row was left out.
        QCOMPARE(line_texts(check, table), all_in.mid(0, 6));
        // The rows left out go into the CSV beside those in error.
        const SheetTable saved = read_csv_bytes(error_rows_csv(table, check));
        // Two rows: sheet row 9, in error, and sheet row 10, left out. The reason stands in column
        // 4, right after the four columns of the sheet.
        QCOMPARE(saved.row_count(), 2);
        QCOMPARE(saved.cell(1, 0).text, QStringLiteral("Smidse"));
        QCOMPARE(saved.cell(1, 4).text, QStringLiteral("Rij 10, 'Jaar': 20011 ligt niet tussen 1900 en 2026"));

        // Leaving out can be undone: the outcomes and lines return to what they were, with row 11
        // a duplicate again.
        check.leave_out_warned_rows(false);
        QCOMPARE(line_texts(check, table), all_in);
        QCOMPARE(check.left_out, 0);
    }

    void a_mapping_is_remembered_for_its_headers()
    {
        QTemporaryDir dir;
        UiState state(dir.filePath(QStringLiteral("ui-state.json")), system_file_ops());
        // What is remembered is looked up through this same object and not in the file, so a long
        // write delay costs the test nothing.
        state.set_write_delay(60'000);
        const SheetTable first = sheet({"Naam", "Kleur", "Doos", "Naam"});
        ColumnMapping mapping = auto_map(first);
        // The three changes depart from what auto_map gives: a field for the unknown "Kleur",
        // another for the second "Naam", and none for "Doos". A later match can thus only come
        // from what was remembered.
        mapping.set(1, import_field_index(QStringLiteral("categorie")));
        mapping.set(3, import_field_index(QStringLiteral("merk")));
        mapping.set(2, -1);
        QVERIFY(!remembered_mapping(state, first));
        remember_mapping(state, first, mapping, pinned.now());

        // The same headers in another order and other letters find it again,
        // each column by its header, the second "Naam" as the second.
        const SheetTable next = sheet({"DOOS", "naam", "kleur", "Naam"});
        const std::optional<RememberedMapping> remembered = remembered_mapping(state, next);
        // Stops the test when nothing was found, since the lines below read the optional's value.
        QVERIFY(remembered);
        // auto_map would have given this sheet doosnummer, naam, and nothing for the last two
        // columns, so the list tells the remembered mapping from a fresh guess.
        QCOMPARE(mapped_keys(next, remembered->mapping), QStringList({"-", "naam", "categorie", "merk"}));
        QCOMPARE(remembered->used, pinned.now());
        QCOMPARE(remembered_mapping_text(*remembered), QStringLiteral("Vorige koppeling gebruiken (van 15-12-2025)"));
        QCOMPARE(match_reason(next, remembered->mapping, 1), QStringLiteral("zoals bij de vorige import"));
        // A column left without a field is remembered as a choice as well; otherwise "DOOS" would
        // be offered the box number again.
        QCOMPARE(match_reason(next, remembered->mapping, 0),
                 QStringLiteral("niet importeren, zoals bij de vorige import"));

        // Other headers have no mapping of their own.
        QVERIFY(!remembered_mapping(state, sheet({"Naam", "Kleur", "Doos"})));
        // A sheet with one column more does not match, just like the one above with a column less:
        // the headers must agree as a whole, repeats included.
        QVERIFY(!remembered_mapping(state, sheet({"Naam", "Kleur", "Doos", "Naam", "Bak"})));
    }

    void a_damaged_or_stale_remembered_mapping_is_not_offered_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::newRow("not a list") << QByteArray(R"({"naam": 1})");
        // Headers, column and field are in order here and only the time is missing. The three rows
        // after this one likewise have a single fault each, so each exercises a check of its own.
        QTest::newRow("no time") << QByteArray(R"([{"headers": ["naam"], "columns": [{"header": "naam", "field": "naam"}]}])");
        QTest::newRow("columns of another kind")
            << QByteArray(R"([{"headers": ["naam"], "used": "2025-12-14T10:00:00", "columns": "naam"}])");
        QTest::newRow("a column the sheet lacks")
            << QByteArray(R"([{"headers": ["naam"], "used": "2025-12-14T10:00:00", "columns": [{"header": "bak", "field": "naam"}]}])");
        // The header matches, but its field is unknown. With no usable column left the entry has
        // nothing to offer, so it counts as absent.
        QTest::newRow("only fields the program no longer has")
            << QByteArray(R"([{"headers": ["naam"], "used": "2025-12-14T10:00:00", "columns": [{"header": "naam", "field": "kleur"}]}])");
    }

    void a_damaged_or_stale_remembered_mapping_is_not_offered()
    {
        QFETCH(QByteArray, entry);
        QTemporaryDir dir;
        UiState state(dir.filePath(QStringLiteral("ui-state.json")), system_file_ops());
        state.set_write_delay(60'000);
        // Puts the entry straight into the state, past remember_mapping, which would not write
        // such content. The sheet below has the one header "Naam", matching the "naam" in the
        // entries, so the refusal is not due to other headers.
        state.set_entry("import_mappings", UiState::Json::parse(entry.toStdString()));
        QVERIFY(!remembered_mapping(state, sheet({"Naam"})));
    }

    void the_latest_mappings_are_kept()
    {
        QTemporaryDir dir;
        UiState state(dir.filePath(QStringLiteral("ui-state.json")), system_file_ops());
        state.set_write_delay(60'000);
        // A different second header for each number makes each sheet a set of headers of its own,
        // so no call replaces the mapping of another.
        const auto headers = [](int n) { return sheet({"Naam", QStringLiteral("Kolom %1").arg(n)}); };
        // Forty mappings, each used a day after the one before it. Thirty are kept, so numbers 0
        // to 9 drop out and 10 to 39 remain.
        for (int n = 0; n < 40; ++n)
            remember_mapping(state, headers(n), auto_map(headers(n)), pinned.now().addDays(n));
        QVERIFY(!remembered_mapping(state, headers(0)));
        QCOMPARE(remembered_mapping(state, headers(39))->used, pinned.now().addDays(39));
        // Number 10 is the oldest one that is still kept, the edge of the thirty.
        QCOMPARE(remembered_mapping(state, headers(10))->used, pinned.now().addDays(10));
        // Using one again puts it first, with the new date.
        remember_mapping(state, headers(10), auto_map(headers(10)), pinned.now().addDays(50));
        QCOMPARE(remembered_mapping(state, headers(10))->used, pinned.now().addDays(50));
        // Using number 10 again replaced its entry instead of adding another, so the count is
        // still thirty and nothing else was pushed out.
        QCOMPARE(state.entry("import_mappings").size(), size_t(30));
    }

    void more_than_five_photos_keep_the_first_five()
    {
        QTemporaryDir dir;
        QStringList names;
        // The six files really exist and are readable images, so the number of photos is the one
        // thing the check can object to.
        for (int i = 1; i <= 6; ++i) {
            write_png(dir.filePath(QStringLiteral("f%1.png").arg(i)));
            names << QStringLiteral("f%1.png").arg(i);
        }
        const SheetTable table = read_csv_bytes("Naam;Foto\nMolen;" + names.join(u'|').toUtf8() + "\n");
        const ImportCheck check = check_import(table, auto_map(table), ExistingPieces(), dir.path(), pinned);
        QCOMPARE(check.rows[0].photos.size(), 5);
        // One line for the whole cell, not one for each photo too many.
        QCOMPARE(line_texts(check, table), QStringList{"Rij 2, 'Foto': meer dan 5 foto's; alleen de eerste 5 worden gebruikt"});
        QCOMPARE(check.rows[0].findings.front().reason, Reason::TooManyPhotos);
    }

    void rows_in_error_are_saved_to_be_put_right()
    {
        // Row 2 is in order, row 3 has no name and row 4 has a word for a price. The notes hold a
        // leading "=" and a delimiter inside quotes, two values that could easily change on the
        // way out and back.
        const SheetTable table = read_csv_bytes("Naam;Aankoopprijs;Notities\nKerk;1;\n;2;=wat\nMolen;veel;\"a;b\"\n");
        const ImportCheck check = check_import(table, auto_map(table), ExistingPieces(), QString(), pinned);
        const QByteArray csv = error_rows_csv(table, check);
        // The file begins with the UTF-8 byte-order mark, and the reasons get a last column,
        // "Fout". The escape \xBF ends where it should because N is no hexadecimal digit; a header
        // starting with A to F would be drawn into it.
        QVERIFY(csv.startsWith("\xEF\xBB\xBFNaam;Aankoopprijs;Notities;Fout\r\n"));
        // Read back, the rows hold what they held, with the reason beside them.
        const SheetTable again = read_csv_bytes(csv);
        // Row 2 of the sheet was in order and is not among the saved rows.
        QCOMPARE(again.row_count(), 2);
        QCOMPARE(again.cell(0, 2).text, QStringLiteral("=wat"));
        // The reason keeps the row number of the sheet it came from, 3, although this is the first
        // data row of the new file.
        QCOMPARE(again.cell(0, 3).text, QStringLiteral("Rij 3, 'Naam': naam ontbreekt"));
        QCOMPARE(again.cell(1, 0).text, QStringLiteral("Molen"));
        // The semicolon is still inside the value, so the text was quoted again when it was
        // written; unquoted, it would have pushed the reason one column further.
        QCOMPARE(again.cell(1, 2).text, QStringLiteral("a;b"));
        QCOMPARE(again.cell(1, 3).text, QStringLiteral("Rij 4, 'Aankoopprijs': 'veel' is geen bedrag"));
        // The extra column is not mapped on a second import.
        QCOMPARE(auto_map(again).field_of(3), -1);
    }
};

// Unlike QTEST_GUILESS_MAIN, this creates the application object that goes with the linked Qt
// modules, one for graphics if QtGui is among them, so a platform plugin must then be available
// where the test runs.
QTEST_MAIN(TestImportCheck)
#include "test_import_check.moc"
