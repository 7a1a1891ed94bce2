/*
 * Unpacks the XML parts of a workbook and walks through each with a stream reader. read_workbook
 * first collects what the sheets refer to by id or index: the relation targets, the number formats
 * and the shared strings. It then follows workbook.xml in document order and hands each sheet's
 * part, with those lists, to read_sheet. A part that isn't in the archive comes through as empty
 * bytes, which gives an empty list or an empty sheet.
 */
#include "support/xlsx_sheets.h"

#include <memory>

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "core/exchange/zip_archive.h"

namespace fvm::test {

namespace {

// The unpacked bytes of the archive's entry of that name, or nothing.
QByteArray part(ZipArchive& zip, const std::vector<ZipArchive::Entry>& entries, const QString& name)
{
    for (const ZipArchive::Entry& entry : entries) {
        if (entry.name != name)
            continue;
        const std::unique_ptr<ZipArchive::EntryDevice> device = zip.open_entry(entry);
        // An entry that can't be opened gives the same empty result as one that doesn't exist.
        return device ? device->readAll() : QByteArray();
    }
    return {};
}

QString attribute(const QXmlStreamReader& xml, const char* name)
{
    return xml.attributes().value(QLatin1String(name)).toString();
}

// The number format of every cell style, by style index.
QStringList cell_formats(const QByteArray& styles)
{
    QHash<int, QString> custom;
    QStringList formats;
    QXmlStreamReader xml(styles);
    // Styles have xf elements outside cellXfs too. Counting those would shift the list, and a
    // cell's style index would find the wrong format.
    bool in_cell_xfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("numFmt"))
            custom.insert(attribute(xml, "numFmtId").toInt(), attribute(xml, "formatCode"));
        else if (xml.isStartElement() && xml.name() == QLatin1String("cellXfs"))
            in_cell_xfs = true;
        else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs"))
            in_cell_xfs = false;
        else if (in_cell_xfs && xml.isStartElement() && xml.name() == QLatin1String("xf")) {
            const int id = attribute(xml, "numFmtId").toInt();
            // A format declared in the file goes by its code. Otherwise id 0 becomes "General"
            // and, for example, id 14 becomes "builtin 14".
            if (custom.contains(id))
                formats << custom.value(id);
            else
                formats << (id == 0 ? QStringLiteral("General") : QStringLiteral("builtin %1").arg(id));
        }
    }
    return formats;
}

QStringList shared_strings(const QByteArray& data)
{
    QStringList strings;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        // Each si takes one place in the list, even without text, because cells refer to it by
        // index. Its t elements are joined, so runs "ab" and "cd" become the one string "abcd".
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            strings << QString();
        else if (xml.isStartElement() && xml.name() == QLatin1String("t") && !strings.isEmpty())
            strings.last() += xml.readElementText();
    }
    return strings;
}

SheetData read_sheet(const QByteArray& data, const QStringList& formats, const QStringList& strings)
{
    SheetData sheet;
    QXmlStreamReader xml(data);
    QString ref;
    QString kind;
    SheetCell cell;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            // The cell is stored at its end tag, when its formula and value have been read. Until
            // then ref, kind and cell carry it from one token to the next.
            if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                sheet.cells.insert(ref, cell);
            continue;
        }
        const auto name = xml.name();
        if (name == QLatin1String("c")) {
            ref = attribute(xml, "r");
            kind = attribute(xml, "t");
            cell = SheetCell();
            // Without an s attribute toInt gives 0, so the cell takes the first style; an index
            // past the list gives "General".
            cell.number_format = formats.value(attribute(xml, "s").toInt(), QStringLiteral("General"));
            // Every other type counts as text, so a boolean cell with t="b" and value 1 reads as
            // the text "1".
            cell.type = kind.isEmpty() || kind == QLatin1String("n") ? SheetCell::Number : SheetCell::Text;
            static const QRegularExpression row(QStringLiteral("\\d+$"));
            // The digits at the end of the reference are the row: "AB12" gives 12. A reference
            // without digits gives 0 and leaves the maximum as it was.
            sheet.last_row = std::max(sheet.last_row, row.match(ref).captured().toInt());
        } else if (name == QLatin1String("f")) {
            // Replaces the type taken from the t attribute; the formula's stored result still
            // arrives through the v element.
            cell.type = SheetCell::Formula;
            cell.formula = xml.readElementText();
        } else if (name == QLatin1String("v")) {
            const QString v = xml.readElementText();
            // For type "s" the value is an index: "3" fetches the fourth shared string. An index
            // out of range gives an empty text.
            cell.value = kind == QLatin1String("s") ? strings.value(v.toInt()) : v;
        } else if (name == QLatin1String("t")) {
            // Inline strings keep their text in the cell itself. The runs are appended to each
            // other, which works because the cell is reset at its start tag.
            cell.value += xml.readElementText();
        } else if (name == QLatin1String("pane") && attribute(xml, "state") == QLatin1String("frozen")) {
            sheet.frozen_top_left = attribute(xml, "topLeftCell");
        } else if (name == QLatin1String("autoFilter")) {
            sheet.autofilter = attribute(xml, "ref");
        } else if (name == QLatin1String("col")) {
            // One col element can cover a range: min 2, max 4 and width 12 give columns 2, 3 and 4
            // a width of 12 each.
            for (int c = attribute(xml, "min").toInt(); c <= attribute(xml, "max").toInt(); ++c)
                sheet.widths.insert(c, attribute(xml, "width").toDouble());
        }
    }
    // A damaged part only gives a warning; the cells read before the error are still returned.
    if (xml.hasError())
        qWarning("sheet XML: %s", qPrintable(xml.errorString()));
    return sheet;
}

}  // namespace

QList<std::pair<QString, SheetData>> read_workbook(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    ZipArchive zip(file);
    std::vector<ZipArchive::Entry> entries;
    if (!zip.is_open() || !zip.list(entries))
        return {};
    // Sheet names and their parts, through the workbook's relations.
    QHash<QString, QString> targets;
    QXmlStreamReader rels(part(zip, entries, QStringLiteral("xl/_rels/workbook.xml.rels")));
    // Targets are relative to the xl folder: "worksheets/sheet1.xml" becomes
    // "xl/worksheets/sheet1.xml", the name of the zip entry.
    while (!rels.atEnd())
        if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == QLatin1String("Relationship"))
            targets.insert(attribute(rels, "Id"), QStringLiteral("xl/") + attribute(rels, "Target"));
    const QStringList formats = cell_formats(part(zip, entries, QStringLiteral("xl/styles.xml")));
    const QStringList strings = shared_strings(part(zip, entries, QStringLiteral("xl/sharedStrings.xml")));
    QList<std::pair<QString, SheetData>> sheets;
    QXmlStreamReader workbook(part(zip, entries, QStringLiteral("xl/workbook.xml")));
    while (!workbook.atEnd()) {
        if (workbook.readNext() != QXmlStreamReader::StartElement || workbook.name() != QLatin1String("sheet"))
            continue;
        // The id is looked up by its qualified name, so the prefix must be r. An id without a
        // relation gives an empty target and so an empty sheet.
        const QString target = targets.value(workbook.attributes().value(QStringLiteral("r:id")).toString());
        sheets.append({attribute(workbook, "name"), read_sheet(part(zip, entries, target), formats, strings)});
    }
    return sheets;
}

}  // namespace fvm::test
