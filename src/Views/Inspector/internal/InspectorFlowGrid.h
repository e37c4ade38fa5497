#pragma once

#include <QLayout>
#include <QList>

namespace zoduze::InspectorStyle {

// Equal columns as many as fit: (width + spacing) / (minimum + spacing), at least one; each item fills its
// column's width and a row is as high as its tallest item.
class FlowGrid final : public QLayout {
public:
    FlowGrid(int minimumColumnWidth, int spacing, QWidget* parent = nullptr);
    ~FlowGrid() override;

    static int columnCount(int width, int minimumColumnWidth, int spacing);

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    const int m_minimum;
    const int m_gap;
};

}  // namespace zoduze::InspectorStyle
