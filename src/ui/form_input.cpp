/*
 * Lets a form treat a plain entry and an editable choice box alike. make_form_input creates one of
 * the two and leaves the other pointer null, which is how the methods tell which one to use.
 */
#include "ui/form_input.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include "ui/theme.h"

namespace fvm {

QWidget* FormInput::input() const
{
    return entry ? static_cast<QWidget*>(entry) : static_cast<QWidget*>(choice);
}

QString FormInput::text() const
{
    if (entry)
        return entry->text();
    return choice ? choice->currentText() : QString();
}

void FormInput::set_text(const QString& text) const
{
    if (entry) {
        // setText leaves the cursor at the end, which would scroll a long text to its end.
        entry->setText(text);
        entry->setCursorPosition(0);
        return;
    }
    if (!choice)
        return;
    // A text that is no choice stands alone, with no index.
    choice->setCurrentIndex(choice->findText(text));
    // Has to follow setCurrentIndex, which writes the choice's text into the field, or clears it
    // for -1. With choices A and B, the text C gives index -1 and still shows C.
    choice->setEditText(text);
    choice->lineEdit()->setCursorPosition(0);
}

FormInput make_form_input(QWidget* parent, const Fonts& fonts, const QString& label, const QStringList& choices,
                          int narrowest, int widest)
{
    FormInput field;
    if (choices.isEmpty()) {
        field.entry = new QLineEdit(parent);
        field.entry->setFont(fonts.FONT_TEXT);
    } else {
        field.choice = new QComboBox(parent);
        field.choice->setEditable(true);
        field.choice->setFont(fonts.FONT_TEXT);
        field.choice->view()->setFont(fonts.FONT_TEXT);
        // Filling an empty box selects its first choice, so that one shows until set_text is
        // called.
        field.choice->addItems(choices);
        // Typed text is kept exactly as typed: no completion into a choice,
        // and Enter doesn't add it to the list.
        field.choice->setCompleter(nullptr);
        field.choice->setInsertPolicy(QComboBox::NoInsert);
        field.choice->lineEdit()->setAccessibleName(label);
    }
    QWidget* input = field.input();
    input->setAccessibleName(label);
    input->setFixedHeight(30);
    input->setMinimumWidth(narrowest);
    input->setMaximumWidth(widest);
    input->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return field;
}

}  // namespace fvm
