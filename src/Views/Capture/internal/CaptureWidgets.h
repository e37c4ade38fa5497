#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

class QPushButton;

// The small pieces the capture sheets are built of beside the label kit: the two button looks, a line of text
// that elides and filled rounded boxes.
namespace zoduze::internal::CaptureWidgets {

// The kit's symbol beside its text, the text kept on one line (as `makeLine` keeps it), for a row that gives its
// room to a stretch or a button beside it.
QWidget* makeSymbolWithLine(const QString& symbol, const QString& text, const QFont& font, const QColor& colour,
                            QWidget* parent, const QString& objectName = {});
// Buttons in the two studio looks; Return does not press them while they have the focus.
QPushButton* secondaryButton(const QString& text, const QString& objectName, QWidget* parent);
QPushButton* primaryButton(const QString& text, const QString& objectName, QWidget* parent);

// One line of plain text that ends in an ellipsis where its room is too narrow, the whole text in its tip.
class ElidedLabel final : public QLabel {
public:
    ElidedLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
    // Shows `text` in place of the text it has, elided as it is.
    void setFullText(const QString& text);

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
