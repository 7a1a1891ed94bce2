/*
 * Shows the backups folder as a table and starts the restore, copy or delete of the selected
 * backup. A worker thread reads the folder; the watcher hands its result to the interface thread,
 * which fills the model and makes the first row current. The buttons, the Delete key and the
 * context menu all end in BackupListPanel::run with nothing but an action, and run looks up the
 * current row itself. While the list loads, the buttons are off and run does nothing. Pointers to
 * entries point into the model's list and hold only until it is set again.
 */
#include "ui/backup/backup_list_panel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "ui/app.h"
#include "ui/backup/backup_actions.h"
#include "ui/flow_layout.h"

namespace fvm {

namespace {

// Also sets the least height of the list: four times this, 120 pixels, which the heading row has
// to share.
constexpr int kRowHeight = 30;
constexpr int kButtonHeight = 34;

const QString UNREADABLE = QStringLiteral("Onleesbaar");

QString space_text(const BackupEntry& entry)
{
    if (entry.shared_bytes == 0)
        return size_text(entry.own_bytes);
    // Both sizes go in with one arg call, so a percent sign in the first could not be taken for
    // the place of the second.
    return QStringLiteral("%1 eigen + %2 gedeeld").arg(size_text(entry.own_bytes), size_text(entry.shared_bytes));
}

// The long form of the Space cell, for its tooltip and for screen readers; the sentence on shared
// photos is left out when nothing is shared.
QString space_explained(const BackupEntry& entry)
{
    QString text = QStringLiteral("Alleen in deze back-up: %1; dat komt vrij als u hem verwijdert.")
                       .arg(size_text(entry.own_bytes));
    if (entry.shared_bytes > 0)
        text += QStringLiteral(" Gedeeld met andere back-ups: %1 aan ongewijzigde foto's, die maar één keer op de "
                               "schijf staan en pas vrijkomen als geen back-up ze meer bevat.")
                    .arg(size_text(entry.shared_bytes));
    return text;
}

}  // namespace

// ---- model ---------------------------------------------------------------

void BackupListModel::set_entries(BackupEntries entries)
{
    // The reset makes the view forget its current row without a currentRowChanged signal, so the
    // caller has to choose a row and update the buttons again.
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

const BackupEntry* BackupListModel::entry_at(int row) const
{
    // With three entries, rows 0 to 2 give an entry; -1 and 3 give nullptr.
    return row >= 0 && row < entries_.size() ? &entries_[row] : nullptr;
}

int BackupListModel::rowCount(const QModelIndex& parent) const
{
    // Entries have no children: under a valid parent a table model has to report no rows and no
    // columns.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int BackupListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// The cell text, which tooltips and screen readers also get where data has nothing longer to say.
// An unreadable backup has no counts from its database, so Pieces shows the word and Repairs a
// dash, while photos, documents and space are still shown.
QString BackupListModel::display(const BackupEntry& entry, int column) const
{
    switch (column) {
    case MadeAt:
        return backup_time_text(entry.made_at) +
               (entry.safety ? QStringLiteral("  (veiligheidsback-up)") : QString());
    case Pieces:
        return entry.readable ? QString::number(entry.items) : UNREADABLE;
    case Repairs:
        return entry.readable ? QString::number(entry.repairs) : QStringLiteral("-");
    case Photos:
        return QString::number(entry.photos);
    case Documents:
        return QString::number(entry.documents);
    case Space:
        return space_text(entry);
    default:
        return {};
    }
}

QVariant BackupListModel::data(const QModelIndex& index, int role) const
{
    // An invalid index and a row past the end both end up as nullptr here, and so as an empty
    // value.
    const BackupEntry* entry = index.isValid() ? entry_at(index.row()) : nullptr;
    if (!entry)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return display(*entry, index.column());
    case Qt::ToolTipRole:
        // The first case that fits wins; a cell without an explanation repeats its own text. An
        // unreadable safety backup thus tells why it can't be read under Pieces and Repairs, and
        // where it came from under the time.
        if (index.column() == Space)
            return space_explained(*entry);
        if (!entry->readable && (index.column() == Pieces || index.column() == Repairs))
            return entry->unreadable.text;
        if (index.column() == MadeAt && entry->safety)
            return QStringLiteral("Automatisch gemaakt vlak voordat een andere back-up werd teruggezet.");
        return display(*entry, index.column());
    case Qt::AccessibleTextRole:
        if (index.column() == Space)
            return space_explained(*entry);
        // The cell shows only the word and the reason sits in a tooltip, so a screen reader gets
        // both in one text.
        if (!entry->readable && index.column() == Pieces)
            return UNREADABLE + QStringLiteral(": ") + entry->unreadable.text;
        return display(*entry, index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::ForegroundRole:
        return QColor(!entry->readable && index.column() == Pieces ? COLOR_DANGER : COLOR_TEXT);
    case Qt::FontRole:
        return cell_font;
    default:
        return {};
    }
}

QVariant BackupListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Sections run from 0 to 5; the check keeps the lookup below inside its array.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    // Indexed by section, so the order has to follow the Column enum.
    static const QString headers[ColumnCount] = {QStringLiteral("Gemaakt op"), QStringLiteral("Stukken"),
                                                 QStringLiteral("Reparaties"), QStringLiteral("Foto's"),
                                                 QStringLiteral("Documenten"), QStringLiteral("Ruimte op schijf")};
    return column_heading(headers[section], role, header_font);
}

Qt::ItemFlags BackupListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QString backup_action_text(BackupListAction action)
{
    // Without a default the compiler can warn when a new action has no text; the empty return is
    // for a value outside the enum.
    switch (action) {
    case BackupListAction::Restore:
        return QStringLiteral("Deze back-up terugzetten");
    case BackupListAction::CopyTo:
        return QStringLiteral("Kopiëren naar…");
    case BackupListAction::Delete:
        return QStringLiteral("Back-up verwijderen");
    }
    return {};
}

// ---- view ------------------------------------------------------------------

BackupListView::BackupListView(BackupListModel* model, QWidget* parent) : QTableView(parent)
{
    setModel(model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    // Tab then leaves the table for the buttons instead of walking through the cells.
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView* h = horizontalHeader();
    h->setHighlightSections(false);
    h->setSectionsClickable(false);
    // The time takes what the figures leave; a hundred rows measure in no time.
    h->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Has to come after the call for all columns, which would overwrite it, and after setModel,
    // because the section must exist. The columns are there even while the model has no rows.
    h->setSectionResizeMode(BackupListModel::MadeAt, QHeaderView::Stretch);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void BackupListView::keyPressEvent(QKeyEvent* event)
{
    // Only asks: the question and the deletion happen in the panel's run. Without a current row
    // the key goes on to the base class.
    if (event->key() == Qt::Key_Delete && currentIndex().isValid()) {
        event->accept();
        Q_EMIT action_requested(BackupListAction::Delete);
        return;
    }
    QTableView::keyPressEvent(event);
}

void BackupListView::contextMenuEvent(QContextMenuEvent* event)
{
    // With the mouse the menu is for the row under the pointer, from the keyboard for the current
    // row. A click below the last row finds no entry and opens nothing.
    const QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    const auto* list = static_cast<BackupListModel*>(model());
    const BackupEntry* entry = index.isValid() ? list->entry_at(index.row()) : nullptr;
    if (!entry)
        return;
    // The menu sends only an action and the panel then reads the current row, so the row the menu
    // was opened on has to be that row.
    setCurrentIndex(index);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("backup_context_menu"));
    // popup() returns at once, so the menu has to free itself when it closes; otherwise each one
    // would stay until the view goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (BackupListAction action : {BackupListAction::Restore, BackupListAction::CopyTo, BackupListAction::Delete}) {
        QAction* item = menu->addAction(backup_action_text(action));
        // An unreadable backup can still be copied or deleted, just as with the buttons.
        item->setEnabled(action != BackupListAction::Restore || entry->readable);
        // Holds the action and not the entry, whose pointer would dangle if the list were set
        // again while the menu is open.
        connect(item, &QAction::triggered, this, [this, action] { Q_EMIT action_requested(action); });
    }
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : viewport()->mapToGlobal(visualRect(index).center());
    // popup(), not exec(): the event loop and the tests go on.
    menu->popup(at);
}

// ---- panel -------------------------------------------------------------------

BackupListPanel::BackupListPanel(FlonkerveldManagerApp& app, QWidget* parent) : QWidget(parent), app_(app)
{
    const Fonts& fonts = app_.fonts();
    setObjectName(QStringLiteral("backup_list_panel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QFrame* card = make_named_card(this, QStringLiteral("backup_list_card"), COLOR_SNOW, 16);
    outer->addWidget(card);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 18);
    layout->setSpacing(10);

    // The title, and the actions on the selected backup beside it; on a
    // narrow window the buttons wrap rather than widen the screen.
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    QLabel* title = make_label(card, QStringLiteral("Back-ups in de back-upmap"), fonts.FONT_SECTION, COLOR_NAVY_DARK);
    title->setObjectName(QStringLiteral("card_title"));
    // As high as a button, so it stands level with the first row of them.
    title->setMinimumHeight(kButtonHeight);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    top->addWidget(title, 0, Qt::AlignTop);
    auto* actions = new QWidget(card);
    auto* actions_layout = new FlowLayout(actions, FlowLayout::Mode::Natural, 12, 8);
    actions_layout->setContentsMargins(0, 0, 0, 0);
    actions_layout->set_row_alignment(Qt::AlignRight);
    top->addWidget(actions, 1);
    layout->addLayout(top);

    status_ = make_label(card, QString(), fonts.FONT_TEXT, COLOR_MUTED);
    status_->setObjectName(QStringLiteral("backup_list_status"));
    status_->setWordWrap(true);
    layout->addWidget(status_);

    model_ = new BackupListModel(this);
    // The model sends no signal when its fonts change, so they are set before the view attaches
    // and measures its columns.
    model_->header_font = fonts.FONT_LABEL;
    model_->cell_font = fonts.FONT_TEXT;
    view_ = new BackupListView(model_, card);
    view_->setObjectName(QStringLiteral("backup_list"));
    view_->setAccessibleName(QStringLiteral("Back-ups in de back-upmap"));
    view_->setFont(fonts.FONT_TEXT);
    view_->setMinimumHeight(kRowHeight * 4);
    layout->addWidget(view_, 1);
    connect(view_, &BackupListView::action_requested, this, &BackupListPanel::run);
    // The view's constructor has set the model, so its selection model exists. Another setModel
    // would bring a new selection model and leave this connection on the old one.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { update_actions(); });

    QLabel* note = make_label(card,
                              QStringLiteral("Eigen ruimte komt vrij als u een back-up verwijdert. Gedeeld zijn "
                                             "ongewijzigde foto's: één keer op de schijf voor meerdere back-ups."),
                              fonts.FONT_TEXT, COLOR_MUTED);
    note->setObjectName(QStringLiteral("backup_list_note"));
    note->setWordWrap(true);
    layout->addWidget(note);

    // After the view, where the tab order starts, and before reload(), whose update_actions() uses
    // all three buttons.
    build_buttons(actions);
    // Connected before reload() sets the future, so the end of a quick read can't be missed.
    connect(&watcher_, &QFutureWatcher<BackupEntries>::finished, this, &BackupListPanel::show_result);
    reload();
}

void BackupListPanel::build_buttons(QWidget* row)
{
    const Fonts& fonts = app_.fonts();
    auto add = [&](BackupListAction action, const QString& name, const QString& fill, const QString& hover) {
        QPushButton* button = make_button(row, backup_action_text(action), fonts.FONT_BUTTON, fill, hover);
        button->setObjectName(name);
        button->setFixedHeight(kButtonHeight);
        connect(button, &QPushButton::clicked, this, [this, action] { run(action); });
        // The row needs its layout before this is called; the constructor gives it the FlowLayout.
        row->layout()->addWidget(button);
        return button;
    };
    restore_button_ = add(BackupListAction::Restore, QStringLiteral("restore_listed_button"), COLOR_DANGER,
                          COLOR_DANGER_HOVER);
    copy_button_ = add(BackupListAction::CopyTo, QStringLiteral("copy_listed_button"), COLOR_NAVY, COLOR_NAVY_DARK);
    delete_button_ = add(BackupListAction::Delete, QStringLiteral("delete_listed_button"), COLOR_DANGER,
                         COLOR_DANGER_HOVER);
    // Tab goes from the list to the actions on what it selects.
    setTabOrder(view_, restore_button_);
    setTabOrder(restore_button_, copy_button_);
    setTabOrder(copy_button_, delete_button_);
}

// Runs once, from the constructor. Later changes show because show_backup_manager() builds a new
// screen with a new panel.
void BackupListPanel::reload()
{
    loading_ = true;
    status_->setText(QStringLiteral("De back-ups worden gelezen..."));
    status_->show();
    update_actions();
    // The worker gets its own copy of the folder's path and no pointer to the panel. If the panel
    // goes before the read ends, the watcher goes with it and the result is dropped.
    watcher_.setFuture(QtConcurrent::run(list_backups, app_.paths().backup_dir));
}

void BackupListPanel::show_result()
{
    // Cleared before a row becomes current: that calls update_actions(), which keeps the buttons
    // off while this is set.
    loading_ = false;
    model_->set_entries(watcher_.result());
    if (model_->rowCount() == 0) {
        status_->setText(QStringLiteral("Er staan nog geen back-ups in de back-upmap."));
        status_->show();
    } else {
        status_->hide();
        view_->setCurrentIndex(model_->index(0, 0));
    }
    // Needed for an empty list, where no row becomes current and no signal would update the
    // buttons.
    update_actions();
}

const BackupEntry* BackupListPanel::selected() const
{
    const QModelIndex current = view_->currentIndex();
    return current.isValid() ? model_->entry_at(current.row()) : nullptr;
}

void BackupListPanel::update_actions()
{
    const BackupEntry* entry = is_loading() ? nullptr : selected();
    restore_button_->setEnabled(entry && entry->readable);
    copy_button_->setEnabled(entry != nullptr);
    delete_button_->setEnabled(entry != nullptr);
}

void BackupListPanel::run(BackupListAction action)
{
    // Checked here again because the Delete key and the context menu don't go through the buttons'
    // enabled state.
    const BackupEntry* current = is_loading() ? nullptr : selected();
    if (!current)
        return;
    // A copy: what follows may rebuild the screen and this list with it.
    const BackupEntry entry = *current;
    // Rests on the order of the list: row 0 counts as the newest. It is read before the action,
    // which may replace the view.
    const bool newest = view_->currentIndex().row() == 0;
    switch (action) {
    case BackupListAction::Restore:
        // The restore wants the database file inside the backup's folder; the time goes along so
        // that its question can name the backup.
        if (entry.readable)
            app_.restore_backup_file(entry.folder + QStringLiteral("/velmora.db"), entry.made_at);
        break;
    case BackupListAction::CopyTo:
        copy_backup_asked(app_, entry);
        break;
    case BackupListAction::Delete:
        // Replaces the screen this panel is part of, so no member may be used after it. If the
        // backup was not deleted, the list stays as it is.
        if (delete_backup_asked(app_, entry, newest))
            app_.show_backup_manager();
        break;
    }
}

}  // namespace fvm
