#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QStringList>
#include <QWidget>

#include "core/documents/document_store.h"
#include "core/store/documents.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace fvm {

class FlonkerveldManagerApp;

// "Documenten": the receipts, certificates and appraisals of a piece, each
// with a thumbnail, its kind, date and description (changed in place),
// "Openen" and "Verwijderen", and "Document toevoegen…" (several files at
// once, or dropped on the section). The detail view keeps every change at
// once; the item form keeps them until "Opslaan", as it does its fields.
class DocumentsSection : public QWidget {
    Q_OBJECT
public:
    enum class Mode {
        AtOnce,  // every change is stored as it is made (the detail view)
        OnSave,  // the changes wait for the item's save (the item form)
    };
    // item_id: the piece, when it is stored; item_name: the name stored
    // copies are named after in AtOnce mode. heading: the section shows its
    // own title "Documenten".
    DocumentsSection(FlonkerveldManagerApp& app, Mode mode, std::optional<qint64> item_id, const QString& item_name,
                     bool heading, QWidget* parent = nullptr);
    ~DocumentsSection() override;

    // "Document toevoegen…".
    void choose_documents();
    // Adds the files that may be kept; the others are named in one warning
    // with the reason of each.
    void add_files(const QStringList& paths);
    // The documents shown, in their order (removed ones not).
    int document_count() const;

    // For the item form (OnSave). What the user changed, to compare.
    QStringList state() const;
    // Whether every date reads as one; warns about the first that doesn't.
    bool dates_ok();
    // Copies the new files into the documents folder, named after the piece;
    // one already copied by an earlier try is not copied again. Throws DocumentError.
    void copy_new_files(const QString& naam);
    // Writes the changes for the piece, inside the save's transaction (after
    // copy_new_files). Throws DatabaseError.
    void write_rows(qint64 item_id) const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Entry;
    void load();
    void add_row(Entry& entry);
    void open_document(const Entry& entry);
    void remove_document(Entry& entry);
    // The entry's fields as edited; a date that doesn't read is put back as
    // it was, after a warning. In AtOnce mode a change is stored.
    void details_edited(Entry& entry);
    DocumentDetails shown_details(const Entry& entry) const;
    void show_details(Entry& entry, const DocumentDetails& details);
    QString file_of(const Entry& entry) const;
    void show_empty_note();

    FlonkerveldManagerApp& app_;
    Mode mode_;
    std::optional<qint64> item_id_;
    QString item_name_;
    QVBoxLayout* list_ = nullptr;
    QLabel* none_ = nullptr;
    std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace fvm
