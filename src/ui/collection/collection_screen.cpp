#include "ui/collection/collection_screen.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/money.h"
#include "ui/app.h"

namespace fvm {

namespace {

const QString kDash = QStringLiteral("-");

QString dash_if_empty(const QString& text)
{
    return text.isEmpty() ? kDash : text;
}

constexpr int kButtonWidths[3] = {75, 75, 80};
constexpr int kButtonSpacing = 6;
constexpr int kButtonHeight = 28;
constexpr int kCellPadding = 8;
constexpr int kRowHeight = 40;
constexpr int kActieWidth = 75 + 75 + 80 + 2 * kButtonSpacing + 2 * kCellPadding;

}  // namespace

// ---- model ---------------------------------------------------------------

void CollectionTableModel::set_items(ItemList items)
{
    beginResetModel();
    items_.swap(items);
    endResetModel();
    // The old rows are freed here, after the view has let go of them.
}

qint64 CollectionTableModel::id_at(int row) const
{
    if (row < 0 || row >= static_cast<int>(items_.size()))
        return -1;
    return items_[static_cast<size_t>(row)].id;
}

int CollectionTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

int CollectionTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CollectionTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(items_.size()))
        return {};
    const ItemListEntry& e = items_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (index.column()) {
        case Naam:
            return e.naam;
        case Merk:
            return dash_if_empty(e.merk);
        case Artikelnummer:
            return dash_if_empty(e.artikelnummer);
        case Status:
            return dash_if_empty(e.status);
        case Aankoop:
            return plain_amount(e.aankoopprijs);
        case Verzekering:
            return plain_amount(e.verzekeringswaarde);
        default:
            return {};
        }
    case Qt::AccessibleTextRole:
        if (index.column() == Actie)
            return QStringLiteral("Details, Bewerk, Verwijder");
        return data(index, Qt::DisplayRole);
    case IdRole:
        return e.id;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::ForegroundRole:
        return QColor(COLOR_TEXT);
    case Qt::FontRole:
        return cell_font;
    default:
        return {};
    }
}

QVariant CollectionTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    static const QString headers[ColumnCount] = {
        QStringLiteral("Naam"),    QStringLiteral("Merk"),        QStringLiteral("12NC"), QStringLiteral("Status"),
        QStringLiteral("Aankoop"), QStringLiteral("Verzekering"), QStringLiteral("Actie")};
    if (section < 0 || section >= ColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return headers[section];
    case Qt::FontRole:
        return header_font;
    case Qt::ForegroundRole:
        return QColor(COLOR_NAVY);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

Qt::ItemFlags CollectionTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---- delegate --------------------------------------------------------------

CollectionActionDelegate::CollectionActionDelegate(const QFont& button_font, QObject* parent)
    : QStyledItemDelegate(parent), button_font_(button_font)
{
}

std::array<QRect, 3> CollectionActionDelegate::button_rects(const QRect& cell)
{
    std::array<QRect, 3> rects;
    const int top = cell.top() + (cell.height() - kButtonHeight) / 2;
    int right = cell.right() - kCellPadding + 1;
    for (int i = 2; i >= 0; --i) {
        rects[static_cast<size_t>(i)] = QRect(right - kButtonWidths[i], top, kButtonWidths[i], kButtonHeight);
        right -= kButtonWidths[i] + kButtonSpacing;
    }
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

void CollectionActionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    if (index.column() != CollectionTableModel::Actie) {
        QStyleOptionViewItem opt(option);
        // No dotted focus frame on ordinary cells; the row selection shows where one is.
        opt.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, opt, index);
        return;
    }
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.highlight());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setFont(button_font_);
    const auto rects = button_rects(option.rect);
    for (int i = 0; i < 3; ++i) {
        const QRectF r = QRectF(rects[static_cast<size_t>(i)]).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool hover = index.row() == hover_row_ && i == hover_button_;
        const bool danger = i == 2;
        QColor fill = danger ? QColor(hover ? COLOR_DANGER_HOVER : COLOR_DANGER)
                             : QColor(hover ? QStringLiteral("#DCE6F1") : QStringLiteral("#E8EEF5"));
        QPainterPath path;
        path.addRoundedRect(r, 8, 8);
        painter->fillPath(path, fill);
        const bool focused = show_focus && index.row() == focus_row && i == focused_button;
        if (focused)
            painter->setPen(QPen(QColor(COLOR_NAVY_DARK), 2));
        else
            painter->setPen(danger ? Qt::NoPen : QPen(QColor(COLOR_BORDER), 1));
        painter->drawPath(path);
        painter->setPen(danger ? QColor(COLOR_WHITE) : QColor(COLOR_TEXT));
        painter->drawText(r, Qt::AlignCenter, button_text(i));
    }
    painter->restore();
}

QSize CollectionActionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() == CollectionTableModel::Actie)
        return QSize(kActieWidth, kRowHeight);
    return QStyledItemDelegate::sizeHint(option, index);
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
        pressed_button_ = button_at(mouse->position().toPoint());
        pressed_row_ = pressed_button_ >= 0 ? index.row() : -1;
        return pressed_button_ >= 0;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int b = button_at(mouse->position().toPoint());
        const bool hit = mouse->button() == Qt::LeftButton && b >= 0 && b == pressed_button_ &&
                         index.row() == pressed_row_;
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

// ---- view ------------------------------------------------------------------

CollectionTableView::CollectionTableView(CollectionTableModel* model, CollectionActionDelegate* delegate,
                                         QWidget* parent)
    : QTableView(parent), delegate_(delegate)
{
    setModel(model);
    setItemDelegate(delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setMouseTracking(true);
    setCornerButtonEnabled(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fixed row heights and column widths: nothing is measured per row, so
    // the view stays as fast at 100,000 rows as at ten.
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView* h = horizontalHeader();
    h->setHighlightSections(false);
    h->setSectionsClickable(false);
    h->setMinimumSectionSize(60);
    h->setSectionResizeMode(QHeaderView::Fixed);
    h->setStretchLastSection(false);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(delegate, &CollectionActionDelegate::button_clicked, this,
            [this](int row, int button) { Q_EMIT action_requested(row, static_cast<CollectionAction>(button)); });
    connect(delegate, &CollectionActionDelegate::hover_changed, viewport(), qOverload<>(&QWidget::update));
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

void CollectionTableView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // "Actie" keeps the width of its three buttons; the value columns share
    // the rest, the name getting the largest part.
    static constexpr int shares[] = {30, 15, 14, 14, 13, 14};
    const int rest = std::max(0, viewport()->width() - kActieWidth);
    int used = 0;
    for (int c = 0; c < CollectionTableModel::Actie; ++c) {
        const int w = c == CollectionTableModel::Verzekering ? rest - used : rest * shares[c] / 100;
        horizontalHeader()->resizeSection(c, w);
        used += w;
    }
    horizontalHeader()->resizeSection(CollectionTableModel::Actie, kActieWidth);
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
    if (!currentIndex().isValid() && model()->rowCount() > 0)
        setCurrentIndex(model()->index(0, 0));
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
    if (current.column() != previous.column() || current.row() != previous.row()) {
        if (current.column() == CollectionTableModel::Actie && previous.column() != CollectionTableModel::Actie)
            delegate_->focused_button = 0;
    }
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
    setCurrentIndex(index);
    const int row = index.row();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("collection_context_menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int b = 0; b < 3; ++b) {
        QAction* action = menu->addAction(CollectionActionDelegate::button_text(b));
        connect(action, &QAction::triggered, this,
                [this, row, b] { Q_EMIT action_requested(row, static_cast<CollectionAction>(b)); });
    }
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : viewport()->mapToGlobal(visualRect(index).center());
    // popup(), not exec(): the event loop and the tests go on.
    menu->popup(at);
}

// ---- screen ----------------------------------------------------------------

CollectionScreen::CollectionScreen(FlonkerveldManagerApp& app, QWidget* parent) : QWidget(parent), app_(app)
{
    const Fonts& fonts = app_.fonts();
    setObjectName(QStringLiteral("collection_screen"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#collection_screen { background: %1; }").arg(COLOR_BG));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 10, 28, 20);
    layout->setSpacing(14);

    // Top bar: the search box stretches, "Nieuw item" to its right.
    auto* top = new QWidget(this);
    auto* top_layout = new QHBoxLayout(top);
    top_layout->setContentsMargins(0, 0, 0, 0);
    top_layout->setSpacing(12);
    search_var_ = make_entry(top, fonts.FONT_TEXT, 48);
    search_var_->setObjectName(QStringLiteral("search_var"));
    search_var_->setPlaceholderText(
        QStringLiteral("Zoeken op naam, merk, 12NC, serienummer, uitgiftejaar, status of opslag..."));
    search_var_->setAccessibleName(QStringLiteral("Zoeken"));
    search_var_->setClearButtonEnabled(false);
    search_var_->installEventFilter(this);
    // Escape in the search box clears it and shows the whole collection again.
    auto* clear_search = new QShortcut(QKeySequence::Cancel, search_var_);
    clear_search->setContext(Qt::WidgetShortcut);
    connect(clear_search, &QShortcut::activated, this, [this] {
        search_var_->clear();
        refresh_collection_list();
    });
    top_layout->addWidget(search_var_, 1);
    QPushButton* new_item = make_button(top, QStringLiteral("Nieuw item"), fonts.FONT_BUTTON, COLOR_GOLD, COLOR_NAVY);
    new_item->setObjectName(QStringLiteral("new_item_button"));
    new_item->setFixedHeight(48);
    FlonkerveldManagerApp* app_ptr = &app_;
    connect(new_item, &QPushButton::clicked, this, [app_ptr] { app_ptr->show_item_form(); });
    top_layout->addWidget(new_item);
    layout->addWidget(top);

    // The table panel fills the rest of the body; the table inside scrolls.
    QFrame* panel = make_named_card(this, QStringLiteral("list_frame"), COLOR_PANEL, 18);
    list_frame_ = panel;
    auto* panel_layout = new QVBoxLayout(panel);
    panel_layout->setContentsMargins(14, 12, 14, 12);
    stack_ = new QStackedWidget(panel);
    panel_layout->addWidget(stack_);

    empty_label_ = make_label(stack_, QStringLiteral("Geen items gevonden."), fonts.FONT_TEXT, COLOR_MUTED);
    empty_label_->setObjectName(QStringLiteral("collection_empty"));
    empty_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    empty_label_->setWordWrap(true);
    stack_->addWidget(empty_label_);

    model_ = new CollectionTableModel(this);
    model_->header_font = fonts.FONT_LABEL;
    model_->cell_font = fonts.FONT_TEXT;
    auto* delegate = new CollectionActionDelegate(fonts.FONT_BUTTON, this);
    view_ = new CollectionTableView(model_, delegate, stack_);
    view_->setObjectName(QStringLiteral("collection_table"));
    view_->setAccessibleName(QStringLiteral("Collectie"));
    view_->setFont(fonts.FONT_TEXT);
    view_->horizontalHeader()->setFont(fonts.FONT_LABEL);
    stack_->addWidget(view_);
    connect(view_, &CollectionTableView::action_requested, this, &CollectionScreen::run_action);
    layout->addWidget(panel, 1);

    setTabOrder(search_var_, new_item);
    setTabOrder(new_item, view_);

    refresh_collection_list();
}

bool CollectionScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Every key release in the search box, also of keys that change nothing.
    if (watched == search_var_ && event->type() == QEvent::KeyRelease)
        request_refresh();
    return QWidget::eventFilter(watched, event);
}

void CollectionScreen::request_refresh()
{
    if (refresh_pending_)
        return;
    refresh_pending_ = true;
    QMetaObject::invokeMethod(this, &CollectionScreen::run_pending_refresh, Qt::QueuedConnection);
}

void CollectionScreen::run_pending_refresh()
{
    if (!refresh_pending_)
        return;
    refresh_pending_ = false;
    // A screen that was taken out of the content area shows nothing any more.
    if (!parent())
        return;
    refresh_collection_list();
}

void CollectionScreen::refresh_collection_list()
{
    refresh_pending_ = false;
    ++refresh_count_;
    ItemList items;
    try {
        items = app_.db().search_item_list(search_var_->text());
    } catch (const DatabaseError& e) {
        empty_label_->setText(QStringLiteral("Zoeken is mislukt: %1").arg(e.text()));
        empty_label_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(COLOR_DANGER));
        stack_->setCurrentWidget(empty_label_);
        return;
    }
    const bool none = items.empty();
    model_->set_items(std::move(items));
    if (none) {
        empty_label_->setText(QStringLiteral("Geen items gevonden."));
        empty_label_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(COLOR_MUTED));
        stack_->setCurrentWidget(empty_label_);
    } else {
        stack_->setCurrentWidget(view_);
    }
}

void CollectionScreen::run_action(int row, CollectionAction action)
{
    const qint64 id = model_->id_at(row);
    if (id < 0)
        return;
    switch (action) {
    case CollectionAction::Details:
        app_.show_item_detail(id);
        break;
    case CollectionAction::Bewerk:
        app_.show_item_form(id);
        break;
    case CollectionAction::Verwijder:
        app_.delete_item_confirm(id);
        break;
    }
}

// ---- operations of the main window -------------------------------------------

void FlonkerveldManagerApp::show_collection()
{
    clear_content();
    header(QStringLiteral("Collectie"), QStringLiteral("Zoek, bekijk en beheer alle items"));
    set_body(new CollectionScreen(*this));
}

void FlonkerveldManagerApp::refresh_collection_list()
{
    if (auto* screen = qobject_cast<CollectionScreen*>(body()))
        screen->refresh_collection_list();
}

void FlonkerveldManagerApp::delete_item_confirm(qint64 item_id)
{
    const QString title = QStringLiteral("Verwijderen");
    try {
        const OptionalRow item = db().get_item(item_id);
        if (!item)
            return;
        const QString naam = row_text(*item, QStringLiteral("naam"));
        if (!dialogs().question(this, title, QStringLiteral("Weet je zeker dat je '%1' wilt verwijderen?").arg(naam),
                                Dialogs::Answer::No))
            return;
        db().delete_item(item_id);
    } catch (const DatabaseError& e) {
        // Nothing was deleted: the delete runs as one transaction.
        dialogs().error(this, title, QStringLiteral("Het item kon niet worden verwijderd.\n\nReden: %1").arg(e.text()));
        return;
    }
    show_dashboard();
}

}  // namespace fvm
