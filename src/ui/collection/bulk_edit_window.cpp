/*
 * Builds a modal form where a blank field means "leave as it is", and turns it into a BulkEdit of
 * optional values. Saving reads the form through edit(), stops with a warning when nothing is
 * filled, and otherwise hands the result to the callback given at construction. While that
 * callback returns false the window stays open with what was typed. bulk_edit_lines writes the
 * same optional values out as text and skips those not set.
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
#include "core/store/item_choices.h"
#include "ui/app.h"

namespace fvm {

namespace {

// Blank input becomes nullopt, so a field can be changed through this form but not emptied: "  B12
// " gives "B12", and "   " gives no value.
std::optional<QString> filled(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

}  // namespace

QStringList bulk_edit_lines(const BulkEdit& edit)
{
    QStringList lines;
    // Both texts go into one arg call, so a value that itself contains %1 or %2 is shown as typed
    // rather than filled in again.
    const auto line = [&lines](const char* label, const std::optional<QString>& value) {
        if (value)
            lines << QStringLiteral("%1: %2").arg(QLatin1String(label), *value);
    };
    line("Status", edit.status);
    line("Opslaglocatie", edit.opslaglocatie);
    line("Baknummer", edit.baknummer);
    line("Doosnummer", edit.doosnummer);
    line("Categorie", edit.categorie);
    return lines;
}

BulkEditWindow::BulkEditWindow(FlonkerveldManagerApp& app, qint64 count, Apply apply)
    : QWidget(&app, Qt::Window), app_(app), apply_(std::move(apply))
{
    setObjectName(QStringLiteral("bulk_edit_window"));
    // Closing also deletes the window, by the buttons or otherwise, so a caller must not use a
    // plain pointer to it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Bewerk selectie"));
    // A QWidget subclass paints its style sheet background only with this attribute. The selector
    // names this window, which keeps the colour off its child widgets.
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
    QLabel* status_label = make_label(this, QStringLiteral("Status"), fonts.FONT_LABEL, COLOR_TEXT);
    status_ = new QComboBox(this);
    status_->setObjectName(QStringLiteral("bulk_status"));
    status_->setAccessibleName(QStringLiteral("Status"));
    status_->setEditable(true);
    // Without this, pressing Enter would add the typed status to the offered ones.
    status_->setInsertPolicy(QComboBox::NoInsert);
    // An editable combo box brings its own completer, which would extend a half-typed status to an
    // offered one. Without it the text stays as typed until edit() matches it.
    status_->setCompleter(nullptr);
    status_->setFont(fonts.FONT_TEXT);
    status_->addItems(status_choices());
    // Adding items to an empty combo box selects the first. Index -1 clears the text again, so an
    // untouched status counts as not filled instead of changing the whole selection.
    status_->setCurrentIndex(-1);
    status_->setFixedSize(245, 30);
    status_label->setBuddy(status_);
    grid->addWidget(status_label, 0, 0);
    grid->addWidget(status_, 0, 1);
    int row = 1;
    // Each tuple carries the address of a member pointer, so the loop can create the entry and
    // store it in its member. The key, with "bulk_" before it, becomes the object name that
    // field() looks up.
    for (auto [key, label, field] : {std::tuple{"opslaglocatie", "Opslaglocatie", &opslaglocatie_},
                                     std::tuple{"baknummer", "Baknummer", &baknummer_},
                                     std::tuple{"doosnummer", "Doosnummer", &doosnummer_},
                                     std::tuple{"categorie", "Categorie", &categorie_}}) {
        QLabel* caption = make_label(this, QString::fromLatin1(label), fonts.FONT_LABEL, COLOR_TEXT);
        QLineEdit* entry = make_entry(this, fonts.FONT_TEXT, 30);
        entry->setObjectName(QStringLiteral("bulk_") + QLatin1String(key));
        entry->setAccessibleName(QString::fromLatin1(label));
        entry->setFixedWidth(245);
        caption->setBuddy(entry);
        grid->addWidget(caption, row, 0);
        grid->addWidget(entry, row, 1);
        *field = entry;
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

// Looks the entry up by object name, so "baknummer" finds bulk_baknummer. An unknown key gives
// null, and so does "status", because that one is a combo box.
QLineEdit* BulkEditWindow::field(const QString& key) const
{
    return findChild<QLineEdit*>(QStringLiteral("bulk_") + key);
}

BulkEdit BulkEditWindow::edit() const
{
    BulkEdit edit;
    edit.status = filled(status_->currentText());
    // Only a filled status is matched, as an empty optional must not be dereferenced. The match
    // gets the text already trimmed.
    if (edit.status)
        edit.status = match_choice(*edit.status, status_choices());
    edit.opslaglocatie = filled(opslaglocatie_->text());
    edit.baknummer = filled(baknummer_->text());
    edit.doosnummer = filled(doosnummer_->text());
    edit.categorie = filled(categorie_->text());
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
    if (apply_(changes))
        close();
}

}  // namespace fvm
