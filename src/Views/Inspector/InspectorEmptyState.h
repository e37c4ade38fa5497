#pragma once

#include <QWidget>

class QLabel;

namespace zoduze {

// The centred card a section shows when it has nothing to work on: a bronze symbol, a title and an
// explanation whose every line is centred.
class InspectorEmptyState final : public QWidget {
    Q_OBJECT
public:
    InspectorEmptyState(const QString& symbol, const QString& title, const QString& detail, QWidget* parent = nullptr);

    QString symbol() const;
    QString title() const;
    QString detail() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbolName;
    QWidget* m_symbol;
    QLabel* m_title;
    QLabel* m_detail;
};

}  // namespace zoduze
