#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QWidget;

namespace fvm {

struct Fonts;

// One input of a form (the item form, the wish form): an entry or, for a
// field with choices, an editable choice box in which any other text can be
// typed as well and is kept exactly as typed.
struct FormInput {
    QLineEdit* entry = nullptr;
    QComboBox* choice = nullptr;
    QWidget* input() const;
    QString text() const;
    // A text longer than the field shows from its start; in a choice box the
    // current index names the choice the text is, so the list opens on it.
    void set_text(const QString& text) const;
};

// The input of the field labelled label, in the forms' font, 30 high, as
// wide as there is room for between narrowest and widest; its accessible
// name is the label.
FormInput make_form_input(QWidget* parent, const Fonts& fonts, const QString& label, const QStringList& choices,
                          int narrowest, int widest);

}  // namespace fvm
