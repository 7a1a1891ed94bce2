#include "core/reports/pdf_reports.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QtConcurrent/QtConcurrentMap>

#include "core/constants.h"
#include "core/store/database.h"
#include "core/file_ops.h"
#include "core/media/images.h"
#include "core/money.h"
#include "core/reports/pdf_pictures.h"
#include "core/reports/report_rows.h"
#include "core/reports/report_styles.h"

namespace fvm {

using pdf::CM;
using pdf::Color;
using pdf::ParagraphStyle;
using pdf::RichText;

namespace {

using namespace report;

const ParagraphStyle FOOTER_STYLE{false, 8, 8, BLACK, 0, 0, false};
const double PHOTO_WIDTH = 3.6 * CM;
const double PHOTO_HEIGHT = 2.8 * CM;
// The photo box at 300 dpi: pictures are never embedded larger than this.
const QSize PHOTO_PIXELS(static_cast<int>(std::lround(3.6 / 2.54 * 300)), static_cast<int>(std::lround(2.8 / 2.54 * 300)));

// A blank, two non-breaking spaces and a blank, between two figures on one card line.
const QString GAP = QStringLiteral(" \u00A0\u00A0 ");

const QString CLOSING_NOTE = QStringLiteral(
    "Dit rapport is bedoeld als inventarisatie ten behoeve van verzekering, schadeafhandeling of eigen administratie.");

pdf::Cell plain(const QString& text, const ParagraphStyle& style = PLAIN_STYLE)
{
    return pdf::Cell::paragraph(RichText(text), style);
}

// An amount: it shrinks to fit its cell, down to 6 pt, rather than breaking
// between its digits.
pdf::Cell amount(double value)
{
    return pdf::Cell::figure(plain_amount(value), PLAIN_STYLE, MIN_FIGURE_SIZE);
}

pdf::Cell small(const QString& text)
{
    return pdf::Cell::paragraph(RichText(text), SMALL_STYLE);
}

QString dash_if_empty(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// ---- photos ----

using Photo = PdfPicture;

// The main photo for its card: upright, filling the photo box at no more
// than 300 dpi in either direction (it is stretched to the box), as a compact
// JPEG. Through the cache when there is one, so that a photo made ready once
// is read back from the cache folder rather than decoded again; straight from
// the photo otherwise. Runs on worker threads.
Photo prepare_photo(ThumbnailCache* cache, const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    const JpegPicture picture = cache ? cache->get_jpeg(path, PHOTO_PIXELS, Fitting::FillBox, PDF_JPEG_QUALITY)
                                      : make_jpeg_picture(path, PHOTO_PIXELS, Fitting::FillBox, PDF_JPEG_QUALITY);
    Photo photo = pdf_picture(picture);
    // Something at the path that is no file (a folder) can't be read as a picture.
    if (photo.state == Photo::Missing)
        photo.state = Photo::Unreadable;
    return photo;
}

// ---- report parts ----

RichText owner_block(const SettingsRecord& s)
{
    auto value = [&s](const char* key) { return settings_text(s, key); };
    RichText text;
    text.bold(QStringLiteral("Eigenaar collectie")).line_break();
    text.add(dash_if_empty(value("owner_name"))).line_break();
    text.add(value("owner_address")).line_break();
    text.add((value("owner_postcode") + QLatin1Char(' ') + value("owner_city")).trimmed()).line_break();
    text.add(QStringLiteral("Telefoon: ") + dash_if_empty(value("owner_phone"))).line_break();
    text.add(QStringLiteral("E-mail: ") + dash_if_empty(value("owner_email"))).line_break();
    text.line_break();
    text.bold(QStringLiteral("Verzekering")).line_break();
    text.add(QStringLiteral("Verzekeraar: ") + dash_if_empty(value("insurance_company"))).line_break();
    text.add(QStringLiteral("Polisnummer: ") + dash_if_empty(value("policy_number"))).line_break();
    text.add(QStringLiteral("Verzekerd bedrag: ") + dash_if_empty(value("insured_amount")));
    return text;
}

pdf::Table boxed_cell(const RichText& text, double width)
{
    pdf::Table t;
    t.column_widths = {width};
    t.rows = {{pdf::Cell::paragraph(text, SMALL_STYLE)}};
    t.background = Color::hex("#FAFCFE");
    t.box = {0.5, Color::hex("#D9E4EE")};
    t.padding = 8;
    return t;
}

// The collection table's style and its header row; its rows follow one by one.
pdf::Table collection_table()
{
    pdf::Table t;
    t.column_widths = {4.3 * CM, 2.5 * CM, 2.8 * CM, 2.6 * CM, 2.4 * CM, 2.4 * CM};
    t.grid = {0.25, GRID};
    t.box = t.grid;
    t.padding = 5;
    return t;
}

std::vector<pdf::Cell> collection_header()
{
    std::vector<pdf::Cell> header;
    for (const char* name : {"Naam", "Merk", "12NC", "Serienr", "Aankoop", "Verzekering"}) {
        header.push_back(plain(QString::fromUtf8(name), HEADER_STYLE));
        header.back().background = NAVY;
    }
    return header;
}

std::vector<pdf::Cell> collection_row(const ReportRow& row)
{
    return {small(row.naam),         small(row.merk),         small(row.artikelnummer),
            small(row.serienummer),  amount(row.aankoopprijs), amount(row.verzekeringswaarde)};
}

struct RepairFigures {
    size_t count = 0;
    double total = 0;
    QString latest;
};

// The repair figures of every piece that has repairs, by item id, from one
// read of all repairs: one query a piece would read the whole repairs table
// once for every piece in the report.
QHash<qint64, RepairFigures> repair_figures(const Database& db)
{
    QHash<qint64, RepairFigures> by_item;
    // get_repairs lists the most recent calendar date first, so a piece's
    // first repair met is its latest.
    for (const Row& r : db.get_repairs()) {
        RepairFigures& f = by_item[row_value(r, QStringLiteral("item_id")).toLongLong()];
        if (f.count == 0)
            f.latest = row_text(r, QStringLiteral("datum"));
        ++f.count;
        f.total += row_amount(r, QStringLiteral("kosten"));
    }
    return by_item;
}

// "Waarde vastgesteld op: 15-12-2025" from the time of the piece's latest
// recorded insured value; nothing without one.
QString value_set_line(const QString& changed_at)
{
    if (changed_at.isEmpty())
        return {};
    const QDateTime at = read_record_time(changed_at);
    return QStringLiteral("Waarde vastgesteld op: ") + (at.isValid() ? at.toString(FORM_DATE_FORMAT) : changed_at);
}

// What a card says beyond the piece's own columns.
struct CardExtras {
    RepairFigures repairs;
    QString value_set;  // "Waarde vastgesteld op: ...", or empty
    QString documents;  // "Documenten: ...", or empty
};

RichText card_text(const ReportRow& row, const CardExtras& extras)
{
    RichText text;
    text.bold(dash_if_empty(row.naam)).line_break();
    text.add(QStringLiteral("Artikelnummer / 12NC: ") + dash_if_empty(row.artikelnummer)).line_break();
    text.add(QStringLiteral("Categorie: ") + dash_if_empty(row.categorie) + GAP + QStringLiteral("Serie: ") +
             dash_if_empty(row.serie))
        .line_break();
    text.add(QStringLiteral("Jaartal: ") + dash_if_empty(row.jaartal) + GAP + QStringLiteral("Conditie: ") +
             dash_if_empty(row.conditie))
        .line_break();
    text.add(QStringLiteral("Locatie/opslag: ") + dash_if_empty(row.locatie)).line_break();
    text.add(QStringLiteral("Winkel/leverancier: ") + dash_if_empty(row.winkel)).line_break();
    text.add(QStringLiteral("Aankoopdatum: ") + dash_if_empty(row.aankoopdatum)).line_break();
    text.add(QStringLiteral("Aankoopwaarde: € ") + two_decimals(row.aankoopprijs)).line_break();
    text.add(QStringLiteral("Verzekeringswaarde: € ") + two_decimals(row.verzekeringswaarde)).line_break();
    if (!extras.value_set.isEmpty())
        text.add(extras.value_set).line_break();
    text.add(QStringLiteral("Reparaties: ") + QString::number(extras.repairs.count) +
             QStringLiteral(" geregistreerd") + GAP + QStringLiteral("Reparatiekosten: € ") +
             two_decimals(extras.repairs.total))
        .line_break();
    text.add(QStringLiteral("Laatste reparatie: ") + dash_if_empty(extras.repairs.latest)).line_break();
    if (!extras.documents.isEmpty())
        text.add(extras.documents).line_break();
    text.add(QStringLiteral("Opmerkingen: ") + dash_if_empty(row.opmerkingen));
    return text;
}

// The documents of every piece that has them, by item id, from one read.
QHash<qint64, DocumentRecords> documents_by_item(const Database& db)
{
    QHash<qint64, DocumentRecords> by_item;
    for (DocumentRecord& document : db.get_documents())
        by_item[document.item_id].push_back(std::move(document));
    for (DocumentRecords& documents : by_item)
        order_documents(documents);
    return by_item;
}

// How often a long report tells its progress: often enough for the window,
// seldom enough to cost nothing.
constexpr qint64 PROGRESS_EVERY = 256;

void tell_progress(const PdfReportInput& input, qint64 done, qint64 total)
{
    if (done % PROGRESS_EVERY == 0 || done == total)
        report_progress(input.progress, done, total);
}

// The summary table's figures: the number of pieces and the totals (over
// the whole items table, or over a selection's pieces); for the insurance
// report also the repair costs and how many pieces have a receipt and an
// appraisal.
struct Summary {
    qint64 pieces = 0;
    double purchase = 0;
    double insurance = 0;
    std::optional<double> repair_total;
    qint64 with_receipt = 0;
    qint64 with_appraisal = 0;
};

void add_summary(pdf::Document& doc, const Summary& s)
{
    std::vector<std::pair<QString, QString>> summary = {
        {QStringLiteral("Aantal items"), QString::number(s.pieces)},
        {QStringLiteral("Totale aankoopwaarde"), plain_amount(s.purchase)},
        {QStringLiteral("Totale verzekeringswaarde"), plain_amount(s.insurance)}};
    if (s.repair_total) {
        summary.push_back({QStringLiteral("Totaal reparatiekosten"), plain_amount(*s.repair_total)});
        summary.push_back({QStringLiteral("Items met aankoopbon"), QString::number(s.with_receipt)});
        summary.push_back({QStringLiteral("Items met taxatierapport"), QString::number(s.with_appraisal)});
    }
    doc.table(summary_table(summary));
    doc.spacer(16);
}

// The collection table, its rows read from the database and placed one by
// one: only the current page's rows are held, and of each finished page
// only its compressed content and a few objects stay until the file is written.
void add_collection_table(pdf::Document& doc, const PdfReportInput& input, qint64 pieces)
{
    doc.begin_table(collection_table());
    doc.table_row(collection_header());
    qint64 done = 0;
    read_report_rows(input.db, ReportColumns::Overview, [&](const ReportRow& row) {
        doc.table_row(collection_row(row));
        tell_progress(input, ++done, pieces);
    });
    doc.end_table();
}

}  // namespace

QString pdf_report_path(const QString& export_dir, bool insurance, const QDateTime& at)
{
    const QString kind = insurance ? QStringLiteral("verzekeringsrapport") : QStringLiteral("collectie");
    return QDir(export_dir).filePath(QStringLiteral("Flonkerveld Manager_%1_%2.pdf").arg(kind, at.toString(FILE_STAMP_FORMAT)));
}

bool owner_details_missing(const SettingsRecord& settings)
{
    for (const char* key : {"owner_name", "insurance_company", "policy_number"})
        if (settings_text(settings, key).trimmed().isEmpty())
            return true;
    return false;
}

void pdf_footer(pdf::Canvas& canvas, int page_number)
{
    const QString separator = QStringLiteral(" • ");
    canvas.text_centred(QStringLiteral("Dit rapport is gemaakt met Flonkerveld Manager") + separator + PUBLISHER_LINE +
                            separator + QStringLiteral("Pagina ") + QString::number(page_number),
                        FOOTER_STYLE, 15);
}

namespace {

// The insurance report's pieces, read once, in the order of search_items("").
std::vector<ReportRow> insurance_rows(const PdfReportInput& input)
{
    std::vector<ReportRow> rows;
    read_report_rows(input.db, ReportColumns::Insurance, [&](const ReportRow& row) {
        if (!input.selection || input.selection->contains(row.id))
            rows.push_back(row);
    });
    return rows;
}

// The main photos, each distinct file once, made ready on all cores.
QHash<QString, Photo> prepare_photos(const std::vector<ReportRow>& rows, ThumbnailCache* cache)
{
    QHash<QString, Photo> photos;
    QStringList paths;
    for (const ReportRow& row : rows) {
        const QString& photo = row.hoofdfoto;
        if (!photo.isEmpty() && !photos.contains(photo)) {
            photos.insert(photo, Photo());
            paths << photo;
        }
    }
    const auto prepare = [cache](const QString& photo) { return prepare_photo(cache, photo); };
    const QList<Photo> decoded = QtConcurrent::blockingMapped<QList<Photo>>(paths, prepare);
    for (qsizetype i = 0; i < paths.size(); ++i)
        photos[paths[i]] = decoded[i];
    return photos;
}

// The card's photo cell: the picture (embedded once per file), or why there is none.
pdf::Cell photo_cell(pdf::Document& doc, const QString& path, const QHash<QString, Photo>& photos,
                     QHash<QString, int>& embedded)
{
    const auto note = [](const char* text) {
        return pdf::Cell::paragraph(RichText(QString::fromUtf8(text)), NOTE_STYLE);
    };
    if (path.isEmpty())
        return note("Geen foto");
    const Photo& photo = photos[path];
    if (photo.state == Photo::Unreadable)
        return note("Foto niet leesbaar");
    if (photo.state != Photo::Ready)
        return note("Geen foto");
    auto it = embedded.constFind(path);
    const int image = it != embedded.constEnd() ? *it : embed_picture(doc, photo);
    if (it == embedded.constEnd())
        embedded.insert(path, image);
    return image >= 0 ? pdf::Cell::picture(image, PHOTO_WIDTH, PHOTO_HEIGHT) : note("Foto niet leesbaar");
}

void add_insurance_part(pdf::Document& doc, const PdfReportInput& input, const std::vector<ReportRow>& rows)
{
    const Database& db = input.db;
    const QHash<QString, Photo> photos = prepare_photos(rows, input.thumbnails);
    const QHash<qint64, RepairFigures> repairs = repair_figures(db);
    const QHash<qint64, DocumentRecords> documents = documents_by_item(db);
    const QHash<qint64, QString> value_times = db.insured_value_times();  // item id -> latest insured value's time

    Summary summary;
    summary.pieces = static_cast<qint64>(rows.size());
    summary.purchase = input.selection ? 0 : db.total_purchase_value();
    summary.insurance = input.selection ? 0 : db.total_insurance_value();
    summary.repair_total = 0;
    for (const ReportRow& row : rows) {
        if (input.selection) {
            summary.purchase += row.aankoopprijs;
            summary.insurance += row.verzekeringswaarde;
        }
        *summary.repair_total += repairs.value(row.id).total;
        const DocumentRecords own = documents.value(row.id);
        summary.with_receipt += std::any_of(own.begin(), own.end(), [](const auto& d) { return is_receipt_kind(d.soort); });
        summary.with_appraisal +=
            std::any_of(own.begin(), own.end(), [](const auto& d) { return is_appraisal_kind(d.soort); });
    }
    report_progress(input.progress, 0, summary.pieces);
    add_summary(doc, summary);

    doc.paragraph(RichText(QStringLiteral("Inventaris per item")), SECTION_STYLE);
    QHash<QString, int> embedded;  // photo file -> image, each file once
    for (size_t i = 0; i < rows.size(); ++i) {
        const ReportRow& row = rows[i];
        const CardExtras extras{repairs.value(row.id), value_set_line(value_times.value(row.id)),
                                documents_line(documents.value(row.id))};
        pdf::Table card;
        card.column_widths = {4.1 * CM, 12.4 * CM};
        card.rows = {{photo_cell(doc, row.hoofdfoto, photos, embedded),
                      pdf::Cell::paragraph(card_text(row, extras), SMALL_STYLE)}};
        card.background = Color::hex("#FAFCFE");
        card.box = {0.5, Color::hex("#D9E4EE")};
        card.padding = 8;
        doc.table(card);
        doc.spacer(8);
        tell_progress(input, static_cast<qint64>(i) + 1, summary.pieces);
    }
    doc.spacer(12);
    doc.paragraph(RichText(CLOSING_NOTE), NOTE_STYLE);
}

}  // namespace

QString documents_line(const DocumentRecords& documents)
{
    if (documents.empty())
        return {};
    QStringList parts;
    for (const DocumentRecord& d : documents)
        parts << (d.datum.isEmpty() ? d.soort.toLower()
                                    : QStringLiteral("%1 (%2)").arg(d.soort.toLower(), d.datum));
    return QStringLiteral("Documenten: ") + parts.join(QStringLiteral(", "));
}

void write_pdf_report(const QString& title, bool insurance, const PdfReportInput& input,
                      const std::function<void(const char*, qsizetype)>& write)
{
    const Database& db = input.db;
    // The insurance report's pieces are read before the document begins,
    // with their photos; the overview reads its rows as it places them.
    const std::vector<ReportRow> rows = insurance ? insurance_rows(input) : std::vector<ReportRow>();

    pdf::DocumentOptions options = input.options;
    options.final_pages = true;  // the footer is drawn as a page begins; nothing comes back to a page
    pdf::Document doc(MARGIN, options);
    doc.set_info(title, APP_NAME, APP_NAME + QLatin1Char(' ') + APP_VERSION);
    doc.set_page_hook(pdf_footer);

    doc.paragraph(RichText(title), TITLE_STYLE);
    doc.paragraph(RichText(QStringLiteral("Gemaakt op: ") + input.made_at.toString(SETTINGS_TIME_FORMAT)), SMALL_STYLE);
    if (insurance)
        doc.table(boxed_cell(owner_block(input.settings), 16.5 * CM));
    doc.spacer(12);

    if (insurance) {
        add_insurance_part(doc, input, rows);
    } else {
        Summary summary;
        summary.pieces = db.count_scan_items();
        summary.purchase = db.total_purchase_value();
        summary.insurance = db.total_insurance_value();
        report_progress(input.progress, 0, summary.pieces);
        add_summary(doc, summary);
        add_collection_table(doc, input, summary.pieces);
    }
    doc.finish(write);
}

void build_pdf(const QString& path, const QString& title, bool insurance, const PdfReportInput& input)
{
    try {
        // Made at the first bytes, once the layout is done: the photos' kept
        // pictures are written before the report is begun.
        std::optional<AtomicFileWriter> file;
        write_pdf_report(title, insurance, input, [&](const char* data, qsizetype size) {
            if (!file)
                file.emplace(input.file_ops, to_path(path));
            file->write(data, size);
        });
        if (!file)
            file.emplace(input.file_ops, to_path(path));
        file->commit();
    } catch (const FileError& e) {
        throw pdf::PdfError(e.text());
    }
}

}  // namespace fvm
