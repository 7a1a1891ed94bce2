#include "core/store/list/search_index.h"

#include "core/store/items/item_fields.h"

namespace fvm::search_index {

const QStringList& searched_columns()
{
    static const QStringList columns = [] {
        QStringList names;
        for (const ItemField* field : searched_fields())
            names << field->key;
        return names;
    }();
    return columns;
}

namespace {

QString column_list(const QString& prefix)
{
    QStringList columns;
    for (const QString& column : searched_columns())
        columns << prefix + column;
    return columns.join(QStringLiteral(", "));
}

QString indexed_values(const QString& prefix, const EngineRules& rules)
{
    QStringList values;
    for (const QString& column : searched_columns())
        values << indexed_text_sql(prefix + column, rules);
    return values.join(QStringLiteral(", "));
}

// The number of characters in UTF-8 text: the bytes that begin one.
qsizetype characters(const QByteArray& utf8)
{
    qsizetype n = 0;
    for (const char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The first n characters of UTF-8 text.
QByteArray first_characters(const QByteArray& utf8, qsizetype n)
{
    qsizetype seen = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && seen++ == n)
            return utf8.left(i);
    }
    return utf8;
}

}  // namespace

QString indexed_text_sql(const QString& column_ref, const EngineRules& rules)
{
    // lower() lowers A to Z only (checked on the connection), as LIKE folds.
    if (rules.blobs_match_like)
        return QStringLiteral("lower(%1)").arg(column_ref);
    return QStringLiteral("CASE WHEN typeof(%1) = 'blob' THEN NULL ELSE lower(%1) END").arg(column_ref);
}

QString table_sql()
{
    // The text itself is kept too (not only its trigrams), so that a changed
    // or deleted piece is taken out by its id whatever its columns hold now.
    return QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, tokenize = 'trigram case_sensitive 1', "
                          "columnsize = 0)")
        .arg(TABLE, column_list(QString()));
}

std::vector<Trigger> triggers(const EngineRules& rules)
{
    const QString insert_new = QStringLiteral("INSERT INTO %1(rowid, %2) VALUES (new.id, %3);")
                                   .arg(TABLE, column_list(QString()), indexed_values(QStringLiteral("new."), rules));
    QStringList changed{QStringLiteral("new.id IS NOT old.id")};
    for (const QString& column : searched_columns())
        changed << QStringLiteral("new.%1 IS NOT old.%1").arg(column);
    return {
        // A row that takes the id of one replaced without its delete trigger
        // first drops what the index still holds under that id.
        {QStringLiteral("items_search_insert"),
         QStringLiteral("CREATE TRIGGER items_search_insert AFTER INSERT ON items BEGIN "
                        "DELETE FROM %1 WHERE rowid = new.id; %2 END")
             .arg(TABLE, insert_new)},
        {QStringLiteral("items_search_delete"),
         QStringLiteral("CREATE TRIGGER items_search_delete AFTER DELETE ON items BEGIN "
                        "DELETE FROM %1 WHERE rowid = old.id; END")
             .arg(TABLE)},
        {QStringLiteral("items_search_update"),
         QStringLiteral("CREATE TRIGGER items_search_update AFTER UPDATE OF id, %1 ON items WHEN %2 BEGIN "
                        "DELETE FROM %3 WHERE rowid = old.id; %4 END")
             .arg(column_list(QString()), changed.join(QStringLiteral(" OR ")), TABLE, insert_new)},
    };
}

QString fill_sql(const EngineRules& rules)
{
    return QStringLiteral("INSERT INTO %1(rowid, %2) SELECT id, %3 FROM items WHERE id >= ? AND id <= ?")
        .arg(TABLE, column_list(QString()), indexed_values(QString(), rules));
}

QString sample_sql(const EngineRules& rules)
{
    QStringList same;
    for (const QString& name : searched_columns()) {
        same << QStringLiteral("s.%1 IS %2").arg(name, indexed_text_sql(QStringLiteral("items.") + name, rules));
    }
    return QStringLiteral("SELECT COUNT(*) FROM items JOIN %1 AS s ON s.rowid = items.id WHERE items.id = ? AND %2")
        .arg(TABLE, same.join(QStringLiteral(" AND ")));
}

QString lowered_ascii(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return out;
}

QString phrase(const QString& text)
{
    QString quoted = lowered_ascii(text);
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

SearchPlan plan_search(const QString& query, bool index_ready, qsizetype like_limit_bytes)
{
    SearchPlan plan;
    plan.text = query.trimmed();
    plan.pattern = QStringLiteral("%") + plan.text + QStringLiteral("%");
    plan.lowered = lowered_ascii(plan.text);
    const QByteArray text = plan.text.toUtf8();
    plan.beyond_like_limit = plan.pattern.toUtf8().size() > like_limit_bytes;
    // LIKE reads a pattern only up to a NUL character: the index can't follow that.
    if (!index_ready || text.contains('\0'))
        return plan;

    QStringList phrases;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '%' && text[i] != '_')
            continue;
        const QByteArray run = text.mid(start, i - start);
        start = i + 1;
        if (characters(run) < 3)
            continue;
        QByteArray asked = run;
        if (characters(run) > MAX_PHRASE_CHARACTERS)
            asked = first_characters(run, MAX_PHRASE_CHARACTERS);
        phrases << phrase(QString::fromUtf8(asked));
    }
    if (phrases.isEmpty())
        return plan;
    plan.match = phrases.join(QStringLiteral(" AND "));
    return plan;
}

Condition search_condition(const SearchPlan& plan, const EngineRules& rules)
{
    Condition condition;
    if (!plan.match.isEmpty()) {
        condition.sql = QStringLiteral("items.id IN (SELECT rowid FROM %1 WHERE %1 MATCH ?) AND ").arg(TABLE);
        condition.values << plan.match;
    }
    QStringList tests;
    for (const QString& name : searched_columns()) {
        if (plan.beyond_like_limit) {
            tests << QStringLiteral("instr(%1, ?) > 0").arg(indexed_text_sql(name, rules));
            condition.values << plan.lowered;
        } else {
            tests << name + QStringLiteral(" LIKE ?");
            condition.values << plan.pattern;
        }
    }
    condition.sql += QLatin1Char('(') + tests.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return condition;
}

}  // namespace fvm::search_index
