#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "core/export_file.h"
#include "core/progress.h"
#include "core/reports/pdf_layout.h"
#include "core/reports/storage_groups.h"

namespace fvm {

class Database;
class ThumbnailCache;

// An A4 sheet of 2 x 4 labels that fill the page, each 105 x 74.25 mm with
// a 5 mm margin inside it that nothing is drawn on.
inline constexpr double LABEL_WIDTH = 10.5 * pdf::CM;
inline constexpr double LABEL_HEIGHT = 7.425 * pdf::CM;
inline constexpr double LABEL_MARGIN = 0.5 * pdf::CM;
inline constexpr int LABEL_COLUMNS = 2;
inline constexpr int LABEL_ROWS = 4;
inline constexpr int LABELS_PER_PAGE = LABEL_COLUMNS * LABEL_ROWS;

// The place of a page's label, 0 at the top left, row by row.
pdf::Rect label_rect(int index_on_page);

// The label of one box of a storage tree (which must outlive it).
struct BoxLabel {
    QString locatie;
    QString baknummer;
    const StorageBox* box = nullptr;
};

// A label for every box that has a number, in the order of the tree; given
// a location (its value in the tree, the empty text for "Onbekend"), only
// the boxes of that location.
std::vector<BoxLabel> box_labels(const StorageTree& tree, const std::optional<QString>& location = std::nullopt);

// The locations that have labels, in the order of the tree.
QStringList label_locations(const StorageTree& tree);

// What the label's QR code holds, as plain text: "Locatie: …", "Bak: …",
// "Doos: …", then one piece a line ("name (piepschuim 4)"); when that is
// more than a code holds, cut with a last line "…".
QString label_qr_text(const BoxLabel& label);

// "Doosetiketten_{stamp}.pdf" in the export folder.
QString box_labels_path(const QString& export_dir, const QDateTime& at);

// The label sheets: per label the location, bin and box in large type, the
// number of pieces, as many pieces (with a thumbnail of their main photo)
// as fit and "+ N meer" for the rest, and the QR code. The thumbnails come
// from the cache when one is given, otherwise straight from the photos.
// Throws pdf::PdfError.
QByteArray box_labels_pdf(const std::vector<BoxLabel>& labels, const pdf::DocumentOptions& options = {},
                          const Progress& progress = {}, ThumbnailCache* thumbnails = nullptr);

// Reads the collection and writes the labels of the location (all when
// none is given) to box_labels_path through ops. Fails, with the reason,
// when there is no box to make a label for.
ExportResult write_box_labels(const Database& db, const QString& export_dir, const QDateTime& started,
                              const std::optional<QString>& location = std::nullopt,
                              const pdf::DocumentOptions& options = {}, const Progress& progress = {},
                              FileOps& ops = system_file_ops(), ThumbnailCache* thumbnails = nullptr);

}  // namespace fvm
