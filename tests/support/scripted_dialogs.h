#pragma once

#include <QList>
#include <QQueue>
#include <QString>

#include "ui/dialogs.h"

namespace fvm::test {

// Records every dialog the program asks for and answers from queues.
// An unexpected question or file dialog (empty queue) counts as "Nee" or
// "cancelled" and is recorded, so the test can fail on it.
class ScriptedDialogs final : public Dialogs {
public:
    struct Call {
        QString kind;  // information, warning, error, question, open_file
        QString title;
        QString text;  // the message; for open_file the start folder
        FileFilters filters;
    };

    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& title, const QString& text) override;
    bool question(QWidget* parent, const QString& title, const QString& text) override;
    QString open_file(QWidget* parent, const QString& title, const QString& start_dir,
                      const FileFilters& filters) override;

    void answer_question(bool yes) { answers_.enqueue(yes); }
    // An empty path means the dialog is cancelled.
    void choose_file(const QString& path) { files_.enqueue(path); }

    const QList<Call>& calls() const { return calls_; }
    // The calls of one kind.
    QList<Call> calls(const QString& kind) const;
    // The last call, or an empty one.
    Call last() const { return calls_.isEmpty() ? Call{} : calls_.last(); }
    void clear() { calls_.clear(); }
    int unanswered() const { return answers_.size() + files_.size(); }

private:
    QList<Call> calls_;
    QQueue<bool> answers_;
    QQueue<QString> files_;
};

}  // namespace fvm::test
