/*
 * Writes a zip with the insurance report, the documents and main photos of the chosen pieces, and
 * a list of these files in inhoud.csv. list_contents first settles which pieces and files take
 * part and gives each file its entry name. write_insurance_dossier then writes the report, the
 * files and, last, the list, which needs the report's size. The callbacks that report progress
 * also look for a cancel and leave the writing by throwing Cancelled. The zip goes through an
 * AtomicFileWriter that is committed only after everything is in it.
 */
#include "core/documents/insurance_dossier.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include "core/constants.h"
#include "core/documents/document_store.h"
#include "core/exchange/csv_export.h"
#include "core/exchange/zip_writer.h"
#include "core/media/photo_storage.h"
#include "core/reports/pdf_reports.h"
#include "core/reports/report_rows.h"
#include "core/reports/storage_groups.h"
#include "core/store/database.h"

namespace fvm {

namespace {

// In UTF-16 units, with the extension and a suffix such as " (2)" counted in.
constexpr qsizetype LONGEST_NAME = 99;

// Thrown from the callbacks when the user cancels; caught where the dossier is written.
struct Cancelled {};

// Control characters and the nine characters that Windows forbids in file names. They are refused
// on every system, since the zip may be unpacked on another one than it was made on.
bool unsafe_on_windows(QChar c)
{
    return c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c);
}

// "A/B: C" becomes "A_B_ C". Replacing goes before simplified(), so a tab or line break turns into
// "_" and not into a space.
QString safe_characters(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text)
        safe += unsafe_on_windows(c) ? QLatin1Char('_') : c;
    return safe.simplified();
}

// The first `length` UTF-16 units of text, never half a character.
QString cut(const QString& text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    // A high surrogate as the last unit kept would lose its other half, so the cut moves one unit
    // back. A negative length skips this and gives an empty text below.
    if (length > 0 && text[length - 1].isHighSurrogate())
        --length;
    return text.left(std::max<qsizetype>(length, 0)).trimmed();
}

// One file of the dossier and its line in inhoud.csv.
struct DossierFile {
    // The report's line and the files' entries fill these fields by position, so a change of their
    // order must be made there too.
    QString source;
    QString name;
    ZipWriter::Packing packing = ZipWriter::Packing::Deflate;
    QString naam;
    QString artikelnummer;
    QString soort;
    QString datum;
    QString omschrijving;
    qint64 size = 0;
};

// Keeps the entry names of one dossier apart. One object has to serve all pieces, since two pieces
// with the same number and name could otherwise get equal entries.
class DossierNames {
public:
    // The name, with " (2)", " (3)" ... before the extension when it is taken
    // (Windows doesn't tell names apart by case).
    QString unique(const QString& name)
    {
        const QString extension = name.contains(QLatin1Char('.')) ? name.mid(name.lastIndexOf(QLatin1Char('.'))) : QString();
        const QString stem = name.left(name.size() - extension.size());
        QString candidate = name;
        for (int n = 2; used_.contains(candidate.toCaseFolded()); ++n) {
            const QString suffix = QStringLiteral(" (%1)").arg(n);
            // Each try starts again from stem, so suffixes don't pile up. For " (2)" and ".pdf"
            // the stem keeps at most 99 - 4 - 4 = 91 units, which holds the limit with the suffix
            // added.
            candidate = cut(stem, LONGEST_NAME - suffix.size() - extension.size()) + suffix + extension;
        }
        used_.insert(candidate.toCaseFolded());
        return candidate;
    }

private:
    QSet<QString> used_;
};

// Deflating JPEG or PDF content again costs time and gains next to nothing. TIFF files and names
// of no known type are deflated.
ZipWriter::Packing packing_for(const QString& name)
{
    const std::optional<DocumentType> type = document_type_of_name(name);
    return type && is_compressed_type(*type) ? ZipWriter::Packing::Store : ZipWriter::Packing::Deflate;
}

QString extension_of(const QString& path)
{
    return photo_extension(path).mid(1);
}

// The pieces of the dossier, as the report reads them, with their files.
struct Contents {
    QSet<qint64> pieces;
    std::vector<DossierFile> files;
    qint64 missing = 0;
};

// Chooses the pieces first, by location or all of them, and groups their documents by piece. The
// report rows then set the order of the files: for each piece its documents, then its main photo.
Contents list_contents(const DossierInput& input)
{
    Contents contents;
    for (const StoredPiece& piece : read_stored_pieces(input.db))
        if (!input.location || piece.locatie == *input.location)
            contents.pieces.insert(piece.id);
    QHash<qint64, DocumentRecords> documents;
    for (DocumentRecord& d : input.db.get_documents())
        if (contents.pieces.contains(d.item_id))
            documents[d.item_id].push_back(std::move(d));

    DossierNames names;
    read_report_rows(input.db, ReportColumns::Insurance, [&](const ReportRow& row) {
        if (!contents.pieces.contains(row.id))
            return;
        const QString piece = row.artikelnummer.trimmed().isEmpty() ? QString::number(row.id) : row.artikelnummer;
        const auto add = [&](const QString& source, const QString& soort, const QString& datum,
                             const QString& omschrijving) {
            const QFileInfo file(source);
            // An empty source comes from document_path refusing a stored name. It counts as
            // missing, like a file that is gone or a folder in its place, and takes no entry name.
            if (source.isEmpty() || !file.isFile()) {
                ++contents.missing;
                return;
            }
            contents.files.push_back({source,
                                      names.unique(dossier_entry_name(piece, row.naam, soort, datum,
                                                                      extension_of(source))),
                                      packing_for(source), row.naam, row.artikelnummer, soort, datum, omschrijving,
                                      file.size()});
        };
        // A piece without documents gets an empty list here, so the loop below does nothing for
        // it.
        DocumentRecords& own = documents[row.id];
        order_documents(own);
        for (const DocumentRecord& d : own)
            add(document_path(input.paths.documents_dir, d.bestand), d.soort, d.datum, d.omschrijving);
        // A piece that has no main photo isn't missing one; only a photo that is named but not
        // found is counted.
        if (!row.hoofdfoto.isEmpty())
            add(row.hoofdfoto, QStringLiteral("Hoofdfoto"), QString(), QString());
    });
    return contents;
}

// The lines of inhoud.csv: the report's, then one for each file.
QByteArray contents_csv(const DossierFile& report, const std::vector<DossierFile>& files)
{
    // The byte order mark tells spreadsheet programs that the text is UTF-8; without it some read
    // accented letters wrongly.
    QByteArray csv("\xEF\xBB\xBF");
    const auto record = [&csv](const QStringList& fields) { csv += fields.join(QLatin1Char(';')).toUtf8() + "\r\n"; };
    record({QStringLiteral("Bestand"), QStringLiteral("Item"), QStringLiteral("12NC"), QStringLiteral("Soort"),
            QStringLiteral("Datum"), QStringLiteral("Omschrijving"), QStringLiteral("Grootte (bytes)")});
    const auto line = [&record](const DossierFile& f) {
        record({csv_text_cell(f.name), csv_text_cell(f.naam), csv_text_cell(f.artikelnummer), csv_text_cell(f.soort),
                csv_text_cell(f.datum), csv_text_cell(f.omschrijving), QString::number(f.size)});
    };
    line(report);
    for (const DossierFile& f : files)
        line(f);
    return csv;
}

}  // namespace

// Depends on its two arguments alone, so whoever has the same folder and time can tell the path
// before the dossier is written.
QString dossier_path(const QString& export_dir, const QDateTime& at)
{
    return QDir(export_dir).filePath(QStringLiteral("Verzekeringsdossier_%1.zip").arg(at.toString(FILE_STAMP_FORMAT)));
}

// Builds "{piece} {naam} - {soort} {datum}.{extension}", leaving out an empty date or extension.
// The extension comes without its dot.
QString dossier_entry_name(const QString& piece, const QString& naam, const QString& soort, const QString& datum,
                           const QString& extension)
{
    const QString ext = safe_characters(extension).remove(QLatin1Char(' '));
    const QString tail = QStringLiteral(" - ") + safe_characters(soort) +
                         (datum.trimmed().isEmpty() ? QString() : QLatin1Char(' ') + safe_characters(datum)) +
                         (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
    const QString head = safe_characters(piece);
    // The piece's name gives way first, then, for an absurdly long 12NC or kind, the whole.
    const qsizetype room = LONGEST_NAME - head.size() - 1 - tail.size();
    // For piece "8", kind "Factuur", date "01-02-2024" and "pdf" the tail takes 25 units, which
    // leaves 99 - 1 - 1 - 25 = 72 for naam.
    QString name = head + QLatin1Char(' ') + cut(safe_characters(naam), std::max<qsizetype>(room, 0)) + tail;
    // Only true when head and tail alone are too long, so naam is already gone. The extension is
    // taken off before the cut and put back, so the file keeps its kind.
    if (name.size() > LONGEST_NAME)
        name = cut(name.left(name.size() - ext.size() - 1), LONGEST_NAME - ext.size() - 1) +
               (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
    // Windows drops dots and spaces at the end of a file name, so the unpacked file would be
    // called something else than inhoud.csv says.
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name;
}

// list_contents compares a location by equality, so a text from this list should be passed on
// unchanged.
QStringList dossier_locations(const Database& db)
{
    QStringList locations;
    for (const StorageLocation& location : group_by_storage(read_stored_pieces(db)))
        locations << location.locatie;
    return locations;
}

DossierResult write_insurance_dossier(const DossierInput& input)
{
    DossierResult result;
    // Set before anything can fail, so a path in the result doesn't mean that a file is there; ok
    // tells that.
    result.path = dossier_path(input.export_dir, input.made_at);
    const auto check_cancel = [&input] {
        if (input.cancelled && input.cancelled())
            throw Cancelled{};
    };
    try {
        Contents contents = list_contents(input);
        result.missing = contents.missing;
        const qint64 pieces = contents.pieces.size();
        // One scale for the whole run: with 40 pieces and 65 files the total is 105, the report
        // covers 0 to 40 and the files 41 to 105.
        const qint64 total = pieces + static_cast<qint64>(contents.files.size());
        report_progress(input.progress, 0, total);

        input.file_ops.make_folder(to_path(input.export_dir));
        AtomicFileWriter file(input.file_ops, to_path(result.path));
        ZipWriter zip(file.writer());

        // The report first, written straight into its entry.
        const QString report_name = QFileInfo(pdf_report_path(QString(), true, input.made_at)).fileName();
        zip.begin_entry(report_name, input.made_at, ZipWriter::Packing::Store);
        qint64 report_size = 0;
        // Replaces the report's own total with that of the dossier, and gives the user a chance to
        // cancel while the report is being made.
        const Progress report_progress_of = [&](qint64 done, qint64) {
            report_progress(input.progress, done, total);
            check_cancel();
        };
        write_pdf_report(INSURANCE_PDF_TITLE, true,
                         PdfReportInput{input.db, input.settings, input.made_at, {}, input.file_ops, input.thumbnails,
                                        report_progress_of, contents.pieces},
                         [&](const char* data, qsizetype size) {
                             // The size is added up as the bytes pass, because the report exists
                             // nowhere as a file that could be asked for it.
                             zip.write(data, size);
                             report_size += size;
                         });
        zip.end_entry();

        qint64 done = pieces;
        for (const DossierFile& f : contents.files) {
            // Called during the file with an unchanged count, so a cancel is noticed inside a
            // large file too; done rises only once the file is in.
            zip.add_file(f.name, f.source, f.packing, [&](qint64) {
                report_progress(input.progress, done, total);
                check_cancel();
            });
            report_progress(input.progress, ++done, total);
        }
        // The report has no piece, so naam and artikelnummer stay empty; contents_csv doesn't use
        // its source or packing.
        const DossierFile report{{}, report_name, {}, {}, {}, INSURANCE_PDF_TITLE,
                                 input.made_at.toString(FORM_DATE_FORMAT), {}, report_size};
        zip.begin_entry(QStringLiteral("inhoud.csv"), input.made_at, ZipWriter::Packing::Deflate);
        zip.write(contents_csv(report, contents.files));
        zip.end_entry();
        zip.finish();
        // Must follow finish(), which completes the zip. A cancel or an error before this line
        // jumps past it.
        file.commit();
        result.ok = true;
        // The one added is the report; inhoud.csv isn't counted.
        result.files = static_cast<qint64>(contents.files.size()) + 1;
    } catch (const Cancelled&) {
        // Cancelled has no base class, so the handler below can't take a cancel for an error, and
        // error stays empty.
        result.cancelled = true;
    } catch (const std::runtime_error& e) {
        result.error = QString::fromStdString(e.what());
    }
    return result;
}

}  // namespace fvm
