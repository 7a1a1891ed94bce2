#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace fvm {

class FlonkerveldManagerApp;
struct DeletedItems;

// The bar "'{naam}' verwijderd" (or "{n} ... verwijderd", the things named by
// what) with "Ongedaan maken", which calls undo.
QWidget* make_undo_bar(FlonkerveldManagerApp& app, QWidget* parent, const DeletedItems& deleted,
                       const std::function<QString(qint64)>& what, const std::function<void()>& undo);

// The dashboard's bar "'{naam}' verwijderd" with "Ongedaan maken", for the
// pieces deleted last, while the program runs and nothing else was deleted;
// nullptr when there is nothing to undo.
QWidget* make_delete_undo_bar(FlonkerveldManagerApp& app, QWidget* parent);

}  // namespace fvm
