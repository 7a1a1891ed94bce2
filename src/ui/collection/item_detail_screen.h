#pragma once

#include <QWidget>

#include "core/store/figures/chart_data.h"
#include "core/store/row.h"

class QGridLayout;
class QVBoxLayout;

namespace fvm {

class ClickableLabel;
class FlonkerveldManagerApp;
struct Thumbnail;

// One piece on one screen: its photos, every field of its record, its repair
// history and the ways on (repair, edit, back to the collection).
class ItemDetailScreen : public QWidget {
    Q_OBJECT
public:
    ItemDetailScreen(FlonkerveldManagerApp& app, const Row& item, const Rows& repairs,
                     const ValueHistory& history = {});

    qint64 item_id() const { return item_id_; }

    // The label and value texts of the information rows, in order.
    struct InfoRow {
        QString label;
        QString value;
    };
    static QList<InfoRow> info_rows(const Row& item);
    // "{datum}  •  {probleem}  •  € {kosten}"
    static QString repair_line(const Row& repair);
    // "{time}  •  Verzekeringswaarde  •  € 100.00 → € 150.00", "-" for no value.
    static QString value_change_line(const ValueChange& change);

private:
    QWidget* build_photo_panel(const Row& item);
    void show_main_photo(ClickableLabel* photo, const QString& path, const Thumbnail& thumbnail);
    // "Extra foto's": a button with its thumbnail per photo.
    void add_gallery(QWidget* panel, QVBoxLayout* layout, const QStringList& photos);
    QWidget* build_info_panel(const Row& item, const Rows& repairs, const ValueHistory& values);
    // "Waardeverloop" from the given grid row on; returns the next free row.
    int add_value_history(QWidget* panel, QGridLayout* grid, int row, const ValueHistory& history);

    FlonkerveldManagerApp& app_;
    qint64 item_id_ = 0;
    // The piece's photos that exist, in slot order: what the viewer steps through.
    QStringList photos_;
    QString created_at_;
};

}  // namespace fvm
