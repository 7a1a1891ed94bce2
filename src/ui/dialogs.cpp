#include "ui/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>

namespace fvm {

QString filter_string(const FileFilters& filters)
{
    QStringList parts;
    for (const FileFilter& f : filters)
        parts << QStringLiteral("%1 (%2)").arg(f.label, f.patterns);
    return parts.join(QStringLiteral(";;"));
}

QMessageBox* make_message_box(QWidget* parent, MessageKind kind, const QString& title, const QString& text)
{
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
    box->setDefaultButton(kind == MessageKind::Question ? QMessageBox::Yes : QMessageBox::Ok);
    return box;
}

namespace {

int run_message_box(QWidget* parent, MessageKind kind, const QString& title, const QString& text)
{
    // The parent may go while the box is open, and take the box with it.
    const QPointer<QMessageBox> box = make_message_box(parent, kind, title, text);
    const int answer = box->exec();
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

bool QtDialogs::question(QWidget* parent, const QString& title, const QString& text)
{
    return run_message_box(parent, MessageKind::Question, title, text) == QMessageBox::Yes;
}

QString QtDialogs::open_file(QWidget* parent, const QString& title, const QString& start_dir,
                             const FileFilters& filters)
{
    return QFileDialog::getOpenFileName(parent, title, start_dir, filter_string(filters));
}

}  // namespace fvm
