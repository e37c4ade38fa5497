#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace zoduze {

// One row of the library sidebar: a symbol and a title, drawn by the row itself. A click, or Space or
// Return while it holds the keyboard focus, runs it (`clicked`). Its fill and outline show whether it is
// selected, focused or under the pointer; that outline is its focus mark, so no other ring is drawn.
// Assistive technology reads its title as the name and "Selected" as the value of the selected row.
class LibrarySidebarRow final : public QAbstractButton {
    Q_OBJECT
public:
    // What the row's state draws behind its label.
    struct Look {
        QColor fill;
        QColor outline;
        qreal outlineWidth;

        friend bool operator==(const Look&, const Look&) = default;
    };
    // The first state that holds wins: selected, then focused, then hovered; `increased` is the desktop's
    // increased contrast.
    static Look look(bool isSelected, bool isFocused, bool isHovered, bool increased);

    LibrarySidebarRow(QString title, QString systemImage, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    const QString& systemImage() const { return m_systemImage; }
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);
    bool isHovered() const { return m_isHovered; }
    // The look the row draws now.
    Look currentLook() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString m_title;
    QString m_systemImage;
    bool m_isSelected = false;
    bool m_isHovered = false;
};

}  // namespace zoduze
