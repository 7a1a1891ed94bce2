/*
 * Takes one wish from the database, or an empty one, through a form and back. show_wish_form reads
 * the stored wish and puts a WishFormScreen in the main window. The constructor lays out the
 * inputs, fills them in and keeps a snapshot, against which has_unsaved_changes compares later.
 * Inputs are found by key in fields_, and a chosen picture is no more than a path in photo_path_
 * until saving. save_wish checks the name and price, looks for a matching piece in the collection,
 * copies a new picture and writes the wish. A match stops the first attempt and is kept in
 * confirmed_match_, so the next one goes through.
 */
#include "ui/wishlist/wish_form_screen.h"

#include <exception>

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/exchange/import_check.h"
#include "core/media/photo_storage.h"
#include "core/money.h"
#include "ui/app.h"
#include "ui/widgets.h"

namespace fvm {

namespace {

// Two pairs of caption and input stand side by side: 165 + 285 + 165 + 285 = 900 pixels for the
// four columns, before spacing and margins.
constexpr int kLabelColumnWidth = 165;
constexpr int kInputColumnWidth = 285;
constexpr int kInputWidth = 245;
constexpr int kNarrowestInput = 180;
// The grid row that carries the column widths. It lies below row 10, the last one with content, so
// no input shares it.
constexpr int kWidthRow = 12;
const QSize kPreviewBox(300, 180);

// The text of the save button shows the state of the form: kSaveAnyway while confirmed_match_
// holds a match, kSave otherwise.
const QString kSave = QStringLiteral("Opslaan");
const QString kSaveAnyway = QStringLiteral("Toch opslaan");

}  // namespace

// The order of the steps counts: the inputs, the notes box and the photo widgets must exist before
// fill_in and show_photo use them, and show_photo needs the path that fill_in sets.
WishFormScreen::WishFormScreen(FlonkerveldManagerApp& app, const std::optional<Wish>& stored)
    : app_(app), stored_(stored)
{
    setObjectName(QStringLiteral("wish_form_screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = make_scroll_area(this, QStringLiteral("wish_form_viewport"));
    scroll->setObjectName(QStringLiteral("wish_form_scroll"));
    outer->addWidget(scroll);
    auto* holder = new QWidget;
    auto* holder_layout = new QVBoxLayout(holder);
    holder_layout->setContentsMargins(20, 8, 20, 20);
    panel_ = make_named_card(holder, QStringLiteral("wish_form_panel"), COLOR_PANEL, 0);
    // With Maximum the card can shrink in a narrow window but does not grow past its preferred
    // width in a wide one.
    panel_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    grid_ = new QGridLayout(panel_);
    grid_->setContentsMargins(16, 14, 16, 16);
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(8);
    // Even columns hold captions and odd ones inputs, which is why add_field is called with column
    // 0 or 2 and puts the input one further.
    for (int column = 0; column < 4; ++column)
        add_preferred_width(grid_, kWidthRow, column, column % 2 == 0 ? kLabelColumnWidth : kInputColumnWidth);
    holder_layout->addWidget(panel_, 0, Qt::AlignLeft | Qt::AlignTop);
    holder_layout->addStretch(1);
    scroll->setWidget(holder);

    section_title(QStringLiteral("Wens"), 0);
    add_field(1, 0, QStringLiteral("artikelnummer"), QStringLiteral("12NC"));
    add_field(1, 2, QStringLiteral("merk"), QStringLiteral("Merk"));
    add_field(2, 0, QStringLiteral("naam"), QStringLiteral("Naam"));
    add_field(2, 2, QStringLiteral("serie"), QStringLiteral("Serie"));
    add_field(3, 0, QStringLiteral("uitgiftejaar"), QStringLiteral("Uitgiftejaar"));
    add_field(3, 2, QStringLiteral("categorie"), QStringLiteral("Categorie"));
    add_field(4, 0, QStringLiteral("max_prijs"), QStringLiteral("Max. prijs"));
    add_field(4, 2, QStringLiteral("prioriteit"), QStringLiteral("Prioriteit"), priority_choices());
    section_title(QStringLiteral("Foto"), 5);
    build_photo_row(6);
    build_notes_box(7);
    // The warning goes in row 9 because build_notes_box(7) fills two rows, the heading in 7 and
    // the box in 8. It stays hidden until save_wish finds a match.
    match_label_ = make_wrapped_label(panel_, QString(), app_.fonts().FONT_LABEL, COLOR_WARN, 860);
    match_label_->setObjectName(QStringLiteral("wish_match"));
    match_label_->hide();
    grid_->addWidget(match_label_, 9, 0, 1, 4);
    grid_->addWidget(build_buttons(), 10, 0, 1, 4, Qt::AlignLeft);
    fill_in(stored_);
    show_photo();
    scroll_past_choice_boxes(this);
    // These three inputs decide whether a wish matches a piece, so typing in one of them can make
    // a shown match out of date. textEdited reports typing only, not a text set by the program.
    for (const QString& key : {QStringLiteral("artikelnummer"), QStringLiteral("naam"), QStringLiteral("serie")})
        connect(fields_.value(key).entry, &QLineEdit::textEdited, this, &WishFormScreen::forget_match);
    // Taken after everything is filled in; any earlier and a stored wish would count as changed as
    // soon as it opened.
    opened_with_ = entered();
}

void WishFormScreen::build_notes_box(int row)
{
    QLabel* heading = section_title(QStringLiteral("Notities"), row);
    notes_box_ = new QPlainTextEdit(panel_);
    notes_box_->setObjectName(QStringLiteral("wish_notes_box"));
    notes_box_->setAccessibleName(QStringLiteral("Notities"));
    notes_box_->setFont(app_.fonts().FONT_TEXT);
    notes_box_->setFixedHeight(78);
    notes_box_->setMinimumWidth(kNarrowestInput);
    // Tab moves on to the next input instead of putting a tab character in the notes.
    notes_box_->setTabChangesFocus(true);
    notes_box_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 0px; }").arg(COLOR_BORDER));
    grid_->addWidget(notes_box_, row + 1, 0, 1, 4);
    heading->setBuddy(notes_box_);
}

void WishFormScreen::fill_in(const std::optional<Wish>& stored)
{
    // A new wish starts with a normal priority and leaves the other inputs as they were built.
    if (!stored) {
        set_field_text(QStringLiteral("prioriteit"), PRIORITY_NORMAL);
        return;
    }
    const Wish& w = *stored;
    // The keys must be the ones the constructor gave to add_field. The price is set apart below
    // because it is a number and needs formatting.
    for (const auto& [key, value] : {std::pair{"artikelnummer", w.artikelnummer}, std::pair{"merk", w.merk},
                                     std::pair{"naam", w.naam}, std::pair{"serie", w.serie},
                                     std::pair{"uitgiftejaar", w.uitgiftejaar}, std::pair{"categorie", w.categorie},
                                     std::pair{"prioriteit", w.prioriteit}})
        set_field_text(QString::fromLatin1(key), value);
    // The stored amount as the item form shows one, so saving keeps it.
    set_field_text(QStringLiteral("max_prijs"), w.max_prijs == 0 ? QString() : plain_decimal(w.max_prijs));
    notes_box_->setPlainText(w.opmerkingen);
    // Only the path is set here; the label and the preview follow when the constructor calls
    // show_photo.
    photo_path_ = w.foto;
}

// Puts a heading across all four columns and returns it, so a caller can tie it to an input as
// build_notes_box does. The row number ends up in the object name: row 5 gives "wish_section_5".
// Headings below the first get 10 pixels of extra space above.
QLabel* WishFormScreen::section_title(const QString& text, int row)
{
    QLabel* heading = make_label(panel_, text, app_.fonts().FONT_SECTION, COLOR_NAVY_DARK);
    heading->setObjectName(QStringLiteral("wish_section_%1").arg(row));
    heading->setContentsMargins(0, row == 0 ? 0 : 10, 0, 2);
    grid_->addWidget(heading, row, 0, 1, 4);
    return heading;
}

// Adds a caption and its input and registers the input under key, which from then on is how
// fill_in, entered and save_wish reach it. Keys must be unique, since a second insert would
// replace the first in fields_. The caption gets the input as its buddy, which links the two for
// accessibility.
void WishFormScreen::add_field(int row, int column, const QString& key, const QString& label,
                               const QStringList& choices)
{
    const Fonts& fonts = app_.fonts();
    QLabel* caption = make_label(panel_, label, fonts.FONT_LABEL, COLOR_TEXT);
    caption->setObjectName(QStringLiteral("wish_label_") + key);
    grid_->addWidget(caption, row, column);
    const FormInput field = make_form_input(panel_, fonts, label, choices, kNarrowestInput, kInputWidth);
    QWidget* input = field.input();
    input->setObjectName(QStringLiteral("wish_field_") + key);
    caption->setBuddy(input);
    grid_->addWidget(input, row, column + 1, Qt::AlignVCenter);
    fields_.insert(key, field);
}

// Lays the file name, the two buttons and the preview side by side in a grid of their own, so
// their widths do not disturb the form's four columns.
void WishFormScreen::build_photo_row(int row)
{
    const Fonts& fonts = app_.fonts();
    auto* area = new QWidget(panel_);
    area->setObjectName(QStringLiteral("wish_photo_area"));
    auto* layout = new QGridLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(10);
    add_preferred_width(layout, 1, 0, 300);
    photo_label_ = new ClickableLabel(area);
    photo_label_->setObjectName(QStringLiteral("wish_photo_label"));
    // A file name may hold characters that look like markup; plain text shows them as they are.
    photo_label_->setTextFormat(Qt::PlainText);
    photo_label_->setFont(fonts.FONT_TEXT);
    photo_label_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(COLOR_MUTED));
    // Cutting in the middle keeps both the start of a long file name and its extension in sight.
    photo_label_->set_elide_mode(Qt::ElideMiddle);
    photo_label_->setMaximumWidth(280);
    layout->addWidget(photo_label_, 0, 0, Qt::AlignTop);
    auto* buttons = new QWidget(area);
    auto* buttons_layout = new QHBoxLayout(buttons);
    buttons_layout->setContentsMargins(0, 0, 0, 0);
    buttons_layout->setSpacing(6);
    QPushButton* choose = make_button(buttons, QStringLiteral("Kies"), fonts.FONT_BUTTON, COLOR_GOLD, COLOR_NAVY);
    choose->setObjectName(QStringLiteral("wish_choose_photo"));
    choose->setAccessibleDescription(QStringLiteral("Kies foto"));
    choose->setFixedSize(70, 28);
    connect(choose, &QPushButton::clicked, this, &WishFormScreen::choose_photo);
    remove_photo_button_ = make_button(buttons, QStringLiteral("Foto verwijderen"), fonts.FONT_BUTTON, COLOR_MUTED,
                                       COLOR_NAVY_DARK);
    remove_photo_button_->setObjectName(QStringLiteral("wish_remove_photo"));
    remove_photo_button_->setFixedHeight(28);
    connect(remove_photo_button_, &QPushButton::clicked, this, &WishFormScreen::remove_photo);
    buttons_layout->addWidget(choose);
    buttons_layout->addWidget(remove_photo_button_);
    layout->addWidget(buttons, 0, 1, Qt::AlignTop | Qt::AlignLeft);
    preview_ = new QLabel(area);
    preview_->setObjectName(QStringLiteral("wish_photo_preview"));
    preview_->setAccessibleName(QStringLiteral("Voorbeeld"));
    preview_->setFixedSize(kPreviewBox);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setFont(fonts.FONT_TEXT);
    preview_->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; }").arg(COLOR_SNOW, COLOR_MUTED));
    layout->addWidget(preview_, 0, 2, Qt::AlignTop | Qt::AlignLeft);
    // The empty fourth column takes the spare width, which keeps the other three together on the
    // left.
    layout->setColumnStretch(3, 1);
    grid_->addWidget(area, row, 0, 1, 4);
}

QWidget* WishFormScreen::build_buttons()
{
    const Fonts& fonts = app_.fonts();
    auto* buttons = new QWidget(panel_);
    auto* layout = new QHBoxLayout(buttons);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(10);
    save_button_ = make_button(buttons, kSave, fonts.FONT_BUTTON, COLOR_OK, COLOR_OK_HOVER);
    save_button_->setObjectName(QStringLiteral("wish_save_button"));
    save_button_->setFixedHeight(36);
    save_button_->setMinimumWidth(125);
    connect(save_button_, &QPushButton::clicked, this, &WishFormScreen::save_wish);
    QPushButton* back = make_button(buttons, QStringLiteral("Terug naar verlanglijst"), fonts.FONT_BUTTON, COLOR_NAVY,
                                    COLOR_NAVY_DARK);
    back->setObjectName(QStringLiteral("wish_back_button"));
    back->setFixedHeight(36);
    // Going back asks may_leave_screen first. save_wish goes to the wishlist without that
    // question, because its values have just been written.
    connect(back, &QPushButton::clicked, this, [this] {
        if (app_.may_leave_screen())
            app_.show_wishlist();
    });
    layout->addWidget(save_button_);
    layout->addWidget(back);
    layout->addStretch(1);
    return buttons;
}

QWidget* WishFormScreen::field_input(const QString& key) const
{
    return fields_.value(key).input();
}

QString WishFormScreen::field_text(const QString& key) const
{
    return fields_.value(key).text();
}

// fields_.value gives a copy of the FormInput, but the copy refers to the same widget, so the text
// does reach the form. The key has to be one that add_field registered.
void WishFormScreen::set_field_text(const QString& key, const QString& text)
{
    fields_.value(key).set_text(text);
}

// Lists everything the user can change, for comparison with opened_with_: the inputs, the notes
// and the picture's path. Choosing or removing a picture therefore counts as a change too.
QStringList WishFormScreen::entered() const
{
    QStringList values;
    // A QHash promises no order for its keys. Sorting them puts each value in the same place every
    // time, so two lists differ only when a value does.
    QStringList keys = fields_.keys();
    keys.sort();
    for (const QString& key : keys)
        values << field_text(key);
    return values << notes_box_->toPlainText() << photo_path_;
}

void WishFormScreen::choose_photo()
{
    const FileFilters filters = {
        {QStringLiteral("Afbeeldingen"), QStringLiteral("*.png *.jpg *.jpeg *.webp *.bmp")},
        {QStringLiteral("Alle bestanden"), QStringLiteral("*.*")},
    };
    UiState& state = app_.ui_state();
    const QString path =
        app_.dialogs().open_file(&app_, QStringLiteral("Kies foto"), state.last_folder(DialogFolder::Photos), filters);
    // A cancelled dialog gives an empty path and leaves the present picture alone.
    if (path.isEmpty())
        return;
    state.remember_folder(DialogFolder::Photos, path);
    // This still points to the user's own file; save_wish makes the copy.
    photo_path_ = path;
    show_photo();
}

void WishFormScreen::remove_photo()
{
    photo_path_.clear();
    show_photo();
}

// Brings the file name, the remove button and the preview in line with photo_path_, and has to be
// called after each change of it by the user. The tooltip repeats the name because the label may
// cut it.
void WishFormScreen::show_photo()
{
    const QString name = photo_path_.isEmpty() ? QStringLiteral("Geen foto geselecteerd") : QFileInfo(photo_path_).fileName();
    photo_label_->setText(name);
    photo_label_->setToolTip(photo_path_.isEmpty() ? QString() : name);
    remove_photo_button_->setEnabled(!photo_path_.isEmpty());
    // Clears the old picture first, so it cannot stay visible beside the name of another file.
    preview_->setPixmap(QPixmap());
    // A path whose file is gone gives "Geen foto" as well, but its name stays in the label and it
    // can still be removed. "Foto niet leesbaar" is for a file that exists and cannot be shown.
    if (photo_path_.isEmpty() || !QFileInfo::exists(photo_path_))
        preview_->setText(QStringLiteral("Geen foto"));
    else if (!show_image_fitted(preview_, photo_path_, kPreviewBox))
        preview_->setText(QStringLiteral("Foto niet leesbaar"));
}

// Trimmed, so a space typed before or after a value does not undo a match that was already shown.
QStringList WishFormScreen::match_keys() const
{
    return {field_text(QStringLiteral("artikelnummer")).trimmed(), field_text(QStringLiteral("naam")).trimmed(),
            field_text(QStringLiteral("serie")).trimmed()};
}

void WishFormScreen::forget_match()
{
    // Without a shown match there is nothing to forget, and an edit that leaves the trimmed keys
    // equal keeps it. Otherwise the warning goes and the button reads "Opslaan" again.
    if (!confirmed_match_ || *confirmed_match_ == match_keys())
        return;
    confirmed_match_.reset();
    match_label_->hide();
    save_button_->setText(kSave);
}

// Builds the lookup from the collection's current keys at each call, so pieces added while the
// form was open are found too.
std::optional<QString> WishFormScreen::matching_piece(const Wish& wish) const
{
    const ExistingPieces pieces(app_.db().item_keys());
    const std::optional<qint64> id = pieces.match(wish.artikelnummer, wish.naam, wish.serie);
    if (!id)
        return std::nullopt;
    const OptionalRow piece = app_.db().get_item(*id);
    // A match whose row cannot be read gives an empty name rather than nothing, so save_wish still
    // stops and asks.
    return piece ? row_text(*piece, QStringLiteral("naam")) : QString();
}

void WishFormScreen::save_wish()
{
    // Starting from the stored wish keeps its id and whatever else the form has no input for.
    Wish wish = stored_.value_or(Wish{});
    // The name is trimmed before the test, so a name of spaces alone is refused as empty.
    wish.naam = field_text(QStringLiteral("naam")).trimmed();
    if (wish.naam.isEmpty()) {
        app_.dialogs().warning(&app_, QStringLiteral("Naam ontbreekt"),
                               QStringLiteral("Vul minimaal een naam of omschrijving in."));
        field_input(QStringLiteral("naam"))->setFocus();
        return;
    }
    QString message;
    const std::optional<double> max_prijs =
        read_form_amount(QStringLiteral("Max. prijs"), field_text(QStringLiteral("max_prijs")), &message);
    // An amount that cannot be read stops the save, with the reason in message and the cursor back
    // in the price.
    if (!max_prijs) {
        app_.dialogs().warning(&app_, QStringLiteral("Ongeldig bedrag"), message);
        field_input(QStringLiteral("max_prijs"))->setFocus();
        return;
    }
    wish.max_prijs = *max_prijs;
    wish.merk = field_text(QStringLiteral("merk"));
    wish.serie = field_text(QStringLiteral("serie"));
    wish.artikelnummer = field_text(QStringLiteral("artikelnummer"));
    wish.uitgiftejaar = field_text(QStringLiteral("uitgiftejaar"));
    wish.categorie = field_text(QStringLiteral("categorie"));
    wish.prioriteit = field_text(QStringLiteral("prioriteit"));
    wish.opmerkingen = notes_box_->toPlainText();
    // Runs before the search for a match, which therefore sees the completed values.
    complete_wish(wish);

    try {
        // A wish for what the collection holds is saved only when asked twice.
        if (confirmed_match_ != match_keys()) {
            // An empty confirmed_match_ differs from any keys, so the first save always searches,
            // also for a stored wish. Say the name is "Vaas" and a piece matches: the keys are
            // kept and nothing is written. Saving again with equal keys skips the search and
            // writes. A new price in between does not ask again, but the name "Vaas 2" does.
            if (const std::optional<QString> piece = matching_piece(wish)) {
                match_label_->setText(QStringLiteral("Dit stuk staat al in uw collectie: '%1'.").arg(*piece));
                match_label_->show();
                save_button_->setText(kSaveAnyway);
                confirmed_match_ = match_keys();
                return;
            }
        }
        // An unchanged picture keeps its stored copy; a new one is copied in.
        if (!stored_ || photo_path_ != stored_->foto)
            photo_path_ = copy_photo_to_storage(photo_path_, wish_photo_name(wish.naam), app_.paths().photos_dir,
                                                app_.clock(), app_.file_ops());
        // A new wish and a changed picture both went through the copy above, with an empty path
        // when there is no picture.
        wish.foto = photo_path_;
        if (stored_)
            app_.db().update_wish(wish);
        else
            app_.db().add_wish(wish);
        app_.dialogs().information(&app_, QStringLiteral("Opgeslagen"), QStringLiteral("De wens is opgeslagen."));
        app_.show_wishlist();
    } catch (const std::exception& failure) {
        // The form stays open with what was typed, so the user can try again.
        app_.dialogs().error(
            &app_, QStringLiteral("Opslaan mislukt"),
            QStringLiteral("De wens kon niet worden opgeslagen.\n\nControleer of de programmamap beschrijfbaar is en of "
                           "de foto nog beschikbaar is.\n\nFoutmelding:\n") +
                QString::fromStdString(failure.what()));
    }
}

// ---- operations of the main window -------------------------------------------

void FlonkerveldManagerApp::show_wish_form(std::optional<qint64> wish_id)
{
    // The wish is read before the present screen is cleared. If reading fails or the wish is gone,
    // the user gets a message and stays where they were.
    std::optional<Wish> stored;
    if (wish_id) {
        try {
            stored = db().get_wish(*wish_id);
        } catch (const DatabaseError& e) {
            report_read_failure(e);
            return;
        }
        if (!stored) {
            dialogs().warning(this, QStringLiteral("Niet gevonden"), QStringLiteral("Deze wens bestaat niet meer."));
            return;
        }
    }
    clear_content();
    header(stored ? QStringLiteral("Wens bewerken") : QStringLiteral("Nieuwe wens"),
           QStringLiteral("Wat zoekt u, en wat heeft u ervoor over?"));
    set_body(new WishFormScreen(*this, stored));
}

}  // namespace fvm
