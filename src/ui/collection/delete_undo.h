#pragma once

#include <functional>

#include <QString>

class QAbstractButton;
class QWidget;

namespace fvm {

class FlonkerveldManagerApp;
struct DeletedItems;

// A bar with the text and "Ongedaan maken", which calls undo; Ctrl+Z presses
// it while it is on the screen (mark_undo_button).
QWidget* make_undo_bar(FlonkerveldManagerApp& app, QWidget* parent, const QString& text,
                       const std::function<void()>& undo);
// Makes a button the one Ctrl+Z presses while it is on the screen, and says so in its tooltip.
void mark_undo_button(QAbstractButton* button);
// The undo button on the screen in the content area, if one is shown.
QAbstractButton* shown_undo_button(QWidget* screen);

// The bar "'{naam}' verwijderd" (or "{n} ... verwijderd", the things named by
// what) with "Ongedaan maken", which calls undo.
QWidget* make_undo_bar(FlonkerveldManagerApp& app, QWidget* parent, const DeletedItems& deleted,
                       const std::function<QString(qint64)>& what, const std::function<void()>& undo);

// The dashboard's bar "'{naam}' verwijderd" with "Ongedaan maken", for the
// pieces deleted last, while the program runs and nothing else was deleted;
// nullptr when there is nothing to undo.
QWidget* make_delete_undo_bar(FlonkerveldManagerApp& app, QWidget* parent);

}  // namespace fvm
