#pragma once

#include "DesignSystem/StudioMeasures.h"

#include <QAbstractButton>

namespace zoduze {

// One of the manuscript header's two transpose buttons: its symbol beside a short monospaced text on a light
// rounded plate that darkens to bronze while pressed and fades when disabled. The whole plate is its hit area.
class ManuscriptTransposeButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int height = 28;
    static constexpr int minimumWidth = 42;
    static constexpr qreal cornerRadius = StudioRadius::chip;

    // `symbol` names a StudioSymbols drawing; `description` is both the tooltip and the accessible name.
    ManuscriptTransposeButton(const QString& text, const QString& symbol, const QString& description,
                              QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The plate's fill and border as drawn now.
    QColor background() const;
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    QString m_symbol;
};

}  // namespace zoduze
