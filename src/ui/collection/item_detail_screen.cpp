/*
 * Shows one collection piece on a scrolling screen: photos on the left, and on the right its
 * fields, action buttons, documents, value changes and repairs. show_item_detail reads the records
 * and hands them to the constructor, which builds both panels in one go and keeps only the id, the
 * creation time and the photo paths. Previews come in later through callbacks that fill labels and
 * buttons already in place. The right-hand panel is one grid filled from top to bottom, with a
 * running row number that add_value_history takes over and gives back. Static functions turn
 * records into display text and need no widget.
 */
#include "ui/collection/item_detail_screen.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/constants.h"
#include "core/money.h"
#include "core/media/photo_storage.h"
#include "core/store/items/item_fields.h"
#include "ui/app.h"
#include "ui/collection/documents_section.h"
#include "ui/flow_layout.h"
#include "ui/statistics/charts.h"
#include "ui/thumbnails.h"
#include "ui/widgets.h"

namespace fvm {

namespace {

// For texts already in hand; values taken straight from a row go through row_text_or_dash instead.
QString dash_if_empty(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

}  // namespace

// Walks detail_fields() in order and adds exactly one row per field, so an empty field keeps its
// place. The order of the tests matters: profit is caught first, because a profit field that is
// also of the Amount kind would otherwise show its stored figure.
QList<ItemDetailScreen::InfoRow> ItemDetailScreen::info_rows(const Row& item)
{
    QList<InfoRow> rows;
    for (const ItemField* field : detail_fields()) {
        // A field without a label of its own for this screen borrows the header used for exports.
        const QString label = field->detail_label.isEmpty() ? field->export_header : field->detail_label;
        QString value;
        if (field->derived == Derived::Profit) {
            // Worked out from the two prices: the stored winst may be out of date.
            value = plain_amount(item_profit(row_amount(item, QStringLiteral("verkoopprijs")),
                                             row_amount(item, QStringLiteral("aankoopprijs"))));
        } else if (field->kind == ItemFieldKind::Amount) {
            value = plain_amount(row_amount(item, field->key));
        } else if (!field->twin.isEmpty()) {
            // The field's own text wins and the twin only fills a gap: own "" with twin "A" shows
            // "A", own "B" with twin "A" shows "B", and both empty shows "-".
            const QString current = row_text(item, field->key);
            value = dash_if_empty(current.isEmpty() ? row_text(item, field->twin) : current);
        } else {
            value = row_text_or_dash(item, field->key);
        }
        rows.push_back({label, value});
    }
    return rows;
}

// An empty date or problem becomes "-" so the three parts keep their places. The cost has no such
// dash: it is written as an amount with two decimals.
QString ItemDetailScreen::repair_line(const Row& repair)
{
    const QString separator = QStringLiteral("  •  ");
    return row_text_or_dash(repair, QStringLiteral("datum")) + separator +
           row_text_or_dash(repair, QStringLiteral("probleem")) + separator + QStringLiteral("€ ") +
           two_decimals(row_amount(repair, QStringLiteral("kosten")));
}

QString ItemDetailScreen::value_change_line(const ValueChange& change)
{
    const QString separator = QStringLiteral("  •  ");
    // No value and zero are different things here: a missing amount gives "-", while a stored 0 is
    // formatted as an amount.
    const auto amount = [](const std::optional<double>& v) { return v ? plain_amount(*v) : QStringLiteral("-"); };
    // A time that can't be read is shown as it was stored, and "-" appears only when nothing was
    // stored, so an odd record still yields a line.
    const QDateTime at = read_record_time(change.changed_at);
    const QString when = at.isValid() ? at.toString(SETTINGS_TIME_FORMAT) : dash_if_empty(change.changed_at);
    // Only the two known fields have a Dutch name; another one appears under its stored key rather
    // than being dropped.
    const QString field = change.field == INSURED_VALUE_FIELD ? QStringLiteral("Verzekeringswaarde")
                          : change.field == PURCHASE_PRICE_FIELD ? QStringLiteral("Aankoopprijs")
                                                                 : change.field;
    return when + separator + field + separator + amount(change.old_value) + QStringLiteral(" → ") +
           amount(change.new_value);
}

// The records are read only during construction, so the texts don't follow later changes by
// themselves; a fresh screen is needed for that. The id and creation time are set before the body
// runs because build_info_panel and add_value_history rely on them. A row without an id gives
// item_id_ 0.
ItemDetailScreen::ItemDetailScreen(FlonkerveldManagerApp& app, const Row& item, const Rows& repairs,
                                   const ValueHistory& history)
    : app_(app), item_id_(row_value(item, QStringLiteral("id"), 0).toLongLong()),
      created_at_(row_text(item, QStringLiteral("created_at")))
{
    setObjectName(QStringLiteral("item_detail_screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The body scrolls as a whole when a long history or long notes don't fit.
    QScrollArea* scroll = make_scroll_area(this, QStringLiteral("item_detail_viewport"));
    scroll->setObjectName(QStringLiteral("item_detail_scroll"));
    outer->addWidget(scroll);

    auto* holder = new QWidget;
    auto* holder_layout = new QVBoxLayout(holder);
    holder_layout->setContentsMargins(28, 8, 28, 20);
    holder_layout->setSpacing(0);

    QFrame* body = make_named_card(holder, QStringLiteral("item_detail_body"), COLOR_PANEL, 18);
    auto* columns = new QHBoxLayout(body);
    columns->setContentsMargins(16, 16, 16, 16);
    columns->setSpacing(16);
    // Stretch 0 against 1: the photo panel keeps its own width and the fields get all the extra
    // room.
    columns->addWidget(build_photo_panel(item), 0);
    columns->addWidget(build_info_panel(item, repairs, history), 1);
    holder_layout->addWidget(body, 1);
    // The scroll area takes ownership of the holder, which was made without a parent. This comes
    // last because QScrollArea expects the widget's layout to be in place already.
    scroll->setWidget(holder);
}

QWidget* ItemDetailScreen::build_photo_panel(const Row& item)
{
    const Fonts& fonts = app_.fonts();
    // Filled before the preview is requested, since the click handler set up in show_main_photo
    // reads this list.
    photos_ = get_item_photo_paths(item);
    QFrame* panel = make_named_card(this, QStringLiteral("photo_panel"), COLOR_SNOW, 18);
    panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);

    const QString main_photo = row_text(item, QStringLiteral("hoofdfoto"));
    // A path that is empty or whose file is gone gets the plain note below. A file that exists but
    // gives no preview is dealt with later, in show_main_photo.
    if (!main_photo.isEmpty() && QFileInfo::exists(main_photo)) {
        auto* photo = new ClickableLabel(panel);
        photo->setObjectName(QStringLiteral("main_photo"));
        photo->setTextFormat(Qt::PlainText);
        photo->setFont(fonts.FONT_TEXT);
        photo->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(COLOR_MUTED));
        photo->setAlignment(Qt::AlignCenter);
        photo->setWordWrap(true);
        // The full preview size is reserved from the start, so the panel doesn't shift when the
        // picture arrives.
        photo->setFixedSize(330, 330);
        // The preview is made off the interface thread; the view is there at once.
        with_thumbnail(app_.thumbnails(), main_photo, QSize(330, 330), photo,
                       [this, photo, main_photo](const Thumbnail& thumbnail) {
                           show_main_photo(photo, main_photo, thumbnail);
                       });
        layout->addWidget(photo, 0, Qt::AlignHCenter);
    } else {
        QLabel* none = make_label(panel, QStringLiteral("Geen foto beschikbaar"), fonts.FONT_TEXT, COLOR_MUTED);
        none->setObjectName(QStringLiteral("main_photo"));
        none->setFixedSize(300, 260);
        none->setAlignment(Qt::AlignCenter);
        layout->addWidget(none, 0, Qt::AlignHCenter);
    }

    // With a single photo there is no gallery, and the viewer is reached through the main photo.
    if (photos_.size() >= 2)
        add_gallery(panel, layout, photos_);
    layout->addStretch(1);
    return panel;
}

void ItemDetailScreen::add_gallery(QWidget* panel, QVBoxLayout* layout, const QStringList& photos)
{
    const Fonts& fonts = app_.fonts();
    QLabel* heading = make_label(panel, QStringLiteral("Extra foto's"), fonts.FONT_LABEL, COLOR_NAVY_DARK);
    heading->setObjectName(QStringLiteral("gallery_heading"));
    heading->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(heading);
    // Each photo small beside its button, made off the interface thread; the
    // viewer it opens steps through them all.
    const QSize box(44, 44);
    // Names count from 1 and the viewer from 0: for n = 0 the button reads "Open foto 1" and opens
    // index 0.
    for (int n = 0; n < photos.size(); ++n) {
        const QString text = QStringLiteral("Open foto %1").arg(n + 1);
        QPushButton* open = make_button(panel, text, fonts.FONT_BUTTON, COLOR_NAVY, COLOR_NAVY_DARK);
        open->setObjectName(QStringLiteral("gallery_button_%1").arg(n + 1));
        // Leaves 10 pixels around the 44 pixel icon.
        open->setFixedHeight(54);
        open->setIconSize(box);
        open->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Without a ready thumbnail the button just stays without an icon; it still opens the
        // viewer.
        with_thumbnail(app_.thumbnails(), photos[n], box, open, [open](const Thumbnail& thumbnail) {
            if (thumbnail.state == Thumbnail::State::Ready)
                open->setIcon(QIcon(QPixmap::fromImage(thumbnail.image)));
        });
        // The list and n are captured by value, because both the loop variable and the caller's
        // reference may be gone when the click comes.
        connect(open, &QPushButton::clicked, this, [this, photos, n] { app_.open_photo_window(photos, n); });
        layout->addWidget(open);
    }
}

// Receives the outcome of the preview request from build_photo_panel. Only a ready preview gets
// the hand cursor and a click; the other outcomes leave a message in the label. Each Ready call
// adds another connection, so one label must get it only once.
void ItemDetailScreen::show_main_photo(ClickableLabel* photo, const QString& path, const Thumbnail& thumbnail)
{
    switch (thumbnail.state) {
    case Thumbnail::State::Ready:
        photo->setText(QString());
        photo->setPixmap(QPixmap::fromImage(thumbnail.image));
        photo->setAccessibleName(QStringLiteral("Hoofdfoto"));
        photo->setCursor(Qt::PointingHandCursor);
        // The viewer steps on through the other photos.
        connect(photo, &ClickableLabel::clicked, this, [this, path] {
            const QStringList photos = photos_;
            // With photos a, b, c and path b the viewer opens at index 1. A main photo that isn't
            // in the list is shown alone: indexOf gives -1 there, which max turns into 0, the only
            // index of the one-item list.
            app_.open_photo_window(photos.contains(path) ? photos : QStringList{path},
                                   std::max(0, int(photos.indexOf(path))));
        });
        return;
    case Thumbnail::State::TooLarge:
        photo->setText(too_large_text(thumbnail.source_size));
        break;
    default:
        photo->setText(QStringLiteral("Foto kan niet worden geladen"));
        break;
    }
    // Reached only when a message is shown. setFixedSize had set both the minimum and the maximum
    // to 330, so both are loosened here to let the label shrink to the height of its text.
    photo->setMinimumSize(300, 0);
    photo->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

QWidget* ItemDetailScreen::build_info_panel(const Row& item, const Rows& repairs, const ValueHistory& values)
{
    const Fonts& fonts = app_.fonts();
    QFrame* panel = make_named_card(this, QStringLiteral("info_panel"), COLOR_SNOW, 18);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(20, 18, 20, 18);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(6);
    // Values wrap at 620; the room beyond that goes to an empty third column,
    // not to the labels.
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 100);
    grid->setColumnStretch(2, 1);

    const QList<InfoRow> rows = info_rows(item);
    // Always the next free grid row, kept apart from i because of the spacer row. With three
    // fields they land in rows 0, 1 and 3, row 2 is the gap, and the buttons follow in row 4.
    int grid_row = 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (i == rows.size() - 1) {
            // A little air above the notes.
            grid->setRowMinimumHeight(grid_row, 10);
            ++grid_row;
        }
        QLabel* label = make_label(panel, rows[i].label, fonts.FONT_LABEL, COLOR_NAVY_DARK);
        label->setObjectName(QStringLiteral("info_label_%1").arg(i + 1));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // A web address in the notes or a name without spaces wraps inside
        // the word rather than pushing the panel wider than the window.
        QLabel* value = make_wrapping_label(panel, rows[i].value, fonts.FONT_TEXT, COLOR_TEXT);
        value->setObjectName(QStringLiteral("info_value_%1").arg(i + 1));
        value->setMaximumWidth(620);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Lets a screen reader name the field when it lands on the value itself.
        value->setAccessibleDescription(rows[i].label);
        label->setBuddy(value);
        grid->addWidget(label, grid_row, 0, Qt::AlignLeft | Qt::AlignTop);
        // No alignment for the cell: a wrapped label only gets the height
        // for its width when it fills the cell.
        value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        grid->addWidget(value, grid_row, 1);
        ++grid_row;
    }

    // Right-aligned under the values; on a narrow window they take two rows
    // rather than push the panel wider.
    auto* buttons = new QWidget(panel);
    buttons->setObjectName(QStringLiteral("detail_buttons"));
    auto* buttons_layout = new FlowLayout(buttons, FlowLayout::Mode::Natural, 10, 8);
    buttons_layout->setContentsMargins(0, 12, 0, 4);
    buttons_layout->set_row_alignment(Qt::AlignRight);
    QPushButton* repair =
        make_button(buttons, QStringLiteral("+ Reparatie"), fonts.FONT_BUTTON, COLOR_OK, COLOR_OK_HOVER);
    repair->setObjectName(QStringLiteral("add_repair_button"));
    QPushButton* edit = make_button(buttons, QStringLiteral("Bewerken"), fonts.FONT_BUTTON, COLOR_GOLD, COLOR_GOLD_HOVER);
    edit->setObjectName(QStringLiteral("edit_button"));
    QPushButton* copy = make_button(buttons, QStringLiteral("Kopie maken"), fonts.FONT_BUTTON);
    copy->setObjectName(QStringLiteral("copy_button"));
    QPushButton* back =
        make_button(buttons, QStringLiteral("Terug naar collectie"), fonts.FONT_BUTTON, COLOR_NAVY, COLOR_NAVY_DARK);
    back->setObjectName(QStringLiteral("back_button"));
    for (QPushButton* button : {repair, edit, copy, back}) {
        button->setFixedHeight(34);
        buttons_layout->addWidget(button);
    }
    const qint64 id = item_id_;
    connect(repair, &QPushButton::clicked, this, [this, id] { app_.show_repair_form(id); });
    connect(edit, &QPushButton::clicked, this, [this, id] { app_.show_item_form(id); });
    connect(copy, &QPushButton::clicked, this, [this, id] { app_.show_item_copy_form(id); });
    connect(back, &QPushButton::clicked, this, [this] { app_.return_to_collection(); });
    // From here on each block spans all three columns, and grid_row++ uses the free row and moves
    // on in one step.
    grid->addWidget(buttons, grid_row++, 0, 1, 3);
    // Each change of a document is kept at once, as a repair is.
    auto* documents = new DocumentsSection(app_, DocumentsSection::Mode::AtOnce, item_id_,
                                           row_text(item, QStringLiteral("naam")), true, panel);
    documents->setContentsMargins(0, 10, 0, 2);
    grid->addWidget(documents, grid_row++, 0, 1, 3);
    // The returned row must be taken over, or the repair heading would land on top of the value
    // history.
    grid_row = add_value_history(panel, grid, grid_row, values);

    QLabel* history = make_label(panel, QStringLiteral("Reparatiehistorie"), fonts.FONT_BUTTON, COLOR_NAVY_DARK);
    history->setObjectName(QStringLiteral("repair_history_heading"));
    history->setContentsMargins(0, 10, 0, 2);
    grid->addWidget(history, grid_row++, 0, 1, 3);

    if (repairs.empty()) {
        QLabel* none =
            make_label(panel, QStringLiteral("Nog geen reparaties geregistreerd."), fonts.FONT_TEXT, COLOR_MUTED);
        none->setObjectName(QStringLiteral("no_repairs"));
        grid->addWidget(none, grid_row++, 0, 1, 3);
    }
    int n = 0;
    for (const Row& repair_row : repairs) {
        ++n;
        QFrame* frame = make_named_card(panel, QStringLiteral("repair_row_%1").arg(n), COLOR_SNOW, 12);
        auto* row_layout = new QHBoxLayout(frame);
        row_layout->setContentsMargins(12, 6, 8, 6);
        row_layout->setSpacing(10);
        QLabel* line = make_wrapping_label(frame, repair_line(repair_row), fonts.FONT_TEXT, COLOR_TEXT);
        line->setObjectName(QStringLiteral("repair_line"));
        row_layout->addWidget(line, 1);
        auto* open = new QPushButton(QStringLiteral("Open"), frame);
        open->setObjectName(QStringLiteral("repair_open"));
        open->setAccessibleName(QStringLiteral("Open"));
        open->setFixedWidth(70);
        // Taken out now, because the rows belong to the caller and the button is clicked long
        // after they are gone.
        const qint64 repair_id = row_value(repair_row, QStringLiteral("id"), 0).toLongLong();
        connect(open, &QPushButton::clicked, this, [this, repair_id] { app_.show_repair_detail(repair_id); });
        row_layout->addWidget(open, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(frame, grid_row++, 0, 1, 3);
    }
    // The empty row after the last one takes up spare height, which would otherwise spread the
    // rows apart.
    grid->setRowStretch(grid_row, 1);
    return panel;
}

// Adds the heading, then either a note or a chart with the list of changes. row is a copy, so the
// caller only learns how far the grid was filled from the return value, on the early return too.
int ItemDetailScreen::add_value_history(QWidget* panel, QGridLayout* grid, int row, const ValueHistory& history)
{
    const Fonts& fonts = app_.fonts();
    QLabel* heading = make_label(panel, QStringLiteral("Waardeverloop"), fonts.FONT_BUTTON, COLOR_NAVY_DARK);
    heading->setObjectName(QStringLiteral("value_history_heading"));
    heading->setContentsMargins(0, 10, 0, 2);
    grid->addWidget(heading, row++, 0, 1, 3);
    if (history.empty()) {
        QLabel* none = make_label(panel, QStringLiteral("Nog geen waardewijzigingen geregistreerd."), fonts.FONT_TEXT,
                                  COLOR_MUTED);
        none->setObjectName(QStringLiteral("no_value_changes"));
        grid->addWidget(none, row++, 0, 1, 3);
        return row;
    }
    const std::vector<ValuePoint> points = insured_value_points(history, created_at_);
    // One point makes no course through time, so the chart is left out and the list alone tells
    // the story.
    if (points.size() >= 2) {
        QStringList figures;
        // Spells out every point as date and amount, so the chart's figures are also there as
        // text.
        for (const ValuePoint& point : points)
            figures << point.at.toString(FORM_DATE_FORMAT) + QLatin1Char(' ') + plain_amount(point.total);
        ChartView* chart = make_value_points_chart(
            points, QStringLiteral("Verzekeringswaarde door de tijd: ") + figures.join(QStringLiteral("; ")), fonts,
            panel);
        chart->setObjectName(QStringLiteral("value_chart"));
        grid->addWidget(chart, row++, 0, 1, 3);
    }
    // The list newest first, as the repair history.
    int n = 0;
    // Walked from the back, so value_change_1 is the last entry of the history: with three changes
    // it shows history[2].
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        QLabel* line = make_wrapping_label(panel, value_change_line(*it), fonts.FONT_TEXT, COLOR_TEXT);
        line->setObjectName(QStringLiteral("value_change_%1").arg(++n));
        grid->addWidget(line, row++, 0, 1, 3);
    }
    return row;
}

void FlonkerveldManagerApp::show_item_detail(qint64 item_id)
{
    const OptionalRow item = item_to_show(item_id);
    if (!item)
        return;
    Rows repairs;
    ValueHistory history;
    // Both reads come before clear_content, so when one fails the function returns with the
    // present screen still standing and no half-filled one in its place.
    try {
        repairs = db().get_repairs(item_id);
        history = db().value_history(item_id);
    } catch (const DatabaseError& e) {
        report_read_failure(e);
        return;
    }
    clear_content();
    header(QStringLiteral("Itemdetail"), QStringLiteral("Bekijk de gegevens en foto van dit collectie-item"));
    set_body(new ItemDetailScreen(*this, *item, repairs, history));
}

}  // namespace fvm
