#include "core/store/schema_statement.h"

#include <QVariant>

namespace fvm {

bool run_schema_statement(QSqlQuery& query, const QString& sql)
{
    static const QString kIfNotExists = QStringLiteral("CREATE TRIGGER IF NOT EXISTS ");
    if (!sql.startsWith(kIfNotExists))
        return query.exec(sql);
    const QString name = sql.mid(kIfNotExists.size()).section(QLatin1Char(' '), 0, 0);
    // The engine keeps the statement as it was given, without IF NOT EXISTS.
    const QString kept_as = QStringLiteral("CREATE TRIGGER ") + sql.mid(kIfNotExists.size());
    if (!query.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?")))
        return false;
    query.addBindValue(name);
    if (!query.exec())
        return false;
    const bool there = query.next();
    const bool same = there && query.value(0).toString() == kept_as;
    query.finish();
    if (same)
        return true;
    if (there && !query.exec(QStringLiteral("DROP TRIGGER \"%1\"").arg(name)))
        return false;
    return query.exec(sql);
}

}  // namespace fvm
