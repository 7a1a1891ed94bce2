/*
 * Shows the recorded repairs in a table with a search field, a year filter, totals, and deletion
 * that can be undone. The screen's refresh is where the filters meet the model: it combines them
 * with the current sort order and sets the query, and the model's signals then bring the totals up
 * to date. The view decides nothing about the data itself; it emits requests to open or delete,
 * which the screen carries out. Deleting and undoing both stop the reading first, then write, and
 * on success refill the years before refreshing the list. Without repairs, or when counting fails,
 * only a message is built.
 */
#include "ui/repairs/repairs_screen.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/money.h"
#include "core/store/database.h"
#include "ui/app.h"
#include "ui/collection/delete_undo.h"
#include "ui/repairs/repairs_model.h"

namespace fvm {

namespace {

// Must leave room for one line of the table's font, since the rows are fixed at this height and
// don't wrap.
constexpr int kRowHeight = 38;

// Widths of the columns that don't stretch.
int column_width(RepairColumn column)
{
    switch (column) {
    case RepairColumn::Datum:
        return 130;
    case RepairColumn::Kosten:
        return 120;
    case RepairColumn::Uitvoerder:
        return 170;
    // Not reached for the present columns: Item, Probleem and Oplossing stretch, so the
    // constructor doesn't ask for their width.
    default:
        return 200;
    }
}

QString repairs_text(qint64 n)
{
    return n == 1 ? QStringLiteral("1 reparatie") : QStringLiteral("%1 reparaties").arg(n);
}

}  // namespace

// ----------------------------------------------------------------- the view

RepairsTableView::RepairsTableView(RepairsTableModel* model, QWidget* parent) : QTableView(parent), model_(model)
{
    // The model comes first: the header has no sections before it, and the loop below sets the
    // resize mode, width and visibility per section.
    setModel(model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    // Tab leaves the table for the next control instead of walking through the cells.
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setAlternatingRowColors(true);
    // The stretching columns share whatever width the others leave, so the table is fitted to its
    // window rather than scrolled sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fixed row heights and widths: nothing is measured per row.
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView* h = horizontalHeader();
    h->setHighlightSections(false);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    h->setSortIndicator(int(RepairColumn::Datum), Qt::DescendingOrder);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setMinimumSectionSize(60);
    for (int c = 0; c < RepairsTableModel::ColumnCount; ++c) {
        const RepairColumn column = RepairsTableModel::column_field(c);
        const bool stretches = column == RepairColumn::Item || column == RepairColumn::Probleem ||
                               column == RepairColumn::Oplossing;
        h->setSectionResizeMode(c, stretches ? QHeaderView::Stretch : QHeaderView::Interactive);
        if (!stretches)
            h->resizeSection(c, column_width(column));
        setColumnHidden(c, RepairsTableModel::is_optional(c));
    }
    // Switching sorting on sorts at once by the column the indicator shows, which is why the
    // indicator is set earlier. The model has no database at this point, so its sort returns
    // without reading; the first list comes from the screen's refresh.
    setSortingEnabled(true);
    h->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(h, &QHeaderView::customContextMenuRequested, this, &RepairsTableView::show_column_menu);
}

// Gives the ids of the selected rows from top to bottom, whatever the order in which they were
// selected. The model looks the ids up by row number, which can fail as a database read does; the
// result is then empty, and delete_selected does nothing with an empty list.
std::vector<qint64> RepairsTableView::selected_ids() const
{
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    try {
        return model_->ids_of_rows(rows);
    } catch (const DatabaseError&) {
        return {};
    }
}

void RepairsTableView::open_row(int row)
{
    const qint64 id = model_->id_at(row);
    // A negative id stands for no repair, and nothing is opened.
    if (id >= 0)
        Q_EMIT open_requested(id);
}

// Enter opens the current row, which need not be selected; Delete concerns the selection. Both are
// accepted here even when there is nothing to act on, so they don't travel on to the parent
// widgets.
void RepairsTableView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (currentIndex().isValid())
            open_row(currentIndex().row());
        event->accept();
        return;
    case Qt::Key_Delete:
        Q_EMIT delete_requested();
        event->accept();
        return;
    default:
        QTableView::keyPressEvent(event);
    }
}

void RepairsTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Only a left double click on a row opens it; on empty space, or with another button, the
    // table's own handling applies.
    if (index.isValid() && event->button() == Qt::LeftButton)
        open_row(index.row());
    else
        QTableView::mouseDoubleClickEvent(event);
}

void RepairsTableView::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu opened from the keyboard belongs to the current row, as the mouse may be pointing
    // anywhere. For the same reason it appears at the middle of that row's cell instead of at the
    // mouse position.
    const QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!index.isValid())
        return;
    // A right click outside the selection selects the row clicked.
    if (!selectionModel()->isRowSelected(index.row(), QModelIndex()))
        setCurrentIndex(index);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("repair_row_menu"));
    // popup returns at once, so the menu has to outlive this function; it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int row = index.row();
    // Open concerns just the row the menu was called for, while Verwijderen below applies to the
    // whole selection. With three rows selected and a right click on one of them, one is opened
    // but three are deleted.
    connect(menu->addAction(QStringLiteral("Open")), &QAction::triggered, this, [this, row] { open_row(row); });
    connect(menu->addAction(QStringLiteral("Verwijderen")), &QAction::triggered, this,
            &RepairsTableView::delete_requested);
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : viewport()->mapToGlobal(visualRect(index).center());
    menu->popup(at);
}

// Offers the optional columns as check marks. The choice lives in this view alone: the constructor
// hides these columns, so a newly opened screen starts without them.
void RepairsTableView::show_column_menu(const QPoint& at)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("repair_column_menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int c = 0; c < RepairsTableModel::ColumnCount; ++c) {
        if (!RepairsTableModel::is_optional(c))
            continue;
        QAction* action = menu->addAction(RepairsTableModel::header_text(c));
        action->setCheckable(true);
        action->setChecked(!isColumnHidden(c));
        // Connected after the check mark is set, so that filling the menu doesn't itself switch
        // columns.
        connect(action, &QAction::toggled, this, [this, c](bool shown) { setColumnHidden(c, !shown); });
    }
    menu->popup(horizontalHeader()->mapToGlobal(at));
}

// --------------------------------------------------------------- the screen

void FlonkerveldManagerApp::show_repairs()
{
    clear_content();
    header(QStringLiteral("Reparaties"), QStringLiteral("Alle geregistreerde reparaties en onderhoudsacties"));
    auto* screen = new RepairsScreen(*this);
    // A screen that shows only a message has no table, hence the check on view() before giving it
    // the focus.
    set_body(screen);
    if (screen->view())
        screen->view()->setFocus(Qt::OtherFocusReason);
}

// Counts the repairs first and builds the table only when there are some. On the early return the
// bar, model and view don't exist, and none of the signals that lead to refresh, show_counts or
// delete_selected are connected.
RepairsScreen::RepairsScreen(FlonkerveldManagerApp& app, QWidget* parent) : QWidget(parent), app_(app)
{
    setObjectName(QStringLiteral("repairs_screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(28, 8, 28, 24);
    QFrame* panel = make_named_card(this, QStringLiteral("repairs_panel"), COLOR_PANEL, 18);
    outer->addWidget(panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);

    QString failure;
    try {
        total_ = count_listed_repairs(app_.db());
    } catch (const DatabaseError& e) {
        failure = e.text();
    }
    if (!failure.isEmpty() || total_ == 0) {
        build_empty(layout, failure);
        return;
    }
    // The bar is built before the model, though its signals lead to refresh, which needs the
    // model. That works because nothing in build_bar changes the search text or the chosen year.
    // The selection handler below in turn needs the bar's delete button.
    layout->addWidget(build_bar(panel));
    model_ = new RepairsTableModel(this);
    model_->header_font = app_.fonts().FONT_LABEL;
    view_ = new RepairsTableView(model_, panel);
    view_->setObjectName(QStringLiteral("repairs_list"));
    view_->setAccessibleName(QStringLiteral("Reparaties"));
    view_->setFont(app_.fonts().FONT_TEXT);
    layout->addWidget(view_, 1);
    // An empty layout under the table keeps the place for the undo bar, which show_undo_bar fills
    // and empties.
    undo_holder_ = new QVBoxLayout;
    undo_holder_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(undo_holder_);

    connect(view_, &RepairsTableView::open_requested, this, [this](qint64 id) { app_.show_repair_detail(id); });
    connect(view_, &RepairsTableView::delete_requested, this, &RepairsScreen::delete_selected);
    connect(model_, &WindowedListModel::count_known, this, &RepairsScreen::show_counts);
    connect(model_, &QAbstractItemModel::modelReset, this, &RepairsScreen::show_counts);
    connect(model_, &RepairsTableModel::query_failed, this, [this](const QString& reason) {
        app_.dialogs().error(&app_, QStringLiteral("Reparaties"),
                             QStringLiteral("De reparaties konden niet worden gelezen.\n\nReden: %1").arg(reason));
    });
    // Passed on as query_failed, so that a failure while reading rows and one while setting a
    // query end in the same message.
    connect(model_, &WindowedListModel::read_failed, this, [this](const QString& reason) { model_->query_failed(reason); });
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { delete_button_->setEnabled(view_->selectionModel()->hasSelection()); });
    // The years go in first, because refresh takes its year from that box and sets the model's
    // first query.
    fill_years();
    refresh();
    // The keyboard starts on the first row, with nothing selected yet.
    if (model_->rowCount() > 0)
        view_->selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::NoUpdate);
}

void RepairsScreen::build_empty(QVBoxLayout* layout, const QString& failure)
{
    QLabel* empty = make_label(this,
                               failure.isEmpty() ? QStringLiteral("Nog geen reparaties geregistreerd.")
                                                 : QStringLiteral("De reparaties konden niet worden gelezen: ") + failure,
                               app_.fonts().FONT_TEXT, failure.isEmpty() ? COLOR_MUTED : COLOR_DANGER);
    empty->setObjectName(QStringLiteral("repairs_empty"));
    layout->addWidget(empty, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
}

QWidget* RepairsScreen::build_bar(QWidget* parent)
{
    const Fonts& fonts = app_.fonts();
    auto* bar = new QWidget(parent);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    search_ = make_entry(bar, fonts.FONT_TEXT, 40);
    search_->setObjectName(QStringLiteral("repairs_search"));
    search_->setPlaceholderText(QStringLiteral("Zoeken op item, probleem of oplossing..."));
    search_->setAccessibleName(QStringLiteral("Zoeken"));
    connect(search_, &QLineEdit::textChanged, this, &RepairsScreen::refresh);
    auto* clear = new QShortcut(QKeySequence::Cancel, search_);
    // Escape clears the search only while the field itself has the focus; elsewhere in the window
    // the key keeps its other uses. Clearing changes the text, and so refreshes the list too.
    clear->setContext(Qt::WidgetShortcut);
    connect(clear, &QShortcut::activated, search_, &QLineEdit::clear);
    row->addWidget(search_, 1);

    QLabel* year_label = make_label(bar, QStringLiteral("Jaar"), fonts.FONT_LABEL, COLOR_NAVY_DARK);
    year_ = new QComboBox(bar);
    year_->setObjectName(QStringLiteral("repairs_year"));
    year_->setFont(fonts.FONT_TEXT);
    year_->setMinimumHeight(36);
    year_label->setBuddy(year_);
    connect(year_, &QComboBox::currentIndexChanged, this, &RepairsScreen::refresh);
    row->addWidget(year_label);
    row->addWidget(year_);

    delete_button_ = make_button(bar, QStringLiteral("Verwijder selectie"), fonts.FONT_BUTTON, COLOR_DANGER,
                                 COLOR_DANGER_HOVER);
    delete_button_->setObjectName(QStringLiteral("repairs_delete"));
    delete_button_->setAccessibleName(delete_button_->text());
    delete_button_->setMinimumHeight(36);
    delete_button_->setEnabled(false);
    connect(delete_button_, &QPushButton::clicked, this, &RepairsScreen::delete_selected);
    row->addWidget(delete_button_);

    auto* figures = new QVBoxLayout;
    figures->setSpacing(0);
    count_ = make_label(bar, QString(), fonts.FONT_TEXT, COLOR_MUTED);
    count_->setObjectName(QStringLiteral("repairs_count"));
    cost_ = make_label(bar, QString(), fonts.FONT_LABEL, COLOR_NAVY_DARK);
    cost_->setObjectName(QStringLiteral("repairs_cost"));
    figures->addWidget(count_, 0, Qt::AlignRight);
    figures->addWidget(cost_, 0, Qt::AlignRight);
    row->addLayout(figures);
    return bar;
}

// Refills the year box while keeping the chosen year if it still occurs. The box's signals are
// blocked meanwhile, so the list isn't read for each change; callers must call refresh afterwards,
// also because the choice may have changed.
void RepairsScreen::fill_years()
{
    std::vector<int> years;
    try {
        years = repair_years(app_.db());
    } catch (const DatabaseError&) {
        // Without the years the list still shows every repair.
    }
    const QSignalBlocker quiet(year_);
    const QVariant chosen = year_->currentData();
    year_->clear();
    // This entry carries no data, and refresh takes a missing value as no filter on year.
    year_->addItem(QStringLiteral("Alle jaren"));
    for (const int year : years)
        year_->addItem(QString::number(year), year);
    // If 2023 was chosen and its last repair is gone, findData gives -1 and the box falls back to
    // index 0, all years.
    year_->setCurrentIndex(std::max(0, year_->findData(chosen)));
}

void RepairsScreen::refresh()
{
    // Starting from the model's own query keeps the order chosen by a click on a header; only the
    // search and the year are replaced.
    RepairListQuery query = model_->query();
    query.search = search_->text();
    const QVariant year = year_->currentData();
    query.year = year.isValid() ? std::optional<int>(year.toInt()) : std::nullopt;
    try {
        // Set even when the query is the same as before: after a deletion or an undo the filters
        // haven't changed, but the rows have.
        model_->set_query(app_.db(), query);
    } catch (const DatabaseError& e) {
        Q_EMIT model_->query_failed(e.text());
    }
    show_counts();
}

// Compares the filtered list with all repairs: 3 matches out of 12 read "3 van 12 reparaties". A
// count or sum that isn't known yet shows as an ellipsis, which differs from a known zero, "0 van
// 12 reparaties". It runs again when the model reports its count or is reset.
void RepairsScreen::show_counts()
{
    const std::optional<qint64> count = model_->shown() ? model_->count() : std::nullopt;
    count_->setText(count ? QStringLiteral("%1 van %2").arg(*count).arg(repairs_text(total_))
                          : QStringLiteral("… van %1").arg(repairs_text(total_)));
    const std::optional<double> sum = model_->shown() ? model_->sum() : std::nullopt;
    cost_->setText(QStringLiteral("Kosten: ") + (sum ? plain_amount(*sum) : QStringLiteral("…")));
}

void RepairsScreen::delete_selected()
{
    // The ids are taken before the question is asked, so the number in the question is the number
    // deleted, even if the list changes while the dialog is open.
    const std::vector<qint64> ids = view_->selected_ids();
    if (ids.empty())
        return;
    const QString title = QStringLiteral("Verwijderen");
    const QString question = ids.size() == 1
        ? QStringLiteral("Weet je zeker dat je deze reparatie wilt verwijderen?")
        : QStringLiteral("Weet je zeker dat je deze %1 reparaties wilt verwijderen?").arg(ids.size());
    if (!app_.dialogs().question(&app_, title, question, Dialogs::Answer::No))
        return;
    // The reader thread must not hold up the write.
    model_->stop_reading();
    try {
        app_.db().delete_repairs(ids);
    } catch (const DatabaseError& e) {
        // Nothing was deleted: the delete runs as one transaction.
        app_.dialogs().error(&app_, title,
                             QStringLiteral("De reparaties konden niet worden verwijderd.\n\nReden: %1").arg(e.text()));
        // Reading was stopped for the write, so the list is asked for again even though nothing
        // was deleted.
        refresh();
        return;
    }
    std::optional<qint64> deleted;
    try {
        total_ = count_listed_repairs(app_.db());
        deleted = app_.db().deleted_repairs();
    } catch (const DatabaseError&) {
        // The figures stay as they were; the list below is read again.
    }
    fill_years();
    refresh();
    // The undo bar comes last and also replaces one left by an earlier deletion. The table stays
    // even when the last repair is gone, so the undo remains within reach; an unknown number
    // counts as 0 and shows no bar.
    show_undo_bar(deleted.value_or(0));
}

// Runs from the undo bar's callback. Restored repairs can bring back a year that had left the box,
// so the years are filled again before the list is read, and passing 0 at the end takes the bar
// away.
void RepairsScreen::undo_delete()
{
    model_->stop_reading();
    try {
        app_.db().undo_delete_repairs();
        total_ = count_listed_repairs(app_.db());
    } catch (const DatabaseError& e) {
        app_.dialogs().error(&app_, QStringLiteral("Ongedaan maken"),
                             QStringLiteral("Het verwijderen kon niet ongedaan worden gemaakt.\n\nReden: %1").arg(e.text()));
        return;
    }
    fill_years();
    refresh();
    show_undo_bar(0);
}

void RepairsScreen::show_undo_bar(qint64 deleted)
{
    // takeAt hands over the layout item, and deleting that item doesn't delete its widget; the old
    // bar therefore has to be discarded separately.
    while (QLayoutItem* item = undo_holder_->takeAt(0)) {
        discard_widget(item->widget());
        delete item;
    }
    if (deleted <= 0)
        return;
    // One repair gives "Reparatie verwijderd", three give "3 reparaties verwijderd".
    const QString text = deleted == 1 ? QStringLiteral("Reparatie verwijderd")
                                      : QStringLiteral("%1 verwijderd").arg(repairs_text(deleted));
    // The callback holds a guarded pointer, which turns null when the screen is destroyed; a call
    // that comes later then does nothing.
    QPointer<RepairsScreen> screen(this);
    QWidget* bar = make_undo_bar(app_, this, text, [screen] {
        if (screen)
            screen->undo_delete();
    });
    bar->setObjectName(QStringLiteral("repairs_undo_bar"));
    undo_holder_->addWidget(bar);
}

}  // namespace fvm
