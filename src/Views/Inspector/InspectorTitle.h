#pragma once

#include <QWidget>

class QLabel;

namespace zoduze {

// The head of an inspector section: its title in the eyebrow style over one explanation in quieter text.
class InspectorTitle final : public QWidget {
    Q_OBJECT
public:
    InspectorTitle(const QString& title, const QString& detail, QWidget* parent = nullptr);

    QString title() const;
    QString detail() const;

private:
    QLabel* m_title;
    QLabel* m_detail;
};

}  // namespace zoduze
