#pragma once

#include <functional>
#include <map>

#include <QWidget>

#include "core/store/items/bulk_edit.h"

class QComboBox;
class QLineEdit;

namespace fvm {

class FlonkerveldManagerApp;
struct ItemField;

// "Bewerk selectie": new values for the selected pieces. Only the fields the
// user fills are changed. A modal window over the main window; "Opslaan"
// hands the filled fields to apply, and the window closes when that says they
// were stored.
class BulkEditWindow : public QWidget {
    Q_OBJECT
public:
    using Apply = std::function<bool(const BulkEdit&)>;
    BulkEditWindow(FlonkerveldManagerApp& app, qint64 count, Apply apply);

    // The fields filled, trimmed; a typed status that equals one of the
    // offered ones but for case is that one.
    BulkEdit edit() const;
    // "Opslaan".
    void save();

    QComboBox* status_field() const;
    QLineEdit* field(const QString& key) const;

private:
    // The input of one field: a choice box for a field with choices.
    QWidget* make_input(const ItemField& field);

    FlonkerveldManagerApp& app_;
    Apply apply_;
    std::map<QString, QWidget*> inputs_;
};

// The lines "Status: Te koop" and so on of the fields an edit sets.
QStringList bulk_edit_lines(const BulkEdit& edit);

}  // namespace fvm
