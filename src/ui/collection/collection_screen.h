#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QWidget>

#include "core/store/items/bulk_edit.h"
#include "core/store/list/list_query.h"
#include "ui/collection/collection_table.h"
#include "ui/collection/collection_view_state.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace fvm {

class FlonkerveldManagerApp;

// The collection screen: search box, "Nieuw item", the filters, and the list
// of the pieces found, which sorts by any column and acts on several at once.
class CollectionScreen : public QWidget {
    Q_OBJECT
public:
    // place: where the user was when they left the list, to be shown again.
    explicit CollectionScreen(FlonkerveldManagerApp& app, QWidget* parent = nullptr,
                              const std::optional<CollectionPlace>& place = std::nullopt);

    // Where the user is in the list: the selection, the current row and the rows in view.
    CollectionPlace place() const;
    // Selects, makes current and scrolls to what the place names, as far as
    // those pieces are in the list; where the ids of a long list are still
    // being read, once more when they are known.
    void restore_place(const CollectionPlace& place);

    // Runs the list query as the search, the filters and the sort stand, and shows the result.
    void refresh_collection_list();
    // Asks for one refresh on the event loop; requests made before it runs
    // fold into it, so typing never queues work.
    void request_refresh();
    // Reads the filter values and their counts afresh; a chosen value that no
    // longer occurs falls back to "Alle".
    void load_filters();
    // Shows only the pieces with that value of the filter.
    void choose_filter(FilterField field, const QString& value);
    // A click on a column's header: sorts by it, again the other way round.
    void sort_by(int column);
    // "Bewerk selectie": asks the new values for the selected pieces.
    void edit_selection();
    // "Ongedaan maken" of the last bulk edit: its pieces as they were.
    void undo_bulk_edit();

    ListQuery list_query() const;
    // The ids of the selected rows, of those not read yet too. Throws DatabaseError.
    std::vector<qint64> selected_ids() const;

    QLineEdit* search_var() const { return search_var_; }
    CollectionTableModel* model() const { return model_; }
    CollectionTableView* view() const { return view_; }
    QComboBox* filter_box(FilterField field) const { return filters_[static_cast<size_t>(field)]; }
    QLabel* count_label() const { return count_label_; }
    int refresh_count() const { return refresh_count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_top_bar();
    QWidget* build_filter_bar();
    QWidget* build_list_panel();
    void run_action(int row, CollectionAction action);
    void delete_for_row(int row);
    void run_pending_refresh();
    void show_message(const QString& text, const QString& color);
    // The pieces a row's action is for: the whole selection when the row is
    // part of one of several rows, else the row alone.
    std::vector<qint64> ids_for_row(int row) const;
    bool apply_bulk_edit(const std::vector<qint64>& ids, const BulkEdit& edit);
    void update_selection_actions();
    void show_rows_shown();
    void show_count();
    // The bar "{n} stukken gewijzigd" while the last bulk edit can be undone.
    void show_bulk_edit_undo();
    // Keeps the filters and the sort for the next screen and the next start.
    void remember_view();
    void apply_place(const CollectionPlace& place, const std::vector<int>& rows);

    FlonkerveldManagerApp& app_;
    QLineEdit* search_var_ = nullptr;
    QWidget* list_frame_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QLabel* empty_label_ = nullptr;
    QLabel* count_label_ = nullptr;
    QPushButton* edit_selection_button_ = nullptr;
    QWidget* undo_holder_ = nullptr;
    QTimer* searching_ = nullptr;
    std::array<QComboBox*, FILTER_FIELD_COUNT> filters_{};
    CollectionTableModel* model_ = nullptr;
    CollectionTableView* view_ = nullptr;
    std::optional<ListSort> sort_;
    std::optional<CollectionPlace> pending_place_;
    bool filters_loaded_ = false;
    qint64 total_ = 0;
    bool refresh_pending_ = false;
    int refresh_count_ = 0;
};

}  // namespace fvm
