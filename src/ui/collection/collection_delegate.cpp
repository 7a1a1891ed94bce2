/*
 * Paints the cells of the collection table and handles the mouse on the buttons in its action
 * column. paint() picks buttons, thumbnail or text by column. Painting and hit testing take the
 * button positions from the same strip geometry, so a button responds where it is drawn.
 * editorEvent keeps the hovered and the pressed button with their rows and reports changes and
 * clicks by signal, while painting reads only the hover. Text layouts and button pictures are made
 * on first use and kept for later paints.
 */
#include "ui/collection/collection_delegate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/collection/collection_model.h"
#include "ui/theme.h"

namespace fvm {

namespace {

// In button order, as button_text numbers them. kStripWidth spells out the same widths, so change
// both together.
constexpr int kButtonWidths[3] = {75, 75, 80};
constexpr int kButtonSpacing = 6;
constexpr int kButtonHeight = 28;
constexpr int kCellPadding = 8;
// 75 + 75 + 80 + 2 * 6 = 242; with the padding on both sides the column becomes 258 wide.
constexpr int kStripWidth = 75 + 75 + 80 + 2 * kButtonSpacing;
constexpr int kActieWidth = kStripWidth + 2 * kCellPadding;
constexpr int kFotoWidth = CollectionTableModel::ThumbnailSize + 2 * kCellPadding;

// The buttons side by side, from the strip's top-left corner.
std::array<QRect, 3> strip_rects()
{
    std::array<QRect, 3> rects;
    int left = 0;
    // The left edges come out at 0, 81 and 162, and the last button ends at 242, which is
    // kStripWidth.
    for (size_t i = 0; i < rects.size(); ++i) {
        rects[i] = QRect(left, 0, kButtonWidths[i], kButtonHeight);
        left += kButtonWidths[i] + kButtonSpacing;
    }
    return rects;
}

}  // namespace

CollectionActionDelegate::CollectionActionDelegate(const QFont& cell_font, const QFont& button_font, QObject* parent)
    : QStyledItemDelegate(parent), cell_font_(cell_font), cell_metrics_(cell_font), button_font_(button_font)
{
    // Entries go in at the default cost of 1, so this keeps up to 4000 texts.
    laid_out_texts_.setMaxCost(4000);
}


// QRect::right() is left + width - 1, hence the + 1. A cell at left 100 and 300 wide has right
// 399, so the strip starts at 399 + 1 - 8 - 242 = 150 and ends 8 before the edge. In a cell
// narrower than 250 the strip would stick out on the left.
std::array<QRect, 3> CollectionActionDelegate::button_rects(const QRect& cell)
{
    // Right-aligned in the cell, centred in its height.
    const QPoint origin(cell.right() + 1 - kCellPadding - kStripWidth, cell.top() + (cell.height() - kButtonHeight) / 2);
    std::array<QRect, 3> rects = strip_rects();
    for (QRect& r : rects)
        r.translate(origin);
    return rects;
}

QString CollectionActionDelegate::button_text(int button)
{
    switch (button) {
    case 0:
        return QStringLiteral("Details");
    case 1:
        return QStringLiteral("Bewerk");
    default:
        return QStringLiteral("Verwijder");
    }
}

int CollectionActionDelegate::actions_width()
{
    return kActieWidth;
}

int CollectionActionDelegate::photo_width()
{
    return kFotoWidth;
}

void CollectionActionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    if (index.column() == CollectionTableModel::Actie) {
        paint_buttons(painter, option, index);
        return;
    }
    if (index.column() == CollectionTableModel::Foto) {
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        // A null image leaves the cell blank apart from its selection colour. The target takes the
        // image's own size, so nothing is scaled to fit the cell.
        const QImage image = index.data(Qt::DecorationRole).value<QImage>();
        if (!image.isNull()) {
            QRect target(QPoint(0, 0), image.size());
            target.moveCenter(option.rect.center());
            painter->drawImage(target, image);
        }
        return;
    }
    paint_text(painter, option, index);
}

void CollectionActionDelegate::paint_text(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    // No focus frame on ordinary cells: the row selection shows where one is.
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(option.rect, option.palette.highlight());
    const QRect text_rect = option.rect.adjusted(kCellPadding, 0, -kCellPadding, 0);
    const QString text = index.data(Qt::DisplayRole).toString();
    // The cache owns the layout and a later insert may evict it, so the pointer is used here at
    // once and not kept. The whole text is laid out first to measure it; one that is too wide is
    // replaced by its shortened form, which gets an entry of its own.
    const QStaticText* laid_out = static_text(text);
    if (laid_out->size().width() > text_rect.width())
        laid_out = static_text(cell_metrics_.elidedText(text, Qt::ElideRight, text_rect.width()));
    painter->setFont(cell_font_);
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : QColor(COLOR_TEXT));
    const qreal top = text_rect.top() + (text_rect.height() - laid_out->size().height()) / 2.0;
    painter->drawStaticText(QPointF(text_rect.left(), top), *laid_out);
}

// The text alone is the key, which works because each layout uses cell_font_. Drawing with a
// second font would need the font in the key too.
const QStaticText* CollectionActionDelegate::static_text(const QString& text) const
{
    // Laying a text out costs more than drawing it, and the same texts come
    // back with every keystroke and scroll step.
    if (QStaticText* kept = laid_out_texts_.object(text))
        return kept;
    auto* prepared = new QStaticText(text);
    // The default format guesses, and would draw a text that looks like HTML as markup.
    prepared->setTextFormat(Qt::PlainText);
    prepared->setPerformanceHint(QStaticText::AggressiveCaching);
    prepared->prepare(QTransform(), cell_font_);
    // The cache takes ownership. At cost 1 the new entry fits and older ones make way, so the
    // pointer is still valid on return.
    laid_out_texts_.insert(text, prepared);
    return prepared;
}

void CollectionActionDelegate::paint_buttons(QPainter* painter, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.highlight());
    // -1 stands for no button; hover and focus each apply to a single row.
    const int hover = index.row() == hover_row_ ? hover_button_ : -1;
    const int focus = show_focus && index.row() == focus_row ? focused_button : -1;
    painter->drawPixmap(button_rects(option.rect)[0].topLeft(),
                        buttons_picture(painter->device()->devicePixelRatioF(), hover, focus));
}

// Keeps one picture of the whole strip per pixel ratio, hover and focus; with both running from -1
// to 2 that is 16 per ratio. The reference points into the container, so use it before the next
// call adds a picture.
const QPixmap& CollectionActionDelegate::buttons_picture(qreal ratio, int hover, int focus) const
{
    const QString key = QStringLiteral("%1/%2/%3").arg(ratio).arg(hover).arg(focus);
    auto it = button_pictures_.constFind(key);
    if (it != button_pictures_.constEnd())
        return *it;
    // At ratio 1.5 the picture has 363 x 42 pixels, while the painter still works in the 242 x 28
    // of strip_rects once the ratio is set.
    QPixmap picture(QSize(kStripWidth, kButtonHeight) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setFont(button_font_);
    const auto rects = strip_rects();
    for (int i = 0; i < 3; ++i) {
        // Half a pixel inward puts the one-pixel border on pixel centres, so it is sharp and not
        // cut off at the picture's edge.
        const QRectF r = QRectF(rects[static_cast<size_t>(i)]).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool hovered = i == hover;
        const bool danger = i == 2;
        QColor fill = danger ? QColor(hovered ? COLOR_DANGER_HOVER : COLOR_DANGER)
                             : QColor(hovered ? QStringLiteral("#DCE6F1") : QStringLiteral("#E8EEF5"));
        QPainterPath path;
        path.addRoundedRect(r, 8, 8);
        p.fillPath(path, fill);
        // The focus ring takes the place of the normal border; the red button has a border only
        // when focused.
        if (i == focus)
            p.setPen(QPen(QColor(COLOR_NAVY_DARK), 2));
        else
            p.setPen(danger ? Qt::NoPen : QPen(QColor(COLOR_BORDER), 1));
        p.drawPath(path);
        p.setPen(danger ? QColor(COLOR_WHITE) : QColor(COLOR_TEXT));
        p.drawText(r, Qt::AlignCenter, button_text(i));
    }
    p.end();
    return *button_pictures_.insert(key, picture);
}

QSize CollectionActionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() == CollectionTableModel::Actie)
        return QSize(kActieWidth, RowHeight);
    if (index.column() == CollectionTableModel::Foto)
        return QSize(kFotoWidth, RowHeight);
    // The room paint_text needs to draw the text whole.
    Q_UNUSED(option);
    // A text 120 wide asks for 120 + 16 + 1 = 137. The extra pixel makes up for a fraction lost in
    // the whole-number width, which could otherwise make paint_text shorten the text.
    const int text = cell_metrics_.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    return QSize(text + 2 * kCellPadding + 1, RowHeight);
}

bool CollectionActionDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                           const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (index.column() != CollectionTableModel::Actie)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto rects = button_rects(option.rect);
    auto button_at = [&rects](const QPoint& pos) {
        for (int i = 0; i < 3; ++i)
            if (rects[static_cast<size_t>(i)].contains(pos))
                return i;
        return -1;
    };
    switch (event->type()) {
    case QEvent::MouseMove: {
        const int b = button_at(static_cast<QMouseEvent*>(event)->position().toPoint());
        // Signals only when the button or row changes, not on each mouse move within one button.
        if (b != hover_button_ || index.row() != hover_row_) {
            hover_row_ = index.row();
            hover_button_ = b;
            Q_EMIT hover_changed();
        }
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // A press beside the buttons stores -1 for both and is left unclaimed, so a release over a
        // button afterwards doesn't count as a click.
        pressed_button_ = button_at(mouse->position().toPoint());
        pressed_row_ = pressed_button_ >= 0 ? index.row() : -1;
        return pressed_button_ >= 0;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int b = button_at(mouse->position().toPoint());
        // A click needs the left button pressed and released on the same button of the same row;
        // sliding off before letting go cancels it.
        const bool hit = mouse->button() == Qt::LeftButton && b >= 0 && b == pressed_button_ &&
                         index.row() == pressed_row_;
        // Cleared after hit is worked out but before the signal, so a slot that opens a window
        // finds no press still pending.
        pressed_button_ = -1;
        pressed_row_ = -1;
        if (hit)
            Q_EMIT button_clicked(index.row(), b);
        return hit;
    }
    default:
        return false;
    }
}

}  // namespace fvm
