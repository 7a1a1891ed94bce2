/*
 * Carries one spreadsheet through its import: the table that was read gets a column mapping, the
 * mapping gets a check, and the checked rows go to the database. A new sheet or target maps the
 * columns again, fills the mapping table and runs the check; a changed field or remembered mapping
 * only updates the boxes and reasons before checking. The steps share table_, mapping_, existing_
 * and check_, and checked_ tells whether check_ holds a finished check. The check list reads
 * table_ and check_ in place, so it is emptied before either is replaced. The application methods
 * at the end read the first sheet and open the window, and take back the last import.
 */
#include "ui/reports/import_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/constants.h"
#include "core/file_ops.h"
#include "core/export_folder.h"
#include "ui/app.h"
#include "ui/reports/export_confirmation.h"
#include "ui/reports/import_check_model.h"
#include "ui/reports/import_progress.h"

namespace fvm {

namespace {

// Groups the digits the Dutch way whatever the system locale is: 12345 becomes "12.345".
QString thousands(qint64 n)
{
    return QLocale(QLocale::Dutch).toString(n);
}

// The titles share one object name, so a lookup by that name has to start from a card to find the
// title of that card.
QLabel* section_title(QWidget* parent, const QString& text, const Fonts& fonts)
{
    QLabel* title = make_label(parent, text, fonts.FONT_SECTION, COLOR_NAVY_DARK);
    title->setObjectName(QStringLiteral("card_title"));
    return title;
}

// A card of the window with its title; the caller fills the layout.
QVBoxLayout* section_card(QWidget* parent, const QString& name, const QString& title, const Fonts& fonts,
                          QFrame** card)
{
    *card = make_named_card(parent, name, COLOR_SNOW, 14);
    // The layout is installed on the card, so widgets added to it become the card's children. The
    // caller gets both back: the card through the pointer, the layout as the result.
    auto* layout = new QVBoxLayout(*card);
    layout->setContentsMargins(18, 14, 18, 16);
    layout->setSpacing(10);
    layout->addWidget(section_title(*card, title, fonts));
    return layout;
}

}  // namespace

// existing_ starts with the item keys because target_ starts as Collection; set_target replaces
// the two together. Reading the keys can throw DatabaseError, which show_import catches around the
// construction.
ImportWindow::ImportWindow(FlonkerveldManagerApp& app, const QString& path, std::unique_ptr<TableSource> source,
                           SheetTable table, QWidget* parent)
    : QDialog(parent), app_(app), path_(path), source_(std::move(source)), table_(std::move(table)),
      existing_(app.db().item_keys())
{
    setObjectName(QStringLiteral("import_window"));
    setWindowTitle(QStringLiteral("Importeren"));
    setWindowModality(Qt::ApplicationModal);
    // The window is made with new and nobody keeps a pointer to it: closing it, or rejecting it
    // with "Annuleren", deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(QStringLiteral("QDialog#import_window { background: %1; }").arg(COLOR_BG));

    // All sections are built before any data is shown, because the calls at the end of the
    // constructor write to labels, boxes and tables from each of them.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(14);
    layout->addWidget(build_read_section());
    auto* middle = new QHBoxLayout;
    middle->setSpacing(14);
    // The check's lines name the row, the column and the value: they take
    // the wider half.
    middle->addWidget(build_mapping_section(), 5);
    middle->addWidget(build_check_section(), 6);
    layout->addLayout(middle, 1);
    layout->addWidget(build_foot());

    // Without a parent a screen of 1366 by 728 is assumed, which gives a window of 1306 by 688. On
    // an area of 1920 by 1040 the upper limits count and it becomes 1400 by 880.
    const QRect screen = parent && parent->screen() ? parent->screen()->availableGeometry() : QRect(0, 0, 1366, 728);
    resize(std::min(1400, screen.width() - 60), std::min(880, screen.height() - 40));
    setMinimumSize(900, 560);

    // The mapping has to exist before fill_mapping sets the boxes by it and run_check tests the
    // rows with it.
    map_columns();
    show_table();
    fill_mapping();
    run_check();
}

ImportWindow::~ImportWindow() = default;

QWidget* ImportWindow::build_read_section()
{
    const Fonts& fonts = app_.fonts();
    QFrame* card = nullptr;
    QVBoxLayout* layout = section_card(this, QStringLiteral("import_read_card"), QStringLiteral("Gelezen"), fonts, &card);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // Ties a value to the label before it, as buddy and as accessible name, so that a screen
    // reader can say what the value is.
    auto add_pair = [&](const QString& label_text, QWidget* value) {
        QLabel* label = make_label(card, label_text, fonts.FONT_LABEL, COLOR_NAVY_DARK);
        label->setBuddy(value);
        value->setAccessibleName(label_text);
        row->addWidget(label);
        row->addWidget(value);
        row->addSpacing(18);
    };
    QLabel* file = make_label(card, QFileInfo(path_).fileName(), fonts.FONT_TEXT, COLOR_TEXT);
    file->setObjectName(QStringLiteral("import_file_label"));
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    file->setToolTip(QDir::toNativeSeparators(path_));
    add_pair(QStringLiteral("Bestand"), file);
    // A file with a single sheet gets no choice box, and sheet_choice_ stays null.
    if (source_->sheets().size() > 1) {
        sheet_choice_ = new QComboBox(card);
        sheet_choice_->setObjectName(QStringLiteral("import_sheet_choice"));
        sheet_choice_->setFont(fonts.FONT_TEXT);
        // The entries follow the order of sheets(), so a position in the box is also the index
        // that read_sheet takes.
        for (const SheetInfo& sheet : source_->sheets())
            sheet_choice_->addItem(sheet.hidden ? sheet.name + QStringLiteral(" (verborgen)") : sheet.name);
        // activated comes only from a choice by the user, not from setCurrentIndex. That lets
        // select_sheet put the box back after a failure without being called again.
        connect(sheet_choice_, &QComboBox::activated, this, &ImportWindow::select_sheet);
        add_pair(QStringLiteral("Blad"), sheet_choice_);
    }
    rows_label_ = make_label(card, QString(), fonts.FONT_TEXT, COLOR_TEXT);
    rows_label_->setObjectName(QStringLiteral("import_row_count"));
    add_pair(QStringLiteral("Gegevensrijen"), rows_label_);
    target_choice_ = new QComboBox(card);
    target_choice_->setObjectName(QStringLiteral("import_target_choice"));
    target_choice_->setFont(fonts.FONT_TEXT);
    // The position in this box is cast to ImportTarget, so the texts must stand in the order of
    // that enum's values.
    target_choice_->addItems(import_target_texts());
    connect(target_choice_, &QComboBox::activated, this,
            [this](int index) { set_target(static_cast<ImportTarget>(index)); });
    add_pair(QStringLiteral("Importeren als"), target_choice_);
    row->addStretch(1);
    layout->addLayout(row);
    note_label_ = make_wrapped_label(card, QString(), fonts.FONT_TEXT, COLOR_MUTED, 1100);
    note_label_->setObjectName(QStringLiteral("import_note"));
    layout->addWidget(note_label_);
    return card;
}

// Builds the card with an empty table; map_columns sets the check box and fill_mapping adds the
// rows, both again for each new sheet or target.
QWidget* ImportWindow::build_mapping_section()
{
    const Fonts& fonts = app_.fonts();
    QFrame* card = nullptr;
    QVBoxLayout* layout =
        section_card(this, QStringLiteral("import_mapping_card"), QStringLiteral("Kolommen koppelen"), fonts, &card);
    layout->addWidget(make_wrapped_label(card,
                                         QStringLiteral("Kies per kolom het veld van het item of de wens waarin de "
                                                        "waarden komen, of 'Niet importeren'. Elk veld hoort bij "
                                                        "één kolom."),
                                         fonts.FONT_TEXT, COLOR_MUTED, 520));
    remembered_choice_ = new QCheckBox(card);
    remembered_choice_->setObjectName(QStringLiteral("use_previous_mapping"));
    remembered_choice_->setFont(fonts.FONT_TEXT);
    // toggled also fires when the code changes the tick, so map_columns blocks the signals of this
    // box while it sets it.
    connect(remembered_choice_, &QCheckBox::toggled, this, &ImportWindow::use_remembered_mapping);
    layout->addWidget(remembered_choice_);
    mapping_table_ = new QTableWidget(0, 3, card);
    mapping_table_->setObjectName(QStringLiteral("mapping_table"));
    mapping_table_->setAccessibleName(QStringLiteral("Kolommen koppelen"));
    mapping_table_->setHorizontalHeaderLabels({QStringLiteral("Kolom"), QStringLiteral("Eerste waarden"),
                                               QStringLiteral("Veld")});
    mapping_table_->verticalHeader()->hide();
    mapping_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mapping_table_->setSelectionMode(QAbstractItemView::NoSelection);
    mapping_table_->setFont(fonts.FONT_TEXT);
    mapping_table_->setWordWrap(false);
    mapping_table_->setTextElideMode(Qt::ElideRight);
    // The example values take the width that the header and field columns leave; the user can drag
    // the header column wider.
    mapping_table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    mapping_table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    mapping_table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    mapping_table_->setColumnWidth(0, 150);
    mapping_table_->setColumnWidth(2, 200);
    layout->addWidget(mapping_table_, 1);
    return card;
}

// The list, counts and save button get their content from show_check. Until the first check they
// stand empty or with their starting text.
QWidget* ImportWindow::build_check_section()
{
    const Fonts& fonts = app_.fonts();
    QFrame* card = nullptr;
    QVBoxLayout* layout =
        section_card(this, QStringLiteral("import_check_card"), QStringLiteral("Importcontrole"), fonts, &card);
    counts_label_ = make_label(card, QString(), fonts.FONT_LABEL, COLOR_TEXT);
    counts_label_->setObjectName(QStringLiteral("check_counts"));
    layout->addWidget(counts_label_);

    auto* choice_row = new QHBoxLayout;
    QLabel* choice_label = make_label(card, QStringLiteral("Bij dubbele items:"), fonts.FONT_TEXT, COLOR_TEXT);
    duplicate_choice_ = new QComboBox(card);
    duplicate_choice_->setObjectName(QStringLiteral("duplicate_choice"));
    duplicate_choice_->setAccessibleName(QStringLiteral("Bij dubbele items"));
    duplicate_choice_->setFont(fonts.FONT_TEXT);
    // duplicate_choice() casts the position to DuplicateChoice, so these texts must keep the order
    // of the enum. No signal is connected: the choice is read when the import starts and needs no
    // new check.
    duplicate_choice_->addItems(duplicate_choice_texts());
    choice_label->setBuddy(duplicate_choice_);
    choice_row->addWidget(choice_label);
    choice_row->addWidget(duplicate_choice_);
    choice_row->addSpacing(18);
    leave_out_choice_ = new QCheckBox(QStringLiteral("Rijen met waarschuwing overslaan"), card);
    leave_out_choice_->setObjectName(QStringLiteral("leave_out_warned_rows"));
    leave_out_choice_->setFont(fonts.FONT_TEXT);
    connect(leave_out_choice_, &QCheckBox::toggled, this, &ImportWindow::leave_out_warned_rows);
    choice_row->addWidget(leave_out_choice_);
    choice_row->addStretch(1);
    layout->addLayout(choice_row);

    // A view doesn't own its model, so the window is made the model's parent and deletes it.
    check_model_ = new CheckModel(this);
    check_view_ = new QTableView(card);
    check_view_->setObjectName(QStringLiteral("check_table"));
    check_view_->setAccessibleName(QStringLiteral("Importcontrole"));
    check_view_->setModel(check_model_);
    check_view_->setFont(fonts.FONT_TEXT);
    check_view_->verticalHeader()->hide();
    check_view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    check_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    check_view_->setWordWrap(false);
    check_view_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    check_view_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    check_view_->setColumnWidth(0, 110);
    layout->addWidget(check_view_, 1);

    save_errors_button_ = make_button(card, QStringLiteral("Rijen met fouten opslaan als CSV"), fonts.FONT_BUTTON,
                                      COLOR_WARN, QStringLiteral("#C2410C"));
    save_errors_button_->setObjectName(QStringLiteral("save_error_rows"));
    save_errors_button_->setFixedHeight(36);
    connect(save_errors_button_, &QPushButton::clicked, this, &ImportWindow::save_error_rows);
    layout->addWidget(save_errors_button_, 0, Qt::AlignLeft);
    return card;
}

// The hint and the import button belong together: show_check enables the button only while the
// hint is empty.
QWidget* ImportWindow::build_foot()
{
    const Fonts& fonts = app_.fonts();
    auto* foot = new QWidget(this);
    auto* layout = new QHBoxLayout(foot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    hint_label_ = make_wrapped_label(foot, QString(), fonts.FONT_TEXT, COLOR_DANGER, 760);
    hint_label_->setObjectName(QStringLiteral("import_hint"));
    layout->addWidget(hint_label_, 1);
    import_button_ = make_button(foot, QStringLiteral("Importeren"), fonts.FONT_BUTTON, COLOR_OK, COLOR_OK_HOVER);
    import_button_->setObjectName(QStringLiteral("import_button"));
    import_button_->setFixedSize(140, 40);
    auto* cancel = make_button(foot, QStringLiteral("Annuleren"), fonts.FONT_BUTTON, COLOR_NAVY, COLOR_NAVY_DARK);
    cancel->setObjectName(QStringLiteral("import_cancel_button"));
    cancel->setFixedSize(140, 40);
    connect(import_button_, &QPushButton::clicked, this, &ImportWindow::start_import);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(import_button_);
    layout->addWidget(cancel);
    return foot;
}

// Shows what depends on the sheet alone. A change of target therefore doesn't need it, while a
// change of sheet does.
void ImportWindow::show_table()
{
    rows_label_->setText(thousands(table_.row_count()));
    QStringList notes;
    if (table_.merged_ranges > 0)
        notes << QStringLiteral("Let op: het blad heeft %1 samengevoegde celbereiken; alleen de eerste cel van elk "
                                "bereik heeft een waarde.")
                     .arg(thousands(table_.merged_ranges));
    // An empty sheet gives a note here and no error, so that the window stays usable for choosing
    // another sheet.
    if (const std::optional<Refusal> empty = empty_sheet_refusal(table_))
        notes << empty->text;
    note_label_->setText(notes.join(QLatin1Char('\n')));
    // A hidden label takes no room in the layout, so without notes the card leaves no gap under
    // the row.
    note_label_->setVisible(!notes.isEmpty());
}

// Chooses the starting mapping for the present table and target: the remembered one when these
// headers have it, otherwise the one auto_map finds. It only sets mapping_ and the check box; the
// caller must go on with fill_mapping and run_check.
void ImportWindow::map_columns()
{
    remembered_ = remembered_mapping(app_.ui_state(), table_, target_);
    mapping_ = remembered_ ? remembered_->mapping : auto_map(table_, target_);
    // Without the blocker setChecked would call use_remembered_mapping, which would update the
    // boxes of the former table and run a check too early. The signals come back when the function
    // ends.
    const QSignalBlocker quiet(remembered_choice_);
    remembered_choice_->setVisible(remembered_.has_value());
    remembered_choice_->setChecked(remembered_.has_value());
    remembered_choice_->setText(remembered_ ? remembered_mapping_text(*remembered_) : QString());
}

// Each column takes two rows of the table: its header, first values and
// field, and under them, across the three, why it has that field.
void ImportWindow::fill_mapping()
{
    const auto& fields = import_fields();
    const std::vector<int>& columns = table_.used_columns();
    // The table deletes its old choice boxes later; until then they must not
    // be taken for the new ones.
    for (QComboBox* old : std::as_const(field_choices_))
        old->setObjectName(QString());
    field_choices_.clear();
    mapping_table_->clearSpans();
    // Going through zero rows drops the old items and choice boxes, so nothing of the former sheet
    // stays behind in rows that both sheets have.
    mapping_table_->setRowCount(0);
    mapping_table_->setRowCount(static_cast<int>(columns.size()) * 2);
    // i is the place in the list and column the number in the sheet; they differ when the sheet
    // has unused columns. With used columns 0, 2 and 5, column 5 has i = 2 and takes rows 4 and 5
    // of the table.
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const int column = columns[static_cast<size_t>(i)];
        const int row = 2 * i;
        const QString label = table_.column_label(column);
        auto* label_item = new QTableWidgetItem(label);
        label_item->setToolTip(label);
        mapping_table_->setItem(row, 0, label_item);
        QString examples = table_.first_values(column, 3).join(QStringLiteral("  |  "));
        // A cell may hold several lines; as spaces they keep the examples on one line.
        examples.replace(QLatin1Char('\n'), QLatin1Char(' '));
        auto* example_item = new QTableWidgetItem(examples);
        example_item->setToolTip(examples);
        mapping_table_->setItem(row, 1, example_item);

        auto* choice = new QComboBox;
        choice->setObjectName(QStringLiteral("mapping_field_%1").arg(column));
        choice->setAccessibleName(QStringLiteral("Veld voor kolom %1").arg(label));
        // Each entry carries its field number as data, with -1 for no field, because its position
        // says little: fields the target doesn't take are left out. If field 1 is left out, field
        // 2 stands at position 2 instead of 3.
        choice->addItem(NOT_IMPORTED, -1);
        for (size_t f = 0; f < fields.size(); ++f)
            if (imports_into(target_, static_cast<int>(f)))
                choice->addItem(fields[f].label, static_cast<int>(f));
        choice->setCurrentIndex(choice->findData(mapping_.field_of(column)));
        // column and choice are captured by value, since these loop variables are gone by the time
        // the user picks a field. The number passed on is the entry's data, not its position.
        connect(choice, &QComboBox::activated, this,
                [this, column, choice](int index) { set_column_field(column, choice->itemData(index).toInt()); });
        // The table takes ownership of the box. field_choices_ keeps only a plain pointer, which
        // is why it is cleared at every refill.
        mapping_table_->setCellWidget(row, 2, choice);
        field_choices_.insert(column, choice);

        mapping_table_->setSpan(row + 1, 0, 1, 3);
        // The item starts empty; show_reasons puts the text in it and skips rows that have no
        // item.
        mapping_table_->setItem(row + 1, 0, new QTableWidgetItem);
        mapping_table_->setRowHeight(row + 1, 22);
    }
    show_reasons();
}

// Writes the reasons of all used columns again, not just of the one that changed, because giving a
// field to one column can take it from another.
void ImportWindow::show_reasons()
{
    const std::vector<int>& columns = table_.used_columns();
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        // The reason stands in the second of the column's two rows: row 1 for the first used
        // column, row 3 for the next.
        QTableWidgetItem* reason = mapping_table_->item(2 * i + 1, 0);
        if (!reason)
            continue;
        const int column = columns[static_cast<size_t>(i)];
        const MatchKind kind = mapping_.match(column).kind;
        // A column that fits a field but didn't get it wants a look.
        const bool look = kind == MatchKind::Ambiguous || kind == MatchKind::Taken;
        reason->setText(match_reason(table_, mapping_, column));
        reason->setToolTip(reason->text());
        reason->setForeground(QColor(look ? COLOR_WARN : COLOR_MUTED));
    }
}

// Keeps to one column per field: mapping_.set gives the field to this column and returns the
// column that had to give it up.
void ImportWindow::set_column_field(int column, int field)
{
    const int lost = mapping_.set(column, field);
    // If column 1 had the field and column 4 gets it, lost is 1 and the box of column 1 goes back
    // to position 0, no field. When no column lost anything, the lookup finds no box and gives
    // null.
    if (QComboBox* other = field_choices_.value(lost))
        other->setCurrentIndex(0);
    // After a choice in the box this changes nothing; it matters when the method is called from
    // code, where the box still shows the old field.
    if (QComboBox* own = field_choices_.value(column))
        own->setCurrentIndex(own->findData(field));
    show_reasons();
    run_check();
}

// Replaces the whole mapping either way, so fields chosen by hand are lost when the tick changes.
void ImportWindow::use_remembered_mapping(bool use)
{
    if (!remembered_)
        return;
    mapping_ = use ? remembered_->mapping : auto_map(table_, target_);
    // The boxes are kept and only set to other entries: table and target are the same, so the
    // columns and the fields on offer are too. Setting them doesn't emit activated, so
    // set_column_field isn't run for each box.
    for (auto it = field_choices_.begin(); it != field_choices_.end(); ++it)
        it.value()->setCurrentIndex(it.value()->findData(mapping_.field_of(it.key())));
    show_reasons();
    run_check();
}

// Works on the finished check and doesn't read the rows of the table again, so no progress window
// is needed.
void ImportWindow::leave_out_warned_rows(bool leave_out)
{
    // A tick set while there is no finished check isn't lost: run_check reads the box after its
    // next check.
    if (!checked_)
        return;
    check_model_->show(nullptr, nullptr);
    check_.leave_out_warned_rows(leave_out);
    show_check();
}

// Makes a new check of the whole table with the present mapping. It ends with checked_ true only
// when the check ran to its end; without a name column, or after "Annuleren", check_ is empty and
// checked_ false.
void ImportWindow::run_check()
{
    // The list lets go of the old check first: the progress window repaints
    // it while the new one is being made.
    check_model_->show(nullptr, nullptr);
    check_ = ImportCheck();
    checked_ = false;
    if (mapping_.has_name()) {
        ImportProgressWindow progress(this);
        try {
            check_ = check_import(table_, mapping_, existing_, QFileInfo(path_).absolutePath(), app_.clock(),
                                  progress.step(QStringLiteral("Importcontrole...")));
            // The tick belongs to the window, not to one check, so it has to be applied again to
            // each new result.
            if (leave_out_choice_->isChecked())
                check_.leave_out_warned_rows(true);
            // Set last, so that a check stopped half-way never counts as finished.
            checked_ = true;
        } catch (const ImportCancelled&) {
            check_ = ImportCheck();
        }
    }
    // Also runs when no check was made, because the hint and the buttons must then tell why the
    // import can't start.
    show_check();
}

// Brings the list, counts, hint and buttons in line with mapping_, checked_ and check_. The model
// gets null pointers while there is no finished check, so it never shows half a result.
void ImportWindow::show_check()
{
    check_model_->show(checked_ ? &table_ : nullptr, checked_ ? &check_ : nullptr);
    // The hint is also the condition for importing, so each reason to refuse needs a text here.
    // The missing name comes first: checked_ is false then too, and the next branch would wrongly
    // speak of a check that was stopped.
    QString hint;
    if (!mapping_.has_name())
        hint = QStringLiteral("Kies bij welke kolom 'Naam item' hoort: zonder naam kan er niet worden geïmporteerd.");
    else if (!checked_)
        hint = QStringLiteral("De controle is afgebroken. Wijzig een koppeling om opnieuw te controleren.");
    else if (check_.new_rows + check_.duplicates == 0)
        hint = QStringLiteral("Er is geen rij die geïmporteerd kan worden.");
    QString counts = QStringLiteral("Nog niet gecontroleerd");
    if (checked_) {
        counts = QStringLiteral("Nieuw: %1     Dubbel: %2     Fout: %3     Met waarschuwing: %4")
                     .arg(thousands(check_.new_rows), thousands(check_.duplicates), thousands(check_.errors),
                          thousands(check_.warnings));
        if (check_.warned_rows_left_out)
            counts += QStringLiteral(" (overgeslagen)");
    }
    counts_label_->setText(counts);
    hint_label_->setText(hint);
    // With no errors but 4 warned rows left out, left_out is true: the button stays enabled and
    // its text names the warnings as well.
    const bool left_out = checked_ && check_.left_out > 0;
    save_errors_button_->setText(left_out ? QStringLiteral("Rijen met fouten en waarschuwingen opslaan als CSV")
                                          : QStringLiteral("Rijen met fouten opslaan als CSV"));
    save_errors_button_->setEnabled(checked_ && check_.errors + check_.left_out > 0);
    // Any hint blocks the import; a finished check with at least one new or duplicate row leaves
    // the hint empty.
    import_button_->setEnabled(hint.isEmpty());
}

// An empty selection has index -1; it counts as the first choice, so the cast doesn't get a
// negative number.
DuplicateChoice ImportWindow::duplicate_choice() const
{
    return static_cast<DuplicateChoice>(std::max(0, duplicate_choice_->currentIndex()));
}

// Reads into a local table first and touches the members only after that succeeded, so a failed or
// cancelled read leaves the sheet, mapping and check as they were.
void ImportWindow::select_sheet(int index)
{
    // The box also reports a choice of the sheet already shown. Returning here keeps the mapping
    // the user made for it.
    if (index == sheet_)
        return;
    SheetTable table;
    try {
        // The progress window lives inside the try block, so it is gone before a catch below shows
        // its message.
        ImportProgressWindow progress(this);
        table = source_->read_sheet(index, progress.step(QStringLiteral("Werkblad lezen...")));
    } catch (const ImportCancelled&) {
        // The box already shows the sheet the user picked, so it must go back to the one that is
        // still loaded.
        sheet_choice_->setCurrentIndex(sheet_);
        return;
    } catch (const ImportError& e) {
        sheet_choice_->setCurrentIndex(sheet_);
        app_.dialogs().error(this, QStringLiteral("Werkblad niet te lezen"),
                             QStringLiteral("Het werkblad kon niet worden gelezen:\n") + e.text());
        return;
    }
    // The list reads table_ in place and must let go of it before the new table is moved in.
    check_model_->show(nullptr, nullptr);
    table_ = std::move(table);
    // From here on sheet_ and table_ belong together again; the steps below then follow the same
    // order as in the constructor.
    sheet_ = index;
    map_columns();
    show_table();
    fill_mapping();
    run_check();
}

// Uses the present check, so it depends on show_check enabling its button only when there are
// error rows or left-out rows to save.
void ImportWindow::save_error_rows()
{
    // The time in the name gives files saved at different moments their own names.
    const QString proposed = QDir(export_folder(app_.settings(), app_.paths()))
                                 .filePath(QStringLiteral("Importfouten_%1.csv")
                                               .arg(app_.clock().now().toString(FILE_STAMP_FORMAT)));
    const QString path = app_.dialogs().save_file(this, QStringLiteral("Rijen met fouten opslaan"), proposed,
                                                  {{QStringLiteral("CSV-bestanden"), QStringLiteral("*.csv")},
                                                   {QStringLiteral("Alle bestanden"), QStringLiteral("*.*")}});
    // An empty path means that the user closed the file dialog without choosing.
    if (path.isEmpty())
        return;
    QString error;
    if (!save_file_atomically(path, error_rows_csv(table_, check_), &error, app_.file_ops())) {
        app_.dialogs().error(this, QStringLiteral("Opslaan mislukt"),
                             QStringLiteral("De rijen met fouten konden niet worden opgeslagen:\n%1\n\nReden: %2")
                                 .arg(QDir::toNativeSeparators(path), error));
        return;
    }
    confirm_written_file(app_, this, QStringLiteral("Rijen opgeslagen"),
                         QStringLiteral("De rijen met fouten zijn opgeslagen in:\n") + QDir::toNativeSeparators(path),
                         path);
}

// Fetches what the new target holds before anything changes. If the database can't be read,
// target_, existing_ and the check still fit each other and only the box has to go back.
void ImportWindow::set_target(ImportTarget target)
{
    if (target == target_)
        return;
    ExistingPieces existing;
    try {
        // existing_ must come from the same target as target_, because the check finds duplicates
        // by comparing with it: wishes for the wishlist, item keys for the collection.
        existing = target == ImportTarget::Wishlist ? existing_wishes(app_.db()) : ExistingPieces(app_.db().item_keys());
    } catch (const DatabaseError& e) {
        target_choice_->setCurrentIndex(static_cast<int>(target_));
        app_.report_read_failure(e);
        return;
    }
    target_ = target;
    existing_ = std::move(existing);
    // Needed when the method is called from code; after a choice in the box it changes nothing,
    // and it doesn't emit activated.
    target_choice_->setCurrentIndex(static_cast<int>(target));
    check_model_->show(nullptr, nullptr);
    // The fields on offer depend on the target, so the mapping and its boxes are made again, and
    // fields chosen by hand are lost. The table itself is the same, so show_table is left out.
    map_columns();
    fill_mapping();
    run_check();
}

// Runs the import with the table, mapping and check as they stand, so the rows that go in are the
// ones the user saw judged. On cancel or an ImportError the window stays open and the user can
// change something and try again.
void ImportWindow::start_import()
{
    // The button is disabled in these cases, but the method is public and can be called without
    // it.
    if (!checked_ || !mapping_.has_name())
        return;
    const bool wishes = target_ == ImportTarget::Wishlist;
    ImportResult result;
    {
        // The enclosing block closes the progress window before the summary is shown.
        ImportProgressWindow progress(this);
        try {
            // The backup and the import each have their own callback. The copy can't be stopped
            // half-way, so a press of "Annuleren" during it takes effect in the import step.
            result = run_import(app_.db(), app_.paths(), app_.clock(),
                                {table_, mapping_, check_, duplicate_choice(), target_},
                                {progress.copy_step(QStringLiteral("Veiligheidsback-up maken...")),
                                 progress.step(QStringLiteral("Importeren..."))},
                                app_.file_ops());
        } catch (const ImportCancelled&) {
            app_.dialogs().information(this, QStringLiteral("Import geannuleerd"),
                                       QStringLiteral("De import is geannuleerd; de %1 is niet gewijzigd.")
                                           .arg(wishes ? QStringLiteral("verlanglijst") : QStringLiteral("collectie")));
            return;
        } catch (const ImportError& e) {
            app_.dialogs().error(this, QStringLiteral("Importeren mislukt"), e.text());
            return;
        }
    }
    // Comes after the import, so a mapping whose import failed or was cancelled isn't offered next
    // time.
    remember_mapping(app_.ui_state(), table_, mapping_, app_.clock().now());
    app_.dialogs().information(this, QStringLiteral("Import voltooid"), import_summary(result));
    // close() leaves the deletion to the event loop, so app_ can still be used in the lines after
    // it.
    close();
    if (wishes)
        app_.show_wishlist();
    else
        app_.show_collection();
}

// Asks for a file, reads its first sheet and opens the import window on it. The window appears
// only after a successful read, so a file that can't be read gives just a message.
void FlonkerveldManagerApp::show_import()
{
    const QString path = dialogs().open_file(this, QStringLiteral("Kies een bestand om te importeren"),
                                             ui_state().last_folder(DialogFolder::Import),
                                             {{QStringLiteral("Spreadsheets"), QStringLiteral("*.xlsx *.csv")},
                                              {QStringLiteral("Alle bestanden"), QStringLiteral("*.*")}});
    if (path.isEmpty())
        return;
    // The folder is kept before the file is opened, so the next dialog starts there even when this
    // file turns out to be unreadable.
    ui_state().remember_folder(DialogFolder::Import, path);
    // A cancelled read ends without a message, because the user asked for it; an unreadable file
    // and a database failure each get their own.
    try {
        std::unique_ptr<TableSource> source = open_table_source(path);
        SheetTable table;
        {
            ImportProgressWindow progress(this);
            // Sheet 0 matches the starting value of sheet_ in the window, which takes this table
            // as the sheet already chosen.
            table = source->read_sheet(0, progress.step(QStringLiteral("Bestand lezen...")));
        }
        // A workbook of several sheets opens all the same: another may hold the data.
        if (const std::optional<Refusal> empty = empty_sheet_refusal(table); empty && source->sheets().size() == 1)
            throw ImportError(empty->reason, empty->text);
        // The window takes over the source, because it needs it later to read other sheets. It is
        // shown without waiting: show() returns at once and the window deletes itself when closed.
        auto* window = new ImportWindow(*this, path, std::move(source), std::move(table), this);
        window->show();
    } catch (const ImportCancelled&) {
    } catch (const ImportError& e) {
        dialogs().error(this, QStringLiteral("Importeren mislukt"),
                        QStringLiteral("Het bestand '%1' kan niet worden geïmporteerd:\n%2")
                            .arg(QFileInfo(path).fileName(), e.text()));
    } catch (const DatabaseError& e) {
        report_read_failure(e);
    }
}

// Looks up what an undo would change, asks the user with those numbers, and only then changes the
// database. A failure in either step is reported and ends the method.
void FlonkerveldManagerApp::undo_last_import()
{
    PendingUndo pending;
    try {
        pending = pending_undo(db());
    } catch (const DatabaseError& e) {
        report_read_failure(e);
        return;
    }
    // With nothing added and nothing updated there is nothing to take back, so no question is
    // asked.
    if (pending.added + pending.updated == 0)
        return;
    const QString title = QStringLiteral("Import ongedaan maken");
    // The two counts fill %1 and %2, and the last arg fills both places of %3 and the one of %4.
    // With 12 added and 3 updated items it reads "12 toegevoegde items worden verwijderd en 3
    // bijgewerkte items krijgen hun vorige gegevens terug".
    if (!dialogs().question(this, title,
                            QStringLiteral("Wilt u de laatste import ongedaan maken?\n\n%1 toegevoegde %3 worden "
                                           "verwijderd en %2 bijgewerkte %3 krijgen hun vorige gegevens terug. "
                                           "%4 die u na de import hebt gewijzigd, blijven zoals ze zijn.")
                                .arg(pending.added)
                                .arg(pending.updated)
                                .arg(pending.wishes ? QStringLiteral("wensen") : QStringLiteral("items"),
                                     pending.wishes ? QStringLiteral("Wensen") : QStringLiteral("Items")),
                            Dialogs::Answer::No))
        return;
    UndoResult result;
    try {
        // The namespace is needed: inside this method the bare name means the method itself, which
        // hides the free function that does the work.
        result = fvm::undo_last_import(db());
    } catch (const DatabaseError& e) {
        dialogs().error(this, QStringLiteral("Ongedaan maken mislukt"),
                        QStringLiteral("De import kon niet ongedaan worden gemaakt; er is niets gewijzigd:\n") +
                            e.text());
        return;
    }
    dialogs().information(this, QStringLiteral("Import ongedaan gemaakt"), undo_summary(result));
    show_reports();
}

}  // namespace fvm
