#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class QMessageBox;
class QWidget;

namespace fvm {

// One type filter of a file dialog: its label and its patterns ("*.png *.jpg").
struct FileFilter {
    QString label;
    QString patterns;
};
using FileFilters = QList<FileFilter>;

// Every message box and file dialog of the program goes through this, so tests
// can script the answers.
class Dialogs {
public:
    enum class Answer { Yes, No };

    virtual ~Dialogs() = default;
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
    // True for "Ja". The default answer is the button that Enter presses;
    // a question that deletes something has "Nee" as its default.
    virtual bool question(QWidget* parent, const QString& title, const QString& text,
                          Answer default_answer = Answer::Yes) = 0;
    // A question with answers of its own ("Ja", "Nee", "Naar instellingen"),
    // shown left to right; returns the index of the answer chosen. Enter
    // chooses default_answer; Escape and the window's close button choose
    // escape_answer.
    virtual int choice(QWidget* parent, const QString& title, const QString& text, const QStringList& answers,
                       int default_answer, int escape_answer) = 0;
    // The chosen file, or the empty text when cancelled.
    virtual QString open_file(QWidget* parent, const QString& title, const QString& start_dir,
                              const FileFilters& filters) = 0;
    // The path to write to, or the empty text when cancelled. start_path may
    // name a folder or a proposed file in it.
    virtual QString save_file(QWidget* parent, const QString& title, const QString& start_path,
                              const FileFilters& filters) = 0;
    // An existing folder, or the empty text when cancelled.
    virtual QString choose_folder(QWidget* parent, const QString& title, const QString& start_dir) = 0;

    // The information that a file was written, with "Map openen" beside
    // "OK": true when the user asks to see the folder that holds it.
    virtual bool written_file(QWidget* parent, const QString& title, const QString& text)
    {
        information(parent, title, text);
        return false;
    }
    // Several files chosen at once, in the order the dialog gives them; none when cancelled.
    virtual QStringList open_files(QWidget* parent, const QString& title, const QString& start_dir,
                                   const FileFilters& filters)
    {
        const QString one = open_file(parent, title, start_dir, filters);
        return one.isEmpty() ? QStringList() : QStringList{one};
    }
};

// Qt's standard dialogs.
class QtDialogs final : public Dialogs {
public:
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
    bool written_file(QWidget* parent, const QString& title, const QString& text) override;
    QStringList open_files(QWidget* parent, const QString& title, const QString& start_dir,
                           const FileFilters& filters) override;
};

enum class MessageKind { Information, Warning, Error, Question };

// The message box QtDialogs shows (the caller owns it). Its text is always
// plain: a piece's name or a path holding "<" is shown as typed, never read as
// markup. A question has Yes and No buttons, the default answer's the default.
QMessageBox* make_message_box(QWidget* parent, MessageKind kind, const QString& title, const QString& text,
                              Dialogs::Answer default_answer = Dialogs::Answer::Yes);

// The box QtDialogs shows for a choice (the caller owns it): one button per
// answer, in order, the default and escape answers set, the text plain.
QMessageBox* make_choice_box(QWidget* parent, const QString& title, const QString& text, const QStringList& answers,
                             int default_answer, int escape_answer);

// The text of the button beside "OK" of written_file.
inline const QString OPEN_FOLDER_TEXT = QStringLiteral("Map openen");

// "Afbeeldingen (*.png *.jpg);;Alle bestanden (*.*)"
QString filter_string(const FileFilters& filters);

}  // namespace fvm
