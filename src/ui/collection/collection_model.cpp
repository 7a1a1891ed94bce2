/*
 * Turns a row and a column into the value the view asks for, by way of the window of rows that
 * holds the row; the texts themselves are not stored here. One static table links a column number
 * to its list field, heading and optional flag, and display, headings and sorting all go through
 * it. set_query gives the base class a new source, and the shown and pending sources are read back
 * from there. Photos come later than the rows: data() asks for one and notes the row, and
 * thumbnail_ready then repaints the rows that still have that path.
 */
#include "ui/collection/collection_model.h"

#include <memory>

#include <QColor>
#include <QImage>

#include "core/media/thumbnail_cache.h"
#include "core/money.h"
#include "core/store/database.h"
#include "core/store/items/item_fields.h"
#include "core/store/list/item_list_source.h"
#include "ui/theme.h"

namespace fvm {

namespace {

const QString kDash = QStringLiteral("-");

QString dash_if_empty(const QString& text)
{
    return text.isEmpty() ? kDash : text;
}

struct ColumnInfo {
    QString header;
    std::optional<ListField> field;
    bool optional = false;
};

// The list's columns in the item table's order, then the row's buttons.
const std::vector<ColumnInfo>& columns()
{
    // Built at the first call and shared after that. A column number is used directly as the
    // position in this list, so list_fields() has to keep the order of the Column enum. The assert
    // compares the number of columns, not their order.
    static const std::vector<ColumnInfo> list = [] {
        std::vector<ColumnInfo> made;
        for (const ItemField* field : list_fields())
            made.push_back({field->list_header, field->list_field, field->list_optional});
        // Without a field the column counts as not sortable, and display() gives it no text.
        made.push_back({QStringLiteral("Actie"), std::nullopt, false});
        Q_ASSERT(made.size() == size_t(CollectionTableModel::ColumnCount));
        return made;
    }();
    return list;
}

}  // namespace

std::optional<ListField> CollectionTableModel::field(int column)
{
    // A column outside the range gives no value rather than an error. The screen leans on that: a
    // kept sort column of -1 means the list has no order of its own.
    return column >= 0 && column < ColumnCount ? columns()[size_t(column)].field : std::nullopt;
}

bool CollectionTableModel::is_optional(int column)
{
    return column >= 0 && column < ColumnCount && columns()[size_t(column)].optional;
}

QString CollectionTableModel::header_text(int column)
{
    return column >= 0 && column < ColumnCount ? columns()[size_t(column)].header : QString();
}

CollectionTableModel::CollectionTableModel(ThumbnailCache* thumbnails, QObject* parent)
    : WindowedListModel(parent), thumbnails_(thumbnails)
{
    if (thumbnails_)
        connect(thumbnails_, &ThumbnailCache::thumbnail_ready, this, &CollectionTableModel::thumbnail_ready);
}

void CollectionTableModel::set_query(const Database& db, const ListQuery& query)
{
    // Rows of another file are never shown with this one's.
    if (db_ != &db)
        stop_reading();
    db_ = &db;
    // The query travels inside the source, so query() and sorting() read it from the shown or the
    // pending list and can't get out of step with the rows.
    show_list(std::make_unique<ItemListSource>(db, query));
}

const ListQuery& CollectionTableModel::query() const
{
    static const ListQuery none;
    // The cast holds because set_query hands show_list nothing but an ItemListSource. Before the
    // first list there is no source, and the static empty query keeps the returned reference
    // valid.
    const auto* shown = static_cast<const ItemListSource*>(shown_source());
    return shown ? shown->query() : none;
}

bool CollectionTableModel::sorting() const
{
    const auto* pending = static_cast<const ItemListSource*>(pending_source());
    // A pending list in the same order, such as one for another search text, doesn't count as
    // sorting.
    return pending && pending->query().sort != query().sort;
}

void CollectionTableModel::window_read(const ListRows& read) const
{
    // Said only for the amounts, which are never cut off; texts are shortened.
    const auto& rows = static_cast<const ItemList&>(read);
    bool wider = false;
    // The widest value of the new window is held against the widest one known. An extent of 9
    // after one of 7 asks for more room, another 7 doesn't. When either side has no widest row
    // there is nothing to compare, and no signal follows.
    for (const ListField field : {ListField::Aankoopprijs, ListField::Verzekeringswaarde}) {
        const int widest = rows.widest_row(field);
        const int before = widest_row(field);
        if (widest >= 0 && before >= 0 && rows.extent(size_t(widest), field) > extent_at(before, field))
            wider = true;
    }
    // A window can be read in the middle of a data() call, while the view is painting. The queued
    // call lets that finish before a listener changes the column widths.
    if (wider)
        QMetaObject::invokeMethod(const_cast<CollectionTableModel*>(this), &CollectionTableModel::wider_value_read,
                                  Qt::QueuedConnection);
}

const ItemList* CollectionTableModel::window_of(int row, size_t& at) const
{
    return static_cast<const ItemList*>(rows_at(row, at));
}

size_t CollectionTableModel::extent_at(int row, ListField field) const
{
    size_t at = 0;
    const auto* rows = static_cast<const ItemList*>(kept_rows_at(row, at));
    return rows ? rows->extent(at, field) : 0;
}

int CollectionTableModel::widest_row(ListField field) const
{
    int widest = -1;
    size_t most = 0;
    // A window counts its rows from 0, so its first row is added: row 13 of a window that starts
    // at 200 is row 213 of the list. At equal extents the row found first stays.
    for_each_window([&](int first, const ListRows& read) {
        const auto& rows = static_cast<const ItemList&>(read);
        const int row = rows.widest_row(field);
        if (row < 0)
            return;
        const size_t extent = rows.extent(size_t(row), field);
        if (widest < 0 || extent > most) {
            most = extent;
            widest = first + row;
        }
    });
    return widest < rowCount() ? widest : -1;
}

int CollectionTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CollectionTableModel::display(int row, int column) const
{
    const std::optional<ListField> f = field(column);
    size_t at = 0;
    // The buttons and the photo have no text, so no window is read for them. A read that fails
    // also ends in an empty value.
    const ItemList* rows = f && column != Foto ? window_of(row, at) : nullptr;
    if (!rows)
        return {};
    if (is_amount_field(*f))
        return plain_amount(rows->amount(at, *f));
    const QString text = rows->text(at, *f);
    // An empty name stays empty; the other text columns show a dash.
    return column == Naam ? text : dash_if_empty(text);
}

QVariant CollectionTableModel::thumbnail(int row) const
{
    size_t at = 0;
    const ItemList* rows = window_of(row, at);
    const QString path = rows ? rows->text(at, ListField::Hoofdfoto) : QString();
    if (path.isEmpty() || !thumbnails_)
        return {};
    const Thumbnail t = thumbnails_->request(path, QSize(ThumbnailSize, ThumbnailSize));
    if (t.state == Thumbnail::State::Ready)
        return t.image;
    // The view asks again at every repaint, so a row is noted once per path. A photo in any other
    // state than ready or pending shows nothing and isn't waited for.
    if (t.state == Thumbnail::State::Pending) {
        QList<int>& waiting = waiting_rows_[path];
        if (!waiting.contains(row))
            waiting << row;
    }
    return {};
}

void CollectionTableModel::thumbnail_ready(const QString& path, const QSize& box)
{
    // A picture made in another size leaves the waiting rows alone, as theirs is still to come.
    if (box != QSize(ThumbnailSize, ThumbnailSize))
        return;
    // Taking the entry out means the rows are told once; a row that asks again later is noted
    // again.
    const QList<int> rows = waiting_rows_.take(path);
    const std::string wanted = path.toStdString();
    for (const int row : rows) {
        size_t at = 0;
        const ItemList* window = window_of(row, at);
        // The row is repainted only if it still has this path. The stored UTF-8 is compared, which
        // saves forming a QString for each waiting row.
        if (window && window->utf8(at, ListField::Hoofdfoto) == wanted) {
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
        if (column == Foto) {
            size_t at = 0;
            const ItemList* rows = window_of(row, at);
            // Looks at the path only, so a screen reader's question doesn't start the making of a
            // thumbnail.
            return !rows || rows->utf8(at, ListField::Hoofdfoto).empty() ? QString() : QStringLiteral("Foto");
        }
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
    return column_heading(header_text(section), role, header_font);
}

Qt::ItemFlags CollectionTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace fvm
