// Deleting pieces from the collection list and undoing that on the dashboard.
#include "ui/collection/delete_undo.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>

#include "core/money.h"
#include "ui/app.h"
#include "ui/collection/bulk_edit_window.h"
#include "ui/text_labels.h"

namespace fvm {

namespace {

// The dynamic property that marks an undo button, so that shown_undo_button finds it whatever its
// object name or place in the screen.
const char* const kUndoProperty = "fvm_undo";

}  // namespace

void mark_undo_button(QAbstractButton* button)
{
    button->setProperty(kUndoProperty, true);
    set_shortcut_tooltip(button, QKeySequence::Undo);
}

// Gives the first marked button that is enabled and not hidden within the screen. isVisibleTo
// looks at the widgets up to the screen only, so it doesn't matter whether the screen's own window
// is showing.
QAbstractButton* shown_undo_button(QWidget* screen)
{
    if (!screen)
        return nullptr;
    for (QAbstractButton* button : screen->findChildren<QAbstractButton*>())
        if (button->property(kUndoProperty).toBool() && button->isVisibleTo(screen) && button->isEnabled())
            return button;
    return nullptr;
}

// Only words the text: a count of 1 gives the name in quotes, a count of 3 gives what(3) followed
// by "verwijderd". The overload below builds the bar.
QWidget* make_undo_bar(FlonkerveldManagerApp& app, QWidget* parent, const DeletedItems& deleted,
                       const std::function<QString(qint64)>& what, const std::function<void()>& undo)
{
    const QString text = deleted.count == 1 ? QStringLiteral("'%1' verwijderd").arg(deleted.naam)
                                            : QStringLiteral("%1 verwijderd").arg(what(deleted.count));
    return make_undo_bar(app, parent, text, undo);
}

QWidget* make_undo_bar(FlonkerveldManagerApp& app, QWidget* parent, const QString& text,
                       const std::function<void()>& undo)
{
    const Fonts& fonts = app.fonts();
    QFrame* bar = make_named_card(parent, QStringLiteral("undo_bar"), COLOR_SNOW, 12);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 8, 10, 8);
    layout->setSpacing(12);
    // A long name is shortened rather than push "Ongedaan maken" away.
    auto* label = new ElidedLabel(text, bar);
    label->setObjectName(QStringLiteral("undo_text"));
    // The text can hold a name the user typed; as plain text, angle brackets in it are shown
    // instead of read as formatting.
    label->setTextFormat(Qt::PlainText);
    label->setFont(fonts.FONT_LABEL);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(COLOR_TEXT));
    layout->addWidget(label, 1);
    QPushButton* button = make_button(bar, QStringLiteral("Ongedaan maken"), fonts.FONT_BUTTON, COLOR_NAVY,
                                      COLOR_NAVY_DARK);
    button->setObjectName(QStringLiteral("undo_button"));
    button->setFixedHeight(32);
    mark_undo_button(button);
    // With the bar as context the connection ends when the bar is destroyed. The connection holds
    // its own copy of undo, so the caller's may go.
    QObject::connect(button, &QPushButton::clicked, bar, undo);
    layout->addWidget(button);
    return bar;
}

QWidget* make_delete_undo_bar(FlonkerveldManagerApp& app, QWidget* parent)
{
    std::optional<DeletedItems> deleted;
    try {
        deleted = app.db().deleted_items();
    } catch (const DatabaseError&) {
        // Without the copies there is nothing to offer.
    }
    if (!deleted)
        return nullptr;
    // The handler runs long after this call returns, so whatever it points to must live as long as
    // the bar; the app does, the locals here don't.
    FlonkerveldManagerApp* app_ptr = &app;
    return make_undo_bar(app, parent, *deleted, pieces_text, [app_ptr] { app_ptr->undo_last_delete(); });
}

void FlonkerveldManagerApp::delete_item_confirm(qint64 item_id)
{
    delete_items_confirm({item_id});
}

// An empty list does nothing. A single piece is looked up first for its name, and if it has gone
// the method stops without a question. Several pieces are named by their number only. The preset
// answer is No.
void FlonkerveldManagerApp::delete_items_confirm(const std::vector<qint64>& item_ids)
{
    if (item_ids.empty())
        return;
    const QString title = QStringLiteral("Verwijderen");
    // The lookup of the name is inside the try as well, so a failed read ends in the same message
    // as a failed delete.
    try {
        QString question;
        if (item_ids.size() == 1) {
            const OptionalRow item = db().get_item(item_ids.front());
            if (!item)
                return;
            question = QStringLiteral("Weet je zeker dat je '%1' wilt verwijderen?").arg(row_text(*item, QStringLiteral("naam")));
        } else {
            question = QStringLiteral("Weet je zeker dat je %1 wilt verwijderen?").arg(pieces_text(qint64(item_ids.size())));
        }
        if (!dialogs().question(this, title, question, Dialogs::Answer::No))
            return;
        db().delete_items(item_ids);
    } catch (const DatabaseError& e) {
        // Nothing was deleted: the delete runs as one transaction.
        dialogs().error(this, title, QStringLiteral("Het item kon niet worden verwijderd.\n\nReden: %1").arg(e.text()));
        return;
    }
    // Has to come after the delete: make_delete_undo_bar asks the database for the pieces deleted
    // last at the moment it builds the bar.
    show_dashboard();
}

void FlonkerveldManagerApp::undo_last_delete()
{
    try {
        db().undo_delete();
    } catch (const DatabaseError& e) {
        dialogs().error(this, QStringLiteral("Ongedaan maken"),
                        QStringLiteral("Het verwijderen kon niet ongedaan worden gemaakt.\n\nReden: %1").arg(e.text()));
        // Leaves the screen as it is, as nothing was restored that a new dashboard could show.
        return;
    }
    show_dashboard();
}

}  // namespace fvm
