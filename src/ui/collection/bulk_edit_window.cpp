/*
 * Builds a modal window with one input for each field that bulk_edit_fields() gives, and turns
 * what the user typed into a BulkEdit. The constructor lays out the inputs and keeps each under
 * its field's key in inputs_; edit() walks the same field list to read them back. save() hands the
 * result to the apply_ callback and closes the window only when that returns true.
 */
#include "ui/collection/bulk_edit_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/money.h"
#include "core/store/items/item_fields.h"
#include "ui/app.h"

namespace fvm {

namespace {

// Text of spaces alone counts as not filled: "  " gives nothing, " Te koop " gives "Te koop". So a
// field can't be blanked through this window.
std::optional<QString> filled(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

}  // namespace

QStringList bulk_edit_lines(const BulkEdit& edit)
{
    QStringList lines;
    // Label and value go into a single arg call, so a "%2" inside a label is not taken for the
    // value's place.
    for (const auto& [field, value] : edit.entries())
        lines << QStringLiteral("%1: %2").arg(field->label, value);
    return lines;
}

// The window deletes itself when closed, so it must be created with new. The main window is its
// parent but Qt::Window still gives it a frame of its own.
BulkEditWindow::BulkEditWindow(FlonkerveldManagerApp& app, qint64 count, Apply apply)
    : QWidget(&app, Qt::Window), app_(app), apply_(std::move(apply))
{
    setObjectName(QStringLiteral("bulk_edit_window"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Bewerk selectie"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#bulk_edit_window { background: %1; }").arg(COLOR_BG));
    const Fonts& fonts = app.fonts();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    QLabel* heading = make_label(this, QStringLiteral("%1 geselecteerd").arg(pieces_text(count)), fonts.FONT_SECTION,
                                 COLOR_NAVY_DARK);
    heading->setObjectName(QStringLiteral("bulk_edit_heading"));
    layout->addWidget(heading);
    QLabel* hint = make_label(this, QStringLiteral("Alleen de velden die u invult, worden gewijzigd."),
                              fonts.FONT_TEXT, COLOR_MUTED);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    int row = 0;
    for (const ItemField* field : bulk_edit_fields()) {
        QLabel* caption = make_label(this, field->label, fonts.FONT_LABEL, COLOR_TEXT);
        QWidget* input = make_input(*field);
        caption->setBuddy(input);
        grid->addWidget(caption, row, 0);
        grid->addWidget(input, row, 1);
        // The map holds plain pointers; the inputs belong to the window as its children and go
        // with it.
        inputs_[field->key] = input;
        ++row;
    }
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    QPushButton* save_button = make_button(this, QStringLiteral("Opslaan"), fonts.FONT_BUTTON, COLOR_OK, COLOR_OK_HOVER);
    save_button->setObjectName(QStringLiteral("bulk_save"));
    save_button->setDefault(true);
    QPushButton* cancel = make_button(this, QStringLiteral("Annuleren"), fonts.FONT_BUTTON);
    cancel->setObjectName(QStringLiteral("bulk_cancel"));
    for (QPushButton* button : {save_button, cancel})
        button->setFixedHeight(34);
    connect(save_button, &QPushButton::clicked, this, &BulkEditWindow::save);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    buttons->addStretch(1);
    buttons->addWidget(save_button);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

// Makes either a QLineEdit or an editable QComboBox; edit() counts on there being no third kind.
QWidget* BulkEditWindow::make_input(const ItemField& field)
{
    const Fonts& fonts = app_.fonts();
    QWidget* input = nullptr;
    if (field.choices.isEmpty()) {
        QLineEdit* entry = make_entry(this, fonts.FONT_TEXT, 30);
        entry->setFixedWidth(245);
        input = entry;
    } else {
        auto* choice = new QComboBox(this);
        choice->setEditable(true);
        // Any text may be typed, but Enter doesn't add it to the offered choices, and without a
        // completer the typed text isn't extended to one of them.
        choice->setInsertPolicy(QComboBox::NoInsert);
        choice->setCompleter(nullptr);
        choice->setFont(fonts.FONT_TEXT);
        choice->addItems(field.choices);
        // addItems selects the first choice in an empty box. Without this step an untouched box
        // would count as filled and change that field for the whole selection.
        choice->setCurrentIndex(-1);
        choice->setFixedSize(245, 30);
        input = choice;
    }
    input->setObjectName(QStringLiteral("bulk_") + field.key);
    input->setAccessibleName(field.label);
    return input;
}

// Null when there is no status field, or when its input is a plain entry.
QComboBox* BulkEditWindow::status_field() const
{
    const auto it = inputs_.find(QStringLiteral("status"));
    return it == inputs_.end() ? nullptr : qobject_cast<QComboBox*>(it->second);
}

// Null for an unknown key, and also for a field whose input is a choice box.
QLineEdit* BulkEditWindow::field(const QString& key) const
{
    const auto it = inputs_.find(key);
    return it == inputs_.end() ? nullptr : qobject_cast<QLineEdit*>(it->second);
}

BulkEdit BulkEditWindow::edit() const
{
    BulkEdit edit;
    for (const ItemField* field : bulk_edit_fields()) {
        // at() throws for a key without an input; the constructor made one for each field of this
        // same list.
        QWidget* input = inputs_.at(field->key);
        const auto* choice = qobject_cast<QComboBox*>(input);
        const QString text = choice ? choice->currentText() : static_cast<QLineEdit*>(input)->text();
        if (const std::optional<QString> value = filled(text))
            edit.set(field->key, entered_choice(*field, *value));
    }
    return edit;
}

void BulkEditWindow::save()
{
    const BulkEdit changes = edit();
    if (changes.empty()) {
        app_.dialogs().warning(this, QStringLiteral("Bewerk selectie"),
                               QStringLiteral("Vul minstens één veld in dat u voor de selectie wilt wijzigen."));
        return;
    }
    // On false the window stays open with everything the user typed, so the save can be tried
    // again.
    if (apply_(changes))
        close();
}

}  // namespace fvm
