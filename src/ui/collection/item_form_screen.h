#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

#include "core/store/row.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace fvm {

class ClickableLabel;
class FlonkerveldManagerApp;

// The form in which a piece is entered (no id) or changed (with the id of its
// record), with its five photo slots and the save.
class ItemFormScreen : public QWidget {
    Q_OBJECT
public:
    // record: the piece being edited, when it was found.
    ItemFormScreen(FlonkerveldManagerApp& app, std::optional<qint64> item_id, const OptionalRow& record);

    // One input of the form: an entry or, for fields with choices, an
    // editable choice box in which any other text can be typed as well.
    struct Field {
        QLineEdit* entry = nullptr;
        QComboBox* choice = nullptr;
        QWidget* input() const;
        QString text() const;
        void set_text(const QString& text) const;
    };

    QLabel* section_title(const QString& text, int row);
    QWidget* add_field(int row, int column, const QString& key, const QString& label, const QString& default_text,
                       const QStringList& choices = {});

    // The "Kies" button of a slot (first slot 0).
    void choose_photo(int slot);
    void update_photo_preview(const QString& photo_path);
    // "Opslaan".
    void save_item();

    std::optional<qint64> selected_item_id() const { return selected_item_id_; }
    const QStringList& selected_photo_paths() const { return selected_photo_paths_; }
    QString field_text(const QString& key) const;
    QWidget* field_input(const QString& key) const;
    QPlainTextEdit* notes_box() const { return notes_box_; }
    const QList<ClickableLabel*>& photo_labels() const { return photo_labels_; }
    QLabel* photo_preview_label() const { return photo_preview_label_; }

private:
    void build_photo_area(int row);
    // The text a record column shows in its field: numbers in their shortest
    // form with at least one decimal, NULL or missing as the default.
    static QString initial_text(const OptionalRow& record, const QString& key, const QString& default_text);

    FlonkerveldManagerApp& app_;
    std::optional<qint64> selected_item_id_;
    QHash<QString, Field> form_vars_;
    QPlainTextEdit* notes_box_ = nullptr;
    QStringList selected_photo_paths_;
    QList<ClickableLabel*> photo_labels_;
    QLabel* photo_preview_label_ = nullptr;

    OptionalRow record_;
    QWidget* panel_ = nullptr;
    QGridLayout* grid_ = nullptr;
};

}  // namespace fvm
