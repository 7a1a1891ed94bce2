#include "ui/collection/collection_model.h"

#include <utility>
#include <vector>

#include <QColor>
#include <QImage>

#include "core/media/thumbnail_cache.h"
#include "core/money.h"
#include "core/store/database.h"
#include "core/store/item_fields.h"
#include "ui/theme.h"

namespace fvm {

namespace {

const QString kDash = QStringLiteral("-");

// Windows kept at most: a few screens' worth around where the user scrolled.
constexpr size_t kKeptWindows = 64;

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
    static const std::vector<ColumnInfo> list = [] {
        std::vector<ColumnInfo> made;
        for (const ItemField* field : list_fields())
            made.push_back({field->list_header, field->list_field, field->list_optional});
        made.push_back({QStringLiteral("Actie"), std::nullopt, false});
        Q_ASSERT(made.size() == size_t(CollectionTableModel::ColumnCount));
        return made;
    }();
    return list;
}

}  // namespace

std::optional<ListField> CollectionTableModel::field(int column)
{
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
    : QAbstractTableModel(parent), thumbnails_(thumbnails), reader_(new ListIdReader(this))
{
    if (thumbnails_)
        connect(thumbnails_, &ThumbnailCache::thumbnail_ready, this, &CollectionTableModel::thumbnail_ready);
    connect(reader_, &ListIdReader::ids_read, this, &CollectionTableModel::ids_read);
}

void CollectionTableModel::set_query(const Database& db, const ListQuery& query)
{
    reader_->stop();
    pending_sort_.reset();
    if (query.sort && db_ == &db && rows_ > 0 && db.collection_totals().items >= background_from_) {
        ++ticket_;
        pending_sort_ = query;
        reader_->start(db.db_path(), db.list_ids_statement(query), ticket_);
        return;
    }
    ItemList first = db.list_window(query, 0, window_size_);
    const bool whole = first.size() < size_t(window_size_);
    const std::optional<qint64> count = whole ? qint64(first.size()) : db.quick_count_list_items(query);
    beginResetModel();
    ++ticket_;
    db_ = &db;
    query_ = query;
    ids_.reset();
    windows_.clear();
    window_order_.clear();
    waiting_rows_.clear();
    count_ = count;
    rows_ = int(count_.value_or(qint64(first.size())));
    keep_window(0, std::move(first));
    endResetModel();
    // The old rows are freed above, after the view has let go of them.
    if (!whole) {
        try {
            read_ids(db.collection_totals().items >= background_from_);
        } catch (const DatabaseError&) {
            // The rows come window by window, as the view scrolls down.
        }
    }
    if (count_)
        Q_EMIT count_known();
}

void CollectionTableModel::read_ids(bool in_background)
{
    if (in_background) {
        reader_->start(db_->db_path(), db_->list_ids_statement(query_), ticket_);
        return;
    }
    take_ids(std::make_shared<const std::vector<qint64>>(db_->list_ids(query_)));
}

void CollectionTableModel::ids_read(quint64 ticket, const ListIdReader::Ids& ids)
{
    if (ticket != ticket_ || !db_)
        return;
    if (pending_sort_) {
        show_sorted(ids);
        return;
    }
    if (ids) {
        take_ids(ids);
        return;
    }
    // The reader failed (a damaged index, a file it couldn't open): the
    // program's own connection reads them, with every fallback it has.
    try {
        read_ids(false);
    } catch (const DatabaseError&) {
        // The view keeps the rows it has and fetches more as it scrolls.
    }
}

void CollectionTableModel::show_sorted(const ListIdReader::Ids& ids)
{
    const ListQuery query = *std::exchange(pending_sort_, std::nullopt);
    if (!ids) {
        // The reader failed: the program's own connection sorts, with every fallback it has.
        try {
            set_query(*db_, query);
        } catch (const DatabaseError&) {
            // The rows stay as they were shown.
        }
        return;
    }
    beginResetModel();
    query_ = query;
    ids_ = ids;
    windows_.clear();
    window_order_.clear();
    waiting_rows_.clear();
    count_ = qint64(ids_->size());
    rows_ = int(ids_->size());
    endResetModel();
    Q_EMIT count_known();
}

void CollectionTableModel::take_ids(ListIdReader::Ids ids)
{
    ids_ = std::move(ids);
    const int total = int(ids_->size());
    const std::optional<qint64> before = count_;
    count_ = total;
    if (total > rows_) {
        beginInsertRows(QModelIndex(), rows_, total - 1);
        rows_ = total;
        endInsertRows();
    } else if (total < rows_) {
        // Pieces went since the first window was read (another program).
        beginRemoveRows(QModelIndex(), total, rows_ - 1);
        rows_ = total;
        endRemoveRows();
    }
    if (before != count_)
        Q_EMIT count_known();
}

void CollectionTableModel::stop_reading()
{
    // A sort still being read is left to the refresh that follows the write.
    reader_->stop();
    pending_sort_.reset();
}

ItemList CollectionTableModel::read_window(int window) const
{
    const qint64 first = qint64(window) * window_size_;
    if (ids_) {
        const size_t from = std::min(size_t(first), ids_->size());
        return db_->list_rows(ids_->data() + from, std::min(size_t(window_size_), ids_->size() - from));
    }
    return db_->list_window(query_, first, window_size_);
}

void CollectionTableModel::keep_window(int window, ItemList rows) const
{
    // Said only for the amounts, which are never cut off; texts are shortened.
    bool wider = false;
    for (const ListField field : {ListField::Aankoopprijs, ListField::Verzekeringswaarde}) {
        const int widest = rows.widest_row(field);
        const int before = widest_row(field);
        if (widest >= 0 && before >= 0 && rows.extent(size_t(widest), field) > extent_at(before, field))
            wider = true;
    }
    windows_[window] = std::move(rows);
    if (wider)
        QMetaObject::invokeMethod(const_cast<CollectionTableModel*>(this), &CollectionTableModel::wider_value_read,
                                  Qt::QueuedConnection);
    window_order_.push_back(window);
    while (window_order_.size() > kKeptWindows) {
        windows_.erase(window_order_.front());
        window_order_.pop_front();
    }
}

const ItemList* CollectionTableModel::window_of(int row, size_t& at) const
{
    if (row < 0 || row >= rows_ || !db_)
        return nullptr;
    const int window = row / window_size_;
    at = size_t(row % window_size_);
    auto it = windows_.find(window);
    if (it == windows_.end()) {
        try {
            keep_window(window, read_window(window));
        } catch (const DatabaseError&) {
            return nullptr;
        }
        it = windows_.find(window);
    }
    return at < it->second.size() ? &it->second : nullptr;
}

bool CollectionTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && db_ && !count_;
}

void CollectionTableModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const int window = rows_ / window_size_;
    ItemList rows;
    try {
        rows = db_->list_window(query_, qint64(window) * window_size_, window_size_);
    } catch (const DatabaseError&) {
        return;
    }
    const int added = int(rows.size()) - rows_ % window_size_;
    const bool last = rows.size() < size_t(window_size_);
    keep_window(window, std::move(rows));
    if (added > 0) {
        beginInsertRows(QModelIndex(), rows_, rows_ + added - 1);
        rows_ += added;
        endInsertRows();
    }
    if (last && !count_) {
        reader_->stop();
        ++ticket_;
        count_ = rows_;
        Q_EMIT count_known();
    }
}

qint64 CollectionTableModel::id_at(int row) const
{
    if (ids_ && row >= 0 && row < rows_ && size_t(row) < ids_->size())
        return (*ids_)[size_t(row)];
    size_t at = 0;
    const ItemList* rows = window_of(row, at);
    return rows ? rows->id(at) : -1;
}

std::vector<qint64> CollectionTableModel::all_ids() const
{
    if (!db_)
        return {};
    if (ids_)
        return *ids_;
    return db_->list_ids(query_);
}

std::vector<qint64> CollectionTableModel::ids_of_rows(const QList<int>& rows) const
{
    std::vector<qint64> ids;
    if (rows.isEmpty() || !db_)
        return ids;
    // Every row: the whole list as the query gives it, read rows or not.
    const bool all_rows = rows.size() == rows_ && (!count_ || *count_ == rows_);
    if (all_rows && !count_)
        return db_->list_ids(query_);
    ids.reserve(size_t(rows.size()));
    // A few rows while the ids are being read: those of their windows.
    if (!ids_ && !all_rows && rows.size() <= 8 * window_size_) {
        for (const int row : rows)
            if (const qint64 id = id_at(row); id >= 0)
                ids.push_back(id);
        return ids;
    }
    const ListIdReader::Ids known = ids_ ? ids_ : std::make_shared<const std::vector<qint64>>(all_ids());
    for (const int row : rows)
        if (row >= 0 && size_t(row) < known->size())
            ids.push_back((*known)[size_t(row)]);
    return ids;
}

size_t CollectionTableModel::extent_at(int row, ListField field) const
{
    const auto it = windows_.find(row / window_size_);
    const size_t at = size_t(row % window_size_);
    return it != windows_.end() && at < it->second.size() ? it->second.extent(at, field) : 0;
}

int CollectionTableModel::widest_row(ListField field) const
{
    int widest = -1;
    size_t most = 0;
    for (const auto& [window, rows] : windows_) {
        const int row = rows.widest_row(field);
        if (row < 0)
            continue;
        const size_t extent = rows.extent(size_t(row), field);
        if (widest < 0 || extent > most) {
            most = extent;
            widest = window * window_size_ + row;
        }
    }
    return widest < rows_ ? widest : -1;
}

int CollectionTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int CollectionTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CollectionTableModel::display(int row, int column) const
{
    const std::optional<ListField> f = field(column);
    size_t at = 0;
    const ItemList* rows = f && column != Foto ? window_of(row, at) : nullptr;
    if (!rows)
        return {};
    if (is_amount_field(*f))
        return plain_amount(rows->amount(at, *f));
    const QString text = rows->text(at, *f);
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
    if (t.state == Thumbnail::State::Pending) {
        QList<int>& waiting = waiting_rows_[path];
        if (!waiting.contains(row))
            waiting << row;
    }
    return {};
}

void CollectionTableModel::thumbnail_ready(const QString& path, const QSize& box)
{
    if (box != QSize(ThumbnailSize, ThumbnailSize))
        return;
    const QList<int> rows = waiting_rows_.take(path);
    const std::string wanted = path.toStdString();
    for (const int row : rows) {
        size_t at = 0;
        const ItemList* window = window_of(row, at);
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
