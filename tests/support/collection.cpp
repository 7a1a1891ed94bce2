/*
 * Finds the collection screen in the main window and reads or operates it for a test: list texts,
 * headers, clicks and row selection. A test fetches the screen first, which also puts its model
 * under Qt's model checks, and hands it to the other helpers, which need it non-null. Show the
 * window before clicking a header, since the click is aimed by the section's laid-out position.
 */
#include "support/collection.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTest>

#include "support/model_check.h"
#include "ui/app.h"
#include "ui/collection/collection_screen.h"

namespace fvm::test {

CollectionScreen* collection_screen(FlonkerveldManagerApp& app)
{
    auto* screen = qobject_cast<CollectionScreen*>(app.body());
    if (screen)
        check_model(screen->model());
    return screen;
}

QStringList list_column(CollectionScreen* screen, int column)
{
    QStringList out;
    for (int r = 0; r < screen->model()->rowCount(); ++r)
        out << screen->model()->index(r, column).data().toString();
    return out;
}

QStringList visible_headers(CollectionScreen* screen)
{
    QStringList out;
    QHeaderView* header = screen->view()->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        // Walking by place and mapping back to the section keeps the order seen, also when columns
        // were moved.
        const int c = header->logicalIndex(v);
        if (!header->isSectionHidden(c))
            out << screen->view()->model()->headerData(c, Qt::Horizontal).toString();
    }
    return out;
}

void click_header(CollectionScreen* screen, int column)
{
    QHeaderView* header = screen->view()->horizontalHeader();
    const int section = screen->view()->section(column);
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

void select_rows(CollectionScreen* screen, const QList<int>& rows)
{
    QItemSelectionModel* selection = screen->view()->selectionModel();
    selection->clearSelection();
    for (const int row : rows) {
        const QModelIndex index = screen->view()->cell(row, CollectionTableModel::Naam);
        selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current cell without touching the selection built so far; the last
        // row given ends up current.
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
}

void show_window(FlonkerveldManagerApp& app, const QSize& size)
{
    app.resize(size);
    app.show();
    if (!QTest::qWaitForWindowExposed(&app))
        qFatal("the main window is not shown");
}

}  // namespace fvm::test
