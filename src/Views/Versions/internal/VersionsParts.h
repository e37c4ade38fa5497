#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QDialog;
class QFrame;
class QHBoxLayout;
class QLabel;

namespace zoduze::VersionsParts {

// One line of text that ends in "…" where it is too long; `text()` keeps the whole text.
class ElidedLabel final : public QWidget {
public:
    ElidedLabel(const QFont& font, const QColor& colour, QWidget* parent);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_colour;
};

// Sizes a sheet of the page and gives it the page's control styles.
void prepareSheet(QDialog* sheet, const QSize& size);

// A box filled and stroked along a continuous rounded rectangle, holding whatever layout it is given.
class RoundedBox : public QWidget {
public:
    RoundedBox(QColor fill, QColor stroke, qreal radius, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    QColor m_stroke;
    qreal m_radius;
};

}  // namespace zoduze::VersionsParts
