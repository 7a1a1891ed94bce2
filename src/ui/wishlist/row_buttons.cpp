/*
 * Lays out, draws and hit-tests buttons that exist only as rectangles in a list cell, and turns
 * mouse events into hover and clicks. rects is the one source of their places: paint draws by it
 * and at searches it, so both must be given the same cell. RowButtonsMouse keeps the hovered and
 * pressed button between events, and its owner passes the hovered one back to paint.
 */
#include "ui/wishlist/row_buttons.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/theme.h"

namespace fvm {

RowButtons::RowButtons(std::vector<Button> buttons, QFont font) : buttons_(std::move(buttons)), font_(std::move(font))
{
}

int RowButtons::cell_width() const
{
    // Buttons of 85 and 75 wide need 16 + 160 + 6 = 182. The max keeps the spacing from going
    // negative when there are no buttons.
    int width = 2 * Padding;
    for (const Button& b : buttons_)
        width += b.width;
    return width + Spacing * std::max(0, count() - 1);
}

std::vector<QRect> RowButtons::rects(const QRect& cell) const
{
    std::vector<QRect> rects;
    // QRect::right() is the last pixel inside, hence the + 1. In a cell from 0 that is 400 wide,
    // the buttons of 182 in all start at 226 and 317, and the last ends 8 before the edge.
    int left = cell.right() + 1 - cell_width() + Padding;
    const int top = cell.top() + (cell.height() - Height) / 2;
    for (const Button& b : buttons_) {
        rects.emplace_back(left, top, b.width, Height);
        left += b.width + Spacing;
    }
    return rects;
}

int RowButtons::at(const QRect& cell, const QPoint& pos) const
{
    const std::vector<QRect> all = rects(cell);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].contains(pos))
            return int(i);
    // The gaps between buttons and the padding around them count as no button.
    return -1;
}

void RowButtons::paint(QPainter* painter, const QRect& cell, int hover, int focus,
                       const std::vector<bool>& enabled) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setFont(font_);
    const std::vector<QRect> all = rects(cell);
    for (size_t i = 0; i < all.size(); ++i) {
        const Button& b = buttons_[i];
        // Buttons past the end of the list given are enabled, so an empty one enables them all.
        const bool on = i >= enabled.size() || enabled[i];
        const bool hovered = on && int(i) == hover;
        QColor fill;
        QColor text(COLOR_WHITE);
        switch (b.look) {
        case Look::Plain:
            fill = QColor(hovered ? QStringLiteral("#DCE6F1") : QStringLiteral("#E8EEF5"));
            text = QColor(COLOR_TEXT);
            break;
        case Look::Ok:
            fill = QColor(hovered ? COLOR_OK_HOVER : COLOR_OK);
            break;
        case Look::Danger:
            fill = QColor(hovered ? COLOR_DANGER_HOVER : COLOR_DANGER);
            break;
        }
        if (!on) {
            fill = QColor(QStringLiteral("#EEF2F6"));
            text = QColor(COLOR_MUTED);
        }
        const QRectF r = QRectF(all[i]).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, 8, 8);
        painter->fillPath(path, fill);
        // The focus outline comes first, so a disabled button shows it too when the keyboard
        // stands on it.
        if (int(i) == focus)
            painter->setPen(QPen(QColor(COLOR_NAVY_DARK), 2));
        else
            painter->setPen(b.look == Look::Plain || !on ? QPen(QColor(COLOR_BORDER), 1) : Qt::NoPen);
        painter->drawPath(path);
        // Set again because the outline may have left no pen, and text drawn without one doesn't
        // show.
        painter->setPen(text);
        painter->drawText(r, Qt::AlignCenter, b.text);
    }
    painter->restore();
}

RowButtonsMouse::Outcome RowButtonsMouse::handle(QEvent* event, const RowButtons& buttons, const QRect& cell, int row,
                                                 const std::function<bool(int)>& enabled)
{
    Outcome outcome;
    const auto* mouse = dynamic_cast<const QMouseEvent*>(event);
    if (!mouse)
        return outcome;
    const int at = buttons.at(cell, mouse->position().toPoint());
    // A disabled button counts as none, so it gets neither hover nor clicks.
    const int usable = at >= 0 && (!enabled || enabled(at)) ? at : -1;
    switch (event->type()) {
    case QEvent::MouseMove:
        outcome.hover_changed = usable != hover_button_ || row != hover_row_;
        hover_row_ = row;
        hover_button_ = usable;
        break;
    case QEvent::MouseButtonPress:
        // Another mouse button wipes a press that was remembered, so the release after it is no
        // click.
        pressed_button_ = mouse->button() == Qt::LeftButton ? usable : -1;
        pressed_row_ = pressed_button_ >= 0 ? row : -1;
        outcome.handled = pressed_button_ >= 0;
        break;
    case QEvent::MouseButtonRelease:
        // Pressed on button 0 of row 3 and let go on button 0 of row 4 is no click: the row must
        // match as well.
        if (mouse->button() == Qt::LeftButton && usable >= 0 && usable == pressed_button_ && row == pressed_row_)
            outcome.clicked = usable;
        outcome.handled = outcome.clicked >= 0;
        pressed_button_ = -1;
        pressed_row_ = -1;
        break;
    default:
        break;
    }
    return outcome;
}

}  // namespace fvm
