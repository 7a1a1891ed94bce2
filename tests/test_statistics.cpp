// Collection statistics on small fixture databases.
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <random>

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "core/store/database.h"
#include "core/store/engine_handle.h"
#include "core/store/list/list_sql.h"
#include "support/fakes.h"
#include "support/records.h"

using namespace fvm;

namespace {

// Inserts a row with exactly the given columns; everything else stays as the
// schema leaves it (NULL or its default), like rows of older installations.
qint64 insert(Database& db, const QVariantMap& values)
{
    // A QVariantMap is walked in the order of its keys, and the loop that binds the values walks
    // the same map. The nth question mark therefore gets the value of the nth column without any
    // further bookkeeping.
    QStringList columns;
    QStringList marks;
    for (auto it = values.begin(); it != values.end(); ++it) {
        columns << it.key();
        marks << "?";
    }
    QSqlQuery q(db.conn());
    // Column names can't be bound as values, so they go into the text of the statement and just
    // the values are bound. A wrong name makes prepare() fail, and qFatal() ends the whole run, as
    // no figure after it would mean anything.
    if (!q.prepare(QStringLiteral("INSERT INTO items (%1) VALUES (%2)").arg(columns.join(", "), marks.join(", "))))
        qFatal("prepare");
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("insert");
    // Triggers on items may insert rows of their own into other tables. SQLite puts the last
    // insert id back when a trigger ends, so this is still the id of the piece.
    return q.lastInsertId().toLongLong();
}

// Inserts a piece by name with whatever other columns the test cares about. An "id" among them is
// stored too, which lets a test place a piece far from the others.
qint64 piece(Database& db, const QString& naam, const QVariantMap& more = {})
{
    QVariantMap v = more;
    v.insert("naam", naam);
    return insert(db, v);
}

// For statements without values. The text is printed through "%s", so a percent sign in the SQL
// isn't read as a format of qFatal().
void exec_or_die(Database& db, const QString& sql)
{
    QSqlQuery q(db.conn());
    if (!q.exec(sql))
        qFatal("%s", qPrintable(sql));
}

// The dashboard's totals summed here from the rows, with the sold rule
// written out, as the oracle of collection_totals.
CollectionTotals summed_totals(Database& db)
{
    QSqlQuery q(db.conn());
    // With a NULL on one side the OR still holds when the other side is 'Verkocht'. With no match
    // and a NULL it gives NULL, which CASE takes as not sold. The comparison is exact, so
    // 'verkocht' and ' Verkocht' don't count.
    const char* sold = "(verkoopstatus = 'Verkocht' OR status = 'Verkocht')";
    // TOTAL leaves out NULL and gives 0.0 where SUM would give NULL, so an empty table needs no
    // special case. An unsold piece yields NULL from its CASE. A sold piece with a sale of 50 and
    // no purchase price adds 50 to the sales, but its difference is NULL and adds nothing to the
    // profit.
    if (!q.exec(QStringLiteral("SELECT COUNT(*), TOTAL(aankoopprijs), TOTAL(verzekeringswaarde), "
                               "TOTAL(CASE WHEN %1 THEN verkoopprijs END), "
                               "TOTAL(CASE WHEN %1 THEN verkoopprijs - aankoopprijs END) FROM items")
                    .arg(QLatin1String(sold))) ||
        !q.next())
        qFatal("summed totals");
    // The values go in by position, in the order of the query: pieces, purchase, insurance, sales,
    // profit. A column added to the query or the struct has to be added at the same place in the
    // other.
    return {q.value(0).toLongLong(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(),
            q.value(4).toDouble()};
}

// Takes the kept totals away for good: a view stands under their name, so
// the start can't keep them and collection_totals sums the pieces itself.
void without_kept_totals(Database& db)
{
    // The triggers go first. Left in place, they would write to item_totals at the next change of
    // a piece, and SQLite refuses a write to a view.
    for (const char* trigger : {"item_totals_insert", "item_totals_delete", "item_totals_update"})
        exec_or_die(db, QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger)));
    exec_or_die(db, QStringLiteral("DROP TABLE item_totals"));
    // The view has one column that is none of the totals, so nothing useful can be read from it by
    // mistake.
    exec_or_die(db, QStringLiteral("CREATE VIEW item_totals AS SELECT 0 AS leeg"));
    // The name is looked at by the start, so the file has to be opened again before the totals are
    // asked for.
    db.reopen();
}

// QCOMPARE compares doubles with a small relative margin, so sums added up in another order still
// match. That margin shrinks to nothing at zero: an expected 0 is met by 0 alone. A failure leaves
// this helper, not the test that called it.
void compare_totals(const CollectionTotals& got, const CollectionTotals& expected)
{
    QCOMPARE(got.items, expected.items);
    QCOMPARE(got.purchase, expected.purchase);
    QCOMPARE(got.insurance, expected.insurance);
    QCOMPARE(got.sales, expected.sales);
    QCOMPARE(got.profit, expected.profit);
}

// The three pieces a write test starts from.
using Pieces = std::array<qint64, 3>;
// One write of a test of what triggers keep, and whether the file is opened
// again afterwards (as the start after another program's change).
struct Write {
    // A function and not a finished change, because the rows are made before init() has opened a
    // database. The test calls it later with the ids of its three pieces, in the order A, B, C.
    std::function<void(Database&, const Pieces&)> apply;
    bool reopen = false;
};

// Gives a repair with every column filled in but just the piece and the date of interest. The
// piece isn't checked here, so a test can also pass an id that no piece has.
qint64 add_repair(Database& db, qint64 item_id, const QString& datum)
{
    return db.add_repair(RepairData{{"item_id", item_id}, {"datum", datum}, {"probleem", ""},
                                    {"oplossing", ""}, {"kosten", 0.0}, {"foto_voor", ""},
                                    {"foto_na", ""}, {"uitvoerder", ""}, {"notities", ""}});
}

const QVariant null_value = QVariant(QMetaType::fromType<double>());
const QVariant null_text = QVariant(QMetaType::fromType<QString>());

// The tables the charts show, one line per bar, slice or point.
QStringList lines(const std::vector<GroupFigures>& groups)
{
    // Amounts are written with two decimals, so differences far below a cent, from adding in
    // another order, vanish from the comparison. As text, a failing comparison also shows which
    // bar differs.
    QStringList out;
    for (const GroupFigures& g : groups)
        out << QStringLiteral("%1 | %2 | %3").arg(g.name).arg(g.aantal).arg(g.waarde, 0, 'f', 2);
    return out;
}

QStringList lines(const PurchaseYears& years)
{
    QStringList out;
    for (const YearFigures& y : years.years)
        out << QStringLiteral("%1 | %2 | %3").arg(y.year).arg(y.aantal).arg(y.aankoopwaarde, 0, 'f', 2);
    // This line is there even when every date was read, as "Onbekend | 0 | 0.00", so a wrong count
    // of unknown dates can't slip by as a missing line.
    out << QStringLiteral("Onbekend | %1 | %2").arg(years.onbekend_aantal).arg(years.onbekend_waarde, 0, 'f', 2);
    return out;
}


// ---- the kept figures against a pass over the pieces ----

QStringList lines(const ValueTimeline& timeline)
{
    // The first line holds the value before the first point and how many pieces got their day in
    // which way. Two timelines with the same points but another reason for a piece's day thus
    // still differ.
    QStringList out{QStringLiteral("begin | %1 | %2 bought, %3 entered, %4 undated")
                        .arg(timeline.start, 0, 'f', 2)
                        .arg(timeline.from_purchase)
                        .arg(timeline.from_entry)
                        .arg(timeline.undated)};
    // Moments are written to the minute; seconds take no part in the comparison.
    for (const ValuePoint& p : timeline.points)
        out << QStringLiteral("%1 | %2").arg(p.at.toString("yyyy-MM-dd HH:mm")).arg(p.total, 0, 'f', 2);
    return out;
}

QStringList lines(const CollectionCharts& charts)
{
    QStringList series;
    for (const SeriesCompleteness& s : charts.series)
        series << QStringLiteral("%1 | %2 | %3 | %4").arg(s.serie).arg(s.owned).arg(s.wanted).arg(s.insured_owned, 0, 'f', 2);
    // The headings keep the tables apart. Without them a bar that moved from the end of one table
    // to the start of the next could give the same lines, and a failure wouldn't tell which chart
    // it is in.
    return QStringList{"categories"} + lines(charts.categories) + QStringList{"statuses"} + lines(charts.statuses) +
           QStringList{"years"} + lines(charts.years) + QStringList{"timeline"} + lines(charts.timeline) +
           QStringList{"series"} + series;
}

// Values as the program and other tools leave them: trimmed or not, numbers
// in text columns, texts in amount columns, dates and times of every shape.
QVariant any_of(std::mt19937& rng, const QVariantList& values)
{
    // Both ends of the range can be drawn, hence size - 1, and the list must not be empty. The
    // generator gives the same numbers everywhere, but how a distribution uses them is left to
    // each standard library, so a seed repeats its choices with the same library and not surely
    // with another.
    return values[std::uniform_int_distribution<qsizetype>(0, values.size() - 1)(rng)];
}

// Several of these belong to one group: "Huizen" and "  Huizen " after trimming, and "", NULL and
// a typed "Onbekend". "huizen" stays apart by its letter case. A change from one spelling to
// another can therefore mean a move between groups or none at all.
const QVariantList kCategories = {"Huizen", "  Huizen ", "huizen", "", null_text, "Onbekend", "Overig", 5, "Kerké",
                                  "Figuren"};
const QVariantList kStatuses = {"In collectie", " In collectie", "Verkocht", "", null_text, "Te koop"};
const QVariantList kSeries = {"Winterdorp", " Winterdorp", "", null_text, "Havenstad", 12};
const QVariantList kSaleStatuses = {"Niet verkocht", "Verkocht", null_text, "verkocht"};
// 31-02-2020 doesn't exist and 29-02-2024 does; "gisteren", the bare 2020, "" and NULL give no
// date either. Some dates lie before the times in kTimes and others after, so pieces can count
// from their purchase as well as from their entry.
const QVariantList kDates = {"12-03-2020", "2020-3-12", "31-02-2020", "29-02-2024", null_text, "",
                             " 01.01.2019 ", 2020, "gisteren", "1-1-2000", "02-01-2024", "2024-12-31"};
// An amount of a billion and a cent beside amounts like 12.34 makes lost cents visible when large
// values are added and taken away again. "12,50" and "abc" are texts that both ways of reckoning
// must treat alike.
const QVariantList kAmounts = {null_value, 10.0, 12.34, 0.0, -5.5, "12,50", "abc", 250, 1000000000.01, 99.99};
// Beside ordinary times there are a day that February lacks, a date without a time, an impossible
// clock time, the year 0 and white space in front, one of them a non-breaking space. What counts
// is that the kept figures and the pass over the pieces read each in the same way.
const QVariantList kTimes = {"2024-01-02 10:00:00", "2024-01-03 23:59:59", " 2024-01-02 09:00:00",
                             "2024-02-30 10:00:00", "2024-01-02", null_text, QStringLiteral("\u00A02023-12-31 12:00:00"),
                             "2024-01-02 25:99:99", "0000-01-01 00:00:00", "2023-06-15 08:30:00"};

// Like exec_or_die(), but with values, bound to the question marks in the order of the list.
// NULLs, numbers and texts keep their kind this way, which writing them into the SQL would lose.
void run(Database& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db.conn());
    if (!q.prepare(sql))
        qFatal("%s", qPrintable(sql));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s", qPrintable(sql));
}

// The draws stand inside braces, and C++ evaluates a braced list from left to right. As plain
// arguments of a call they would have no fixed order, and one seed could then give other pieces
// with another compiler.
qint64 random_piece(Database& db, std::mt19937& rng)
{
    return insert(db, {{"naam", "Stuk"}, {"categorie", any_of(rng, kCategories)}, {"status", any_of(rng, kStatuses)},
                       {"aankoopdatum", any_of(rng, kDates)}, {"aankoopprijs", any_of(rng, kAmounts)},
                       {"verzekeringswaarde", any_of(rng, kAmounts)}, {"created_at", any_of(rng, kTimes)},
                       {"serie", any_of(rng, kSeries)}, {"verkoopstatus", any_of(rng, kSaleStatuses)}});
}

// One change of the kinds the program and other tools make.
void random_change(Database& db, std::mt19937& rng)
{
    // Rows picked by the seed alone, so that a seed always makes the same changes.
    const auto pick = [&db, &rng](const char* table) {
        QSqlQuery q(db.conn());
        q.exec(QStringLiteral("SELECT id FROM %1 ORDER BY id LIMIT 1 OFFSET %2 %% MAX(1, (SELECT COUNT(*) FROM %1))")
                   .arg(QLatin1String(table))
                   .arg(std::uniform_int_distribution<int>(0, 1000)(rng)));
        return q.next() ? q.value(0).toLongLong() : qint64(-1);
    };
    const qint64 id = pick("items");
    // The column is drawn before it is known whether case 3 needs it, so every change takes this
    // draw from the generator. verzekeringswaarde isn't in the list, as other cases write it.
    const QString column =
        any_of(rng, {"categorie", "status", "aankoopdatum", "aankoopprijs", "created_at", "serie", "verkoopstatus"})
            .toString();
    // Gives the list that suits the drawn column. aankoopprijs is the one name without a line of
    // its own and falls through to the amounts, so a column added to the draw above needs its line
    // here.
    const QVariantList& values = column == "categorie"       ? kCategories
                                 : column == "status"        ? kStatuses
                                 : column == "aankoopdatum"  ? kDates
                                 : column == "created_at"    ? kTimes
                                 : column == "serie"         ? kSeries
                                 : column == "verkoopstatus" ? kSaleStatuses
                                                             : kAmounts;
    // Thirteen numbers, all equally likely. Cases 1 and 2 share their code, so a new insured value
    // comes up twice as often as any other kind of change.
    switch (std::uniform_int_distribution<int>(0, 12)(rng)) {
    case 0:
        random_piece(db, rng);
        break;
    case 1:
    case 2:
        // A new insured value, recorded at the piece's updated_at.
        run(db, "UPDATE items SET verzekeringswaarde = ?, updated_at = ? WHERE id = ?",
            {any_of(rng, kAmounts), any_of(rng, kTimes), id});
        break;
    case 3:
        run(db, QStringLiteral("UPDATE items SET %1 = ? WHERE id = ?").arg(column), {any_of(rng, values), id});
        break;
    // pick() gives -1 when its query returns no row, and then nothing is deleted.
    case 4:
        if (id >= 0)
            db.delete_items({id});
        break;
    case 5:
        // Refused when another piece has taken one of the ids since.
        if (db.deleted_items()) {
            // A refused undo is an expected outcome here. The exception is swallowed so that the
            // series goes on, and the figures are compared afterwards in either case.
            try {
                db.undo_delete();
            } catch (const DatabaseError&) {
            }
        }
        break;
    case 6:
        // The undo of an import puts a value back, and its history with it.
        if (id >= 0)
            db.set_item_columns(id, {{"verzekeringswaarde", any_of(rng, kAmounts)}});
        break;
    case 7:
        run(db, "DELETE FROM value_history WHERE id = ?", {pick("value_history")});
        break;
    case 8:
        // A row of a piece that doesn't exist, and a time changed by hand.
        run(db, "INSERT INTO value_history (item_id, changed_at, field, old_value, new_value) "
                "VALUES (99999, '2024-05-05 10:00:00', 'verzekeringswaarde', 1, 2)");
        run(db, "UPDATE value_history SET changed_at = ? WHERE id = ?", {any_of(rng, kTimes), pick("value_history")});
        break;
    // MAX(id) + 7 lies above every id in use, so the new id can't clash with another piece, and it
    // leaves a gap in the numbering.
    case 9:
        // Another program gives a piece another id.
        run(db, "UPDATE items SET id = (SELECT MAX(id) + 7 FROM items) WHERE id = ?", {id});
        break;
    case 11:
        // A save of the form: every column at once, some of them unchanged.
        run(db,
            "UPDATE items SET categorie = ?, status = ?, aankoopdatum = ?, aankoopprijs = ?, verzekeringswaarde = ?, "
            "created_at = ?, updated_at = ?, serie = ?, verkoopstatus = ? WHERE id = ?",
            {any_of(rng, kCategories), any_of(rng, kStatuses), any_of(rng, kDates), any_of(rng, kAmounts),
             any_of(rng, kAmounts), any_of(rng, kTimes), any_of(rng, kTimes), any_of(rng, kSeries),
             any_of(rng, kSaleStatuses), id});
        break;
    case 12:
        // Another purchase date alone: the day the piece counts from may move.
        run(db, "UPDATE items SET aankoopdatum = ? WHERE id = ?", {any_of(rng, kDates), id});
        break;
    case 10:
        // A piece whose value changed gets another day it came in.
        run(db, "UPDATE items SET created_at = ? WHERE id = (SELECT item_id FROM value_history WHERE id = ?)",
            {any_of(rng, kTimes), pick("value_history")});
        break;
    }
}

// ---- an independent reckoning of the same figures, in plain C++ ----

struct FixturePiece {
    // The values are kept as the variants that are stored, so NULL, empty text and blanks reach
    // the reckoning just as they reach the database. These are the columns that the category,
    // status and year charts need.
    QVariant categorie;
    QVariant status;
    QVariant aankoopdatum;
    QVariant aankoopprijs;
    QVariant verzekeringswaarde;
};

// The name a piece is grouped under: "  Huizen " becomes "Huizen", while NULL, "" and "   " become
// "Onbekend". trimmed() won't do here, as it also takes tabs away, and "\tKerken" has to stay a
// group of its own.
QString group_name(const QVariant& v)
{
    QString text = v.isNull() ? QString() : v.toString();
    while (text.startsWith(' '))
        text.remove(0, 1);
    while (text.endsWith(' '))
        text.chop(1);
    return text.isEmpty() ? QStringLiteral("Onbekend") : text;
}

// Largest first by the given measure, ties by name ignoring ASCII case; ten
// groups of their own, then the rest (and a group called Overig) as Overig.
std::vector<GroupFigures> expected_groups(const std::vector<FixturePiece>& pieces, bool by_category)
{
    // The keys are compared with their letter case, so "Huizen" and "huizen" are two groups. Only
    // the later sort looks past case.
    std::map<QString, GroupFigures> groups;
    for (const FixturePiece& p : pieces) {
        const QString name = group_name(by_category ? p.categorie : p.status);
        GroupFigures& g = groups[name];
        g.name = name;
        ++g.aantal;
        g.waarde += p.verzekeringswaarde.toDouble();
    }
    std::vector<GroupFigures> ordered;
    for (const auto& [name, g] : groups)
        ordered.push_back(g);
    // Lowers the ASCII letters. toLatin1() would turn a character outside Latin-1 into a question
    // mark, but the names in mixed_fixture() are plain ASCII; a name beyond that would need
    // another way of folding.
    const auto folded = [](const QString& t) { return t.toLatin1().toLower(); };
    // Categories go by insured value and statuses by number of pieces. The last comparison, by the
    // exact name, settles "Huizen" against "huizen" when all else is equal, so the order is
    // complete and the expected list can't differ between runs.
    std::sort(ordered.begin(), ordered.end(), [&](const GroupFigures& a, const GroupFigures& b) {
        const double ma = by_category ? a.waarde : double(a.aantal);
        const double mb = by_category ? b.waarde : double(b.aantal);
        if (ma != mb)
            return ma > mb;
        if (folded(a.name) != folded(b.name))
            return folded(a.name) < folded(b.name);
        return a.name < b.name;
    });
    std::vector<GroupFigures> result;
    GroupFigures rest{"Overig", 0, 0.0};
    bool any = false;
    for (const GroupFigures& g : ordered) {
        // A group called Overig doesn't take one of the ten places, however large it is. With
        // Overig first and ten others after it, all ten others keep their own bar and the rest
        // holds just that one group.
        if (result.size() < 10 && g.name != "Overig") {
            result.push_back(g);
        } else {
            rest.aantal += g.aantal;
            rest.waarde += g.waarde;
            any = true;
        }
    }
    // The rest comes last whatever its size, and is left out when no group fell into it, so ten
    // groups give ten bars and not an empty eleventh.
    if (any)
        result.push_back(rest);
    return result;
}

// The year of a date typed day-month-year or year-month-day, with the same
// one of "-", "/", "." between.
std::optional<int> expected_year(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    // trimmed() takes away every kind of white space, the non-breaking space included, so
    // "14-12-2018" followed by one is still read as a date in 2018. That differs from the group
    // names, where just the space character goes.
    const QString text = v.toString().trimmed();
    for (const char* sep : {"-", "/", "."}) {
        // The same separator is filled in twice, so "05-03/2019" fits no format. "yyyy" wants four
        // digits, which rules out "05-03-19".
        for (const QString& format : {QStringLiteral("d%1M%1yyyy"), QStringLiteral("yyyy%1M%1d")}) {
            const QDate date = QDate::fromString(text, format.arg(QLatin1String(sep)));
            // A day the month doesn't have, as in 31-02-2019, gives an invalid date; the other
            // formats are then tried and the piece ends up without a year.
            if (date.isValid())
                return date.year();
        }
    }
    return std::nullopt;
}

PurchaseYears expected_years(const std::vector<FixturePiece>& pieces)
{
    // The map keeps the years in rising order, and a year without pieces gets no entry, so the
    // expected bars have no empty years between them.
    std::map<int, YearFigures> years;
    PurchaseYears result;
    for (const FixturePiece& p : pieces) {
        if (const std::optional<int> year = expected_year(p.aankoopdatum)) {
            YearFigures& y = years[*year];
            y.year = *year;
            ++y.aantal;
            y.aankoopwaarde += p.aankoopprijs.toDouble();
        } else {
            // A piece whose date isn't read still counts: its purchase price goes to the unknown
            // figures. Every piece thus lands either in one year or here.
            ++result.onbekend_aantal;
            result.onbekend_waarde += p.aankoopprijs.toDouble();
        }
    }
    for (const auto& [year, y] : years)
        result.years.push_back(y);
    return result;
}

// A fixture with every kind of group name and purchase date, from a seed.
std::vector<FixturePiece> mixed_fixture(int n)
{
    // After trimming, 15 different groups are left of these, more than the ten that get a bar, so
    // a large fixture also fills the rest. "Huizen" stands twice to come up more often. The last
    // name is 205 characters long and must come through whole.
    const QVariantList categories = {"Huizen", "Huizen", "  Huizen ", "huizen", "Figuren", "", null_text, "Onbekend",
                                     "Overig", "Kerken", "Molens", "Treinen", "Bomen", "Winkels", "Verlichting",
                                     "Bruggen", "Accessoires", "\tKerken",
                                     QString("Kerstdorp ").repeated(20) + "einde"};
    // These make six groups at most, so the status chart shows every group by itself, while the
    // category chart of the same pieces has a rest.
    const QVariantList statuses = {"In collectie", "In collectie", "In opslag", "Te koop", "Verkocht", "", null_text,
                                   " Verkocht", "verkocht"};
    // The first seven and the two at the end are readable dates, with each separator and both
    // orders. Between them are an impossible day, a year alone, words, an empty text, NULL, mixed
    // separators and a two-digit year, all of which count as unknown.
    const QVariantList dates = {"05-03-2019", "5-3-2019", "05/03/2020", "05.03.2021", "2019-03-05", "2022/3/5",
                                " 14-12-2018 ", QString::fromUtf8("14-12-2018\u00A0"), "31-02-2019", "2019",
                                "maart 2019", "", null_text, "05-03/2019", "05-03-19", "1-1-1990", "2025-12-31"};
    // Quarters up to 10^12: every sum is exact in any order.
    const QVariantList amounts = {0.0, 10.5, 99.75, 1250.0, null_value, 1e12, 0.25, 300.0, 7.0, -2.5};
    // The seed is fixed and the pieces are drawn one after another, so the fixture of 7 is the
    // first 7 pieces of the fixture of 400. A failure in the small one is thus easier to follow
    // and concerns the same data.
    std::mt19937 rng(1234);
    const auto pick = [&rng](const QVariantList& list) {
        return list[std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(rng)];
    };
    std::vector<FixturePiece> pieces;
    for (int i = 0; i < n; ++i)
        pieces.push_back({pick(categories), pick(statuses), pick(dates), pick(amounts), pick(amounts)});
    return pieces;
}

}  // namespace

// Lets a Write be a column of a data table and be fetched again. The macro has to stand outside
// every namespace, which is why it isn't next to the struct.
Q_DECLARE_METATYPE(Write)

class TestStatistics : public QObject {
    Q_OBJECT

private:
    // Holds the database files of all tests and goes away with the test object. It is declared
    // before db_, so a database that is still open is closed before its folder is removed.
    QTemporaryDir dir_;
    // Handed to every database. init() doesn't set it back, so a time set by one test lasts into
    // the next, and a test whose result depends on the day sets the clock itself.
    test::FixedClock clock_;
    std::unique_ptr<Database> db_;
    int counter_ = 0;
    // Valid between init() and cleanup(). The data functions run outside that time, so they may
    // not call it.
    Database& db() { return *db_; }

private Q_SLOTS:
    // init() runs before every row of every test. The counter gives each its own file, s1.db,
    // s2.db and so on, so no row sees the pieces of another.
    void init() { db_ = std::make_unique<Database>(dir_.filePath(QString("s%1.db").arg(++counter_)), clock_); }
    void cleanup() { db_.reset(); }

    // The sums must be 0 and not NULL or an error when there is nothing to add, and the questions
    // for a single piece or repair must come back empty.
    void empty_database()
    {
        QCOMPARE(db().count_items(), 0);
        QCOMPARE(db().count_repairs(), 0);
        QCOMPARE(db().total_purchase_value(), 0.0);
        QCOMPARE(db().total_insurance_value(), 0.0);
        QCOMPARE(db().collection_totals().sales, 0.0);
        QCOMPARE(db().collection_totals().profit, 0.0);
        QVERIFY(db().recent_items().empty());
        QVERIFY(!db().top_insurance_item());
        QVERIFY(!db().newest_item());
        QVERIFY(!db().latest_repair());
        QVERIFY(db().category_counts().empty());
    }

    // B has no amounts, yet it counts as a piece. The sums are those of A and C: 10.25 + 5 = 15.25
    // and 100 + 0.5 = 100.5.
    void totals_leave_out_null()
    {
        piece(db(), "A", {{"aankoopprijs", 10.25}, {"verzekeringswaarde", 100.0}});
        piece(db(), "B", {{"aankoopprijs", null_value}, {"verzekeringswaarde", null_value}});
        piece(db(), "C", {{"aankoopprijs", 5.0}, {"verzekeringswaarde", 0.5}});
        QCOMPARE(db().count_items(), 3);
        QCOMPARE(db().total_purchase_value(), 15.25);
        QCOMPARE(db().total_insurance_value(), 100.5);
    }

    // One column with exactly 'Verkocht' is enough, whatever the other holds, NULL included.
    // Another letter case or a blank beside the word is not sold, unlike the group names of the
    // charts, where outer spaces are taken off first.
    void sold_rules_data()
    {
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<QVariant>("verkoopstatus");
        QTest::addColumn<bool>("sold");
        QTest::newRow("status Verkocht, sale status not") << QVariant("Verkocht") << QVariant("Niet verkocht") << true;
        QTest::newRow("sale status Verkocht") << QVariant("In collectie") << QVariant("Verkocht") << true;
        QTest::newRow("sale status Verkocht, status NULL") << QVariant(QString()) << QVariant("Verkocht") << true;
        QTest::newRow("status Verkocht, sale status NULL") << QVariant("Verkocht") << QVariant(QString()) << true;
        QTest::newRow("lower case is not sold") << QVariant("In collectie") << QVariant("verkocht") << false;
        QTest::newRow("upper case is not sold") << QVariant("VERKOCHT") << QVariant("Te koop") << false;
        QTest::newRow("blank around is not sold") << QVariant(" Verkocht") << QVariant("Verkocht ") << false;
        QTest::newRow("both NULL") << QVariant(QString()) << QVariant(QString()) << false;
    }
    void sold_rules()
    {
        QFETCH(QVariant, status);
        QFETCH(QVariant, verkoopstatus);
        QFETCH(bool, sold);
        // The stored winst of 999 is a decoy: the profit has to be worked out from the prices, 25
        // - 10 = 15.
        piece(db(), "Stuk", {{"status", status}, {"verkoopstatus", verkoopstatus}, {"aankoopprijs", 10.0},
                             {"verkoopprijs", 25.0}, {"winst", 999.0}});
        // An unsold piece that does have a sale price. Its 7 must stay out of the sales in every
        // row, so each row also shows that a price alone doesn't make a sale.
        piece(db(), "Niet verkocht", {{"aankoopprijs", 1.0}, {"verkoopprijs", 7.0}});
        // The totals kept by triggers, and those summed where they can't be kept.
        QCOMPARE(db().collection_totals().sales, sold ? 25.0 : 0.0);
        QCOMPARE(db().collection_totals().profit, sold ? 15.0 : 0.0);
        without_kept_totals(db());
        QCOMPARE(db().collection_totals().sales, sold ? 25.0 : 0.0);
        QCOMPARE(db().collection_totals().profit, sold ? 15.0 : 0.0);
    }

    void sales_and_profit()
    {
        // One piece is sold by its sale status and the other by its status. The sales are 15 + 18
        // = 33, and the profit is 5 - 2 = 3, so a loss lowers the profit.
        piece(db(), "A", {{"verkoopstatus", "Verkocht"}, {"aankoopprijs", 10.0}, {"verkoopprijs", 15.0}});
        piece(db(), "B", {{"status", "Verkocht"}, {"aankoopprijs", 20.0}, {"verkoopprijs", 18.0}});
        QCOMPARE(db().collection_totals().sales, 33.0);
        QCOMPARE(db().collection_totals().profit, 3.0);
        // A sold piece without a purchase price adds its sale but no profit.
        piece(db(), "C", {{"status", "Verkocht"}, {"aankoopprijs", null_value}, {"verkoopprijs", 50.0}});
        QCOMPARE(db().collection_totals().sales, 83.0);
        QCOMPARE(db().collection_totals().profit, 3.0);
        without_kept_totals(db());
        QCOMPARE(db().collection_totals().sales, 83.0);
        QCOMPARE(db().collection_totals().profit, 3.0);
    }

    // The names are expected in the order of the dashboard: largest group first, ties by name
    // without regard to letter case, and no more than six groups.
    void category_counts_data()
    {
        QTest::addColumn<QVariantList>("categories");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<qint64>>("counts");
        QTest::newRow("trimmed names and Onbekend")
            << QVariantList{"Huizen", "Huizen", "Huizen", "  Huizen ", "", "", QVariant(QString())}
            << QStringList{"Huizen", "Onbekend"} << QList<qint64>{4, 3};
        QTest::newRow("letter case makes two groups; typed Onbekend joins")
            << QVariantList{"huizen", "Huizen", "Onbekend", "   ", "Huizen"}
            << QStringList{"Huizen", "Onbekend", "huizen"} << QList<qint64>{2, 2, 1};
        QTest::newRow("only space characters are trimmed")
            << QVariantList{"\tKerken", "Kerken"} << QStringList{"\tKerken", "Kerken"} << QList<qint64>{1, 1};
        // Every group has one piece, so the names alone decide. In alphabetical order Molens and
        // Treinen come seventh and eighth and fall off; an order by character code would have put
        // the lower-case names last.
        QTest::newRow("eight categories give the first six ignoring case")
            << QVariantList{"Treinen", "beelden", "Molens", "Dieren", "accessoires", "kerken", "Figuren", "Huizen"}
            << QStringList{"accessoires", "beelden", "Dieren", "Figuren", "Huizen", "kerken"}
            << QList<qint64>{1, 1, 1, 1, 1, 1};
        // "B" has two pieces and "b" one, so they stand apart, with "a" between them: first by
        // number, then by name.
        QTest::newRow("larger groups first")
            << QVariantList{"b", "B", "a", "c", "c", "c", "B"} << QStringList{"c", "B", "a", "b"}
            << QList<qint64>{3, 2, 1, 1};
    }
    void category_counts()
    {
        QFETCH(QVariantList, categories);
        QFETCH(QStringList, names);
        QFETCH(QList<qint64>, counts);
        for (const QVariant& c : categories)
            piece(db(), "Stuk", {{"categorie", c}});
        QStringList got_names;
        QList<qint64> got_counts;
        for (const CategoryCount& c : db().category_counts()) {
            got_names << c.categorie;
            got_counts << c.aantal;
        }
        QCOMPARE(got_names, names);
        QCOMPARE(got_counts, counts);
    }

    // The winner is a position in the two lists, which run side by side. The insured value decides
    // and the purchase price comes in when insured values are equal; in both, NULL ranks below
    // every number in these rows, 0 among them.
    void top_insurance_item_data()
    {
        QTest::addColumn<QVariantList>("insured");
        QTest::addColumn<QVariantList>("purchase");
        QTest::addColumn<int>("winner");
        QTest::newRow("highest insured value") << QVariantList{100.0, 300.0, 200.0} << QVariantList{900.0, 1.0, 5.0} << 1;
        QTest::newRow("all insured 0: highest purchase") << QVariantList{0.0, 0.0, 0.0} << QVariantList{5.0, 1250.0, 7.0} << 1;
        QTest::newRow("NULL insured ranks below 0")
            << QVariantList{null_value, 0.0} << QVariantList{5000.0, 1.0} << 1;
        QTest::newRow("NULL purchase ranks below a number")
            << QVariantList{50.0, 50.0} << QVariantList{null_value, 0.0} << 1;
        // Guards against NULL being treated as 0 or a sign being dropped: -5 loses from 0,
        // although its purchase price is higher.
        QTest::newRow("negative below zero") << QVariantList{-5.0, 0.0} << QVariantList{10.0, 0.0} << 1;
    }
    void top_insurance_item()
    {
        QFETCH(QVariantList, insured);
        QFETCH(QVariantList, purchase);
        QFETCH(int, winner);
        QList<qint64> ids;
        for (int i = 0; i < insured.size(); ++i)
            ids << piece(db(), QString("Stuk %1").arg(i), {{"verzekeringswaarde", insured[i]}, {"aankoopprijs", purchase[i]}});
        QCOMPARE(db().top_insurance_item()->value("id").toLongLong(), ids[winner]);
    }

    void recent_and_newest_by_id()
    {
        QList<qint64> ids;
        // Eleven pieces, so that both the standard eight and the ten asked for leave something
        // out.
        for (int i = 0; i < 11; ++i)
            ids << piece(db(), QString("Stuk %1").arg(i));
        const Rows eight = db().recent_items();
        QCOMPARE(eight.size(), size_t(8));
        const Rows ten = db().recent_items(10);
        QCOMPARE(ten.size(), size_t(10));
        // Newest first: position 0 holds ids[10] and position 9 holds ids[1]. The first piece,
        // ids[0], is the one left out.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(ten[size_t(i)].value("id").toLongLong(), ids[10 - i]);
        // The rows carry all columns of a piece. A column added to the result changes this number,
        // which then has to be raised here too.
        QCOMPARE(ten[0].column_names().size(), 32);
        QCOMPARE(db().newest_item()->value("id").toLongLong(), ids[10]);
        // With the newest piece gone, the one before it must take its place at once.
        db().delete_item(ids[10]);
        QCOMPARE(db().newest_item()->value("id").toLongLong(), ids[9]);
    }

    // The index of the latest repair keys each date by an SQL expression: it
    // must key every date that read_repair_date reads, as the same day.
    void repair_date_key_reads_what_read_repair_date_reads_data()
    {
        QTest::addColumn<QString>("datum");
        // Dates in both orders and with each separator, then the edges: leap days, days and months
        // of 0, the year 0, months too short for the day, too few or too many digits, signs in odd
        // places and digits that aren't ASCII. Which of them are dates isn't written down, as
        // read_repair_date() itself decides that.
        const char* const texts[] = {
            "15-03-2026", "5-3-2026", "05-3-2026", "5-03-2026", "2026-03-15", "2026-3-5", "2026/03/05", "2026.3.05",
            "15/03/2026", "15.03.2026", "29-02-2024", "29-02-2023", "31-04-2026", "30-04-2026", "00-01-2026",
            "01-00-2026", "01-13-2026", "01-01-0000", "01-01-0001", "2026-02-30", "0000-01-01", "15-03-26",
            "15-03-02026", "115-03-2026", "15-03/2026", "2026-03.15", "15--2026", "-15-03-2026", "15-03-2026-",
            "15 03 2026", "1a-03-2026", "２０２６-03-15", "", " ", "gisteren", "15-03-2026 10:00", "31-12-9999"};
        // The text doubles as the name of its row; the empty one gets a name that can be seen in
        // the output.
        for (const char* text : texts)
            QTest::newRow(text[0] ? text : "(empty)") << QString::fromUtf8(text);
        QTest::newRow("spaces and a tab around") << QStringLiteral(" \t15-03-2026  ");
        QTest::newRow("non-breaking and ideographic spaces") << QString::fromUtf8("\u00A015-03-2026\u3000");
        QTest::newRow("a line break at the end") << QStringLiteral("15-03-2026\n");
        QTest::newRow("a space inside after trimming") << QStringLiteral(" 15-03- 2026 ");
    }
    void repair_date_key_reads_what_read_repair_date_reads()
    {
        QFETCH(QString, datum);
        QSqlQuery q(db().conn());
        // The subquery gives the bound text the column name the expression expects, so the key can
        // be worked out for any text without storing a repair.
        QVERIFY(q.prepare(QStringLiteral("SELECT %1 FROM (SELECT ? AS datum)").arg(repair_date_key_sql("datum"))));
        q.addBindValue(datum);
        QVERIFY(q.exec() && q.next());
        // A text that is read must have a key, and the same day as its key, written year-month-day
        // so that text order is date order. The other way round is left free: a key for a text
        // that isn't read as a date doesn't fail the test.
        const std::optional<QDate> read = read_repair_date(datum);
        if (read)
            QCOMPARE(q.value(0).toString(), read->toString(QStringLiteral("yyyy-MM-dd")));
        // A text without a key is one that read_repair_date doesn't read.
        if (q.value(0).isNull())
            QVERIFY(!read);
    }

    // Readable dates come before every other text, and newer days first. Compared as text,
    // "28-12-2025" would beat "15-03-2026", and "gisteren" would beat them all; these rows tell
    // the two orders apart.
    void latest_repair_is_the_newest_by_date_data()
    {
        QTest::addColumn<QVariantList>("dates");  // stored in this order
        QTest::addColumn<int>("newest");          // position in dates
        QTest::newRow("the one stored last has the oldest date") << QVariantList{"15-03-2026", "01-01-2001"} << 0;
        QTest::newRow("day-month-year compared as a calendar date")
            << QVariantList{"05-01-2026", "28-12-2025", "15-03-2026"} << 2;
        QTest::newRow("year first and other separators") << QVariantList{"2026/01/05", "28.12.2025"} << 0;
        QTest::newRow("a readable date before any other text") << QVariantList{"gisteren", "01-01-1990"} << 1;
        // Without any readable date "b" wins, as the highest text; the empty text comes after it
        // and NULL after that.
        QTest::newRow("no readable date: text order, NULL last") << QVariantList{"", QVariant(), "b"} << 2;
        QTest::newRow("white space around a date, a non-breaking space too")
            << QVariantList{QString::fromUtf8(" 05-01-2026\u00A0"), "01-01-2026"} << 0;
        QTest::newRow("equal dates: the one stored later") << QVariantList{"01-02-2025", "1-2-2025"} << 1;
        // Two impossible days in 2027 look later than 01-01-2026. Since neither exists, they rank
        // with the other texts and the real date wins.
        QTest::newRow("a later day that the month doesn't have is no date")
            << QVariantList{"31-02-2027", "2027-04-31", "01-01-2026", "gisteren"} << 2;
    }

    void latest_repair_is_the_newest_by_date()
    {
        QFETCH(QVariantList, dates);
        QFETCH(int, newest);
        const qint64 item = piece(db(), "Huis");
        QList<qint64> ids;
        for (const QVariant& datum : dates)
            ids << db().add_repair(RepairData{{"item_id", item}, {"datum", datum}, {"probleem", ""},
                                              {"oplossing", ""}, {"kosten", 0.0}, {"foto_voor", ""},
                                              {"foto_na", ""}, {"uitvoerder", ""}, {"notities", ""}});
        // A newer date on a repair whose piece is gone does not count.
        add_repair(db(), item + 99, "31-12-2099");
        // The row also carries the name of the piece the repair belongs to, which is checked along
        // with the id.
        const OptionalRow latest = db().latest_repair();
        QVERIFY(latest);
        QCOMPARE(latest->value("id").toLongLong(), ids[newest]);
        QCOMPARE(latest->value("itemnaam").toString(), QString("Huis"));
        // The same repair the repairs list and the insurance report put first.
        QCOMPARE(db().get_repairs().front().value("id").toLongLong(), ids[newest]);
    }

    void totals_of_the_dashboard_equal_the_summed_totals()
    {
        // A is sold by its status and C by its sale status, and B has no amounts. By hand:
        // purchase 15.25, insurance 100.5, sales 32, and profit 19.75 - 3 = 16.75.
        piece(db(), "A", {{"aankoopprijs", 10.25}, {"verzekeringswaarde", 100.0}, {"status", "Verkocht"},
                          {"verkoopprijs", 30.0}});
        piece(db(), "B", {{"aankoopprijs", null_value}, {"verzekeringswaarde", null_value}});
        piece(db(), "C", {{"aankoopprijs", 5.0}, {"verzekeringswaarde", 0.5}, {"verkoopstatus", "Verkocht"},
                          {"verkoopprijs", 2.0}});
        compare_totals(db().collection_totals(), summed_totals(db()));
        QCOMPARE(db().total_purchase_value(), summed_totals(db()).purchase);
        QCOMPARE(db().total_insurance_value(), summed_totals(db()).insurance);
        // The same comparison once more where nothing is kept, so both ways of getting the totals
        // are held against the same sums.
        without_kept_totals(db());
        compare_totals(db().collection_totals(), summed_totals(db()));
    }

    // Each row is one way in which pieces change: through the program's own methods, by plain SQL
    // as another program would, or while the triggers weren't there. The rows with true at the end
    // need a new start to put the totals right.
    void kept_totals_follow_every_write_data()
    {
        QTest::addColumn<Write>("write");
        QTest::newRow("a piece added") << Write{[](Database& db, const Pieces&) {
            piece(db, "D", {{"aankoopprijs", 1.5}, {"verkoopstatus", "Verkocht"}, {"verkoopprijs", 4.0}});
        }};
        QTest::newRow("amounts changed by the form") << Write{[](Database& db, const Pieces& p) {
            ItemData data = test::minimal_item("A");
            data.insert("aankoopprijs", 20.0);
            data.insert("verzekeringswaarde", 250.0);
            db.update_item(p[0], data);
        }};
        QTest::newRow("an amount changed by another program") << Write{[](Database& db, const Pieces&) {
            exec_or_die(db, "UPDATE items SET verzekeringswaarde = 9.75 WHERE naam = 'C'");
        }};
        QTest::newRow("a piece sold by its status") << Write{[](Database& db, const Pieces&) {
            exec_or_die(db, "UPDATE items SET verkoopstatus = 'Verkocht' WHERE naam = 'C'");
        }};
        // Nothing about the amounts changes here, just the id. As the totals are kept in buckets
        // by id, the piece has to leave the one and enter the other.
        QTest::newRow("a piece moved to another id") << Write{[](Database& db, const Pieces& p) {
            exec_or_die(db, QStringLiteral("UPDATE items SET id = 900 WHERE id = %1").arg(p[1]));
        }};
        QTest::newRow("pieces deleted") << Write{[](Database& db, const Pieces& p) { db.delete_items({p[1], p[2]}); }};
        QTest::newRow("a bulk edit that sells") << Write{[](Database& db, const Pieces& p) {
            BulkEdit edit;
            edit.set(QStringLiteral("status"), QStringLiteral("Verkocht"));
            db.update_items({p[0], p[2]}, edit);
        }};
        // The amounts go out of the totals and have to come back in full. Deleting A and C leaves
        // B in between, so the undone pieces return beside one that stayed.
        QTest::newRow("a delete undone") << Write{[](Database& db, const Pieces& p) {
            db.delete_items({p[0], p[2]});
            db.undo_delete();
        }};
        QTest::newRow("a file from before the kept totals") << Write{[](Database& db, const Pieces&) {
            exec_or_die(db, "DROP TABLE item_totals");
            for (const char* trigger : {"item_totals_insert", "item_totals_delete", "item_totals_update"})
                exec_or_die(db, QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger)));
            // Inserted after the triggers are gone, so nothing counts E when it is stored. The
            // start has to make the table again and sum all pieces, this one included.
            exec_or_die(db, "INSERT INTO items (naam, aankoopprijs) VALUES ('E', 3.25)");
        }, true};
        // The table and the triggers are all in place and just a figure is wrong, so the start has
        // to compare the figures themselves to notice.
        QTest::newRow("totals that were changed by hand") << Write{[](Database& db, const Pieces&) {
            exec_or_die(db, "UPDATE item_totals SET aankoop = 1000");
        }, true};
    }
    void kept_totals_follow_every_write()
    {
        QFETCH(Write, write);
        // The starting pieces differ in what they add: A has amounts and isn't sold, B is sold by
        // its status, and C has a sale price that counts only once a row sells it.
        const qint64 a = piece(db(), "A", {{"aankoopprijs", 10.25}, {"verzekeringswaarde", 100.0}});
        const qint64 b = piece(db(), "B", {{"aankoopprijs", 5.0}, {"status", "Verkocht"}, {"verkoopprijs", 7.5}});
        // Far enough on to stand in a bucket of its own.
        const qint64 c = piece(db(), "C", {{"id", 500}, {"verzekeringswaarde", 2.5}, {"verkoopprijs", 1.0}});
        write.apply(db(), {a, b, c});
        // Most rows are compared on the open database, as the triggers have to be right at once.
        // Opening it again there would hide a trigger that missed a change, because the start
        // recounts.
        if (write.reopen)
            db().reopen();
        // The kept totals are what summing the pieces gives.
        compare_totals(db().collection_totals(), summed_totals(db()));
        // The comparison above would also pass if the totals were summed from the pieces each
        // time. Rows in the kept table show that it is filled.
        QSqlQuery q(db().conn());
        QVERIFY(q.exec("SELECT COUNT(*) FROM item_totals"));
        QVERIFY(q.next());
        QVERIFY(q.value(0).toLongLong() > 0);
    }

    // The same kinds of writes as for the totals, now for the number of pieces in each category.
    // Here it matters that a piece leaves its old group and enters its new one, also when the two
    // names differ by case or blanks alone.
    void kept_category_counts_follow_every_write_data()
    {
        QTest::addColumn<Write>("write");
        QTest::newRow("a piece added") << Write{[](Database& db, const Pieces&) {
            piece(db, "E", {{"categorie", "Molens"}});
        }};
        QTest::newRow("a category changed by the form") << Write{[](Database& db, const Pieces& p) {
            ItemData data = test::minimal_item("A");
            data.insert("categorie", "Kerken");
            db.update_item(p[0], data);
        }};
        // "Kerken" becomes "huizen", which must open a group of its own and not join "Huizen".
        QTest::newRow("a category changed by another program") << Write{[](Database& db, const Pieces&) {
            exec_or_die(db, "UPDATE items SET categorie = 'huizen' WHERE naam = 'C'");
        }};
        // Two spaces are no name, so C moves to "Onbekend".
        QTest::newRow("a category emptied") << Write{[](Database& db, const Pieces&) {
            exec_or_die(db, "UPDATE items SET categorie = '  ' WHERE naam = 'C'");
        }};
        QTest::newRow("pieces deleted") << Write{[](Database& db, const Pieces& p) { db.delete_items({p[1], p[2]}); }};
        QTest::newRow("a bulk edit") << Write{[](Database& db, const Pieces& p) {
            BulkEdit edit;
            edit.set(QStringLiteral("categorie"), QStringLiteral("Molens"));
            db.update_items({p[0], p[2]}, edit);
        }};
        QTest::newRow("a delete undone") << Write{[](Database& db, const Pieces& p) {
            db.delete_items({p[0], p[2]});
            db.undo_delete();
        }};
        QTest::newRow("a file from before the kept counts") << Write{[](Database& db, const Pieces&) {
            exec_or_die(db, "DROP TABLE item_category_counts");
            for (const char* trigger :
                 {"item_category_counts_insert", "item_category_counts_delete", "item_category_counts_update"})
                exec_or_die(db, QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger)));
            // With the table and the triggers gone, this piece is counted nowhere until the file
            // is opened again.
            exec_or_die(db, "INSERT INTO items (naam, categorie) VALUES ('E', 'Molens')");
        }, true};
        QTest::newRow("counts that were changed by hand") << Write{[](Database& db, const Pieces&) {
            exec_or_die(db, "UPDATE item_category_counts SET aantal = 99");
        }, true};
    }
    void kept_category_counts_follow_every_write()
    {
        QFETCH(Write, write);
        const qint64 a = piece(db(), "A", {{"categorie", "Huizen"}});
        const qint64 b = piece(db(), "B", {{"categorie", " Huizen "}});
        const qint64 c = piece(db(), "C", {{"categorie", "Kerken"}});
        // D gets no category and isn't among the ids handed to a write, so a piece without a given
        // category is present in every row.
        piece(db(), "D");
        write.apply(db(), {a, b, c});
        if (write.reopen)
            db().reopen();
        // The kept table holds exactly what counting the pieces gives.
        const auto rows = [this](const QString& sql) {
            QSqlQuery read(db().conn());
            if (!read.exec(sql))
                qFatal("%s", qPrintable(sql));
            QStringList out;
            while (read.next())
                out << read.value(0).toString() + '=' + read.value(1).toString();
            return out;
        };
        // Counts the pieces afresh, with the rule for names written out: outer spaces go, and NULL
        // or nothing left becomes 'Onbekend'. TRIM with ' ' takes spaces alone, so a tab would
        // stay part of the name.
        const QStringList counted = rows(
            "SELECT CASE WHEN TRIM(COALESCE(categorie, ''), ' ') = '' THEN 'Onbekend' ELSE TRIM(categorie, ' ') END "
            "AS cat, COUNT(*) FROM items GROUP BY cat ORDER BY cat");
        QCOMPARE(rows("SELECT categorie, aantal FROM item_category_counts ORDER BY categorie"), counted);
        // category_counts() gives the largest groups first and stops at six, so its lines are
        // sorted by name before the comparison. No row makes more than six groups; one that did
        // would fail here without the counts being wrong.
        QStringList shown;
        for (const CategoryCount& count : db().category_counts())
            shown << count.categorie + '=' + QString::number(count.aantal);
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, counted);
    }

    // The chart figures as tables against the reckoning above, on a fixture
    // of every kind of name, status, date and amount.
    void chart_figures_match_an_independent_reckoning_data()
    {
        // From nothing at all, through one piece and a handful, to enough pieces to draw every
        // kind of name and to fill the rest behind the ten bars.
        QTest::addColumn<int>("pieces");
        QTest::newRow("no pieces") << 0;
        QTest::newRow("one piece") << 1;
        QTest::newRow("a few pieces") << 7;
        QTest::newRow("a mixed collection") << 400;
    }
    void chart_figures_match_an_independent_reckoning()
    {
        QFETCH(int, pieces);
        // The same list in memory is stored in the database and handed to the expected_ functions,
        // so both sides start from the same values and share no code for grouping or for reading
        // dates.
        const std::vector<FixturePiece> fixture = mixed_fixture(pieces);
        db().conn().transaction();  // one write to disk for the whole fixture
        for (const FixturePiece& p : fixture)
            insert(db(), {{"naam", "Stuk"}, {"categorie", p.categorie}, {"status", p.status},
                          {"aankoopdatum", p.aankoopdatum}, {"aankoopprijs", p.aankoopprijs},
                          {"verzekeringswaarde", p.verzekeringswaarde}});
        db().conn().commit();
        QCOMPARE(lines(db().collection_charts().categories), lines(expected_groups(fixture, true)));
        QCOMPARE(lines(db().collection_charts().statuses), lines(expected_groups(fixture, false)));
        QCOMPARE(lines(db().collection_charts().years), lines(expected_years(fixture)));
    }

    void the_rest_after_ten_is_overig_data()
    {
        QTest::addColumn<QStringList>("categories");  // one piece each, worth 100, 99, 98, ...
        QTest::addColumn<QStringList>("bars");
        const QStringList ten = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
        QTest::newRow("ten categories, no rest") << ten << ten;
        // The pieces are worth 100, 99 and so on down, so K has 90 and L has 89, which makes
        // 179.00 for two pieces in the rest.
        QTest::newRow("twelve: the last two summed")
            << ten + QStringList{"K", "L"} << ten + QStringList{"Overig | 2 | 179.00"};
        // Overig is worth 99 and B 98, yet Overig comes last: it is shown as the rest even though
        // there are only three groups.
        QTest::newRow("a category called Overig joins the rest")
            << QStringList{"A", "Overig", "B"} << QStringList{"A", "B", "Overig | 1 | 99.00"};
        // Overig stands first and is worth the most. It must not use up one of the ten places, so
        // J still has its own bar.
        QTest::newRow("eleven with Overig among them: ten of their own")
            << QStringList{"Overig"} + ten << ten + QStringList{"Overig | 1 | 100.00"};
    }
    void the_rest_after_ten_is_overig()
    {
        QFETCH(QStringList, categories);
        QFETCH(QStringList, bars);
        for (int i = 0; i < categories.size(); ++i)
            piece(db(), "Stuk", {{"categorie", categories[i]}, {"verzekeringswaarde", 100.0 - i}});
        // A line of the rest is kept whole, as its number and value are being tested. Of the
        // others just the first word is taken, which is the one-letter name.
        QStringList got;
        for (const QString& line : lines(db().collection_charts().categories))
            got << (line.startsWith("Overig") ? line : line.section(' ', 0, 0));
        QCOMPARE(got, bars);
    }

    // A year of 0 stands for a date that can't be read. The readable forms all mean 5 March 2019,
    // so day and month can't be swapped unseen between "05-03" and "03-05" without at least one
    // form being at hand to compare.
    void purchase_dates_in_every_form_data()
    {
        QTest::addColumn<QVariant>("datum");
        QTest::addColumn<int>("year");  // 0: Onbekend
        QTest::newRow("day-month-year with dashes") << QVariant("05-03-2019") << 2019;
        QTest::newRow("without leading zeros") << QVariant("5-3-2019") << 2019;
        QTest::newRow("with slashes") << QVariant("05/03/2019") << 2019;
        QTest::newRow("with points") << QVariant("05.03.2019") << 2019;
        QTest::newRow("year first") << QVariant("2019-03-05") << 2019;
        QTest::newRow("year first with slashes, one digit") << QVariant("2019/3/5") << 2019;
        QTest::newRow("blanks around") << QVariant("  05-03-2019 ") << 2019;
        QTest::newRow("a day the month doesn't have") << QVariant("31-02-2019") << 0;
        QTest::newRow("a year alone") << QVariant("2019") << 0;
        QTest::newRow("words") << QVariant("maart 2019") << 0;
        QTest::newRow("two separators that differ") << QVariant("05-03/2019") << 0;
        QTest::newRow("a two-digit year") << QVariant("05-03-19") << 0;
        QTest::newRow("empty") << QVariant("") << 0;
        QTest::newRow("NULL") << null_text << 0;
    }
    void purchase_dates_in_every_form()
    {
        QFETCH(QVariant, datum);
        QFETCH(int, year);
        piece(db(), "Stuk", {{"aankoopdatum", datum}, {"aankoopprijs", 12.5}});
        const PurchaseYears years = db().collection_charts().years;
        // Both halves are checked each time: a date that isn't read makes no bar at all and its
        // 12.5 goes to the unknown figures, while a date that is read leaves those at zero pieces.
        if (year == 0) {
            QVERIFY(years.years.empty());
            QCOMPARE(years.onbekend_aantal, qint64(1));
            QCOMPARE(years.onbekend_waarde, 12.5);
        } else {
            QCOMPARE(years.years.size(), size_t(1));
            QCOMPARE(years.years[0].year, year);
            QCOMPARE(years.years[0].aankoopwaarde, 12.5);
            QCOMPARE(years.onbekend_aantal, qint64(0));
        }
    }

    // The collection's insured value over time against a model of the same
    // events: each piece's value at each moment, summed over the pieces that
    // still exist.
    void the_timeline_follows_the_history()
    {
        struct Event {
            int day;
            QString piece;
            double value;  // < 0: the piece is deleted
        };
        // The days rise through the list, which the sum further down relies on. Kerk goes to 0
        // without being deleted, Herberg is deleted, and on days 1 and 9 two pieces change at the
        // same moment, which must give one point each.
        const std::vector<Event> events = {{1, "Molen", 100}, {1, "Kerk", 50},    {3, "Molen", 120},
                                           {4, "Herberg", 30}, {6, "Kerk", 0},     {8, "Herberg", -1},
                                           {9, "Molen", 90},   {9, "Kerk", 20.5}};
        std::map<QString, qint64> ids;
        std::map<QString, std::vector<std::pair<int, double>>> model;  // piece -> (day, value)
        for (const Event& e : events) {
            // The database takes the time of a change from this clock, so every event gets its day
            // in January, at noon.
            clock_.set(QDateTime(QDate(2025, 1, e.day), QTime(12, 0)));
            // A deleted piece leaves the model with all its earlier values. Day 4, on which only
            // Herberg changed, and day 8, on which it was deleted, therefore give no point.
            if (e.value < 0) {
                db().delete_item(ids[e.piece]);
                model.erase(e.piece);
                continue;
            }
            ItemData data;
            // The texts are all empty, the purchase date among them, so a piece counts from the
            // day it was entered and the days of the events are the days of the line.
            for (const char* key : {"artikelnummer", "categorie", "serie", "aankoopdatum", "conditie", "winkel",
                                    "opmerkingen", "hoofdfoto"})
                data.insert(key, QString());
            data.insert("naam", e.piece);
            data.insert("aankoopprijs", 0.0);
            data.insert("verzekeringswaarde", e.value);
            // The first event of a name adds the piece and later ones change it, which is why the
            // id is remembered.
            if (ids.count(e.piece))
                db().update_item(ids[e.piece], data);
            else
                ids[e.piece] = db().add_item(data);
            model[e.piece].push_back({e.day, e.value});
        }
        // The total on each day that a piece still here changed.
        std::map<int, double> totals;
        for (const auto& [name, changes] : model)
            for (const auto& change : changes)
                totals[change.first] = 0;
        for (auto& [day, total] : totals)
            for (const auto& [name, changes] : model) {
                double value = 0;
                // The changes of a piece are in order of day, so the last one not after this day
                // is the value it had then; before its first change it adds 0. Worked out, the
                // line is 150 on day 1, 170 on day 3, 120 on day 6 and 110.5 on day 9.
                for (const auto& [d, v] : changes)
                    if (d <= day)
                        value = v;
                total += value;
            }
        QStringList expected;
        // The day is filled up to two digits to match the dates of the timeline, and both sides
        // write the total in the same default number format.
        for (const auto& [day, total] : totals)
            expected << QStringLiteral("2025-01-%1 %2").arg(day, 2, 10, QChar('0')).arg(total);

        const ValueTimeline timeline = db().collection_charts().timeline;
        QStringList got;
        for (const ValuePoint& p : timeline.points)
            got << p.at.toString("yyyy-MM-dd") + ' ' + QString::number(p.total);
        QCOMPARE(got, expected);
        QCOMPARE(timeline.start, 0.0);
        // The line has to end at the value the dashboard shows now, here 110.5.
        QCOMPARE(timeline.points.back().total, db().total_insurance_value());
    }

    // An import stores every piece on one day; the line still shows how the
    // collection grew: each piece counts from its purchase date when that
    // reads as a date and lies before the day of the import, else from that
    // day, and a piece with neither from before the first day.
    void an_imported_collection_counts_from_the_purchase_dates()
    {
        struct Row {
            QVariant aankoopdatum;
            double value;
            // For pieces whose created_at can't be read either, which leaves the purchase date as
            // the one day they could have.
            bool created_unreadable = false;
        };
        // Readable dates before the import count from their purchase, 14/12/2025 being the day
        // just before. 31-02-2019, "ooit", NULL, "" and the later 20-12-2025 count from the import
        // day. Of the last two rows, which have no readable day of entry, one has no date at all
        // and the other counts from 1 June 2020.
        const std::vector<Row> rows = {
            {"05-03-2019", 100},  {"2019-03-05", 40},   {"1-1-1990", 7.5},   {"14/12/2025", 10},
            {"31-02-2019", 1000}, {"ooit", 200},        {null_text, 30},     {"", 3},
            {"20-12-2025", 60},   {"05-03-2019", 0.25}, {null_text, 5, true}, {"2020.06.01", 2, true},
        };
        const QDate import_day(2025, 12, 15);
        clock_.set(QDateTime(import_day, QTime(9, 30)));
        std::map<QDate, double> added;  // the model: day -> value that began to count then
        double before = 0;
        qint64 from_purchase = 0, from_entry = 0, undated = 0;
        db().run_in_transaction([&] {
            for (const Row& r : rows) {
                Item item = test::named_item(QStringLiteral("Stuk"));
                item.aankoopdatum = r.aankoopdatum.toString();
                item.verzekeringswaarde = r.value;
                const qint64 id = db().add_imported_item(item, QStringLiteral("[]"));
                // Overwritten after the import, because the import itself stores a proper time.
                if (r.created_unreadable)
                    QSqlQuery(db().conn()).exec(QStringLiteral("UPDATE items SET created_at = 'gisteren' WHERE id = %1").arg(id));
                const std::optional<int> year = expected_year(r.aankoopdatum);
                QDate bought;
                // Four formats are enough for the readable dates in the rows above; a row in
                // another form needs its format added. The year found before decides whether there
                // is a date at all, and the first format that fits is kept.
                for (const char* format : {"d-M-yyyy", "yyyy-M-d", "d/M/yyyy", "yyyy.M.d"})
                    if (year && !bought.isValid())
                        bought = QDate::fromString(r.aankoopdatum.toString().trimmed(), QLatin1String(format));
                // The comparison is strict: a piece bought on the import day itself counts as
                // entered then. Without a readable day of entry any purchase date will do, as
                // there is nothing to compare it with.
                if (bought.isValid() && (r.created_unreadable || bought < import_day)) {
                    added[bought] += r.value;
                    ++from_purchase;
                } else if (!r.created_unreadable) {
                    added[import_day] += r.value;
                    ++from_entry;
                } else {
                    before += r.value;
                    ++undated;
                }
            }
        });
        QStringList expected;
        // The line starts at the value of the undated piece, 5, and rises day by day: 12.5 in
        // 1990, 152.75 in 2019, 154.75 in 2020, 164.75 on 14 December and 1457.75 on the day of
        // the import.
        double running = before;
        for (const auto& [day, value] : added)
            expected << day.toString("yyyy-MM-dd") + ' ' + QString::number(running += value);

        const ValueTimeline timeline = db().collection_charts().timeline;
        QStringList got;
        for (const ValuePoint& p : timeline.points)
            got << p.at.toString("yyyy-MM-dd") + ' ' + QString::number(p.total);
        QCOMPARE(got, expected);
        QCOMPARE(timeline.start, before);
        QCOMPARE(timeline.from_purchase, from_purchase);
        QCOMPARE(timeline.from_entry, from_entry);
        QCOMPARE(timeline.undated, undated);
        // The three numbers in the sentence are the counts checked just above, 6, 5 and 1, the
        // last one with the singular "stuk".
        QCOMPARE(timeline_basis(timeline),
                 QString("Elk stuk telt vanaf zijn aankoopdatum (6 stukken), of vanaf de dag van invoeren waar de "
                         "aankoopdatum onbekend of later is (5 stukken). Zonder datum: 1 stuk, vanaf het begin."));
    }

    // Everything on one day is no line.
    void one_day_is_no_timeline()
    {
        // Neither piece has a purchase date, so both count from the clock's one day and there is
        // nothing to draw a line between. Herberg, bought in 2020, brings a second day and with it
        // two points.
        for (const char* name : {"Molen", "Kerk"})
            test::add_piece(db(), QString::fromLatin1(name), {{"verzekeringswaarde", 10.0}});
        QVERIFY(db().collection_charts().timeline.points.empty());
        test::add_piece(db(), QStringLiteral("Herberg"), {{"aankoopdatum", "01-02-2020"}, {"verzekeringswaarde", 5.0}});
        QCOMPARE(db().collection_charts().timeline.points.size(), size_t(2));
    }

    // The texts are made in the data function itself, from figures typed in by hand, so no
    // database is involved. The rows cover one piece against several ("stuk", "stukken") and
    // amounts with points between the thousands and a decimal comma.
    void descriptions_state_the_figures_data()
    {
        QTest::addColumn<QString>("described");
        QTest::addColumn<QString>("text");
        QTest::newRow("categories") << describe_categories({{"Huizen", 3, 1250.0}, {"Figuren", 1, 300.0}})
                                    << QString("Verzekeringswaarde per categorie: Huizen € 1.250,00; Figuren € 300,00");
        // The two numbers behind the list of years are the pieces without a readable date and what
        // they cost. They come last in the sentence, as Onbekend.
        QTest::newRow("years") << describe_years({{{2019, 1, 1000.0}, {2021, 2, 550.0}}, 1, 0.5})
                               << QString("Stukken en aankoopwaarde per aankoopjaar: 2019: 1 stuk, € 1.000,00; "
                                          "2021: 2 stukken, € 550,00; Onbekend: 1 stuk, € 0,50");
        QTest::newRow("statuses") << describe_statuses({{"In collectie", 3, 0.0}, {"Verkocht", 1, 0.0}})
                                  << QString("Collectie per status: In collectie 3 stukken; Verkocht 1 stuk");
        // The amount must be written out in full, with every group of three digits, and not in the
        // form with an exponent that large doubles often get.
        QTest::newRow("amounts of 10^16")
            << describe_categories({{"Huizen", 1, 1e16}})
            << QString("Verzekeringswaarde per categorie: Huizen € 10.000.000.000.000.000,00");
    }
    void descriptions_state_the_figures()
    {
        QFETCH(QString, described);
        QFETCH(QString, text);
        QCOMPARE(described, text);
    }

    void kept_figures_equal_a_pass_over_the_pieces_data()
    {
        QTest::addColumn<unsigned>("seed");
        // Each seed is a series of its own, and its number is in the row's name, so a failing
        // series can be run again by itself.
        for (unsigned seed = 1; seed <= 6; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("random pieces and changes, seed %1").arg(seed))) << seed;
    }
    void kept_figures_equal_a_pass_over_the_pieces()
    {
        QFETCH(unsigned, seed);
        std::mt19937 rng(seed);
        const QString path = dir_.filePath(QStringLiteral("kept-%1.db").arg(seed));
        // This test has its own file and its own db, which hides the member function of that name,
        // because it has to open the same path again further on.
        auto db = std::make_unique<Database>(path, clock_);
        // Compares the figures that are kept up to date with the same figures counted from the
        // pieces. db is captured by reference and the engine is asked for at each call, so the
        // check also works on the database that takes the first one's place.
        const auto same = [&db] {
            sqlite3* engine = engine_handle(db->conn());
            return lines(charts_from_kept(engine)) == lines(charts_from_pieces(engine));
        };
        db->run_in_transaction([&] {
            for (int i = 0; i < 40; ++i)
                random_piece(*db, rng);
        });
        QVERIFY(same());
        // Twelve rounds of ten changes, compared after each round. A failure thus lies in the last
        // ten changes, and a mistake that a later change would cover up has less chance to stay
        // hidden.
        for (int round = 0; round < 12; ++round) {
            // In one transaction, as the disk would otherwise sync every change.
            db->run_in_transaction([&] {
                for (int i = 0; i < 10; ++i)
                    random_change(*db, rng);
            });
            QVERIFY2(same(), qPrintable(lines(charts_from_kept(engine_handle(db->conn()))).join('\n')));
        }
        // collection_charts() is what the program itself calls, so it too is held against the pass
        // over the pieces.
        QCOMPARE(lines(db->collection_charts()), lines(charts_from_pieces(engine_handle(db->conn()))));
        // Counted afresh at the next start when the counts don't add up, under
        // the keys that the triggers use from then on.
        run(*db, "UPDATE item_statistics SET aantal = aantal + 1 WHERE kind = 'categorie'");
        // The new database is opened before the assignment closes the old one, so for a moment
        // both have the file open. No transaction may be running on the old one at that point.
        db = std::make_unique<Database>(path, clock_);
        QVERIFY(same());
        // After the recount it is up to the triggers again. If the start had counted under other
        // keys than they write to, the figures would drift apart during these changes.
        db->run_in_transaction([&] {
            for (int i = 0; i < 40; ++i)
                random_change(*db, rng);
        });
        QVERIFY(same());
    }

    void kept_figures_of_another_version_are_counted_afresh()
    {
        const QString path = dir_.filePath(QStringLiteral("versions.db"));
        auto db = std::make_unique<Database>(path, clock_);
        std::mt19937 rng(7);
        db->run_in_transaction([&] {
            for (int i = 0; i < 20; ++i)
                random_piece(*db, rng);
        });
        // A trigger of an earlier version, and one of this version changed.
        run(*db, "CREATE TRIGGER item_statistics_old AFTER UPDATE OF verzekeringswaarde ON items BEGIN "
                 "UPDATE item_statistics SET waarde = waarde + 1; END");
        // The trigger is replaced by one with the right name that does nothing. A start that
        // looked for names alone would take it as present, and changes of status would go
        // uncounted from then on.
        run(*db, "DROP TRIGGER item_statistics_status");
        run(*db, "CREATE TRIGGER item_statistics_status AFTER UPDATE OF status ON items BEGIN SELECT 1; END");
        db = std::make_unique<Database>(path, clock_);
        // Touches both columns the two triggers listen to. Had the old one stayed, it would add 1
        // to the kept values; had the empty one stayed, the number of pieces in each status would
        // be left as it was.
        run(*db, "UPDATE items SET verzekeringswaarde = 77, status = 'Te koop'");
        sqlite3* engine = engine_handle(db->conn());
        QCOMPARE(lines(charts_from_kept(engine)), lines(charts_from_pieces(engine)));
        QSqlQuery old(db->conn());
        // Equal figures alone don't show that the foreign trigger is gone, so the schema is asked
        // for it by name.
        QVERIFY(old.exec("SELECT COUNT(*) FROM sqlite_master WHERE name = 'item_statistics_old'") && old.next());
        QCOMPARE(old.value(0).toInt(), 0);
    }

    void a_long_timeline_is_told_by_its_landmarks()
    {
        ValueTimeline timeline;
        // Day n is worth 100 times n, except for a peak of 5000 on day 7. The highest point is
        // thus neither the first nor the last, and the last is 2000.
        for (int day = 1; day <= 20; ++day)
            timeline.points.push_back({QDateTime(QDate(2025, 3, day), QTime(9, 0)), day == 7 ? 5000.0 : 100.0 * day});
        // Index 2 is 3 March. Without this dip the lowest point would be the first one, and the
        // sentence couldn't show that the two are found separately.
        timeline.points[2].total = 1.0;
        QCOMPARE(describe_timeline(timeline),
                 QString("Verzekeringswaarde door de tijd: 20 wijzigingen; eerste 01-03-2025 € 100,00; "
                         "hoogste 07-03-2025 € 5.000,00; laagste 03-03-2025 € 1,00; laatste 20-03-2025 € 2.000,00"));
        // Two points are few enough to be named one by one, without the count and the landmarks.
        timeline.points.resize(2);
        QCOMPARE(describe_timeline(timeline),
                 QString("Verzekeringswaarde door de tijd: 01-03-2025 € 100,00; 02-03-2025 € 200,00"));
    }
};

// Nothing here needs a window, so this main makes a QCoreApplication and the test also runs where
// there is no display.
QTEST_GUILESS_MAIN(TestStatistics)
#include "test_statistics.moc"
