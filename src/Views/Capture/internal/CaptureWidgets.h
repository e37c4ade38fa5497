#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

class QFrame;
class QPushButton;

// The small pieces the capture sheets are built of: their text sizes, labels in palette colours, symbols,
// hairline dividers, the two button looks and filled rounded boxes.
namespace zoduze::internal::CaptureWidgets {

// Text sizes in pixels.
inline constexpr int captionSize = 11;
inline constexpr int caption2Size = 10;
inline constexpr int calloutSize = 12;
inline constexpr int headlineSize = 13;
inline constexpr int symbolSize = 20;

void setTextColor(QWidget* widget, const QColor& color);
// The application's font at `size` pixels and `weight`.
QFont pixelFont(int size, int weight = QFont::Normal);
// Plain text (never markup) in `font` and `color`.
QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
// The symbol `name` drawn `size` pixels square in `color`.
QLabel* symbolLabel(const QString& name, int size, const QColor& color, QWidget* parent);
// A symbol as high as the text and the text beside it.
QWidget* symbolAndText(const QString& symbol, const QString& text, const QFont& font, const QColor& color,
                       QWidget* parent);
// Buttons in the two studio looks; Return does not press them while they have the focus.
QPushButton* secondaryButton(const QString& text, const QString& objectName, QWidget* parent);
QPushButton* primaryButton(const QString& text, const QString& objectName, QWidget* parent);

// One line of plain text that ends in an ellipsis where its room is too narrow, the whole text in its tip.
class ElidedLabel final : public QLabel {
public:
    ElidedLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString m_text;
};

// A fill in a continuous rounded rectangle behind its children: rows, sections and notices.
class FilledBox final : public QWidget {
public:
    FilledBox(QColor fill, qreal radius, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    qreal m_radius;
};

}  // namespace zoduze::internal::CaptureWidgets
