#include "ui/collection/collection_model.h"

#include <algorithm>
#include <unordered_map>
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

// Counts the model as telling a change while it lives.
class Telling {
public:
    explicit Telling(int& depth) : depth_(depth) { ++depth_; }
    ~Telling() { --depth_; }
    Telling(const Telling&) = delete;
    Telling& operator=(const Telling&) = delete;

private:
    int& depth_;
};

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
    : QAbstractTableModel(parent), thumbnails_(thumbnails), reader_(new ListReader(this))
{
    if (thumbnails_)
        connect(thumbnails_, &ThumbnailCache::thumbnail_ready, this, &CollectionTableModel::thumbnail_ready);
    connect(reader_, &ListReader::rows_found, this, &CollectionTableModel::rows_found);
    connect(reader_, &ListReader::list_read, this, &CollectionTableModel::list_read);
    connect(reader_, &ListReader::read_failed, this, &CollectionTableModel::read_failed_in_background);
}

namespace {

// The whole collection in the order of names: its first window is one walk
// of an index, its count is kept.
bool whole_collection(const ListQuery& query)
{
    return !query.sort && Database::search_pattern(query.search) == QLatin1String("%%") &&
           std::none_of(query.filters.begin(), query.filters.end(), [](const auto& f) { return f.has_value(); });
}

}  // namespace

void CollectionTableModel::set_query(const Database& db, const ListQuery& query)
{
    if (db_ != &db) {
        // Rows of another file are never shown with this one's.
        reader_->stop();
        pending_.reset();
        reading_ = false;
    }
    db_ = &db;
    const bool large = db.collection_totals().items >= background_from_;
    if (large && !whole_collection(query)) {
        read_in_background(query);
        return;
    }
    reader_->stop();
    pending_.reset();
    reading_ = false;
    show_now(db, query);
}

void CollectionTableModel::read_in_background(const ListQuery& query)
{
    ++ticket_;
    pending_ = query;
    reading_ = true;
    ListReader::Job job;
    job.db_path = db_->db_path();
    job.plan = db_->list_plan(query);
    job.window = window_size_;
    reader_->start(std::move(job), ticket_);
}

void CollectionTableModel::show_now(const Database& db, const ListQuery& query)
{
    ItemList first = db.list_window(query, 0, window_size_);
    const bool whole = first.size() < size_t(window_size_);
    const std::optional<qint64> count = whole ? qint64(first.size()) : db.quick_count_list_items(query);
    const bool large = db.collection_totals().items >= background_from_;
    // A small collection's ids are read at once; the whole collection's of a
    // large one on the reader thread.
    std::vector<qint64> ids;
    if (!whole && !large)
        ids = db.list_ids(query);
    const Telling telling(telling_);
    beginResetModel();
    ++ticket_;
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
    if (!whole && !large) {
        take_ids(std::make_shared<const std::vector<qint64>>(std::move(ids)));
    } else if (!whole) {
        reading_ = true;
        ListReader::Job job;
        job.db_path = db.db_path();
        job.plan = db.list_plan(query);
        job.window = window_size_;
        job.rows_wanted = false;
        reader_->start(std::move(job), ticket_);
    }
    if (count_)
        Q_EMIT count_known();
}

void CollectionTableModel::rows_found(quint64 ticket, ItemList rows, bool)
{
    if (ticket != ticket_ || !db_)
        return;
    if (pending_)
        show_pending(std::move(rows));
    else
        show_top(std::move(rows));
}

void CollectionTableModel::show_pending(ItemList first)
{
    const Telling telling(telling_);
    beginResetModel();
    query_ = *std::exchange(pending_, std::nullopt);
    ids_.reset();
    windows_.clear();
    window_order_.clear();
    waiting_rows_.clear();
    count_.reset();
    rows_ = int(first.size());
    keep_window(0, std::move(first));
    endResetModel();
    Q_EMIT rows_shown();
}

void CollectionTableModel::show_top(ItemList rows)
{
    // A scan found more of the top, or rows that come before those shown:
    // the top only ever grows, up to a window.
    const int before = rows_;
    const int now = std::max(before, int(rows.size()));
    windows_.erase(0);
    std::erase(window_order_, 0);
    keep_window(0, std::move(rows));
    const Telling telling(telling_);
    if (now > before) {
        beginInsertRows(QModelIndex(), before, now - 1);
        rows_ = now;
        endInsertRows();
    }
    if (before > 0)
        Q_EMIT dataChanged(index(0, 0), index(before - 1, ColumnCount - 1));
}

void CollectionTableModel::list_read(quint64 ticket, const ListReader::Ids& ids, ItemList first_window)
{
    if (ticket != ticket_ || !db_)
        return;
    reading_ = false;
    if (pending_) {
        show_pending(std::move(first_window));
        take_ids(ids);
        return;
    }
    if (!first_window.empty())
        show_top(std::move(first_window));
    take_ids(ids);
}

void CollectionTableModel::read_failed_in_background(quint64 ticket, bool through_index)
{
    if (ticket != ticket_ || !db_)
        return;
    if (through_index) {
        // A damaged index: the same read without it.
        db_->search_index_failed();
        read_in_background(pending_.value_or(query_));
        return;
    }
    // The reader couldn't read the file: the program's own connection does,
    // with every fallback it has.
    const ListQuery query = pending_.value_or(query_);
    pending_.reset();
    reading_ = false;
    try {
        show_now(*db_, query);
    } catch (const DatabaseError& e) {
        Q_EMIT read_failed(e.text());
        return;
    }
    Q_EMIT rows_shown();
}

void CollectionTableModel::take_ids(ListReader::Ids ids)
{
    ids_ = std::move(ids);
    const int total = int(ids_->size());
    const std::optional<qint64> before = count_;
    count_ = total;
    const Telling telling(telling_);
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
    Q_EMIT all_rows_known();
}

void CollectionTableModel::stop_reading()
{
    // A query not shown yet is left to the refresh that follows the write.
    reader_->stop();
    pending_.reset();
    reading_ = false;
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
    // While the reader reads the list, its ids come with the rest.
    return !parent.isValid() && db_ && !count_ && !reading_ && telling_ == 0;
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
    const Telling telling(telling_);
    if (added > 0) {
        beginInsertRows(QModelIndex(), rows_, rows_ + added - 1);
        rows_ += added;
        endInsertRows();
    }
    if (last && !count_) {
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
    const ListReader::Ids known = ids_ ? ids_ : std::make_shared<const std::vector<qint64>>(all_ids());
    for (const int row : rows)
        if (row >= 0 && size_t(row) < known->size())
            ids.push_back((*known)[size_t(row)]);
    return ids;
}

std::vector<int> CollectionTableModel::rows_of(const std::vector<qint64>& ids) const
{
    std::vector<int> rows(ids.size(), -1);
    if (ids.empty())
        return rows;
    if (ids_ && ids.size() <= 16) {
        // A few pieces in a long list: a scan of the ids each, no table of them.
        const auto end = ids_->begin() + std::min(ids_->size(), size_t(rows_));
        for (size_t i = 0; i < ids.size(); ++i)
            if (const auto it = std::find(ids_->begin(), end, ids[i]); it != end)
                rows[i] = int(it - ids_->begin());
        return rows;
    }
    std::unordered_map<qint64, int> at;
    at.reserve(size_t(rows_));
    if (ids_) {
        for (size_t r = 0; r < ids_->size() && r < size_t(rows_); ++r)
            at.emplace((*ids_)[r], int(r));
    } else {
        for (const auto& [window, items] : windows_)
            for (size_t r = 0; r < items.size(); ++r)
                at.emplace(items.id(r), window * window_size_ + int(r));
    }
    for (size_t i = 0; i < ids.size(); ++i)
        if (const auto it = at.find(ids[i]); it != at.end() && it->second < rows_)
            rows[i] = it->second;
    return rows;
}

bool CollectionTableModel::windows_cover_all() const
{
    size_t read = 0;
    for (const auto& [window, items] : windows_)
        read += items.size();
    return read >= size_t(rows_);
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
