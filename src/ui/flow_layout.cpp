/*
 * Places layout items in rows that wrap at the available width. heightForWidth and setGeometry
 * both go through arrange, so the height asked for and the places given follow from the same
 * calculation. arrange first drops the empty items with visible_items, then hands the rest to
 * arrange_uniform or arrange_natural, depending on the mode. sizeHint and minimumSize don't wrap
 * anything; they work from the items' own sizes.
 */
#include "ui/flow_layout.h"

#include <algorithm>

#include <QWidget>

namespace fvm {

FlowLayout::FlowLayout(QWidget* parent, Mode mode, int horizontal_spacing, int vertical_spacing)
    : QLayout(parent), mode_(mode), horizontal_spacing_(horizontal_spacing), vertical_spacing_(vertical_spacing)
{
    // Otherwise the style's default margins would apply.
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, but the widgets in them belong to their parent widget and stay.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items_ << item;
    invalidate();
}

int FlowLayout::count() const
{
    return static_cast<int>(items_.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // Qt walks through a layout by index until it gets null, so an index past the end must be
    // harmless.
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    // From here on the caller owns the item.
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // Wrapping needs all the width there is.
    return Qt::Horizontal;
}

QList<QLayoutItem*> FlowLayout::visible_items() const
{
    // An item with a hidden widget normally counts as empty, so it takes neither a cell nor
    // spacing.
    QList<QLayoutItem*> visible;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty())
            visible << item;
    return visible;
}

int FlowLayout::item_height(QLayoutItem* item, int width)
{
    const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    // std::clamp needs a lower bound that isn't above the upper one, so the minimum wins over a
    // smaller maximum: with 40 and 30 the height becomes 40.
    return std::clamp(height, item->minimumSize().height(), std::max(item->minimumSize().height(),
                                                                     item->maximumSize().height()));
}

int FlowLayout::uniform_columns(const QList<QLayoutItem*>& items, int width) const
{
    const int n = std::max(static_cast<int>(items.size()), minimum_cells_);
    if (items.isEmpty())
        return 0;
    int widest_minimum = 0;
    for (QLayoutItem* item : items)
        widest_minimum = std::max(widest_minimum, item->minimumSize().width());
    // The last column has no gap after it, so one gap is added to the width: 630 wide with a
    // minimum of 200 and gaps of 10 gives 640 / 210 = 3 columns. The inner max prevents division
    // by zero, the outer one keeps at least one column.
    const int fit = std::max(1, (width + horizontal_spacing_) / std::max(1, widest_minimum + horizontal_spacing_));
    // As many rows as needed, then the cells shared evenly over them.
    const int rows = (n + std::min(n, fit) - 1) / std::min(n, fit);
    // Both divisions round up. Six items where four fit give (6 + 3) / 4 = 2 rows and (6 + 1) / 2
    // = 3 columns, so 3 + 3 instead of 4 + 2.
    return (n + rows - 1) / rows;
}

QList<FlowLayout::Placed> FlowLayout::arrange(const QRect& rect, int* height) const
{
    const QList<QLayoutItem*> items = visible_items();
    *height = 0;
    if (items.isEmpty())
        return {};
    return mode_ == Mode::Uniform ? arrange_uniform(items, rect, height) : arrange_natural(items, rect, height);
}

QList<FlowLayout::Placed> FlowLayout::arrange_uniform(const QList<QLayoutItem*>& items, const QRect& area,
                                                     int* height) const
{
    const int columns = uniform_columns(items, area.width());
    const int n = static_cast<int>(items.size());
    QList<Placed> placed;
    int y = area.top();
    for (int first = 0; first < n; first += columns) {
        const int last = std::min(n, first + columns);
        // Cell edges at even steps, so the rounding is spread over the row.
        auto edge = [&](int column) {
            return area.left() + column * (area.width() + horizontal_spacing_) / columns;
        };
        int row_height = 0;
        QList<Placed> row;
        for (int i = first; i < last; ++i) {
            const int column = i - first;
            const int left = edge(column);
            // The next edge lies one gap beyond this cell. For a width of 300, gaps of 10 and
            // three columns the edges are 0, 103, 206 and 310, so the cells are 93, 93 and 94 wide
            // and the last ends exactly at the right side.
            const int width = edge(column + 1) - horizontal_spacing_ - left;
            row_height = std::max(row_height, item_height(items[i], width));
            row << Placed{items[i], QRect(left, y, width, 0)};
        }
        // The row's height is known only after all its cells are measured, so the rectangles had
        // height 0 until now.
        for (Placed& p : row) {
            p.rect.setHeight(row_height);
            placed << p;
        }
        y += row_height + vertical_spacing_;
    }
    *height = y - vertical_spacing_ - area.top();
    return placed;
}

QList<FlowLayout::Placed> FlowLayout::arrange_natural(const QList<QLayoutItem*>& items, const QRect& area,
                                                     int* height) const
{
    QList<Placed> placed;
    int y = area.top();
    int i = 0;
    const int n = static_cast<int>(items.size());
    while (i < n) {
        // Fill one row.
        QList<Placed> row;
        int row_width = 0;
        int row_height = 0;
        for (; i < n; ++i) {
            QLayoutItem* item = items[i];
            const int preferred = std::max(item->sizeHint().width(), item->minimumSize().width());
            // An item is narrowed to the area but not below its minimum, so it can still stick
            // out.
            const int width = std::max(item->minimumSize().width(), std::min(preferred, area.width()));
            const int needed = row.isEmpty() ? width : row_width + horizontal_spacing_ + width;
            // The first item of a row is accepted whatever its width; otherwise one that is too
            // wide would keep the outer loop going forever.
            if (!row.isEmpty() && needed > area.width())
                break;
            row_width = needed;
            const int h = item_height(item, width);
            row_height = std::max(row_height, h);
            row << Placed{item, QRect(0, 0, width, h)};
        }
        int x = area.left();
        // QRect::right() is one less than left plus width, hence the + 1.
        if (row_alignment_ & Qt::AlignRight)
            x = area.right() + 1 - row_width;
        else if (row_alignment_ & Qt::AlignHCenter)
            x = area.left() + (area.width() - row_width) / 2;
        for (Placed& p : row) {
            // Lower items are centred in the row: 20 high in a row of 30 starts 5 down.
            p.rect.moveTo(x, y + (row_height - p.rect.height()) / 2);
            x += p.rect.width() + horizontal_spacing_;
            placed << p;
        }
        y += row_height + vertical_spacing_;
    }
    *height = y - vertical_spacing_ - area.top();
    return placed;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    int height = 0;
    // Only the height is used here; the places are worked out again in setGeometry.
    arrange(QRect(0, 0, width - m.left() - m.right(), 0), &height);
    return height + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one row.
    const QList<QLayoutItem*> items = visible_items();
    int width = 0;
    int height = 0;
    int widest = 0;
    for (QLayoutItem* item : items) {
        const QSize hint = item->sizeHint().expandedTo(item->minimumSize());
        width += hint.width();
        widest = std::max(widest, hint.width());
        height = std::max(height, hint.height());
    }
    // Cells are as wide as the widest item: 80, 100 and 120 wide with gaps of 10 ask for 3 * 120 +
    // 20 = 380.
    if (mode_ == Mode::Uniform)
        width = widest * static_cast<int>(items.size());
    width += horizontal_spacing_ * std::max(0, static_cast<int>(items.size()) - 1);
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize FlowLayout::minimumSize() const
{
    // One item per row.
    QSize size;
    // The height is that of the highest single item, not of the stacked rows; heightForWidth gives
    // that.
    for (QLayoutItem* item : visible_items())
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return {size.width() + m.left() + m.right(), size.height() + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    // The base class stores the rectangle that geometry() returns.
    QLayout::setGeometry(rect);
    int height = 0;
    for (const Placed& p : arrange(rect.marginsRemoved(contentsMargins()), &height))
        p.item->setGeometry(p.rect);
}

}  // namespace fvm
