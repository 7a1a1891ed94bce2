#include "core/store/database.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <string_view>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "core/clock.h"
#include "core/constants.h"
#include "core/store/engine_handle.h"
#include "core/store/items/item_fields.h"
#include "core/store/items/item_values.h"
#include "core/store/list/list_sql.h"
#include "core/store/list/sort_key.h"

namespace fvm {

namespace {

// Takes the first text that isn't empty, from the engine's own reason down to Qt's general one, so
// a DatabaseError says as much as is known.
QString describe(const QSqlError& error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.driverText();
    if (text.isEmpty())
        text = error.text();
    return text.trimmed();
}

// What a repair is sorted by. Date counts only in group 0 and text only in group 1; the id settles
// the rest. Group starts at 0, so a key that gets just an id and a date is already complete.
struct RepairOrderKey {
    int group = 0;  // 0 readable date, 1 other text, 2 NULL
    QDate date;
    QString text;
    qint64 id = 0;
};

// datum: the stored text, or nullptr for NULL.
RepairOrderKey repair_order_key(qint64 id, const QString* datum)
{
    // An empty text isn't NULL here: it reads as no date and lands in group 1, before the NULL
    // ones in group 2.
    RepairOrderKey key;
    key.id = id;
    if (!datum) {
        key.group = 2;
        return key;
    }
    key.text = *datum;
    if (const auto date = read_repair_date(key.text)) {
        key.date = *date;
        key.group = 0;
    } else {
        key.group = 1;
    }
    return key;
}

// The same key from a fetched row. The null test is on the QVariant because toString turns NULL
// into an empty string, which would put the repair in group 1 instead of 2.
RepairOrderKey repair_order_key(const Row& row)
{
    const QVariant datum = row.value(QStringLiteral("datum"));
    const QString text = datum.toString();
    return repair_order_key(row.value(QStringLiteral("id")).toLongLong(), datum.isNull() ? nullptr : &text);
}

// True when a comes before b. Readable dates go first, latest on top, then other texts in
// descending order, then NULL. Two repairs on 3-12-2021 with ids 7 and 9 come out as 9, 7. Since
// ids are unique no two repairs tie, so the result doesn't depend on the sort being stable.
bool repair_newer_first(const RepairOrderKey& a, const RepairOrderKey& b)
{
    if (a.group != b.group)
        return a.group < b.group;
    if (a.group == 0 && a.date != b.date)
        return a.date > b.date;
    if (a.group == 1 && a.text != b.text)
        return a.text > b.text;
    return a.id > b.id;
}

// The inner join leaves out a repair whose piece is gone, so whatever reads through this text
// never returns one. Callers append their own WHERE, which must name the table, as id exists in
// both.
const QString kRepairSelect = QStringLiteral(
    "SELECT repairs.*, items.naam AS itemnaam FROM repairs "
    "INNER JOIN items ON items.id = repairs.item_id");

}  // namespace

namespace {

// A date in one of the shapes of read_repair_date, given as ASCII without
// surrounding white space: d-m-yyyy or yyyy-m-d, one or two digits for day
// and month, the same one of "-", "/", "." twice.
std::optional<QDate> read_date_shape(std::string_view t)
{
    // For "3-12-2021" the loop ends with parts 3, 12, 2021 and digits 1, 2, 4. The digit counts,
    // not the values, decide below which end holds the year.
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    char separator = 0;
    int part = 0;
    for (const char c : t) {
        if (c >= '0' && c <= '9') {
            // Stopping at a fifth digit keeps each number at 9999 or less, so the multiplication
            // can't overflow however long the text is.
            if (++digits[part] > 4)
                return std::nullopt;
            parts[part] = parts[part] * 10 + (c - '0');
        } else if ((c == '-' || c == '/' || c == '.') && part < 2 && digits[part] > 0 &&
                   (separator == 0 || c == separator)) {
            // The first separator fixes the character the second must be: "3-12/2021" is refused.
            // A separator without digits before it, or a third one, is refused by the same
            // condition.
            separator = c;
            ++part;
        } else {
            return std::nullopt;
        }
    }
    // Two separators must have been seen. The last part can still be empty, as in "3-12-"; its
    // digit count of 0 then matches neither shape below.
    if (part != 2)
        return std::nullopt;
    const auto day_or_month = [](int n) { return n == 1 || n == 2; };
    // Starts out invalid, so a text of neither shape and a day that doesn't exist, such as
    // 31-2-2021, both end at the one isValid test.
    QDate date;
    if (day_or_month(digits[0]) && day_or_month(digits[1]) && digits[2] == 4)
        date = QDate(parts[2], parts[1], parts[0]);
    else if (digits[0] == 4 && day_or_month(digits[1]) && day_or_month(digits[2]))
        date = QDate(parts[0], parts[1], parts[2]);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Space and the range from tab to carriage return, the ASCII characters QString::trimmed takes
// off. They must stay the same set, or the quick path of read_repair_date_utf8 would refuse a date
// that trimming makes readable.
bool ascii_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The order key of a repair from the engine's UTF-8 text of its date; the
// text is made a QString only when it is no date or needs trimming.
RepairOrderKey repair_order_key(qint64 id, const char* utf8, int size)
{
    // A null pointer is a NULL date, which is not the same as a text of size 0.
    if (!utf8)
        return repair_order_key(id, nullptr);
    // The text stays empty in this key: repair_newer_first looks at it only in group 1.
    if (const auto date = read_repair_date_utf8(std::string_view(utf8, static_cast<size_t>(size)))) {
        RepairOrderKey key;
        key.id = id;
        key.date = *date;
        return key;
    }
    // Comes here for a text that gave no date, so the key gets group 1 and keeps the text to sort
    // by. Size counts bytes, not characters.
    const QString text = QString::fromUtf8(utf8, size);
    return repair_order_key(id, &text);
}

}  // namespace

// Reads a date from UTF-8 bytes that needn't end in a zero, with the same outcome as
// read_repair_date on the same text. Empty input gives no date.
std::optional<QDate> read_repair_date_utf8(std::string_view bytes)
{
    // Plain ASCII without blanks around is read as it lies, without making a
    // QString of it; anything else as read_repair_date reads it.
    const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    // The test for empty must come first, as front and back may not be called on an empty view.
    const bool plain = !bytes.empty() && !ascii_space(bytes.front()) && !ascii_space(bytes.back()) &&
                       std::all_of(bytes.begin(), bytes.end(), ascii);
    // No length check is needed on this path: the two accepted shapes are 8 to 10 characters long
    // by themselves, from "1-2-2021" to "01-02-2021".
    if (plain)
        return read_date_shape(bytes);
    // Blanks around the text may be more than ASCII ones, which trimmed also takes off; that is
    // why any byte from 0x80 up goes this way.
    return read_repair_date(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Trims, then accepts only the shapes of read_date_shape. The length limits are those of the
// shortest and longest shape, and the upper one also keeps the copy below within its array.
std::optional<QDate> read_repair_date(const QString& text)
{
    const QString t = text.trimmed();
    // Only ASCII digits make a date: any other digit or sign rules it out.
    if (t.size() < 8 || t.size() > 10)
        return std::nullopt;
    // Ten places, the largest size let through above. Each character is checked to be below 0x80
    // before it is narrowed, so none can turn into a digit by losing its high bits.
    std::array<char, 10> ascii{};
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i].unicode() >= 0x80)
            return std::nullopt;
        ascii[static_cast<size_t>(i)] = static_cast<char>(t[i].unicode());
    }
    return read_date_shape(std::string_view(ascii.data(), static_cast<size_t>(t.size())));
}

Database::Database(QString db_path, const Clock& clock) : db_path_(std::move(db_path)), clock_(clock)
{
    // Qt keeps connections by name for the whole process, so each Database needs a name of its
    // own. The counter is atomic so that two made at once on different threads don't get the same
    // one; the first is "fvm-1".
    static std::atomic<int> counter{0};
    connection_name_ = QStringLiteral("fvm-%1").arg(++counter);
    open();
}

// The statements and the connection must be closed before the name is removed, since Qt expects
// nothing to use a connection any more when removeDatabase is called.
Database::~Database()
{
    close();
    QSqlDatabase::removeDatabase(connection_name_);
}

// The false keeps Qt from opening the connection by itself: after close this returns a closed
// handle instead of silently opening the file without the setup that open does.
QSqlDatabase Database::conn() const
{
    return QSqlDatabase::database(connection_name_, false);
}

bool Database::is_open() const
{
    return conn().isOpen();
}

void Database::open()
{
    // close leaves the name registered, so on a reopen the existing connection is taken up again;
    // adding it a second time would make Qt replace the old one with a warning.
    QSqlDatabase db = QSqlDatabase::contains(connection_name_)
                          ? QSqlDatabase::database(connection_name_, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_name_);
    db.setDatabaseName(db_path_);
    if (!db.open())
        throw DatabaseError(describe(db.lastError()));
    // The list's natural order; without it only sorting by a column fails.
    register_sort_key_function(engine_handle(db));
    // A row replaced by INSERT OR REPLACE fires its delete triggers too, so
    // what the triggers keep (the search index, the counts) follows it.
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("PRAGMA recursive_triggers = ON"));
    // Comes last: the tables are made with the sort function and the trigger setting already in
    // place on this connection.
    create_tables();
}

// Lets go of the prepared statements before the connection they belong to is closed. The depth
// returns to 0 because an open transaction ends with its connection. Can be called again when
// already closed.
void Database::close()
{
    reused_.clear();
    engine_statements_.reset();
    transaction_depth_ = 0;
    if (QSqlDatabase::contains(connection_name_)) {
        QSqlDatabase db = QSqlDatabase::database(connection_name_, false);
        db.close();
    }
}

// Pointers and references handed out by reused and reused_or_throw are dead after this, because
// close destroys the statements behind them.
void Database::reopen()
{
    close();
    open();
}

// Makes a statement for one use. Forward only means Qt doesn't keep the rows already passed, so a
// result can be walked just once.
QSqlQuery Database::prepare(const QString& sql) const
{
    QSqlQuery query(conn());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DatabaseError(describe(query.lastError()));
    return query;
}

// Returns the statement kept for exactly this SQL text, preparing it on first use. A text that
// can't be prepared is remembered as null, so an optional statement isn't tried again for each
// piece until close empties the map. The map owns the statement, and callers with the same text
// share it: finish with one use before starting the next.
QSqlQuery* Database::reused(const QString& sql) const
{
    auto it = reused_.find(sql);
    if (it == reused_.end()) {
        auto query = std::make_unique<QSqlQuery>(conn());
        query->setForwardOnly(true);
        if (!query->prepare(sql))
            query.reset();
        it = reused_.emplace(sql, std::move(query)).first;
    }
    return it->second.get();
}

// For statements that can't be left out; reused alone reports a failure only as null.
QSqlQuery& Database::reused_or_throw(const QString& sql) const
{
    if (QSqlQuery* query = reused(sql))
        return *query;
    // Forgets the remembered failure, so a later call tries again. The statement is then prepared
    // once more just to get the error text; should that succeed this time, the general message
    // below is thrown.
    reused_.erase(sql);
    (void)prepare(sql);  // throws with the engine's reason
    throw DatabaseError(QStringLiteral("De opdracht kon niet worden voorbereid."));
}

void Database::exec(QSqlQuery& query) const
{
    if (!query.exec())
        throw DatabaseError(describe(query.lastError()));
}

// Runs the statement itself, so callers only prepare and bind. The whole result is held in memory.
Rows Database::fetch_rows(QSqlQuery& query) const
{
    exec(query);
    Rows rows;
    const QSqlRecord record = query.record();
    const int n = record.count();
    QStringList names;
    names.reserve(n);
    for (int i = 0; i < n; ++i)
        names << record.fieldName(i);
    // The column names are put together once and given to each row, rather than made anew per row.
    const auto columns = Row::make_columns(names);
    while (query.next()) {
        QVariantList values;
        values.reserve(n);
        for (int i = 0; i < n; ++i)
            values << query.value(i);
        rows.emplace_back(columns, std::move(values));
    }
    // next returns false at the end and on an error alike. Without this check a read that breaks
    // off halfway would pass for a shorter result; search_items also relies on it to notice a
    // damaged index.
    if (query.lastError().isValid())
        throw DatabaseError(describe(query.lastError()));
    return rows;
}

// Reads the full result and keeps its first row, so the query itself should be limited, by an id
// or by LIMIT 1. No row gives nullopt, not an error.
OptionalRow Database::fetch_one(QSqlQuery& query) const
{
    Rows rows = fetch_rows(query);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

// The first column of the first row. No row gives 0, and so does a NULL, as QVariant converts it.
double Database::scalar_double(const QString& sql) const
{
    QSqlQuery query = prepare(sql);
    exec(query);
    return query.next() ? query.value(0).toDouble() : 0.0;
}

qint64 Database::scalar_int(const QString& sql) const
{
    QSqlQuery query = prepare(sql);
    exec(query);
    return query.next() ? query.value(0).toLongLong() : 0;
}

// The time comes from the clock given to the constructor, so the times this class writes through
// here follow that clock.
QString Database::now_text() const
{
    return clock_.now().toString(RECORD_TIME_FORMAT);
}

// Starts a transaction, or a savepoint inside one. With one level open, the next call makes fvm_1
// and the depth becomes 2; the one after that makes fvm_2. Each successful begin needs one commit
// or rollback.
void Database::begin()
{
    if (transaction_depth_ > 0) {
        exec(reused_or_throw(QStringLiteral("SAVEPOINT fvm_%1").arg(transaction_depth_)));
    } else {
        QSqlDatabase db = conn();
        if (!db.transaction())
            throw DatabaseError(describe(db.lastError()));
    }
    // Counted only once the engine has accepted it. A begin that throws leaves the depth as it
    // was, which is why callers put begin before their try block.
    ++transaction_depth_;
}

// Ends the innermost level. At depth 3 it releases fvm_2, the savepoint begin made at depth 2.
// Nothing is final in the file until the outermost level commits.
void Database::commit()
{
    if (transaction_depth_ > 1) {
        // The depth drops only after the release worked. If it throws, the level still counts, and
        // the rollback in the caller's catch undoes this savepoint and not the one outside it.
        exec(reused_or_throw(QStringLiteral("RELEASE fvm_%1").arg(transaction_depth_ - 1)));
        --transaction_depth_;
        return;
    }
    QSqlDatabase db = conn();
    if (!db.commit())
        throw DatabaseError(describe(db.lastError()));
    transaction_depth_ = 0;
}

// Called from catch blocks, so it may not throw: it makes its own query instead of using
// reused_or_throw, and leaves the outcome of the statements unchecked.
void Database::rollback() noexcept
{
    if (transaction_depth_ > 1) {
        // Lowering first gives the number in the savepoint's name: from depth 3 the level to undo
        // is fvm_2.
        const int n = --transaction_depth_;
        QSqlQuery undo(conn());
        undo.exec(QStringLiteral("ROLLBACK TO fvm_%1").arg(n));
        // ROLLBACK TO undoes the changes but leaves the savepoint itself open; the release takes
        // it off the stack.
        undo.exec(QStringLiteral("RELEASE fvm_%1").arg(n));
        return;
    }
    conn().rollback();
    transaction_depth_ = 0;
}

// Commit is inside the try as well, so a failing commit is rolled back too. The work may call
// methods that use begin themselves; those become savepoints, and a later exception here undoes
// them along with the rest.
void Database::run_in_transaction(const std::function<void()>& work)
{
    begin();
    try {
        work();
        commit();
    } catch (...) {
        rollback();
        throw;
    }
}

QStringList Database::column_names(const QString& table) const
{
    // Table names are the program's own constants, never user input.
    QSqlQuery query = prepare(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    exec(query);
    QStringList names;
    while (query.next())
        names << query.value(1).toString();
    return names;
}

// SQLite's ADD COLUMN has no IF NOT EXISTS, hence the look beforehand. Rows already in the table
// read the default in column_type, or NULL when there is none.
void Database::ensure_column(const QString& table, const QString& column, const QString& column_type)
{
    if (column_names(table).contains(column))
        return;
    QSqlQuery query = prepare(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, column_type));
    exec(query);
}

void Database::create_tables()
{
    begin();
    qint64 pieces = 0;
    try {
        create_schema();
        create_indexes();
        pieces = count_items();
        keep_category_counts(pieces);
        keep_filter_counts(pieces);
        keep_collection_totals(pieces);
        keep_statistics(pieces);
        create_search_index();
        commit();
    } catch (...) {
        rollback();
        throw;
    }
    check_search_index(pieces);
}

void Database::create_schema()
{
    // The columns the table was first made with; the migration below adds
    // the others, in their order.
    QStringList original;
    for (const ItemField& field : item_fields())
        if (field.group == ColumnGroup::Original)
            original << field.key + QLatin1Char(' ') + field.declaration;
    QSqlQuery items =
        prepare(QStringLiteral("CREATE TABLE IF NOT EXISTS items (%1)").arg(original.join(QStringLiteral(", "))));
    exec(items);
    QSqlQuery repairs = prepare(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS repairs ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "item_id INTEGER NOT NULL, "
        "datum TEXT, "
        "probleem TEXT, "
        "oplossing TEXT, "
        "kosten REAL DEFAULT 0, "
        "foto_voor TEXT, "
        "foto_na TEXT, "
        "created_at TEXT, "
        "FOREIGN KEY(item_id) REFERENCES items(id))"));
    exec(repairs);
    // Added later: what undoing the last import needs (one row per piece it
    // added or overwrote). Older databases get it here; nothing else uses it.
    QSqlQuery import_undo = prepare(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS import_undo ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "item_id INTEGER NOT NULL, "
        "actie TEXT NOT NULL, "
        "oude_waarden TEXT, "
        "vingerafdruk TEXT NOT NULL, "
        "fotos TEXT, "
        "created_at TEXT)"));
    exec(import_undo);

    const QString items_table = QStringLiteral("items");
    const QString repairs_table = QStringLiteral("repairs");
    const QString text = QStringLiteral("TEXT");
    ensure_column(repairs_table, QStringLiteral("uitvoerder"), text);
    ensure_column(repairs_table, QStringLiteral("notities"), text);
    for (const ItemField& field : item_fields())
        if (field.group != ColumnGroup::Original)
            ensure_column(items_table, field.key, field.declaration);
    ensure_column(repairs_table, QStringLiteral("foto_voor"), text);
    ensure_column(repairs_table, QStringLiteral("foto_na"), text);
    // Added after the columns, whose names its triggers use.
    create_value_history();
    create_wishlist();
    create_documents();
    create_photo_names();
}

void Database::create_indexes()
{
    // Indexes that let the dashboard's statistics read a small index instead
    // of every row (they only speed reads; results are the same). The
    // category one is on the exact grouping expression of category_counts.
    // Each is made only when the columns it covers exist, and one that can't
    // be made is left out: the start goes on without it.
    struct Index {
        const char* sql;
        QStringList columns;
    };
    const Index indexes[] = {
        {"CREATE INDEX IF NOT EXISTS items_aankoopprijs ON items(aankoopprijs)", {QStringLiteral("aankoopprijs")}},
        {"CREATE INDEX IF NOT EXISTS items_verzekeringswaarde ON items(verzekeringswaarde, aankoopprijs)",
         {QStringLiteral("verzekeringswaarde"), QStringLiteral("aankoopprijs")}},
        {"CREATE INDEX IF NOT EXISTS items_verkocht ON items(verkoopprijs, aankoopprijs) WHERE " FVM_SOLD_SQL(""),
         {QStringLiteral("verkoopprijs"), QStringLiteral("aankoopprijs"), QStringLiteral("verkoopstatus"),
          QStringLiteral("status")}},
        {"CREATE INDEX IF NOT EXISTS items_categorie_naam ON items((" FVM_CATEGORY_NAME_SQL "))",
         {QStringLiteral("categorie")}},
        // The collection list's order, read a window at a time.
        {"CREATE INDEX IF NOT EXISTS items_naam_nocase ON items(naam COLLATE NOCASE)", {QStringLiteral("naam")}},
        // The list's series filter, and the completeness of each series read
        // from the index alone.
        {"CREATE INDEX IF NOT EXISTS items_serie_naam ON items((" FVM_GROUP_NAME_SQL("serie") "), status, "
         "verkoopstatus, verzekeringswaarde)",
         {QStringLiteral("serie"), QStringLiteral("status"), QStringLiteral("verkoopstatus"),
          QStringLiteral("verzekeringswaarde")}},
    };
    QSqlQuery query(conn());
    const auto make = [&query](const QString& sql) {
        // A savepoint takes back just this index when it fails.
        if (!query.exec(QStringLiteral("SAVEPOINT fvm_index")))
            return;
        if (!query.exec(sql))
            query.exec(QStringLiteral("ROLLBACK TO fvm_index"));
        query.exec(QStringLiteral("RELEASE fvm_index"));
    };
    const QStringList present = column_names(QStringLiteral("items"));
    for (const Index& index : indexes)
        if (std::all_of(index.columns.begin(), index.columns.end(),
                        [&](const QString& column) { return present.contains(column); }))
            make(QString::fromLatin1(index.sql));
    // The repairs in the order of get_repairs, those with a date first: the
    // latest repair is the first entry.
    const QStringList repair_columns = column_names(QStringLiteral("repairs"));
    if (repair_columns.contains(QStringLiteral("datum")) && repair_columns.contains(QStringLiteral("item_id")))
        make(QStringLiteral("CREATE INDEX IF NOT EXISTS repairs_date_order ON repairs((%1) DESC, id DESC)")
                 .arg(repair_date_key_sql(QStringLiteral("datum"))));
    // A piece's repairs, read when it is shown and deleted with it: without
    // this, both read every repair.
    if (repair_columns.contains(QStringLiteral("item_id")))
        make(QStringLiteral("CREATE INDEX IF NOT EXISTS repairs_item ON repairs(item_id)"));
}

// The same for repairs, and to be kept in step with create_schema in the same way.
const QStringList& Database::repair_columns()
{
    static const QStringList columns = {
        QStringLiteral("id"),        QStringLiteral("item_id"),    QStringLiteral("datum"),
        QStringLiteral("probleem"),  QStringLiteral("oplossing"),  QStringLiteral("kosten"),
        QStringLiteral("foto_voor"), QStringLiteral("foto_na"),    QStringLiteral("created_at"),
        QStringLiteral("uitvoerder"), QStringLiteral("notities")};
    return columns;
}

QStringList Database::missing_columns() const
{
    QStringList missing;
    for (const auto& [table, wanted] : {std::pair{QStringLiteral("items"), &item_column_names()},
                                        std::pair{QStringLiteral("repairs"), &repair_columns()},
                                        std::pair{QStringLiteral("wishlist"), &wish_columns()}}) {
        const QStringList present = column_names(table);
        for (const QString& column : *wanted)
            if (!present.contains(column))
                missing << table + QLatin1Char('.') + column;
    }
    return missing;
}

// The select list goes into the statement as text, so it must be the program's own. Both parts are
// filled in by one arg call, which doesn't look for place markers inside the text it has just put
// in. The id settles the order of equal names.
QString Database::search_sql(const QString& select_list)
{
    // Thirteen positional parameters, all bound to the same pattern: the user's
    // text only ever reaches the engine as a bound value. The same statement
    // as search_statement makes when the index can't answer.
    return QStringLiteral("SELECT %1 FROM items NOT INDEXED WHERE %2 ORDER BY naam COLLATE NOCASE ASC, id ASC")
        .arg(select_list, search_condition(QStringLiteral("?")));
}

// Typing " trein " gives "%trein%"; a blank query gives "%%".
QString Database::search_pattern(const QString& query)
{
    return QStringLiteral("%") + query.trimmed() + QStringLiteral("%");
}

// Tries again after a failure only when the index was used. The loop ends because
// distrust_search_index is to make the next search_statement come back without the index; a
// failure of that one goes to the caller.
Rows Database::search_items(const QString& query_text) const
{
    while (true) {
        const SearchStatement statement = search_statement(QStringLiteral("*"), query_text);
        try {
            QSqlQuery query = prepare(QString::fromUtf8(statement.sql));
            for (const QString& value : statement.values)
                query.addBindValue(value);
            return fetch_rows(query);
        } catch (const DatabaseError&) {
            // A damaged index fails its query: the same search without it.
            if (!statement.indexed)
                throw;
            distrust_search_index();
        }
    }
}

OptionalRow Database::get_item(qint64 item_id) const
{
    QSqlQuery query = prepare(QStringLiteral("SELECT * FROM items WHERE id = ?"));
    query.addBindValue(item_id);
    return fetch_one(query);
}

namespace {

// The columns of one group that a save writes (not the id and the record times).
std::vector<const ItemField*> written_fields(ColumnGroup group)
{
    std::vector<const ItemField*> fields;
    for (const ItemField& field : item_fields())
        if (field.group == group && field.kind != ItemFieldKind::Record)
            fields.push_back(&field);
    return fields;
}

// "a = ?, b = ?" for the fields.
QString assignments(const std::vector<const ItemField*>& fields)
{
    QStringList parts;
    for (const ItemField* field : fields)
        parts << field->key + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(", "));
}

// The update of one group's columns of the piece with the id bound last.
QString group_update_sql(ColumnGroup group)
{
    return QStringLiteral("UPDATE items SET %1 WHERE id = ?").arg(assignments(written_fields(group)));
}

// Binds the fields' values from position n on; returns the next position.
int bind_fields(QSqlQuery& query, int n, const std::vector<const ItemField*>& fields, const ItemValues& v)
{
    for (const ItemField* field : fields)
        query.bindValue(n++, v(*field));
    return n;
}

}  // namespace

qint64 Database::add_item(const ItemData& data)
{
    return insert_item(ItemValues(data));
}

qint64 Database::add_item(const Item& item)
{
    return insert_item(ItemValues(item));
}

void Database::update_item(qint64 item_id, const ItemData& data)
{
    change_item(item_id, ItemValues(data));
}

void Database::update_item(qint64 item_id, const Item& item)
{
    change_item(item_id, ItemValues(item));
}

std::optional<Item> Database::get_item_record(qint64 item_id) const
{
    const OptionalRow row = get_item(item_id);
    return row ? std::optional<Item>(item_from_row(*row)) : std::nullopt;
}

qint64 Database::insert_item(const ItemValues& v)
{
    // Four statements, as the schema grew: the columns the table was made
    // with, then each group the migration added. The last two are skipped
    // on a table that lacks their columns.
    static const std::vector<const ItemField*> original = written_fields(ColumnGroup::Original);
    static const QString insert_sql = [] {
        QStringList columns;
        for (const ItemField* field : original)
            columns << field->key;
        columns << QStringLiteral("created_at") << QStringLiteral("updated_at");
        return QStringLiteral("INSERT INTO items (%1) VALUES (%2)")
            .arg(columns.join(QStringLiteral(", ")), QStringList(columns.size(), QStringLiteral("?")).join(u", "));
    }();
    const QString now = now_text();
    begin();
    try {
        QSqlQuery& insert = reused_or_throw(insert_sql);
        int n = bind_fields(insert, 0, original, v);
        insert.bindValue(n++, now);
        insert.bindValue(n, now);
        exec(insert);
        const qint64 id = insert.lastInsertId().toLongLong();
        for (const ColumnGroup group : {ColumnGroup::Details, ColumnGroup::Sale, ColumnGroup::Photos})
            update_group(group, id, v, group != ColumnGroup::Details);
        commit();
        return id;
    } catch (...) {
        rollback();
        throw;
    }
}

void Database::change_item(qint64 item_id, const ItemValues& v)
{
    // The columns the table was made with and the first group together,
    // then the photos and the sale, skipped on a table without them.
    static const std::vector<const ItemField*> original = written_fields(ColumnGroup::Original);
    static const std::vector<const ItemField*> details = written_fields(ColumnGroup::Details);
    static const QString main_sql = QStringLiteral("UPDATE items SET %1, updated_at = ?, %2 WHERE id = ?")
                                        .arg(assignments(original), assignments(details));
    const QString now = now_text();
    begin();
    try {
        QSqlQuery& main = reused_or_throw(main_sql);
        int n = bind_fields(main, 0, original, v);
        main.bindValue(n++, now);
        n = bind_fields(main, n, details, v);
        main.bindValue(n, item_id);
        exec(main);
        update_group(ColumnGroup::Photos, item_id, v, true);
        update_group(ColumnGroup::Sale, item_id, v, true);
        commit();
    } catch (...) {
        rollback();
        throw;
    }
}

void Database::update_group(ColumnGroup group, qint64 item_id, const ItemValues& v, bool skippable)
{
    static const std::map<ColumnGroup, std::pair<std::vector<const ItemField*>, QString>> statements = [] {
        std::map<ColumnGroup, std::pair<std::vector<const ItemField*>, QString>> map;
        for (const ColumnGroup g : {ColumnGroup::Details, ColumnGroup::Sale, ColumnGroup::Photos})
            map[g] = {written_fields(g), group_update_sql(g)};
        return map;
    }();
    const auto& [fields, sql] = statements.at(group);
    // The statements of the groups the migration added name columns that an
    // older table lacks; there they are skipped.
    QSqlQuery* query = skippable ? reused(sql) : &reused_or_throw(sql);
    if (!query)
        return;
    const int n = bind_fields(*query, 0, fields, v);
    query->bindValue(n, item_id);
    exec(*query);
}

// Goes through delete_items with a list of one, so deleting one piece follows the same path as
// deleting several.
void Database::delete_item(qint64 item_id)
{
    delete_items({item_id});
}

// The repairs of one piece, or of all pieces when no id is given, newest first. The order is made
// here because the stored texts don't sort as dates: "3-12-2021" would come after "10-1-2022" in
// descending text order, though it is the earlier day.
Rows Database::get_repairs(std::optional<qint64> item_id) const
{
    QSqlQuery query = prepare(item_id ? kRepairSelect + QStringLiteral(" WHERE repairs.item_id = ?") : kRepairSelect);
    if (item_id)
        query.addBindValue(*item_id);
    Rows rows = fetch_rows(query);
    // Each key carries the place of its row, so the sort moves keys only and each row is moved
    // once at the end.
    std::vector<std::pair<RepairOrderKey, size_t>> keys;
    keys.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        keys.emplace_back(repair_order_key(rows[i]), i);
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return repair_newer_first(a.first, b.first); });
    Rows ordered;
    ordered.reserve(rows.size());
    for (const auto& [key, index] : keys)
        ordered.push_back(std::move(rows[index]));
    return ordered;
}

// Each of the nine keys must be present in the data, even if its value is empty; one left out is
// refused before anything is written.
qint64 Database::add_repair(const RepairData& data)
{
    // Used both for the check and for binding, so the order must be that of the columns in the
    // INSERT. The time of adding is bound last, as created_at stands last.
    static const QStringList keys = {
        QStringLiteral("item_id"), QStringLiteral("datum"), QStringLiteral("probleem"),
        QStringLiteral("oplossing"), QStringLiteral("kosten"), QStringLiteral("foto_voor"),
        QStringLiteral("foto_na"), QStringLiteral("uitvoerder"), QStringLiteral("notities")};
    for (const QString& key : keys)
        if (!data.contains(key))
            throw DatabaseError(QStringLiteral("Het reparatierecord mist het veld '%1'.").arg(key));
    QSqlQuery insert = prepare(QStringLiteral(
        "INSERT INTO repairs (item_id, datum, probleem, oplossing, kosten, foto_voor, foto_na, uitvoerder, "
        "notities, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QString& key : keys)
        insert.addBindValue(bindable(data.value(key)));
    insert.addBindValue(now_text());
    exec(insert);
    return insert.lastInsertId().toLongLong();
}

// Gives nullopt when the repair doesn't exist and also when its piece is gone, through the join in
// kRepairSelect. latest_repair depends on that second case.
OptionalRow Database::get_repair(qint64 repair_id) const
{
    QSqlQuery query = prepare(kRepairSelect + QStringLiteral(" WHERE repairs.id = ?"));
    query.addBindValue(repair_id);
    return fetch_one(query);
}

// An id that doesn't exist is no error and leaves the remembered deleted pieces as they were.
void Database::delete_repair(qint64 repair_id)
{
    QSqlQuery query = prepare(QStringLiteral("DELETE FROM repairs WHERE id = ?"));
    query.addBindValue(repair_id);
    exec(query);
    // The last deleted pieces are no longer the last thing deleted.
    if (query.numRowsAffected() > 0)
        forget_deleted_items();
}

qint64 Database::count_items() const
{
    return scalar_int(QStringLiteral("SELECT COUNT(*) FROM items"));
}

CollectionTotals Database::collection_totals() const
{
    if (collection_totals_kept_)
        return kept_collection_totals();
    CollectionTotals totals;
    // Both sums from the index on (verzekeringswaarde, aankoopprijs).
    QSqlQuery all = prepare(QStringLiteral(
        "SELECT COUNT(*), COALESCE(SUM(aankoopprijs), 0), COALESCE(SUM(verzekeringswaarde), 0) FROM items"));
    exec(all);
    if (all.next()) {
        totals.items = all.value(0).toLongLong();
        totals.purchase = all.value(1).toDouble();
        totals.insurance = all.value(2).toDouble();
    }
    QSqlQuery sold = prepare(QStringLiteral(
        "SELECT COALESCE(SUM(verkoopprijs), 0), COALESCE(SUM(verkoopprijs - aankoopprijs), 0) FROM items "
        "WHERE " FVM_SOLD_SQL("")));
    exec(sold);
    if (sold.next()) {
        totals.sales = sold.value(0).toDouble();
        totals.profit = sold.value(1).toDouble();
    }
    return totals;
}

// Sums the pieces themselves and doesn't look at the kept totals.
double Database::total_purchase_value() const
{
    return scalar_double(QStringLiteral("SELECT COALESCE(SUM(aankoopprijs), 0) FROM items"));
}

double Database::total_insurance_value() const
{
    return scalar_double(QStringLiteral("SELECT COALESCE(SUM(verzekeringswaarde), 0) FROM items"));
}

// Latest added first, going by id. SQLite takes a negative limit as no limit at all, and 0 gives
// no rows.
Rows Database::recent_items(int limit) const
{
    QSqlQuery query = prepare(QStringLiteral("SELECT * FROM items ORDER BY id DESC LIMIT ?"));
    query.addBindValue(limit);
    return fetch_rows(query);
}

qint64 Database::count_repairs() const
{
    return scalar_int(QStringLiteral("SELECT COUNT(*) FROM repairs"));
}

// Equal insured values are settled by the higher purchase price; when that is equal too, the order
// is left to the engine. A collection without any values still gives a piece, and only an empty
// one gives nullopt.
OptionalRow Database::top_insurance_item() const
{
    QSqlQuery query = prepare(QStringLiteral(
        // NULL sorts below every number, so descending order puts it last; the
        // plain form lets the engine walk the index backwards.
        "SELECT * FROM items ORDER BY verzekeringswaarde DESC, aankoopprijs DESC LIMIT 1"));
    return fetch_one(query);
}

OptionalRow Database::newest_item() const
{
    QSqlQuery query = prepare(QStringLiteral("SELECT * FROM items ORDER BY id DESC LIMIT 1"));
    return fetch_one(query);
}

// Keeps the best key seen while stepping through the repairs, so it needs no sort and holds one
// key at a time. With with_piece_only, repairs whose piece is gone don't take part.
std::optional<qint64> Database::newest_repair_id(bool with_piece_only) const
{
    sqlite3* engine = engine_handle(conn());
    if (!engine)
        throw DatabaseError(QStringLiteral("De database is niet geopend."));
    const char* sql = with_piece_only
        ? "SELECT repairs.id, repairs.datum FROM repairs INNER JOIN items ON items.id = repairs.item_id"
        : "SELECT id, datum FROM repairs";
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(engine, sql, -1, &raw, nullptr) != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(engine)));
    // Takes over the statement, so it is finalized on each way out, including the throw after the
    // loop.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, &sqlite3_finalize);
    std::optional<RepairOrderKey> newest;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        // The text is asked for before its size, so that the size is that of the UTF-8 form. The
        // pointer holds only until the next step, but the key makes its own copy of what it needs.
        const auto* datum = reinterpret_cast<const char*>(sqlite3_column_text(raw, 1));
        RepairOrderKey key = repair_order_key(sqlite3_column_int64(raw, 0), datum, sqlite3_column_bytes(raw, 1));
        if (!newest || repair_newer_first(key, *newest))
            newest = std::move(key);
    }
    // The loop also ends on an error. Without this test a broken read would give the newest of
    // just the repairs seen so far.
    if (rc != SQLITE_DONE)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(engine)));
    return newest ? std::optional<qint64>(newest->id) : std::nullopt;
}

// The id of the newest repair with a readable date, or nullopt when there is none. Equal dates go
// by the higher id, as in repair_newer_first, so both ways of finding the newest agree.
std::optional<qint64> Database::newest_dated_repair_id(bool with_piece_only) const
{
    // Walks the index repairs_date_order from the top when the file has it (the
    // expression is the index's own) to the first date that reads as a day.
    static const QString key = repair_date_key_sql(QStringLiteral("datum"));
    QSqlQuery query = prepare(
        QStringLiteral("SELECT repairs.id, repairs.datum, (%2) IS NULL FROM repairs %1 "
                       "ORDER BY (%2) DESC, repairs.id DESC")
            .arg(with_piece_only ? QStringLiteral("INNER JOIN items ON items.id = repairs.item_id") : QString(), key));
    query.setForwardOnly(true);
    exec(query);
    // The engine's key only sets the order; read_repair_date has the last word. A text that has a
    // key but isn't a real day is passed over, and the walk goes on to the next.
    while (query.next()) {
        // The undated repairs come last.
        if (query.value(2).toBool())
            break;
        if (read_repair_date(query.value(1).toString()))
            return query.value(0).toLongLong();
    }
    return std::nullopt;
}

OptionalRow Database::latest_repair() const
{
    // A repair with a date comes before every one without, so the first
    // dated one is the latest; only without dated repairs is every repair read.
    if (const std::optional<qint64> dated = newest_dated_repair_id(false)) {
        // Empty when the newest dated repair has lost its piece. Only then is the search repeated
        // among repairs whose piece exists; if that finds none, the undated ones are looked at
        // below.
        if (OptionalRow repair = get_repair(*dated))
            return repair;
        if (const std::optional<qint64> with_piece = newest_dated_repair_id(true))
            return get_repair(*with_piece);
    }
    // The dashboard asks at every start: one pass over the ids and dates of
    // the repairs, without looking up each piece. Only when the newest one's
    // piece is gone (a file the program didn't write) is the pass repeated
    // over the repairs whose piece exists.
    const std::optional<qint64> newest = newest_repair_id(false);
    // No repairs at all, so the second pass is spared.
    if (!newest)
        return std::nullopt;
    if (OptionalRow repair = get_repair(*newest))
        return repair;
    const std::optional<qint64> with_piece = newest_repair_id(true);
    // Still nothing when each repair has lost its piece.
    return with_piece ? get_repair(*with_piece) : std::nullopt;
}

// The six largest categories. Both statements must give the same groups in the same order, as
// which one runs depends only on whether the counts could be kept at opening.
std::vector<CategoryCount> Database::category_counts() const
{
    // GROUP BY compares the trimmed names exactly; ties are ordered ignoring
    // case. The counts kept by triggers are the same groups, ready.
    QSqlQuery query = prepare(
        category_counts_kept_
            ? QStringLiteral("SELECT categorie, aantal FROM item_category_counts "
                             "ORDER BY aantal DESC, categorie COLLATE NOCASE ASC LIMIT 6")
            : QStringLiteral("SELECT " FVM_CATEGORY_NAME_SQL " AS cat, COUNT(*) AS aantal FROM items "
                             "GROUP BY cat ORDER BY aantal DESC, cat COLLATE NOCASE ASC LIMIT 6"));
    exec(query);
    std::vector<CategoryCount> result;
    while (query.next())
        result.push_back({query.value(0).toString(), query.value(1).toLongLong()});
    return result;
}

}  // namespace fvm
