/*
 * Shows one stored repair in a window of its own and can delete it from there. show_repair_detail
 * reads the record by its id and hands it to the RepairDetailWindow constructor, which copies what
 * it needs into labels, members and button handlers. The delete button leads to
 * delete_repair_from_detail, which asks, deletes, closes the window and then turns the main window
 * to the piece. A database failure while reading or deleting ends in an error dialog.
 */
#include "ui/repairs/repair_detail_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/money.h"
#include "ui/app.h"
#include "ui/keyboard.h"
#include "ui/widgets.h"

namespace fvm {

void FlonkerveldManagerApp::show_repair_detail(qint64 repair_id)
{
    // The record is read before a window is built, so a failed read or a repair that is gone ends
    // in a dialog and no half-filled window appears.
    OptionalRow repair;
    try {
        repair = db().get_repair(repair_id);
    } catch (const DatabaseError& e) {
        dialogs().error(this, QStringLiteral("Reparatie niet geopend"),
                        QStringLiteral("De reparatie kon niet worden gelezen.\n\n") + e.text());
        return;
    }
    if (!repair) {
        dialogs().warning(this, QStringLiteral("Niet gevonden"), QStringLiteral("Deze reparatie bestaat niet meer."));
        return;
    }
    // Every call opens a further window, also for a repair already shown.
    auto* window = new RepairDetailWindow(*this, *repair);
    // Raising and activating after show asks for a place in front of the other windows and for the
    // keyboard.
    window->show();
    window->raise();
    window->activateWindow();
}

RepairDetailWindow::RepairDetailWindow(FlonkerveldManagerApp& app, const Row& repair)
    : QWidget(&app, Qt::Window), app_(app)
{
    const Fonts& fonts = app_.fonts();
    // The row belongs to show_repair_detail and is gone once that returns, so the ids go into
    // members and the photo paths into strings that the button handlers capture by value.
    repair_id_ = row_value(repair, QStringLiteral("id"), 0).toLongLong();
    item_id_ = row_value(repair, QStringLiteral("item_id"), 0).toLongLong();
    const QString foto_voor = row_text(repair, QStringLiteral("foto_voor"));
    const QString foto_na = row_text(repair, QStringLiteral("foto_na"));

    setObjectName(QStringLiteral("repair_detail_window"));
    // No pointer to this window is kept: closing it frees it, and otherwise its parent, the main
    // window, does.
    setAttribute(Qt::WA_DeleteOnClose);
    // A QWidget subclass needs this attribute to paint a stylesheet background; the object name in
    // the selector below keeps the colour from spreading to the child widgets.
    setAttribute(Qt::WA_StyledBackground, true);
    setWindowTitle(QStringLiteral("Reparatiedetail"));
    resize(window_size_on_screen(this, QSize(1100, 720)));
    setStyleSheet(QStringLiteral("QWidget#repair_detail_window { background: %1; }").arg(COLOR_BG));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    QFrame* card = make_named_card(this, QStringLiteral("repair_detail_card"), COLOR_SNOW, 18);
    outer->addWidget(card);
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(2, 2, 2, 2);

    // Long notes scroll inside the card instead of pushing the buttons out.
    QScrollArea* scroll = make_scroll_area(card);
    card_layout->addWidget(scroll);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("repair_detail_page"));
    scroll->setWidget(page);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(26, 24, 26, 24);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(12);
    grid->setColumnStretch(1, 1);

    struct Field {
        QString label;
        QString name;
        QString value;
    };
    // An empty text becomes "-" so that its row doesn't look broken; the cost goes through
    // plain_amount instead. The name of a field ends up in the object names: "datum" gives
    // repair_label_datum and repair_value_datum.
    auto dash = [](const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; };
    const Field fields[] = {
        {QStringLiteral("Item"), QStringLiteral("item"), dash(row_text(repair, QStringLiteral("itemnaam")))},
        {QStringLiteral("Datum"), QStringLiteral("datum"), dash(row_text(repair, QStringLiteral("datum")))},
        {QStringLiteral("Probleem"), QStringLiteral("probleem"), dash(row_text(repair, QStringLiteral("probleem")))},
        {QStringLiteral("Oplossing"), QStringLiteral("oplossing"),
         dash(row_text(repair, QStringLiteral("oplossing")))},
        {QStringLiteral("Kosten"), QStringLiteral("kosten"), plain_amount(row_amount(repair, QStringLiteral("kosten")))},
        {QStringLiteral("Uitvoerder"), QStringLiteral("uitvoerder"),
         dash(row_text(repair, QStringLiteral("uitvoerder")))},
        {QStringLiteral("Notities"), QStringLiteral("notities"), dash(row_text(repair, QStringLiteral("notities")))},
    };
    // The seven fields take grid rows 0 to 6, the buttons then land in row 7 and the stretch in
    // row 8. A field added to the array moves the rest down by itself.
    int row = 0;
    for (const Field& field : fields) {
        QLabel* label = make_label(page, field.label, fonts.FONT_LABEL, COLOR_NAVY_DARK);
        label->setObjectName(QStringLiteral("repair_label_") + field.name);
        grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
        // A web address or a name without spaces wraps inside the word
        // rather than being cut off or pushing the buttons out of the window.
        QLabel* value = make_wrapping_label(page, field.value, fonts.FONT_TEXT, COLOR_TEXT);
        value->setObjectName(QStringLiteral("repair_value_") + field.name);
        value->setMaximumWidth(540);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setAccessibleDescription(field.label);
        grid->addWidget(value, row, 1);
        ++row;
    }

    auto* buttons = new QWidget(page);
    auto* buttons_layout = new QHBoxLayout(buttons);
    buttons_layout->setContentsMargins(0, 12, 0, 0);
    buttons_layout->setSpacing(10);
    QPushButton* open_before =
        make_button(buttons, QStringLiteral("Open foto vóór"), fonts.FONT_BUTTON, COLOR_NAVY, COLOR_NAVY_DARK);
    open_before->setObjectName(QStringLiteral("repair_open_before"));
    QPushButton* open_after =
        make_button(buttons, QStringLiteral("Open foto ná"), fonts.FONT_BUTTON, COLOR_NAVY, COLOR_NAVY_DARK);
    open_after->setObjectName(QStringLiteral("repair_open_after"));
    QPushButton* remove = make_button(buttons, QStringLiteral("Verwijder reparatie"), fonts.FONT_BUTTON, COLOR_DANGER,
                                      COLOR_DANGER_HOVER);
    remove->setObjectName(QStringLiteral("repair_delete"));
    for (QPushButton* button : {open_before, open_after, remove}) {
        button->setFixedHeight(38);
        buttons_layout->addWidget(button);
    }
    buttons_layout->addStretch(1);
    grid->addWidget(buttons, row, 1);
    // The empty row under the buttons takes the spare height, which keeps the fields together at
    // the top.
    grid->setRowStretch(row + 1, 1);

    close_on_escape(this);
    // The viewer itself does nothing for an empty or vanished photo.
    connect(open_before, &QPushButton::clicked, this, [this, foto_voor] { app_.open_photo_window(foto_voor); });
    connect(open_after, &QPushButton::clicked, this, [this, foto_na] { app_.open_photo_window(foto_na); });
    // The ids are passed by value, so the function can still use them after it has closed this
    // window.
    connect(remove, &QPushButton::clicked, this,
            [this] { delete_repair_from_detail(app_, this, repair_id_, item_id_); });
}

void delete_repair_from_detail(FlonkerveldManagerApp& app, QWidget* win, qint64 repair_id, qint64 item_id)
{
    // Without a yes the function returns before anything is touched: the record and both windows
    // stay as they are.
    if (!app.dialogs().question(win, QStringLiteral("Verwijderen"),
                                QStringLiteral("Weet je zeker dat je deze reparatie wilt verwijderen?"),
                                Dialogs::Answer::No))
        return;
    try {
        // A repair that another window deleted already is simply gone.
        app.db().delete_repair(repair_id);
    } catch (const DatabaseError& e) {
        // The window stays open after a failure, so the deletion can be tried again from it.
        app.dialogs().error(win, QStringLiteral("Verwijderen mislukt"),
                            QStringLiteral("De reparatie is niet verwijderd.\n\n") + e.text());
        return;
    }
    // The window deletes itself once control is back in the event loop.
    if (win)
        win->close();
    // A form open in the main window with changes that weren't saved stays
    // when the user says so.
    if (app.may_leave_screen())
        app.show_item_detail(item_id);
}

}  // namespace fvm
