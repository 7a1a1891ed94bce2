#pragma once

#include <functional>

#include <QWidget>

#include "core/store/list_query.h"

class QComboBox;
class QLineEdit;

namespace fvm {

class FlonkerveldManagerApp;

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

    QComboBox* status_field() const { return status_; }
    QLineEdit* field(const QString& key) const;

private:
    FlonkerveldManagerApp& app_;
    Apply apply_;
    QComboBox* status_ = nullptr;
    QLineEdit* opslaglocatie_ = nullptr;
    QLineEdit* baknummer_ = nullptr;
    QLineEdit* doosnummer_ = nullptr;
    QLineEdit* categorie_ = nullptr;
};

// The lines "Status: Te koop" and so on of the fields an edit sets.
QStringList bulk_edit_lines(const BulkEdit& edit);

}  // namespace fvm
