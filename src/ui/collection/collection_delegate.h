#pragma once

#include <array>

#include <QCache>
#include <QFontMetrics>
#include <QHash>
#include <QPixmap>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace fvm {

class CollectionColumns;

// Draws the rows: the texts, the photos and the three buttons of the "Actie"
// column, and turns clicks on the buttons into actions, so 100,000 rows cost
// no widgets at all. Cells are drawn directly rather than through the style:
// a keystroke repaints the visible rows, and that should cost little. Where
// the list is short of room the buttons are drawn compact, as icons (their
// names are their tooltips).
class CollectionActionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CollectionActionDelegate(const QFont& cell_font, const QFont& button_font, QObject* parent = nullptr);

    // The button rectangles inside a cell, right-aligned: Details, Bewerk, Verwijder.
    static std::array<QRect, 3> button_rects(const QRect& cell, bool compact = false);
    std::array<QRect, 3> current_button_rects(const QRect& cell) const { return button_rects(cell, compact_); }
    static QString button_text(int button);
    static constexpr int RowHeight = 40;
    // The width of the "Actie" column: its three buttons (as icons when
    // compact); of the photo column: a thumbnail.
    static int actions_width(bool compact = false);
    static int photo_width();

    // The view's columns, so a cell knows which of the list's it is.
    void set_columns(const CollectionColumns* columns) { columns_ = columns; }
    // The list's column of an index of the view's model or of the list's own.
    int column_of(const QModelIndex& index) const;
    void set_compact(bool compact) { compact_ = compact; }
    bool compact() const { return compact_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The button that keyboard focus stands on in the current row's "Actie" cell.
    int focused_button = 0;
    bool show_focus = false;
    int focus_row = -1;

Q_SIGNALS:
    void button_clicked(int row, int button);
    void hover_changed();

private:
    void paint_text(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paint_buttons(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The three buttons as drawn for a hover and focus state, made once.
    const QPixmap& buttons_picture(qreal ratio, int hover, int focus) const;
    void paint_button(QPainter& p, const QRectF& r, int button, bool hovered, bool focused) const;
    const QStaticText* static_text(const QString& text) const;

    const CollectionColumns* columns_ = nullptr;
    bool compact_ = false;
    QFont cell_font_;
    QFontMetrics cell_metrics_;
    QFont button_font_;
    mutable QHash<QString, QPixmap> button_pictures_;
    mutable QCache<QString, QStaticText> laid_out_texts_;
    int pressed_row_ = -1;
    int pressed_button_ = -1;
    int hover_row_ = -1;
    int hover_button_ = -1;
};

}  // namespace fvm
