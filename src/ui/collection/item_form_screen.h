#pragma once

#include <array>
#include <optional>

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

#include "core/store/row.h"
#include "ui/form_input.h"
#include "ui/form_screen.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace fvm {

class ClickableLabel;
class DocumentsSection;
class FieldSuggestions;
class FlonkerveldManagerApp;
class ThumbnailLabel;
struct PhotoPlacement;

// The form in which a piece is entered (no id) or changed (with the id of its
// record), with its five photo slots and the save.
class ItemFormScreen : public QWidget, public FormScreen {
    Q_OBJECT
public:
    // record: the piece being edited, when it was found.
    ItemFormScreen(FlonkerveldManagerApp& app, std::optional<qint64> item_id, const OptionalRow& record);

    // One input of the form: an entry or, for fields with choices, an
    // editable choice box in which any other text can be typed as well.
    using Field = FormInput;

    QLabel* section_title(const QString& text, int row);
    QWidget* add_field(int row, int column, const QString& key, const QString& label, const QString& default_text,
                       const QStringList& choices = {});

    // The "Kies" button of a slot (first slot 0): one file or several, the
    // first for this slot, the others for the free slots in order.
    void choose_photo(int slot);
    // Files chosen or dropped: the first into the slot (none: -1, all into
    // the free slots), the others into the free slots in order; what doesn't
    // fit, or is no picture, is said. chosen_in_dialog: the dialog's first file
    // goes to its slot whatever its kind, as "Alle bestanden" allows.
    void place_files(int slot, const QStringList& files, bool chosen_in_dialog = false);
    // The slot's "Foto verwijderen": the slot no longer points at its photo;
    // the file stays where it is.
    void remove_photo(int slot);
    void update_photo_preview(const QString& photo_path);
    // "Opslaan".
    void save_item();

    // Saving adds the piece and removes this wish in one transaction.
    void buy_wish_on_save(qint64 wish_id) { bought_wish_ = wish_id; }

    bool has_unsaved_changes() const override { return entered() != opened_with_; }
    void save() override { save_item(); }

    std::optional<qint64> selected_item_id() const { return selected_item_id_; }
    const QStringList& selected_photo_paths() const { return selected_photo_paths_; }
    QString field_text(const QString& key) const;
    QWidget* field_input(const QString& key) const;
    // The collection's own values offered in Merk, Serie, Categorie,
    // Opslaglocatie and Winkel / leverancier as they are typed.
    const FieldSuggestions* suggestions() const { return suggestions_; }
    QPlainTextEdit* notes_box() const { return notes_box_; }
    const QList<ClickableLabel*>& photo_labels() const { return photo_labels_; }
    QLabel* photo_preview_label() const { return photo_preview_label_; }
    DocumentsSection* documents() const { return documents_; }

private:
    void build_photo_area(int row);
    QWidget* build_photo_slot(QWidget* area, int slot, int name_width);
    void show_slot_path(int slot);
    void tell_photos_left_out(const PhotoPlacement& placement, const QStringList& refused);
    // The stored photos the save made and the names of the files they came from.
    QList<std::pair<QString, QString>> photo_names_to_keep(const QStringList& stored) const;
    // Everything the user can change: the fields, the notes and the photo slots.
    QStringList entered() const;
    // The three amounts as typed, or nothing after a warning that names the
    // first field that holds no amount.
    std::optional<std::array<double, 3>> read_amounts();
    // The path a slot saves: an unchanged slot keeps the stored path as it is
    // (also when its file is gone), any other is copied into the photo folder.
    QString photo_to_store(int slot, const QString& naam) const;
    // The text a record column shows in its field: numbers in plain decimal
    // notation with their shortest digits and at least one decimal, NULL or
    // missing as the default.
    static QString initial_text(const OptionalRow& record, const QString& key, const QString& default_text);

    FlonkerveldManagerApp& app_;
    std::optional<qint64> selected_item_id_;
    std::optional<qint64> bought_wish_;
    QHash<QString, Field> form_vars_;
    QPlainTextEdit* notes_box_ = nullptr;
    QStringList selected_photo_paths_;
    QList<ClickableLabel*> photo_labels_;
    QList<ThumbnailLabel*> photo_thumbnails_;
    // The name of the file the user chose for each slot, where it is known.
    QStringList chosen_names_;
    QList<QPushButton*> remove_buttons_;
    QLabel* photo_preview_label_ = nullptr;
    DocumentsSection* documents_ = nullptr;
    FieldSuggestions* suggestions_ = nullptr;

    OptionalRow record_;
    QStringList opened_with_;
    QWidget* panel_ = nullptr;
    QGridLayout* grid_ = nullptr;
};

}  // namespace fvm
