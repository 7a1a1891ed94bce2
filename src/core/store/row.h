#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace fvm {

// One database row, read by column name. The column names are shared by all
// rows of one query, so a large result costs one value list per row.
class Row {
public:
    struct Columns {
        QStringList names;
        QHash<QString, int> index;
    };

    Row() = default;
    Row(std::shared_ptr<const Columns> columns, QVariantList values)
        : columns_(std::move(columns)), values_(std::move(values)) {}

    static std::shared_ptr<const Columns> make_columns(const QStringList& names);

    bool contains(const QString& column) const { return columns_ && columns_->index.contains(column); }
    // The stored value; an invalid QVariant when the row has no such column,
    // a null one for NULL.
    QVariant value(const QString& column) const;
    const QStringList& column_names() const;
    const QVariantList& values() const { return values_; }

private:
    std::shared_ptr<const Columns> columns_;
    QVariantList values_;
};

using Rows = std::vector<Row>;
using OptionalRow = std::optional<Row>;

// The value of a column, or the default when the row is absent, lacks the
// column or holds NULL. An empty text is a value and is returned as it is.
QVariant row_value(const Row* row, const QString& key, const QVariant& fallback = QString());
inline QVariant row_value(const Row& row, const QString& key, const QVariant& fallback = QString())
{
    return row_value(&row, key, fallback);
}
inline QVariant row_value(const OptionalRow& row, const QString& key, const QVariant& fallback = QString())
{
    return row_value(row ? &*row : nullptr, key, fallback);
}

// Shorthands: text (NULL and missing give the fallback) and amount (0 for NULL).
QString row_text(const Row& row, const QString& key, const QString& fallback = QString());
double row_amount(const Row& row, const QString& key);
// The text, or "-" when it is NULL or empty.
QString row_text_or_dash(const Row& row, const QString& key);
// uitgiftejaar or, when that is NULL or empty, the legacy twin jaartal; likewise
// opslaglocatie and locatie.
QString row_year(const Row& row);
QString row_location(const Row& row);

}  // namespace fvm
