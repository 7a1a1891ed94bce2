#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "ui/form_screen.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace fvm {

class FlonkerveldManagerApp;
class ThumbnailLabel;

// The repair form: records one repair of one piece. Built as the body of the
// content area by FlonkerveldManagerApp::show_repair_form; it only adds
// repairs, it never edits one.
class RepairFormScreen : public QWidget, public FormScreen {
    Q_OBJECT
public:
    RepairFormScreen(FlonkerveldManagerApp& app, qint64 item_id, QWidget* parent = nullptr);

    // Lets the user pick a photo for "before" or "after" and copies it into
    // the photo folder at once.
    void choose_repair_photo(const QString& which);
    // Builds the repair data record, stores it and shows the piece again.
    void save_repair();

    bool has_unsaved_changes() const override { return entered() != opened_with_; }
    void save() override { save_repair(); }

    // The form's single-line fields by key. "uitgevoerd" is the form's name
    // for the work done, "oplossing" the column it is stored in: both keys
    // lead to the same field, so either one reads and writes the same text.
    QHash<QString, QPointer<QLineEdit>> repair_vars;
    QString var_text(const QString& key) const;
    void set_var_text(const QString& key, const QString& text);

    qint64 repair_item_id = 0;
    QString repair_photo_before;
    QString repair_photo_after;
    QLabel* repair_before_label = nullptr;
    QLabel* repair_after_label = nullptr;
    // A photo chosen in the dialog or dropped on its slot: copied into the
    // photo folder at once and shown.
    void take_repair_photo(const QString& which, const QString& chosen);
    QPlainTextEdit* repair_notes_box = nullptr;

private:
    QLineEdit* add_entry_row(QGridLayout* grid, int row, const QString& key, const QString& label_text,
                             const QString& initial_text);
    // Everything the user can change: the fields, the photos and the notes.
    QStringList entered() const;
    // The name a chosen photo gets in the photo folder, not yet taken there.
    QString repair_photo_destination(const QString& which, const QString& chosen_path) const;
    // The before and after slots: a thumbnail, the file's name and its button each.
    QWidget* build_photo_strip(QWidget* card);

    FlonkerveldManagerApp& app_;
    ThumbnailLabel* before_thumbnail_ = nullptr;
    ThumbnailLabel* after_thumbnail_ = nullptr;
    QStringList opened_with_;
};

}  // namespace fvm
