#pragma once

#include <QWidget>

class QLabel;

namespace zoduze {

// A one-row notice: a bronze symbol and a small text on a faint rounded panel as wide as its place. The text
// wraps and the notice grows to the height it needs; it is never cut off.
class InspectorNotice final : public QWidget {
    Q_OBJECT
public:
    InspectorNotice(const QString& symbol, const QString& text, QWidget* parent = nullptr);

    QString symbol() const;
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbolName;
    QWidget* m_symbol;
    QLabel* m_text;
};

}  // namespace zoduze
