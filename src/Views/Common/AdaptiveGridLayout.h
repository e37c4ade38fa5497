#pragma once

#include <QLayout>
#include <QList>

namespace zoduze {

// A grid of as many equal columns as fit at `minimumColumnWidth` each, `spacing` apart both ways:
// (width + spacing) / (minimum + spacing), at least one. The columns share the width between them and the count
// follows every resize. Items fill their cell's width, and each row is as high as its tallest item at that
// width, which every item of the row takes. Hidden items take no cell. Its minimum is one column of the
// tallest item; the height a width needs is heightForWidth's.
class AdaptiveGridLayout final : public QLayout {
public:
    AdaptiveGridLayout(int minimumColumnWidth, int spacing, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    int columnCount(int width) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (only measuring unless `place`) and gives the height they take.
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> m_items;
    int m_minimumColumnWidth;
    int m_spacing;
};

}  // namespace zoduze
