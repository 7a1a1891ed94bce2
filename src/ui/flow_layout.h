#pragma once

#include <QLayout>
#include <QList>

namespace fvm {

// Lays its items out in rows, left to right, and starts a new row when the
// next item doesn't fit; its height follows its width.
//
// Uniform: every item gets the same width, at least the widest item's
// minimum, and the rows share the items evenly (six cards go 6, 3 + 3 or
// 2 + 2 + 2), filling the width. Natural: each item keeps its preferred width
// (less when it is alone on a row that is too narrow), and each row is
// aligned as the layout's alignment says (left, centred or right).
class FlowLayout : public QLayout {
public:
    enum class Mode { Natural, Uniform };

    explicit FlowLayout(QWidget* parent, Mode mode = Mode::Natural, int horizontal_spacing = 10,
                        int vertical_spacing = 10);
    ~FlowLayout() override;

    // How a Natural row stands within the width: Qt::AlignLeft (the default),
    // Qt::AlignHCenter or Qt::AlignRight.
    void set_row_alignment(Qt::Alignment alignment) { row_alignment_ = alignment; }
    // Uniform: the width is shared as if there were at least this many items,
    // so two items of a row of six take a third of it, not all.
    void set_minimum_cells(int cells) { minimum_cells_ = cells; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Placed {
        QLayoutItem* item;
        QRect rect;
    };
    // Places the visible items within rect (its height doesn't matter) and
    // returns where each goes; height gets the height they take.
    QList<Placed> arrange(const QRect& rect, int* height) const;
    QList<Placed> arrange_uniform(const QList<QLayoutItem*>& items, const QRect& area, int* height) const;
    QList<Placed> arrange_natural(const QList<QLayoutItem*>& items, const QRect& area, int* height) const;
    QList<QLayoutItem*> visible_items() const;
    int uniform_columns(const QList<QLayoutItem*>& items, int width) const;
    static int item_height(QLayoutItem* item, int width);

    Mode mode_;
    int horizontal_spacing_;
    int vertical_spacing_;
    Qt::Alignment row_alignment_ = Qt::AlignLeft;
    int minimum_cells_ = 0;
    QList<QLayoutItem*> items_;
};

}  // namespace fvm
