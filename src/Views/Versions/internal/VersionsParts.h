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

// The text sizes of the Versions page and its sheets, in logical pixels.
QFont bodyFont();
QFont captionFont();
QFont headlineFont();
// Captions whose figures must line up (revisions, counts, dates).
QFont figureFont(int pixelSize = 11, int weight = QFont::Normal);

// A plain-text label in `font` and `colour`; it wraps when `wraps`.
QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent, bool wraps = false);
// A label in the secondary ink (manuscript muted) of the caption or body size.
QLabel* secondaryLabel(const QString& text, const QFont& font, QWidget* parent, bool wraps = false);
// The symbol `name` drawn `size` square in `colour`.
QLabel* symbolLabel(const QString& name, int size, const QColor& colour, QWidget* parent);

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

// Names and sizes a sheet of the page and lays it on score black with the page's control styles.
void prepareSheet(QDialog* sheet, const QString& objectName, const QString& title, const QSize& size);
// A sheet's heading: `title` in the manuscript face over `sentence`, and `button` on the right, placed by
// `buttonAlignment`.
QHBoxLayout* sheetHeader(QDialog* sheet, const QString& title, const QString& sentence, QWidget* button,
                         Qt::Alignment buttonAlignment);

// A box filled and stroked along a continuous rounded rectangle, holding whatever layout it is given.
class RoundedBox final : public QWidget {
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
