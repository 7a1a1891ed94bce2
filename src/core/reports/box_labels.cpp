#include "core/reports/box_labels.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <stdexcept>

#include <QDir>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

#include "core/constants.h"
#include "core/media/thumbnail_cache.h"
#include "core/money.h"
#include "core/reports/pdf_pictures.h"
#include "core/reports/qr_code.h"
#include "core/reports/report_styles.h"
#include "core/store/database.h"

namespace fvm {

using pdf::CM;
using pdf::ParagraphStyle;
using pdf::Rect;
using pdf::RichText;

namespace {

using namespace report;

const ParagraphStyle PLACE_STYLE{true, 20, 23, NAVY, 0, 0, false};
const ParagraphStyle COUNT_STYLE{false, 10, 13, pdf::Color::hex("#333333"), 0, 0, false};
const ParagraphStyle NAME_STYLE{false, 7.5, 9, BLACK, 0, 0, false};
const ParagraphStyle INSERT_STYLE{false, 6.5, 9, pdf::Color::hex("#666666"), 0, 0, false};
const ParagraphStyle MORE_STYLE{true, 8, 10, NAVY, 0, 0, false};

const double QR_SIDE = 2.8 * CM;
const double QR_GAP = 0.3 * CM;     // between the texts at the top and the code
const double LIST_GAP = 4;          // between the top part and the list
const double COLUMN_GAP = 8;        // between the two columns of the list
const double THUMB_SIDE = 18;       // the thumbnail's box, about 6.4 mm
const double THUMB_GAP = 3;         // between the thumbnail and its text
const double SLOT_HEIGHT = 19.5;    // one piece in the list
// The thumbnail box at about 300 dpi: photos are never embedded larger.
const QSize THUMB_PIXELS(80, 80);
// The photos are decoded in batches of this many sheets, this many batches
// queued ahead of the drawing (some 1,300 photos, a few MB of thumbnails).
constexpr size_t BATCH_PAGES = 2;
constexpr size_t BATCHES_AHEAD = 8;

Rect inner_rect(const Rect& label)
{
    return {label.left + LABEL_MARGIN, label.bottom + LABEL_MARGIN, label.width - 2 * LABEL_MARGIN,
            label.height - 2 * LABEL_MARGIN};
}

QString bin_text(const BoxLabel& label)
{
    return QStringLiteral("Bak ") + label.baknummer;
}

QString box_text(const BoxLabel& label)
{
    return QStringLiteral("Doos ") + label.box->doosnummer;
}

// "Bak 3 · Doos 12", or "Doos 12" for a box that stands in no bin.
QString bin_and_box(const BoxLabel& label)
{
    return label.baknummer.isEmpty() ? box_text(label) : bin_text(label) + QStringLiteral(" · ") + box_text(label);
}

QString piece_line(const StoredPiece& p)
{
    const QString name = p.naam.simplified();
    return p.piepschuimnummer.isEmpty() ? name : name + QStringLiteral(" (piepschuim ") + p.piepschuimnummer + u')';
}

// The lines, as many as fit in capacity bytes of UTF-8 with a last line "…"
// when not all do. A line of the first three (where the box is) that is too
// long on its own is cut inside.
QString cut_to_capacity(const QStringList& lines, qsizetype capacity)
{
    const QString ellipsis = QStringLiteral("…");
    const qsizetype ellipsis_bytes = ellipsis.toUtf8().size();
    QString text;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = i == 0 ? lines[i] : QLatin1Char('\n') + lines[i];
        const qsizetype size = line.toUtf8().size();
        const bool last = i + 1 == lines.size();
        if (bytes + size + (last ? 0 : 1 + ellipsis_bytes) <= capacity) {
            text += line;
            bytes += size;
            continue;
        }
        if (i >= 3)
            return text + QLatin1Char('\n') + ellipsis;
        for (const char32_t c : line.toUcs4()) {  // whole characters, never half a surrogate pair
            const QString character = QString::fromUcs4(&c, 1);
            const qsizetype c_bytes = character.toUtf8().size();
            if (bytes + c_bytes + ellipsis_bytes > capacity)
                break;
            text += character;
            bytes += c_bytes;
        }
        return text + ellipsis;
    }
    return text;
}

// ---- thumbnails ----

// A main photo made small (through the cache when there is one, so a photo
// made small for earlier labels is not decoded again) and encoded as a
// compact JPEG. Runs on worker threads.
PdfPicture prepare_thumbnail(ThumbnailCache* cache, const QString& path)
{
    const Thumbnail thumbnail = cache ? cache->get(path, THUMB_PIXELS) : make_thumbnail(path, THUMB_PIXELS);
    switch (thumbnail.state) {
    case Thumbnail::State::Ready:
        return pdf_picture(thumbnail.image);
    case Thumbnail::State::Unreadable:
    case Thumbnail::State::TooLarge:
        return {PdfPicture::Unreadable, {}, {}, 0, 0};
    case Thumbnail::State::Missing:
    case Thumbnail::State::Pending:
        break;
    }
    return {};
}

// ---- one label ----

// Where the parts of a label go, worked out before anything is drawn so
// that only the photos that will show are decoded.
struct LabelPlan {
    Rect inner;
    double title_width = 0;
    int place_lines = 0;
    int box_lines = 0;
    bool bin_apart = false;  // the bin and the box each on a line of their own
    double list_top = 0;
    int slots = 0;       // places for a piece in the list
    size_t shown = 0;    // pieces shown; "+ N meer" takes the last slot when not all fit
};

LabelPlan plan_label(pdf::Canvas& canvas, const BoxLabel& label, const Rect& rect)
{
    LabelPlan plan;
    plan.inner = inner_rect(rect);
    plan.title_width = plan.inner.width - QR_SIDE - QR_GAP;
    auto lines = [&](const QString& text) {
        return std::min(2, canvas.line_count(RichText(text), PLACE_STYLE, plan.title_width));
    };
    plan.place_lines = lines(storage_name(label.locatie));
    plan.box_lines = lines(bin_and_box(label));
    // A bin too long for two lines together with its box is cut on a line
    // of its own, so that the box number is never what is cut away.
    plan.bin_apart = !label.baknummer.isEmpty() &&
                     canvas.line_count(RichText(bin_and_box(label)), PLACE_STYLE, plan.title_width) > 2;
    const double title_height = (plan.place_lines + plan.box_lines) * PLACE_STYLE.leading + COUNT_STYLE.leading;
    plan.list_top = plan.inner.top() - std::max(title_height, QR_SIDE) - LIST_GAP;
    const int rows = std::max(0, static_cast<int>(std::floor((plan.list_top - plan.inner.bottom) / SLOT_HEIGHT)));
    plan.slots = 2 * rows;
    const size_t pieces = label.box->pieces.size();
    plan.shown = pieces <= static_cast<size_t>(plan.slots) ? pieces : static_cast<size_t>(std::max(0, plan.slots - 1));
    return plan;
}

// A photo embedded in the document, with its size in pixels.
struct Thumb {
    int image = -1;
    QSize size;
};

void draw_piece(pdf::Canvas& canvas, const StoredPiece& piece, const Thumb& thumb, double left, double top,
                double width)
{
    if (thumb.image >= 0 && !thumb.size.isEmpty()) {
        // Fitted into its box, keeping its proportions, centred.
        const QSizeF size = QSizeF(thumb.size).scaled(THUMB_SIDE, THUMB_SIDE, Qt::KeepAspectRatio);
        canvas.image(thumb.image, {left + (THUMB_SIDE - size.width()) / 2,
                                   top - THUMB_SIDE + (THUMB_SIDE - size.height()) / 2, size.width(), size.height()});
    }
    const double text_left = left + THUMB_SIDE + THUMB_GAP;
    const double text_width = width - THUMB_SIDE - THUMB_GAP;
    const bool has_insert = !piece.piepschuimnummer.isEmpty();
    const double name_height =
        canvas.text_block(RichText(piece.naam), NAME_STYLE, text_left, top, text_width, has_insert ? 1 : 2);
    if (has_insert)
        canvas.text_block(RichText(QStringLiteral("Piepschuim ") + piece.piepschuimnummer), INSERT_STYLE, text_left,
                          top - name_height, text_width, 1);
}

void draw_qr_code(pdf::Canvas& canvas, const BoxLabel& label, const Rect& inner)
{
    if (const auto code = make_qr_code(label_qr_text(label).toUtf8()))
        canvas.fill_rects(qr_rectangles(*code, {inner.right() - QR_SIDE, inner.top() - QR_SIDE, QR_SIDE, QR_SIDE}),
                          BLACK);
}

void draw_label(pdf::Canvas& canvas, const BoxLabel& label, const LabelPlan& plan,
                const QHash<QString, Thumb>& thumbs)
{
    const Rect& inner = plan.inner;
    double y = inner.top();
    y -= canvas.text_block(RichText(storage_name(label.locatie)), PLACE_STYLE, inner.left, y, plan.title_width,
                           plan.place_lines);
    if (plan.bin_apart) {
        y -= canvas.text_block(RichText(bin_text(label)), PLACE_STYLE, inner.left, y, plan.title_width, 1);
        y -= canvas.text_block(RichText(box_text(label)), PLACE_STYLE, inner.left, y, plan.title_width, 1);
    } else {
        y -= canvas.text_block(RichText(bin_and_box(label)), PLACE_STYLE, inner.left, y, plan.title_width,
                               plan.box_lines);
    }
    const QString count = pieces_text(static_cast<qint64>(label.box->pieces.size()));
    canvas.text_block(RichText(count), COUNT_STYLE, inner.left, y, plan.title_width, 1);
    draw_qr_code(canvas, label, inner);

    // The list runs down the left column, then down the right one.
    const size_t rows = static_cast<size_t>(plan.slots / 2);
    if (rows == 0)
        return;
    const double column_width = (inner.width - COLUMN_GAP) / 2;
    auto slot_left = [&](size_t slot) { return inner.left + double(slot / rows) * (column_width + COLUMN_GAP); };
    auto slot_top = [&](size_t slot) { return plan.list_top - double(slot % rows) * SLOT_HEIGHT; };
    const auto& pieces = label.box->pieces;
    for (size_t slot = 0; slot < plan.shown; ++slot)
        draw_piece(canvas, pieces[slot], thumbs.value(pieces[slot].hoofdfoto), slot_left(slot), slot_top(slot),
                   column_width);
    if (plan.shown < pieces.size()) {
        const QString more = QStringLiteral("+ %1 meer").arg(pieces.size() - plan.shown);
        canvas.text_block(RichText(more), MORE_STYLE, slot_left(plan.shown),
                          slot_top(plan.shown) - (THUMB_SIDE - MORE_STYLE.leading) / 2, column_width, 1);
    }
}

// The main photos that the labels from first to end show and that no label
// before them does, each once.
QStringList new_photos(const std::vector<BoxLabel>& labels, const std::vector<LabelPlan>& plans, size_t first,
                       size_t end, QSet<QString>& seen)
{
    QStringList paths;
    for (size_t i = first; i < end; ++i)
        for (size_t p = 0; p < plans[i].shown; ++p) {
            const QString& path = labels[i].box->pieces[p].hoofdfoto;
            if (!path.isEmpty() && !seen.contains(path)) {
                seen.insert(path);
                paths << path;
            }
        }
    return paths;
}

// The thumbnails of batches of photos, made on the worker threads with
// several batches queued ahead of the one asked for: the workers go on while
// the caller draws, and what is left to draw once the last photo is ready is
// one batch.
class DecodedBatches {
public:
    DecodedBatches(const std::vector<QStringList>& photos, ThumbnailCache* cache) : photos_(photos), cache_(cache)
    {
        queue_ahead();
    }

    // A failure while drawing leaves no decode running on the photos or the cache.
    ~DecodedBatches()
    {
        for (QFuture<PdfPicture>& f : decoding_)
            f.cancel();
        for (QFuture<PdfPicture>& f : decoding_)
            f.waitForFinished();
    }

    DecodedBatches(const DecodedBatches&) = delete;
    DecodedBatches& operator=(const DecodedBatches&) = delete;

    // The pictures of the next batch, in the order of its photos.
    QList<PdfPicture> next()
    {
        const QList<PdfPicture> pictures = decoding_.front().results();
        decoding_.pop_front();
        queue_ahead();
        return pictures;
    }

private:
    void queue_ahead()
    {
        ThumbnailCache* cache = cache_;
        while (queued_ < photos_.size() && decoding_.size() < BATCHES_AHEAD)
            decoding_.push_back(QtConcurrent::mapped(
                photos_[queued_++], [cache](const QString& path) { return prepare_thumbnail(cache, path); }));
    }

    const std::vector<QStringList>& photos_;
    ThumbnailCache* cache_;
    std::deque<QFuture<PdfPicture>> decoding_;
    size_t queued_ = 0;
};

// Pieces without a box number lie in no box to stick a label on.
bool has_label(const StorageBox& box)
{
    return !box.doosnummer.isEmpty() && !box.pieces.empty();
}

}  // namespace

Rect label_rect(int index_on_page)
{
    const int column = index_on_page % LABEL_COLUMNS;
    const int row = index_on_page / LABEL_COLUMNS;
    return {column * LABEL_WIDTH, pdf::A4_HEIGHT - (row + 1) * LABEL_HEIGHT, LABEL_WIDTH, LABEL_HEIGHT};
}

std::vector<BoxLabel> box_labels(const StorageTree& tree, const std::optional<QString>& location)
{
    std::vector<BoxLabel> labels;
    for (const StorageLocation& l : tree) {
        if (location && l.locatie != *location)
            continue;
        for (const StorageBin& bin : l.bins)
            for (const StorageBox& box : bin.boxes)
                if (has_label(box))
                    labels.push_back({l.locatie, bin.baknummer, &box});
    }
    return labels;
}

QStringList label_locations(const StorageTree& tree)
{
    QStringList locations;
    for (const StorageLocation& l : tree) {
        const bool any = std::any_of(l.bins.begin(), l.bins.end(), [](const StorageBin& bin) {
            return std::any_of(bin.boxes.begin(), bin.boxes.end(), has_label);
        });
        if (any)
            locations << l.locatie;
    }
    return locations;
}

QString label_qr_text(const BoxLabel& label)
{
    QStringList lines{QStringLiteral("Locatie: ") + storage_name(label.locatie),
                      QStringLiteral("Bak: ") + storage_name(label.baknummer),
                      QStringLiteral("Doos: ") + storage_name(label.box->doosnummer)};
    for (const StoredPiece& p : label.box->pieces)
        lines << piece_line(p);
    return cut_to_capacity(lines, qr_capacity());
}

QString box_labels_path(const QString& export_dir, const QDateTime& at)
{
    return QDir(export_dir).filePath(QStringLiteral("Doosetiketten_%1.pdf").arg(at.toString(FILE_STAMP_FORMAT)));
}

QByteArray box_labels_pdf(const std::vector<BoxLabel>& labels, const pdf::DocumentOptions& options,
                          const Progress& progress, ThumbnailCache* thumbnails)
{
    pdf::Document doc(0, options);
    doc.set_info(QStringLiteral("Doosetiketten"), APP_NAME, APP_NAME + QLatin1Char(' ') + APP_VERSION);
    const qint64 total = static_cast<qint64>(labels.size());
    report_progress(progress, 0, total);

    // Where everything goes first, so that the photos of every batch of
    // sheets are known before any is drawn.
    std::vector<LabelPlan> plans;
    plans.reserve(labels.size());
    pdf::Canvas measure(doc);
    for (size_t i = 0; i < labels.size(); ++i)
        plans.push_back(plan_label(measure, labels[i], label_rect(static_cast<int>(i % LABELS_PER_PAGE))));
    const size_t batch = BATCH_PAGES * LABELS_PER_PAGE;
    std::vector<QStringList> photos;
    QSet<QString> seen;
    for (size_t first = 0; first < labels.size(); first += batch)
        photos.push_back(new_photos(labels, plans, first, std::min(labels.size(), first + batch), seen));

    QHash<QString, Thumb> thumbs;
    DecodedBatches decoded(photos, thumbnails);
    for (size_t b = 0; b < photos.size(); ++b) {
        const QList<PdfPicture> pictures = decoded.next();
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            const PdfPicture& picture = pictures[i];
            thumbs.insert(photos[b][i], {embed_picture(doc, picture), QSize(picture.width, picture.height)});
        }
        const size_t end = std::min(labels.size(), (b + 1) * batch);
        for (size_t i = b * batch; i < end; ++i) {
            if (i % LABELS_PER_PAGE == 0)
                doc.new_page();
            pdf::Canvas canvas(doc);
            draw_label(canvas, labels[i], plans[i], thumbs);
        }
        report_progress(progress, static_cast<qint64>(end), total);
    }
    return doc.finish();
}

ExportResult write_box_labels(const Database& db, const QString& export_dir, const QDateTime& started,
                              const std::optional<QString>& location, const pdf::DocumentOptions& options,
                              const Progress& progress, FileOps& ops, ThumbnailCache* thumbnails)
{
    return save_export(box_labels_path(export_dir, started), [&] {
        const StorageTree tree = group_by_storage(read_stored_pieces(db));
        const std::vector<BoxLabel> labels = box_labels(tree, location);
        if (labels.empty())
            throw std::runtime_error("Er is geen doos met stukken om een etiket voor te maken.");
        return box_labels_pdf(labels, options, progress, thumbnails);
    }, ops);
}

}  // namespace fvm
