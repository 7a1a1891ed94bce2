#pragma once

#include <QSize>
#include <QStringList>

namespace fvm {
class CollectionScreen;
class FlonkerveldManagerApp;
}

namespace fvm::test {

// The collection screen in the content area, or nullptr.
CollectionScreen* collection_screen(FlonkerveldManagerApp& app);
// The texts of one column of the list, top to bottom.
QStringList list_column(CollectionScreen* screen, int column);
// The headers of the columns shown, left to right.
QStringList visible_headers(CollectionScreen* screen);
// A left click on a column's header.
void click_header(CollectionScreen* screen, int column);
// Selects the rows (as Ctrl-clicks on them do).
void select_rows(CollectionScreen* screen, const QList<int>& rows);
// Shows the main window at the size, so the list has its real geometry.
void show_window(FlonkerveldManagerApp& app, const QSize& size = QSize(1400, 850));

}  // namespace fvm::test
