#include "ui/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace fvm {

QString filter_string(const FileFilters& filters)
{
    QStringList parts;
    for (const FileFilter& f : filters)
        parts << QStringLiteral("%1 (%2)").arg(f.label, f.patterns);
    return parts.join(QStringLiteral(";;"));
}

void QtDialogs::information(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::information(parent, title, text);
}

void QtDialogs::warning(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::warning(parent, title, text);
}

void QtDialogs::error(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::critical(parent, title, text);
}

bool QtDialogs::question(QWidget* parent, const QString& title, const QString& text)
{
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

QString QtDialogs::open_file(QWidget* parent, const QString& title, const QString& start_dir,
                             const FileFilters& filters)
{
    return QFileDialog::getOpenFileName(parent, title, start_dir, filter_string(filters));
}

}  // namespace fvm
