/*
 * Shows the wishes as a table with three drawn buttons in each row and turns clicks, keys and menu
 * choices into requests. The model holds the wishes and gives their texts, the delegate paints
 * cells and buttons and tracks the mouse, and the view handles the keyboard, the column widths and
 * the context menu. The view changes no wish and does not sort: it emits action_requested and
 * sort_requested, and new rows come in through set_wishes, whose reset also fits the columns
 * again. View and delegate share focus_row and focused_button, which the view sets and paint
 * reads.
 */
#include "ui/wishlist/wish_table.h"

#include <algorithm>
#include <array>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include "core/money.h"
#include "ui/theme.h"

namespace fvm {

namespace {

// Space on the left and right of a cell's text. paint takes it off and the width calculations add
// it, so all of them have to use this same value.
constexpr int kCellPadding = 8;
// A text column starts at most this wide. The name's room when the others
// give way, and the least it keeps (the table scrolls sideways below that).
constexpr int kTextColumnCap = 170;
constexpr int kNaamRoom = 150;
constexpr int kNaamLeast = 100;

}  // namespace

// ---------------------------------------------------------------- the model

std::optional<WishField> WishTableModel::field(int column)
{
    // Ties a column to the field it sorts by. Actie has none, and the empty result is what keeps
    // its header from asking for a sort and from getting the arrow.
    switch (column) {
    case Naam:
        return WishField::Naam;
    case Serie:
        return WishField::Serie;
    case Artikelnummer:
        return WishField::Artikelnummer;
    case Jaar:
        return WishField::Uitgiftejaar;
    case Prioriteit:
        return WishField::Prioriteit;
    case MaxPrijs:
        return WishField::MaxPrijs;
    default:
        return std::nullopt;
    }
}

QString WishTableModel::header_text(int column)
{
    // The texts stand in the order of the column constants, so a new or moved column needs its
    // text moved along.
    static const char* const headers[ColumnCount] = {"Naam", "Serie", "12NC", "Jaar", "Prioriteit", "Max. prijs",
                                                     "Actie"};
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(headers[column]) : QString();
}

WishTableModel::WishTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// The reset makes earlier indexes invalid and lets the view run fit_columns for the new texts.
void WishTableModel::set_wishes(std::vector<Wish> wishes)
{
    beginResetModel();
    wishes_ = std::move(wishes);
    endResetModel();
}

// The row is not checked here: data tests it first and longest_row stays below rowCount. Actie has
// no text of its own and gives an empty one.
QString WishTableModel::text(int row, int column) const
{
    const Wish& w = wishes_[size_t(row)];
    switch (column) {
    case Naam:
        return w.naam;
    case Serie:
        return w.serie;
    case Artikelnummer:
        return w.artikelnummer;
    case Jaar:
        return w.uitgiftejaar;
    case Prioriteit:
        return w.prioriteit;
    case MaxPrijs:
        // No maximum given: any price will do, and the list says nothing.
        return w.max_prijs == 0 ? QStringLiteral("-") : plain_amount(w.max_prijs);
    default:
        return {};
    }
}

// Finds the row with the most characters, so content_width has to measure one text per column
// instead of all of them. Lengths 3, 5 and 5 give row 1, as a tie keeps the first. The size starts
// at -1 so that a column of empty texts still gives row 0; only a table without rows gives -1.
int WishTableModel::longest_row(int column) const
{
    int longest = -1;
    qsizetype size = -1;
    for (int row = 0; row < rowCount(); ++row) {
        const qsizetype n = text(row, column).size();
        if (n > size) {
            size = n;
            longest = row;
        }
    }
    return longest;
}

int WishTableModel::rowCount(const QModelIndex& parent) const
{
    // A table has no rows below a cell, so a valid parent has none; columnCount does the same.
    return parent.isValid() ? 0 : int(wishes_.size());
}

int WishTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WishTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        // The buttons are painted, not widgets, so this text is what names them for a tooltip or a
        // screen reader. In the other columns the tooltip gives the full text of a cell that may
        // be cut.
        if (index.column() == Actie)
            return QStringLiteral("Bewerk, Gekocht, Verwijder");
        return text(index.row(), index.column());
    case IdRole:
        return wishes_[size_t(index.row())].id;
    default:
        return {};
    }
}

QVariant WishTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Rows have no heading, and the view hides the vertical header.
    if (orientation != Qt::Horizontal)
        return {};
    return column_heading(header_text(section), role, header_font);
}

// ------------------------------------------------------------- the delegate

WishRowDelegate::WishRowDelegate(const QFont& cell_font, const QFont& button_font, QObject* parent)
    : QStyledItemDelegate(parent),
      cell_font_(cell_font),
      buttons_({{QStringLiteral("Bewerk"), 70, RowButtons::Look::Plain},
                {QStringLiteral("Gekocht"), 76, RowButtons::Look::Ok},
                {QStringLiteral("Verwijder"), 82, RowButtons::Look::Danger}},
               button_font)
{
}

// Draws the whole cell without the base class, so the highlight of a selected row has to be filled
// in here, and before the buttons or the text go over it.
void WishRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(option.rect, option.palette.highlight());
    if (index.column() == WishTableModel::Actie) {
        // Only the row in focus_row gets a marked button; -1 means none.
        buttons_.paint(painter, option.rect, mouse_.hover(index.row()), index.row() == focus_row ? focused_button : -1);
        return;
    }
    const QRect text_rect = option.rect.adjusted(kCellPadding, 0, -kCellPadding, 0);
    const QString text = QFontMetrics(cell_font_).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                             text_rect.width());
    // The painter is shared with the cells that follow, so its font and pen are put back
    // afterwards.
    painter->save();
    painter->setFont(cell_font_);
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : QColor(COLOR_TEXT));
    painter->drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

QSize WishRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // The texts get one pixel more than their width and padding: a text of 60 needs 60 + 16 + 1 =
    // 77, which leaves 61 in paint, enough not to be cut.
    if (index.column() == WishTableModel::Actie)
        return {buttons_.cell_width(), RowHeight};
    return {QFontMetrics(cell_font_).horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 2 * kCellPadding + 1,
            RowHeight};
}

// Gets the mouse events of a cell and passes those on the button column to mouse_. It uses the
// same option.rect as paint, so the places that react are the ones drawn.
bool WishRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    if (index.column() != WishTableModel::Actie)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const RowButtonsMouse::Outcome outcome = mouse_.handle(event, buttons_, option.rect, index.row());
    if (outcome.hover_changed)
        Q_EMIT hover_changed();
    if (outcome.clicked >= 0)
        Q_EMIT button_clicked(index.row(), outcome.clicked);
    return outcome.handled;
}

// ----------------------------------------------------------------- the view

WishTableView::WishTableView(WishTableModel* model, WishRowDelegate* delegate, QWidget* parent)
    : QTableView(parent), model_(model), delegate_(delegate)
{
    // The view takes ownership of neither the model nor the delegate and keeps plain pointers, so
    // both must outlive it.
    setModel(model);
    setItemDelegate(delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    // Tab leaves the table instead of walking through its cells.
    setTabKeyNavigation(false);
    // Without tracking, the mouse is reported only while a button is held down, and the drawn
    // buttons could not light up under it.
    setMouseTracking(true);
    setCornerButtonEnabled(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fixed row heights: nothing is measured per row.
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(WishRowDelegate::RowHeight);
    QHeaderView* h = horizontalHeader();
    h->setHighlightSections(false);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    h->setStretchLastSection(false);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The user cannot drag the columns; fit_columns alone decides their widths.
    h->setSectionResizeMode(QHeaderView::Fixed);
    show_sort(std::nullopt);
    // Asks for a sort and leaves the order and the arrow as they are. Whoever answers sets new
    // wishes and calls show_sort.
    connect(h, &QHeaderView::sectionClicked, this, [this](int column) {
        if (WishTableModel::field(column))
            Q_EMIT sort_requested(column);
    });
    // The button's index is cast straight to a WishAction, so the delegate's buttons must stay in
    // the order of that enum. The keyboard and the context menu rely on the same order.
    connect(delegate, &WishRowDelegate::button_clicked, this,
            [this](int row, int button) { Q_EMIT action_requested(row, static_cast<WishAction>(button)); });
    connect(delegate, &WishRowDelegate::hover_changed, viewport(), qOverload<>(&QWidget::update));
    // Connected after setModel, so the view has dealt with the reset itself before the columns are
    // measured.
    connect(model, &QAbstractItemModel::modelReset, this, &WishTableView::fit_columns);
}

// Puts the arrow on the column of the sorted field. Without a sort the column stays -1, which
// makes Qt show no arrow.
void WishTableView::show_sort(const std::optional<WishSort>& sort)
{
    int column = -1;
    for (int c = 0; c < WishTableModel::ColumnCount; ++c)
        if (sort && WishTableModel::field(c) == sort->field)
            column = c;
    horizontalHeader()->setSortIndicator(column, sort && sort->descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

int WishTableView::header_width(int column) const
{
    // The header with room for the sort arrow.
    return QFontMetrics(model_->header_font).horizontalAdvance(WishTableModel::header_text(column)) +
           2 * kCellPadding + 14;
}

// The wider of the header and the longest value. A header of 60 with a value of 100 gives 100 + 16
// + 1 = 117; without rows the header decides.
int WishTableView::content_width(int column) const
{
    int width = header_width(column);
    const int longest = model_->longest_row(column);
    if (longest >= 0)
        width = std::max(width, QFontMetrics(font()).horizontalAdvance(model_->text(longest, column)) +
                                    2 * kCellPadding + 1);
    return width;
}

// Runs after each model reset and each resize of the viewport, and works the widths out from the
// start, so a column that gave way gets its room back when the table widens.
void WishTableView::fit_columns()
{
    // Each column gets its widest value (a text column at most kTextColumnCap)
    // and the name what is left. Where that is too little, the series and
    // then the 12NC give way down to their headers, and then the name down to
    // the least it keeps; the year, priority and price are never cut.
    QHeaderView* h = horizontalHeader();
    const int actions = delegate_->buttons().cell_width();
    h->resizeSection(WishTableModel::Actie, actions);
    std::array<int, WishTableModel::ColumnCount> widths{};
    int used = actions;
    for (int c = WishTableModel::Serie; c <= WishTableModel::MaxPrijs; ++c) {
        const bool capped = c == WishTableModel::Serie || c == WishTableModel::Artikelnummer;
        widths[size_t(c)] = capped ? std::min(content_width(c), kTextColumnCap) : content_width(c);
        used += widths[size_t(c)];
    }
    const int room = viewport()->width();
    for (const int c : {int(WishTableModel::Serie), int(WishTableModel::Artikelnummer)}) {
        // Say room is 700 and used 800, with Serie at 170 (header 65) and 12NC at 140 (header 60).
        // The name is short by 150 + 100 = 250, so Serie gives 105 and used becomes 695. It is
        // then short by 145 and 12NC gives 80, which makes used 615. The 85 left is under
        // kNaamLeast, so the name gets 100 and the table scrolls 15 pixels.
        const int short_by = kNaamRoom - (room - used);
        if (short_by <= 0)
            break;
        // A header can be wider than the cap on its column. The 0 keeps such a column as it is,
        // where a negative amount would widen it.
        const int give = std::min(short_by, std::max(0, widths[size_t(c)] - header_width(c)));
        widths[size_t(c)] -= give;
        used -= give;
    }
    for (int c = WishTableModel::Serie; c <= WishTableModel::MaxPrijs; ++c)
        h->resizeSection(c, widths[size_t(c)]);
    h->resizeSection(WishTableModel::Naam, std::max(room - used, kNaamLeast));
}

bool WishTableView::viewportEvent(QEvent* event)
{
    // The viewport also changes width when the vertical scroll bar comes or goes, which a resize
    // of the table itself would not tell.
    if (event->type() == QEvent::Resize)
        fit_columns();
    return QTableView::viewportEvent(event);
}

// Tells the delegate which row has a button to mark: the current one, and only while the table has
// the keyboard and the button column is current. It must be called after each change of those, and
// it repaints the table.
void WishTableView::sync_focus()
{
    const QModelIndex current = currentIndex();
    delegate_->focus_row = hasFocus() && current.isValid() && current.column() == WishTableModel::Actie
                               ? current.row()
                               : -1;
    if (delegate_->focused_button < 0)
        delegate_->focused_button = 0;
    viewport()->update();
}

void WishTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Coming from another column starts at the first button. Moving up or down within the button
    // column keeps the chosen one, so the same action can be taken row after row.
    if (current.column() == WishTableModel::Actie && previous.column() != WishTableModel::Actie)
        delegate_->focused_button = 0;
    sync_focus();
}

void WishTableView::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    // Keeps a button from staying marked in a table that no longer has the keyboard.
    sync_focus();
}

void WishTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || event->button() != Qt::LeftButton) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    // A double click on a drawn button is a click on it.
    if (index.column() == WishTableModel::Actie &&
        delegate_->buttons().at(visualRect(index), event->position().toPoint()) >= 0)
        return;
    // A double click beside the buttons in their own column ends up here too and edits the wish,
    // as in the other columns.
    Q_EMIT action_requested(index.row(), WishAction::Bewerk);
}

void WishTableView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    const bool on_buttons = current.isValid() && current.column() == WishTableModel::Actie;
    // The key counts as handled even without a current row, so it does not travel on to a parent
    // widget.
    const auto press = [&](WishAction action) {
        if (current.isValid())
            Q_EMIT action_requested(current.row(), action);
        event->accept();
    };
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter takes the marked button in the button column and edits the wish from any other.
        press(on_buttons ? static_cast<WishAction>(delegate_->focused_button) : WishAction::Bewerk);
        return;
    case Qt::Key_Space:
        // Outside the button column, Space keeps the meaning the base class gives it.
        if (on_buttons) {
            press(static_cast<WishAction>(delegate_->focused_button));
            return;
        }
        break;
    case Qt::Key_Delete:
        press(WishAction::Verwijder);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = event->key() == Qt::Key_Left ? -1 : 1;
        const int next = delegate_->focused_button + step;
        // Left and Right walk through the buttons first. From button 0, Right goes to 1 and 2; the
        // next step would be 3, which is not below the count, so the base class gets the key and
        // handles it as ordinary cell movement. Left on button 0 leaves for the price column that
        // way.
        if (on_buttons && next >= 0 && next < delegate_->buttons().count()) {
            delegate_->focused_button = next;
            sync_focus();
            event->accept();
            return;
        }
        break;
    }
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void WishTableView::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu opened by the keyboard has no useful mouse position, so it belongs to the current
    // cell and opens at its centre.
    const QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!index.isValid())
        return;
    // Selects the row first, so the user sees which wish the menu is about.
    setCurrentIndex(index);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("wish_context_menu"));
    // popup returns at once, so the menu cannot live on the stack; it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int row = index.row();
    // The entries come from the delegate's buttons, which keeps their texts and order equal to
    // those in the row. Row and button are captured by value because the choice comes after this
    // method has ended.
    for (int b = 0; b < delegate_->buttons().count(); ++b)
        connect(menu->addAction(delegate_->buttons().text(b)), &QAction::triggered, this,
                [this, row, b] { Q_EMIT action_requested(row, static_cast<WishAction>(b)); });
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : viewport()->mapToGlobal(visualRect(index).center());
    menu->popup(at);
}

}  // namespace fvm
