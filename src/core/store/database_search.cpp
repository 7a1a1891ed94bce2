// The search index of Database: made and checked by the start-up schema step,
// filled at the start when it is missing, stale or damaged, and used by every
// search that it can answer.

#include <algorithm>
#include <limits>

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include "core/store/database.h"
#include "core/store/engine_handle.h"
#include "core/store/list/search_index.h"

namespace fvm {

namespace {

using search_index::EngineRules;

// About 50 ms of work on an ordinary computer, between two updates of the
// progress window.
constexpr qint64 FILL_CHUNK = 2000;
constexpr int CHUNKS_PER_COMMIT = 25;
constexpr int SAMPLED_PIECES = 8;

// The SQLite varint at the start of bytes (0 for none), or -1 when it is cut short.
qint64 read_varint(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return 0;
    quint64 value = 0;
    for (int i = 0; i < 9 && i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (i == 8)
            return static_cast<qint64>((value << 8) | byte);
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0)
            return static_cast<qint64>(value);
    }
    return -1;
}

}  // namespace

void Database::create_search_index()
{
    search_index_state_ = SearchIndexState::Unavailable;
    const QStringList present = column_names(QStringLiteral("items"));
    for (const QString& column : search_index::searched_columns())
        if (!present.contains(column))
            return;

    QSqlQuery query(conn());
    // The index keeps texts as LIKE compares them; that takes a LIKE and a
    // lower() that fold A to Z and nothing else, as the engine does without
    // extensions.
    if (!query.exec(QStringLiteral("SELECT lower('ÀÉ') = 'ÀÉ', 'A' LIKE 'a', 'À' LIKE 'à', x'41' LIKE 'A'")) ||
        !query.next())
        return;
    const bool usable = query.value(0).toBool() && query.value(1).toBool() && !query.value(2).toBool();
    blobs_match_like_ = query.value(3).toBool();
    query.finish();
    if (sqlite3* engine = engine_handle(conn()))
        like_limit_bytes_ = sqlite3_limit(engine, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
    const EngineRules rules{usable, blobs_match_like_};

    const auto stored = [this](const char* type, const QString& name) {
        QSqlQuery q = prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = ? AND name = ?"));
        q.addBindValue(QString::fromLatin1(type));
        q.addBindValue(name);
        exec(q);
        return q.next() ? q.value(0).toString() : QString();
    };
    const auto run = [&query](const QString& sql) {
        if (!query.exec(sql))
            throw DatabaseError(query.lastError().text());
    };
    // Its own savepoint: an engine without the trigram tokenizer leaves the
    // rest of the schema step as it is.
    run(QStringLiteral("SAVEPOINT fvm_search_index"));
    bool triggers_changed = false;
    bool table_made = false;
    try {
        if (!usable)
            throw DatabaseError(QStringLiteral("LIKE folds more than A to Z"));
        if (stored("table", search_index::TABLE) != search_index::table_sql()) {
            run(QStringLiteral("DROP TABLE IF EXISTS ") + search_index::TABLE);
            run(search_index::table_sql());
            table_made = true;
        }
        for (const search_index::Trigger& trigger : search_index::triggers(rules)) {
            if (stored("trigger", trigger.name) == trigger.sql)
                continue;
            run(QStringLiteral("DROP TRIGGER IF EXISTS ") + trigger.name);
            run(trigger.sql);
            triggers_changed = true;
        }
        run(QStringLiteral("RELEASE fvm_search_index"));
    } catch (const DatabaseError&) {
        query.exec(QStringLiteral("ROLLBACK TO fvm_search_index"));
        // Triggers kept by another installation would make every change of a
        // piece fail here; without them the index goes stale, and the next
        // start that can keep it fills it anew.
        for (const search_index::Trigger& trigger : search_index::triggers(rules))
            query.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + trigger.name);
        query.exec(QStringLiteral("RELEASE fvm_search_index"));
        return;
    }
    // Triggers made anew may not have written what an index kept from before
    // holds; an index made anew is empty, which the check of its size finds.
    search_index_state_ =
        triggers_changed && !table_made ? SearchIndexState::NeedsBuild : SearchIndexState::Ready;
}

void Database::check_search_index(qint64 pieces)
{
    if (search_index_state_ != SearchIndexState::Ready)
        return;
    try {
        // As many pieces in the index as in the collection: FTS5 keeps the
        // number of its rows in the first value of its averages record.
        QSqlQuery averages = prepare(QStringLiteral("SELECT block FROM %1_data WHERE id = 1").arg(search_index::TABLE));
        exec(averages);
        const qint64 indexed = averages.next() ? read_varint(averages.value(0).toByteArray()) : 0;
        averages.finish();
        if (pieces != indexed) {
            search_index_state_ = SearchIndexState::NeedsBuild;
            return;
        }
        if (pieces == 0)
            return;

        // A sample spread over the ids: the index holds each sampled piece's
        // texts as they are now, and finds it by its name.
        const EngineRules rules{true, blobs_match_like_};
        QSqlQuery bounds = prepare(QStringLiteral("SELECT (SELECT MIN(id) FROM items), (SELECT MAX(id) FROM items)"));
        exec(bounds);
        bounds.next();
        const qint64 low = bounds.value(0).toLongLong();
        const qint64 high = bounds.value(1).toLongLong();
        bounds.finish();
        // Found by its article number where it has one: a rare text, whose
        // trigrams the index reads far fewer entries for than those of a
        // name that many pieces share.
        QSqlQuery next_piece = prepare(QStringLiteral(
            "SELECT id, CASE WHEN typeof(naam) = 'text' THEN naam END, "
            "CASE WHEN typeof(artikelnummer) = 'text' THEN artikelnummer END FROM items WHERE id >= ? "
            "ORDER BY id LIMIT 1"));
        QSqlQuery same = prepare(search_index::sample_sql(rules));
        QSqlQuery found = prepare(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %1 MATCH ? AND rowid = ?").arg(search_index::TABLE));
        for (int i = 0; i < SAMPLED_PIECES; ++i) {
            const qint64 at = low + static_cast<qint64>(static_cast<double>(high - low) * i / (SAMPLED_PIECES - 1));
            next_piece.addBindValue(at);
            exec(next_piece);
            if (!next_piece.next())
                continue;
            const qint64 id = next_piece.value(0).toLongLong();
            const QString naam = next_piece.value(1).toString();
            const QString artikelnummer = next_piece.value(2).toString();
            next_piece.finish();
            same.addBindValue(id);
            exec(same);
            const bool held = same.next() && same.value(0).toLongLong() == 1;
            same.finish();
            const auto findable = [](const QString& text) {
                return text.toUcs4().size() >= 3 && !text.contains(QChar(0));
            };
            const QString column = findable(artikelnummer) ? QStringLiteral("artikelnummer") : QStringLiteral("naam");
            const QString text = findable(artikelnummer) ? artikelnummer : naam;
            bool finds = true;
            if (findable(text)) {
                found.addBindValue(column + QStringLiteral(" : ") + search_index::phrase(text));
                found.addBindValue(id);
                exec(found);
                finds = found.next() && found.value(0).toLongLong() == 1;
                found.finish();
            }
            if (!held || !finds) {
                search_index_state_ = SearchIndexState::NeedsBuild;
                return;
            }
        }
    } catch (const DatabaseError&) {
        // A damaged index fails its queries.
        search_index_state_ = SearchIndexState::NeedsBuild;
    }
}

void Database::build_search_index(const IndexProgress& progress)
{
    if (search_index_state_ == SearchIndexState::Unavailable)
        return;
    // Filled in several transactions, so that no commit at the end holds the
    // interface for long, nor one that syncs at every chunk. Until the last
    // piece is in, the index holds fewer pieces than the collection: the
    // check of the next start finds that and fills it anew after a program
    // that was ended half-way, and searches read every piece meanwhile.
    search_index_state_ = SearchIndexState::NeedsBuild;
    qint64 total = 0;
    QVariant start;
    run_in_transaction([&] {
        // Made anew rather than emptied: a damaged index may not let go of
        // its rows one by one.
        QSqlQuery query(conn());
        for (const QString& sql : {QStringLiteral("DROP TABLE IF EXISTS ") + search_index::TABLE,
                                   search_index::table_sql()})
            if (!query.exec(sql))
                throw DatabaseError(query.lastError().text());
        total = count_items();
        QSqlQuery first = prepare(QStringLiteral("SELECT MIN(id) FROM items"));
        exec(first);
        first.next();
        start = first.value(0);
    });
    if (progress)
        progress(0, total);
    QSqlQuery chunk_end = prepare(QStringLiteral("SELECT id FROM items WHERE id >= ? ORDER BY id LIMIT 1 OFFSET ?"));
    QSqlQuery chunk_start = prepare(QStringLiteral("SELECT MIN(id) FROM items WHERE id > ?"));
    QSqlQuery fill = prepare(search_index::fill_sql(EngineRules{true, blobs_match_like_}));
    // The page cache of the filling: with the engine's small default, the
    // index's pages leave it (and the journal is synced) again and again.
    QSqlQuery cache(conn());
    cache.exec(QStringLiteral("PRAGMA cache_size"));
    const QVariant cache_before = cache.next() ? cache.value(0) : QVariant();
    cache.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    const auto restore_cache = qScopeGuard([&cache, &cache_before] {
        if (cache_before.isValid())
            cache.exec(QStringLiteral("PRAGMA cache_size = %1").arg(cache_before.toLongLong()));
    });
    qint64 done = 0;
    bool more = !start.isNull();
    const auto fill_chunk = [&](qint64 low) {
        chunk_end.addBindValue(low);
        chunk_end.addBindValue(FILL_CHUNK - 1);
        exec(chunk_end);
        const bool last = !chunk_end.next();
        const qint64 high = last ? std::numeric_limits<qint64>::max() : chunk_end.value(0).toLongLong();
        chunk_end.finish();
        fill.addBindValue(low);
        fill.addBindValue(high);
        exec(fill);
        done = std::min(total, done + FILL_CHUNK);
        more = false;
        if (last)
            return low;
        chunk_start.addBindValue(high);
        exec(chunk_start);
        chunk_start.next();
        more = !chunk_start.value(0).isNull();
        const qint64 next = chunk_start.value(0).toLongLong();
        chunk_start.finish();
        return next;
    };
    for (qint64 low = start.toLongLong(); more;) {
        run_in_transaction([&] {
            for (int i = 0; i < CHUNKS_PER_COMMIT && more; ++i) {
                low = fill_chunk(low);
                if (progress)
                    progress(more ? done : total, total);
            }
        });
    }
    search_index_state_ = SearchIndexState::Ready;
}

void Database::run_bulk_insert(const std::function<void()>& work)
{
    run_in_transaction([&] {
        // The trigger as the schema keeps it, put back as it was; none: the
        // index isn't kept, and there is nothing to set aside.
        QSqlQuery stored = prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"));
        stored.addBindValue(QStringLiteral("items_search_insert"));
        exec(stored);
        const QString trigger = stored.next() ? stored.value(0).toString() : QString();
        stored.finish();
        if (trigger.isEmpty()) {
            work();
            return;
        }
        QSqlQuery query(conn());
        const auto run = [&query](const QString& sql) {
            if (!query.exec(sql))
                throw DatabaseError(query.lastError().text());
        };
        run(QStringLiteral("DROP TRIGGER items_search_insert"));
        std::vector<qint64> added;
        bulk_added_ids_ = &added;
        const auto stop_counting = qScopeGuard([this] { bulk_added_ids_ = nullptr; });
        work();
        bulk_added_ids_ = nullptr;
        // A piece added and then changed in the same work is in the index
        // already, by the update trigger: taken out first, as the insert
        // trigger takes out what the index holds under a new id.
        std::sort(added.begin(), added.end());
        QSqlQuery take_out = prepare(QStringLiteral("DELETE FROM %1 WHERE rowid >= ? AND rowid <= ?").arg(search_index::TABLE));
        QSqlQuery fill = prepare(search_index::fill_sql(EngineRules{true, blobs_match_like_}));
        for (size_t first = 0; first < added.size();) {
            size_t last = first;
            while (last + 1 < added.size() && added[last + 1] == added[last] + 1)
                ++last;
            for (QSqlQuery* q : {&take_out, &fill}) {
                q->addBindValue(added[first]);
                q->addBindValue(added[last]);
                exec(*q);
            }
            first = last + 1;
        }
        run(trigger);
    });
}

void Database::distrust_search_index() const
{
    if (search_index_state_ == SearchIndexState::Ready)
        search_index_state_ = SearchIndexState::NeedsBuild;
}

Database::SearchWhere Database::search_where(const QString& query, bool through_index) const
{
    const search_index::SearchPlan plan = search_index::plan_search(
        query, through_index && search_index_state_ == SearchIndexState::Ready, like_limit_bytes_);
    if (plan.beyond_like_limit &&
        (plan.text.contains(QLatin1Char('%')) || plan.text.contains(QLatin1Char('_')) || plan.text.contains(QChar(0))))
        throw DatabaseError(QStringLiteral("De zoektekst is te lang om met %1 of _ te zoeken.").arg(QLatin1Char('%')));
    const search_index::Condition condition =
        search_index::search_condition(plan, EngineRules{true, blobs_match_like_});
    return {condition.sql, condition.values, !plan.match.isEmpty()};
}

Database::SearchStatement Database::search_statement(const QString& select_list, const QString& query) const
{
    const SearchWhere where = search_where(query);
    // NOT INDEXED: reading every piece and sorting them once beats looking up
    // each one through the index of names.
    SearchStatement statement;
    statement.sql = QStringLiteral("SELECT %1 FROM items NOT INDEXED WHERE %2 ORDER BY naam COLLATE NOCASE ASC, id ASC")
                        .arg(select_list, where.sql)
                        .toUtf8();
    statement.values = where.values;
    statement.indexed = where.indexed;
    return statement;
}

}  // namespace fvm
