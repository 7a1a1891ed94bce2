#pragma once

// How the record operations of Database turn an item data record into column
// values; shared by its files, used nowhere else.

#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/store/database.h"

namespace fvm {

// A null QString binds as SQL NULL; a text field the caller left as a null
// string means the empty text, so stored rows never hold NULL for it. A value
// without any type (QVariant()) stays NULL on purpose.
inline QVariant bindable(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return QStringLiteral("");
    return value;
}

// The value for a column from an item data record, with the fallbacks of the
// record: required keys must be there, optional ones have their default.
class ItemValues {
public:
    explicit ItemValues(const ItemData& data) : data_(data)
    {
        static const QStringList required = {
            QStringLiteral("artikelnummer"), QStringLiteral("naam"), QStringLiteral("categorie"),
            QStringLiteral("serie"), QStringLiteral("aankoopdatum"), QStringLiteral("aankoopprijs"),
            QStringLiteral("verzekeringswaarde"), QStringLiteral("conditie"), QStringLiteral("winkel"),
            QStringLiteral("opmerkingen"), QStringLiteral("hoofdfoto")};
        for (const QString& key : required)
            if (!data_.contains(key))
                throw DatabaseError(QStringLiteral("Het itemrecord mist het veld '%1'.").arg(key));
    }

    QVariant operator()(const QString& key) const
    {
        if (key == QLatin1String("jaartal"))
            return twin(QStringLiteral("uitgiftejaar"), QStringLiteral("jaartal"));
        if (key == QLatin1String("locatie"))
            return twin(QStringLiteral("opslaglocatie"), QStringLiteral("locatie"));
        if (data_.contains(key))
            return bindable(data_.value(key));
        if (key == QLatin1String("status"))
            return QStringLiteral("In collectie");
        if (key == QLatin1String("verkoopstatus"))
            return QStringLiteral("Niet verkocht");
        if (key == QLatin1String("verkoopprijs") || key == QLatin1String("winst"))
            return 0.0;
        return QStringLiteral("");
    }

private:
    QVariant twin(const QString& current, const QString& legacy) const
    {
        if (data_.contains(current))
            return bindable(data_.value(current));
        if (data_.contains(legacy))
            return bindable(data_.value(legacy));
        return QStringLiteral("");
    }

    const ItemData& data_;
};

}  // namespace fvm
