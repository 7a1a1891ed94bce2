// The wishlist of Database: the table, the list with its search, filters and
// sorts, the records and the delete that can be undone, and "Gekocht".

#include <algorithm>

#include <QSqlQuery>

#include "core/store/database.h"
#include "core/store/engine_handle.h"
#include "core/store/list/list_sql.h"
#include "core/store/list/sort_key.h"

namespace fvm {

namespace {

// In the order of Wish's members.
const char* const kWishColumns =
    "id, naam, merk, serie, artikelnummer, uitgiftejaar, categorie, max_prijs, prioriteit, opmerkingen, foto, "
    "created_at, updated_at";

// The texts a search looks in.
const char* const kSearchedWishColumns[] = {"naam", "merk", "serie", "artikelnummer", "uitgiftejaar", "categorie",
                                            "opmerkingen"};

// list_wishes compares a filter value with this same expression that grouped_counts groups by, so
// a value offered as a choice selects the wishes that were counted under it.
#define FVM_WISH_SERIE_SQL FVM_GROUP_NAME_SQL("serie")
#define FVM_WISH_PRIORITY_SQL FVM_GROUP_NAME_SQL("prioriteit")
// "Hoog" first, then "Normaal", "Laag" and any other text.
#define FVM_PRIORITY_RANK_SQL \
    "CASE " FVM_WISH_PRIORITY_SQL " WHEN 'Hoog' THEN 1 WHEN 'Normaal' THEN 2 WHEN 'Laag' THEN 3 ELSE 4 END"

// The text a search pattern matches as it is: "%", "_" and the escape sign
// itself stand for themselves.
QByteArray literal_pattern(const QString& search)
{
    // The backslash goes first: doubled after the others, it would also double the signs just put
    // before "%" and "_". A search for " 50%_a " becomes "%50\%\_a%". The caller's LIKE must name
    // the backslash as its ESCAPE.
    QString escaped = search.trimmed();
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return (QLatin1Char('%') + escaped + QLatin1Char('%')).toUtf8();
}

// Gives the one ORDER BY term of list_wishes. The direction goes into list_sort_key as its second
// argument, not as DESC after it: MaxPrijs descending gives "list_sort_key(1, 1, max_prijs, naam,
// id)". Only fixed texts and numbers enter the SQL here, so nothing needs binding.
QByteArray order_sql(const std::optional<WishSort>& sort)
{
    if (!sort)
        return "list_sort_key(0, 0, naam, naam, id)";
    const char* value = "naam";
    int kind = 0;  // a text; 1 for a number
    switch (sort->field) {
    case WishField::Naam:
        break;
    case WishField::Serie:
        value = "serie";
        break;
    case WishField::Artikelnummer:
        value = "artikelnummer";
        break;
    case WishField::Uitgiftejaar:
        value = "uitgiftejaar";
        break;
    case WishField::Prioriteit:
        // The rank is a number from 1 to 4, hence kind 1; sorted as plain text, "Laag" would come
        // before "Normaal".
        value = FVM_PRIORITY_RANK_SQL;
        kind = 1;
        break;
    case WishField::MaxPrijs:
        value = "max_prijs";
        kind = 1;
        break;
    }
    return QByteArray("list_sort_key(") + QByteArray::number(kind) + ", " + (sort->descending ? "1" : "0") + ", " +
           value + ", naam, id)";
}

// Reads by position, so the numbers follow kWishColumns: 0 is the id, 1 to 6 the texts of the
// loop, 7 the price, 8 to 12 the rest. A column put in the middle of that list moves every number
// after it.
Wish read_wish(const ScanRow& row)
{
    Wish wish;
    wish.id = row.integer(0);
    QString* texts[] = {&wish.naam, &wish.merk, &wish.serie, &wish.artikelnummer, &wish.uitgiftejaar, &wish.categorie};
    for (int c = 0; c < 6; ++c)
        *texts[c] = row.string(c + 1);
    // A price that is NULL, or a text that isn't wholly a number, such as "12,5", reads as 0.
    wish.max_prijs = row.amount(7);
    wish.prioriteit = row.string(8);
    wish.opmerkingen = row.string(9);
    wish.foto = row.string(10);
    wish.created_at = row.string(11);
    wish.updated_at = row.string(12);
    return wish;
}

// The statement must select kWishColumns and have its values bound before it comes here. One
// ScanRow serves the whole list, since it reads whatever row the statement stands on.
std::vector<Wish> read_wishes(EngineStatement& statement, sqlite3* engine)
{
    std::vector<Wish> wishes;
    const ScanRow row(statement.get(), stores_utf8(engine));
    while (statement.step())
        wishes.push_back(read_wish(row));
    return wishes;
}

std::vector<FilterValue> grouped_counts(sqlite3* engine, const char* group_sql)
{
    EngineStatement statement(engine, QByteArray("SELECT ") + group_sql + ", COUNT(*) FROM wishlist GROUP BY 1");
    std::vector<FilterValue> values;
    // The engine's text lasts only until the next step, so it is copied into a QString within the
    // same pass.
    while (statement.step())
        values.push_back({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0))),
                          sqlite3_column_int64(statement.get(), 1)});
    return values;
}

// Binds the ten values from naam to foto by position. The SQL of add_wish and update_wish must
// name them in this order, and their own values, the times and the id, are bound after these.
void bind_wish(QSqlQuery& query, const Wish& wish)
{
    for (const QString* text : {&wish.naam, &wish.merk, &wish.serie, &wish.artikelnummer, &wish.uitgiftejaar,
                                &wish.categorie})
        query.addBindValue(*text);
    query.addBindValue(wish.max_prijs);
    query.addBindValue(wish.prioriteit);
    query.addBindValue(wish.opmerkingen);
    query.addBindValue(wish.foto);
}

void require_name(const Wish& wish)
{
    if (wish.naam.isEmpty())
        throw DatabaseError(QStringLiteral("Een wens heeft een naam nodig."));
}

const QString kWishGone = QStringLiteral("Deze wens bestaat niet meer.");

}  // namespace

const QStringList& Database::wish_columns()
{
    // The split needs exactly a comma and one space between the names in kWishColumns. The list is
    // built at the first call and kept, so the reference stays valid.
    static const QStringList columns = QString::fromLatin1(kWishColumns).split(QStringLiteral(", "));
    return columns;
}

// AUTOINCREMENT keeps the engine from giving a deleted wish's id to a new one, so
// undo_delete_wishes can put wishes back under their old ids.
void Database::create_wishlist()
{
    QSqlQuery table = prepare(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS wishlist ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "naam TEXT NOT NULL, "
        "merk TEXT, "
        "serie TEXT, "
        "artikelnummer TEXT, "
        "uitgiftejaar TEXT, "
        "categorie TEXT, "
        "max_prijs REAL DEFAULT 0, "
        "prioriteit TEXT DEFAULT 'Normaal', "
        "opmerkingen TEXT, "
        "foto TEXT, "
        "created_at TEXT, "
        "updated_at TEXT)"));
    exec(table);
    // A table of that name that another program made lacking some of them
    // gets them, as items gets the columns added after it.
    const QString wishlist = QStringLiteral("wishlist");
    const QString text = QStringLiteral("TEXT");
    for (const char* column : {"merk", "serie", "artikelnummer", "uitgiftejaar", "categorie"})
        ensure_column(wishlist, QString::fromLatin1(column), text);
    ensure_column(wishlist, QStringLiteral("max_prijs"), QStringLiteral("REAL DEFAULT 0"));
    ensure_column(wishlist, QStringLiteral("prioriteit"), QStringLiteral("TEXT DEFAULT 'Normaal'"));
    for (const char* column : {"opmerkingen", "foto", "created_at", "updated_at"})
        ensure_column(wishlist, QString::fromLatin1(column), text);
}

std::vector<Wish> Database::list_wishes(const WishQuery& query) const
{
    // Always true, so that each filter can add its " AND ..." whether or not there is a search.
    QByteArray where = "1";
    QList<QByteArray> values;
    if (!query.search.trimmed().isEmpty()) {
        values << literal_pattern(query.search);
        QByteArrayList parts;
        // Every column compares with the same ?1, so the pattern is bound once. The parentheses
        // around the joined parts are needed because AND binds tighter than OR: without them a
        // filter would hold for the last column alone.
        for (const char* column : kSearchedWishColumns)
            parts << QByteArray(column) + " LIKE ?1 ESCAPE '\\'";
        where = "(" + parts.join(" OR ") + ")";
    }
    const auto filter = [&](const char* group_sql, const std::optional<QString>& value) {
        if (!value)
            return;
        // The value is added before its number is taken, so the size of the list is its parameter
        // number. With a search and a priority but no series, the priority is ?2; without the
        // search it is ?1.
        values << value->toUtf8();
        where += QByteArray(" AND (") + group_sql + ") = ?" + QByteArray::number(values.size());
    };
    filter(FVM_WISH_SERIE_SQL, query.serie);
    filter(FVM_WISH_PRIORITY_SQL, query.prioriteit);
    sqlite3* engine = engine_handle(conn());
    // On a closed database engine is null, and this constructor throws before read_wishes uses it.
    EngineStatement statement(engine, QByteArray("SELECT ") + kWishColumns + " FROM wishlist WHERE " + where +
                                          " ORDER BY " + order_sql(query.sort));
    for (int i = 0; i < values.size(); ++i)
        statement.bind(i + 1, values[i]);
    return read_wishes(statement, engine);
}

WishFilterOptions Database::wish_filter_options() const
{
    sqlite3* engine = engine_handle(conn());
    WishFilterOptions options;
    options.total = single_integer(engine, "SELECT COUNT(*) FROM wishlist");
    options.series = grouped_counts(engine, FVM_WISH_SERIE_SQL);
    order_filter_values(options.series);
    options.priorities = grouped_counts(engine, FVM_WISH_PRIORITY_SQL);
    // The choices in their own order, any other text after them.
    order_filter_values(options.priorities);
    // The stable sort keeps the order that order_filter_values gave to texts outside the choices,
    // which all share one rank, just past the last choice.
    std::stable_sort(options.priorities.begin(), options.priorities.end(), [](const auto& a, const auto& b) {
        const auto rank = [](const QString& v) {
            const qsizetype at = priority_choices().indexOf(v);
            return at < 0 ? priority_choices().size() : at;
        };
        return rank(a.value) < rank(b.value);
    });
    return options;
}

// An unknown id gives nullopt rather than an exception, unlike update_wish and buy_wish.
std::optional<Wish> Database::get_wish(qint64 wish_id) const
{
    sqlite3* engine = engine_handle(conn());
    EngineStatement statement(engine, QByteArray("SELECT ") + kWishColumns + " FROM wishlist WHERE id = ?1");
    statement.bind(1, wish_id);
    std::vector<Wish> wishes = read_wishes(statement, engine);
    if (wishes.empty())
        return std::nullopt;
    return std::move(wishes.front());
}

qint64 Database::add_wish(Wish wish)
{
    // Completed before the check, so that require_name judges the name as it will be stored. The
    // wish is a copy, and the caller's own stays as it was.
    complete_wish(wish);
    require_name(wish);
    // Taken once, so that a new wish has equal times of creation and change. The id and times in
    // the given wish are ignored.
    const QString now = now_text();
    QSqlQuery insert = prepare(QStringLiteral(
        "INSERT INTO wishlist (naam, merk, serie, artikelnummer, uitgiftejaar, categorie, max_prijs, prioriteit, "
        "opmerkingen, foto, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    bind_wish(insert, wish);
    insert.addBindValue(now);
    insert.addBindValue(now);
    exec(insert);
    return insert.lastInsertId().toLongLong();
}

void Database::update_wish(Wish wish)
{
    complete_wish(wish);
    require_name(wish);
    // created_at is left out on purpose of the SET list, so it keeps its value.
    QSqlQuery update = prepare(QStringLiteral(
        "UPDATE wishlist SET naam = ?, merk = ?, serie = ?, artikelnummer = ?, uitgiftejaar = ?, categorie = ?, "
        "max_prijs = ?, prioriteit = ?, opmerkingen = ?, foto = ?, updated_at = ? WHERE id = ?"));
    bind_wish(update, wish);
    update.addBindValue(now_text());
    update.addBindValue(wish.id);
    exec(update);
    // The engine counts a matched row even when its values stay the same, so 0 means that no wish
    // has this id.
    if (update.numRowsAffected() == 0)
        throw DatabaseError(kWishGone);
}

void Database::delete_wishes(const std::vector<qint64>& wish_ids)
{
    // undo_delete_wishes reads the copy back by this table name and these columns; they must stay
    // the same in both.
    delete_into_undo_copy("wishlist", kWishColumns, wish_ids, "undo_wishes");
}

std::optional<DeletedItems> Database::deleted_wishes() const
{
    return undo_copy_summary("undo_wishes");
}

std::vector<qint64> Database::undo_delete_wishes()
{
    if (!deleted_wishes())
        throw DatabaseError(QStringLiteral("Er is niets om ongedaan te maken."));
    sqlite3* engine = engine_handle(conn());
    std::vector<qint64> ids;
    // Putting back the wishes and dropping the copy succeed or fail together: after a failure the
    // copy is still there for another try, and after success a second undo finds nothing to
    // restore.
    begin();
    try {
        run_sql(engine, QByteArray("INSERT INTO main.wishlist (") + kWishColumns + ") SELECT " + kWishColumns +
                            " FROM temp.undo_wishes");
        EngineStatement restored(engine, "SELECT id FROM temp.undo_wishes ORDER BY id");
        // Read to its end before the drop, as the engine refuses to drop a table that a statement
        // is still reading.
        while (restored.step())
            ids.push_back(sqlite3_column_int64(restored.get(), 0));
        run_sql(engine, "DROP TABLE temp.undo_wishes");
        commit();
    } catch (...) {
        rollback();
        throw;
    }
    return ids;
}

qint64 Database::buy_wish(qint64 wish_id, const Item& item)
{
    qint64 id = 0;
    run_in_transaction([&] {
        // The wish goes first: if it is already gone, the exception comes before add_item, so
        // buying the same wish twice adds one piece. This delete makes no undo copy.
        QSqlQuery remove = prepare(QStringLiteral("DELETE FROM wishlist WHERE id = ?"));
        remove.addBindValue(wish_id);
        exec(remove);
        if (remove.numRowsAffected() == 0)
            throw DatabaseError(kWishGone);
        id = add_item(item);
    });
    return id;
}

std::vector<ItemKey> Database::wish_keys() const
{
    sqlite3* engine = engine_handle(conn());
    EngineStatement statement(engine, "SELECT id, artikelnummer, naam, serie FROM wishlist ORDER BY id");
    const ScanRow row(statement.get(), stores_utf8(engine));
    std::vector<ItemKey> keys;
    // The columns are selected in the order in which ItemKey is filled: id, artikelnummer, naam,
    // serie. A NULL text becomes an empty one.
    while (statement.step())
        keys.push_back({row.integer(0), row.string(1), row.string(2), row.string(3)});
    return keys;
}

#undef FVM_WISH_SERIE_SQL
#undef FVM_WISH_PRIORITY_SQL
#undef FVM_PRIORITY_RANK_SQL

}  // namespace fvm
