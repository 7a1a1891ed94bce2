#include "ui/collection/collection_table.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>

#include "core/media/thumbnail_cache.h"
#include "core/money.h"
#include "ui/collection/collection_view_state.h"
#include "ui/theme.h"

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
constexpr int kStripWidth = 75 + 75 + 80 + 2 * kButtonSpacing;
constexpr int kActieWidth = kStripWidth + 2 * kCellPadding;
constexpr int kFotoWidth = CollectionTableModel::ThumbnailSize + 2 * kCellPadding;
// The name's room when the other columns are narrowed, and the least it keeps.
constexpr int kNaamRoom = 160;
constexpr int kNaamLeast = 100;
// A text column starts at most this wide, however long its longest value.
constexpr int kTextColumnCap = 180;
constexpr int kArtikelnummerCap = 220;

struct ColumnInfo {
    const char* header;
    std::optional<ListField> field;
    bool optional;
};

const ColumnInfo kColumns[CollectionTableModel::ColumnCount] = {
    {"Foto", ListField::Hoofdfoto, true},
    {"Naam", ListField::Naam, false},
    {"Merk", ListField::Merk, false},
    {"12NC", ListField::Artikelnummer, false},
    {"Status", ListField::Status, false},
    {"Categorie", ListField::Categorie, true},
    {"Serie", ListField::Serie, true},
    {"Opslaglocatie", ListField::Opslaglocatie, true},
    {"Baknummer", ListField::Baknummer, true},
    {"Doosnummer", ListField::Doosnummer, true},
    {"Uitgiftejaar", ListField::Uitgiftejaar, true},
    {"Aankoop", ListField::Aankoopprijs, false},
    {"Verzekering", ListField::Verzekeringswaarde, false},
    {"Actie", std::nullopt, false},
};

bool is_amount_column(int column)
{
    return column == CollectionTableModel::Aankoop || column == CollectionTableModel::Verzekering;
}

}  // namespace

// ---- model ---------------------------------------------------------------

std::optional<ListField> CollectionTableModel::field(int column)
{
    return column >= 0 && column < ColumnCount ? kColumns[column].field : std::nullopt;
}

bool CollectionTableModel::is_optional(int column)
{
    return column >= 0 && column < ColumnCount && kColumns[column].optional;
}

QString CollectionTableModel::header_text(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromUtf8(kColumns[column].header) : QString();
}

CollectionTableModel::CollectionTableModel(ThumbnailCache* thumbnails, QObject* parent)
    : QAbstractTableModel(parent), thumbnails_(thumbnails)
{
    if (thumbnails_)
        connect(thumbnails_, &ThumbnailCache::thumbnail_ready, this, &CollectionTableModel::thumbnail_ready);
}

void CollectionTableModel::set_items(ItemList items)
{
    beginResetModel();
    std::swap(items_, items);
    waiting_rows_.clear();
    endResetModel();
    // The old rows are freed here, after the view has let go of them.
}

void CollectionTableModel::sort_items(const ListSort& sort)
{
    beginResetModel();
    items_.sort(sort);
    waiting_rows_.clear();
    endResetModel();
}

qint64 CollectionTableModel::id_at(int row) const
{
    if (row < 0 || row >= static_cast<int>(items_.size()))
        return -1;
    return items_.id(static_cast<size_t>(row));
}

int CollectionTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

int CollectionTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CollectionTableModel::display(int row, int column) const
{
    const std::optional<ListField> f = field(column);
    if (!f || column == Foto)
        return {};
    const auto r = static_cast<size_t>(row);
    if (is_amount_field(*f))
        return plain_amount(items_.amount(r, *f));
    const QString text = items_.text(r, *f);
    return column == Naam ? text : dash_if_empty(text);
}

QVariant CollectionTableModel::thumbnail(int row) const
{
    const QString path = items_.text(static_cast<size_t>(row), ListField::Hoofdfoto);
    if (path.isEmpty() || !thumbnails_)
        return {};
    const Thumbnail t = thumbnails_->request(path, QSize(ThumbnailSize, ThumbnailSize));
    if (t.state == Thumbnail::State::Ready)
        return t.image;
    if (t.state == Thumbnail::State::Pending) {
        QList<int>& rows = waiting_rows_[path];
        if (!rows.contains(row))
            rows << row;
    }
    return {};
}

void CollectionTableModel::thumbnail_ready(const QString& path, const QSize& box)
{
    if (box != QSize(ThumbnailSize, ThumbnailSize))
        return;
    const QList<int> rows = waiting_rows_.take(path);
    for (const int row : rows) {
        if (row < rowCount() && items_.utf8(static_cast<size_t>(row), ListField::Hoofdfoto) == path.toStdString()) {
            const QModelIndex cell = index(row, Foto);
            Q_EMIT dataChanged(cell, cell, {Qt::DecorationRole});
        }
    }
}

QVariant CollectionTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return display(row, column);
    case Qt::DecorationRole:
        return column == Foto ? thumbnail(row) : QVariant();
    case Qt::AccessibleTextRole:
        if (column == Actie)
            return QStringLiteral("Details, Bewerk, Verwijder");
        if (column == Foto)
            return items_.utf8(static_cast<size_t>(row), ListField::Hoofdfoto).empty() ? QString()
                                                                                      : QStringLiteral("Foto");
        return display(row, column);
    case IdRole:
        return id_at(row);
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
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return header_text(section);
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

CollectionActionDelegate::CollectionActionDelegate(const QFont& cell_font, const QFont& button_font, QObject* parent)
    : QStyledItemDelegate(parent), cell_font_(cell_font), cell_metrics_(cell_font), button_font_(button_font)
{
    laid_out_texts_.setMaxCost(4000);
}

namespace {

// The buttons side by side, from the strip's top-left corner.
std::array<QRect, 3> strip_rects()
{
    std::array<QRect, 3> rects;
    int left = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
        rects[i] = QRect(left, 0, kButtonWidths[i], kButtonHeight);
        left += kButtonWidths[i] + kButtonSpacing;
    }
    return rects;
}

}  // namespace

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
    const QStaticText* laid_out = static_text(text);
    if (laid_out->size().width() > text_rect.width())
        laid_out = static_text(cell_metrics_.elidedText(text, Qt::ElideRight, text_rect.width()));
    painter->setFont(cell_font_);
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : QColor(COLOR_TEXT));
    const qreal top = text_rect.top() + (text_rect.height() - laid_out->size().height()) / 2.0;
    painter->drawStaticText(QPointF(text_rect.left(), top), *laid_out);
}

const QStaticText* CollectionActionDelegate::static_text(const QString& text) const
{
    // Laying a text out costs more than drawing it, and the same texts come
    // back with every keystroke and scroll step.
    if (QStaticText* kept = laid_out_texts_.object(text))
        return kept;
    auto* prepared = new QStaticText(text);
    prepared->setTextFormat(Qt::PlainText);
    prepared->setPerformanceHint(QStaticText::AggressiveCaching);
    prepared->prepare(QTransform(), cell_font_);
    laid_out_texts_.insert(text, prepared);
    return prepared;
}

void CollectionActionDelegate::paint_buttons(QPainter* painter, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.highlight());
    const int hover = index.row() == hover_row_ ? hover_button_ : -1;
    const int focus = show_focus && index.row() == focus_row ? focused_button : -1;
    painter->drawPixmap(button_rects(option.rect)[0].topLeft(),
                        buttons_picture(painter->device()->devicePixelRatioF(), hover, focus));
}

const QPixmap& CollectionActionDelegate::buttons_picture(qreal ratio, int hover, int focus) const
{
    const QString key = QStringLiteral("%1/%2/%3").arg(ratio).arg(hover).arg(focus);
    auto it = button_pictures_.constFind(key);
    if (it != button_pictures_.constEnd())
        return *it;
    QPixmap picture(QSize(kStripWidth, kButtonHeight) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setFont(button_font_);
    const auto rects = strip_rects();
    for (int i = 0; i < 3; ++i) {
        const QRectF r = QRectF(rects[static_cast<size_t>(i)]).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool hovered = i == hover;
        const bool danger = i == 2;
        QColor fill = danger ? QColor(hovered ? COLOR_DANGER_HOVER : COLOR_DANGER)
                             : QColor(hovered ? QStringLiteral("#DCE6F1") : QStringLiteral("#E8EEF5"));
        QPainterPath path;
        path.addRoundedRect(r, 8, 8);
        p.fillPath(path, fill);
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
        return QSize(kActieWidth, kRowHeight);
    if (index.column() == CollectionTableModel::Foto)
        return QSize(kFotoWidth, kRowHeight);
    // The room paint_text needs to draw the text whole.
    Q_UNUSED(option);
    const int text = cell_metrics_.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    return QSize(text + 2 * kCellPadding + 1, kRowHeight);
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
    verticalHeader()->setDefaultSectionSize(kRowHeight);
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
    const int row = f ? model_->items().widest_row(*f) : -1;
    if (row < 0)
        return 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return delegate_->sizeHint(option, model_->index(row, column)).width();
}

int CollectionTableView::planned_width(int column)
{
    if (column == CollectionTableModel::Actie)
        return kActieWidth;
    if (column == CollectionTableModel::Foto)
        return std::max(kFotoWidth, minimum_width(column));
    const int minimum = minimum_width(column);
    // Widths that follow the rows only grow while the screen lives, so that
    // columns stand still while the user types.
    int& content = content_widths_[column];
    content = std::max(content, content_width(column));
    const int dragged = state_.column_widths.value(column, 0);
    if (is_amount_column(column))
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
                           is_amount_column(c) || state_.column_widths.contains(c);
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
    if (is_amount_column(column))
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
