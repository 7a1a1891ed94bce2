#include "ui/collection/collection_table.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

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
    : QTableView(parent), model_(model), delegate_(delegate), state_(state)
{
    setModel(model);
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
    h->setSortIndicatorShown(true);
    h->setMinimumSectionSize(24);
    h->setStretchLastSection(false);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setSectionResizeMode(QHeaderView::Interactive);
    // The name takes the room the others leave (fit_columns), so it has no edge to drag.
    h->setSectionResizeMode(CollectionTableModel::Naam, QHeaderView::Fixed);
    h->setSectionResizeMode(CollectionTableModel::Foto, QHeaderView::Fixed);
    h->setSectionResizeMode(CollectionTableModel::Actie, QHeaderView::Fixed);
    h->setContextMenuPolicy(Qt::CustomContextMenu);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
    for (int c = 0; c < CollectionTableModel::ColumnCount; ++c)
        setColumnHidden(c, CollectionTableModel::is_optional(c) && !state_.shown_optional_columns.contains(c));
    show_sort(-1, false);
    connect(h, &QHeaderView::sectionClicked, this, [this](int column) {
        // The header moves its arrow by itself; only a sort puts it anywhere.
        show_sort(sort_column_, sort_descending_);
        if (CollectionTableModel::is_sortable(column))
            Q_EMIT sort_requested(column);
    });
    connect(h, &QHeaderView::sectionResized, this, &CollectionTableView::section_resized);
    // Scrolled to a wider amount than the rows read before had.
    connect(model, &CollectionTableModel::wider_value_read, this, &CollectionTableView::fit_columns);
    connect(h, &QHeaderView::customContextMenuRequested, this, &CollectionTableView::show_column_menu);
    connect(delegate, &CollectionActionDelegate::button_clicked, this,
            [this](int row, int button) { Q_EMIT action_requested(row, static_cast<CollectionAction>(button)); });
    connect(delegate, &CollectionActionDelegate::hover_changed, viewport(), qOverload<>(&QWidget::update));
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
    sort_column_ = column;
    sort_descending_ = descending;
    horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void CollectionTableView::set_optional_column_shown(int column, bool shown)
{
    if (!CollectionTableModel::is_optional(column))
        return;
    if (shown)
        state_.shown_optional_columns.insert(column);
    else
        state_.shown_optional_columns.remove(column);
    setColumnHidden(column, !shown);
    fit_columns();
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
        action->setChecked(!isColumnHidden(column));
        connect(action, &QAction::toggled, this,
                [this, column](bool shown) { set_optional_column_shown(column, shown); });
    }
    // popup(), not exec(): the event loop and the tests go on.
    menu->popup(horizontalHeader()->mapToGlobal(pos));
}

int CollectionTableView::minimum_width(int column) const
{
    // Room for the header text and the sort arrow, whichever column is sorted;
    // asked once, the style is slow to answer.
    int& width = minimum_widths_[column];
    if (width == 0)
        width = std::max(horizontalHeader()->sectionSizeHint(column), 24);
    return width;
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
        return CollectionActionDelegate::actions_width();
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

namespace {

struct ColumnPlan {
    int column;
    int width;
    int minimum;
    int tier;  // 0 keeps its width; 1 narrows first, 2 (the 12NC) last
};

// Narrows the columns of one tier towards their minimums, each by its share
// of the room they have, by at most excess; returns how much was taken.
int narrow(std::vector<ColumnPlan>& plans, int tier, int excess)
{
    if (excess <= 0)
        return 0;
    int room = 0;
    for (const ColumnPlan& p : plans)
        if (p.tier == tier)
            room += p.width - p.minimum;
    if (room <= 0)
        return 0;
    const int take = std::min(excess, room);
    int taken = 0;
    for (ColumnPlan& p : plans) {
        if (p.tier == tier) {
            const int cut = static_cast<int>(qint64(p.width - p.minimum) * take / room);
            p.width -= cut;
            taken += cut;
        }
    }
    for (ColumnPlan& p : plans) {
        if (p.tier == tier && taken < take && p.width > p.minimum) {
            const int cut = std::min(take - taken, p.width - p.minimum);
            p.width -= cut;
            taken += cut;
        }
    }
    return taken;
}

}  // namespace

void CollectionTableView::fit_columns()
{
    if (fitting_)
        return;
    fitting_ = true;
    std::vector<ColumnPlan> plans;
    int used = 0;
    for (int c = 0; c < CollectionTableModel::ColumnCount; ++c) {
        if (c == CollectionTableModel::Naam || isColumnHidden(c))
            continue;
        const int width = planned_width(c);
        const bool fixed = c == CollectionTableModel::Actie || c == CollectionTableModel::Foto ||
                           CollectionTableModel::is_amount(c) || state_.column_widths.contains(c);
        const int tier = fixed ? 0 : (c == CollectionTableModel::Artikelnummer ? 2 : 1);
        plans.push_back({c, width, fixed ? width : minimum_width(c), tier});
        used += width;
    }
    // When the room is short, the other texts narrow towards their headers
    // first, then the name gives up what it has beyond its least, then the
    // 12NC narrows; only then does the list scroll sideways.
    const int naam_least = std::max(kNaamLeast, minimum_width(CollectionTableModel::Naam));
    const int naam_room = std::max(kNaamRoom, naam_least);
    int excess = used + naam_room - viewport()->width();
    excess -= narrow(plans, 1, excess);
    excess -= std::clamp(excess, 0, naam_room - naam_least);
    narrow(plans, 2, excess);
    used = 0;
    for (const ColumnPlan& p : plans) {
        horizontalHeader()->resizeSection(p.column, p.width);
        used += p.width;
    }
    horizontalHeader()->resizeSection(CollectionTableModel::Naam, std::max(naam_least, viewport()->width() - used));
    fitting_ = false;
}

void CollectionTableView::section_resized(int column, int, int new_width)
{
    if (fitting_ || column == CollectionTableModel::Naam || column == CollectionTableModel::Actie ||
        column == CollectionTableModel::Foto)
        return;
    // Dragged by the user: never narrower than the header or, for an amount,
    // than the widest amount shown; the name takes what is left.
    int minimum = minimum_width(column);
    if (CollectionTableModel::is_amount(column))
        minimum = std::max(minimum, content_widths_.value(column, 0));
    if (new_width < minimum) {
        fitting_ = true;
        horizontalHeader()->resizeSection(column, minimum);
        fitting_ = false;
        new_width = minimum;
    }
    state_.column_widths.insert(column, new_width);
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
    if (index.column() == CollectionTableModel::Actie) {
        // A double click on a drawn button is a click on it; elsewhere in the
        // cell it opens the row like any other cell.
        const auto rects = CollectionActionDelegate::button_rects(visualRect(index));
        for (const QRect& r : rects)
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
            const int column = header->logicalIndex(v);
            if (header->isSectionHidden(column))
                continue;
            const QModelIndex index = model()->index(row, column);
            option.rect = visualRect(index);
            if (option.rect.intersects(area))
                delegate_->paint(&painter, option, index);
        }
    }
}

bool CollectionTableView::viewportEvent(QEvent* event)
{
    // Also when only a scroll bar came or went.
    if (event->type() == QEvent::Resize)
        fit_columns();
    return QTableView::viewportEvent(event);
}

void CollectionTableView::sync_focus()
{
    const QModelIndex current = currentIndex();
    delegate_->show_focus = hasFocus() && current.isValid() && current.column() == CollectionTableModel::Actie;
    delegate_->focus_row = current.isValid() ? current.row() : -1;
    viewport()->update();
}

void CollectionTableView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    if (!currentIndex().isValid() && model()->rowCount() > 0) {
        // A selection made without a current row stays as it is.
        const QModelIndexList selected = selectionModel()->selectedRows(CollectionTableModel::Naam);
        if (selected.isEmpty())
            setCurrentIndex(model()->index(0, CollectionTableModel::Naam));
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
    if (current.column() == CollectionTableModel::Actie && previous.column() != CollectionTableModel::Actie)
        delegate_->focused_button = 0;
    sync_focus();
}

void CollectionTableView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    const bool on_actions = current.isValid() && current.column() == CollectionTableModel::Actie;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current.isValid()) {
            const auto action = on_actions ? static_cast<CollectionAction>(delegate_->focused_button)
                                           : CollectionAction::Details;
            Q_EMIT action_requested(current.row(), action);
        }
        event->accept();
        return;
    case Qt::Key_Space:
        if (on_actions) {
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
        if (on_actions && delegate_->focused_button > 0) {
            --delegate_->focused_button;
            sync_focus();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Right:
        if (on_actions && delegate_->focused_button < 2) {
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
