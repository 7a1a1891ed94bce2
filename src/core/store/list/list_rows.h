#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QtGlobal>

#include "core/store/list/list_plan.h"

namespace fvm {

class ScanRow;

// The rows of one window of a list of any kind (the collection, the
// repairs): the windowed list model and the reader thread know them by their
// number and their ids; the screen that shows them knows their type.
class ListRows {
public:
    virtual ~ListRows() = default;
    virtual size_t size() const = 0;
    virtual qint64 id(size_t row) const = 0;
    // Adds a row as the list's row statements select it (ListPlan::row): the
    // id first, then the list's columns.
    virtual void append(const ScanRow& row) = 0;
    // The sum of the amount the list adds up (the costs of repairs) over the
    // rows from first on; 0 for a list that adds up nothing.
    virtual double sum_from(size_t first) const
    {
        (void)first;
        return 0.0;
    }
};

// The ids of a whole list in its order, and the sum of the amount it adds up.
struct ListIds {
    std::vector<qint64> ids;
    double sum = 0.0;
};

// One list (a query) of one database, as the windowed list model reads it:
// windows on the program's connection, and the plan of the whole list for
// the reader thread's own connection. All of it throws DatabaseError.
class ListSource {
public:
    virtual ~ListSource() = default;
    virtual std::unique_ptr<ListSource> clone() const = 0;
    // An empty set of rows of the list's kind, for the reader to fill.
    virtual std::unique_ptr<ListRows> new_rows() const = 0;
    // The rows from offset on, at most limit of them, in the list's order.
    virtual std::unique_ptr<ListRows> window(qint64 offset, int limit) const = 0;
    // The rows of the given ids, in the order given; a row that is gone is left out.
    virtual std::unique_ptr<ListRows> rows(const qint64* ids, size_t count) const = 0;
    // Every id of the list in its order, with the sum, on the program's connection.
    virtual ListIds ids() const = 0;
    // The statements that read the list on another connection (ListReader).
    virtual ListPlan plan() const = 0;
    // The number of rows of the list where it is known without reading them.
    virtual std::optional<qint64> quick_count() const = 0;
    // Whether the first window of a long list is read at once all the same
    // (one walk of an index); other lists of a long table are read on the
    // reader thread.
    virtual bool first_window_is_quick() const = 0;
    // The rows of the table the list is taken from: from a size on, a list
    // is read on the reader thread.
    virtual qint64 table_size() const = 0;
    virtual QString db_path() const = 0;
    // A read through the search index failed on another connection: the
    // next reads go without it.
    virtual void index_failed() const {}
};

}  // namespace fvm
