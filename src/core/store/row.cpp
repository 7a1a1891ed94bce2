/*
 * Finds a row's values by column name, through a hash from each name to its position in the value
 * list. The text and amount helpers go through row_value, so a missing column and NULL both end in
 * their default. The year and location helpers read a second column when the first gives an empty
 * text.
 */
#include "core/store/row.h"

namespace fvm {

std::shared_ptr<const Row::Columns> Row::make_columns(const QStringList& names)
{
    auto columns = std::make_shared<Columns>();
    columns->names = names;
    columns->index.reserve(names.size());
    // A name that occurs twice keeps its last position, because insert replaces the earlier entry.
    for (int i = 0; i < names.size(); ++i)
        columns->index.insert(names[i], i);
    return columns;
}

QVariant Row::value(const QString& column) const
{
    if (!columns_)
        return {};
    const auto it = columns_->index.constFind(column);
    if (it == columns_->index.constEnd())
        return {};
    return values_.value(*it);
}

const QStringList& Row::column_names() const
{
    // Static, because the returned reference must outlive the call.
    static const QStringList none;
    return columns_ ? columns_->names : none;
}

QVariant row_value(const Row* row, const QString& key, const QVariant& fallback)
{
    if (!row || !row->contains(key))
        return fallback;
    const QVariant v = row->value(key);
    if (!v.isValid() || v.isNull())
        return fallback;
    return v;
}

QString row_text(const Row& row, const QString& key, const QString& fallback)
{
    return row_value(row, key, fallback).toString();
}

double row_amount(const Row& row, const QString& key)
{
    return row_value(row, key, 0.0).toDouble();
}

QString row_text_or_dash(const Row& row, const QString& key)
{
    const QString text = row_text(row, key);
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QString row_year(const Row& row)
{
    const QString year = row_text(row, QStringLiteral("uitgiftejaar"));
    return year.isEmpty() ? row_text(row, QStringLiteral("jaartal")) : year;
}

QString row_location(const Row& row)
{
    const QString location = row_text(row, QStringLiteral("opslaglocatie"));
    return location.isEmpty() ? row_text(row, QStringLiteral("locatie")) : location;
}

}  // namespace fvm
