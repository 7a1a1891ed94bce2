#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <QFutureWatcher>
#include <QObject>

#include "core/store/items/field_values.h"

class QLineEdit;

namespace fvm {

// The item form's free-text fields (Merk, Serie, Categorie, Opslaglocatie,
// Winkel / leverancier) offer, as they are typed, the values the collection
// already holds there. The values are read on another thread when the form
// opens, so a large collection never holds up the form; until they are there
// the fields are plain entries. A form closed before stops the read.
class FieldSuggestions final : public QObject {
    Q_OBJECT
public:
    // field: the entry of a key, or nullptr when the form has none.
    FieldSuggestions(const QString& db_path, std::function<QLineEdit*(const QString&)> field, QObject* parent);
    ~FieldSuggestions() override;

    // Whether the values have been read and offered.
    bool ready() const { return ready_; }

private:
    void offer(const FieldValues& values);

    std::function<QLineEdit*(const QString&)> field_;
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    QFutureWatcher<FieldValues> watcher_;
    bool ready_ = false;
};

}  // namespace fvm
