/*
 * Lists the stored repairs, one framed line each, and opens the chosen one. The screen reads the
 * repairs once while it is built and turns each into an id and a line of text for the list model.
 * The delegate paints the frame, the text and an "Open" button that is only a drawing, so the view
 * works out itself whether the mouse is on it. Mouse, keyboard and context menu all end in
 * open_index, whose signal carries the repair's id to show_repair_detail.
 */
#include "ui/repairs/repairs_screen.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/money.h"
#include "ui/app.h"

namespace fvm {

namespace {

constexpr int kRowHeight = 48;       // frame plus the gap to the next row
constexpr int kRowGap = 6;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 30;

// The theme's default button colours (the stylesheet's plain QPushButton).
const QColor kButtonFill(QStringLiteral("#E8EEF5"));
const QColor kButtonHover(QStringLiteral("#DCE6F1"));

const QString kSeparator = QStringLiteral("  •  ");

// The gap is split over both sides of the row: a row from y 0 to 47 gets a frame from 3 to 43. The
// button's place is derived from this frame, so a change here moves the clickable area too.
QRect frame_rect(const QRect& row_rect)
{
    // A little room on the right keeps the frame clear of the scroll bar.
    return row_rect.adjusted(0, kRowGap / 2, -8, -(kRowGap - kRowGap / 2) - 1);
}

}  // namespace

// ---------------------------------------------------------------- the model

RepairListModel::RepairListModel(std::vector<Entry> entries, QObject* parent)
    : QAbstractListModel(parent), entries_(std::move(entries))
{
}

int RepairListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows, an entry has no children.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant RepairListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Entry& entry = entries_[static_cast<size_t>(index.row())];
    switch (role) {
    // The tooltip and screen readers get the full line, also where the delegate cuts the drawn
    // text short.
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return entry.text;
    case RepairIdRole:
        return entry.id;
    default:
        return {};
    }
}

// ----------------------------------------------------------------- the view

RepairListView::RepairListView(QWidget* parent) : QListView(parent)
{
    // Without tracking, move events arrive only while a mouse button is down, and the hover colour
    // would not follow the pointer.
    setMouseTracking(true);
    // Lets the view measure one row and use that size for the rest; this holds because sizeHint
    // gives the same answer for every index.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; outline: none; }"));
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

// Painting and hit testing both use this rectangle, so the drawn button and the clickable one
// can't drift apart. In a row 400 wide and 48 high at the origin the frame ends at x 391, y 43,
// and the button covers x 307 to 381 and y 9 to 38.
QRect RepairListView::open_button_rect(const QRect& row_rect)
{
    const QRect frame = frame_rect(row_rect);
    return {frame.right() - 10 - kButtonWidth + 1, frame.center().y() - kButtonHeight / 2 + 1, kButtonWidth,
            kButtonHeight};
}

QModelIndex RepairListView::button_at(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    if (index.isValid() && open_button_rect(visualRect(index)).contains(pos))
        return index;
    return {};
}

// An invalid index is ignored, which covers Enter without a current row and a menu whose row has
// gone.
void RepairListView::open_index(const QModelIndex& index)
{
    if (index.isValid())
        Q_EMIT open_requested(index.data(RepairListModel::RepairIdRole).toLongLong());
}

void RepairListView::mousePressEvent(QMouseEvent* event)
{
    // A press beside a button, or with another mouse button, clears the memory of an earlier
    // press.
    pressed_button_ = event->button() == Qt::LeftButton ? button_at(event->position().toPoint()) : QModelIndex();
    if (pressed_button_.isValid())
        viewport()->update();
    QListView::mousePressEvent(event);
}

void RepairListView::mouseReleaseEvent(QMouseEvent* event)
{
    // The press is copied and cleared before the base class runs. The row opens only when the
    // release falls on the button that was pressed, so dragging off it, or on to the button of the
    // next row, cancels the click.
    const QModelIndex pressed = pressed_button_;
    pressed_button_ = QModelIndex();
    QListView::mouseReleaseEvent(event);
    viewport()->update();
    if (pressed.isValid() && event->button() == Qt::LeftButton && button_at(event->position().toPoint()) == pressed)
        open_index(pressed);
}

void RepairListView::mouseMoveEvent(QMouseEvent* event)
{
    // The cursor and the painting change only when the pointer enters or leaves a button, not on
    // each move within it.
    const QModelIndex over = button_at(event->position().toPoint());
    if (over != hovered_button_) {
        hovered_button_ = over;
        viewport()->setCursor(over.isValid() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        viewport()->update();
    }
    QListView::mouseMoveEvent(event);
}

void RepairListView::leaveEvent(QEvent* event)
{
    // No move event comes from outside the list, so the highlight would stay behind without this.
    hovered_button_ = QModelIndex();
    viewport()->update();
    QListView::leaveEvent(event);
}

void RepairListView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // These keys stop here and don't reach the base class; the others, such as the arrows,
        // keep their usual list behaviour.
        open_index(currentIndex());
        event->accept();
        return;
    default:
        QListView::keyPressEvent(event);
    }
}

void RepairListView::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu asked for by keyboard belongs to the current row, wherever the pointer is, and opens
    // at the centre of that row.
    QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("repair_row_menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* open = menu->addAction(QStringLiteral("Open"));
    // popup returns at once and the menu stays open, so the row is held by a persistent index,
    // which follows changes in the model or turns invalid.
    const QPersistentModelIndex target = index;
    connect(open, &QAction::triggered, this, [this, target] { open_index(target); });
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : viewport()->mapToGlobal(visualRect(index).center());
    menu->popup(at);
}

// ------------------------------------------------------------- the delegate

RepairRowDelegate::RepairRowDelegate(const RepairListView* view, QFont text_font, QFont button_font, QObject* parent)
    : QStyledItemDelegate(parent), view_(view), text_font_(std::move(text_font)), button_font_(std::move(button_font))
{
}

QSize RepairRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {400, kRowHeight};
}

void RepairRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The painter is shared with the other rows; save and restore keep this row's pen, font and
    // render hint out of them.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);

    // The framed row; the keyboard's current row gets a navy border.
    const QRectF frame = QRectF(frame_rect(option.rect)).adjusted(0.5, 0.5, -0.5, -0.5);
    // The view sets this state only for its current row and only while it has the focus itself, so
    // the navy border goes when the focus moves elsewhere.
    const bool current = (option.state & QStyle::State_HasFocus) != 0;
    QPainterPath frame_path;
    frame_path.addRoundedRect(frame, 12, 12);
    painter->fillPath(frame_path, QColor(COLOR_SNOW));
    painter->setPen(QPen(QColor(current ? COLOR_NAVY : COLOR_BORDER), current ? 2 : 1));
    painter->drawPath(frame_path);

    // The "Open" button.
    const QRect button = RepairListView::open_button_rect(option.rect);
    const bool hovered = view_ && view_->hovered_button() == index;
    // The half-pixel inset puts a border one pixel wide on the pixel centres, where antialiasing
    // doesn't blur it.
    QPainterPath button_path;
    button_path.addRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter->fillPath(button_path, hovered ? kButtonHover : kButtonFill);
    painter->setPen(QPen(QColor(COLOR_BORDER), 1));
    painter->drawPath(button_path);
    painter->setFont(button_font_);
    painter->setPen(QColor(COLOR_TEXT));
    painter->drawText(button, Qt::AlignCenter, QStringLiteral("Open"));

    // The row text, cut short with an ellipsis when it is wider than the row.
    const QRect text_rect(static_cast<int>(frame.left()) + 14, static_cast<int>(frame.top()),
                          button.left() - 12 - (static_cast<int>(frame.left()) + 14), static_cast<int>(frame.height()));
    // The text is measured with the font it is drawn in, or the ellipsis would fall in the wrong
    // place. In a row 400 wide the text starts at x 14 and gets 307 - 12 - 14 = 281 pixels, which
    // leaves 12 free before the button.
    painter->setFont(text_font_);
    painter->setPen(QColor(COLOR_TEXT));
    const QString text =
        QFontMetrics(text_font_).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text_rect.width());
    painter->drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

// --------------------------------------------------------------- the screen

QString RepairsScreen::repair_line(const Row& repair)
{
    // The parts follow the order of the caption above the list, so the two have to change
    // together.
    return row_text_or_dash(repair, QStringLiteral("datum")) + kSeparator + row_text(repair, QStringLiteral("itemnaam")) +
           kSeparator + row_text_or_dash(repair, QStringLiteral("probleem")) + kSeparator +
           plain_amount(row_amount(repair, QStringLiteral("kosten")));
}

void FlonkerveldManagerApp::show_repairs()
{
    clear_content();
    header(QStringLiteral("Reparaties"), QStringLiteral("Alle geregistreerde reparaties en onderhoudsacties"));
    set_body(new RepairsScreen(*this));
}

RepairsScreen::RepairsScreen(FlonkerveldManagerApp& app, QWidget* parent) : QWidget(parent), app_(app)
{
    setObjectName(QStringLiteral("repairs_screen"));
    const Fonts& fonts = app_.fonts();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(28, 8, 28, 24);

    QFrame* panel = make_named_card(this, QStringLiteral("repairs_panel"), COLOR_PANEL, 18);
    outer->addWidget(panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);

    Rows repairs;
    QString failure;
    try {
        repairs = app_.db().get_repairs();
    } catch (const DatabaseError& e) {
        failure = e.text();
    }

    // One label serves both cases, with the colour telling a failure from an empty list. Returning
    // here means the code below has at least one repair.
    if (!failure.isEmpty() || repairs.empty()) {
        QLabel* empty = make_label(panel,
                                   failure.isEmpty() ? QStringLiteral("Nog geen reparaties geregistreerd.")
                                                     : QStringLiteral("De reparaties konden niet worden gelezen: ") +
                                                           failure,
                                   fonts.FONT_TEXT, failure.isEmpty() ? COLOR_MUTED : COLOR_DANGER);
        empty->setObjectName(QStringLiteral("repairs_empty"));
        layout->addWidget(empty, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addStretch(1);
        return;
    }

    QLabel* caption = make_label(panel, QStringLiteral("Datum  •  Item  •  Probleem  •  Kosten"), fonts.FONT_SECTION,
                                 COLOR_NAVY_DARK);
    caption->setObjectName(QStringLiteral("repairs_caption"));
    layout->addWidget(caption, 0, Qt::AlignLeft);

    std::vector<RepairListModel::Entry> entries;
    entries.reserve(repairs.size());
    for (const Row& repair : repairs)
        entries.push_back({row_value(repair, QStringLiteral("id"), 0).toLongLong(), repair_line(repair)});

    auto* list = new RepairListView(panel);
    list->setObjectName(QStringLiteral("repairs_list"));
    list->setAccessibleName(QStringLiteral("Reparaties"));
    // The view takes no ownership of its model or delegate, so both get the list as parent and go
    // with it.
    list->setModel(new RepairListModel(std::move(entries), list));
    list->setItemDelegate(new RepairRowDelegate(list, fonts.FONT_TEXT, QApplication::font("QPushButton"), list));
    // The first row is current from the start, so Enter works as soon as the list has the focus.
    list->setCurrentIndex(list->model()->index(0, 0));
    layout->addWidget(list, 1);
    // Only the id travels on; the record is read again there, so a repair deleted since the list
    // was built is noticed.
    connect(list, &RepairListView::open_requested, this, [this](qint64 id) { app_.show_repair_detail(id); });
}

}  // namespace fvm
