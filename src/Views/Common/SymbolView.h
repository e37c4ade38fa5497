#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

namespace zoduze {

// A symbol from the design system's drawings in one colour, square, `size` pixels wide, sharp at every scale and
// fainter while disabled. It takes the mouse, so a tooltip shows over it; `makeSymbol` makes one that lets the
// mouse through to what lies under it.
class SymbolView final : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& symbol, int size, const QColor& colour, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QColor m_colour;
    QIcon m_icon;
};

}  // namespace zoduze
