#include "core/exchange/import_check.h"

#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QRegularExpression>

#include "core/exchange/csv_export.h"
#include "core/outside_file.h"
#include "core/platform.h"
#include "core/media/photo_storage.h"
#include "core/store/item_choices.h"
#include "core/money.h"

namespace fvm {

namespace {

QString quoted(const QString& text)
{
    // Long values would swamp the list; the start says which one it is.
    const QString shown = text.size() > 60 ? text.left(57) + QStringLiteral("...") : text;
    return QLatin1Char('\'') + shown + QLatin1Char('\'');
}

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

void read_amount_cell(const Cell& cell, const ImportField& field, int index, ImportRecord& record)
{
    const auto not_an_amount = [&](const QString& text) {
        record.errors << QStringLiteral("%1 %2 is geen bedrag").arg(field.spoken, quoted(text));
    };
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
    std::optional<double> amount = read_amount(text);
    if (!amount)
        amount = exponent_amount(text);
    if (!amount) {
        not_an_amount(cell.text.trimmed());
        return;
    }
    record.amounts[static_cast<size_t>(index)] = *amount;
    record.given[static_cast<size_t>(index)] = true;
}

// cell_name: where the cell is, "C7".
void read_cell_into(const Cell& cell, int index, const QString& cell_name, ImportRecord& record)
{
    const ImportField& field = import_fields()[static_cast<size_t>(index)];
    if (cell.formula_without_value)
        record.warnings << QStringLiteral("%1: formule zonder opgeslagen uitkomst, gelezen als leeg").arg(field.spoken);
    if (cell.missing_shared_text)
        record.warnings << QStringLiteral("%1: cel %2 verwijst naar een tekst die niet in de werkmap staat, gelezen "
                                          "als leeg")
                               .arg(field.spoken, cell_name);
    if (cell.type == CellType::Error) {
        record.errors << QStringLiteral("%1: de cel bevat de fout %2").arg(field.spoken, quoted(cell.text));
        return;
    }
    if (cell.type == CellType::Text && cell.text.size() > MAX_VALUE_CHARS) {
        record.errors << QStringLiteral("%1 is langer dan %2 tekens")
                             .arg(field.spoken, QLocale(QLocale::Dutch).toString(MAX_VALUE_CHARS));
        // Given, only too long: that is the one thing wrong with it.
        record.given[static_cast<size_t>(index)] = true;
        return;
    }
    if (field.kind == FieldKind::Amount) {
        read_amount_cell(cell, field, index, record);
        return;
    }
    const QString text = cell.display_text().trimmed();
    if (text.isEmpty())
        return;
    record.given[static_cast<size_t>(index)] = true;
    switch (field.kind) {
    case FieldKind::Choice:
        record.texts[static_cast<size_t>(index)] = match_choice(text, field.choices);
        break;
    case FieldKind::Photos: {
        static const QRegularExpression separators(QStringLiteral("[;|]"));
        for (const QString& path : text.split(separators, Qt::SkipEmptyParts))
            if (!path.trimmed().isEmpty())
                record.photo_paths << path.trimmed();
        break;
    }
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
        if (files.size() == max_item_photos()) {
            warnings << QStringLiteral("meer dan %1 foto's; alleen de eerste %1 worden gebruikt").arg(max_item_photos());
            break;
        }
        QString path = written;
        if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
            path = path.mid(1, path.size() - 2);
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (path.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
            warnings << QStringLiteral("foto %1: een pad met '..' wordt niet gebruikt%2").arg(quoted(written), without);
            continue;
        }
        const QString file = QFileInfo(QDir::isAbsolutePath(path) ? path : QDir(sheet_folder).filePath(path))
                                 .absoluteFilePath();
        // Its kind first: opening a FIFO named in the sheet would wait for good.
        switch (entry_kind(file)) {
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
void check_field_count(const SheetTable& table, int row, int header_width, QStringList& errors)
{
    const int fields = table.field_count(row);
    if (fields < 0)
        return;
    if (fields < header_width) {
        errors << QStringLiteral("heeft %1 velden, de kopregel heeft er %2").arg(fields).arg(header_width);
        return;
    }
    for (const int column : table.used_columns())
        if (column >= table.header_field_count() && !table.cell(row, column).is_empty()) {
            errors << QStringLiteral("heeft %1 velden, meer dan de %2 van de kopregel")
                          .arg(fields)
                          .arg(table.header_field_count());
            return;
        }
}

QString duplicate_reason(const ImportRecord& record)
{
    const QString code = record.texts[static_cast<size_t>(import_field_index(QStringLiteral("artikelnummer")))];
    if (!code.isEmpty())
        return QStringLiteral("bestaat al (12NC %1)").arg(code);
    const QString naam = record.texts[static_cast<size_t>(name_field_index())];
    const QString serie = record.texts[static_cast<size_t>(import_field_index(QStringLiteral("serie")))];
    if (serie.isEmpty())
        return QStringLiteral("bestaat al (naam %1, zonder serie)").arg(quoted(naam));
    return QStringLiteral("bestaat al (naam %1, serie %2)").arg(quoted(naam), quoted(serie));
}

}  // namespace

ImportRecord read_import_record(const SheetTable& table, int row, const ColumnMapping& mapping)
{
    const auto& fields = import_fields();
    ImportRecord record;
    record.texts.resize(fields.size());
    record.amounts.resize(fields.size(), 0.0);
    record.given.resize(fields.size(), false);
    for (const int column : mapping.columns())
        read_cell_into(table.cell(row, column), mapping.field_of(column),
                       column_letters(column) + QString::number(table.source_row(row)), record);
    for (size_t f = 0; f < fields.size(); ++f)
        if (!record.given[f])
            record.texts[f] = fields[f].empty_value;
    return record;
}

ExistingPieces::ExistingPieces(const std::vector<ItemKey>& keys)
{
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
    const QString code = folded(artikelnummer);
    const auto found = code.isEmpty() ? by_name_and_series_.constFind(folded(naam) + QChar(0x1F) + folded(serie))
                                      : by_code_.constFind(code);
    const auto end = code.isEmpty() ? by_name_and_series_.constEnd() : by_code_.constEnd();
    if (found == end)
        return std::nullopt;
    return *found;
}

QString ImportCheck::message(const SheetTable& table, int row) const
{
    return QStringLiteral("Rij %1: %2").arg(table.source_row(row)).arg(rows[static_cast<size_t>(row)].reasons.join(u"; "));
}

ImportCheck check_import(const SheetTable& table, const ColumnMapping& mapping, const ExistingPieces& existing,
                         const QString& sheet_folder, const ImportProgress& progress)
{
    const int naam = name_field_index();
    const size_t code = static_cast<size_t>(import_field_index(QStringLiteral("artikelnummer")));
    const size_t serie = static_cast<size_t>(import_field_index(QStringLiteral("serie")));
    int header_width = 0;
    for (int c = 0; c < table.column_count(); ++c)
        if (!table.header(c).trimmed().isEmpty())
            header_width = c + 1;

    ImportCheck check;
    check.rows.resize(static_cast<size_t>(table.row_count()));
    for (int row = 0; row < table.row_count(); ++row) {
        if (row % 1000 == 999 && progress && !progress(row, table.row_count()))
            throw ImportCancelled{};
        ImportRecord record = read_import_record(table, row, mapping);
        RowCheck& result = check.rows[static_cast<size_t>(row)];
        check_field_count(table, row, header_width, record.errors);
        if (!record.given[static_cast<size_t>(naam)])
            record.errors.prepend(QStringLiteral("naam ontbreekt"));
        result.photos = check_photos(record.photo_paths, sheet_folder, record.warnings);
        if (!record.errors.isEmpty()) {
            result.outcome = RowOutcome::Error;
            result.reasons = record.errors;
            ++check.errors;
        } else if (const auto stored = existing.match(record.texts[code], record.texts[static_cast<size_t>(naam)],
                                                      record.texts[serie])) {
            result.outcome = RowOutcome::Duplicate;
            result.duplicate_of = *stored;
            result.reasons << duplicate_reason(record);
            ++check.duplicates;
        } else {
            ++check.new_rows;
        }
        if (!record.warnings.isEmpty() && result.outcome != RowOutcome::Error) {
            result.has_warning = true;
            result.reasons << record.warnings;
            ++check.warnings;
        }
        if (result.outcome != RowOutcome::New || result.has_warning)
            check.listed.push_back(row);
    }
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
        const RowCheck& result = check.rows[static_cast<size_t>(row)];
        if (result.outcome != RowOutcome::Error)
            continue;
        QStringList fields;
        for (const int column : table.used_columns())
            fields << csv_text_cell(table.cell(row, column).display_text());
        fields << csv_text_cell(check.message(table, row));
        text += fields.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

}  // namespace fvm
