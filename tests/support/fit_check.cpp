/*
 * Measures a laid-out window and turns each thing that doesn't fit into one line of text, so an
 * empty list means no fault was found. One check walks the widgets: first whether parents cut them
 * off, then whether their own text fits, then overlaps and sideways scrolling. The other measures
 * the columns of the collection list against their headers and the rows in view. Both read the
 * geometry as it stands, so call settle_layout() after showing or resizing the window and before
 * measuring.
 */
#include "support/fit_check.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QTextEdit>

#include "ui/collection/collection_table.h"
#include "ui/text_labels.h"

namespace fvm::test {

namespace {

// Names a widget for a fault line by class, object name, text and nearest named ancestor, such as:
// QLabel 'title' "Some text" in 'page'. Parts that are empty are left out, except the widget's own
// name.
QString describe(const QWidget* widget)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    QString where;
    for (const QWidget* w = widget->parentWidget(); w && where.isEmpty(); w = w->parentWidget())
        where = w->objectName();
    // Both values go in with one arg() call, so a "%1" inside an object name isn't taken for a
    // place to fill.
    QString described = QStringLiteral("%1 '%2'").arg(QString::fromLatin1(widget->metaObject()->className()),
                                                        widget->objectName());
    if (!text.isEmpty())
        described += QStringLiteral(" \"%1\"").arg(text.simplified().left(50));
    if (!where.isEmpty())
        described += QStringLiteral(" in '%1'").arg(where);
    return described;
}

QString rect_text(const QRect& r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// The parts of other widgets (a choice box's entry, a table's header) belong
// to those widgets, which are checked themselves.
bool is_part_of_another_widget(const QWidget* widget, const QWidget* window)
{
    // A plain QScrollArea doesn't count as an owner, because its page holds the window's own
    // labels and inputs, which must be checked. Other scroll areas, such as text edits and tables,
    // do count. The window itself ends the walk.
    for (const QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QComboBox*>(w) ||
            qobject_cast<const QLineEdit*>(w) ||
            (qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QScrollArea*>(w)))
            return true;
    return false;
}

bool is_checked_kind(const QWidget* widget)
{
    return qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QAbstractItemView*>(widget);
}

// Where a widget is cut off by a parent that doesn't show all of it; empty
// when it shows whole. The page of a scroll area shows whole by definition:
// it can be scrolled to (sideways scrolling is judged on its own).
QString cut_by_parents(const QWidget* widget, const QWidget* window)
{
    // A widget without size would lie inside nearly any parent, so it is reported before the walk.
    if (widget->width() <= 0 || widget->height() <= 0)
        return QStringLiteral("has no room (%1)").arg(rect_text(widget->geometry()));
    // This rectangle is carried upwards and, at each step, expressed in the coordinates of the
    // next parent. A label of 100x20 at 10,5 reaches x 109, so a parent 105 px wide cuts it off.
    QRect r = widget->rect();
    const QWidget* child = widget;
    while (child != window) {
        const QWidget* parent = child->parentWidget();
        if (!parent)
            break;
        r.translate(child->pos());
        // A scroll area's page is a child of the viewport, and the viewport a child of the area,
        // hence the look one parent further. From there the walk goes on with the whole area in
        // place of the widget, so an area that is itself cut off is still found, once for each
        // checked widget on its page.
        const auto* area = qobject_cast<const QScrollArea*>(parent->parentWidget());
        if (area && area->widget() == child) {
            child = area;
            r = area->rect();
            continue;
        }
        if (!parent->rect().contains(r))
            return QStringLiteral("is cut off by %1 (%2 of %3)").arg(describe(parent), rect_text(r),
                                                                    rect_text(parent->rect()));
        child = parent;
    }
    return {};
}

QString label_problem(const QLabel* label)
{
    // Shortened with an ellipsis on purpose; pictures have no text to cut.
    const auto* elided = qobject_cast<const ElidedLabel*>(label);
    if ((elided && elided->elides()) || !label->pixmap().isNull() || label->text().isEmpty())
        return {};
    if (label->wordWrap() || label->hasHeightForWidth()) {
        // Wrapped text breaks between words, so the least width follows from the longest piece
        // that can't be broken. Width is judged first, as a height worked out for too narrow a
        // label would say little.
        const int least = label->minimumSizeHint().width();
        if (label->width() < least)
            return QStringLiteral("has a word of %1 px in %2 px").arg(least).arg(label->width());
        // The height needed depends on the width the label really got: text that takes two lines
        // at 300 px may take three at 200.
        const int needed = label->heightForWidth(label->width());
        if (label->height() < needed)
            return QStringLiteral("needs %1 px of height for its lines, shows %2").arg(needed).arg(label->height());
        return {};
    }
    // Without wrapping, the size hint is the room for the text as it stands, so both directions
    // must reach it.
    const QSize needed = label->sizeHint();
    if (label->width() < needed.width() || label->height() < needed.height())
        return QStringLiteral("needs %1x%2 for its text, shows %3x%4")
            .arg(needed.width())
            .arg(needed.height())
            .arg(label->width())
            .arg(label->height());
    return {};
}

QString button_problem(const QAbstractButton* button)
{
    // Only push buttons with text are measured here. Check boxes, tool buttons and the like pass,
    // though fit_problems() has by then tested them for being cut off by their parents.
    const auto* push = qobject_cast<const QPushButton*>(button);
    if (!push || push->text().isEmpty())
        return {};
    // The option is filled by hand because QPushButton keeps its own initStyleOption() protected.
    // The style needs it to tell how much of the button is left for contents inside the frame and
    // padding.
    QStyleOptionButton option;
    option.initFrom(push);
    option.text = push->text();
    option.icon = push->icon();
    option.iconSize = push->iconSize();
    if (push->isFlat())
        option.features |= QStyleOptionButton::Flat;
    const QRect contents = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
    const QFontMetrics fm = push->fontMetrics();
    int needed = fm.horizontalAdvance(push->text());
    // A text of 60 px with an icon of 16 px needs 80 in all, so a contents width of 78 is
    // reported.
    if (!push->icon().isNull())
        needed += push->iconSize().width() + 4;
    if (needed > contents.width() || fm.height() > contents.height())
        return QStringLiteral("text needs %1 px, the button shows %2x%3")
            .arg(needed)
            .arg(contents.width())
            .arg(contents.height());
    return {};
}

// Widgets side by side in one parent that lie over each other, as a logo
// that a low window pushes over the title below it.
QStringList overlapping_children(const QWidget* parent, const QWidget* window)
{
    // These widgets arrange their inner parts themselves, so overlaps among those parts are no
    // fault of the window's layout.
    if (qobject_cast<const QAbstractScrollArea*>(parent) || qobject_cast<const QComboBox*>(parent) ||
        qobject_cast<const QLineEdit*>(parent))
        return {};
    QList<const QWidget*> shown;
    for (const QObject* object : parent->children()) {
        const auto* child = qobject_cast<const QWidget*>(object);
        // Child windows such as dialogs are left out: their position is on the screen, not in the
        // parent.
        if (child && !child->isWindow() && child->isVisibleTo(window) && child->width() > 0 && child->height() > 0)
            shown << child;
    }
    QStringList problems;
    // Starting at i + 1 compares each pair once. Neighbours that only touch don't intersect: one
    // at x 0 with width 100 ends at 99, and the next may start at 100.
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                problems << describe(shown[i]) + QStringLiteral(" lies over ") + describe(shown[j]);
    return problems;
}

}  // namespace

QStringList fit_problems(QWidget* window, bool sideways_scrolling_allowed)
{
    QStringList problems;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || !is_checked_kind(widget) || is_part_of_another_widget(widget, window))
            continue;
        QString problem = cut_by_parents(widget, window);
        // The text is measured only when the widget shows whole, so a widget gives at most one
        // line in this loop.
        if (problem.isEmpty()) {
            if (const auto* label = qobject_cast<const QLabel*>(widget))
                problem = label_problem(label);
            else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
                problem = button_problem(button);
        }
        if (!problem.isEmpty())
            problems << describe(widget) + QLatin1Char(' ') + problem;
    }
    // findChildren() doesn't return the window itself, so its direct children are compared
    // separately.
    problems << overlapping_children(window, window);
    for (const QWidget* parent : window->findChildren<QWidget*>())
        if (parent->isVisibleTo(window) && !is_part_of_another_widget(parent, window))
            problems << overlapping_children(parent, window);
    for (const QAbstractScrollArea* area : window->findChildren<QAbstractScrollArea*>()) {
        if (!area->isVisibleTo(window) || qobject_cast<const QComboBox*>(area->parentWidget()))
            continue;
        // A scroll bar's maximum is above 0 only when the contents pass the viewport: a page of
        // 500 px in a QScrollArea showing 460 gives 40.
        const QScrollBar* bar = area->horizontalScrollBar();
        if (bar->maximum() <= 0)
            continue;
        if (area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            problems << describe(area) + QStringLiteral(" hides %1 px on the right").arg(bar->maximum());
        else if (!sideways_scrolling_allowed)
            problems << describe(area) + QStringLiteral(" scrolls sideways by %1 px").arg(bar->maximum());
    }
    return problems;
}

QStringList collection_list_problems(const CollectionTableView* view, const ListFit& fit)
{
    using Col = CollectionTableModel;
    QStringList problems;
    const QHeaderView* header = view->horizontalHeader();
    if (!fit.sideways_scrolling_allowed) {
        if (view->horizontalScrollBar()->maximum() > 0)
            problems << QStringLiteral("the list scrolls sideways by %1 px").arg(view->horizontalScrollBar()->maximum());
        // Compared for inequality, so both a blank strip on the right and columns running past the
        // edge are found.
        if (header->length() != view->viewport()->width())
            problems << QStringLiteral("the columns take %1 px of %2").arg(header->length()).arg(view->viewport()->width());
    }
    // The room a header asks for its text, with the sort arrow and without.
    auto* measured = const_cast<QHeaderView*>(header);
    // While the sort indicator is shown, Qt's size hint reserves room for the arrow in every
    // section, sorted or not. It is therefore switched for each measurement and left on
    // afterwards; this is why the header must be writable.
    const auto header_room = [measured](int section, bool arrow) {
        measured->setSortIndicatorShown(arrow);
        const int room = measured->sectionSizeHint(section);
        measured->setSortIndicatorShown(true);
        return room;
    };
    QStyleOptionViewItem option;
    option.initFrom(view);
    const int first = std::max(0, view->rowAt(0));
    // rowAt() gives -1 below the last row, so when the rows don't fill the viewport the last one
    // is taken. An empty list gives first 0 and last -1, and the row loop doesn't run.
    const int last = view->rowAt(view->viewport()->height() - 1) < 0 ? view->model()->rowCount() - 1
                                                                       : view->rowAt(view->viewport()->height() - 1);
    const auto width = [&](int c) { return header->sectionSize(view->section(c)); };
    for (int c = 0; c < Col::ColumnCount; ++c) {
        if (!view->is_shown(c))
            continue;
        const QString heading = Col::header_text(c);
        const bool sorted = header->sortIndicatorSection() == view->section(c);
        // Starts at the header's need and grows with the values in view, to serve the spare width
        // check below.
        int widest = header_room(view->section(c), sorted);
        if (widest > width(c))
            problems << QStringLiteral("the header %1 is cut short: %2 px of %3").arg(heading).arg(width(c)).arg(widest);
        for (int row = first; row <= last; ++row) {
            const int needed = view->itemDelegate()->sizeHint(option, view->cell(row, c)).width();
            widest = std::max(widest, needed);
            // Other columns may show their text shortened; a number cut short could be read as a
            // different one.
            if ((c == Col::Artikelnummer || Col::is_amount(c)) && needed > width(c))
                problems << QStringLiteral("%1 of row %2 is cut short: %3 px of %4")
                                .arg(Col::header_text(c))
                                .arg(row)
                                .arg(width(c))
                                .arg(needed);
        }
        // Two pixels of slack are allowed: with 75 px as the widest need, 77 passes and 78 is
        // reported.
        if (fit.spare_to_name && c != Col::Naam && width(c) > widest + 2)
            problems << QStringLiteral("%1 is %2 px wide for %3 px of text").arg(Col::header_text(c)).arg(width(c)).arg(widest);
    }
    // Tested outside the loop, so a hidden name column, whose section measures 0, is reported as
    // well.
    if (width(Col::Naam) < 100)
        problems << QStringLiteral("the name has only %1 px").arg(width(Col::Naam));
    return problems;
}

void settle_layout(QWidget* window)
{
    // Rows whose height follows their width settle over a few passes.
    for (int pass = 0; pass < 4; ++pass) {
        // Layout requests go first, so the events handled next meet the new sizes. Handling them
        // can post further requests, which the next pass picks up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    window->update();
}

// A screen of 1920x1080 gives 1920x1010: 40 px go to the task bar and 30 to the title bar.
QSize maximised_client_size(const QSize& screen)
{
    return {screen.width(), screen.height() - TASK_BAR - TITLE_BAR};
}

}  // namespace fvm::test
