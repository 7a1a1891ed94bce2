/*
 * Puts the search box, the filters, the undo bar and the list together and keeps them in step. Key
 * releases and filter changes queue one shared refresh, while sorting and finished edits refresh
 * at once; both end in refresh_collection_list, which gives the model a query made from the
 * widgets. The rows may come later, and the model's signals then fill in the count, the table and
 * the place to return to. That place is kept as ids, because row numbers change with the list. An
 * edit or its undo first stops the model's reading, then renews filters, list, place and undo bar
 * in that order.
 */
#include "ui/collection/collection_screen.h"

#include <algorithm>
#include <utility>

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/money.h"
#include "ui/app.h"
#include "ui/collection/bulk_edit_window.h"
#include "ui/collection/collection_columns.h"
#include "ui/collection/delete_undo.h"
#include "ui/flow_layout.h"

namespace fvm {

namespace {

// Both arrays are indexed by the number of a FilterField, as filters_ and the filters of a query
// are, so their order has to follow that enum.
const char* const kFilterLabels[FILTER_FIELD_COUNT] = {"Categorie", "Status", "Opslaglocatie", "Serie"};
const char* const kFilterNames[FILTER_FIELD_COUNT] = {"filter_categorie", "filter_status", "filter_opslaglocatie",
                                                      "filter_serie"};
// How long the rows of an earlier search stay shown while a new one is read.
constexpr int kSearchingShownAfterMs = 150;

}  // namespace

CollectionScreen::CollectionScreen(FlonkerveldManagerApp& app, QWidget* parent,
                                   const std::optional<CollectionPlace>& place)
    : QWidget(parent), app_(app)
{
    setObjectName(QStringLiteral("collection_screen"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#collection_screen { background: %1; }").arg(COLOR_BG));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 10, 28, 20);
    layout->setSpacing(10);
    layout->addWidget(build_top_bar());
    layout->addWidget(build_filter_bar());
    undo_holder_ = new QWidget(this);
    undo_holder_->setObjectName(QStringLiteral("undo_holder"));
    auto* undo_layout = new QVBoxLayout(undo_holder_);
    undo_layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(undo_holder_);
    layout->addWidget(build_list_panel(), 1);

    // Tab goes from the search box straight to the list.
    QWidget* new_item = findChild<QPushButton*>(QStringLiteral("new_item_button"));
    setTabOrder(search_var_, view_);
    setTabOrder(view_, new_item);
    QWidget* previous = new_item;
    for (QComboBox* box : filters_) {
        setTabOrder(previous, box);
        previous = box;
    }
    setTabOrder(previous, edit_selection_button_);

    // The sort as the user left it.
    const CollectionViewState& kept = app_.collection_view_state();
    // A kept column of -1, or one that can't be sorted, leaves sort_ empty and the list in its
    // default order.
    if (const std::optional<ListField> field = CollectionTableModel::field(kept.sort_column);
        field && CollectionTableModel::is_sortable(kept.sort_column)) {
        sort_ = ListSort{*field, kept.sort_descending};
        view_->show_sort(kept.sort_column, kept.sort_descending);
    }
    // The filters come first: they take over the kept values, which the query of the refresh then
    // reads from the boxes. The place comes after the refresh, since its ids are looked up in the
    // new list.
    load_filters();
    refresh_collection_list();
    if (place)
        restore_place(*place);
    show_bulk_edit_undo();
}

void CollectionScreen::show_bulk_edit_undo()
{
    // takeAt only takes the item out of the layout, so the widget and the item each have to be
    // cleaned up here. Without this a second edit would put a second bar under the first.
    while (QLayoutItem* item = undo_holder_->layout()->takeAt(0)) {
        discard_widget(item->widget());
        delete item;
    }
    std::optional<qint64> changed;
    try {
        changed = app_.db().bulk_edit_undo_count();
    } catch (const DatabaseError&) {
        // Without the copies there is nothing to offer.
    }
    // A hidden holder takes no room and no spacing in the layout, so the list moves up when there
    // is nothing to undo.
    undo_holder_->setVisible(changed.has_value());
    if (!changed)
        return;
    // The bar's callback may come when this screen is gone; the guarded pointer is null then and
    // nothing happens.
    QPointer<CollectionScreen> screen(this);
    undo_holder_->layout()->addWidget(
        make_undo_bar(app_, undo_holder_, QStringLiteral("%1 gewijzigd").arg(pieces_text(*changed)), [screen] {
            if (screen)
                screen->undo_bulk_edit();
        }));
}

void CollectionScreen::undo_bulk_edit()
{
    // Taken before the write, while the model still has the rows that the selection and the scroll
    // position refer to.
    const CollectionPlace kept = place();
    model_->stop_reading();
    try {
        app_.db().undo_bulk_edit();
    } catch (const DatabaseError& e) {
        app_.dialogs().error(&app_, QStringLiteral("Ongedaan maken"),
                             QStringLiteral("Het wijzigen kon niet ongedaan worden gemaakt.\n\nReden: %1").arg(e.text()));
        // The bar is made again from what the database says now, so it offers only what can still
        // be undone.
        show_bulk_edit_undo();
        return;
    }
    load_filters();
    refresh_collection_list();
    restore_place(kept);
    show_bulk_edit_undo();
}

QWidget* CollectionScreen::build_top_bar()
{
    const Fonts& fonts = app_.fonts();
    // The search box stretches, "Nieuw item" to its right.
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
    // Clearing the text from code is no key release, so the event filter doesn't see it and the
    // refresh is called here. The widget context limits Escape to the moments when the search box
    // has the focus.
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
    set_shortcut_tooltip(new_item, QKeySequence::New);
    top_layout->addWidget(new_item);
    return top;
}

QWidget* CollectionScreen::build_filter_bar()
{
    const Fonts& fonts = app_.fonts();
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("filter_bar"));
    // On a narrow window the filters and the selection's button take two rows
    // rather than squeeze each other.
    auto* layout = new FlowLayout(bar, FlowLayout::Mode::Natural, 16, 8);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int f = 0; f < FILTER_FIELD_COUNT; ++f) {
        auto* filter = new QWidget(bar);
        auto* filter_layout = new QHBoxLayout(filter);
        filter_layout->setContentsMargins(0, 0, 0, 0);
        filter_layout->setSpacing(8);
        QLabel* caption = make_label(filter, QString::fromLatin1(kFilterLabels[f]), fonts.FONT_LABEL, COLOR_NAVY_DARK);
        auto* box = new QComboBox(filter);
        box->setObjectName(QString::fromLatin1(kFilterNames[f]));
        box->setAccessibleName(caption->text());
        box->setFont(fonts.FONT_TEXT);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        box->setMinimumContentsLength(8);
        box->setMaximumWidth(240);
        box->setFixedHeight(30);
        caption->setBuddy(box);
        // This also runs when code changes the index, as show_collection_of_series does;
        // load_filters blocks the signal for that reason. The refresh is queued, so several
        // filters changed in one go read the list once.
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            remember_view();
            request_refresh();
        });
        filters_[static_cast<size_t>(f)] = box;
        filter_layout->addWidget(caption);
        filter_layout->addWidget(box);
        layout->addWidget(filter);
    }
    count_label_ = make_label(bar, QString(), fonts.FONT_TEXT, COLOR_MUTED);
    count_label_->setObjectName(QStringLiteral("collection_count"));
    count_label_->setMinimumHeight(30);
    layout->addWidget(count_label_);
    edit_selection_button_ = make_button(bar, QStringLiteral("Bewerk selectie"), fonts.FONT_BUTTON);
    edit_selection_button_->setObjectName(QStringLiteral("edit_selection_button"));
    edit_selection_button_->setFixedHeight(30);
    edit_selection_button_->setEnabled(false);
    connect(edit_selection_button_, &QPushButton::clicked, this, &CollectionScreen::edit_selection);
    layout->addWidget(edit_selection_button_);
    return bar;
}

QWidget* CollectionScreen::build_list_panel()
{
    const Fonts& fonts = app_.fonts();
    // The table panel fills the rest of the body; the table inside scrolls.
    QFrame* panel = make_named_card(this, QStringLiteral("list_frame"), COLOR_PANEL, 18);
    list_frame_ = panel;
    auto* panel_layout = new QVBoxLayout(panel);
    panel_layout->setContentsMargins(14, 12, 14, 12);
    // Two pages share the panel: the label for messages and the table. show_message brings up the
    // first, show_rows_shown the second when there are rows.
    stack_ = new QStackedWidget(panel);
    panel_layout->addWidget(stack_);

    empty_label_ = make_label(stack_, QStringLiteral("Geen items gevonden."), fonts.FONT_TEXT, COLOR_MUTED);
    empty_label_->setObjectName(QStringLiteral("collection_empty"));
    empty_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    empty_label_->setWordWrap(true);
    stack_->addWidget(empty_label_);

    model_ = new CollectionTableModel(&app_.thumbnails(), this);
    model_->header_font = fonts.FONT_LABEL;
    model_->cell_font = fonts.FONT_TEXT;
    auto* delegate = new CollectionActionDelegate(fonts.FONT_TEXT, fonts.FONT_BUTTON, this);
    view_ = new CollectionTableView(model_, delegate, app_.collection_view_state(), stack_);
    view_->setObjectName(QStringLiteral("collection_table"));
    view_->setAccessibleName(QStringLiteral("Collectie"));
    view_->setFont(fonts.FONT_TEXT);
    view_->horizontalHeader()->setFont(fonts.FONT_LABEL);
    stack_->addWidget(view_);
    connect(model_, &CollectionTableModel::count_known, this, &CollectionScreen::show_count);
    connect(model_, &CollectionTableModel::rows_shown, this, &CollectionScreen::show_rows_shown);
    connect(model_, &CollectionTableModel::read_failed, this, [this](const QString& reason) {
        show_message(QStringLiteral("Zoeken is mislukt: %1").arg(reason), COLOR_DANGER);
    });
    // Rows of an earlier search stay while a new one is read, unless it takes
    // long enough to be noticed.
    searching_ = new QTimer(this);
    searching_->setSingleShot(true);
    searching_->setInterval(kSearchingShownAfterMs);
    // A list that arrives after 90 ms stops the timer and goes straight from the old rows to the
    // new ones. One that takes 400 ms shows the message from about 150 ms on.
    connect(searching_, &QTimer::timeout, this, [this] {
        if (!model_->shown())
            show_message(QStringLiteral("Zoeken…"), COLOR_MUTED);
    });
    // The ids of a long list came: the place can be found in all of it now.
    const auto find_place = [this] {
        // The place is taken out before the call, because restore_place resets pending_place_
        // itself and may fill it again for the next signal.
        if (pending_place_ && model_->shown())
            restore_place(*std::exchange(pending_place_, std::nullopt));
    };
    // Slots run in the order they were connected, so show_rows_shown has brought up the table and
    // fitted its columns before the place is scrolled to.
    connect(model_, &CollectionTableModel::rows_shown, this, find_place);
    connect(model_, &CollectionTableModel::count_known, this, find_place);
    connect(model_, &CollectionTableModel::all_rows_known, this, find_place);
    connect(view_, &CollectionTableView::action_requested, this, &CollectionScreen::run_action);
    connect(view_, &CollectionTableView::sort_requested, this, &CollectionScreen::sort_by);
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CollectionScreen::update_selection_actions);
    return panel;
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
    // Queued, so the refresh runs once control is back in the event loop. Until then the flag
    // makes further requests do nothing: three filters changed in a row give one call.
    QMetaObject::invokeMethod(this, &CollectionScreen::run_pending_refresh, Qt::QueuedConnection);
}

void CollectionScreen::run_pending_refresh()
{
    // A direct refresh in the meantime has cleared the flag and already used the latest text and
    // filters, so this call has nothing left to do.
    if (!refresh_pending_)
        return;
    refresh_pending_ = false;
    // A screen that was taken out of the content area shows nothing any more.
    if (!parent())
        return;
    refresh_collection_list();
}

ListQuery CollectionScreen::list_query() const
{
    ListQuery query;
    query.search = search_var_->text();
    for (size_t f = 0; f < filters_.size(); ++f) {
        const QVariant value = filters_[f]->currentData();
        // The item "Alle" carries no data, which gives an invalid value and leaves the filter
        // unset. An item that has data filters, even when its text is empty.
        if (value.isValid())
            query.filters[f] = value.toString();
    }
    query.sort = sort_;
    return query;
}

void CollectionScreen::load_filters()
{
    FilterOptions options;
    try {
        options = app_.db().filter_options();
    } catch (const DatabaseError&) {
        // The list says what failed; the filters keep what they offered.
        return;
    }
    total_ = options.total;
    const CollectionViewState& kept = app_.collection_view_state();
    for (size_t f = 0; f < filters_.size(); ++f) {
        QComboBox* box = filters_[f];
        // At first the value the user left the filter on.
        const QVariant chosen = filters_loaded_ ? box->currentData()
                                : kept.filters[f] ? QVariant(*kept.filters[f])
                                                  : QVariant();
        // Emptying and refilling the box changes its index. Unblocked, that would run
        // remember_view halfway and overwrite the kept filters with "Alle".
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItem(QStringLiteral("Alle"));
        for (const FilterValue& value : options.values[f])
            box->addItem(QStringLiteral("%1 (%2)").arg(value.value).arg(value.count), value.value);
        // Looked up by the bare value and not by the label, so a count that went from 12 to 11
        // doesn't lose the choice. A value that is no longer offered falls back to "Alle".
        const int at = chosen.isValid() ? box->findData(chosen) : 0;
        box->setCurrentIndex(at < 0 ? 0 : at);
    }
    filters_loaded_ = true;
}

void CollectionScreen::remember_view()
{
    CollectionViewState& kept = app_.collection_view_state();
    for (size_t f = 0; f < filters_.size(); ++f) {
        const QVariant value = filters_[f]->currentData();
        kept.filters[f] = value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
    }
    // The view state keeps a column number where sort_ keeps a field, so the column is searched
    // for. -1 stays when there is no sort or no sortable column shows its field.
    kept.sort_column = -1;
    kept.sort_descending = false;
    if (sort_) {
        for (int c = 0; c < CollectionTableModel::ColumnCount; ++c)
            if (CollectionTableModel::is_sortable(c) && CollectionTableModel::field(c) == sort_->field)
                kept.sort_column = c;
        kept.sort_descending = sort_->descending;
    }
    kept.note_change();
}

CollectionPlace CollectionScreen::place() const
{
    CollectionPlace place;
    const QList<int> rows = view_->selected_rows();
    const std::optional<qint64> count = model_->count();
    // A fully selected list is kept as a flag, which spares reading the id of every row. While the
    // count is still unknown the ids are gathered instead, and an empty selection never counts as
    // all.
    place.all_selected = !rows.isEmpty() && count && rows.size() == *count;
    if (!place.all_selected) {
        try {
            place.selected = model_->ids_of_rows(rows);
        } catch (const DatabaseError&) {
            // The way back shows no selection; nothing else is lost.
        }
    }
    const QModelIndex current = view_->currentIndex();
    place.current = current.isValid() ? model_->id_at(current.row()) : -1;
    const int top = view_->top_row(&place.top_offset);
    place.top = top >= 0 ? model_->id_at(top) : -1;
    // The bare scroll value is for when the top row can't be found again.
    place.scroll = view_->verticalScrollBar()->value();
    return place;
}

void CollectionScreen::restore_place(const CollectionPlace& place)
{
    // Rows of a list still being read on the reader thread are not yet this one's.
    if (!model_->shown()) {
        pending_place_ = place;
        return;
    }
    // apply_place finds its rows by position in this order: the selected ones, then the current
    // one, then the top one. With three selected ids, rows[3] is the current row and rows[4] the
    // top row.
    std::vector<qint64> wanted = place.selected;
    wanted.push_back(place.current);
    wanted.push_back(place.top);
    const std::vector<int> rows = model_->rows_of(wanted);
    apply_place(place, rows);
    // A long list whose ids are still being read: what wasn't found may be further down.
    pending_place_.reset();
    // With part of the ids known, a missing row may still turn up, so the place is kept and tried
    // again at the model's next signal. Once all rows are known, a missing one is simply not in
    // this list.
    if (!model_->knows_all_rows() && std::find(rows.begin(), rows.end(), -1) != rows.end())
        pending_place_ = place;
}

void CollectionScreen::apply_place(const CollectionPlace& place, const std::vector<int>& rows)
{
    const size_t selected = place.selected.size();
    QItemSelectionModel* selection = view_->selectionModel();
    if (place.all_selected) {
        view_->selectAll();
    } else {
        // Runs of rows as one range each, so a large selection costs little.
        std::vector<int> sorted(rows.begin(), rows.begin() + qsizetype(selected));
        // Pieces that are not in the list, for instance because a filter now leaves them out, have
        // row -1 and drop out of the selection.
        sorted.erase(std::remove(sorted.begin(), sorted.end(), -1), sorted.end());
        std::sort(sorted.begin(), sorted.end());
        QItemSelection ranges;
        const int last_section = view_->columns()->columnCount() - 1;
        for (size_t i = 0; i < sorted.size();) {
            size_t j = i;
            // Rows 3, 4, 5 and 9 become the ranges 3 to 5 and 9 to 9. The comparison also lets a
            // row that occurs twice stay in its run.
            while (j + 1 < sorted.size() && sorted[j + 1] <= sorted[j] + 1)
                ++j;
            ranges.select(view_->columns()->index(sorted[i], 0), view_->columns()->index(sorted[j], last_section));
            i = j + 1;
        }
        // With no ranges this still clears the selection that was there.
        selection->select(ranges, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    const int current = rows[selected];
    // NoUpdate moves the current cell without touching the selection just made.
    if (current >= 0)
        selection->setCurrentIndex(view_->cell(current, CollectionTableModel::Naam), QItemSelectionModel::NoUpdate);
    const int top = rows[selected + 1];
    if (top >= 0)
        view_->scroll_to_row(top, place.top_offset);
    else
        view_->verticalScrollBar()->setValue(place.scroll);
    // Comes after the scroll position is put back, which may have left the current row out of
    // sight. The list moves only if that is so.
    if (place.reveal && current >= 0)
        view_->scrollTo(view_->cell(current, CollectionTableModel::Naam), QAbstractItemView::EnsureVisible);
}

void CollectionScreen::choose_filter(FilterField field, const QString& value)
{
    QComboBox* box = filter_box(field);
    const int at = box->findData(value);
    // A value that no piece has (any more) still shows what it holds: nothing.
    if (at < 0)
        box->addItem(QStringLiteral("%1 (0)").arg(value), value);
    // An added value stands last, hence count() - 1.
    box->setCurrentIndex(at < 0 ? box->count() - 1 : at);
    // The index change has already queued a refresh; this direct one clears its flag, so the list
    // isn't read twice.
    refresh_collection_list();
}

void CollectionScreen::show_message(const QString& text, const QString& color)
{
    empty_label_->setText(text);
    empty_label_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
    stack_->setCurrentWidget(empty_label_);
}

void CollectionScreen::refresh_collection_list()
{
    // Whatever was queued is covered by this refresh, as the query is made from the widgets as
    // they are now.
    refresh_pending_ = false;
    ++refresh_count_;
    try {
        // On failure the model keeps its earlier rows, but the message takes the table's place, so
        // they aren't mistaken for the result of this search.
        model_->set_query(app_.db(), list_query());
    } catch (const DatabaseError& e) {
        show_message(QStringLiteral("Zoeken is mislukt: %1").arg(e.text()), COLOR_DANGER);
        return;
    }
    if (model_->shown()) {
        show_rows_shown();
        return;
    }
    show_count();
    // The rows are still being read. The count says so at once, the earlier rows stay in view, and
    // each new refresh starts the waiting time again.
    searching_->start();
}

void CollectionScreen::show_count()
{
    if (!model_->shown()) {
        count_label_->setText(QStringLiteral("Zoeken…"));
        return;
    }
    // While a large list is still being counted, no number rather than a wrong one.
    const std::optional<qint64> shown = model_->count();
    // Gives "12 van 340 stukken", or "… van 340 stukken" while the count isn't known. The total
    // comes from load_filters, so that has to run before the list is refreshed after a change.
    count_label_->setText(shown ? QStringLiteral("%1 van %2 stukken").arg(*shown).arg(total_)
                                : QStringLiteral("… van %1 stukken").arg(total_));
}

void CollectionScreen::show_rows_shown()
{
    searching_->stop();
    show_count();
    if (model_->rowCount() == 0) {
        show_message(QStringLiteral("Geen items gevonden."), COLOR_MUTED);
    } else {
        stack_->setCurrentWidget(view_);
        view_->fit_columns();
    }
    // A model that is reset drops its selection without sending selectionChanged, so the button is
    // brought up to date here too.
    update_selection_actions();
}

void CollectionScreen::sort_by(int column)
{
    const std::optional<ListField> field = CollectionTableModel::field(column);
    if (!field || !CollectionTableModel::is_sortable(column))
        return;
    // The first click on a heading sorts ascending and the next ones turn the order round. Another
    // column starts ascending again.
    if (sort_ && sort_->field == *field)
        sort_->descending = !sort_->descending;
    else
        sort_ = ListSort{*field, false};
    view_->show_sort(column, sort_->descending);
    remember_view();
    refresh_collection_list();
}

std::vector<qint64> CollectionScreen::selected_ids() const
{
    return model_->ids_of_rows(view_->selected_rows());
}

std::vector<qint64> CollectionScreen::ids_for_row(int row) const
{
    const QList<int> rows = view_->selected_rows();
    // With rows 2, 5 and 7 selected, deleting from row 5 takes all three, and deleting from row 4
    // takes only row 4.
    if (rows.size() > 1 && rows.contains(row))
        return selected_ids();
    return {model_->id_at(row)};
}

void CollectionScreen::update_selection_actions()
{
    edit_selection_button_->setEnabled(view_->selectionModel()->hasSelection());
}

void CollectionScreen::edit_selection()
{
    std::vector<qint64> ids;
    try {
        ids = selected_ids();
    } catch (const DatabaseError& e) {
        app_.dialogs().error(&app_, QStringLiteral("Bewerk selectie"),
                             QStringLiteral("De selectie kon niet worden gelezen.\n\nReden: %1").arg(e.text()));
        return;
    }
    if (ids.empty())
        return;
    // The ids are fixed when the window opens, so a later search or click doesn't change which
    // pieces it edits. If the screen is gone by then, the callback returns false and nothing is
    // written.
    QPointer<CollectionScreen> screen(this);
    auto* window = new BulkEditWindow(app_, qint64(ids.size()), [screen, ids](const BulkEdit& edit) {
        return screen && screen->apply_bulk_edit(ids, edit);
    });
    window->adjustSize();
    window->move(app_.geometry().center() - window->rect().center());
    window->show();
    window->raise();
    window->activateWindow();
}

bool CollectionScreen::apply_bulk_edit(const std::vector<qint64>& ids, const BulkEdit& edit)
{
    const QString title = QStringLiteral("Bewerk selectie");
    const QString question = QStringLiteral("Weet je zeker dat je %1 wilt wijzigen?\n\n%2")
                                 .arg(pieces_text(qint64(ids.size())), bulk_edit_lines(edit).join(QLatin1Char('\n')));
    // A change of many pieces: Enter alone doesn't make it.
    if (!app_.dialogs().question(&app_, title, question, Dialogs::Answer::No))
        return false;
    // Taken after the question has been answered and before reading stops, so it matches what the
    // user sees at that moment.
    const CollectionPlace kept = place();
    // A list still being counted would hold the write up.
    model_->stop_reading();
    try {
        app_.db().update_items(ids, edit);
    } catch (const DatabaseError& e) {
        app_.dialogs().error(&app_, title,
                             QStringLiteral("De stukken konden niet worden gewijzigd; er is niets veranderd.\n\n"
                                            "Reden: %1")
                                 .arg(e.text()));
        return false;
    }
    // The edit may have changed how many pieces each filter value has, so the filters are read
    // again before the list. Edited pieces that no longer match the filters are not found again
    // and lose their selection.
    load_filters();
    refresh_collection_list();
    restore_place(kept);
    show_bulk_edit_undo();
    return true;
}

void CollectionScreen::delete_for_row(int row)
{
    std::vector<qint64> ids;
    try {
        // Gathering the ids of a selection can fail. Nothing has been stopped or deleted at that
        // point, so the list stays as it is.
        ids = ids_for_row(row);
    } catch (const DatabaseError& e) {
        app_.dialogs().error(&app_, QStringLiteral("Verwijderen"),
                             QStringLiteral("De selectie kon niet worden gelezen.\n\nReden: %1").arg(e.text()));
        return;
    }
    model_->stop_reading();
    app_.delete_items_confirm(ids);
}

void CollectionScreen::run_action(int row, CollectionAction action)
{
    // A negative id means there is no piece to act on, and the click does nothing.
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
    case CollectionAction::KopieMaken:
        app_.show_item_copy_form(id);
        break;
    case CollectionAction::Verwijder:
        // Deleting gets the row and not the id, because the row decides whether the whole
        // selection is meant.
        delete_for_row(row);
        break;
    case CollectionAction::BewerkSelectie:
        edit_selection();
        break;
    }
}

// ---- operations of the main window -------------------------------------------

void FlonkerveldManagerApp::show_collection()
{
    clear_content();
    header(QStringLiteral("Collectie"), QStringLiteral("Zoek, bekijk en beheer alle items"));
    // Built in its place, styled once (see show_dashboard).
    set_body(new CollectionScreen(*this, content()));
}

void FlonkerveldManagerApp::return_to_collection(std::optional<qint64> saved_item)
{
    clear_content();
    // The place is used up here, so a later return doesn't jump to an old one.
    std::optional<CollectionPlace> place = std::exchange(collection_place_, std::nullopt);
    if (saved_item) {
        if (!place)
            place = CollectionPlace();
        // The saved piece replaces the selection and the current row, while the top row and scroll
        // value of the place stay. Without a kept place, an empty one carries just this piece.
        place->selected = {*saved_item};
        place->all_selected = false;
        place->current = *saved_item;
        place->reveal = true;
    }
    header(QStringLiteral("Collectie"), QStringLiteral("Zoek, bekijk en beheer alle items"));
    set_body(new CollectionScreen(*this, content(), place));
}

void FlonkerveldManagerApp::show_collection_of_series(const QString& serie)
{
    show_collection();
    auto* screen = qobject_cast<CollectionScreen*>(body());
    if (!screen)
        return;
    // The series' pieces, all of them: the other filters the list kept go back to "Alle".
    for (int f = 0; f < FILTER_FIELD_COUNT; ++f)
        if (FilterField(f) != FilterField::Serie)
            screen->filter_box(FilterField(f))->setCurrentIndex(0);
    screen->choose_filter(FilterField::Serie, serie);
}

void FlonkerveldManagerApp::refresh_collection_list()
{
    // When another screen is in the content area this does nothing; the list is read anew whenever
    // the collection screen is built.
    if (auto* screen = qobject_cast<CollectionScreen*>(body()))
        screen->refresh_collection_list();
}

}  // namespace fvm
