#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "core/store/wishlist.h"

namespace fvm {

// The figures behind the statistics charts and the value history of a piece,
// as plain data. The queries are operations of Database; the texts here say
// the same figures in words, for screen readers and for the saved picture.

inline const QString CATEGORY_CHART_TITLE = QStringLiteral("Verzekeringswaarde per categorie");
inline const QString YEAR_CHART_TITLE = QStringLiteral("Stukken en aankoopwaarde per aankoopjaar");
inline const QString STATUS_CHART_TITLE = QStringLiteral("Collectie per status");
inline const QString TIMELINE_CHART_TITLE = QStringLiteral("Verzekeringswaarde door de tijd");
inline const QString SERIES_CHART_TITLE = QStringLiteral("Hoe compleet de grootste series zijn");

// The group that takes everything beyond the largest ones.
inline const QString REST_GROUP = QStringLiteral("Overig");
// At most this many groups have a bar or slice of their own.
inline constexpr int CHART_GROUPS = 10;

// The columns whose changes the value history records.
inline const QString INSURED_VALUE_FIELD = QStringLiteral("verzekeringswaarde");
inline const QString PURCHASE_PRICE_FIELD = QStringLiteral("aankoopprijs");

// One bar or slice: a category or status, its pieces and their summed value.
struct GroupFigures {
    QString name;
    qint64 aantal = 0;
    double waarde = 0.0;
};

struct YearFigures {
    int year = 0;
    qint64 aantal = 0;
    double aankoopwaarde = 0.0;
};

// Pieces per purchase year, oldest year first; the pieces whose purchase date
// can't be read as a calendar date are counted apart.
struct PurchaseYears {
    std::vector<YearFigures> years;
    qint64 onbekend_aantal = 0;
    double onbekend_waarde = 0.0;
};

// The collection's total insured value at the end of each day on which it
// changed (a piece began to count or a value changed).
struct ValuePoint {
    QDateTime at;
    double total = 0.0;
};
struct ValueTimeline {
    double start = 0.0;  // before the first day
    std::vector<ValuePoint> points;
    // How many pieces count from their purchase date, from the day they were
    // entered, and from before the first day (neither is known).
    qint64 from_purchase = 0;
    qint64 from_entry = 0;
    qint64 undated = 0;
};

struct CollectionCharts {
    std::vector<GroupFigures> categories;  // insured value per category
    std::vector<GroupFigures> statuses;    // pieces per status
    PurchaseYears years;
    ValueTimeline timeline;
    // The CHART_GROUPS series with the most pieces and wishes, largest first.
    std::vector<SeriesCompleteness> series;
};

// One recorded change of a piece's insured value or purchase price; a value
// that was NULL has none.
struct ValueChange {
    qint64 id = 0;
    qint64 item_id = 0;
    QString changed_at;  // local time as "yyyy-MM-dd HH:mm:ss"
    QString field;       // INSURED_VALUE_FIELD or PURCHASE_PRICE_FIELD
    std::optional<double> old_value;
    std::optional<double> new_value;
};
using ValueHistory = std::vector<ValueChange>;

// The largest groups first (by value for categories, by count for statuses);
// beyond CHART_GROUPS, and a group that is itself named REST_GROUP, the rest
// summed as one group REST_GROUP at the end.
std::vector<GroupFigures> fold_rest(std::vector<GroupFigures> ordered);

// "Verzekeringswaarde per categorie: Huizen € 1.250,00; Figuren € 300,00"
QString describe_categories(const std::vector<GroupFigures>& groups);
// "...: 2019: 3 stukken, € 120,00; ...; Onbekend: 1 stuk, € 10,00"
QString describe_years(const PurchaseYears& years);
// "Collectie per status: In collectie 12 stukken; Verkocht 1 stuk"
QString describe_statuses(const std::vector<GroupFigures>& groups);
// "Hoe compleet de grootste series zijn: Winterdorp 3 in bezit, 1 gezocht (75%); ..."
QString describe_series(const std::vector<SeriesCompleteness>& series);
// "75%": the share owned, rounded down, so a series is 100% only when it lacks nothing.
QString completeness_text(const SeriesCompleteness& series);
// "...: 15-12-2025 € 1.250,00; ..." (a long history by its first, highest,
// lowest and last points), then what it counts each piece from.
QString describe_timeline(const ValueTimeline& timeline);
// What the timeline counts each piece from, in words: "Elk stuk telt vanaf
// zijn aankoopdatum (12 stukken), anders vanaf de dag van invoeren (3 stukken)."
QString timeline_basis(const ValueTimeline& timeline);

// A record time read as a local date and time; invalid when it is none.
QDateTime read_record_time(const QString& text);

// The points of a piece's insured value, oldest first: the value it came in
// with at its created_at (the old value of its first change), then each
// changed value at its time; times that can't be read are left out. None
// without a recorded change.
std::vector<ValuePoint> insured_value_points(const ValueHistory& history, const QString& created_at);

}  // namespace fvm
