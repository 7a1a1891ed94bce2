#include "ui/keyboard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QShortcut>

#include "ui/app.h"
#include "ui/collection/collection_screen.h"
#include "ui/collection/delete_undo.h"
#include "ui/form_screen.h"

namespace fvm {

namespace {

void focus_search_box(FlonkerveldManagerApp& app)
{
    auto* collection = qobject_cast<CollectionScreen*>(app.body());
    if (!collection) {
        if (!app.may_leave_screen())
            return;
        app.show_collection();
        collection = qobject_cast<CollectionScreen*>(app.body());
    }
    if (!collection)
        return;
    collection->search_var()->setFocus(Qt::ShortcutFocusReason);
    collection->search_var()->selectAll();
}

// The first widget Tab reaches on a screen; a page that scrolls is passed
// over for what lies on it.
QWidget* first_tab_stop(QWidget* screen)
{
    for (QWidget* w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain())
        if (screen->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(screen) &&
            w->isEnabled() && !qobject_cast<QScrollArea*>(w))
            return w;
    return nullptr;
}

bool is_input(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractScrollArea*>(w);
}

// Gives a list or table that gets the focus a current row, and scrolls to it,
// so the keyboard's place in it is always in view.
class ShowCurrentRow final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn)
            return false;
        auto* view = qobject_cast<QAbstractItemView*>(watched);
        if (!view || !view->model() || view->model()->rowCount() == 0)
            return false;
        QModelIndex current = view->currentIndex();
        if (!current.isValid()) {
            current = view->model()->index(0, 0);
            view->setCurrentIndex(current);
        }
        if (view->selectionModel() && !view->selectionModel()->hasSelection())
            view->selectionModel()->select(current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->scrollTo(current);
        return false;
    }
};

// Escape that reaches a window (no widget in it took the key) closes it.
class CloseOnEscape final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        if (auto* window = qobject_cast<QWidget*>(watched))
            window->close();
        return true;
    }
};

}  // namespace

void add_main_window_keys(FlonkerveldManagerApp& app)
{
    FlonkerveldManagerApp* window = &app;
    QObject::connect(new QShortcut(QKeySequence::Find, window), &QShortcut::activated, window,
                     [window] { focus_search_box(*window); });
    QObject::connect(new QShortcut(QKeySequence::New, window), &QShortcut::activated, window, [window] {
        if (window->may_leave_screen())
            window->show_new_item_form();
    });
    QObject::connect(new QShortcut(QKeySequence::Save, window), &QShortcut::activated, window, [window] {
        if (auto* form = dynamic_cast<FormScreen*>(window->body()))
            form->save();
    });
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), window), &QShortcut::activated, window,
                     [window] { window->lock_program(); });
    // Takes back the delete, bulk edit or import whose undo the screen offers;
    // a text field keeps Ctrl+Z for its own text.
    QObject::connect(new QShortcut(QKeySequence::Undo, window), &QShortcut::activated, window, [window] {
        if (QAbstractButton* undo = shown_undo_button(window->body()))
            undo->click();
    });
}

void focus_new_screen(QWidget* screen)
{
    static ShowCurrentRow* show_current_row = new ShowCurrentRow(qApp);
    for (QAbstractItemView* view : screen->findChildren<QAbstractItemView*>())
        view->installEventFilter(show_current_row);

    // A field or list that comes first takes the focus, so typing or the
    // arrow keys start there. A screen that starts with buttons or cards takes
    // it itself (on its scrolling page, where the keys scroll it): no button
    // shows a focus ring it wasn't given, and Tab goes on to the first one.
    QWidget* first = first_tab_stop(screen);
    if (first && is_input(first)) {
        first->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget* page = screen->findChild<QScrollArea*>();
    (page && page->isVisibleTo(screen) ? page : screen)->setFocus(Qt::OtherFocusReason);
}

void close_on_escape(QWidget* window)
{
    static CloseOnEscape* filter = new CloseOnEscape(qApp);
    window->installEventFilter(filter);
}

bool enter_submits(QWidget* window, QKeyEvent* event, const std::function<void()>& submit)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    event->accept();
    if (auto* button = qobject_cast<QAbstractButton*>(window->focusWidget()))
        button->click();
    else
        submit();
    return true;
}

}  // namespace fvm
