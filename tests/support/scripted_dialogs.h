#pragma once

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

#include "ui/dialogs.h"

namespace fvm::test {

// Records every dialog the program asks for and answers from queues.
// An unexpected question or file dialog (empty queue) counts as "Nee" or
// "cancelled" and is recorded, so the test can fail on it.
class ScriptedDialogs final : public Dialogs {
public:
    struct Call {
        // information, warning, error, question, choice, open_file (also open_files), save_file, choose_folder
        QString kind;
        QString title;
        QString text;  // the message; for the file dialogs the start folder or path
        FileFilters filters;
        Answer default_answer = Answer::Yes;  // of a question
        QStringList answers = {};             // of a choice, with its default and escape answer
        int default_choice = -1;
        int escape_choice = -1;
        bool offers_folder = false;           // an information with "Map openen" (written_file)
        bool several_files = false;           // an open_file that takes several (open_files)
    };

    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& title, const QString& text) override;
    bool question(QWidget* parent, const QString& title, const QString& text,
                  Answer default_answer = Answer::Yes) override;
    int choice(QWidget* parent, const QString& title, const QString& text, const QStringList& answers,
               int default_answer, int escape_answer) override;
    QString open_file(QWidget* parent, const QString& title, const QString& start_dir,
                      const FileFilters& filters) override;
    QString save_file(QWidget* parent, const QString& title, const QString& start_path,
                      const FileFilters& filters) override;
    QString choose_folder(QWidget* parent, const QString& title, const QString& start_dir) override;
    // Recorded as an information that offers the folder.
    bool written_file(QWidget* parent, const QString& title, const QString& text) override;
    QStringList open_files(QWidget* parent, const QString& title, const QString& start_dir,
                           const FileFilters& filters) override;

    void answer_question(bool yes) { answers_.enqueue(yes); }
    // The index of the answer the next choice takes; without one a choice
    // takes its escape answer (and is recorded).
    void answer_choice(int index) { choices_.enqueue(index); }
    // "Map openen" for the next written_file (unanswered ones take "OK").
    void answer_open_folder(bool open) { open_folder_answers_.enqueue(open); }
    // The files of the next open_files; an empty list means it is cancelled.
    // Without one, open_files takes the next choose_file as its one file.
    void choose_files(const QStringList& paths) { file_lists_.enqueue(paths); }
    // An empty path means the dialog is cancelled. open_file and save_file
    // take their answers from this one queue, choose_folder from its own.
    void choose_file(const QString& path) { files_.enqueue(path); }
    void choose_folder_answer(const QString& path) { folders_.enqueue(path); }

    const QList<Call>& calls() const { return calls_; }
    // The calls of one kind.
    QList<Call> calls(const QString& kind) const;
    // The last call, or an empty one.
    Call last() const { return calls_.isEmpty() ? Call{} : calls_.last(); }
    void clear() { calls_.clear(); }
    int unanswered() const
    {
        return answers_.size() + choices_.size() + files_.size() + folders_.size() + open_folder_answers_.size() +
               file_lists_.size();
    }

private:
    QList<Call> calls_;
    QQueue<bool> answers_;
    QQueue<int> choices_;
    QQueue<QString> files_;
    QQueue<QString> folders_;
    QQueue<bool> open_folder_answers_;
    QQueue<QStringList> file_lists_;
};

}  // namespace fvm::test
