#pragma once

#include <vector>

#include <QString>
#include <QStringList>

namespace fvm {

// One labelled field of the item form: its record key (also the item column
// it is stored in), label, default for a new item, and the choices of its
// editable choice box (none for a plain entry). row and column place it in
// the form's grid (column 0 left, 2 right).
struct ItemField {
    QString key;
    QString label;
    QString default_text;
    QStringList choices;
    int row = 0;
    int column = 0;
};

// The twenty fields of the item form, in the order the form builds them.
const std::vector<ItemField>& item_form_fields();

}  // namespace fvm
