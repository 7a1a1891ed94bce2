// The item form's five photo slots: a thumbnail and the name of the file the
// user chose in each, the file dialog that takes several files at once, files
// dropped from the file manager, the preview, and the copies the save makes.
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/media/photo_copy_journal.h"
#include "core/media/photo_storage.h"
#include "core/outside_file.h"
#include "ui/app.h"
#include "ui/collection/item_form_screen.h"
#include "ui/file_drop.h"
#include "ui/thumbnails.h"
#include "ui/widgets.h"

namespace fvm {

namespace {

const QSize kSlotThumbnail(36, 36);

const FileFilters& photo_filters()
{
    static const FileFilters filters = {
        {QStringLiteral("Afbeeldingen"), QStringLiteral("*.png *.jpg *.jpeg *.webp *.bmp")},
        {QStringLiteral("Alle bestanden"), QStringLiteral("*.*")},
    };
    return filters;
}

// "• a.jpg" lines of the names of the files.
QString file_lines(const QStringList& files)
{
    QStringList lines;
    for (const QString& file : files)
        lines << QStringLiteral("• ") + QFileInfo(file).fileName();
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

void ItemFormScreen::build_photo_area(int row)
{
    auto* area = new QWidget(panel_);
    area->setObjectName(QStringLiteral("photo_area"));
    auto* layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto* slots_column = new QVBoxLayout;
    slots_column->setSpacing(6);
    layout->addLayout(slots_column, 1);

    // The slot names take the room of the longest, so the rows line up.
    int name_width = 0;
    for (int i = 0; i < max_item_photos(); ++i)
        name_width = std::max(name_width, QFontMetrics(app_.fonts().FONT_LABEL).horizontalAdvance(photo_slot(i).name));
    for (int i = 0; i < max_item_photos(); ++i) {
        if (record_)
            selected_photo_paths_[i] = row_text(*record_, photo_slot(i).key);
        chosen_names_ << QString();
    }
    // The names the user's files had, where the save that stored them kept them.
    QHash<QString, QString> kept_names;
    try {
        kept_names = app_.db().photo_chosen_names(selected_photo_paths_);
    } catch (const DatabaseError&) {
        // The stored names stand in for them.
    }
    for (int i = 0; i < max_item_photos(); ++i) {
        chosen_names_[i] = kept_names.value(selected_photo_paths_[i]);
        slots_column->addWidget(build_photo_slot(area, i, name_width + 4));
    }
    slots_column->addStretch(1);

    photo_preview_label_ = new QLabel(area);
    photo_preview_label_->setObjectName(QStringLiteral("photo_preview"));
    photo_preview_label_->setAccessibleName(QStringLiteral("Voorbeeld"));
    photo_preview_label_->setFixedSize(300, 180);
    photo_preview_label_->setAlignment(Qt::AlignCenter);
    photo_preview_label_->setFont(app_.fonts().FONT_TEXT);
    photo_preview_label_->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; }").arg(COLOR_SNOW, COLOR_MUTED));
    photo_preview_label_->setText(QStringLiteral("Geen foto"));
    layout->addWidget(photo_preview_label_, 0, Qt::AlignTop | Qt::AlignLeft);

    // Files dropped beside the slots fill the free ones in order.
    accept_file_drops(area, is_picture_file, [this](const QStringList& files) { place_files(-1, files); });
    grid_->addWidget(area, row, 0, 1, 4);
}

QWidget* ItemFormScreen::build_photo_slot(QWidget* area, int i, int name_width)
{
    const Fonts& fonts = app_.fonts();
    const PhotoSlot& slot = photo_slot(i);
    auto* row = new QWidget(area);
    row->setObjectName(QStringLiteral("photo_slot_%1").arg(slot.number));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    QLabel* name = make_label(row, slot.name, fonts.FONT_LABEL, COLOR_TEXT);
    name->setObjectName(QStringLiteral("photo_slot_name_%1").arg(slot.number));
    name->setFixedWidth(name_width);
    layout->addWidget(name);

    auto* thumbnail = new ThumbnailLabel(app_.thumbnails(), selected_photo_paths_[i], kSlotThumbnail, QString(),
                                         fonts.FONT_TEXT, kSlotThumbnail, row);
    thumbnail->setObjectName(QStringLiteral("photo_thumbnail_%1").arg(slot.number));
    thumbnail->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 6px; }").arg(COLOR_SNOW));
    layout->addWidget(thumbnail);
    photo_thumbnails_ << thumbnail;

    auto* file_label = new ClickableLabel(row);
    file_label->setObjectName(QStringLiteral("photo_label_%1").arg(slot.number));
    file_label->setTextFormat(Qt::PlainText);
    file_label->setFont(fonts.FONT_TEXT);
    file_label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(COLOR_MUTED));
    // A long file name is shortened in its middle, keeping its end; the
    // buttons beside it stay where they are whatever its length.
    file_label->set_elide_mode(Qt::ElideMiddle);
    file_label->setMinimumWidth(60);
    file_label->setMaximumWidth(260);
    file_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    file_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    file_label->setCursor(Qt::PointingHandCursor);
    connect(file_label, &ClickableLabel::clicked, this, [this, i] { update_photo_preview(selected_photo_paths_[i]); });
    layout->addWidget(file_label, 1);
    photo_labels_ << file_label;

    QPushButton* choose = make_button(row, QStringLiteral("Kies"), fonts.FONT_BUTTON, COLOR_GOLD, COLOR_NAVY);
    choose->setObjectName(QStringLiteral("choose_photo_%1").arg(slot.number));
    choose->setAccessibleDescription(choose_photo_title(slot));
    choose->setFixedSize(70, 28);
    connect(choose, &QPushButton::clicked, this, [this, i] { choose_photo(i); });
    QPushButton* remove =
        make_button(row, QStringLiteral("Foto verwijderen"), fonts.FONT_BUTTON, COLOR_MUTED, COLOR_NAVY_DARK);
    remove->setObjectName(QStringLiteral("remove_photo_%1").arg(slot.number));
    remove->setAccessibleDescription(slot.name);
    remove->setFixedHeight(28);
    connect(remove, &QPushButton::clicked, this, [this, i] { remove_photo(i); });
    layout->addWidget(choose);
    layout->addWidget(remove);
    remove_buttons_ << remove;

    // Files dropped on the slot: the first fills it, the others the free slots.
    accept_file_drops(row, is_picture_file, [this, i](const QStringList& files) { place_files(i, files); });
    show_slot_path(i);
    return row;
}

void ItemFormScreen::choose_photo(int slot)
{
    if (slot < 0 || slot >= max_item_photos())
        return;
    UiState& state = app_.ui_state();
    const QStringList files =
        app_.dialogs().open_files(&app_, choose_photo_title(photo_slot(slot)), state.last_folder(DialogFolder::Photos),
                                  photo_filters());
    if (files.isEmpty())
        return;
    state.remember_folder(DialogFolder::Photos, files.first());
    place_files(slot, files, true);
}

void ItemFormScreen::place_files(int slot, const QStringList& files, bool chosen_in_dialog)
{
    // A FIFO or a device would freeze the preview's read for good.
    QStringList usable;
    QStringList refused;
    for (const QString& file : files) {
        if (const QString problem = outside_file_problem(file); !problem.isEmpty())
            refused << problem;
        else
            usable << file;
    }
    // With "Alle bestanden" the dialog's first file, of whatever kind, goes
    // to the slot it was opened for; the others are placed as dropped files are.
    QStringList slot_paths = selected_photo_paths_;
    QList<std::pair<int, QString>> chosen_first;
    if (chosen_in_dialog && slot >= 0 && !usable.isEmpty() && !is_picture_file(usable.first())) {
        chosen_first.append({slot, usable.takeFirst()});
        slot_paths[slot] = chosen_first.first().second;
        slot = -1;
    }
    PhotoPlacement placement = place_photos(slot_paths, slot, usable);
    placement.placed = chosen_first + placement.placed;
    QString shown;
    for (const auto& [at, file] : placement.placed) {
        selected_photo_paths_[at] = file;
        chosen_names_[at] = QFileInfo(file).fileName();
        show_slot_path(at);
        if (shown.isEmpty())
            shown = file;
    }
    if (!shown.isEmpty())
        update_photo_preview(shown);
    tell_photos_left_out(placement, refused);
}

void ItemFormScreen::tell_photos_left_out(const PhotoPlacement& placement, const QStringList& refused)
{
    QStringList parts;
    if (!placement.left_over.isEmpty())
        parts << QStringLiteral("Een stuk heeft plaats voor %1 foto's; deze pasten er niet meer bij:\n%2")
                     .arg(max_item_photos())
                     .arg(file_lines(placement.left_over));
    if (!placement.not_pictures.isEmpty())
        parts << QStringLiteral("Dit zijn geen foto's (png, jpg, jpeg, webp of bmp):\n%1")
                     .arg(file_lines(placement.not_pictures));
    if (!refused.isEmpty())
        app_.dialogs().warning(&app_, QStringLiteral("Foto kiezen"),
                               refused.join(QLatin1Char('\n')) + QStringLiteral(" Kies een fotobestand."));
    if (!parts.isEmpty())
        app_.dialogs().information(&app_, QStringLiteral("Foto's"), parts.join(QStringLiteral("\n\n")));
}

void ItemFormScreen::remove_photo(int slot)
{
    if (slot < 0 || slot >= max_item_photos())
        return;
    selected_photo_paths_[slot].clear();
    chosen_names_[slot].clear();
    show_slot_path(slot);
    update_photo_preview(QString());
}

void ItemFormScreen::show_slot_path(int slot)
{
    const QString& path = selected_photo_paths_[slot];
    ClickableLabel* label = photo_labels_[slot];
    const QString stored_name = QFileInfo(path).fileName();
    // The name of the file the user chose; the name the program stored it
    // under (or, before the save, where the file is) is the tooltip.
    const QString name = path.isEmpty()                   ? empty_slot_text(photo_slot(slot))
                         : !chosen_names_[slot].isEmpty() ? chosen_names_[slot]
                                                          : stored_name;
    label->setText(name);
    const bool stored = lies_in_folder(path, app_.paths().photos_dir);
    label->setToolTip(path.isEmpty() ? QString() : stored ? stored_name : QDir::toNativeSeparators(path));
    remove_buttons_[slot]->setEnabled(!path.isEmpty());
    photo_thumbnails_[slot]->show_path(path);
}

void ItemFormScreen::update_photo_preview(const QString& photo_path)
{
    if (!photo_preview_label_)
        return;
    QLabel* preview = photo_preview_label_;
    if (!photo_path.isEmpty() && QFileInfo::exists(photo_path)) {
        if (show_image_fitted(preview, photo_path, QSize(300, 180)))
            return;
        preview->setPixmap(QPixmap());
        preview->setText(QStringLiteral("Foto niet leesbaar"));
        return;
    }
    preview->setPixmap(QPixmap());
    preview->setText(QStringLiteral("Geen foto"));
}

QString ItemFormScreen::photo_to_store(int slot, const QString& naam) const
{
    const QString& path = selected_photo_paths_[slot];
    if (record_ && path == row_text(*record_, photo_slot(slot).key))
        return path;
    // The form keeps a copy when the save fails, for the next try; named
    // first, so that the next start removes it if no save ever came to use it.
    return copy_photo_to_storage(path, slot_photo_name(naam, photo_slot(slot)), app_.paths().photos_dir, app_.clock(),
                                 app_.file_ops(), [this](const QString& copy) {
                                     PhotoCopyJournal(app_.paths(), PhotoCopyJournal::Names::Last).add(copy);
                                 });
}

QList<std::pair<QString, QString>> ItemFormScreen::photo_names_to_keep(const QStringList& stored) const
{
    QList<std::pair<QString, QString>> names;
    for (int i = 0; i < max_item_photos(); ++i) {
        const bool unchanged = record_ && stored[i] == row_text(*record_, photo_slot(i).key);
        if (!stored[i].isEmpty() && !unchanged && !chosen_names_[i].isEmpty())
            names.append({stored[i], chosen_names_[i]});
    }
    return names;
}

}  // namespace fvm
