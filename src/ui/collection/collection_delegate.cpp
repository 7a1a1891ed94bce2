/*
 * Paints the cells of the collection list and handles the mouse on the buttons in its action
 * column. paint, sizeHint and editorEvent first turn the view's column into the list's own with
 * column_of, as left-out columns shift the numbers. Drawing and hit-testing both go by
 * strip_rects, so a button reacts where it is drawn. Laid-out texts and button strips are kept
 * between paints, while editorEvent remembers the hovered and the pressed button and reports a
 * change of hover or a finished click by signal.
 */
#include "ui/collection/collection_delegate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/collection/collection_columns.h"
#include "ui/collection/collection_model.h"
#include "ui/theme.h"

namespace fvm {

namespace {

// In the order of the button numbers: 0 Details, 1 Bewerk, 2 Verwijder.
constexpr int kButtonWidths[3] = {75, 75, 80};
constexpr int kIconButtonWidth = 30;
constexpr int kButtonSpacing = 6;
constexpr int kIconButtonSpacing = 5;
constexpr int kButtonHeight = 28;
constexpr int kCellPadding = 8;
// 230 for the buttons and 12 for two gaps make 242. The widths are repeated here, so a change to
// kButtonWidths must be made in this sum too, or the strip's picture no longer fits what
// strip_rects lays out.
constexpr int kStripWidth = 75 + 75 + 80 + 2 * kButtonSpacing;
constexpr int kIconStripWidth = 3 * kIconButtonWidth + 2 * kIconButtonSpacing;
constexpr int kFotoWidth = CollectionTableModel::ThumbnailSize + 2 * kCellPadding;

int strip_width(bool compact)
{
    return compact ? kIconStripWidth : kStripWidth;
}

// The buttons side by side, from the strip's top-left corner.
std::array<QRect, 3> strip_rects(bool compact)
{
    std::array<QRect, 3> rects;
    int left = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
        const int width = compact ? kIconButtonWidth : kButtonWidths[i];
        rects[i] = QRect(left, 0, width, kButtonHeight);
        // The left edges become 0, 81 and 162 for the wide strip, which ends at 242, and 0, 35 and
        // 70 for the compact one, which ends at 100.
        left += width + (compact ? kIconButtonSpacing : kButtonSpacing);
    }
    return rects;
}

// The signs of the compact buttons, drawn in the pen's colour within r: a
// magnifying glass (Details), a pencil (Bewerk), a waste bin (Verwijder).
void paint_icon(QPainter& p, const QRectF& r, int button)
{
    const QPointF c = r.center();
    // The pencil moves and turns the painter's axes and the pen is changed for all signs; the
    // restore at the end undoes both for the next button.
    p.save();
    p.setBrush(Qt::NoBrush);
    QPen pen = p.pen();
    pen.setWidthF(1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    switch (button) {
    case 0:
        p.drawEllipse(QPointF(c.x() - 1.5, c.y() - 1.5), 4.5, 4.5);
        p.drawLine(QPointF(c.x() + 1.8, c.y() + 1.8), QPointF(c.x() + 5.5, c.y() + 5.5));
        break;
    case 1: {
        // The pencil is drawn lying flat around the origin with its tip to the right; the turn of
        // -45 degrees makes it point up and to the right.
        p.translate(c);
        p.rotate(-45);
        p.drawRect(QRectF(-6.5, -2.2, 10, 4.4));
        QPolygonF tip;
        tip << QPointF(3.5, -2.2) << QPointF(7.0, 0) << QPointF(3.5, 2.2);
        p.drawPolyline(tip);
        break;
    }
    default:
        p.drawLine(QPointF(c.x() - 5.5, c.y() - 4.5), QPointF(c.x() + 5.5, c.y() - 4.5));
        p.drawLine(QPointF(c.x() - 2, c.y() - 6.5), QPointF(c.x() + 2, c.y() - 6.5));
        p.drawRoundedRect(QRectF(c.x() - 4, c.y() - 3, 8, 9.5), 1.2, 1.2);
        p.drawLine(QPointF(c.x() - 1.3, c.y() - 0.8), QPointF(c.x() - 1.3, c.y() + 4.3));
        p.drawLine(QPointF(c.x() + 1.3, c.y() - 0.8), QPointF(c.x() + 1.3, c.y() + 4.3));
        break;
    }
    p.restore();
}

}  // namespace

CollectionActionDelegate::CollectionActionDelegate(const QFont& cell_font, const QFont& button_font, QObject* parent)
    : QStyledItemDelegate(parent), cell_font_(cell_font), cell_metrics_(cell_font), button_font_(button_font)
{
    // Texts are inserted at the default cost of 1, so this is a number of texts; beyond it the
    // cache drops those unused longest.
    laid_out_texts_.setMaxCost(4000);
}


// QRect's right() is the last pixel inside, hence the + 1. A wide strip in a cell 258 wide and 40
// high, with its corner at 0,0, starts at x = 258 - 8 - 242 = 8 and y = (40 - 28) / 2 = 6. In a
// narrower cell the strip keeps its width and sticks out on the left.
std::array<QRect, 3> CollectionActionDelegate::button_rects(const QRect& cell, bool compact)
{
    // Right-aligned in the cell, centred in its height.
    const QPoint origin(cell.right() + 1 - kCellPadding - strip_width(compact),
                        cell.top() + (cell.height() - kButtonHeight) / 2);
    std::array<QRect, 3> rects = strip_rects(compact);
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

// Strip and padding on both sides: 258 for the wide buttons, 116 for the compact ones.
int CollectionActionDelegate::actions_width(bool compact)
{
    return strip_width(compact) + 2 * kCellPadding;
}

// An index may come from the column proxy or from another model; only the proxy's numbers are
// translated. With list column 2 left out, for example, the view's column 2 is the list's 3.
int CollectionActionDelegate::column_of(const QModelIndex& index) const
{
    if (columns_ && index.model() == columns_)
        return columns_->source_column(index.column());
    return index.column();
}

int CollectionActionDelegate::photo_width()
{
    return kFotoWidth;
}

void CollectionActionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    const int column = column_of(index);
    if (column == CollectionTableModel::Actie) {
        paint_buttons(painter, option, index);
        return;
    }
    if (column == CollectionTableModel::Foto) {
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        const QImage image = index.data(Qt::DecorationRole).value<QImage>();
        // Without a picture the cell shows only its background. A picture is drawn at its own
        // size, not scaled to the cell.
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
    // The whole text is laid out first to learn its width; only when it is too wide is the
    // shortened text fetched, which gets a cache entry of its own. That second call may drop the
    // first entry, so the old pointer must not be used after it.
    const QStaticText* laid_out = static_text(text);
    if (laid_out->size().width() > text_rect.width())
        laid_out = static_text(cell_metrics_.elidedText(text, Qt::ElideRight, text_rect.width()));
    painter->setFont(cell_font_);
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : QColor(COLOR_TEXT));
    const qreal top = text_rect.top() + (text_rect.height() - laid_out->size().height()) / 2.0;
    painter->drawStaticText(QPointF(text_rect.left(), top), *laid_out);
}

// The cache owns the result, which holds only until a later insert drops it, so callers must not
// keep it. The key is the text alone: all entries are laid out for the one cell font.
const QStaticText* CollectionActionDelegate::static_text(const QString& text) const
{
    // Laying a text out costs more than drawing it, and the same texts come
    // back with every keystroke and scroll step.
    if (QStaticText* kept = laid_out_texts_.object(text))
        return kept;
    auto* prepared = new QStaticText(text);
    // Without this a text that looks like HTML, such as "<b>", would be read as markup instead of
    // drawn as it stands.
    prepared->setTextFormat(Qt::PlainText);
    prepared->setPerformanceHint(QStaticText::AggressiveCaching);
    // Must be the font paint_text sets on the painter; with another one Qt would lay the text out
    // again while drawing.
    prepared->prepare(QTransform(), cell_font_);
    laid_out_texts_.insert(text, prepared);
    return prepared;
}

void CollectionActionDelegate::paint_buttons(QPainter* painter, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.highlight());
    // -1 stands for no button, here and in the picture's key.
    const int hover = index.row() == hover_row_ ? hover_button_ : -1;
    const int focus = show_focus && index.row() == focus_row ? focused_button : -1;
    painter->drawPixmap(button_rects(option.rect, compact_)[0].topLeft(),
                        buttons_picture(painter->device()->devicePixelRatioF(), hover, focus));
}

// Draws the whole strip once for each look and reuses the picture for all rows that look the same.
// The reference points into the cache, so it is for use at once.
const QPixmap& CollectionActionDelegate::buttons_picture(qreal ratio, int hover, int focus) const
{
    // Holds what changes the look: at ratio 1, with Details hovered, no focus and wide buttons it
    // is "1/0/-1/0". Anything new that affects the drawing must be added, or old pictures would be
    // shown.
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(ratio).arg(hover).arg(focus).arg(compact_);
    auto it = button_pictures_.constFind(key);
    if (it != button_pictures_.constEnd())
        return *it;
    // The size is in device pixels: a wide strip at ratio 2 is 484 by 56. Setting the ratio before
    // the painter starts lets the drawing below keep to the 242 by 28 layout.
    QPixmap picture(QSize(strip_width(compact_), kButtonHeight) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setFont(button_font_);
    const auto rects = strip_rects(compact_);
    // Half a pixel inwards, a border one pixel wide covers whole pixels instead of lying across
    // the edge.
    for (int i = 0; i < 3; ++i)
        paint_button(p, QRectF(rects[static_cast<size_t>(i)]).adjusted(0.5, 0.5, -0.5, -0.5), i, i == hover,
                     i == focus);
    // The painter must let go of the picture before it is copied into the cache.
    p.end();
    return *button_pictures_.insert(key, picture);
}

void CollectionActionDelegate::paint_button(QPainter& p, const QRectF& r, int button, bool hovered,
                                            bool focused) const
{
    const bool danger = button == 2;
    const QColor fill = danger ? QColor(hovered ? COLOR_DANGER_HOVER : COLOR_DANGER)
                               : QColor(hovered ? QStringLiteral("#DCE6F1") : QStringLiteral("#E8EEF5"));
    QPainterPath path;
    path.addRoundedRect(r, 8, 8);
    p.fillPath(path, fill);
    // The focus frame goes before the choice by button, so the red button, otherwise without a
    // border, gets one too.
    if (focused)
        p.setPen(QPen(QColor(COLOR_NAVY_DARK), 2));
    else
        p.setPen(danger ? Qt::NoPen : QPen(QColor(COLOR_BORDER), 1));
    p.drawPath(path);
    // Set again after the border, as NoPen would leave the text undrawn; paint_icon takes its
    // colour from this pen as well.
    p.setPen(danger ? QColor(COLOR_WHITE) : QColor(COLOR_TEXT));
    if (compact_)
        paint_icon(p, r, button);
    else
        p.drawText(r, Qt::AlignCenter, button_text(button));
}

QSize CollectionActionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int column = column_of(index);
    if (column == CollectionTableModel::Actie)
        return QSize(actions_width(compact_), RowHeight);
    if (column == CollectionTableModel::Foto)
        return QSize(kFotoWidth, RowHeight);
    // The room paint_text needs to draw the text whole.
    Q_UNUSED(option);
    // The extra pixel makes up for rounding, so that a column of this width doesn't shorten its
    // own text: an advance of 100 gives 117, which leaves paint_text 101.
    const int text = cell_metrics_.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    return QSize(text + 2 * kCellPadding + 1, RowHeight);
}

// A click is a left press and release on the same button of the same row; hover is followed on the
// way. True means the event was used by a button.
bool CollectionActionDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                           const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (column_of(index) != CollectionTableModel::Actie)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto rects = button_rects(option.rect, compact_);
    // The gaps belong to no button: in the wide strip, 75 to 80 pixels from its left edge gives
    // -1.
    auto button_at = [&rects](const QPoint& pos) {
        for (int i = 0; i < 3; ++i)
            if (rects[static_cast<size_t>(i)].contains(pos))
                return i;
        return -1;
    };
    switch (event->type()) {
    case QEvent::MouseMove: {
        const int b = button_at(static_cast<QMouseEvent*>(event)->position().toPoint());
        // Moves within one button send no signal. The members are set before it, so a repaint it
        // sets off already sees the new state.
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
        // A press beside the buttons clears what an earlier press left and is reported as unused.
        pressed_button_ = button_at(mouse->position().toPoint());
        pressed_row_ = pressed_button_ >= 0 ? index.row() : -1;
        return pressed_button_ >= 0;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int b = button_at(mouse->position().toPoint());
        // Pressing Bewerk and letting go on Verwijder does nothing, so a user can still back out
        // by sliding off the button.
        const bool hit = mouse->button() == Qt::LeftButton && b >= 0 && b == pressed_button_ &&
                         index.row() == pressed_row_;
        // Cleared before the signal, whether it was a hit or not, so that what the click sets off
        // can't meet an old press.
        pressed_button_ = -1;
        pressed_row_ = -1;
        if (hit)
            Q_EMIT button_clicked(index.row(), b);
        // The answer was worked out before the signal, as a receiver may change the rows and leave
        // index out of date.
        return hit;
    }
    default:
        return false;
    }
}

}  // namespace fvm
