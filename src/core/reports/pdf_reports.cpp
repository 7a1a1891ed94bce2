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

RichText card_text(const ReportRow& row, const RepairFigures& repairs, const QString& value_set)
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
    if (!value_set.isEmpty())
        text.add(value_set).line_break();
    text.add(QStringLiteral("Reparaties: ") + QString::number(repairs.count) + QStringLiteral(" geregistreerd") + GAP +
             QStringLiteral("Reparatiekosten: € ") + two_decimals(repairs.total))
        .line_break();
    text.add(QStringLiteral("Laatste reparatie: ") + dash_if_empty(repairs.latest)).line_break();
    text.add(QStringLiteral("Opmerkingen: ") + dash_if_empty(row.opmerkingen));
    return text;
}

// How often a long report tells its progress: often enough for the window,
// seldom enough to cost nothing.
constexpr qint64 PROGRESS_EVERY = 256;

void tell_progress(const PdfReportInput& input, qint64 done, qint64 total)
{
    if (done % PROGRESS_EVERY == 0 || done == total)
        report_progress(input.progress, done, total);
}

// The summary table: the number of pieces, the totals over the whole items
// table and, for the insurance report, the repair costs of its pieces.
void add_summary(pdf::Document& doc, const Database& db, qint64 pieces, std::optional<double> repair_total)
{
    std::vector<std::pair<QString, QString>> summary = {
        {QStringLiteral("Aantal items"), QString::number(pieces)},
        {QStringLiteral("Totale aankoopwaarde"), plain_amount(db.total_purchase_value())},
        {QStringLiteral("Totale verzekeringswaarde"), plain_amount(db.total_insurance_value())}};
    if (repair_total)
        summary.push_back({QStringLiteral("Totaal reparatiekosten"), plain_amount(*repair_total)});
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

void build_pdf(const QString& path, const QString& title, bool insurance, const PdfReportInput& input)
{
    const Database& db = input.db;

    // The insurance report's pieces, read once; the overview reads its
    // rows as it places them.
    std::vector<ReportRow> rows;
    if (insurance)
        read_report_rows(db, ReportColumns::Insurance, [&rows](const ReportRow& row) { rows.push_back(row); });

    // The photos first, on all cores; each distinct file once.
    QHash<QString, Photo> photos;
    if (insurance) {
        QStringList paths;
        for (const ReportRow& row : rows) {
            const QString& photo = row.hoofdfoto;
            if (!photo.isEmpty() && !photos.contains(photo)) {
                photos.insert(photo, Photo());
                paths << photo;
            }
        }
        const auto prepare = [cache = input.thumbnails](const QString& photo) { return prepare_photo(cache, photo); };
        const QList<Photo> decoded = QtConcurrent::blockingMapped<QList<Photo>>(paths, prepare);
        for (qsizetype i = 0; i < paths.size(); ++i)
            photos[paths[i]] = decoded[i];
    }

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

    if (!insurance) {
        const qint64 pieces = db.count_scan_items();
        report_progress(input.progress, 0, pieces);
        add_summary(doc, db, pieces, std::nullopt);
        add_collection_table(doc, input, pieces);
    } else {
        const QHash<qint64, RepairFigures> by_item = repair_figures(db);
        std::vector<RepairFigures> figures;
        figures.reserve(rows.size());
        double repair_total = 0;
        for (const ReportRow& row : rows) {
            figures.push_back(by_item.value(row.id));
            repair_total += figures.back().total;
        }
        const QHash<qint64, QString> value_times = db.insured_value_times();  // item id -> latest insured value's time
        const auto pieces = static_cast<qint64>(rows.size());
        report_progress(input.progress, 0, pieces);
        add_summary(doc, db, pieces, repair_total);

        doc.paragraph(RichText(QStringLiteral("Inventaris per item")), SECTION_STYLE);
        QHash<QString, int> embedded;  // photo file -> image, each file once
        for (size_t i = 0; i < rows.size(); ++i) {
            const ReportRow& row = rows[i];
            const QString& photo_path = row.hoofdfoto;
            pdf::Cell photo_cell = pdf::Cell::paragraph(RichText(QStringLiteral("Geen foto")), NOTE_STYLE);
            if (!photo_path.isEmpty()) {
                const Photo& photo = photos[photo_path];
                if (photo.state == Photo::Ready) {
                    auto it = embedded.constFind(photo_path);
                    int image = it != embedded.constEnd() ? *it : -1;
                    if (it == embedded.constEnd()) {
                        image = embed_picture(doc, photo);
                        embedded.insert(photo_path, image);
                    }
                    photo_cell = image >= 0
                        ? pdf::Cell::picture(image, PHOTO_WIDTH, PHOTO_HEIGHT)
                        : pdf::Cell::paragraph(RichText(QStringLiteral("Foto niet leesbaar")), NOTE_STYLE);
                } else if (photo.state == Photo::Unreadable) {
                    photo_cell = pdf::Cell::paragraph(RichText(QStringLiteral("Foto niet leesbaar")), NOTE_STYLE);
                }
            }
            pdf::Table card;
            card.column_widths = {4.1 * CM, 12.4 * CM};
            const QString value_set = value_set_line(value_times.value(row.id));
            card.rows = {{photo_cell, pdf::Cell::paragraph(card_text(row, figures[i], value_set), SMALL_STYLE)}};
            card.background = Color::hex("#FAFCFE");
            card.box = {0.5, Color::hex("#D9E4EE")};
            card.padding = 8;
            doc.table(card);
            doc.spacer(8);
            tell_progress(input, static_cast<qint64>(i) + 1, pieces);
        }
        doc.spacer(12);
        doc.paragraph(RichText(CLOSING_NOTE), NOTE_STYLE);
    }

    try {
        AtomicFileWriter file(input.file_ops, to_path(path));
        doc.finish([&file](const char* data, qsizetype size) { file.write(data, size); });
        file.commit();
    } catch (const FileError& e) {
        throw pdf::PdfError(e.text());
    }
}

}  // namespace fvm
