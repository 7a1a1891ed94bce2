#include "ui/collection/collection_table.h"

#include <algorithm>
#include <utility>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include "ui/collection/collection_columns.h"
#include "ui/collection/collection_view_state.h"
#include "ui/theme.h"

namespace fvm {

namespace {

// The name's room when the other columns are narrowed, and the least it keeps.
constexpr int kNaamRoom = 160;
constexpr int kNaamLeast = 100;
// A text column starts at most this wide, however long its longest value.
constexpr int kTextColumnCap = 180;
constexpr int kArtikelnummerCap = 220;

}  // namespace


CollectionTableView::CollectionTableView(CollectionTableModel* model, CollectionActionDelegate* delegate,
                                         CollectionViewState& state, QWidget* parent)
    : QTableView(parent), model_(model), columns_(new CollectionColumns(this)), delegate_(delegate), state_(state)
{
    columns_->setSourceModel(model);
    for (int c = 0; c < CollectionTableModel::ColumnCount; ++c)
        if (CollectionTableModel::is_optional(c) && !state_.shown_optional_columns.contains(c))
            columns_->set_column_shown(c, false);
    delegate->set_columns(columns_);
    setModel(columns_);
    setItemDelegate(delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setMouseTracking(true);
    setCornerButtonEnabled(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Only when the user widens columns past the window.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Fixed row heights: nothing is measured per row, so the view stays as
    // fast at 100,000 rows as at ten.
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(CollectionActionDelegate::RowHeight);
    QHeaderView* h = horizontalHeader();
    h->setHighlightSections(false);
    h->setSectionsClickable(true);
    h->setSectionsMovable(true);
    h->setSortIndicatorShown(true);
    h->setMinimumSectionSize(24);
    h->setStretchLastSection(false);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setContextMenuPolicy(Qt::CustomContextMenu);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
    apply_section_modes();
    apply_column_order();
    show_sort(-1, false);
    connect(h, &QHeaderView::sectionClicked, this, [this](int clicked) {
        // The header moves its arrow by itself; only a sort puts it anywhere.
        show_sort(sort_column_, sort_descending_);
        const int column = column_at(clicked);
        if (CollectionTableModel::is_sortable(column))
            Q_EMIT sort_requested(column);
    });
    connect(h, &QHeaderView::sectionResized, this, &CollectionTableView::section_resized);
    connect(h, &QHeaderView::sectionMoved, this, &CollectionTableView::section_moved);
    // Scrolled to a wider amount than the rows read before had.
    connect(model, &CollectionTableModel::wider_value_read, this, &CollectionTableView::fit_columns);
    connect(h, &QHeaderView::customContextMenuRequested, this, &CollectionTableView::show_column_menu);
    connect(delegate, &CollectionActionDelegate::button_clicked, this,
            [this](int row, int button) { Q_EMIT action_requested(row, static_cast<CollectionAction>(button)); });
    connect(delegate, &CollectionActionDelegate::hover_changed, viewport(), qOverload<>(&QWidget::update));
}

int CollectionTableView::section(int column) const
{
    return columns_->column_of(column);
}

int CollectionTableView::column_at(int section) const
{
    return columns_->source_column(section);
}

QModelIndex CollectionTableView::cell(int row, int column) const
{
    const int at = section(column);
    return at < 0 ? QModelIndex() : columns_->index(row, at);
}

QRect CollectionTableView::button_rect(int row, int button) const
{
    const QModelIndex actions = cell(row, CollectionTableModel::Actie);
    if (!actions.isValid() || button < 0 || button > 2)
        return {};
    return delegate_->current_button_rects(visualRect(actions))[size_t(button)];
}

int CollectionTableView::top_row(int* offset) const
{
    const int row = rowAt(0);
    *offset = row < 0 ? 0 : -rowViewportPosition(row);
    return row;
}

void CollectionTableView::scroll_to_row(int row, int offset)
{
    // The rows of a list just read may not be laid out yet.
    executeDelayedItemsLayout();
    updateGeometries();
    verticalScrollBar()->setValue(verticalHeader()->sectionPosition(row) + offset);
}

bool CollectionTableView::compact_actions() const
{
    return delegate_->compact();
}

bool CollectionTableView::on_actions(const QModelIndex& index) const
{
    return index.isValid() && column_at(index.column()) == CollectionTableModel::Actie;
}

QList<int> CollectionTableView::selected_rows() const
{
    QList<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows << r;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void CollectionTableView::show_sort(int column, bool descending)
{
    const bool moved = column != sort_column_;
    sort_column_ = column;
    sort_descending_ = descending;
    horizontalHeader()->setSortIndicator(column < 0 ? -1 : section(column),
                                         descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The sorted column takes the room of its arrow.
    if (moved)
        fit_columns();
}

void CollectionTableView::apply_section_modes()
{
    // The name takes the room the others leave (fit_columns), so it has no edge to drag.
    QHeaderView* h = horizontalHeader();
    for (const int column : {int(CollectionTableModel::Naam), int(CollectionTableModel::Foto),
                             int(CollectionTableModel::Actie)})
        if (const int at = section(column); at >= 0)
            h->setSectionResizeMode(at, QHeaderView::Fixed);
}

void CollectionTableView::apply_column_order()
{
    if (state_.column_order.empty())
        return;
    QHeaderView* h = horizontalHeader();
    const bool was_fitting = std::exchange(fitting_, true);
    int visual = 0;
    for (const int column : state_.column_order) {
        const int at = section(column);
        if (at < 0)
            continue;
        if (h->visualIndex(at) != visual)
            h->moveSection(h->visualIndex(at), visual);
        ++visual;
    }
    fitting_ = was_fitting;
}

void CollectionTableView::section_moved()
{
    if (fitting_)
        return;
    // The shown columns take the places in the order where shown ones stood;
    // the columns left out keep theirs.
    std::vector<int> order = state_.column_order;
    if (order.empty())
        for (int c = 0; c < CollectionTableModel::ColumnCount; ++c)
            order.push_back(c);
    QHeaderView* h = horizontalHeader();
    std::vector<int> shown_in_view;
    for (int v = 0; v < h->count(); ++v)
        shown_in_view.push_back(column_at(h->logicalIndex(v)));
    size_t next = 0;
    for (int& column : order)
        if (is_shown(column) && next < shown_in_view.size())
            column = shown_in_view[next++];
    state_.column_order = order;
    state_.note_change();
    fit_columns();
}

void CollectionTableView::set_optional_column_shown(int column, bool shown)
{
    if (!CollectionTableModel::is_optional(column) || is_shown(column) == shown)
        return;
    if (shown)
        state_.shown_optional_columns.insert(column);
    else
        state_.shown_optional_columns.remove(column);
    {
        // Sections that come and go are no drags of the user.
        const bool was_fitting = std::exchange(fitting_, true);
        columns_->set_column_shown(column, shown);
        fitting_ = was_fitting;
    }
    apply_section_modes();
    apply_column_order();
    show_sort(sort_column_, sort_descending_);
    fit_columns();
    state_.note_change();
}

void CollectionTableView::show_column_menu(const QPoint& pos)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("column_menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    static const int order[] = {CollectionTableModel::Foto,          CollectionTableModel::Categorie,
                                CollectionTableModel::Serie,         CollectionTableModel::Opslaglocatie,
                                CollectionTableModel::Baknummer,     CollectionTableModel::Doosnummer,
                                CollectionTableModel::Uitgiftejaar};
    for (const int column : order) {
        QAction* action = menu->addAction(CollectionTableModel::header_text(column));
        action->setCheckable(true);
        action->setChecked(is_shown(column));
        connect(action, &QAction::toggled, this,
                [this, column](bool shown) { set_optional_column_shown(column, shown); });
    }
    // popup(), not exec(): the event loop and the tests go on.
    menu->popup(horizontalHeader()->mapToGlobal(pos));
}

int CollectionTableView::minimum_width(int column) const
{
    // Room for the header text, asked once: the style is slow to answer. The
    // header asks room for a sort arrow in every column; only the sorted one
    // draws it, so the others do without.
    QSize& hints = minimum_widths_[column];
    if (hints.isEmpty()) {
        QHeaderView* h = horizontalHeader();
        const int at = section(column);
        hints.setWidth(h->sectionSizeHint(at));
        h->setSortIndicatorShown(false);
        hints.setHeight(h->sectionSizeHint(at));
        h->setSortIndicatorShown(true);
    }
    return std::max(column == sort_column_ ? hints.width() : hints.height(), 24);
}

int CollectionTableView::content_width(int column) const
{
    const std::optional<ListField> f = CollectionTableModel::field(column);
    const int row = f ? model_->widest_row(*f) : -1;
    if (row < 0)
        return 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return delegate_->sizeHint(option, model_->index(row, column)).width();
}

int CollectionTableView::planned_width(int column)
{
    if (column == CollectionTableModel::Actie)
        return CollectionActionDelegate::actions_width(delegate_->compact());
    if (column == CollectionTableModel::Foto)
        return std::max(CollectionActionDelegate::photo_width(), minimum_width(column));
    const int minimum = minimum_width(column);
    // Widths that follow the rows only grow while the screen lives, so that
    // columns stand still while the user types.
    int& content = content_widths_[column];
    content = std::max(content, content_width(column));
    const int dragged = state_.column_widths.value(column, 0);
    if (CollectionTableModel::is_amount(column))
        return std::max({minimum, content, dragged});
    if (dragged > 0)
        return std::max(minimum, dragged);
    const int cap = column == CollectionTableModel::Artikelnummer ? kArtikelnummerCap : kTextColumnCap;
    return std::max(minimum, std::min(content, cap));
}

struct ColumnPlan {
    int column;
    int width;
    int minimum;
    bool narrows;  // a text that may be shortened; the others keep their width
};

namespace {

// Narrows the columns that may narrow towards their minimums, each by its
// share of the room they have, by at most excess; returns how much was taken.
int narrow(std::vector<ColumnPlan>& plans, int excess)
{
    if (excess <= 0)
        return 0;
    int room = 0;
    for (const ColumnPlan& p : plans)
        if (p.narrows)
            room += p.width - p.minimum;
    if (room <= 0)
        return 0;
    const int take = std::min(excess, room);
    int taken = 0;
    for (ColumnPlan& p : plans) {
        if (p.narrows) {
            const int cut = static_cast<int>(qint64(p.width - p.minimum) * take / room);
            p.width -= cut;
            taken += cut;
        }
    }
    for (ColumnPlan& p : plans) {
        if (p.narrows && taken < take && p.width > p.minimum) {
            const int cut = std::min(take - taken, p.width - p.minimum);
            p.width -= cut;
            taken += cut;
        }
    }
    return taken;
}

}  // namespace

std::vector<ColumnPlan> CollectionTableView::plan_columns(int& used)
{
    std::vector<ColumnPlan> plans;
    used = 0;
    for (const int column : columns_->shown_columns()) {
        if (column == CollectionTableModel::Naam)
            continue;
        const int width = planned_width(column);
        // The 12NC and the amounts are never shortened, nor a width the user dragged.
        const bool keeps = column == CollectionTableModel::Actie || column == CollectionTableModel::Foto ||
                           column == CollectionTableModel::Artikelnummer ||
                           CollectionTableModel::is_amount(column) || state_.column_widths.contains(column);
        plans.push_back({column, width, keeps ? width : minimum_width(column), !keeps});
        used += width;
    }
    return plans;
}

void CollectionTableView::fit_columns()
{
    if (fitting_)
        return;
    fitting_ = true;
    const int naam_least = std::max(kNaamLeast, minimum_width(CollectionTableModel::Naam));
    const int naam_room = std::max(kNaamRoom, naam_least);
    const int room = viewport()->width();
    // The buttons as text where the name keeps its room beside them, else as icons.
    delegate_->set_compact(false);
    int used = 0;
    std::vector<ColumnPlan> plans = plan_columns(used);
    if (is_shown(CollectionTableModel::Actie) && used + naam_room > room) {
        delegate_->set_compact(true);
        plans = plan_columns(used);
    }
    // When the room is still short, the other texts narrow towards their
    // headers first, then the name gives up what it has beyond its least;
    // only then does the list scroll sideways.
    int excess = used + naam_room - room;
    excess -= narrow(plans, excess);
    QHeaderView* h = horizontalHeader();
    used = 0;
    for (const ColumnPlan& p : plans) {
        h->resizeSection(section(p.column), p.width);
        used += p.width;
    }
    if (is_shown(CollectionTableModel::Naam))
        h->resizeSection(section(CollectionTableModel::Naam), std::max(naam_least, room - used));
    fitting_ = false;
}

void CollectionTableView::section_resized(int at, int, int new_width)
{
    const int column = column_at(at);
    // A section that is hidden or comes and goes is no drag of the user.
    if (fitting_ || new_width <= 0 || horizontalHeader()->isSectionHidden(at) ||
        column == CollectionTableModel::Naam || column == CollectionTableModel::Actie ||
        column == CollectionTableModel::Foto || column < 0)
        return;
    // Dragged by the user: never narrower than the header or, for an amount,
    // than the widest amount shown; the name takes what is left.
    int minimum = minimum_width(column);
    if (CollectionTableModel::is_amount(column))
        minimum = std::max(minimum, content_widths_.value(column, 0));
    if (new_width < minimum) {
        fitting_ = true;
        horizontalHeader()->resizeSection(at, minimum);
        fitting_ = false;
        new_width = minimum;
    }
    state_.column_widths.insert(column, new_width);
    state_.note_change();
    fit_columns();
}

void CollectionTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || event->button() != Qt::LeftButton) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    if (on_actions(index)) {
        // A double click on a drawn button is a click on it; elsewhere in the
        // cell it opens the row like any other cell.
        for (const QRect& r : delegate_->current_button_rects(visualRect(index)))
            if (r.contains(event->position().toPoint()))
                return;
    }
    Q_EMIT action_requested(index.row(), CollectionAction::Details);
}

void CollectionTableView::paintEvent(QPaintEvent* event)
{
    // The delegate draws each cell whole, selection included; the panel that
    // the table would have the style draw under every cell costs more than
    // the cell itself, and a keystroke repaints every visible row.
    const QRect area = event->rect();
    QPainter painter(viewport());
    // The viewport paints its own background, so the panels behind it
    // aren't drawn again with every refresh.
    painter.fillRect(area, QColor(COLOR_PANEL));
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State normal = option.state;
    const QHeaderView* header = horizontalHeader();
    const int first = rowAt(area.top());
    if (first < 0)
        return;
    const int last = rowAt(area.bottom()) < 0 ? model()->rowCount() - 1 : rowAt(area.bottom());
    for (int row = first; row <= last; ++row) {
        option.state = normal;
        if (selectionModel()->isRowSelected(row, QModelIndex()))
            option.state |= QStyle::State_Selected;
        for (int v = 0; v < header->count(); ++v) {
            const int at = header->logicalIndex(v);
            if (header->isSectionHidden(at))
                continue;
            const QModelIndex index = model()->index(row, at);
            option.rect = visualRect(index);
            if (option.rect.intersects(area))
                delegate_->paint(&painter, option, index);
        }
    }
    paint_focus_frame(painter, area);
}

void CollectionTableView::paint_focus_frame(QPainter& painter, const QRect& area) const
{
    // Where the keyboard is: a frame around the whole current row.
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid())
        return;
    const int top = rowViewportPosition(current.row());
    const int right = std::min(viewport()->width(), horizontalHeader()->length() - horizontalOffset());
    const QRect row(0, top, right, rowHeight(current.row()));
    if (!row.intersects(area))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(COLOR_NAVY_DARK), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(row).adjusted(1, 1, -1, -1), 4, 4);
    painter.restore();
}

bool CollectionTableView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        // Also when only a scroll bar came or went.
        fit_columns();
        break;
    case QEvent::ToolTip: {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (show_button_tooltip(help->pos(), help->globalPos()))
            return true;
        break;
    }
    default:
        break;
    }
    return QTableView::viewportEvent(event);
}

bool CollectionTableView::show_button_tooltip(const QPoint& pos, const QPoint& global)
{
    const QModelIndex index = indexAt(pos);
    if (!on_actions(index))
        return false;
    const auto rects = delegate_->current_button_rects(visualRect(index));
    for (int b = 0; b < 3; ++b) {
        if (rects[size_t(b)].contains(pos)) {
            QToolTip::showText(global, CollectionActionDelegate::button_text(b), viewport(), rects[size_t(b)]);
            return true;
        }
    }
    QToolTip::hideText();
    return true;
}

void CollectionTableView::sync_focus()
{
    const QModelIndex current = currentIndex();
    delegate_->show_focus = hasFocus() && on_actions(current);
    delegate_->focus_row = current.isValid() ? current.row() : -1;
    viewport()->update();
}

void CollectionTableView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    if (!currentIndex().isValid() && model()->rowCount() > 0) {
        // A selection made without a current row stays as it is.
        const QModelIndexList selected = selectionModel()->selectedRows(section(CollectionTableModel::Naam));
        if (selected.isEmpty())
            setCurrentIndex(cell(0, CollectionTableModel::Naam));
        else
            selectionModel()->setCurrentIndex(selected.first(), QItemSelectionModel::NoUpdate);
    }
    sync_focus();
}

void CollectionTableView::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    sync_focus();
}

void CollectionTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (on_actions(current) && !on_actions(previous))
        delegate_->focused_button = 0;
    sync_focus();
}

void CollectionTableView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    const bool actions = on_actions(current);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current.isValid()) {
            const auto action = actions ? static_cast<CollectionAction>(delegate_->focused_button)
                                        : CollectionAction::Details;
            Q_EMIT action_requested(current.row(), action);
        }
        event->accept();
        return;
    case Qt::Key_Space:
        if (actions) {
            Q_EMIT action_requested(current.row(), static_cast<CollectionAction>(delegate_->focused_button));
            event->accept();
            return;
        }
        break;
    case Qt::Key_Delete:
        if (current.isValid())
            Q_EMIT action_requested(current.row(), CollectionAction::Verwijder);
        event->accept();
        return;
    case Qt::Key_Left:
        if (actions && delegate_->focused_button > 0) {
            --delegate_->focused_button;
            sync_focus();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Right:
        if (actions && delegate_->focused_button < 2) {
            ++delegate_->focused_button;
            sync_focus();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void CollectionTableView::contextMenuEvent(QContextMenuEvent* event)
{
    QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!index.isValid())
        return;
    const int row = index.row();
    // A row of the selection keeps the selection; any other row becomes it.
    const bool in_selection = selectionModel()->isRowSelected(row, QModelIndex());
    if (in_selection)
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    else
        setCurrentIndex(index);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("collection_context_menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [this, menu, row](const QString& text, CollectionAction action) {
        connect(menu->addAction(text), &QAction::triggered, this, [this, row, action] { Q_EMIT action_requested(row, action); });
    };
    add(CollectionActionDelegate::button_text(0), CollectionAction::Details);
    add(CollectionActionDelegate::button_text(1), CollectionAction::Bewerk);
    add(QStringLiteral("Kopie maken"), CollectionAction::KopieMaken);
    add(CollectionActionDelegate::button_text(2), CollectionAction::Verwijder);
    if (in_selection && selectionModel()->selectedRows().size() > 1)
        add(QStringLiteral("Bewerk selectie"), CollectionAction::BewerkSelectie);
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : viewport()->mapToGlobal(visualRect(index).center());
    menu->popup(at);
}

}  // namespace fvm
