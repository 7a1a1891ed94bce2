#pragma once

#include <optional>

#include <QHash>
#include <QStringList>
#include <QWidget>

#include "core/store/wishlist.h"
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
class FlonkerveldManagerApp;

// The form of one wish, new (no id) or stored: its fields, one picture with a
// preview, notes, "Opslaan" and "Terug naar verlanglijst". A wish that
// matches a piece of the collection (by 12NC, or by name and series, as an
// import finds duplicates) is saved only after "Toch opslaan".
class WishFormScreen : public QWidget, public FormScreen {
    Q_OBJECT
public:
    // stored: the wish being edited, when it was found.
    WishFormScreen(FlonkerveldManagerApp& app, const std::optional<Wish>& stored);

    // "Opslaan", or "Toch opslaan" once a match with the collection was shown.
    void save_wish();
    void choose_photo();
    void remove_photo();

    bool has_unsaved_changes() const override { return entered() != opened_with_; }
    void save() override { save_wish(); }

    QWidget* field_input(const QString& key) const;
    QString field_text(const QString& key) const;
    void set_field_text(const QString& key, const QString& text);
    QPlainTextEdit* notes_box() const { return notes_box_; }
    const QString& photo_path() const { return photo_path_; }
    QLabel* match_label() const { return match_label_; }
    QPushButton* save_button() const { return save_button_; }

private:
    void add_field(int row, int column, const QString& key, const QString& label, const QStringList& choices = {});
    QLabel* section_title(const QString& text, int row);
    void build_photo_row(int row);
    void build_notes_box(int row);
    // The fields as the stored wish has them, or a new wish's defaults.
    void fill_in(const std::optional<Wish>& stored);
    QWidget* build_buttons();
    void show_photo();
    QStringList entered() const;
    // The name of the stored piece the wish matches, or nothing.
    std::optional<QString> matching_piece(const Wish& wish) const;
    // The fields that make a wish match a piece, as they stood when the match was shown.
    QStringList match_keys() const;
    void forget_match();

    FlonkerveldManagerApp& app_;
    std::optional<Wish> stored_;
    QHash<QString, FormInput> fields_;
    QPlainTextEdit* notes_box_ = nullptr;
    QString photo_path_;
    ClickableLabel* photo_label_ = nullptr;
    QPushButton* remove_photo_button_ = nullptr;
    QLabel* preview_ = nullptr;
    QLabel* match_label_ = nullptr;
    QPushButton* save_button_ = nullptr;
    // What the match was shown for; saving these as they are is "Toch opslaan".
    std::optional<QStringList> confirmed_match_;
    QStringList opened_with_;
    QWidget* panel_ = nullptr;
    QGridLayout* grid_ = nullptr;
};

}  // namespace fvm
