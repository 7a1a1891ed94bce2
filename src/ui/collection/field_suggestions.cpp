#include "ui/collection/field_suggestions.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QtConcurrent/QtConcurrentRun>

namespace fvm {

FieldSuggestions::FieldSuggestions(const QString& db_path, std::function<QLineEdit*(const QString&)> field,
                                   QObject* parent)
    : QObject(parent), field_(std::move(field))
{
    connect(&watcher_, &QFutureWatcher<FieldValues>::finished, this, [this] { offer(watcher_.result()); });
    // The read holds only its own copies, so it may outlive the form.
    watcher_.setFuture(
        QtConcurrent::run([db_path, stop = stop_] { return read_field_values(db_path, stop.get()); }));
}

FieldSuggestions::~FieldSuggestions()
{
    stop_->store(true);
}

void FieldSuggestions::offer(const FieldValues& values)
{
    for (const auto& [key, texts] : values) {
        QLineEdit* edit = field_(key);
        if (!edit || texts.isEmpty())
            continue;
        auto* completer = new QCompleter(texts, edit);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setFilterMode(Qt::MatchStartsWith);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        completer->setMaxVisibleItems(8);
        // The list in the entry's own letter, not the platform's smaller one.
        completer->popup()->setFont(edit->font());
        edit->setCompleter(completer);
    }
    ready_ = true;
}

}  // namespace fvm
