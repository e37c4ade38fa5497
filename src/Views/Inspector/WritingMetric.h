#pragma once

#include <QWidget>

namespace zoduze {

// One writing-aid value under its eyebrow label, with a pencil after the value when it is a manual
// correction. Drawn as one piece and announced as one: "Syllables, 7, manually adjusted".
class WritingMetric final : public QWidget {
    Q_OBJECT
public:
    WritingMetric(const QString& label, const QString& value, bool isManual, QWidget* parent = nullptr);

    const QString& label() const { return m_label; }
    const QString& value() const { return m_value; }
    bool isManual() const { return m_isManual; }
    void setValue(const QString& value, bool isManual);

    // The label with each word capitalised, the value, and ", manually adjusted" for a manual value.
    static QString accessibleLabel(const QString& label, const QString& value, bool isManual);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;
    QFont valueFont() const;

    const QString m_label;
    QString m_value;
    bool m_isManual;
};

}  // namespace zoduze
