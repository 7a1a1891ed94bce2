#pragma once

#include <QWidget>

#include "core/store/row.h"

namespace fvm {

class FlonkerveldManagerApp;

// One repair with all its fields, its photos and its deletion, in a window of
// its own beside the main window. It shows the record as it was read when the
// window opened and does not follow later changes.
class RepairDetailWindow : public QWidget {
    Q_OBJECT
public:
    RepairDetailWindow(FlonkerveldManagerApp& app, const Row& repair);

    qint64 repair_id() const { return repair_id_; }
    qint64 item_id() const { return item_id_; }

private:
    FlonkerveldManagerApp& app_;
    qint64 repair_id_ = 0;
    qint64 item_id_ = 0;
};

// Asks for confirmation; on yes deletes the repair, closes the window win and
// shows the piece's detail view in the main window.
void delete_repair_from_detail(FlonkerveldManagerApp& app, QWidget* win, qint64 repair_id, qint64 item_id);

}  // namespace fvm
