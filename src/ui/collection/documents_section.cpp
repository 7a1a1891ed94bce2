/*
 * Shows a piece's documents as rows that can be edited, opened and removed, and takes new ones
 * from a file dialog or a drop. In mode AtOnce each action goes to the database straight away. In
 * mode OnSave the rows only collect the changes: the owner checks dates_ok, then calls
 * copy_new_files and after that write_rows, which passes over new files that have no copy yet. All
 * of it works on entries_, one Entry per row. A removed entry stays there, flagged and with its
 * row hidden, so that write_rows can still delete its record.
 */
#include "ui/collection/documents_section.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/backup/backup_list.h"
#include "ui/app.h"
#include "ui/file_drop.h"
#include "ui/text_labels.h"
#include "ui/thumbnails.h"

namespace fvm {

namespace {

const QSize THUMBNAIL_BOX(56, 56);

}  // namespace

// One row with the document behind it. A kept document has a record id; a new file in mode OnSave
// has id 0 and a source, and later a copy as well. The button handlers hold the entry's address,
// so entries live in unique pointers: growing entries_ moves the pointers, not the entries. The
// widgets belong to their Qt parents, not to the entry.
struct DocumentsSection::Entry {
    DocumentRecord record;               // id 0 for a file not kept yet
    QString source;                      // the chosen file, while it is not kept
    std::optional<StoredDocument> copy;  // its copy, once copy_new_files made it
    DocumentDetails stored;              // the details as they are kept
    bool removed = false;
    QFrame* row = nullptr;
    QComboBox* kind = nullptr;
    QLineEdit* date = nullptr;
    QLineEdit* description = nullptr;
};

DocumentsSection::DocumentsSection(FlonkerveldManagerApp& app, Mode mode, std::optional<qint64> item_id,
                                   const QString& item_name, bool heading, QWidget* parent)
    : QWidget(parent), app_(app), mode_(mode), item_id_(item_id), item_name_(item_name)
{
    setObjectName(QStringLiteral("documents_section"));
    // Qt sends the drag and drop events below only to a widget that accepts drops.
    setAcceptDrops(true);
    const Fonts& fonts = app_.fonts();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    if (heading) {
        QLabel* title = make_label(this, QStringLiteral("Documenten"), fonts.FONT_BUTTON, COLOR_NAVY_DARK);
        title->setObjectName(QStringLiteral("documents_heading"));
        top->addWidget(title);
    }
    QPushButton* add = make_button(this, QStringLiteral("Document toevoegen…"), fonts.FONT_BUTTON, COLOR_NAVY,
                                   COLOR_NAVY_DARK);
    add->setObjectName(QStringLiteral("add_document"));
    add->setFixedHeight(30);
    add->setToolTip(QStringLiteral("PDF, JPEG, PNG, WebP of TIFF, tot 50 MB; u kunt bestanden ook hierheen slepen."));
    connect(add, &QPushButton::clicked, this, &DocumentsSection::choose_documents);
    top->addWidget(add);
    top->addStretch(1);
    layout->addLayout(top);

    none_ = make_label(this, QStringLiteral("Nog geen documenten. Voeg een aankoopbon, certificaat of taxatierapport "
                                            "toe, of sleep het bestand hierheen."),
                       fonts.FONT_TEXT, COLOR_MUTED);
    none_->setObjectName(QStringLiteral("no_documents"));
    none_->setWordWrap(true);
    layout->addWidget(none_);
    list_ = new QVBoxLayout;
    list_->setSpacing(6);
    layout->addLayout(list_);
    // Comes last because load writes to none_ and adds its rows to list_, so both must exist.
    load();
}

// Defined here, where Entry is a complete type; the unique pointers in entries_ can't delete an
// incomplete one.
DocumentsSection::~DocumentsSection() = default;

// Without an item id there is nothing to read, and only the note for an empty list is shown. When
// reading fails the same label carries the error.
void DocumentsSection::load()
{
    if (!item_id_)
        return show_empty_note();
    try {
        for (DocumentRecord& record : app_.db().get_documents(*item_id_)) {
            auto entry = std::make_unique<Entry>();
            // The details are copied before the record is moved on the next line, since its
            // strings can't be relied on after that.
            entry->stored = {record.soort, record.datum, record.omschrijving};
            entry->record = std::move(record);
            add_row(*entry);
            entries_.push_back(std::move(entry));
        }
    } catch (const DatabaseError& e) {
        none_->setText(QStringLiteral("De documenten konden niet worden gelezen: %1").arg(e.text()));
        // Returns past show_empty_note, leaving the label with the error as it stands.
        return;
    }
    show_empty_note();
}

// Counts new files that aren't kept yet too; only removed entries are left out.
int DocumentsSection::document_count() const
{
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->removed; }));
}

void DocumentsSection::show_empty_note()
{
    none_->setVisible(document_count() == 0);
}

QString DocumentsSection::file_of(const Entry& entry) const
{
    // A chosen file that isn't kept yet is shown from where the user has it; a kept one is found
    // by its stored name in the documents folder.
    if (!entry.source.isEmpty())
        return entry.source;
    return document_path(app_.paths().documents_dir, entry.record.bestand);
}

void DocumentsSection::add_row(Entry& entry)
{
    const Fonts& fonts = app_.fonts();
    // Counts on the caller adding the entry to entries_ after this call: with two entries there,
    // the new row becomes document_row_3. The number isn't reused, as removed entries stay in the
    // list.
    const int n = static_cast<int>(entries_.size()) + 1;
    entry.row = make_named_card(this, QStringLiteral("document_row_%1").arg(n), COLOR_SNOW, 10);
    auto* grid = new QGridLayout(entry.row);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);

    auto* thumbnail = new ThumbnailLabel(app_.thumbnails(), file_of(entry), THUMBNAIL_BOX, QStringLiteral("📄"),
                                         fonts.FONT_SECTION, THUMBNAIL_BOX, entry.row);
    thumbnail->setObjectName(QStringLiteral("document_thumbnail"));
    grid->addWidget(thumbnail, 0, 0, 2, 1, Qt::AlignTop);

    const QString name = entry.record.origineel.isEmpty() ? entry.record.bestand : entry.record.origineel;
    auto* file = new ElidedLabel(name + QStringLiteral("  •  ") + size_text(entry.record.grootte), entry.row);
    file->setObjectName(QStringLiteral("document_file"));
    file->setFont(fonts.FONT_LABEL);
    file->setToolTip(name);
    // Two lines of their own, so that the narrowest of them sets the room the
    // row needs: the name with its buttons, then the kind, date and description.
    auto* first = new QHBoxLayout;
    auto* second = new QHBoxLayout;
    for (QHBoxLayout* line : {first, second})
        line->setSpacing(8);
    first->addWidget(file, 1);
    QPushButton* open = make_button(entry.row, QStringLiteral("Openen"), fonts.FONT_BUTTON, COLOR_NAVY, COLOR_NAVY_DARK);
    open->setObjectName(QStringLiteral("open_document"));
    QPushButton* remove =
        make_button(entry.row, QStringLiteral("Verwijderen"), fonts.FONT_BUTTON, COLOR_MUTED, COLOR_DANGER);
    remove->setObjectName(QStringLiteral("remove_document"));
    for (QPushButton* button : {open, remove}) {
        button->setFixedHeight(28);
        // The buttons read the same in every row, so a screen reader needs the document's name to
        // tell them apart.
        button->setAccessibleDescription(name);
    }
    first->addWidget(open);
    first->addWidget(remove);

    entry.kind = new QComboBox(entry.row);
    entry.kind->setObjectName(QStringLiteral("document_kind"));
    entry.kind->setAccessibleName(QStringLiteral("Soort"));
    entry.kind->addItems(document_kinds());
    entry.date = make_entry(entry.row, fonts.FONT_TEXT, 28);
    entry.date->setObjectName(QStringLiteral("document_date"));
    entry.date->setAccessibleName(QStringLiteral("Datum"));
    entry.date->setPlaceholderText(QStringLiteral("dd-mm-jjjj"));
    entry.date->setFixedWidth(110);
    entry.description = make_entry(entry.row, fonts.FONT_TEXT, 28);
    entry.description->setObjectName(QStringLiteral("document_description"));
    entry.description->setAccessibleName(QStringLiteral("Omschrijving"));
    entry.description->setPlaceholderText(QStringLiteral("Omschrijving"));
    entry.kind->setFont(fonts.FONT_TEXT);
    entry.kind->setFixedHeight(28);
    // Shows entry.stored, not the record, so a caller must fill stored before it calls add_row.
    show_details(entry, entry.stored);
    second->addWidget(entry.kind);
    second->addWidget(entry.date);
    second->addWidget(entry.description, 1);
    grid->addLayout(first, 0, 1);
    grid->addLayout(second, 1, 1);
    grid->setColumnStretch(1, 1);

    // The handlers take the entry's address, not the reference to it or its index; it stays valid
    // for as long as the entry is in entries_.
    Entry* e = &entry;
    connect(open, &QPushButton::clicked, this, [this, e] { open_document(*e); });
    connect(remove, &QPushButton::clicked, this, [this, e] { remove_document(*e); });
    // activated and editingFinished aren't emitted when code sets a value, so show_details can
    // fill the fields without starting a save.
    connect(entry.kind, &QComboBox::activated, this, [this, e] { details_edited(*e); });
    connect(entry.date, &QLineEdit::editingFinished, this, [this, e] { details_edited(*e); });
    connect(entry.description, &QLineEdit::editingFinished, this, [this, e] { details_edited(*e); });
    list_->addWidget(entry.row);
}

// The date is the trimmed text as typed, which need not be a date. What is to be stored goes
// through document_date first, in details_edited and write_rows.
DocumentDetails DocumentsSection::shown_details(const Entry& entry) const
{
    return {entry.kind->currentText(), entry.date->text().trimmed(), entry.description->text().trimmed()};
}

void DocumentsSection::show_details(Entry& entry, const DocumentDetails& details)
{
    // A kind another writer stored stands as it is.
    if (entry.kind->findText(details.soort) < 0)
        entry.kind->addItem(details.soort);
    // In a list that can't be edited this does nothing for a text that isn't among the items,
    // which is why a missing kind is added first.
    entry.kind->setCurrentText(details.soort);
    entry.date->setText(details.datum);
    entry.description->setText(details.omschrijving);
}

// Runs when a field of the row is finished. A text that isn't a date is refused with a warning and
// nothing is stored. Otherwise mode AtOnce writes all three details together, while mode OnSave
// leaves them in the fields for write_rows.
void DocumentsSection::details_edited(Entry& entry)
{
    DocumentDetails details = shown_details(entry);
    const std::optional<QString> date = document_date(details.datum);
    if (!date) {
        // The warning takes the focus, which would finish the edit once more.
        const QSignalBlocker block(entry.date);
        app_.dialogs().warning(&app_, QStringLiteral("Ongeldige datum"),
                               QStringLiteral("'%1' is geen datum. Vul de datum in als dd-mm-jjjj, bijvoorbeeld "
                                              "12-11-2018, of laat het veld leeg.")
                                   .arg(details.datum));
        entry.date->setText(mode_ == Mode::AtOnce ? entry.stored.datum : QString());
        return;
    }
    details.datum = *date;
    // Puts the date back as document_date returned it, so that the field shows exactly what is
    // compared and stored.
    entry.date->setText(details.datum);
    // Leaving a field finishes the edit even when nothing was typed; the comparison keeps that
    // from writing to the database.
    if (mode_ == Mode::OnSave || details == entry.stored)
        return;
    // stored changes only once the database has taken the update, so on a failure it still holds
    // the kept details and the row can be put back to them.
    try {
        app_.db().update_document(entry.record.id, details);
        entry.stored = details;
    } catch (const DatabaseError& e) {
        app_.dialogs().error(&app_, QStringLiteral("Opslaan mislukt"),
                             QStringLiteral("De wijziging van het document kon niet worden opgeslagen.\n\nReden: %1")
                                 .arg(e.text()));
        show_details(entry, entry.stored);
    }
}

void DocumentsSection::choose_documents()
{
    const FileFilters filters = {
        {QStringLiteral("Documenten"), document_file_patterns()},
        {QStringLiteral("Alle bestanden"), QStringLiteral("*.*")},
    };
    add_files(app_.dialogs().open_files(&app_, QStringLiteral("Document toevoegen"), QString(), filters));
}

// Judges each file by itself and gathers the refusals for one warning at the end: of three files
// with one unsuitable, two get a row and one is named in the message.
void DocumentsSection::add_files(const QStringList& paths)
{
    QStringList refused;
    for (const QString& path : paths) {
        const DocumentCheck check = check_document_file(path);
        if (!check.ok()) {
            refused << check.reason;
            continue;
        }
        auto entry = std::make_unique<Entry>();
        entry->record.soort = OTHER_KIND;
        // The starting details of a new document, matching the kind in its record; add_row fills
        // the fields from these.
        entry->stored = {OTHER_KIND, {}, {}};
        // This mode needs a piece that is already in the database, as its id goes into the record
        // here.
        if (mode_ == Mode::AtOnce) {
            try {
                const StoredDocument copy = copy_document_to_storage(path, item_name_, app_.paths().documents_dir,
                                                                     app_.clock(), app_.file_ops());
                entry->record = {0,          *item_id_,      OTHER_KIND, {}, {}, copy.bestand, copy.origineel,
                                 copy.grootte, {}};
                // The record starts with id 0 and gets its real one here; later edits and the
                // removal find the document by it.
                entry->record.id = app_.db().add_document(entry->record);
            } catch (const std::exception& e) {
                refused << QStringLiteral("'%1' kon niet worden bewaard: %2")
                               .arg(QFileInfo(path).fileName(), QString::fromStdString(e.what()));
                continue;
            }
        } else {
            // Only the path is remembered. The file itself is copied by copy_new_files, so until
            // then it has to stay where it is. Name and size are filled in for the row's text.
            entry->source = path;
            entry->record.origineel = QFileInfo(path).fileName();
            entry->record.grootte = check.size;
        }
        add_row(*entry);
        entries_.push_back(std::move(entry));
    }
    show_empty_note();
    if (!refused.isEmpty())
        app_.dialogs().warning(&app_, QStringLiteral("Document niet toegevoegd"), refused.join(QStringLiteral("\n\n")));
}

void DocumentsSection::open_document(const Entry& entry)
{
    // The copy goes first because an entry keeps its source after copy_new_files, and file_of
    // would still give that one.
    const QString path = entry.copy ? document_path(app_.paths().documents_dir, entry.copy->bestand) : file_of(entry);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        app_.dialogs().warning(&app_, QStringLiteral("Document niet gevonden"),
                               QStringLiteral("Het bestand van '%1' staat niet (meer) in de documentenmap.")
                                   .arg(entry.record.origineel.isEmpty() ? entry.record.bestand
                                                                         : entry.record.origineel));
        return;
    }
    (void)app_.desktop().open_file(path);
}

// Asks first, with No as the preset answer. In mode AtOnce the record is deleted before the row
// goes, so a failure leaves the row in place; in mode OnSave the entry is only flagged and
// write_rows deletes the record.
void DocumentsSection::remove_document(Entry& entry)
{
    const QString name = entry.record.origineel.isEmpty() ? entry.record.bestand : entry.record.origineel;
    if (!app_.dialogs().question(&app_, QStringLiteral("Document verwijderen"),
                                 QStringLiteral("Weet je zeker dat je het document '%1' wilt verwijderen?").arg(name),
                                 Dialogs::Answer::No))
        return;
    if (mode_ == Mode::AtOnce) {
        try {
            app_.db().delete_document(entry.record.id);
        } catch (const DatabaseError& e) {
            app_.dialogs().error(&app_, QStringLiteral("Verwijderen mislukt"),
                                 QStringLiteral("Het document kon niet worden verwijderd.\n\nReden: %1").arg(e.text()));
            return;
        }
    }
    // The entry and its row are kept, not destroyed: this runs inside the click of a button in
    // that very row, and the handlers still point to the entry.
    entry.removed = true;
    entry.row->hide();
    show_empty_note();
}

// Sums up the section as one text per document, so two calls can be compared to see whether
// anything changed. A kept document with id 7 that was removed gives "7||1|" followed by its kind,
// date and description.
QStringList DocumentsSection::state() const
{
    QStringList values;
    for (const auto& entry : entries_) {
        // A new file that was added and removed again leaves no trace, so the list is equal to the
        // one from before.
        if (entry->record.id == 0 && entry->removed)
            continue;
        const DocumentDetails d = shown_details(*entry);
        // The five texts go in with a single call to arg, so a description holding something like
        // %3 isn't filled in by a later one.
        values << QStringLiteral("%1|%2|%3|%4|%5|%6")
                      .arg(entry->record.id)
                      .arg(entry->source, QString::number(entry->removed), d.soort, d.datum, d.omschrijving);
    }
    return values;
}

// Stops at the first row whose date can't be read: details_edited gives the warning and resets the
// field, and the focus goes there. One call thus warns at most once, and false means the save must
// not go on. Removed rows aren't checked.
bool DocumentsSection::dates_ok()
{
    for (const auto& entry : entries_) {
        if (entry->removed || document_date(entry->date->text()))
            continue;
        details_edited(*entry);
        entry->date->setFocus();
        return false;
    }
    return true;
}

// Copies only new files that have no copy yet. An error goes on to the caller, and the copies made
// before it stay noted, so a second try carries on with the rest instead of copying them again.
void DocumentsSection::copy_new_files(const QString& naam)
{
    for (const auto& entry : entries_)
        if (!entry->removed && entry->record.id == 0 && !entry->copy)
            entry->copy = copy_document_to_storage(entry->source, naam, app_.paths().documents_dir, app_.clock(),
                                                   app_.file_ops());
}

// Takes the id as an argument, because a new piece has none when the section is made. Call it once
// for each save: it doesn't change the entries, so new files still have id 0 afterwards and a
// second call would add them again. Database errors go on to the caller.
void DocumentsSection::write_rows(qint64 item_id) const
{
    Database& db = app_.db();
    for (const auto& entry : entries_) {
        const DocumentDetails details = shown_details(*entry);
        DocumentDetails kept = details;
        // Anything document_date can't read is stored as an empty date, which is why dates_ok
        // comes before this.
        kept.datum = document_date(details.datum).value_or(QString());
        if (entry->record.id == 0) {
            // A new file that was removed again never had a record, so there is nothing to delete
            // for it.
            if (entry->removed || !entry->copy)
                continue;
            db.add_document({0, item_id, kept.soort, kept.datum, kept.omschrijving, entry->copy->bestand,
                             entry->copy->origineel, entry->copy->grootte, {}});
        } else if (entry->removed) {
            db.delete_document(entry->record.id);
        } else if (kept != entry->stored) {
            // Only rows whose details differ from the kept ones are written.
            db.update_document(entry->record.id, kept);
        }
    }
}

// Accepts the drag only when it carries files that dropped_files recognises; without that Qt
// doesn't deliver the drop here.
void DocumentsSection::dragEnterEvent(QDragEnterEvent* event)
{
    if (!dropped_files(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void DocumentsSection::dropEvent(QDropEvent* event)
{
    const QStringList files = dropped_files(event->mimeData());
    if (files.isEmpty())
        return;
    // Answers the drop before add_files, which may hold things up with a warning dialog.
    event->acceptProposedAction();
    add_files(files);
}

}  // namespace fvm
