/*
 * Runs the wishlist screen: it turns the search text, the two filters and the sort into one query
 * and shows the result as a table or as a message. Changes by the user in the search box or a
 * filter are gathered into a single refresh on the event loop, while sorting, deleting and undoing
 * read the database at once. The filter values and the overall total come from a separate read,
 * which has to run before the refresh because the count and the empty message use that total. Row
 * actions come back from the table as a row number and lead to a form or to a delete that can be
 * undone. Database errors end here, as a message in the list, a dialog, or filters and an undo bar
 * that quietly offer nothing new.
 */
#include "ui/wishlist/wishlist_screen.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/app.h"
#include "ui/collection/delete_undo.h"
#include "ui/flow_layout.h"
#include "ui/wishlist/series_panel.h"

namespace fvm {

namespace {

// Puts the caption and its box in one small widget, so that the flow layout moves them to a next
// line together.
QComboBox* make_filter(QWidget* parent, const QString& name, const QString& caption_text, const Fonts& fonts,
                       QLayout* layout)
{
    auto* filter = new QWidget(parent);
    auto* filter_layout = new QHBoxLayout(filter);
    filter_layout->setContentsMargins(0, 0, 0, 0);
    filter_layout->setSpacing(8);
    QLabel* caption = make_label(filter, caption_text, fonts.FONT_LABEL, COLOR_NAVY_DARK);
    auto* box = new QComboBox(filter);
    box->setObjectName(name);
    box->setAccessibleName(caption_text);
    box->setFont(fonts.FONT_TEXT);
    // The box grows with its longest entry, but stays between eight characters and 260 pixels
    // wide.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setMinimumContentsLength(8);
    box->setMaximumWidth(260);
    box->setFixedHeight(30);
    caption->setBuddy(box);
    filter_layout->addWidget(caption);
    filter_layout->addWidget(box);
    layout->addWidget(filter);
    return box;
}

// Rebuilds the entries and keeps the choice by its data, because the count in the text can change:
// "X (3)" may come back as "X (2)" and is still the same choice. "Alle" carries no data, which is
// how wish_query() recognises that nothing is filtered.
void fill_filter(QComboBox* box, const std::vector<FilterValue>& values)
{
    const QVariant chosen = box->currentData();
    // Clearing and filling move the current index, and each move would ask for a refresh. The
    // callers therefore refresh by themselves after filling.
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItem(QStringLiteral("Alle"));
    for (const FilterValue& value : values)
        box->addItem(QStringLiteral("%1 (%2)").arg(value.value).arg(value.count), value.value);
    // Without a valid earlier choice this is "Alle" at 0; findData gives -1 for a value that is
    // gone, which also ends at 0.
    const int at = chosen.isValid() ? box->findData(chosen) : 0;
    box->setCurrentIndex(at < 0 ? 0 : at);
}

}  // namespace

WishlistScreen::WishlistScreen(FlonkerveldManagerApp& app, QWidget* parent) : QWidget(parent), app_(app)
{
    setObjectName(QStringLiteral("wishlist_screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 6, 28, 20);
    layout->setSpacing(0);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("wishlist_tabs"));
    tabs_->setFont(app_.fonts().FONT_LABEL);
    tabs_->setDocumentMode(true);
    tabs_->addTab(build_wishes_page(), QStringLiteral("Wensen"));
    series_panel_ = new SeriesPanel(app_, tabs_);
    tabs_->addTab(series_panel_, QStringLiteral("Series"));
    layout->addWidget(tabs_);

    // The filters go first because they set total_; refresh() would otherwise judge an empty list
    // by a total of 0.
    load_filters();
    refresh();
}

QWidget* WishlistScreen::build_wishes_page()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("wishes_page"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(build_top_bar(page));
    layout->addWidget(build_filter_bar(page));
    // Must exist before show_undo_bar() below, which empties and fills it. It stays in the page
    // for good; its contents come and go.
    undo_holder_ = new QVBoxLayout;
    undo_holder_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(undo_holder_);
    layout->addWidget(build_list_panel(page), 1);
    show_undo_bar();
    return page;
}

QWidget* WishlistScreen::build_top_bar(QWidget* page)
{
    const Fonts& fonts = app_.fonts();
    auto* top = new QWidget(page);
    auto* layout = new QHBoxLayout(top);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    search_ = make_entry(top, fonts.FONT_TEXT, 44);
    search_->setObjectName(QStringLiteral("wish_search"));
    search_->setPlaceholderText(QStringLiteral("Zoeken op naam, merk, serie, 12NC, jaar, categorie of notities..."));
    search_->setAccessibleName(QStringLiteral("Zoeken"));
    connect(search_, &QLineEdit::textChanged, this, &WishlistScreen::request_refresh);
    // Escape clears the search and shows every wish again.
    auto* clear = new QShortcut(QKeySequence::Cancel, search_);
    // The shortcut works while the search box itself has the focus, so Escape keeps its usual
    // meaning elsewhere on the screen.
    clear->setContext(Qt::WidgetShortcut);
    connect(clear, &QShortcut::activated, search_, &QLineEdit::clear);
    layout->addWidget(search_, 1);
    QPushButton* add = make_button(top, QStringLiteral("Nieuwe wens"), fonts.FONT_BUTTON, COLOR_GOLD, COLOR_NAVY);
    add->setObjectName(QStringLiteral("new_wish_button"));
    add->setFixedHeight(44);
    FlonkerveldManagerApp* app_ptr = &app_;
    connect(add, &QPushButton::clicked, this, [app_ptr] { app_ptr->show_wish_form(); });
    layout->addWidget(add);
    return top;
}

QWidget* WishlistScreen::build_filter_bar(QWidget* page)
{
    const Fonts& fonts = app_.fonts();
    auto* bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("wish_filter_bar"));
    auto* layout = new FlowLayout(bar, FlowLayout::Mode::Natural, 16, 8);
    layout->setContentsMargins(0, 0, 0, 0);
    series_filter_ = make_filter(bar, QStringLiteral("wish_filter_serie"), QStringLiteral("Serie"), fonts, layout);
    priority_filter_ =
        make_filter(bar, QStringLiteral("wish_filter_prioriteit"), QStringLiteral("Prioriteit"), fonts, layout);
    // This signal also comes when code changes the index, as choose_series() does, not just after
    // a click.
    for (QComboBox* box : {series_filter_, priority_filter_})
        connect(box, &QComboBox::currentIndexChanged, this, &WishlistScreen::request_refresh);
    count_label_ = make_label(bar, QString(), fonts.FONT_TEXT, COLOR_MUTED);
    count_label_->setObjectName(QStringLiteral("wish_count"));
    count_label_->setMinimumHeight(30);
    layout->addWidget(count_label_);
    return bar;
}

QWidget* WishlistScreen::build_list_panel(QWidget* page)
{
    const Fonts& fonts = app_.fonts();
    QFrame* panel = make_named_card(page, QStringLiteral("wish_list_frame"), COLOR_PANEL, 18);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(14, 12, 14, 12);
    stack_ = new QStackedWidget(panel);
    stack_->setObjectName(QStringLiteral("wish_stack"));
    layout->addWidget(stack_);
    // One label serves both the empty list and a failed read; show_message() sets its text and
    // colour each time. As the first page of the stack it is what shows until the first refresh.
    empty_label_ = make_label(stack_, QString(), fonts.FONT_TEXT, COLOR_MUTED);
    empty_label_->setObjectName(QStringLiteral("wish_empty"));
    empty_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    empty_label_->setWordWrap(true);
    stack_->addWidget(empty_label_);

    model_ = new WishTableModel(this);
    model_->header_font = fonts.FONT_LABEL;
    auto* delegate = new WishRowDelegate(fonts.FONT_TEXT, fonts.FONT_BUTTON, this);
    view_ = new WishTableView(model_, delegate, stack_);
    view_->setObjectName(QStringLiteral("wish_table"));
    view_->setAccessibleName(QStringLiteral("Verlanglijst"));
    view_->setFont(fonts.FONT_TEXT);
    view_->horizontalHeader()->setFont(fonts.FONT_LABEL);
    stack_->addWidget(view_);
    connect(view_, &WishTableView::action_requested, this, &WishlistScreen::run_action);
    connect(view_, &WishTableView::sort_requested, this, &WishlistScreen::sort_by);
    return panel;
}

// Builds the query from the widgets as they stand now, so no copy of the filters has to be kept in
// step. A filter on "Alle" leaves its field as WishQuery sets it.
WishQuery WishlistScreen::wish_query() const
{
    WishQuery query;
    query.search = search_->text();
    if (const QVariant serie = series_filter_->currentData(); serie.isValid())
        query.serie = serie.toString();
    if (const QVariant priority = priority_filter_->currentData(); priority.isValid())
        query.prioriteit = priority.toString();
    query.sort = sort_;
    return query;
}

void WishlistScreen::load_filters()
{
    WishFilterOptions options;
    try {
        options = app_.db().wish_filter_options();
    } catch (const DatabaseError&) {
        // The list says what failed; the filters keep what they offered.
        return;
    }
    total_ = options.total;
    fill_filter(series_filter_, options.series);
    fill_filter(priority_filter_, options.priorities);
}

// Typing three letters before the event loop gets its turn queues one call and reads the database
// once. With this object as the context, Qt drops the queued call when the screen is destroyed
// first.
void WishlistScreen::request_refresh()
{
    if (refresh_pending_)
        return;
    refresh_pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A screen taken out of the content area shows nothing any more.
            if (refresh_pending_ && parent())
                refresh();
            // Needed when the refresh was skipped: a flag left standing would block every later
            // request.
            refresh_pending_ = false;
        },
        Qt::QueuedConnection);
}

void WishlistScreen::show_message(const QString& text, const QString& color)
{
    empty_label_->setText(text);
    empty_label_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
    stack_->setCurrentWidget(empty_label_);
}

void WishlistScreen::refresh()
{
    // A direct refresh also settles a request still in the queue: its call finds the flag cleared
    // and reads nothing.
    refresh_pending_ = false;
    std::vector<Wish> wishes;
    try {
        wishes = app_.db().list_wishes(wish_query());
    } catch (const DatabaseError& e) {
        // The model and the count keep their earlier contents; the message merely covers the
        // table.
        show_message(QStringLiteral("De verlanglijst kon niet worden gelezen: %1").arg(e.text()), COLOR_DANGER);
        return;
    }
    // Counted before the move, which leaves the vector without a dependable size.
    const qint64 shown = qint64(wishes.size());
    model_->set_wishes(std::move(wishes));
    count_label_->setText(QStringLiteral("%1 van %2").arg(shown).arg(wishes_text(total_)));
    // With no rows, total_ tells the two cases apart: 0 means there are no wishes at all, 12 means
    // that the search or the filters hide all twelve.
    if (shown > 0)
        stack_->setCurrentWidget(view_);
    else if (total_ == 0)
        show_message(QStringLiteral("Nog geen wensen. Voeg met \"Nieuwe wens\" een stuk toe dat u zoekt."),
                     COLOR_MUTED);
    else
        show_message(QStringLiteral("Geen wensen gevonden."), COLOR_MUTED);
}

void WishlistScreen::choose_series(const QString& serie)
{
    tabs_->setCurrentIndex(0);
    const int at = series_filter_->findData(serie);
    // A series without wishes isn't among the filter's values, so it gets an entry of its own,
    // placed last. The next load_filters() drops it again if it still has no wishes.
    if (at < 0)
        series_filter_->addItem(QStringLiteral("%1 (0)").arg(serie), serie);
    series_filter_->setCurrentIndex(at < 0 ? series_filter_->count() - 1 : at);
    // Choosing the entry that was already current gives no signal, hence the direct call. When
    // there was a signal, this call overtakes the queued one. The search text and the priority
    // still count.
    refresh();
}

void WishlistScreen::show_series_tab()
{
    tabs_->setCurrentWidget(series_panel_);
    // Also when the window isn't on the screen.
    series_panel_->refresh_once();
}

void WishlistScreen::sort_by(int column)
{
    const std::optional<WishField> field = WishTableModel::field(column);
    if (!field)
        return;
    // Clicking Jaar, Jaar and then Serie gives Jaar ascending, Jaar descending, Serie ascending.
    // Once a sort is chosen, clicks don't lead back to none.
    if (sort_ && sort_->field == *field)
        sort_->descending = !sort_->descending;
    else
        sort_ = WishSort{*field, false};
    view_->show_sort(sort_);
    refresh();
}

void WishlistScreen::run_action(int row, WishAction action)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    // A copy, not a reference: deleting refreshes the list, which replaces the model's wishes
    // while delete_wish() still runs.
    const Wish wish = model_->wish(row);
    switch (action) {
    case WishAction::Bewerk:
        app_.show_wish_form(wish.id);
        break;
    case WishAction::Gekocht:
        app_.show_bought_wish_form(wish.id);
        break;
    case WishAction::Verwijder:
        delete_wish(wish);
        break;
    }
}

void WishlistScreen::delete_wish(const Wish& wish)
{
    const QString title = QStringLiteral("Verwijderen");
    // Nee is the default: Enter alone deletes nothing.
    if (!app_.dialogs().question(&app_, title, QStringLiteral("Weet je zeker dat je '%1' wilt verwijderen?").arg(wish.naam),
                                 Dialogs::Answer::No))
        return;
    try {
        app_.db().delete_wishes({wish.id});
    } catch (const DatabaseError& e) {
        // Nothing was deleted: the delete runs as one transaction.
        app_.dialogs().error(&app_, title,
                             QStringLiteral("De wens kon niet worden verwijderd.\n\nReden: %1").arg(e.text()));
        return;
    }
    // The total and the counts per filter value have changed too. If the last wish of the chosen
    // series went, the filter is back on "Alle" before refresh() builds its query.
    load_filters();
    refresh();
    show_undo_bar();
    // Deleted on the other tab: the series are read again when theirs is next shown.
    series_panel_->forget();
}

// Follows the same steps as a delete, in the same order. On failure the screen, with its undo bar,
// stays as it was, so the user can try again.
void WishlistScreen::undo_delete()
{
    try {
        app_.db().undo_delete_wishes();
    } catch (const DatabaseError& e) {
        app_.dialogs().error(&app_, QStringLiteral("Ongedaan maken"),
                             QStringLiteral("Het verwijderen kon niet ongedaan worden gemaakt.\n\nReden: %1").arg(e.text()));
        return;
    }
    load_filters();
    refresh();
    show_undo_bar();
    // Deleted on the other tab: the series are read again when theirs is next shown.
    series_panel_->forget();
}

// Asks the database what can be restored instead of remembering it, so a newly built screen offers
// the undo as well.
void WishlistScreen::show_undo_bar()
{
    // takeAt() hands over the layout item but not the widget in it, so the two are disposed of
    // separately. It returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = undo_holder_->takeAt(0)) {
        discard_widget(item->widget());
        delete item;
    }
    std::optional<DeletedItems> deleted;
    try {
        deleted = app_.db().deleted_wishes();
    } catch (const DatabaseError&) {
        // Without the copies there is nothing to offer.
    }
    if (!deleted)
        return;
    // Becomes null when the screen is destroyed, so a late call from the bar does nothing.
    QPointer<WishlistScreen> screen(this);
    undo_holder_->addWidget(make_undo_bar(app_, this, *deleted, wishes_text, [screen] {
        if (screen)
            screen->undo_delete();
    }));
}

// ---- operations of the main window -------------------------------------------

void FlonkerveldManagerApp::show_wishlist()
{
    clear_content();
    header(QStringLiteral("Verlanglijst"), QStringLiteral("Wat u nog zoekt"));
    // The constructor already reads the database, so the screen is filled before it is set as the
    // body.
    auto* screen = new WishlistScreen(*this, content());
    set_body(screen);
    // Typing starts in the search box, below the tabs.
    screen->search_box()->setFocus(Qt::OtherFocusReason);
}

void FlonkerveldManagerApp::show_wishlist_of_series(const QString& serie)
{
    // Builds a new screen first, so the search and the priority start empty and the series is the
    // one filter. The cast gives null if the body is some other widget, and then no series is
    // chosen.
    show_wishlist();
    if (auto* screen = qobject_cast<WishlistScreen*>(body()))
        screen->choose_series(serie);
}

}  // namespace fvm
