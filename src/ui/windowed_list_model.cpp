/*
 * Shows a list window by window, read at once or on a reader thread, and keeps a limited number of
 * windows in memory. show_list picks the path: show_now reads first and then resets the model,
 * while read_in_background parks the source in pending_ until rows_found or list_read swaps it in.
 * Both raise ticket_, and reader signals that carry another ticket are dropped. take_ids settles
 * the exact row count, after which read_window reads by id instead of by position. While the count
 * is unknown and no read is running, fetchMore extends the list a window at a time.
 */
#include "ui/windowed_list_model.h"

#include <unordered_map>
#include <utility>

#include "core/store/database.h"

namespace fvm {

namespace {

// Windows kept at most: a few screens' worth around where the user scrolled.
constexpr size_t kKeptWindows = 64;

// Counts the model as telling a change while it lives.
class Telling {
public:
    // A depth rather than a flag: show_now still holds one of these when take_ids makes its own,
    // and the end of the inner one must not let fetchMore in again.
    explicit Telling(int& depth) : depth_(depth) { ++depth_; }
    ~Telling() { --depth_; }
    // A copy would lower the depth at its end without ever having raised it.
    Telling(const Telling&) = delete;
    Telling& operator=(const Telling&) = delete;

private:
    int& depth_;
};

}  // namespace

WindowedListModel::WindowedListModel(QObject* parent) : QAbstractTableModel(parent), reader_(new ListReader(this))
{
    connect(reader_, &ListReader::rows_found, this, &WindowedListModel::rows_found);
    connect(reader_, &ListReader::list_read, this, &WindowedListModel::list_read);
    connect(reader_, &ListReader::read_failed, this, &WindowedListModel::read_failed_in_background);
}

void WindowedListModel::show_list(std::unique_ptr<ListSource> source)
{
    // With the default limit of 10000, a table of 9999 rows is read at once whatever its first
    // window costs.
    if (source->table_size() >= background_from_ && !source->first_window_is_quick()) {
        read_in_background(std::move(source));
        return;
    }
    reader_->stop();
    pending_.reset();
    reading_ = false;
    show_now(std::move(source));
}

void WindowedListModel::start_reader(const ListSource& source, bool rows_wanted)
{
    ListReader::Job job;
    job.db_path = source.db_path();
    job.plan = source.plan();
    // The job holds its own clone, so it doesn't depend on the caller's source, which moves to
    // pending_ or is replaced while the reader works.
    job.new_rows = [rows = std::shared_ptr<const ListSource>(source.clone())] { return rows->new_rows(); };
    job.window = window_size_;
    job.rows_wanted = rows_wanted;
    reader_->start(std::move(job), ticket_);
}

void WindowedListModel::read_in_background(std::unique_ptr<ListSource> source)
{
    // Raised before the reader starts, as start_reader hands it the current ticket; signals of the
    // read before it no longer match.
    ++ticket_;
    reading_ = true;
    start_reader(*source, true);
    pending_ = std::move(source);
}

void WindowedListModel::show_now(std::unique_ptr<ListSource> source)
{
    // What the source reads here comes before beginResetModel: when it throws, the old list is
    // still whole and shown.
    Rows first = source->window(0, window_size_);
    // A window that isn't full is the whole list. With windows of 128, 100 rows settle the count
    // and the sum; exactly 128 don't, as more may follow.
    const bool whole = first->size() < size_t(window_size_);
    const std::optional<qint64> count = whole ? qint64(first->size()) : source->quick_count();
    const bool large = source->table_size() >= background_from_;
    // A small table's ids are read at once; a large one's on the reader thread.
    std::optional<ListIds> ids;
    if (!whole && !large)
        ids = source->ids();
    const Telling telling(telling_);
    beginResetModel();
    ++ticket_;
    source_ = std::move(source);
    ids_.reset();
    windows_.clear();
    window_order_.clear();
    rows_replaced();
    count_ = count;
    sum_ = whole ? std::optional<double>(first->sum_from(0)) : std::nullopt;
    fetched_sum_ = first->sum_from(0);
    // With a quick count the view gets every row at once and rows_at reads the windows it scrolls
    // to; without one it starts with the first window only.
    rows_ = int(count_.value_or(qint64(first->size())));
    keep_window(0, std::move(first));
    endResetModel();
    // The old rows are freed above, after the view has let go of them.
    if (ids) {
        take_ids(std::make_shared<const ListIds>(std::move(*ids)));
    } else if (!whole) {
        reading_ = true;
        start_reader(*source_, false);
    }
    if (count_)
        Q_EMIT count_known();
}

void WindowedListModel::rows_found(quint64 ticket, const ListReader::Rows& rows, bool)
{
    // A signal of an earlier list: its rows would end up in the wrong list.
    if (ticket != ticket_)
        return;
    // The first rows found put the new list in place; later ones, or those of a list already
    // shown, only renew its top.
    if (pending_)
        show_pending(rows);
    else if (source_)
        show_top(rows);
}

void WindowedListModel::show_pending(Rows first)
{
    const Telling telling(telling_);
    beginResetModel();
    source_ = std::move(pending_);
    ids_.reset();
    windows_.clear();
    window_order_.clear();
    rows_replaced();
    count_.reset();
    sum_.reset();
    rows_ = int(first->size());
    keep_window(0, std::move(first));
    endResetModel();
    Q_EMIT rows_shown();
}

void WindowedListModel::show_top(Rows rows)
{
    // A scan found more of the top, or rows that come before those shown:
    // the top only ever grows, up to a window.
    const int before = rows_;
    const int now = std::max(before, int(rows->size()));
    // Window 0 is taken out of the order too. Left there, its old entry would later let go of the
    // new rows too early.
    windows_.erase(0);
    std::erase(window_order_, 0);
    keep_window(0, std::move(rows));
    const Telling telling(telling_);
    if (now > before) {
        beginInsertRows(QModelIndex(), before, now - 1);
        rows_ = now;
        endInsertRows();
    }
    // The rows that were already there may hold other records now, so the view must draw them
    // again; the inserted ones are new to it anyway.
    if (before > 0)
        Q_EMIT dataChanged(index(0, 0), index(before - 1, columnCount() - 1));
}

void WindowedListModel::list_read(quint64 ticket, const ListReader::Ids& ids, const ListReader::Rows& first_window)
{
    if (ticket != ticket_)
        return;
    reading_ = false;
    if (pending_) {
        // The swap comes first, since take_ids compares the ids with rows_, which must be that of
        // the new list by then.
        show_pending(first_window);
        take_ids(ids);
        return;
    }
    if (!source_)
        return;
    if (first_window->size() > 0)
        show_top(first_window);
    take_ids(ids);
}

void WindowedListModel::read_failed_in_background(quint64 ticket, bool through_index)
{
    if (ticket != ticket_)
        return;
    // A list not shown yet gives up its own source. One already shown is cloned, so that source_
    // keeps serving the view meanwhile.
    std::unique_ptr<ListSource> source = pending_ ? std::move(pending_) : source_ ? source_->clone() : nullptr;
    if (!source)
        return;
    if (through_index) {
        // A damaged index: the same read without it.
        source->index_failed();
        read_in_background(std::move(source));
        return;
    }
    // The reader couldn't read the file: the program's own connection does,
    // with every fallback it has.
    reading_ = false;
    try {
        show_now(std::move(source));
    } catch (const DatabaseError& e) {
        Q_EMIT read_failed(e.text());
        return;
    }
    Q_EMIT rows_shown();
}

// Brings the row count in line with the ids. With 128 rows shown and 10000 ids, rows 128 to 9999
// are inserted; with 120 ids, rows 120 to 127 are removed. rows_ changes between the begin and end
// calls, as Qt requires.
void WindowedListModel::take_ids(ListReader::Ids ids)
{
    ids_ = std::move(ids);
    const int total = int(ids_->ids.size());
    const std::optional<qint64> before = count_;
    const std::optional<double> sum_before = sum_;
    count_ = total;
    sum_ = ids_->sum;
    const Telling telling(telling_);
    if (total > rows_) {
        beginInsertRows(QModelIndex(), rows_, total - 1);
        rows_ = total;
        endInsertRows();
    } else if (total < rows_) {
        // Rows went since the first window was read (another program).
        beginRemoveRows(QModelIndex(), total, rows_ - 1);
        rows_ = total;
        endRemoveRows();
    }
    // Skipped when a quick count and sum already told the same.
    if (before != count_ || sum_before != sum_)
        Q_EMIT count_known();
    Q_EMIT all_rows_known();
}

void WindowedListModel::stop_reading()
{
    // A list not shown yet is left to the refresh that follows the write.
    reader_->stop();
    pending_.reset();
    // With this false, canFetchMore lets the view go on by windows where the count is still
    // unknown.
    reading_ = false;
}

WindowedListModel::Rows WindowedListModel::read_window(int window) const
{
    const qint64 first = qint64(window) * window_size_;
    if (ids_) {
        const std::vector<qint64>& ids = ids_->ids;
        // Held within the ids, so the pointer never runs past them. With 300 ids and windows of
        // 128, window 2 starts at 256 and takes 44; window 3 would start at 384, is held at 300
        // and takes none.
        const size_t from = std::min(size_t(first), ids.size());
        return source_->rows(ids.data() + from, std::min(size_t(window_size_), ids.size() - from));
    }
    return source_->window(first, window_size_);
}

void WindowedListModel::keep_window(int window, Rows rows) const
{
    window_read(*rows);
    windows_[window] = std::move(rows);
    window_order_.push_back(window);
    // Windows go in the order they were read, not by last use. The newest stands at the back, so
    // the one just added stays.
    while (window_order_.size() > kKeptWindows) {
        windows_.erase(window_order_.front());
        window_order_.pop_front();
    }
}

const ListRows* WindowedListModel::kept_rows_at(int row, size_t& at) const
{
    // Doesn't read, so it can't let go of a window either; nullptr means not kept, or past the
    // rows that window has.
    const auto it = windows_.find(row / window_size_);
    at = size_t(row % window_size_);
    return it != windows_.end() && at < it->second->size() ? it->second.get() : nullptr;
}

// The rows returned belong to the kept window. Reading another window may let go of them, so use
// the pointer before asking for a further row.
const ListRows* WindowedListModel::rows_at(int row, size_t& at) const
{
    if (row < 0 || row >= rows_ || !source_)
        return nullptr;
    const int window = row / window_size_;
    at = size_t(row % window_size_);
    auto it = windows_.find(window);
    if (it == windows_.end()) {
        try {
            keep_window(window, read_window(window));
        } catch (const DatabaseError&) {
            // Nothing is kept after a failure, so the next call for this row tries again.
            return nullptr;
        }
        it = windows_.find(window);
    }
    return at < it->second->size() ? it->second.get() : nullptr;
}

bool WindowedListModel::canFetchMore(const QModelIndex& parent) const
{
    // While the reader reads the list, its ids come with the rest.
    return !parent.isValid() && source_ && !count_ && !reading_ && telling_ == 0;
}

void WindowedListModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // The window holding the first row not shown yet, which may be partly shown. With 200 rows and
    // windows of 128 that is window 1: 72 of its rows are known, and a full window adds 56. With
    // exactly 128 rows, an empty window 1 adds none and settles the count at 128.
    const int window = rows_ / window_size_;
    Rows rows;
    try {
        rows = source_->window(qint64(window) * window_size_, window_size_);
    } catch (const DatabaseError&) {
        return;
    }
    const size_t known = size_t(rows_ % window_size_);
    const int added = int(rows->size()) - int(known);
    const bool last = rows->size() < size_t(window_size_);
    if (added > 0)
        fetched_sum_ += rows->sum_from(known);
    keep_window(window, std::move(rows));
    const Telling telling(telling_);
    if (added > 0) {
        beginInsertRows(QModelIndex(), rows_, rows_ + added - 1);
        rows_ += added;
        endInsertRows();
    }
    if (last && !count_) {
        count_ = rows_;
        sum_ = fetched_sum_;
        Q_EMIT count_known();
    }
}

qint64 WindowedListModel::id_at(int row) const
{
    // The ids answer without reading a window; otherwise rows_at may have to read one, and -1 also
    // stands for a failed read.
    if (ids_ && row >= 0 && row < rows_ && size_t(row) < ids_->ids.size())
        return ids_->ids[size_t(row)];
    size_t at = 0;
    const ListRows* rows = rows_at(row, at);
    return rows ? rows->id(at) : -1;
}

std::vector<qint64> WindowedListModel::all_ids() const
{
    if (!source_)
        return {};
    if (ids_)
        return ids_->ids;
    // Read anew on each call and not kept, so callers with several questions should hold on to the
    // result.
    return source_->ids().ids;
}

std::vector<qint64> WindowedListModel::ids_of_rows(const QList<int>& rows) const
{
    std::vector<qint64> ids;
    if (rows.isEmpty() || !source_)
        return ids;
    // Every row: the whole list as the source gives it, read rows or not.
    const bool all_rows = rows.size() == rows_ && (!count_ || *count_ == rows_);
    if (all_rows && !count_)
        return source_->ids().ids;
    ids.reserve(size_t(rows.size()));
    // A few rows while the ids are being read: those of their windows.
    if (!ids_ && !all_rows && rows.size() <= 8 * window_size_) {
        // Up to 1024 rows with windows of 128. A row whose window can't be read is left out, so
        // the result may be shorter than the rows given.
        for (const int row : rows)
            if (const qint64 id = id_at(row); id >= 0)
                ids.push_back(id);
        return ids;
    }
    const std::vector<qint64> read = ids_ ? std::vector<qint64>() : all_ids();
    // Refers to the ids already held, to spare a copy of a long list; read is filled only when
    // there are none.
    const std::vector<qint64>& known = ids_ ? ids_->ids : read;
    for (const int row : rows)
        if (row >= 0 && size_t(row) < known.size())
            ids.push_back(known[size_t(row)]);
    return ids;
}

std::vector<int> WindowedListModel::rows_of(const std::vector<qint64>& ids) const
{
    std::vector<int> rows(ids.size(), -1);
    if (ids.empty())
        return rows;
    if (ids_ && ids.size() <= 16) {
        // A few rows of a long list: a scan of the ids each, no table of them.
        const std::vector<qint64>& all = ids_->ids;
        const auto end = all.begin() + std::min(all.size(), size_t(rows_));
        for (size_t i = 0; i < ids.size(); ++i)
            if (const auto it = std::find(all.begin(), end, ids[i]); it != end)
                rows[i] = int(it - all.begin());
        return rows;
    }
    // emplace keeps the first row of an id that occurs twice, the same row the scan above finds.
    std::unordered_map<qint64, int> at;
    at.reserve(size_t(rows_));
    if (ids_) {
        for (size_t r = 0; r < ids_->ids.size() && r < size_t(rows_); ++r)
            at.emplace(ids_->ids[r], int(r));
    } else {
        for (const auto& [window, window_rows] : windows_)
            for (size_t r = 0; r < window_rows->size(); ++r)
                at.emplace(window_rows->id(r), window * window_size_ + int(r));
    }
    for (size_t i = 0; i < ids.size(); ++i)
        if (const auto it = at.find(ids[i]); it != at.end() && it->second < rows_)
            rows[i] = it->second;
    return rows;
}

bool WindowedListModel::windows_cover_all() const
{
    // Adds up the rows of the windows kept: 300 rows need 128, 128 and 44. Once one of them is let
    // go this turns false again.
    size_t read = 0;
    for (const auto& [window, rows] : windows_)
        read += rows->size();
    return read >= size_t(rows_);
}

int WindowedListModel::rowCount(const QModelIndex& parent) const
{
    // A table has no rows below its cells, so a valid parent has none.
    return parent.isValid() ? 0 : rows_;
}

}  // namespace fvm
