#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

namespace zoduze {

// What a song's card and an Idea's card share: the selected and hovered states, and how they answer the
// mouse and the keys. A click selects the card (`clicked`), a double click or Return opens it (`opened`), a
// secondary click, the Menu key or Shift+F10 asks for its menu (`menuRequested`, at the pointer or the card's centre).
// Each card draws itself and says where its card lies inside the row.
class LibraryCard : public QWidget {
    Q_OBJECT
public:
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);
    bool isHovered() const { return m_isHovered; }
    // The card inside the row.
    virtual QRect cardRect() const = 0;
    // The title in full, and as the card last drew it: cut short with an ellipsis where the card is too narrow
    // for it, and the whole title is then the card's tooltip (its accessible name says it in full anyway).
    virtual QString title() const = 0;
    const QString& shownTitle() const { return m_shownTitle; }

signals:
    void clicked();
    void opened();
    void menuRequested(const QPoint& globalPosition);

protected:
    using QWidget::QWidget;

    // After the selection changed and the card was asked to repaint.
    virtual void selectionChanged() {}
    // Takes note of the title as it was drawn.
    void setShownTitle(const QString& shown);

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_isSelected = false;
    bool m_isHovered = false;
    QString m_shownTitle;
};

}  // namespace zoduze
