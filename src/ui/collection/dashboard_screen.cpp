/*
 * Builds the start screen as a tree of Qt widgets inside a scroll area, and reads the database
 * while it builds. The constructor sets the screen's style sheet and the scrolling page, then
 * calls build, which appends the panels to layout_ from top to bottom. The small helpers give each
 * label or frame the property that the style sheet's selectors match, so their colours are decided
 * in one place. A DatabaseError from a query in build ends up in the constructor, which shows a
 * message instead. Clicks go back to the application object, and show_dashboard makes a new screen
 * each time, so the figures are read again.
 */
#include "ui/collection/dashboard_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/money.h"
#include "ui/app.h"
#include "ui/collection/delete_undo.h"
#include "ui/flow_layout.h"
#include "ui/text_labels.h"
#include "ui/thumbnails.h"
#include "ui/widgets.h"

namespace fvm {

namespace {

// Colours come from one stylesheet on the screen, keyed by a "tone" or
// "panel" property, instead of a stylesheet per widget: a hundred small
// stylesheets cost more than all the dashboard's queries.
QLabel* named_label(QWidget* parent, const QString& name, const QString& text, const QFont& font,
                    const char* tone)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Names and categories are the user's text, never markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    // The tone has to be one of the names in dashboard_stylesheet; with another one no colour rule
    // matches. It is set at creation and not changed later, because Qt does not restyle a widget
    // by itself when a property used in a selector changes.
    label->setProperty("tone", QString::fromLatin1(tone));
    return label;
}

// A name or category that gives way to its neighbours: shortened with an
// ellipsis when the row is narrow. Amounts never go through this.
QLabel* elided_label(QWidget* parent, const QString& name, const QString& text, const QFont& font, const char* tone)
{
    // The parameters and return type are the same as those of named_label, so highlight_block can
    // choose between the two functions with one expression.
    auto* label = new ElidedLabel(text, parent);
    label->setObjectName(name);
    label->setFont(font);
    label->setProperty("tone", QString::fromLatin1(tone));
    return label;
}

// The size is fixed at 70 by 30, so the buttons line up whatever stands beside them. The click is
// not connected here; the caller must do that.
QPushButton* open_button(QWidget* parent, const Fonts& fonts, const QString& name)
{
    QPushButton* button = make_button(parent, QStringLiteral("Open"), fonts.FONT_BUTTON);
    button->setObjectName(name);
    button->setFixedSize(70, 30);
    return button;
}

// Frame is the class to create: a plain QFrame by default, or ClickableFrame for the statistic
// cards. The kind must be "square" or "snow", the two values with a rule in dashboard_stylesheet.
// A type selector in Qt also matches subclasses, so one QFrame rule can serve both.
template <typename Frame = QFrame>
Frame* panel_frame(QWidget* parent, const QString& name, const char* kind)
{
    auto* frame = new Frame(parent);
    frame->setObjectName(name);
    frame->setAttribute(Qt::WA_StyledBackground, true);
    frame->setProperty("panel", QString::fromLatin1(kind));
    return frame;
}

// The nine colours fill %1 to %9 by position, from COLOR_BG to COLOR_SNOW, and %8 is used twice,
// as the border of both kinds of panel. Adding or moving a colour means renumbering the places.
// The button rules are written for QPushButton in general; the replace narrows them to the button
// named statistics_button, so they don't reach the other buttons below this screen.
QString dashboard_stylesheet()
{
    return QStringLiteral(
               "QWidget#dashboard { background: %1; }"
               "QLabel[tone=\"navy_dark\"] { color: %2; background: transparent; }"
               "QLabel[tone=\"text\"] { color: %3; background: transparent; }"
               "QLabel[tone=\"muted\"] { color: %4; background: transparent; }"
               "QLabel[tone=\"ok\"] { color: %5; background: transparent; }"
               "QLabel[tone=\"danger\"] { color: %6; background: transparent; }"
               "QFrame[panel=\"square\"] { background: %7; border: 1px solid %8; border-radius: 0px; }"
               "QFrame[panel=\"snow\"] { background: %9; border: 1px solid %8; border-radius: 12px; }")
               .arg(COLOR_BG, COLOR_NAVY_DARK, COLOR_TEXT, COLOR_MUTED, COLOR_OK, COLOR_DANGER, COLOR_PANEL, COLOR_BORDER,
                    COLOR_SNOW) +
           button_style(COLOR_NAVY, COLOR_NAVY_DARK, COLOR_WHITE, 8)
               .replace(QStringLiteral("QPushButton"), QStringLiteral("QPushButton#statistics_button"));
}

// An empty text counts as missing, so a piece without a category shows as "Onbekend" rather than
// as a blank line.
QString text_or(const Row& row, const QString& key, const QString& fallback)
{
    const QString text = row_text(row, key);
    return text.isEmpty() ? fallback : text;
}

}  // namespace

// An insured value of exactly 0 counts as not filled in. Insured for 250 and bought for 100 gives
// 250; insured for 0 and bought for 100 gives 100; with both at 0 the result is 0.
double display_value(const Row& item)
{
    const double insured = row_amount(item, QStringLiteral("verzekeringswaarde"));
    if (insured != 0.0)
        return insured;
    return row_amount(item, QStringLiteral("aankoopprijs"));
}

// The whole screen is filled here, queries included, so it is complete when the constructor
// returns. A failed query does not leave the constructor as a DatabaseError: it is caught below
// and shown as text.
DashboardScreen::DashboardScreen(FlonkerveldManagerApp& app, QWidget* parent) : QWidget(parent), app_(app)
{
    // This name is what the QWidget#dashboard rule looks for; under another name the background
    // colour is lost.
    setObjectName(QStringLiteral("dashboard"));
    // A subclass of QWidget does not paint a style sheet background by itself; this attribute
    // makes it do so.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(dashboard_stylesheet());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // On a low screen the panels scroll rather than squeeze their rows. The
    // area has no style sheet of its own (its background is the screen's):
    // every sheet above the cards makes working out their styles costlier.
    auto* scroll = new QScrollArea(this);
    // The page follows the width of the viewport and can grow taller than it. Without this it
    // would keep its own size and not widen with the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setObjectName(QStringLiteral("dashboard_scroll"));
    // With no sideways scrolling the content has to fit the width: names are shortened and cards
    // wrap.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    // Made in the viewport, where it will be, so no style is worked out twice.
    auto* page = new QWidget(scroll->viewport());
    page->setObjectName(QStringLiteral("dashboard_page"));
    layout_ = new QVBoxLayout(page);
    layout_->setContentsMargins(28, 10, 28, 20);
    layout_->setSpacing(14);
    // The scroll area takes ownership of the page. The page already has its layout here, which Qt
    // asks for before setWidget; the panels are added to that layout afterwards.
    scroll->setWidget(page);
    try {
        build(page);
    } catch (const DatabaseError& e) {
        // The queries failed: say so where the dashboard would stand.
        while (QLayoutItem* item = layout_->takeAt(0)) {
            // takeAt hands the item to the caller, and a layout item does not own its widget, so
            // both are deleted. For an item without a widget the first delete gets a null pointer
            // and does nothing.
            delete item->widget();
            delete item;
        }
        QLabel* failure = named_label(page, QStringLiteral("dashboard_failure"),
                                      QStringLiteral("Het dashboard kon niet worden geladen: %1").arg(e.text()),
                                      app_.fonts().FONT_TEXT, "danger");
        // The message includes the database's own text, which can be long, so it wraps within the
        // page.
        failure->setWordWrap(true);
        layout_->addWidget(failure, 0, Qt::AlignTop | Qt::AlignLeft);
        // The stretch takes the remaining height and keeps the message at the top.
        layout_->addStretch(1);
    }
}

// The column only goes into the object name: column 2 gives stat_card_2. The place on the screen
// follows from the order of the calls, because each card is appended to the parent's layout. The
// card is owned by parent.
ClickableFrame* DashboardScreen::simple_stat_card(QWidget* parent, int column, const QString& title,
                                                  const QString& value, const QString& subtitle,
                                                  std::function<void()> action)
{
    const Fonts& fonts = app_.fonts();
    auto* card = panel_frame<ClickableFrame>(parent, QStringLiteral("stat_card_%1").arg(column), "square");
    card->setCursor(Qt::PointingHandCursor);
    // A screen reader hears the figure too, on the card and on its value.
    card->setAccessibleName(title);
    // The title is the card's name and the figure its description; on the value label it is the
    // other way round, with the title describing the figure.
    card->setAccessibleDescription(value);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(10, 12, 10, 12);
    layout->setSpacing(4);
    layout->addWidget(named_label(card, QStringLiteral("stat_title"), title, fonts.FONT_LABEL, "navy_dark"));
    QLabel* value_label = named_label(card, QStringLiteral("stat_value"), value, fonts.FONT_CARD_VALUE, "text");
    value_label->setAccessibleDescription(title);
    layout->addWidget(value_label);
    layout->addWidget(named_label(card, QStringLiteral("stat_subtitle"), subtitle, fonts.FONT_TEXT, "muted"));
    // The action may be left out. Calling an empty std::function throws, so the click is only
    // connected when there is something to run.
    if (action)
        connect(card, &ClickableFrame::clicked, this, [action = std::move(action)] { action(); });
    // The cards stand in the order of their columns and share the width.
    if (QLayout* cards = parent->layout())
        cards->addWidget(card);
    // When parent has no layout the card is merely its child, and the caller has to place it.
    return card;
}

// The order of the addWidget calls on layout_ is the order on the screen: undo bar, cards, main
// panel, categories, button. Nothing is caught here, so an error in a query stops the building at
// that point and goes on to the constructor.
void DashboardScreen::build(QWidget* page)
{
    Database& db = app_.db();
    // The lambdas below copy this pointer. Capturing a local by reference would leave it dangling,
    // since the clicks come after build has returned.
    FlonkerveldManagerApp* app = &app_;
    // One action shared by the four cards that show an amount of money.
    const auto reports = [app] { app->show_reports(); };
    // After a delete, first of all the offer to undo it.
    if (QWidget* undo = make_delete_undo_bar(app_, page))
        layout_->addWidget(undo);
    // The cards share the width; where a figure needs more room than its
    // share they wrap to a second row, so a figure is never cut.
    auto* cards = new QWidget(page);
    cards->setObjectName(QStringLiteral("stat_cards"));
    // The layout must be on the holder before the first card is made, because simple_stat_card
    // asks parent->layout() where to add the card.
    new FlowLayout(cards, FlowLayout::Mode::Uniform, 12, 12);
    // Read once for the first five cards, so these come from the same query result; only the
    // number of repairs is asked for separately.
    const CollectionTotals totals = db.collection_totals();
    simple_stat_card(cards, 0, QStringLiteral("Aantal items"), QString::number(totals.items),
                     QStringLiteral("Onbeperkt"), [app] { app->show_collection(); });
    simple_stat_card(cards, 1, QStringLiteral("Aankoopwaarde"), format_euro(totals.purchase),
                     QStringLiteral("Totaal betaald"), reports);
    simple_stat_card(cards, 2, QStringLiteral("Verzekeringswaarde"), format_euro(totals.insurance),
                     QStringLiteral("Geschatte waarde"), reports);
    simple_stat_card(cards, 3, QStringLiteral("Verkoopwaarde"), format_euro(totals.sales),
                     QStringLiteral("Verkochte items"), reports);
    simple_stat_card(cards, 4, QStringLiteral("Winst verkocht"), format_euro(totals.profit),
                     QStringLiteral("Gerealiseerde winst"), reports);
    simple_stat_card(cards, 5, QStringLiteral("Reparaties"), QString::number(db.count_repairs()),
                     QStringLiteral("Geregistreerd"), [app] { app->show_repairs(); });
    layout_->addWidget(cards);

    // The main panel: latest additions left, highlights right, equal widths.
    QFrame* main = panel_frame(page, QStringLiteral("main_panel"), "square");
    auto* main_layout = new QGridLayout(main);
    main_layout->setContentsMargins(18, 14, 18, 14);
    main_layout->setHorizontalSpacing(24);
    main_layout->setColumnStretch(0, 1);
    main_layout->setColumnStretch(1, 1);
    // Aligned to the top, a short column keeps its natural height instead of being stretched to
    // match the longer one beside it.
    main_layout->addWidget(build_recent(main), 0, 0, Qt::AlignTop);
    main_layout->addWidget(build_highlights(main), 0, 1, Qt::AlignTop);
    // The stretch of 1 gives the main panel the spare height on a tall window; the other panels
    // keep the height they need.
    layout_->addWidget(main, 1);

    layout_->addWidget(build_categories(page));
    // Coloured by the screen's style sheet, as every widget here.
    QPushButton* more = make_button(page, QStringLiteral("Meer statistieken"), app_.fonts().FONT_BUTTON);
    // The button gets its colours through this name, by the narrowed rules at the end of
    // dashboard_stylesheet. Renaming it here means renaming it there.
    more->setObjectName(QStringLiteral("statistics_button"));
    more->setFixedHeight(34);
    connect(more, &QPushButton::clicked, this, [app] { app->show_statistics(); });
    layout_->addWidget(more, 0, Qt::AlignRight);
}

// A grid of four columns: thumbnail, name above category, amount, "Open" button. The heading spans
// all four in row 0 and the pieces follow from row 1, in the order the query gives them.
QWidget* DashboardScreen::build_recent(QWidget* parent)
{
    const Fonts& fonts = app_.fonts();
    auto* column = new QWidget(parent);
    column->setObjectName(QStringLiteral("recent_items"));
    auto* layout = new QGridLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(10);
    layout->setVerticalSpacing(6);
    // Only the text column stretches. It takes the spare width and is the one to give way on a
    // narrow window, so the amount and the button keep theirs.
    layout->setColumnStretch(1, 1);
    layout->addWidget(named_label(column, QStringLiteral("recent_heading"), QStringLiteral("Laatste toevoegingen"), fonts.FONT_SECTION, "navy_dark"),
                      0, 0, 1, 4);
    const Rows items = app_.db().recent_items(10);
    if (items.empty()) {
        layout->addWidget(named_label(column, QStringLiteral("recent_empty"), QStringLiteral("Nog geen items toegevoegd."),
                                      fonts.FONT_TEXT, "muted"),
                          1, 0, 1, 4);
        // The heading with this one line is a complete column, so the caller needs no separate
        // case for an empty collection.
        return column;
    }
    // The grid row starts at 1 because the heading has row 0, while the object names count from 0:
    // the first piece stands in row 1 and its widgets are called recent_0_name, recent_0_value and
    // so on.
    int r = 1;
    for (const Row& item : items) {
        const qint64 id = row_value(item, QStringLiteral("id"), 0).toLongLong();
        const QString row_name = QStringLiteral("recent_%1").arg(r - 1);

        // Made off the interface thread: a huge photo never holds up the dashboard.
        auto* thumb = new ThumbnailLabel(app_.thumbnails(), row_text(item, QStringLiteral("hoofdfoto")), QSize(44, 44),
                                         QStringLiteral("📷"), fonts.FONT_ICON, QSize(50, 44), column);
        thumb->setObjectName(row_name + QStringLiteral("_thumb"));
        layout->addWidget(thumb, r, 0);

        // Name and category share one grid cell through this holder, without spacing between them,
        // so each piece takes a single grid row.
        auto* lines = new QWidget(column);
        auto* lines_layout = new QVBoxLayout(lines);
        lines_layout->setContentsMargins(0, 0, 0, 0);
        lines_layout->setSpacing(0);
        lines_layout->addWidget(elided_label(lines, row_name + QStringLiteral("_name"),
                                             row_text(item, QStringLiteral("naam")), fonts.FONT_LABEL, "text"));
        lines_layout->addWidget(elided_label(lines, row_name + QStringLiteral("_category"),
                                            text_or(item, QStringLiteral("categorie"), QStringLiteral("Onbekend")),
                                            fonts.FONT_LABEL, "text"));
        layout->addWidget(lines, r, 1);

        // The same rule as for the highlights: the insured value, or the purchase price when that
        // is 0. It uses the label that is not shortened, since a cut amount could be read as
        // another amount.
        QLabel* value = named_label(column, row_name + QStringLiteral("_value"), format_euro(display_value(item)),
                                    fonts.FONT_LABEL, "ok");
        // By itself the amount says nothing about which piece it belongs to, so the name is its
        // description.
        value->setAccessibleDescription(row_text(item, QStringLiteral("naam")));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(value, r, 2);

        QPushButton* open = open_button(column, fonts, row_name + QStringLiteral("_open"));
        FlonkerveldManagerApp* app = &app_;
        // The id is copied into the lambda, as the rows are gone once this method returns. The
        // screen is the receiver, so the connection ends when the screen is deleted.
        connect(open, &QPushButton::clicked, this, [app, id] { app->show_item_detail(id); });
        layout->addWidget(open, r, 3);
        ++r;
    }
    return column;
}

// The title spans both columns; the name and value stand below it at the left, with the button
// beside them. The open function must be set: unlike in simple_stat_card it is not checked, and
// calling an empty std::function throws.
QWidget* DashboardScreen::highlight_block(QWidget* parent, const QString& object_name, const QString& title,
                                          const QString& name, const QString& value, std::function<void()> open,
                                          bool value_is_amount)
{
    const Fonts& fonts = app_.fonts();
    QFrame* block = panel_frame(parent, object_name, "snow");
    auto* layout = new QGridLayout(block);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setVerticalSpacing(2);
    layout->setColumnStretch(0, 1);
    layout->addWidget(named_label(block, QStringLiteral("highlight_title"), title, fonts.FONT_LABEL, "navy_dark"), 0,
                      0, 1, 2);
    // An empty name shows as "-", so the block keeps its three lines and its height.
    QLabel* name_label = elided_label(block, QStringLiteral("highlight_name"),
                                      name.isEmpty() ? QStringLiteral("-") : name, fonts.FONT_SECTION, "text");
    name_label->setAccessibleDescription(title);
    layout->addWidget(name_label, 1, 0);
    // An amount shows whole; a category or date may give way.
    const auto make_value = value_is_amount ? named_label : elided_label;
    // make_value points to one of the two label helpers. Both take the same arguments, so the
    // choice only affects how a value behaves when it is too wide.
    QLabel* value_label = make_value(block, QStringLiteral("highlight_value"), value, fonts.FONT_TEXT, "ok");
    value_label->setAccessibleDescription(title);
    layout->addWidget(value_label, 2, 0);
    QPushButton* button = open_button(block, fonts, QStringLiteral("highlight_open"));
    connect(button, &QPushButton::clicked, this, [open = std::move(open)] { open(); });
    // Starts in row 1 and spans two rows, so it is centred against the name and value together,
    // below the title.
    layout->addWidget(button, 1, 1, 2, 1, Qt::AlignVCenter);
    return block;
}

// Each of the three queries may come back without a row, and then its block is left out and the
// others move up. The text for an empty column appears only when all three are missing.
QWidget* DashboardScreen::build_highlights(QWidget* parent)
{
    const Fonts& fonts = app_.fonts();
    Database& db = app_.db();
    FlonkerveldManagerApp* app = &app_;
    auto* column = new QWidget(parent);
    column->setObjectName(QStringLiteral("highlights"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(named_label(column, QStringLiteral("highlights_heading"), QStringLiteral("Topstukken"), fonts.FONT_SECTION, "navy_dark"));

    int shown = 0;
    if (const OptionalRow top = db.top_insurance_item()) {
        const qint64 id = row_value(*top, QStringLiteral("id"), 0).toLongLong();
        // The amount follows display_value as in the list of additions, so the same piece shows
        // the same figure in both places. The last argument marks it as an amount, which keeps it
        // from being shortened.
        layout->addWidget(highlight_block(column, QStringLiteral("highlight_top"), QStringLiteral("🏆 Hoogste waarde"),
                                          row_text(*top, QStringLiteral("naam")), format_euro(display_value(*top)),
                                          [app, id] { app->show_item_detail(id); }, true));
        ++shown;
    }
    if (const OptionalRow newest = db.newest_item()) {
        const qint64 id = row_value(*newest, QStringLiteral("id"), 0).toLongLong();
        // The value is a category here, so value_is_amount stays at its default of false and a
        // long one is shortened.
        layout->addWidget(highlight_block(column, QStringLiteral("highlight_newest"), QStringLiteral("⭐ Nieuwste item"),
                                          row_text(*newest, QStringLiteral("naam")),
                                          text_or(*newest, QStringLiteral("categorie"), QStringLiteral("Onbekend")),
                                          [app, id] { app->show_item_detail(id); }));
        ++shown;
    }
    if (const OptionalRow repair = db.latest_repair()) {
        const qint64 id = row_value(*repair, QStringLiteral("id"), 0).toLongLong();
        // This row is a repair, not a piece: the piece's name is under itemnaam, and the id is
        // that of the repair, so the button has to open the repair's screen.
        layout->addWidget(highlight_block(column, QStringLiteral("highlight_repair"),
                                          QStringLiteral("🔧 Laatste reparatie"), row_text(*repair, QStringLiteral("itemnaam")),
                                          text_or(*repair, QStringLiteral("datum"), QStringLiteral("-")),
                                          [app, id] { app->show_repair_detail(id); }));
        ++shown;
    }
    if (shown == 0)
        layout->addWidget(named_label(column, QStringLiteral("highlights_empty"),
                                      QStringLiteral("Nog geen topstukken beschikbaar."), fonts.FONT_TEXT, "muted"));
    return column;
}

// Fills one panel with a block for each category the query returns, in that order. With no
// categories the panel holds the heading and one line of text.
QWidget* DashboardScreen::build_categories(QWidget* parent)
{
    const Fonts& fonts = app_.fonts();
    QFrame* panel = panel_frame(parent, QStringLiteral("categories_panel"), "square");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(18, 14, 18, 16);
    layout->setSpacing(10);
    layout->addWidget(named_label(panel, QStringLiteral("categories_heading"),
                                  QStringLiteral("Collectie per categorie"), fonts.FONT_SECTION, "navy_dark"));
    const std::vector<CategoryCount> counts = app_.db().category_counts();
    if (counts.empty()) {
        layout->addWidget(named_label(panel, QStringLiteral("categories_empty"),
                                      QStringLiteral("Nog geen categorieën beschikbaar."), fonts.FONT_TEXT, "muted"));
        return panel;
    }
    // Six equal columns; a long name gives way, the count never does.
    auto* blocks = new QWidget(panel);
    blocks->setObjectName(QStringLiteral("category_blocks"));
    auto* blocks_layout = new FlowLayout(blocks, FlowLayout::Mode::Uniform, 12, 10);
    blocks_layout->set_minimum_cells(6);
    // Counts from 0 and serves only the object names (category_0, category_1); the layout places
    // the blocks in the order they are added.
    int column = 0;
    for (const CategoryCount& c : counts) {
        QFrame* block = panel_frame(blocks, QStringLiteral("category_%1").arg(column++), "snow");
        auto* block_layout = new QVBoxLayout(block);
        block_layout->setContentsMargins(12, 10, 12, 10);
        block_layout->setSpacing(2);
        block_layout->addWidget(elided_label(block, QStringLiteral("category_name"), c.categorie, fonts.FONT_LABEL,
                                             "navy_dark"));
        QLabel* count = named_label(block, QStringLiteral("category_count"), QStringLiteral("%1 items").arg(c.aantal),
                                    fonts.FONT_TEXT, "muted");
        // The count is a label apart from the name, so the category is added as its description.
        count->setAccessibleDescription(c.categorie);
        block_layout->addWidget(count);
        blocks_layout->addWidget(block);
    }
    layout->addWidget(blocks);
    return panel;
}

// Also the way to refresh: deleting and undoing both end here, and the new screen then shows the
// changed totals and the current undo bar. The old content is cleared before the new header and
// body are put in.
void FlonkerveldManagerApp::show_dashboard()
{
    clear_content();
    header(QStringLiteral("Dashboard"), QStringLiteral("Overzicht van uw collectie"));
    // Built in the content area: moving a finished screen there would make
    // the toolkit work out the styles of all its widgets a second time.
    set_body(new DashboardScreen(*this, content()));
}

}  // namespace fvm
