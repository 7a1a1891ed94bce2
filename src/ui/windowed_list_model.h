#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractTableModel>

#include "core/store/list/list_reader.h"
#include "core/store/list/list_rows.h"

namespace fvm {

// A table model whose rows are read from a ListSource in windows as the view
// asks for them; a subclass forms the cells of the rows shown, of its own
// kind of rows. Below background_from rows in the table, a list is read now:
// its first window, and its count and ids. From there on only a first window
// that is quick to read is read now (the ids follow from the reader thread);
// any other list is read on the reader thread, and the rows shown stay until
// its first rows have been read (shown() is false meanwhile); a new list
// interrupts that read. Once the ids are known, any window is read by them.
class WindowedListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit WindowedListModel(QObject* parent = nullptr);

    // Whether the rows shown are those of the last list asked for.
    bool shown() const { return pending_ == nullptr; }
    // Whether the last list is still being read (its first rows or its count).
    bool reading() const { return reading_; }
    // The number of rows of the whole list, once it is known, and the sum of
    // its amount (ListRows::sum_from) once that is.
    std::optional<qint64> count() const { return count_; }
    std::optional<double> sum() const { return sum_; }
    qint64 id_at(int row) const;
    // The ids of the rows given (top to bottom), of rows not read yet too.
    // Throws DatabaseError.
    std::vector<qint64> ids_of_rows(const QList<int>& rows) const;
    // The ids of every row of the list, in order. Throws DatabaseError.
    std::vector<qint64> all_ids() const;
    // The rows of the ids given, in their order, as far as they are known:
    // every row once the ids of the list are read, else the rows read so far.
    // An id not found has no row (-1).
    std::vector<int> rows_of(const std::vector<qint64>& ids) const;
    // Whether rows_of knows every row of the list asked for last.
    bool knows_all_rows() const { return shown() && (ids_ != nullptr || (count_ && windows_cover_all())); }
    // Stops reading in the background: a write must not wait for it. The
    // rows shown stay; the rest is read when asked for.
    void stop_reading();
    // The reader thread, for tests that hold a read at a known point.
    ListReader& reader() { return *reader_; }

    // Rows per window, and the table size from which lists are read on the
    // reader thread (below it, at once).
    void set_window_size(int rows) { window_size_ = std::max(rows, 1); }
    void set_background_from(qint64 rows) { background_from_ = rows; }

    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;

Q_SIGNALS:
    // count() became known (and sum(), where the list adds one up).
    void count_known();
    // The first rows of a list read on the reader thread are shown, or it
    // turned out to have none.
    void rows_shown();
    // A list could not be read; the rows shown stay.
    void read_failed(const QString& reason);
    // The ids of every row are known now (rows_of finds every row).
    void all_rows_known();

protected:
    // Shows the source's list, as the class comment says. Throws
    // DatabaseError; the rows shown stay then.
    void show_list(std::unique_ptr<ListSource> source);
    // The list of the rows shown, and the one being read in their place.
    const ListSource* shown_source() const { return source_.get(); }
    const ListSource* pending_source() const { return pending_.get(); }

    // The rows of the window that holds the row, read when it isn't; nullptr
    // when that fails. at: the row's place in them.
    const ListRows* rows_at(int row, size_t& at) const;
    // The same among the windows kept, without reading.
    const ListRows* kept_rows_at(int row, size_t& at) const;
    // Visits the windows kept, with the number of their first row.
    template <typename Visit>
    void for_each_window(Visit&& visit) const
    {
        for (const auto& [window, rows] : windows_)
            visit(window * window_size_, *rows);
    }

    // Told of every window read, before it is kept.
    virtual void window_read(const ListRows& rows) const { (void)rows; }
    // Told while the rows shown are replaced (a new list, a new order).
    virtual void rows_replaced() {}

private:
    using Rows = std::shared_ptr<const ListRows>;

    void read_in_background(std::unique_ptr<ListSource> source);
    void show_now(std::unique_ptr<ListSource> source);
    void start_reader(const ListSource& source, bool rows_wanted);
    void rows_found(quint64 ticket, const ListReader::Rows& rows, bool complete);
    void list_read(quint64 ticket, const ListReader::Ids& ids, const ListReader::Rows& first_window);
    void read_failed_in_background(quint64 ticket, bool through_index);
    // Shows the pending list's first rows in place of those shown.
    void show_pending(Rows first);
    void show_top(Rows rows);
    void take_ids(ListReader::Ids ids);
    Rows read_window(int window) const;
    void keep_window(int window, Rows rows) const;
    bool windows_cover_all() const;

    std::unique_ptr<ListSource> source_;
    std::unique_ptr<ListSource> pending_;
    bool reading_ = false;
    // Above 0 while the model tells the views of a change: a fetchMore asked
    // from inside that (by a listener of the signal) reads nothing, so no
    // change is told within another; the views ask again afterwards.
    int telling_ = 0;
    int window_size_ = 128;
    qint64 background_from_ = 10000;
    int rows_ = 0;
    std::optional<qint64> count_;
    std::optional<double> sum_;
    // Of the rows fetched so far, while the count is unknown.
    double fetched_sum_ = 0.0;
    ListReader::Ids ids_;
    mutable std::map<int, Rows> windows_;
    mutable std::deque<int> window_order_;  // oldest first, for letting go of windows
    ListReader* reader_;
    quint64 ticket_ = 0;
};

}  // namespace fvm
