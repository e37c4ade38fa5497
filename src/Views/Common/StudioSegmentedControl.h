#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QToolButton;

namespace zoduze {

// A row of checkable segments of which one is selected: each a title beside a symbol, with a tooltip and the
// title as its accessible name. A click only reports the choice; the owner decides and then sets the
// selection, so a choice it refuses leaves the previous segment selected. For the keyboard the row is one
// stop: the arrow keys (and Home and End) choose the neighbouring segment the same way, and the focus ring
// goes round the row. Assistive technology reads it as page tabs, the selected one selected.
class StudioSegmentedControl final : public QWidget {
    Q_OBJECT
public:
    explicit StudioSegmentedControl(QWidget* parent = nullptr);

    // Segment objects are named "<objectName>-<key>" when the control has a name.
    QToolButton* addSegment(const QString& key, const QString& title, const QString& symbol, const QString& toolTip);
    int count() const { return int(m_segments.size()); }
    QToolButton* segment(int index) const { return m_segments.value(index); }
    // -1 when nothing is selected.
    int currentIndex() const;
    void setCurrentIndex(int index);
    // Whether the segments show their titles beside their symbols; where the row is narrow they show their
    // symbols alone, each title staying its segment's accessible name.
    bool showsTitles() const { return m_showsTitles; }
    void setShowsTitles(bool shows);

signals:
    // A person chose the segment; the selection shown is the owner's to set.
    void segmentChosen(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshIcons();

    QButtonGroup* m_group;
    QList<QToolButton*> m_segments;
    QList<QString> m_symbols;
    int m_current = -1;
    bool m_showsTitles = true;
};

}  // namespace zoduze
