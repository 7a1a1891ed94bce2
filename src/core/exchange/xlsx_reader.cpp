#include "core/exchange/xlsx_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QTime>
#include <QUrl>
#include <QXmlStreamReader>

#include "core/exchange/long_text_cutter.h"
#include "core/exchange/number_formats.h"
#include "core/exchange/zip_archive.h"
#include "core/outside_file.h"

namespace fvm {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int MAX_ZIP_ENTRIES = 10'000;
const QByteArray COMPOUND_SIGNATURE("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

QString damaged(const QString& part, const QString& detail)
{
    return QStringLiteral("De werkmap is beschadigd: het onderdeel '%1' kon niet worden gelezen (%2).").arg(part, detail);
}

// A part name as the zip holds it, relative to the package root.
QString normalized_part(const QString& path)
{
    QStringList kept;
    for (const QString& piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == QLatin1String("."))
            continue;
        if (piece == QLatin1String("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept << piece;
    }
    return kept.join(QLatin1Char('/'));
}

// A relationship's target, relative to the folder of the part it belongs to
// (or to the package root when it starts with "/").
QString resolve_target(const QString& source_part, const QString& target)
{
    QString t = QUrl::fromPercentEncoding(target.toUtf8());
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (t.startsWith(QLatin1Char('/')))
        return normalized_part(t);
    const qsizetype slash = source_part.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : source_part.left(slash + 1);
    return normalized_part(folder + t);
}

// The relationships file of a part: "xl/workbook.xml" has "xl/_rels/workbook.xml.rels".
QString rels_of(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// "B12" gives column 1; a reference without letters gives -1. Letters past
// the last column give MAX_COLUMNS, which the table refuses.
int column_from_ref(QStringView ref)
{
    int column = 0;
    int letters = 0;
    for (const QChar c : ref) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            column = column * 26 + (u - u'a' + 1);
        else if (u >= u'A' && u <= u'Z')
            column = column * 26 + (u - u'A' + 1);
        else
            break;
        if (++letters > 3 || column > import_limits::MAX_COLUMNS)
            return import_limits::MAX_COLUMNS;
    }
    return letters == 0 ? -1 : column - 1;
}

// The value of the attribute with this local name in any namespace ("r:id").
QString attribute(const QXmlStreamAttributes& attributes, QStringView name)
{
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == name)
            return a.value().toString();
    return {};
}

struct Relationship {
    QString type;
    QString target;  // resolved part name
    QString id;
    bool external = false;
};

}  // namespace

struct XlsxWorkbook::Parts {
    explicit Parts(QIODevice& device) : zip(device) {}

    struct Sheet {
        SheetInfo info;
        QString part;
    };

    ZipArchive zip;
    QHash<QString, ZipArchive::Entry> entries;  // by lower-case name
    std::vector<Sheet> sheets;
    QList<SheetInfo> infos;
    QString shared_strings_part;
    QString styles_part;
    bool date1904 = false;

    bool styles_loaded = false;
    std::vector<NumberFormatKind> xf_kinds;

    const ZipArchive::Entry* entry(const QString& name) const
    {
        const auto it = entries.constFind(name.toLower());
        return it == entries.constEnd() ? nullptr : &*it;
    }
};

namespace {

// One part of the zip under the XML stream reader. Documents with a DTD are
// refused: no part of a workbook has one, and entity tricks start there.
class PartReader {
public:
    PartReader(XlsxWorkbook::Parts& parts, const QString& name) : name_(name)
    {
        const ZipArchive::Entry* entry = parts.entry(name);
        if (!entry)
            throw ImportError(Reason::DamagedWorkbook, damaged(name, QStringLiteral("ontbreekt")));
        file_ = parts.zip.open_entry(*entry);
        if (!file_)
            throw ImportError(Reason::DamagedWorkbook, damaged(name, QStringLiteral("kan niet worden uitgepakt")));
        // A text run past what a cell may hold is cut off as it is read.
        cutter_ = std::make_unique<LongTextCutter>(*file_, import_limits::MAX_CELL_CHARS);
        xml_.setDevice(cutter_.get());
    }
    PartReader(const PartReader&) = delete;
    PartReader& operator=(const PartReader&) = delete;

    QXmlStreamReader& xml() { return xml_; }

    // The next token; false once the document has ended (and was whole).
    bool next()
    {
        const QXmlStreamReader::TokenType token = xml_.readNext();
        if (token == QXmlStreamReader::DTD)
            throw ImportError(Reason::DamagedWorkbook,
                              damaged(name_, QStringLiteral("onverwachte documenttypedefinitie")));
        if (token == QXmlStreamReader::Invalid)
            throw ImportError(Reason::DamagedWorkbook,
                              damaged(name_, file_->failed() ? file_->errorString() : xml_.errorString()));
        if (token == QXmlStreamReader::EndDocument) {
            // Read to its end, so closing compares the checksum.
            char rest[256];
            while (file_->read(rest, sizeof rest) > 0) {
            }
            file_->close();
            if (file_->failed())
                throw ImportError(Reason::DamagedWorkbook, damaged(name_, QStringLiteral("controlegetal klopt niet")));
            return false;
        }
        return true;
    }

    bool starts(QStringView name) const { return xml_.isStartElement() && xml_.name() == name; }
    bool ends(QStringView name) const { return xml_.isEndElement() && xml_.name() == name; }

    // The text of an element that may hold runs (shared strings, inline
    // strings): every <t>, except those of phonetic guides (<rPh>). Runs past
    // what a cell may hold are left out, one character past it kept.
    QString rich_text(QStringView element)
    {
        QString text;
        while (next() && !ends(element)) {
            if (starts(u"rPh")) {
                xml_.skipCurrentElement();
            } else if (starts(u"t") && text.isEmpty()) {
                text = xml_.readElementText();  // one run, as most texts are: no copy
            } else if (starts(u"t")) {
                const QString run = xml_.readElementText();
                if (text.size() <= import_limits::MAX_CELL_CHARS)
                    text += run;
            }
        }
        if (text.size() > import_limits::MAX_CELL_CHARS + 1)
            text.truncate(import_limits::MAX_CELL_CHARS + 1);
        return text;
    }

private:
    QString name_;
    std::unique_ptr<ZipArchive::EntryDevice> file_;
    std::unique_ptr<LongTextCutter> cutter_;
    QXmlStreamReader xml_;
};

std::vector<Relationship> read_relationships(XlsxWorkbook::Parts& parts, const QString& source)
{
    std::vector<Relationship> result;
    const QString name = source.isEmpty() ? QStringLiteral("_rels/.rels") : rels_of(source);
    if (!parts.entry(name))
        return result;
    PartReader part(parts, name);
    while (part.next()) {
        if (!part.starts(u"Relationship"))
            continue;
        const QXmlStreamAttributes a = part.xml().attributes();
        Relationship r;
        r.type = a.value("Type"_L1).toString();
        r.id = a.value("Id"_L1).toString();
        r.external = a.value("TargetMode"_L1).compare(u"External", Qt::CaseInsensitive) == 0;
        r.target = resolve_target(source, a.value("Target"_L1).toString());
        result.push_back(r);
    }
    return result;
}

bool has_type(const Relationship& r, QStringView suffix)
{
    return !r.external && r.type.endsWith(suffix);
}

}  // namespace

std::optional<Refusal> compound_document_refusal(QIODevice& device)
{
    if (device.peek(8) != COMPOUND_SIGNATURE)
        return std::nullopt;
    // An encrypted workbook keeps its package in a stream of this name; the
    // directory that names it lies somewhere in the file.
    const QByteArray marker = QByteArray::fromRawData(reinterpret_cast<const char*>(u"EncryptedPackage"), 32);
    const qint64 start = device.pos();
    bool encrypted = false;
    QByteArray tail;
    for (qint64 read = 0; read < (qint64{64} << 20) && !encrypted;) {
        const QByteArray chunk = device.read(qint64{1} << 20);
        if (chunk.isEmpty())
            break;
        read += chunk.size();
        const QByteArray window = tail + chunk;
        encrypted = window.contains(marker);
        tail = window.right(marker.size());
    }
    device.seek(start);
    if (encrypted)
        return Refusal{
            Reason::EncryptedWorkbook,
            QStringLiteral("De werkmap is met een wachtwoord beveiligd. Open hem in uw spreadsheetprogramma, "
                           "sla hem op zonder wachtwoord en probeer het opnieuw.")};
    return Refusal{Reason::OldWorkbook,
                   QStringLiteral("Het bestand is een werkmap in de oude indeling (.xls). Open het in uw "
                                  "spreadsheetprogramma, sla het op als werkmap (.xlsx) of als CSV en probeer het "
                                  "opnieuw.")};
}

XlsxWorkbook::XlsxWorkbook(const QString& path)
{
    auto file = std::make_unique<QFile>();
    Refusal problem;
    if (!open_outside_file(*file, path, &problem))
        throw ImportError(problem.reason, problem.text);
    device_ = std::move(file);
    open();
}

XlsxWorkbook::XlsxWorkbook(const QByteArray& bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    device_ = std::move(buffer);
    open();
}

XlsxWorkbook::~XlsxWorkbook() = default;

const QList<SheetInfo>& XlsxWorkbook::sheets() const
{
    return parts_->infos;
}

namespace {

// Lists the entries, refusing what would unpack to too much before anything is unpacked.
void index_entries(XlsxWorkbook::Parts& parts)
{
    const qint64 count = parts.zip.declared_entries();
    if (count > MAX_ZIP_ENTRIES)
        throw ImportError(Reason::TooManyParts,
                          QStringLiteral("Het zip-bestand bevat %1 onderdelen; dat is geen gewone werkmap.")
                              .arg(QLocale(QLocale::Dutch).toString(count)));
    std::vector<ZipArchive::Entry> entries;
    if (!parts.zip.list(entries) || static_cast<qint64>(entries.size()) > MAX_ZIP_ENTRIES)
        throw ImportError(Reason::DamagedWorkbook,
                          QStringLiteral("Het bestand is beschadigd of onvolledig: de inhoudsopgave van het "
                                         "zip-bestand kon niet worden gelezen."));
    qint64 unpacked = 0;
    for (const ZipArchive::Entry& entry : entries) {
        if (entry.encrypted)
            throw ImportError(Reason::EncryptedWorkbook,
                              QStringLiteral("De werkmap is met een wachtwoord beveiligd. Sla hem op zonder wachtwoord "
                                             "en probeer het opnieuw."));
        unpacked += entry.size;
        if (unpacked > import_limits::MAX_UNPACKED_BYTES)
            throw ImportError(Reason::TooLargeUnpacked,
                              QStringLiteral("De werkmap pakt uit tot meer dan 1 GB; dat is meer dan Flonkerveld "
                                             "Manager inleest. Het bestand is geweigerd voordat het werd uitgepakt."));
        parts.entries.insert(entry.name.toLower(), entry);
    }
}

// The workbook part named by the package relationships, else the usual place.
QString find_workbook(XlsxWorkbook::Parts& parts)
{
    for (const Relationship& r : read_relationships(parts, QString()))
        if (has_type(r, u"/officeDocument") && parts.entry(r.target))
            return parts.entry(r.target)->name;
    if (const auto* entry = parts.entry(QStringLiteral("xl/workbook.xml")))
        return entry->name;
    if (parts.entry(QStringLiteral("content.xml")) || parts.entry(QStringLiteral("mimetype")))
        throw ImportError(Reason::OpenDocument,
                          QStringLiteral("Het bestand is een OpenDocument-werkblad (.ods) onder een andere naam. Sla "
                                         "het op als werkmap (.xlsx) of als CSV en probeer het opnieuw."));
    throw ImportError(Reason::NotWorkbook,
                      QStringLiteral("Het bestand is een zip-bestand, maar geen werkmap (.xlsx)."));
}

void read_workbook(XlsxWorkbook::Parts& parts, const QString& workbook)
{
    QHash<QString, Relationship> by_id;
    for (const Relationship& r : read_relationships(parts, workbook)) {
        by_id.insert(r.id, r);
        if (has_type(r, u"/sharedStrings") && parts.entry(r.target))
            parts.shared_strings_part = parts.entry(r.target)->name;
        else if (has_type(r, u"/styles") && parts.entry(r.target))
            parts.styles_part = parts.entry(r.target)->name;
    }
    std::vector<XlsxWorkbook::Parts::Sheet> visible;
    std::vector<XlsxWorkbook::Parts::Sheet> hidden;
    PartReader part(parts, workbook);
    while (part.next()) {
        if (part.starts(u"workbookPr")) {
            const QStringView value = part.xml().attributes().value("date1904"_L1);
            parts.date1904 = value == u"1" || value.compare(u"true", Qt::CaseInsensitive) == 0;
        } else if (part.starts(u"sheet")) {
            const QXmlStreamAttributes a = part.xml().attributes();
            const auto r = by_id.constFind(attribute(a, u"id"));
            if (r == by_id.constEnd() || !has_type(*r, u"/worksheet") || !parts.entry(r->target))
                continue;  // chart sheets and sheets whose part is missing hold no table
            const QStringView state = a.value("state"_L1);
            const bool is_hidden = state == u"hidden" || state == u"veryHidden";
            (is_hidden ? hidden : visible).push_back({{a.value("name"_L1).toString(), is_hidden},
                                                      parts.entry(r->target)->name});
        }
    }
    parts.sheets = std::move(visible);
    parts.sheets.insert(parts.sheets.end(), hidden.begin(), hidden.end());
    if (parts.sheets.empty())
        throw ImportError(Reason::NoSheet, QStringLiteral("De werkmap bevat geen werkblad met gegevens."));
    for (const auto& sheet : parts.sheets)
        parts.infos << sheet.info;
}

// The number format of every cell style. They count only once the whole part
// has been read: a damaged part fails every read of a sheet alike, not only
// the first one, after which dates would read as plain numbers.
void load_styles(XlsxWorkbook::Parts& parts)
{
    if (parts.styles_loaded || parts.styles_part.isEmpty())
        return;
    QHash<int, NumberFormatKind> custom;
    std::vector<NumberFormatKind> kinds;
    bool in_cell_xfs = false;
    PartReader part(parts, parts.styles_part);
    while (part.next()) {
        if (part.starts(u"numFmt")) {
            const QXmlStreamAttributes a = part.xml().attributes();
            custom.insert(a.value("numFmtId"_L1).toInt(), number_format_kind(a.value("formatCode"_L1).toString()));
        } else if (part.starts(u"cellXfs")) {
            in_cell_xfs = true;
        } else if (part.ends(u"cellXfs")) {
            in_cell_xfs = false;
        } else if (in_cell_xfs && part.starts(u"xf")) {
            const int id = part.xml().attributes().value("numFmtId"_L1).toInt();
            kinds.push_back(custom.value(id, builtin_number_format_kind(id)));
        }
    }
    parts.xf_kinds = std::move(kinds);
    parts.styles_loaded = true;
}

// The shared strings, read into the table's first texts so that a cell
// refers to its string by the same number the workbook uses. Progress runs
// over the shared strings and then the sheet: total is both. Returns their number.
std::uint32_t load_shared_strings(XlsxWorkbook::Parts& parts, SheetTable& table, qint64 total,
                                  const ImportProgress& progress)
{
    if (parts.shared_strings_part.isEmpty())
        return 0;
    std::uint32_t count = 0;
    PartReader part(parts, parts.shared_strings_part);
    while (part.next()) {
        if (!part.starts(u"si"))
            continue;
        // Each is held as a cell's text is: they count against the same
        // limits, before they are held (180 million empty ones fill memory).
        if (count >= import_limits::MAX_CELLS)
            throw ImportError(Reason::TooManyCells,
                              QStringLiteral("De werkmap bevat meer dan %1 gedeelde teksten; dat is meer dan "
                                             "Flonkerveld Manager in één keer kan inlezen.")
                                  .arg(QLocale(QLocale::Dutch).toString(import_limits::MAX_CELLS)));
        table.keep_string(part.rich_text(u"si"));
        if (++count % 4096 == 0 && progress && !progress(std::min(part.xml().characterOffset(), total), total))
            throw ImportCancelled{};
    }
    return count;
}

struct SheetContext {
    const XlsxWorkbook::Parts& parts;
    SheetTable& table;
    std::uint32_t shared_count;
};

// One <c> element, from its start to its end; returns the column after it.
int read_cell(PartReader& part, const SheetContext& context, int next_column)
{
    const QXmlStreamAttributes a = part.xml().attributes();
    int column = column_from_ref(a.value("r"_L1));
    if (column < 0)
        column = next_column;
    const QStringView type = a.value("t"_L1);
    const qsizetype style = a.value("s"_L1).toLongLong();
    QString value;
    QString inline_text;
    bool has_value = false;
    bool has_inline = false;
    bool has_formula = false;
    while (part.next() && !part.ends(u"c")) {
        if (part.starts(u"v")) {
            value = part.xml().readElementText();
            has_value = true;
        } else if (part.starts(u"is")) {
            inline_text = part.rich_text(u"is");
            has_inline = true;
        } else if (part.starts(u"f")) {
            has_formula = true;
            part.xml().skipCurrentElement();
        } else if (part.xml().isStartElement()) {
            part.xml().skipCurrentElement();
        }
    }
    SheetTable& table = context.table;
    if (type == u"inlineStr" || has_inline) {
        table.add_text(column, has_inline ? inline_text : value);
    } else if (!has_value || (has_formula && value.isEmpty() && type != u"str")) {
        // Some writers store a formula with an empty value when they could not work it out.
        if (has_formula)
            table.add_formula_without_value(column);
    } else if (type == u"s") {
        bool ok = false;
        const uint index = value.trimmed().toUInt(&ok);
        if (ok && index < context.shared_count)
            table.add_shared_text(column, index);
        else
            table.add_missing_shared_text(column);
    } else if (type == u"str") {
        table.add_text(column, value);
    } else if (type == u"b") {
        const QString v = value.trimmed();
        table.add_value(column, CellType::Boolean, v == u"1" || v.compare(u"true", Qt::CaseInsensitive) == 0);
    } else if (type == u"e") {
        table.add_value(column, CellType::Error, 0.0, value.trimmed());
    } else if (type == u"d") {
        const QDateTime at = QDateTime::fromString(value.trimmed(), Qt::ISODate);
        if (at.isValid())
            table.add_value(column, CellType::Date, 0.0,
                            at.time() == QTime(0, 0) ? at.date().toString(QStringLiteral("dd-MM-yyyy"))
                                                     : at.toString(QStringLiteral("dd-MM-yyyy HH:mm")));
        else
            table.add_text(column, value);
    } else {
        bool ok = false;
        const double number = QStringView(value).trimmed().toDouble(&ok);
        if (!ok) {
            table.add_text(column, value);
        } else {
            const auto& kinds = context.parts.xf_kinds;
            const NumberFormatKind kind = style >= 0 && static_cast<size_t>(style) < kinds.size()
                                              ? kinds[static_cast<size_t>(style)]
                                              : NumberFormatKind::Number;
            const QString date = serial_date_text(number, kind, context.parts.date1904);
            if (date.isEmpty())
                table.add_value(column, CellType::Number, number);
            else
                table.add_value(column, CellType::Date, number, date);
        }
    }
    return column + 1;
}

// done_before: the progress already made (the shared strings) out of total.
void read_sheet_data(PartReader& part, const SheetContext& context, qint64 done_before, qint64 total,
                     const ImportProgress& progress)
{
    int row_number = 0;
    int next_column = 0;
    bool in_row = false;
    int rows = 0;
    while (part.next()) {
        if (part.starts(u"row")) {
            if (in_row)
                context.table.end_row();
            bool ok = false;
            const int r = part.xml().attributes().value("r"_L1).toInt(&ok);
            // A row without its number follows the one before; a file whose
            // numbers run to the largest int keeps giving that one.
            if (ok && r > 0)
                row_number = r;
            else if (row_number < std::numeric_limits<int>::max())
                ++row_number;
            context.table.begin_row(row_number);
            in_row = true;
            next_column = 0;
        } else if (in_row && part.starts(u"c")) {
            next_column = read_cell(part, context, next_column);
        } else if (in_row && part.ends(u"row")) {
            context.table.end_row();
            in_row = false;
            if (++rows % 1000 == 0 && progress &&
                !progress(std::min(done_before + part.xml().characterOffset(), total), total))
                throw ImportCancelled{};
        } else if (part.starts(u"mergeCell")) {
            ++context.table.merged_ranges;
        }
    }
}

}  // namespace

void XlsxWorkbook::open()
{
    if (const std::optional<Refusal> refusal = compound_document_refusal(*device_))
        throw ImportError(refusal->reason, refusal->text);
    const bool looks_like_zip = device_->peek(2) == "PK";
    parts_ = std::make_unique<Parts>(*device_);
    if (!parts_->zip.is_open()) {
        if (looks_like_zip)
            throw ImportError(Reason::DamagedWorkbook,
                              QStringLiteral("Het bestand is beschadigd of onvolledig: het zip-bestand kon niet worden "
                                             "gelezen. Misschien is het niet helemaal gekopieerd of gedownload."));
        throw ImportError(Reason::NotZip,
                          QStringLiteral("Het bestand is geen werkmap (.xlsx): het is geen zip-bestand."));
    }
    index_entries(*parts_);
    read_workbook(*parts_, find_workbook(*parts_));
}

SheetTable XlsxWorkbook::read_sheet(int index, const ImportProgress& progress)
{
    if (index < 0 || index >= static_cast<int>(parts_->sheets.size()))
        throw ImportError(Reason::SheetMissing, QStringLiteral("Het gekozen werkblad bestaat niet."));
    const auto& sheet = parts_->sheets[static_cast<size_t>(index)];
    const qint64 strings_size =
        parts_->shared_strings_part.isEmpty() ? 0 : parts_->entry(parts_->shared_strings_part)->size;
    const qint64 total = std::max<qint64>(1, strings_size + parts_->entry(sheet.part)->size);
    load_styles(*parts_);
    SheetTable table;
    const std::uint32_t shared = load_shared_strings(*parts_, table, total, progress);
    PartReader part(*parts_, sheet.part);
    const SheetContext context{*parts_, table, shared};
    read_sheet_data(part, context, strings_size, total, progress);
    table.finish();
    return table;
}

SheetTable read_xlsx_bytes(const QByteArray& bytes, int sheet)
{
    XlsxWorkbook workbook(bytes);
    return workbook.read_sheet(sheet);
}

}  // namespace fvm
