#include "ui/repairs/repair_form_screen.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QUuid>
#include <QVBoxLayout>

#include "core/constants.h"
#include "core/money.h"
#include "core/media/photo_storage.h"
#include "core/outside_file.h"
#include "core/store/row.h"
#include "ui/app.h"
#include "ui/file_drop.h"
#include "ui/text_labels.h"
#include "ui/thumbnails.h"
#include "ui/widgets.h"

namespace fvm {

namespace {

const QString kUitgevoerd = QStringLiteral("uitgevoerd");
constexpr int kNarrowestInput = 240;
// An empty grid row under the notes that holds the columns' preferred widths.
constexpr int kWidthRow = 7;
const QString kOplossing = QStringLiteral("oplossing");

// A label of the form's label column, right-aligned; the photo and notes
// labels sit at the top of their taller rows.
QLabel* form_label(QWidget* parent, const Fonts& fonts, const QString& text, bool top)
{
    QLabel* label = make_label(parent, text, fonts.FONT_LABEL, COLOR_NAVY_DARK);
    label->setAlignment(Qt::AlignRight | (top ? Qt::AlignTop : Qt::AlignVCenter));
    return label;
}

QLabel* photo_name_label(QWidget* parent, const Fonts& fonts, const QString& text)
{
    auto* label = new ElidedLabel(text, parent, Qt::ElideMiddle);
    label->setFont(fonts.FONT_TEXT);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(COLOR_MUTED));
    return label;
}

const QSize kPhotoThumbnail(36, 36);
constexpr int kPhotoNameWidth = 130;

}  // namespace

void FlonkerveldManagerApp::show_repair_form(qint64 item_id)
{
    OptionalRow item;
    try {
        item = db().get_item(item_id);
    } catch (const DatabaseError& e) {
        report_read_failure(e);
        return;
    }
    clear_content();
    header(QStringLiteral("Reparatie toevoegen"),
           QStringLiteral("Reparatie/onderhoud registreren voor: ") +
               row_value(item, QStringLiteral("naam"), QStringLiteral("item")).toString());
    set_body(new RepairFormScreen(*this, item_id));
}

RepairFormScreen::RepairFormScreen(FlonkerveldManagerApp& app, qint64 item_id, QWidget* parent)
    : QWidget(parent), app_(app)
{
    const Fonts& fonts = app_.fonts();
    setObjectName(QStringLiteral("repair_form"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#repair_form { background: %1; }").arg(COLOR_BG));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The card is wider than the content area of a small window: scroll then
    // rather than cut off the fields.
    QScrollArea* scroll = make_scroll_area(this);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("repair_form_page"));
    auto* page_layout = new QVBoxLayout(page);
    page_layout->setContentsMargins(20, 12, 20, 20);
    page_layout->setSpacing(16);
    scroll->setWidget(page);

    // The form card, centred at the top.
    QFrame* card = make_named_card(page, QStringLiteral("repair_form_card"), COLOR_PANEL, 18);
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(20, 22, 24, 22);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    // Full width where the window has it; on a narrow one the input column
    // gives way down to kNarrowestInput.
    add_preferred_width(grid, kWidthRow, 0, 210);
    add_preferred_width(grid, kWidthRow, 1, 760);
    grid->setColumnStretch(1, 1);
    page_layout->addWidget(card, 0, Qt::AlignHCenter | Qt::AlignTop);

    // Fresh form state.
    repair_vars.clear();
    repair_item_id = item_id;

    QLineEdit* datum = add_entry_row(grid, 0, QStringLiteral("datum"), QStringLiteral("Datum"),
                                     app_.clock().now().toString(FORM_DATE_FORMAT));
    QLineEdit* probleem = add_entry_row(grid, 1, QStringLiteral("probleem"), QStringLiteral("Probleem / schade"), {});
    QLineEdit* uitgevoerd = add_entry_row(grid, 2, kUitgevoerd, QStringLiteral("Uitgevoerde reparatie"), {});
    repair_vars.insert(kOplossing, repair_vars.value(kUitgevoerd));
    QLineEdit* kosten = add_entry_row(grid, 3, QStringLiteral("kosten"), QStringLiteral("Kosten"),
                                      QStringLiteral("0,00"));
    QLineEdit* uitvoerder =
        add_entry_row(grid, 4, QStringLiteral("uitvoerder"), QStringLiteral("Uitvoerder / winkel"), {});

    repair_photo_before.clear();
    repair_photo_after.clear();

    // Row 5: the two photos, each chosen and copied at once.
    grid->addWidget(form_label(card, fonts, QStringLiteral("Foto's"), true), 5, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(build_photo_strip(card), 5, 1);

    // Row 6: the notes.
    QLabel* notes_label = form_label(card, fonts, QStringLiteral("Notities"), true);
    grid->addWidget(notes_label, 6, 0, Qt::AlignRight | Qt::AlignTop);
    repair_notes_box = new QPlainTextEdit(card);
    repair_notes_box->setObjectName(QStringLiteral("repair_notes_box"));
    repair_notes_box->setFont(fonts.FONT_TEXT);
    repair_notes_box->setFixedHeight(130);
    repair_notes_box->setMinimumWidth(kNarrowestInput);
    repair_notes_box->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; }").arg(COLOR_BORDER));
    // Tab moves on to the buttons instead of typing a tab into the notes.
    repair_notes_box->setTabChangesFocus(true);
    repair_notes_box->setAccessibleName(QStringLiteral("Notities"));
    notes_label->setBuddy(repair_notes_box);
    grid->addWidget(repair_notes_box, 6, 1);

    // The buttons, centred below the card.
    auto* buttons = new QWidget(page);
    auto* buttons_layout = new QHBoxLayout(buttons);
    buttons_layout->setContentsMargins(0, 0, 0, 0);
    buttons_layout->setSpacing(12);
    QPushButton* save = make_button(buttons, QStringLiteral("Opslaan"), fonts.FONT_BUTTON, COLOR_OK, COLOR_OK_HOVER);
    save->setObjectName(QStringLiteral("repair_save"));
    save->setFixedSize(170, 40);
    set_shortcut_tooltip(save, QKeySequence::Save);
    QPushButton* cancel =
        make_button(buttons, QStringLiteral("Annuleren"), fonts.FONT_BUTTON, COLOR_MUTED, COLOR_NAVY_DARK);
    cancel->setObjectName(QStringLiteral("repair_cancel"));
    cancel->setFixedSize(150, 40);
    buttons_layout->addWidget(save);
    buttons_layout->addWidget(cancel);
    page_layout->addWidget(buttons, 0, Qt::AlignHCenter);
    page_layout->addStretch(1);
    connect(save, &QPushButton::clicked, this, &RepairFormScreen::save_repair);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (app_.may_leave_screen())
            app_.show_item_detail(repair_item_id);
    });

    scroll_past_choice_boxes(this);

    // Keyboard order as the form reads: fields top to bottom, then the buttons.
    QWidget* order[] = {datum,
                        probleem,
                        uitgevoerd,
                        kosten,
                        uitvoerder,
                        findChild<QPushButton*>(QStringLiteral("repair_choose_before")),
                        findChild<QPushButton*>(QStringLiteral("repair_choose_after")),
                        repair_notes_box,
                        save,
                        cancel};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    opened_with_ = entered();
}

QStringList RepairFormScreen::entered() const
{
    QStringList values;
    for (const QString& key : {QStringLiteral("datum"), QStringLiteral("probleem"), kUitgevoerd,
                               QStringLiteral("kosten"), QStringLiteral("uitvoerder")})
        values << var_text(key);
    values << repair_photo_before << repair_photo_after << repair_notes_box->toPlainText();
    return values;
}

QLineEdit* RepairFormScreen::add_entry_row(QGridLayout* grid, int row, const QString& key, const QString& label_text,
                                           const QString& initial_text)
{
    QWidget* card = grid->parentWidget();
    QLabel* label = form_label(card, app_.fonts(), label_text, false);
    grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    QLineEdit* entry = make_entry(card, app_.fonts().FONT_TEXT, 34);
    entry->setObjectName(QStringLiteral("repair_") + key);
    entry->setMinimumWidth(kNarrowestInput);
    entry->setText(initial_text);
    entry->setAccessibleName(label_text);
    label->setBuddy(entry);
    grid->addWidget(entry, row, 1);
    repair_vars.insert(key, entry);
    return entry;
}

QString RepairFormScreen::var_text(const QString& key) const
{
    const QPointer<QLineEdit> entry = repair_vars.value(key);
    return entry ? entry->text() : QString();
}

void RepairFormScreen::set_var_text(const QString& key, const QString& text)
{
    if (const QPointer<QLineEdit> entry = repair_vars.value(key))
        entry->setText(text);
}

QString RepairFormScreen::repair_photo_destination(const QString& which, const QString& chosen_path) const
{
    const QString stamp = app_.clock().now().toString(FILE_STAMP_FORMAT);
    const QString extension = photo_extension(chosen_path);
    const QString folder = app_.paths().photos_dir;
    // Six random hex digits make a clash all but impossible; should one name
    // be taken all the same, draw again rather than overwrite a stored photo.
    for (;;) {
        const QString hex6 = QUuid::createUuid().toString(QUuid::Id128).left(6).toLower();
        const QString destination = folder + QStringLiteral("/repair_") + which + QLatin1Char('_') + stamp +
                                    QLatin1Char('_') + hex6 + extension;
        if (!QFileInfo::exists(destination))
            return destination;
    }
}

QWidget* RepairFormScreen::build_photo_strip(QWidget* card)
{
    const Fonts& fonts = app_.fonts();
    auto* strip = new QWidget(card);
    strip->setObjectName(QStringLiteral("repair_photo_strip"));
    strip->setAttribute(Qt::WA_TranslucentBackground, true);
    auto* strip_layout = new QHBoxLayout(strip);
    strip_layout->setContentsMargins(0, 0, 0, 0);
    strip_layout->setSpacing(18);
    struct Side {
        const char* which;
        const char* empty;
        const char* button;
    };
    for (const Side& side : {Side{"before", "Geen foto vóór", "Foto vóór kiezen"},
                             Side{"after", "Geen foto na", "Foto na kiezen"}}) {
        const QString which = QString::fromLatin1(side.which);
        auto* slot = new QWidget(strip);
        slot->setObjectName(QStringLiteral("repair_%1_slot").arg(which));
        auto* layout = new QHBoxLayout(slot);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* thumbnail = new ThumbnailLabel(app_.thumbnails(), QString(), kPhotoThumbnail, QString(), fonts.FONT_TEXT,
                                             kPhotoThumbnail, slot);
        thumbnail->setObjectName(QStringLiteral("repair_%1_thumbnail").arg(which));
        thumbnail->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 6px; }").arg(COLOR_SNOW));
        // The name takes the same room whatever its length, so the buttons
        // never move; a long one is shortened in its middle.
        QLabel* label = photo_name_label(slot, fonts, QString::fromUtf8(side.empty));
        label->setObjectName(QStringLiteral("repair_%1_label").arg(which));
        label->setFixedWidth(kPhotoNameWidth);
        QPushButton* choose = make_button(slot, QString::fromUtf8(side.button), fonts.FONT_BUTTON, COLOR_GOLD, COLOR_GOLD);
        choose->setObjectName(QStringLiteral("repair_choose_%1").arg(which));
        choose->setFixedHeight(32);
        connect(choose, &QPushButton::clicked, this, [this, which] { choose_repair_photo(which); });
        layout->addWidget(thumbnail);
        layout->addWidget(label);
        layout->addWidget(choose);
        strip_layout->addWidget(slot);
        // A photo dropped from the file manager on the slot is chosen for it.
        accept_file_drops(slot, is_picture_file, [this, which](const QStringList& files) {
            for (const QString& file : files)
                if (is_picture_file(file)) {
                    take_repair_photo(which, file);
                    return;
                }
        });
        (which == QLatin1String("before") ? repair_before_label : repair_after_label) = label;
        (which == QLatin1String("before") ? before_thumbnail_ : after_thumbnail_) = thumbnail;
    }
    strip_layout->addStretch(1);
    return strip;
}

void RepairFormScreen::choose_repair_photo(const QString& which)
{
    UiState& state = app_.ui_state();
    const QString chosen = app_.dialogs().open_file(
        &app_, QStringLiteral("Kies reparatiefoto"), state.last_folder(DialogFolder::Photos),
        {{QStringLiteral("Afbeeldingen"), QStringLiteral("*.jpg *.jpeg *.png *.webp *.bmp")},
         {QStringLiteral("Alle bestanden"), QStringLiteral("*.*")}});
    if (chosen.isEmpty())
        return;
    state.remember_folder(DialogFolder::Photos, chosen);
    take_repair_photo(which, chosen);
}

void RepairFormScreen::take_repair_photo(const QString& which, const QString& chosen)
{
    if (const QString problem = outside_file_problem(chosen); !problem.isEmpty()) {
        app_.dialogs().warning(&app_, QStringLiteral("Foto kiezen"),
                               problem + QStringLiteral(" Kies een fotobestand."));
        return;
    }

    QString destination;
    try {
        try {
            app_.file_ops().make_folder(to_path(app_.paths().photos_dir));
        } catch (const FileError&) {
            throw PhotoError(QStringLiteral("De fotomap kon niet worden aangemaakt."));
        }
        destination = repair_photo_destination(which, chosen);
        copy_file_keeping_times(chosen, destination, app_.file_ops());
    } catch (const PhotoError&) {
        // The chosen file itself stands in; saving copies it into the photo
        // folder, and reports it if that fails too.
        destination = chosen;
    }

    // The name of the file the user chose; the name of the stored copy (or,
    // when the copy failed, where the file is) is the tooltip.
    const bool before = which == QLatin1String("before");
    (before ? repair_photo_before : repair_photo_after) = destination;
    QLabel* label = before ? repair_before_label : repair_after_label;
    label->setText(QFileInfo(chosen).fileName());
    label->setToolTip(destination == chosen ? QDir::toNativeSeparators(chosen) : QFileInfo(destination).fileName());
    (before ? before_thumbnail_ : after_thumbnail_)->show_path(destination);
}

void RepairFormScreen::save_repair()
{
    // 1. Both names of the work-done field lead to the same field.
    if (repair_vars.contains(kOplossing) && !repair_vars.contains(kUitgevoerd))
        repair_vars.insert(kUitgevoerd, repair_vars.value(kOplossing));
    else if (repair_vars.contains(kUitgevoerd) && !repair_vars.contains(kOplossing))
        repair_vars.insert(kOplossing, repair_vars.value(kUitgevoerd));

    // A cost that can't be read is refused before anything is copied or stored.
    QString message;
    const std::optional<double> kosten = read_form_amount(QStringLiteral("Kosten"), var_text(QStringLiteral("kosten")),
                                                          &message);
    if (!kosten) {
        app_.dialogs().warning(&app_, QStringLiteral("Ongeldig bedrag"), message);
        if (const QPointer<QLineEdit> entry = repair_vars.value(QStringLiteral("kosten")))
            entry->setFocus();
        return;
    }

    try {
        // 2. The piece may have been deleted meanwhile: then store nothing.
        const OptionalRow item = app_.db().get_item(repair_item_id);
        if (!item)
            return;
        const QString naam = row_text(*item, QStringLiteral("naam"));

        // 3. Photos that lie in the photo folder already come back as they are.
        const QString photos_dir = app_.paths().photos_dir;
        const QString foto_voor = copy_photo_to_storage(repair_photo_before, QStringLiteral("reparatie_voor_") + naam,
                                                        photos_dir, app_.clock(), app_.file_ops());
        const QString foto_na = copy_photo_to_storage(repair_photo_after, QStringLiteral("reparatie_na_") + naam,
                                                      photos_dir, app_.clock(), app_.file_ops());

        // 4. The repair data record.
        RepairData record;
        record.insert(QStringLiteral("item_id"), repair_item_id);
        record.insert(QStringLiteral("datum"), var_text(QStringLiteral("datum")).trimmed());
        record.insert(QStringLiteral("probleem"), var_text(QStringLiteral("probleem")).trimmed());
        record.insert(QStringLiteral("oplossing"),
                    (repair_vars.contains(kOplossing) ? var_text(kOplossing) : var_text(kUitgevoerd)).trimmed());
        record.insert(QStringLiteral("kosten"), *kosten);
        record.insert(QStringLiteral("foto_voor"), foto_voor);
        record.insert(QStringLiteral("foto_na"), foto_na);
        record.insert(QStringLiteral("uitvoerder"), var_text(QStringLiteral("uitvoerder")).trimmed());
        record.insert(QStringLiteral("notities"), repair_notes_box->toPlainText().trimmed());
        app_.db().add_repair(record);
    } catch (const PhotoError& e) {
        // Nothing is stored and the form stays as it is, so the user can
        // choose another photo and save again.
        app_.dialogs().error(&app_, QStringLiteral("Opslaan mislukt"),
                             QStringLiteral("De reparatie is niet opgeslagen: een foto kon niet worden gekopieerd.\n\n") +
                                 e.text());
        return;
    } catch (const DatabaseError& e) {
        app_.dialogs().error(&app_, QStringLiteral("Opslaan mislukt"),
                             QStringLiteral("De reparatie is niet opgeslagen.\n\n") + e.text());
        return;
    }

    // 5-6. Confirm and show the piece, whose history now lists the repair.
    app_.dialogs().information(&app_, QStringLiteral("Opgeslagen"), QStringLiteral("De reparatie is opgeslagen."));
    app_.show_item_detail(repair_item_id);
}

}  // namespace fvm
