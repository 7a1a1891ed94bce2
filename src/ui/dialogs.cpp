/*
 * Builds and runs message boxes and file dialogs with Qt's own classes. make_message_box and
 * make_choice_box only build a box; the QtDialogs methods run it, turn the button pressed into an
 * answer and delete it. exec runs an event loop in which the parent can be destroyed along with
 * the box, so a QPointer follows the box and turns null when that happens. The file dialogs are
 * Qt's static functions, given the filters as filter_string joins them.
 */
#include "ui/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

namespace fvm {

QString filter_string(const FileFilters& filters)
{
    QStringList parts;
    // Both places are filled in one call, so a "%2" inside a label is left as it is. Qt splits the
    // joined text at ";;" and takes the patterns from the brackets.
    for (const FileFilter& f : filters)
        parts << QStringLiteral("%1 (%2)").arg(f.label, f.patterns);
    return parts.join(QStringLiteral(";;"));
}

QMessageBox* make_message_box(QWidget* parent, MessageKind kind, const QString& title, const QString& text,
                              Dialogs::Answer default_answer)
{
    // These two values serve Information; Warning and Error change only the icon, Question the
    // buttons as well.
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (kind) {
    case MessageKind::Information:
        break;
    case MessageKind::Warning:
        icon = QMessageBox::Warning;
        break;
    case MessageKind::Error:
        icon = QMessageBox::Critical;
        break;
    case MessageKind::Question:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    }
    auto* box = new QMessageBox(icon, title, QString(), buttons, parent);
    // Set before the text: the toolkit would otherwise guess at markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    // default_answer counts only for a question; the other kinds have just OK.
    if (kind != MessageKind::Question)
        box->setDefaultButton(QMessageBox::Ok);
    else
        box->setDefaultButton(default_answer == Dialogs::Answer::No ? QMessageBox::No : QMessageBox::Yes);
    return box;
}

QMessageBox* make_choice_box(QWidget* parent, const QString& title, const QString& text, const QStringList& answers,
                             int default_answer, int escape_answer)
{
    auto* box = new QMessageBox(QMessageBox::Question, title, QString(), QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    for (qsizetype i = 0; i < answers.size(); ++i) {
        // One role for all keeps the buttons in the caller's order on every platform.
        QPushButton* button = box->addButton(answers[i], QMessageBox::ActionRole);
        button->setObjectName(QStringLiteral("choice_%1").arg(i));
        // An index outside the list, such as -1, matches no button, so none is set here.
        if (i == default_answer)
            box->setDefaultButton(button);
        if (i == escape_answer)
            box->setEscapeButton(button);
    }
    return box;
}

namespace {

int run_message_box(QWidget* parent, MessageKind kind, const QString& title, const QString& text,
                    Dialogs::Answer default_answer = Dialogs::Answer::Yes)
{
    // The parent may go while the box is open, and take the box with it.
    const QPointer<QMessageBox> box = make_message_box(parent, kind, title, text, default_answer);
    const int answer = box->exec();
    // The pointer is null if the parent took the box with it, and deleting null does nothing.
    delete box.data();
    return answer;
}

}  // namespace

void QtDialogs::information(QWidget* parent, const QString& title, const QString& text)
{
    run_message_box(parent, MessageKind::Information, title, text);
}

void QtDialogs::warning(QWidget* parent, const QString& title, const QString& text)
{
    run_message_box(parent, MessageKind::Warning, title, text);
}

void QtDialogs::error(QWidget* parent, const QString& title, const QString& text)
{
    run_message_box(parent, MessageKind::Error, title, text);
}

bool QtDialogs::question(QWidget* parent, const QString& title, const QString& text, Answer default_answer)
{
    // False for No, and also when the box went with its parent, as exec then returns Rejected,
    // whatever the default answer was.
    return run_message_box(parent, MessageKind::Question, title, text, default_answer) == QMessageBox::Yes;
}

int QtDialogs::choice(QWidget* parent, const QString& title, const QString& text, const QStringList& answers,
                      int default_answer, int escape_answer)
{
    const QPointer<QMessageBox> box = make_choice_box(parent, title, text, answers, default_answer, escape_answer);
    box->exec();
    if (!box)
        return escape_answer;
    // The buttons share one role, so buttons() lists them in the order added and the position is
    // the index in answers: the second of three gives 1. No clicked button gives -1 and so the
    // escape answer. This has to be read before the box is deleted.
    const qsizetype chosen = box->buttons().indexOf(box->clickedButton());
    delete box.data();
    return chosen >= 0 ? int(chosen) : escape_answer;
}

QString QtDialogs::open_file(QWidget* parent, const QString& title, const QString& start_dir,
                             const FileFilters& filters)
{
    return QFileDialog::getOpenFileName(parent, title, start_dir, filter_string(filters));
}

QString QtDialogs::save_file(QWidget* parent, const QString& title, const QString& start_path,
                             const FileFilters& filters)
{
    // Qt's dialog itself asks before an existing file is chosen, as DontConfirmOverwrite isn't
    // passed.
    return QFileDialog::getSaveFileName(parent, title, start_path, filter_string(filters));
}

QString QtDialogs::choose_folder(QWidget* parent, const QString& title, const QString& start_dir)
{
    return QFileDialog::getExistingDirectory(parent, title, start_dir);
}

bool QtDialogs::written_file(QWidget* parent, const QString& title, const QString& text)
{
    const QPointer<QMessageBox> box = make_message_box(parent, MessageKind::Information, title, text);
    QPushButton* open_folder = box->addButton(OPEN_FOLDER_TEXT, QMessageBox::ActionRole);
    open_folder->setAccessibleName(OPEN_FOLDER_TEXT);
    box->exec();
    // An added button has no standard value for exec to return, so the clicked button itself is
    // compared. box is tested first because clickedButton can't be called on a destroyed box.
    const bool chosen = box && box->clickedButton() == open_folder;
    delete box.data();
    return chosen;
}

QStringList QtDialogs::open_files(QWidget* parent, const QString& title, const QString& start_dir,
                                  const FileFilters& filters)
{
    return QFileDialog::getOpenFileNames(parent, title, start_dir, filter_string(filters));
}

}  // namespace fvm
