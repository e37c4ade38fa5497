/*
 * Builds the buttons, text lines and filled boxes that capture sheets share. `ElidedLabel` keeps
 * the full text apart from what it shows and works out the shown text again when the text or its
 * size changes.
 */
#include "Views/Capture/internal/CaptureWidgets.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "Views/Common/StudioLabels.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace zoduze::internal::CaptureWidgets {

QWidget* makeSymbolWithLine(const QString& symbol, const QString& text, const QFont& font, const QColor& colour,
                            QWidget* parent, const QString& objectName)
{
    QWidget* row = makeSymbolWithText(symbol, text, font, colour, parent, objectName);
    // Depends on the kit naming its label "text", since the result of the lookup is used without a
    // check.
    row->findChild<QLabel*>(QStringLiteral("text"))->setWordWrap(false);
    return row;
}

QPushButton* secondaryButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // Push buttons in a dialog are auto-default unless told otherwise.
    button->setAutoDefault(false);
    StudioSecondaryButtonStyle::apply(button);
    return button;
}

QPushButton* primaryButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    StudioPrimaryButtonStyle::apply(button);
    return button;
}

ElidedLabel::ElidedLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QLabel(parent)
    , m_text(text)
{
    setTextFormat(Qt::PlainText);
    setFont(font);
    setTextColour(this, color);
    setMinimumWidth(1);
    // With the width hint ignored and a minimum of 1, a layout can shrink the label below its
    // text, which is what makes eliding happen.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setAccessibleName(text);
    elide();
}

void ElidedLabel::setFullText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    // Cuts from `m_text`, never from the shown text, so a label that grows gets its letters back.
    // The middle goes first, which keeps a file name's start and extension; the lower bound of 1
    // covers a label with no width yet.
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideMiddle, std::max(1, contentsRect().width()));
    setText(shown);
    setToolTip(shown == m_text ? QString() : m_text);
}

FilledBox::FilledBox(QColor fill, qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_fill(std::move(fill))
    , m_radius(radius)
{
}

void FilledBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(StudioShapes::continuousRoundedRect(QRectF(rect()), m_radius), m_fill);
}

}  // namespace zoduze::internal::CaptureWidgets
