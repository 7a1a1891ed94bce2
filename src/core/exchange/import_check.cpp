/*
 * Checks the rows of a sheet before import and sorts them into new, duplicate, in error or left
 * out. check_import reads each row through the mapping into an ImportRecord, puts its errors
 * before its warnings, gives it a duplicate group and looks for a stored match.
 * leave_out_warned_rows then sets outcomes and counts from what is kept per row, so it can run
 * again without reading the sheet. Messages and the CSV of refused rows are made later from the
 * same findings and need the table that was checked.
 */
#include "core/exchange/import_check.h"

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QRegularExpression>

#include "core/clock.h"
#include "core/exchange/csv_export.h"
#include "core/exchange/import_plausibility.h"
#include "core/outside_file.h"
#include "core/platform.h"
#include "core/media/photo_storage.h"
#include "core/store/items/item_choices.h"
#include "core/money.h"

namespace fvm {

namespace {

// A text of 61 characters is cut to 57 plus three dots, so at most 60 stand between the quotes.
QString quoted(const QString& text)
{
    // Long values would swamp the list; the start says which one it is.
    const QString shown = text.size() > 60 ? text.left(57) + QStringLiteral("...") : text;
    return QLatin1Char('\'') + shown + QLatin1Char('\'');
}

// Stored pieces, lookups and group keys all pass through here. They must go on doing so: folded on
// one side only, the same name would no longer be seen as a duplicate.
QString folded(const QString& text)
{
    return text.trimmed().toCaseFolded();
}

// The collection export writes amounts of 10^16 and more, and below 0.0001,
// in exponent form ("1e+16", "5e-05", "1,5e+20"); they must read back.
std::optional<double> exponent_amount(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?\\d+([.,]\\d+)?[eE][+-]?\\d{1,3}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void read_amount_cell(const Cell& cell, int column, int index, ImportRecord& record)
{
    const auto not_an_amount = [&](const QString& text) {
        record.errors.push_back({Reason::NotAnAmount, column, QStringLiteral("%1 is geen bedrag").arg(quoted(text))});
    };
    // An empty cell leaves the field not given without an error; a boolean, a date or an error
    // value is never turned into a number.
    switch (cell.type) {
    case CellType::Empty:
        return;
    case CellType::Number:
        if (!std::isfinite(cell.number)) {
            not_an_amount(cell.display_text());
            return;
        }
        record.amounts[static_cast<size_t>(index)] = cell.number;
        record.given[static_cast<size_t>(index)] = true;
        return;
    case CellType::Boolean:
    case CellType::Date:
    case CellType::Error:
        not_an_amount(cell.display_text());
        return;
    case CellType::Text:
        break;
    }
    QString text = cell.text.trimmed();
    if (text.isEmpty())
        return;
    // Spreadsheets group thousands with (narrow) no-break spaces too.
    text.replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
    // The usual amount rules come first; the exponent form is tried only on what they turn down.
    std::optional<double> amount = read_amount(text);
    if (!amount)
        amount = exponent_amount(text);
    if (!amount) {
        // Quotes the cell as it was written, not the copy in which the no-break spaces were
        // replaced.
        not_an_amount(cell.text.trimmed());
        return;
    }
    record.amounts[static_cast<size_t>(index)] = *amount;
    record.given[static_cast<size_t>(index)] = true;
}

// cell_name: where the cell is, "C7".
void read_cell_into(const Cell& cell, int column, int index, const QString& cell_name, ImportRecord& record)
{
    // index is the field's place in import_fields(), and the same index addresses texts, amounts
    // and given in the record.
    const ImportField& field = import_fields()[static_cast<size_t>(index)];
    // The two warnings here do not end the reading; the cell still goes through the steps below.
    if (cell.formula_without_value)
        record.warnings.push_back({Reason::FormulaWithoutValue, column,
                                   QStringLiteral("formule zonder opgeslagen uitkomst, gelezen als leeg")});
    if (cell.missing_shared_text)
        record.warnings.push_back(
            {Reason::MissingSharedText, column,
             QStringLiteral("cel %1 verwijst naar een tekst die niet in de werkmap staat, gelezen als leeg")
                 .arg(cell_name)});
    // Stops before the cell's text can be taken for a value. The field stays not given.
    if (cell.type == CellType::Error) {
        record.errors.push_back(
            {Reason::CellHoldsError, column, QStringLiteral("de cel bevat de fout %1").arg(quoted(cell.text))});
        return;
    }
    // Measured before trimming, so spaces around the text count; exactly MAX_VALUE_CHARS
    // characters still pass.
    if (cell.type == CellType::Text && cell.text.size() > MAX_VALUE_CHARS) {
        record.errors.push_back(
            {Reason::ValueTooLong, column,
             QStringLiteral("langer dan %1 tekens").arg(QLocale(QLocale::Dutch).toString(MAX_VALUE_CHARS))});
        // Given, only too long: that is the one thing wrong with it.
        record.given[static_cast<size_t>(index)] = true;
        return;
    }
    if (field.kind == FieldKind::Amount) {
        read_amount_cell(cell, column, index, record);
        return;
    }
    const QString text = cell.display_text().trimmed();
    if (text.isEmpty())
        return;
    // Set only once something is left after trimming: a name cell of spaces counts as no name.
    record.given[static_cast<size_t>(index)] = true;
    switch (field.kind) {
    case FieldKind::Choice:
        record.texts[static_cast<size_t>(index)] = match_choice(text, field.choices);
        break;
    // "a.jpg; |b.jpg" gives two paths, because blank pieces between separators are dropped. The
    // paths are only collected here; check_photos looks at the files.
    case FieldKind::Photos: {
        static const QRegularExpression separators(QStringLiteral("[;|]"));
        for (const QString& path : text.split(separators, Qt::SkipEmptyParts))
            if (!path.trimmed().isEmpty())
                record.photo_paths << path.trimmed();
        break;
    }
    // Amount fields have returned before the switch; their label only keeps it complete.
    case FieldKind::Text:
    case FieldKind::Amount:
        record.texts[static_cast<size_t>(index)] = text;
        break;
    }
}

// The photo files of a row that can be copied in, in slot order; the others
// become warnings.
QStringList check_photos(const QStringList& paths, const QString& sheet_folder, QStringList& warnings)
{
    QStringList files;
    const QString without = QStringLiteral(", het stuk wordt zonder deze foto geïmporteerd");
    for (const QString& written : paths) {
        // Counts the files accepted, not the paths written, so a photo that is missing leaves its
        // place to a later one. The warning comes only when another path follows a full set.
        if (files.size() == max_item_photos()) {
            // add_photo_warnings recognises this warning by its first words, "meer dan". Change
            // the wording in both places, or it is reported as PhotoNotUsed.
            warnings << QStringLiteral("meer dan %1 foto's; alleen de eerste %1 worden gebruikt").arg(max_item_photos());
            break;
        }
        QString path = written;
        // Takes off one pair of quotes around the whole path. The size test keeps a lone quote
        // from counting as both ends.
        if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
            path = path.mid(1, path.size() - 2);
        // Must come before the test for "..", which splits on forward slashes only. That test
        // looks at whole parts: "x\..\y.jpg" is turned down, "a..b.jpg" is not.
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (path.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
            // Both texts go into one arg call, so a "%2" inside the path itself is left alone;
            // chained calls would fill it in.
            warnings << QStringLiteral("foto %1: een pad met '..' wordt niet gebruikt%2").arg(quoted(written), without);
            continue;
        }
        const QString file = QFileInfo(QDir::isAbsolutePath(path) ? path : QDir(sheet_folder).filePath(path))
                                 .absoluteFilePath();
        // Its kind first: opening a FIFO named in the sheet would wait for good.
        switch (entry_kind(file)) {
        // continue goes on with the next path, while break only leaves the switch, so just an
        // entry of kind File reaches the opening below.
        case EntryKind::Missing:
            warnings << QStringLiteral("foto %1 niet gevonden%2").arg(quoted(written), without);
            continue;
        case EntryKind::Folder:
            warnings << QStringLiteral("foto %1 is een map, geen afbeelding%2").arg(quoted(written), without);
            continue;
        case EntryKind::Other:
            warnings << QStringLiteral("foto %1 is geen gewoon bestand%2").arg(quoted(written), without);
            continue;
        case EntryKind::File:
            break;
        }
        QFile image(file);
        if (!open_outside_file(image, file))
            warnings << QStringLiteral("foto %1 kon niet worden gelezen%2").arg(quoted(written), without);
        else if (!QImageReader(&image).canRead())
            warnings << QStringLiteral("foto %1 is geen leesbare afbeelding%2").arg(quoted(written), without);
        else
            files << file;
    }
    return files;
}

// A CSV record with fields missing or extra fields that hold something.
void check_field_count(const SheetTable& table, int row, int header_width, std::vector<RowFinding>& errors)
{
    // A negative count switches the check off for the row.
    const int fields = table.field_count(row);
    if (fields < 0)
        return;
    // The two tests use different widths. With a header of 4 fields of which the last 2 are blank,
    // header_width is 2: a row of 3 fields is not short, and a row of 5 is too long only when its
    // fifth field holds something.
    if (fields < header_width) {
        errors.push_back({Reason::FieldsMissing, -1,
                          QStringLiteral("heeft %1 velden, de kopregel heeft er %2").arg(fields).arg(header_width)});
        return;
    }
    for (const int column : table.used_columns())
        if (column >= table.header_field_count() && !table.cell(row, column).is_empty()) {
            errors.push_back({Reason::FieldsExtra, -1,
                              QStringLiteral("heeft %1 velden, meer dan de %2 van de kopregel")
                                  .arg(fields)
                                  .arg(table.header_field_count())});
            // One finding is enough, however many extra fields are filled.
            return;
        }
}

// The program's own workbook sheets end in a row of totals: "Totaal" in the
// first column, numbers (the sums) in some others and nothing else. Read
// back, it is no piece and no wish.
bool is_totals_row(const SheetTable& table, int row)
{
    const std::vector<int>& columns = table.used_columns();
    // The test for no columns must stand before front(), which needs at least one.
    if (row != table.row_count() - 1 || columns.empty() ||
        table.cell(row, columns.front()).display_text().trimmed() != QLatin1String("Totaal"))
        return false;
    bool sums = false;
    for (size_t c = 1; c < columns.size(); ++c) {
        const Cell cell = table.cell(row, columns[c]);
        if (!cell.is_empty() && cell.type != CellType::Number)
            return false;
        sums = sums || !cell.is_empty();
    }
    // "Totaal", blank, 12 is a totals row; "Totaal", "Radio", 12 is not, and neither is "Totaal"
    // with nothing after it.
    return sums;
}

// The fields that make a row a duplicate, found once.
struct KeyFields {
    // These fields must exist among the import fields: the results index the record's texts
    // without a further check.
    size_t code = static_cast<size_t>(import_field_index(QStringLiteral("artikelnummer")));
    size_t naam = static_cast<size_t>(name_field_index());
    size_t serie = static_cast<size_t>(import_field_index(QStringLiteral("serie")));
};

QString duplicate_reason(const ImportRecord& record, const KeyFields& keys)
{
    // Follows the same order as ExistingPieces::match, so the reason names what was really
    // compared: the code when there is one, otherwise name and series.
    const QString& code = record.texts[keys.code];
    if (!code.isEmpty())
        return QStringLiteral("bestaat al (12NC %1)").arg(code);
    const QString& naam = record.texts[keys.naam];
    const QString& serie = record.texts[keys.serie];
    if (serie.isEmpty())
        return QStringLiteral("bestaat al (naam %1, zonder serie)").arg(quoted(naam));
    return QStringLiteral("bestaat al (naam %1, serie %2)").arg(quoted(naam), quoted(serie));
}

// What puts rows in one group: the 12NC, or without one the name and series,
// compared as the stored pieces are.
QString group_key(const ImportRecord& record, const KeyFields& keys)
{
    // The leading 0x1E keeps a code from meeting a name that reads the same. The 0x1F between name
    // and series keeps "ab" with "c" apart from "a" with "bc".
    const QString code = folded(record.texts[keys.code]);
    if (!code.isEmpty())
        return QChar(0x1E) + code;
    return folded(record.texts[keys.naam]) + QChar(0x1F) + folded(record.texts[keys.serie]);
}

// The photo warnings as findings of the photo column.
void add_photo_warnings(const QStringList& texts, int column, std::vector<RowFinding>& warnings)
{
    for (const QString& text : texts)
        warnings.push_back(
            {text.startsWith(QStringLiteral("meer dan")) ? Reason::TooManyPhotos : Reason::PhotoNotUsed, column, text});
}

// One part of a row's message: whether it names a column, and its text
// ("'Jaar': 20011 ligt ...", or the text alone for the row as a whole).
struct Part {
    bool names_column = false;
    CheckLine::Kind kind = CheckLine::Kind::Error;
    QString text;
};

// The duplicate's part, or the empty text.
QString duplicate_text(const SheetTable& table, const RowCheck& result)
{
    // A first row in the sheet goes before a stored piece. Without one, duplicate_of is the row's
    // own stored match, so stored_reason was filled in along with it.
    if (result.first_of_group >= 0)
        return QStringLiteral("dubbel in het bestand (rij %1)").arg(table.source_row(result.first_of_group));
    if (result.duplicate_of != 0)
        return result.stored_reason;
    return QString();
}

// The parts of a row's message in order: errors, the duplicate, warnings.
std::vector<Part> row_parts(const SheetTable& table, const RowCheck& result)
{
    std::vector<Part> parts;
    const QString duplicate = duplicate_text(table, result);
    // Starts as placed when there is no duplicate, so nothing is put in. Otherwise the duplicate
    // goes before the first warning, or at the end when there is none; this relies on findings
    // holding errors first.
    bool duplicate_placed = duplicate.isEmpty();
    for (const RowFinding& finding : result.findings) {
        const bool error = is_error(finding.reason);
        if (!duplicate_placed && !error) {
            parts.push_back({false, CheckLine::Kind::Duplicate, duplicate});
            duplicate_placed = true;
        }
        const CheckLine::Kind kind = error ? CheckLine::Kind::Error : CheckLine::Kind::Warning;
        if (finding.column < 0)
            parts.push_back({false, kind, finding.text});
        else
            parts.push_back(
                {true, kind, quoted(table.column_label(finding.column)) + QStringLiteral(": ") + finding.text});
    }
    if (!duplicate_placed)
        parts.push_back({false, CheckLine::Kind::Duplicate, duplicate});
    return parts;
}

QString row_start(const SheetTable& table, int row, const Part& first)
{
    // Gives "Rij 5, 'Prijs': ..." when the part names a column and "Rij 14: ..." when it is about
    // the whole row.
    return QStringLiteral("Rij %1").arg(table.source_row(row)) +
           (first.names_column ? QStringLiteral(", ") : QStringLiteral(": "));
}

}  // namespace

ImportRecord read_import_record(const SheetTable& table, int row, const ColumnMapping& mapping)
{
    const auto& fields = import_fields();
    ImportRecord record;
    // Sized to the full list of fields up front, because the cells are filled in by field index in
    // the order of the mapping.
    record.texts.resize(fields.size());
    record.amounts.resize(fields.size(), 0.0);
    record.given.resize(fields.size(), false);
    for (const int column : mapping.columns())
        read_cell_into(table.cell(row, column), column, mapping.field_of(column),
                       column_letters(column) + QString::number(table.source_row(row)), record);
    // Runs after the cells are read, for fields that are not mapped, blank or refused. A text that
    // was too long counts as given, so its text stays empty instead.
    for (size_t f = 0; f < fields.size(); ++f)
        if (!record.given[f])
            record.texts[f] = fields[f].empty_value;
    return record;
}

ExistingPieces::ExistingPieces(const std::vector<ItemKey>& keys)
{
    // A piece with a code is entered under its name and series too, so a row without a code can
    // still match it. When two pieces share a key, the first in the list keeps it.
    for (const ItemKey& key : keys) {
        const QString code = folded(key.artikelnummer);
        if (!code.isEmpty() && !by_code_.contains(code))
            by_code_.insert(code, key.id);
        const QString name = folded(key.naam);
        const QString both = name + QChar(0x1F) + folded(key.serie);
        if (!name.isEmpty() && !by_name_and_series_.contains(both))
            by_name_and_series_.insert(both, key.id);
    }
}

std::optional<qint64> ExistingPieces::match(const QString& artikelnummer, const QString& naam,
                                            const QString& serie) const
{
    // A row with a code is looked up by that code alone: if the code is unknown the row is new,
    // even when a stored piece has the same name and series.
    const QString code = folded(artikelnummer);
    const auto found = code.isEmpty() ? by_name_and_series_.constFind(folded(naam) + QChar(0x1F) + folded(serie))
                                      : by_code_.constFind(code);
    // Has to come from the same hash as found, or the comparison below means nothing.
    const auto end = code.isEmpty() ? by_name_and_series_.constEnd() : by_code_.constEnd();
    if (found == end)
        return std::nullopt;
    return *found;
}

bool is_error(Reason reason)
{
    switch (reason) {
    case Reason::FormulaWithoutValue:
    case Reason::MissingSharedText:
    case Reason::PhotoNotUsed:
    case Reason::TooManyPhotos:
    case Reason::YearOutOfRange:
    case Reason::DateInFuture:
    case Reason::DateBefore1900:
    case Reason::NegativeAmount:
    case Reason::HugeAmount:
    case Reason::SaleBeforePurchase:
    case Reason::CodeNotTwelveDigits:
    case Reason::NotAChoice:
        return false;
    // A reason not listed above keeps its row out, so a new warning has to be added to the list.
    default:
        return true;
    }
}

std::vector<CheckLine> ImportCheck::lines(const SheetTable& table, int row) const
{
    std::vector<CheckLine> lines;
    for (const Part& part : row_parts(table, rows[static_cast<size_t>(row)]))
        lines.push_back({part.kind, row_start(table, row, part) + part.text});
    return lines;
}

int ImportCheck::line_count(int row) const
{
    // Must agree with row_parts, which makes one part per finding and at most one for the
    // duplicate.
    const RowCheck& result = rows[static_cast<size_t>(row)];
    const bool duplicate = result.first_of_group >= 0 || result.duplicate_of != 0;
    return static_cast<int>(result.findings.size()) + (duplicate ? 1 : 0);
}

QString ImportCheck::message(const SheetTable& table, int row) const
{
    const std::vector<Part> parts = row_parts(table, rows[static_cast<size_t>(row)]);
    if (parts.empty())
        return QString();
    QStringList texts;
    for (const Part& part : parts)
        texts << part.text;
    // The row is named once, in the form its first part asks for; the later parts carry their own
    // column names.
    return row_start(table, row, parts.front()) + texts.join(u"; ");
}

void ImportCheck::leave_out_warned_rows(bool leave_out)
{
    warned_rows_left_out = leave_out;
    // Counts and list start from nothing, so repeated calls do not add up.
    new_rows = duplicates = errors = warnings = left_out = 0;
    listed.clear();
    const auto imported = [leave_out](const RowCheck& row) { return !(leave_out && row.has_warning); };
    // Each group's first: its first row that is imported, or, when none is,
    // its first row. Rows in error belong to no group.
    std::vector<int> first;
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const RowCheck& result = rows[static_cast<size_t>(row)];
        if (result.group < 0)
            continue;
        // Group numbers run from 0 without gaps, so they can serve as indexes here.
        if (static_cast<size_t>(result.group) >= first.size())
            first.resize(static_cast<size_t>(result.group) + 1, -1);
        int& lead = first[static_cast<size_t>(result.group)];
        // With rows 2, 5 and 8 in one group and a warning on row 2, leaving out moves the lead
        // from 2 to 5, where it stays; 8 becomes a duplicate of 5. Without leaving out, 2 keeps
        // the lead.
        if (lead < 0 || (imported(result) && !imported(rows[static_cast<size_t>(lead)])))
            lead = row;
    }
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        RowCheck& result = rows[static_cast<size_t>(row)];
        // The outcome Error was already set by check_import and is not touched here.
        if (result.group < 0) {
            ++errors;
            listed.push_back(row);
            continue;
        }
        const int lead = first[static_cast<size_t>(result.group)];
        result.first_of_group = lead == row ? -1 : lead;
        result.duplicate_of = rows[static_cast<size_t>(lead)].stored_match;
        if (result.has_warning)
            ++warnings;
        if (!imported(result)) {
            // Not imported, it is nobody's duplicate: put right and imported
            // again, it is checked afresh.
            result.outcome = RowOutcome::LeftOut;
            result.first_of_group = -1;
            result.duplicate_of = result.stored_match;
            ++left_out;
        } else if (result.first_of_group >= 0 || result.duplicate_of != 0) {
            result.outcome = RowOutcome::Duplicate;
            ++duplicates;
        } else {
            result.outcome = RowOutcome::New;
            ++new_rows;
        }
        // A new row with a warning is listed as well; only new rows without findings stay off the
        // list.
        if (result.outcome != RowOutcome::New || !result.findings.empty())
            listed.push_back(row);
    }
}

ImportCheck check_import(const SheetTable& table, const ColumnMapping& mapping, const ExistingPieces& existing,
                         const QString& sheet_folder, const Clock& clock, const ImportProgress& progress)
{
    const KeyFields keys;
    const int photo_column = mapping.column_of(import_field_index(QStringLiteral("fotos")));
    const int name_column = mapping.column_of(name_field_index());
    const QDate today = clock.now().date();
    // Ends at the last header that is not blank: blank headers at the end do not count, blank ones
    // in between do.
    int header_width = 0;
    for (int c = 0; c < table.column_count(); ++c)
        if (!table.header(c).trimmed().isEmpty())
            header_width = c + 1;

    ImportCheck check;
    check.rows.resize(static_cast<size_t>(table.row_count()));
    QHash<QString, int> groups;
    for (int row = 0; row < table.row_count(); ++row) {
        // Asked after every 1000 rows, first at row 999, so a shorter sheet is checked without a
        // call. Stopping throws, and no half-filled check is handed back.
        if (row % 1000 == 999 && progress && !progress(row, table.row_count()))
            throw ImportCancelled{};
        ImportRecord record = read_import_record(table, row, mapping);
        RowCheck& result = check.rows[static_cast<size_t>(row)];
        check_field_count(table, row, header_width, record.errors);
        // Tested before the name, so a totals row is not reported for a missing name as well. A
        // missing name goes to the front of the row's errors.
        if (is_totals_row(table, row))
            record.errors.push_back(
                {Reason::TotalsRow, -1, QStringLiteral("de rij met totalen onder de gegevens, niet geïmporteerd")});
        else if (!record.given[keys.naam])
            record.errors.insert(record.errors.begin(), {Reason::NameMissing, name_column, QStringLiteral("naam ontbreekt")});
        QStringList photo_warnings;
        result.photos = check_photos(record.photo_paths, sheet_folder, photo_warnings);
        add_photo_warnings(photo_warnings, photo_column, record.warnings);
        add_plausibility_warnings(table, row, mapping, record, today, record.warnings);
        // The warnings in the order of the sheet's columns.
        std::stable_sort(record.warnings.begin(), record.warnings.end(),
                         [](const RowFinding& a, const RowFinding& b) { return a.column < b.column; });
        // record.errors is moved from here, so the tests below look at result.findings.
        result.findings = std::move(record.errors);
        result.findings.insert(result.findings.end(), record.warnings.begin(), record.warnings.end());
        // With errors in front, the first finding tells whether there are any. The row keeps group
        // -1, by which leave_out_warned_rows knows it, and it makes no other row a duplicate.
        if (!result.findings.empty() && is_error(result.findings.front().reason)) {
            result.outcome = RowOutcome::Error;
            continue;
        }
        result.has_warning = !record.warnings.empty();
        const QString key = group_key(record, keys);
        auto group = groups.constFind(key);
        // The size is read before the key goes in, so the groups get 0, 1, 2 in the order of their
        // first rows.
        if (group == groups.constEnd())
            group = groups.insert(key, static_cast<int>(groups.size()));
        result.group = *group;
        if (const auto stored = existing.match(record.texts[keys.code], record.texts[keys.naam],
                                               record.texts[keys.serie])) {
            // Kept apart from duplicate_of, which is set anew each time the groups are formed.
            result.stored_match = *stored;
            result.stored_reason = duplicate_reason(record, keys);
        }
    }
    // Until this call the rows without errors have no final outcome, and the counts and the list
    // are empty.
    check.leave_out_warned_rows(false);
    return check;
}

QByteArray error_rows_csv(const SheetTable& table, const ImportCheck& check)
{
    QStringList header;
    for (const int column : table.used_columns())
        header << csv_text_cell(table.header(column));
    header << QStringLiteral("Fout");
    QString text = header.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    for (const int row : check.listed) {
        const RowOutcome outcome = check.rows[static_cast<size_t>(row)].outcome;
        // The list also holds duplicates and new rows with warnings; those do not belong in this
        // file.
        if (outcome != RowOutcome::Error && outcome != RowOutcome::LeftOut)
            continue;
        QStringList fields;
        // Takes the cells from the table, not the values read through the mapping, so columns that
        // are not mapped come along too.
        for (const int column : table.used_columns())
            fields << csv_text_cell(table.cell(row, column).display_text());
        // The row number in the message is that of the checked sheet, not the place in this file.
        fields << csv_text_cell(check.message(table, row));
        text += fields.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

}  // namespace fvm
