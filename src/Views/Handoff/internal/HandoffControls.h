#pragma once

#include "Views/Common/internal/ModePage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QString>

#include <optional>

class QLabel;
class QGraphicsOpacityEffect;
class QScrollArea;
class QWidget;

namespace zoduze {

class StudioPanel;

namespace internal {

// A card that is a button: a symbol row, a title and a description on a studio panel, pressed anywhere on
// it. The keyboard focus ring goes round the panel, in the room the card leaves about it.
class HandoffCard : public QAbstractButton {
    Q_OBJECT
public:
    struct Content {
        QString symbol;
        QString title;
        QString description;
        // A symbol at the far end of the symbol row, in the secondary colour.
        std::optional<QString> trailingSymbol;
        int minimumHeight;
        // The symbol's size and the gap between the rows.
        int symbolSize;
        int spacing;
    };

    // The room about the panel where the focus ring is drawn.
    static constexpr int ringRoom = 3;

    HandoffCard(const Content& content, QWidget* parent = nullptr);

    QString title() const;
    QString description() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    StudioPanel* m_panel;
    QLabel* m_title;
    QLabel* m_description;
    QGraphicsOpacityEffect* m_pressed;
};

// The on-off switch of a setting, its words before the track; a click anywhere on it turns it.
class HandoffSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit HandoffSwitch(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A take's check box: the take's label over its intent badge, and its size at the far end. A click anywhere
// on the row turns it.
class TakeCheckBox final : public QCheckBox {
    Q_OBJECT
public:
    explicit TakeCheckBox(QWidget* parent = nullptr);

    void setTake(const QString& label, const std::optional<QString>& badge, bool keeper, const QString& size);

    QString label() const;
    QString badge() const;
    QString size() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool hitButton(const QPoint& position) const override;

private:
    QLabel* m_label;
    QLabel* m_badge;
    QLabel* m_size;
};

}  // namespace internal
}  // namespace zoduze
