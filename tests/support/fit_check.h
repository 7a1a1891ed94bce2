#pragma once

#include <QSize>
#include <QStringList>

class QWidget;

namespace fvm {
class CollectionTableView;
}

namespace fvm::test {

// What a person would see cut off in a shown window, one line per fault:
// - a label whose text is wider or taller than the label shows (labels that
//   elide on purpose, with an ellipsis, are passed over);
// - a button whose text doesn't fit inside it;
// - a label, button or input lying partly outside what its parents show
//   (the page of a scroll area counts as shown: it can be scrolled to);
// - widgets side by side that lie over each other;
// - a scroll area that scrolls sideways, unless sideways scrolling is allowed
//   (overflow hidden behind a scroll bar that is switched off always counts).
QStringList fit_problems(QWidget* window, bool sideways_scrolling_allowed);

// What a person would see wrong in the columns of the collection list, one
// line per fault: a header whose text (and, sorted, its arrow) doesn't fit;
// a 12NC or an amount of a row in view cut short; a name narrower than 100
// pixels; unless sideways scrolling is allowed, a sideways scroll bar or
// columns that leave part of the width blank or pass it; and, given
// spare_to_name, a column other than the name wider than its header and its
// widest value in view need.
struct ListFit {
    bool sideways_scrolling_allowed = false;
    bool spare_to_name = false;
};
QStringList collection_list_problems(const fvm::CollectionTableView* view, const ListFit& fit);

// Lays out a shown window completely, also the rows that depend on their width.
void settle_layout(QWidget* window);

// A desktop's task bar and a window's title bar, in pixels of height.
inline constexpr int TASK_BAR = 40;
inline constexpr int TITLE_BAR = 30;

// The size of a maximised main window on a screen of the given size: the
// screen's width, less a task bar and a title bar in height.
QSize maximised_client_size(const QSize& screen);

}  // namespace fvm::test
