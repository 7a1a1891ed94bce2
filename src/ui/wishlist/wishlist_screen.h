#pragma once

#include <optional>

#include <QWidget>

#include "core/store/wishlist.h"
#include "ui/wishlist/wish_table.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

namespace fvm {

class FlonkerveldManagerApp;
class SeriesPanel;

// "Verlanglijst": the wishes, with a search box, the filters Serie and
// Prioriteit, "Nieuwe wens" and per wish "Bewerk", "Gekocht" and "Verwijder";
// and beside them, in the tab "Series", how complete each series is.
class WishlistScreen : public QWidget {
    Q_OBJECT
public:
    explicit WishlistScreen(FlonkerveldManagerApp& app, QWidget* parent = nullptr);

    // Reads the wishes as the search, the filters and the sort stand.
    void refresh();
    // Asks for one refresh on the event loop; requests before it fold into it.
    void request_refresh();
    // Reads the filters' values and counts afresh; a chosen value that no
    // longer occurs falls back to "Alle".
    void load_filters();
    // Shows only the wishes of that series, on the tab of the wishes.
    void choose_series(const QString& serie);
    void show_series_tab();
    void sort_by(int column);
    WishQuery wish_query() const;

    QLineEdit* search_box() const { return search_; }
    QComboBox* series_filter() const { return series_filter_; }
    QComboBox* priority_filter() const { return priority_filter_; }
    QLabel* count_label() const { return count_label_; }
    WishTableModel* model() const { return model_; }
    WishTableView* view() const { return view_; }
    QTabWidget* tabs() const { return tabs_; }
    SeriesPanel* series_panel() const { return series_panel_; }

private:
    QWidget* build_wishes_page();
    QWidget* build_top_bar(QWidget* page);
    QWidget* build_filter_bar(QWidget* page);
    QWidget* build_list_panel(QWidget* page);
    void run_action(int row, WishAction action);
    void delete_wish(const Wish& wish);
    void undo_delete();
    // The bar "'{naam}' verwijderd" with "Ongedaan maken", or none.
    void show_undo_bar();
    void show_message(const QString& text, const QString& color);

    FlonkerveldManagerApp& app_;
    QTabWidget* tabs_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* series_filter_ = nullptr;
    QComboBox* priority_filter_ = nullptr;
    QLabel* count_label_ = nullptr;
    QVBoxLayout* undo_holder_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QLabel* empty_label_ = nullptr;
    WishTableModel* model_ = nullptr;
    WishTableView* view_ = nullptr;
    SeriesPanel* series_panel_ = nullptr;
    std::optional<WishSort> sort_;
    qint64 total_ = 0;
    bool refresh_pending_ = false;
};

}  // namespace fvm
