/*
 * Shows one piece as an editable form and writes it out when the user saves. The constructor lays
 * fields, photos, documents and notes into one four-column grid, fills them from the record, and
 * ends by taking a snapshot of the contents that later tells whether anything changed. What is
 * typed stays in the widgets, reached by field key, while the photo slots keep file paths. A save
 * runs in a fixed order: checks first, then file copies, then a single database transaction. The
 * app function at the end reads the record before it replaces the screen on display.
 */
#include "ui/collection/item_form_screen.h"

#include <exception>

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/money.h"
#include "core/media/photo_storage.h"
#include "core/outside_file.h"
#include "core/store/items/item_fields.h"
#include "ui/app.h"
#include "ui/collection/documents_section.h"
#include "ui/collection/field_suggestions.h"
#include "ui/widgets.h"

namespace fvm {

namespace {

// Two pairs of label and input columns prefer 2 x (165 + 285) = 900 pixels. With three gaps of 8
// and side margins of 16, the panel comes to 956 unless its contents ask for more.
constexpr int kLabelColumnWidth = 165;
constexpr int kInputColumnWidth = 285;
constexpr int kInputWidth = 245;
constexpr int kNarrowestInput = 180;
// An empty grid row under the buttons that holds the columns' preferred widths.
constexpr int kWidthRow = 22;

}  // namespace

// The id and the record play separate parts: record_ decides what the form shows at first,
// selected_item_id_ decides whether a save updates a row or adds one.
ItemFormScreen::ItemFormScreen(FlonkerveldManagerApp& app, std::optional<qint64> item_id, const OptionalRow& record)
    : app_(app), selected_item_id_(item_id), record_(record)
{
    setObjectName(QStringLiteral("item_form_screen"));
    // build_photo_area assigns to these entries by index, so the list needs its full length before
    // that call.
    for (int i = 0; i < max_item_photos(); ++i)
        selected_photo_paths_ << QString();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The form scrolls vertically when the window is lower than the form.
    QScrollArea* scroll = make_scroll_area(this, QStringLiteral("item_form_viewport"));
    scroll->setObjectName(QStringLiteral("item_form_scroll"));
    outer->addWidget(scroll);

    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("item_form_holder"));
    auto* holder_layout = new QVBoxLayout(holder);
    holder_layout->setContentsMargins(20, 8, 20, 20);
    holder_layout->setSpacing(0);

    // The panel takes its full width where the window has it and gives way
    // where it hasn't: the columns keep their widths as preferred widths, and
    // shrink down to the longest label and a narrower entry.
    panel_ = make_named_card(holder, QStringLiteral("item_form_panel"), COLOR_PANEL, 0);
    // Maximum makes the preferred width the upper limit while still letting the panel shrink;
    // Fixed keeps the height at what the rows need, leaving any spare height to the stretch below
    // the panel.
    panel_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    grid_ = new QGridLayout(panel_);
    grid_->setContentsMargins(16, 14, 16, 16);
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(8);
    // Even columns hold labels and odd ones inputs, so columns 0 and 2 prefer 165 pixels and
    // columns 1 and 3 prefer 285.
    for (int column = 0; column < 4; ++column)
        add_preferred_width(grid_, kWidthRow, column, column % 2 == 0 ? kLabelColumnWidth : kInputColumnWidth);
    holder_layout->addWidget(panel_, 0, Qt::AlignLeft | Qt::AlignTop);
    holder_layout->addStretch(1);
    // The holder was made without a parent; from here the scroll area owns it and deletes it.
    scroll->setWidget(holder);

    // The sections, and the fields in the rows between them.
    section_title(QStringLiteral("Algemeen"), 0);
    section_title(QStringLiteral("Opslag en bijzonderheden"), 5);
    section_title(QStringLiteral("Aankoop en waarde"), 9);
    // Each field brings its own grid position and also takes the column to its right. A new field
    // has to stay clear of the heading rows 0, 5, 9 and 13.
    for (const ItemField* field : item_form_fields())
        add_field(field->row, field->column, field->key, field->label, field->default_text, field->choices);
    // The lookup goes through form_vars_, which the loop above has just filled. It gives nullptr
    // for a key without a field and for an input that is not a line edit.
    suggestions_ = new FieldSuggestions(
        app_.db().db_path(), [this](const QString& key) { return qobject_cast<QLineEdit*>(field_input(key)); }, this);

    section_title(QStringLiteral("Foto's"), 13);
    // This also loads the record's photo paths into selected_photo_paths_, which the preview and
    // the snapshot at the end of the constructor read.
    build_photo_area(14);
    // The documents wait for "Opslaan", as the fields and photos do.
    section_title(QStringLiteral("Documenten"), 15);
    // The id is passed on only when its record was found; otherwise the section opens without a
    // piece.
    documents_ = new DocumentsSection(app_, DocumentsSection::Mode::OnSave, record_ ? selected_item_id_ : std::nullopt,
                                      QString(), false, panel_);
    grid_->addWidget(documents_, 16, 0, 1, 4);

    const Fonts& fonts = app_.fonts();
    QLabel* notes_heading = section_title(QStringLiteral("Notities"), 19);
    notes_box_ = new QPlainTextEdit(panel_);
    notes_box_->setObjectName(QStringLiteral("notes_box"));
    notes_box_->setAccessibleName(QStringLiteral("Notities"));
    notes_box_->setFont(fonts.FONT_TEXT);
    notes_box_->setFixedHeight(78);
    notes_box_->setMinimumWidth(kNarrowestInput);
    // Tab moves on to the next control instead of putting a tab character in the notes.
    notes_box_->setTabChangesFocus(true);
    notes_box_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 0px; }").arg(COLOR_BORDER));
    if (record_) {
        const QString notes = row_text(*record_, QStringLiteral("opmerkingen"));
        if (!notes.isEmpty())
            notes_box_->setPlainText(notes);
    }
    grid_->addWidget(notes_box_, 20, 0, 1, 4);
    notes_heading->setBuddy(notes_box_);

    auto* buttons = new QWidget(panel_);
    auto* buttons_layout = new QHBoxLayout(buttons);
    buttons_layout->setContentsMargins(0, 8, 0, 0);
    buttons_layout->setSpacing(10);
    QPushButton* save =
        make_button(buttons, QStringLiteral("Opslaan"), fonts.FONT_BUTTON, COLOR_OK, COLOR_OK_HOVER);
    save->setObjectName(QStringLiteral("save_button"));
    save->setFixedSize(125, 36);
    set_shortcut_tooltip(save, QKeySequence::Save);
    connect(save, &QPushButton::clicked, this, &ItemFormScreen::save_item);
    QPushButton* back =
        make_button(buttons, QStringLiteral("Terug naar collectie"), fonts.FONT_BUTTON, COLOR_NAVY, COLOR_NAVY_DARK);
    back->setObjectName(QStringLiteral("back_button"));
    back->setFixedSize(165, 36);
    connect(back, &QPushButton::clicked, this, [this] {
        if (app_.may_leave_screen())
            app_.return_to_collection();
    });
    buttons_layout->addWidget(save);
    buttons_layout->addWidget(back);
    buttons_layout->addStretch(1);
    grid_->addWidget(buttons, 21, 0, 1, 4, Qt::AlignLeft);

    scroll_past_choice_boxes(this);

    // The preview starts on the first slot whose file is still there.
    QString first_existing;
    for (const QString& path : selected_photo_paths_) {
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            first_existing = path;
            break;
        }
    }
    // When no slot has an existing file the path is empty, and the preview says "Geen foto".
    update_photo_preview(first_existing);
    // This must stay the last step: whatever fills a field, the notes, a slot or the documents
    // after it would count as a change by the user.
    opened_with_ = entered();
}

QStringList ItemFormScreen::entered() const
{
    // has_unsaved_changes compares two of these lists entry by entry, so the order must be the
    // same in each call. QHash promises no order, hence the sorted keys. Because contents are
    // compared, a name changed from "A" to "B" and back to "A" is no change.
    QStringList values;
    QStringList keys = form_vars_.keys();
    keys.sort();
    for (const QString& key : keys)
        values << form_vars_.value(key).text();
    values << notes_box_->toPlainText();
    values << selected_photo_paths_;
    values << documents_->state();
    return values;
}

QLabel* ItemFormScreen::section_title(const QString& text, int row)
{
    QLabel* heading = make_label(panel_, text, app_.fonts().FONT_SECTION, COLOR_NAVY_DARK);
    heading->setObjectName(QStringLiteral("section_%1").arg(row));
    heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The first heading has no space above it, as the panel's margin is already there; later
    // headings get 10 pixels to set them apart from the fields before.
    heading->setContentsMargins(0, row == 0 ? 0 : 10, 0, 2);
    grid_->addWidget(heading, row, 0, 1, 4);
    return heading;
}

// Without a record the default is used. A field with a twin column shows its own text or else the
// twin's, and never reaches the default; for other fields a missing value gives the default.
QString ItemFormScreen::initial_text(const OptionalRow& record, const QString& key, const QString& default_text)
{
    if (!record)
        return default_text;
    // The legacy twin columns stand in for an empty year or location; both
    // fields default to the empty text.
    if (const ItemField* field = item_field(key); field && !field->twin.isEmpty()) {
        const QString current = row_text(*record, key);
        return current.isEmpty() ? row_text(*record, field->twin) : current;
    }
    const QVariant value = row_value(record, key, QVariant());
    if (!value.isValid())
        return default_text;
    switch (value.typeId()) {
    case QMetaType::Double:
    // QVariant's own text for a double can be in exponent form, which is why these types don't
    // fall through to toString below.
    case QMetaType::Float:
        // Plain decimals at every magnitude, so saving reads back the same amount.
        return plain_decimal(value.toDouble());
    default:
        return value.toString();
    }
}

QWidget* ItemFormScreen::add_field(int row, int column, const QString& key, const QString& label,
                                   const QString& default_text, const QStringList& choices)
{
    const Fonts& fonts = app_.fonts();
    QLabel* label_widget = make_label(panel_, label, fonts.FONT_LABEL, COLOR_TEXT);
    label_widget->setObjectName(QStringLiteral("label_") + key);
    label_widget->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid_->addWidget(label_widget, row, column);

    const Field field = make_form_input(panel_, fonts, label, choices, kNarrowestInput, kInputWidth);
    QWidget* input = field.input();
    input->setObjectName(QStringLiteral("field_") + key);
    field.set_text(initial_text(record_, key, default_text));
    label_widget->setBuddy(input);
    grid_->addWidget(input, row, column + 1, Qt::AlignVCenter);
    // Registering the field under its key is what lets the save, the change check and the
    // suggestions find it. Keys must be unique, since a second insert would replace the first
    // field.
    form_vars_.insert(key, field);
    return input;
}

QString ItemFormScreen::field_text(const QString& key) const
{
    // An unknown key reads as empty text, so a caller can't tell it from a field left empty.
    const auto it = form_vars_.constFind(key);
    return it == form_vars_.constEnd() ? QString() : it->text();
}

QWidget* ItemFormScreen::field_input(const QString& key) const
{
    const auto it = form_vars_.constFind(key);
    return it == form_vars_.constEnd() ? nullptr : it->input();
}

// Reads the amounts in the order purchase, insurance, sale. save_item unpacks them by position, so
// both places must change together. The first unreadable amount ends the loop, and the user sees
// one warning at a time.
std::optional<std::array<double, 3>> ItemFormScreen::read_amounts()
{
    static const std::array<const ItemField*, 3> fields = {&field_of(QStringLiteral("aankoopprijs")),
                                                           &field_of(QStringLiteral("verzekeringswaarde")),
                                                           &field_of(QStringLiteral("verkoopprijs"))};
    std::array<double, 3> amounts{};
    for (size_t i = 0; i < fields.size(); ++i) {
        QString message;
        const std::optional<double> amount = read_form_amount(fields[i]->label, field_text(fields[i]->key), &message);
        // This tests whether there is a number, not its value, so an amount of 0 is accepted.
        if (!amount) {
            app_.dialogs().warning(&app_, QStringLiteral("Ongeldig bedrag"), message);
            field_input(fields[i]->key)->setFocus();
            return std::nullopt;
        }
        amounts[i] = *amount;
    }
    return amounts;
}

void ItemFormScreen::save_item()
{
    // Trimming comes before the check, so a name of spaces alone is refused like an empty one.
    const QString naam = field_text(QStringLiteral("naam")).trimmed();
    if (naam.isEmpty()) {
        app_.dialogs().warning(&app_, QStringLiteral("Naam ontbreekt"),
                               QStringLiteral("Vul minimaal een naam of omschrijving in."));
        return;
    }
    // An amount that can't be read is refused before any photo is copied.
    const std::optional<std::array<double, 3>> amounts = read_amounts();
    if (!amounts)
        return;
    const auto [aankoopprijs, verzekeringswaarde, verkoopprijs] = *amounts;
    // Still before the try block, so a refused date leaves no copied files behind.
    if (!documents_->dates_ok())
        return;

    try {
        // A slot takes the stored copy's path as soon as the copy is made, so
        // saving again after a later failure doesn't copy that photo twice.
        QStringList stored;
        // If the third slot fails, the first two already hold their stored paths. A slot that
        // still has the record's path passes through photo_to_store without a copy.
        for (int i = 0; i < max_item_photos(); ++i) {
            const QString copy = photo_to_store(i, naam);
            selected_photo_paths_[i] = copy;
            stored << copy;
        }
        // File copies lie outside the transaction below, and a rollback doesn't undo them.
        documents_->copy_new_files(naam);

        // The fields as typed, trimmed; the rules of a save are the core's.
        Item item;
        for (const ItemField* field : item_form_fields())
            set_item_text(item, *field, field_text(field->key).trimmed());
        item.naam = naam;
        // The amounts are set after the loop so that the numbers already checked replace whatever
        // the loop derived from the typed text.
        item.aankoopprijs = aankoopprijs;
        item.verzekeringswaarde = verzekeringswaarde;
        item.verkoopprijs = verkoopprijs;
        item.opmerkingen = notes_box_->toPlainText().trimmed();
        for (int i = 0; i < max_item_photos(); ++i)
            item.photo(i) = stored[i];
        // Called once all fields and photos are in, so that it works on the filled item.
        complete_item(item);

        // The piece and its documents together, or neither.
        qint64 saved = 0;
        app_.db().run_in_transaction([&] {
            // An existing id goes before a wish: bought_wish_ counts only for a form opened
            // without an id.
            if (selected_item_id_) {
                // Updating a row that is gone changes nothing; saying "Opgeslagen"
                // then would lose what was entered without a word.
                if (!app_.db().get_item(*selected_item_id_))
                    throw DatabaseError(QStringLiteral("Dit item bestaat niet meer."));
                app_.db().update_item(*selected_item_id_, item);
                saved = *selected_item_id_;
            } else if (bought_wish_) {
                saved = app_.db().buy_wish(*bought_wish_, item);
            } else {
                saved = app_.db().add_item(item);
            }
            // The documents need the piece's id, which for a new piece exists only after the
            // insert above. Both calls stay inside the transaction, so a failure here also takes
            // back the piece.
            documents_->write_rows(saved);
            app_.db().remember_photo_names(photo_names_to_keep(stored));
        });

        // Reached only when run_in_transaction has returned without an exception.
        app_.dialogs().information(&app_, QStringLiteral("Opgeslagen"), QStringLiteral("Het item is opgeslagen."));
        app_.return_to_collection(saved);
    } catch (const std::exception& failure) {
        // A failed copy or database step ends here with the form still filled in, so the user can
        // correct the cause and save again.
        app_.dialogs().error(
            &app_, QStringLiteral("Opslaan mislukt"),
            QStringLiteral("Het item kon niet worden opgeslagen.\n\nControleer of de programmamap beschrijfbaar is en of "
                           "de foto nog beschikbaar is.\n\nFoutmelding:\n") +
                QString::fromStdString(failure.what()));
    }
}

void FlonkerveldManagerApp::show_item_form(std::optional<qint64> item_id)
{
    OptionalRow record;
    try {
        if (item_id)
            record = db().get_item(*item_id);
    } catch (const DatabaseError& e) {
        report_read_failure(e);
        return;
    }
    // The old screen is cleared only after the read has succeeded; a database error above returns
    // early and leaves it in place.
    clear_content();
    header(record ? QStringLiteral("Item bewerken") : QStringLiteral("Nieuw item"),
           QStringLiteral("Vul de collectiegegevens zo volledig mogelijk in"));
    set_body(new ItemFormScreen(*this, item_id, record));
}

}  // namespace fvm
