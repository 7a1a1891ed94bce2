#include "ui/collection/collection_model.h"

#include <QColor>
#include <QImage>

#include "core/media/thumbnail_cache.h"
#include "core/money.h"
#include "ui/theme.h"

namespace fvm {

namespace {

const QString kDash = QStringLiteral("-");

QString dash_if_empty(const QString& text)
{
    return text.isEmpty() ? kDash : text;
}

struct ColumnInfo {
    const char* header;
    std::optional<ListField> field;
    bool optional;
};

const ColumnInfo kColumns[CollectionTableModel::ColumnCount] = {
    {"Foto", ListField::Hoofdfoto, true},
    {"Naam", ListField::Naam, false},
    {"Merk", ListField::Merk, false},
    {"12NC", ListField::Artikelnummer, false},
    {"Status", ListField::Status, false},
    {"Categorie", ListField::Categorie, true},
    {"Serie", ListField::Serie, true},
    {"Opslaglocatie", ListField::Opslaglocatie, true},
    {"Baknummer", ListField::Baknummer, true},
    {"Doosnummer", ListField::Doosnummer, true},
    {"Uitgiftejaar", ListField::Uitgiftejaar, true},
    {"Aankoop", ListField::Aankoopprijs, false},
    {"Verzekering", ListField::Verzekeringswaarde, false},
    {"Actie", std::nullopt, false},
};

}  // namespace

std::optional<ListField> CollectionTableModel::field(int column)
{
    return column >= 0 && column < ColumnCount ? kColumns[column].field : std::nullopt;
}

bool CollectionTableModel::is_optional(int column)
{
    return column >= 0 && column < ColumnCount && kColumns[column].optional;
}

QString CollectionTableModel::header_text(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromUtf8(kColumns[column].header) : QString();
}

CollectionTableModel::CollectionTableModel(ThumbnailCache* thumbnails, QObject* parent)
    : QAbstractTableModel(parent), thumbnails_(thumbnails)
{
    if (thumbnails_)
        connect(thumbnails_, &ThumbnailCache::thumbnail_ready, this, &CollectionTableModel::thumbnail_ready);
}

void CollectionTableModel::set_items(ItemList items)
{
    beginResetModel();
    std::swap(items_, items);
    waiting_rows_.clear();
    endResetModel();
    // The old rows are freed here, after the view has let go of them.
}

void CollectionTableModel::sort_items(const ListSort& sort)
{
    beginResetModel();
    items_.sort(sort);
    waiting_rows_.clear();
    endResetModel();
}

qint64 CollectionTableModel::id_at(int row) const
{
    if (row < 0 || row >= static_cast<int>(items_.size()))
        return -1;
    return items_.id(static_cast<size_t>(row));
}

int CollectionTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

int CollectionTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CollectionTableModel::display(int row, int column) const
{
    const std::optional<ListField> f = field(column);
    if (!f || column == Foto)
        return {};
    const auto r = static_cast<size_t>(row);
    if (is_amount_field(*f))
        return plain_amount(items_.amount(r, *f));
    const QString text = items_.text(r, *f);
    return column == Naam ? text : dash_if_empty(text);
}

QVariant CollectionTableModel::thumbnail(int row) const
{
    const QString path = items_.text(static_cast<size_t>(row), ListField::Hoofdfoto);
    if (path.isEmpty() || !thumbnails_)
        return {};
    const Thumbnail t = thumbnails_->request(path, QSize(ThumbnailSize, ThumbnailSize));
    if (t.state == Thumbnail::State::Ready)
        return t.image;
    if (t.state == Thumbnail::State::Pending) {
        QList<int>& rows = waiting_rows_[path];
        if (!rows.contains(row))
            rows << row;
    }
    return {};
}

void CollectionTableModel::thumbnail_ready(const QString& path, const QSize& box)
{
    if (box != QSize(ThumbnailSize, ThumbnailSize))
        return;
    const QList<int> rows = waiting_rows_.take(path);
    for (const int row : rows) {
        if (row < rowCount() && items_.utf8(static_cast<size_t>(row), ListField::Hoofdfoto) == path.toStdString()) {
            const QModelIndex cell = index(row, Foto);
            Q_EMIT dataChanged(cell, cell, {Qt::DecorationRole});
        }
    }
}

QVariant CollectionTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return display(row, column);
    case Qt::DecorationRole:
        return column == Foto ? thumbnail(row) : QVariant();
    case Qt::AccessibleTextRole:
        if (column == Actie)
            return QStringLiteral("Details, Bewerk, Verwijder");
        if (column == Foto)
            return items_.utf8(static_cast<size_t>(row), ListField::Hoofdfoto).empty() ? QString()
                                                                                      : QStringLiteral("Foto");
        return display(row, column);
    case IdRole:
        return id_at(row);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::ForegroundRole:
        return QColor(COLOR_TEXT);
    case Qt::FontRole:
        return cell_font;
    default:
        return {};
    }
}

QVariant CollectionTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    return column_heading(header_text(section), role, header_font);
}

Qt::ItemFlags CollectionTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace fvm
