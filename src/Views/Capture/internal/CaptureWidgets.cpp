#include "Views/Capture/internal/CaptureWidgets.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioSymbols.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace zoduze::internal::CaptureWidgets {

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QFont pixelFont(int size, int weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    return font;
}

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColor(label, color);
    return label;
}

QLabel* symbolLabel(const QString& name, int size, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(StudioSymbols::pixmap(name, QSize(size, size), color, qApp->devicePixelRatio()));
    label->setFixedSize(size, size);
    return label;
}

QWidget* symbolAndText(const QString& symbol, const QString& text, const QFont& font, const QColor& color,
                       QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(symbolLabel(symbol, QFontMetrics(font).height(), color, box), 0, Qt::AlignVCenter);
    layout->addWidget(textLabel(text, font, color, box), 0, Qt::AlignVCenter);
    return box;
}

QPushButton* secondaryButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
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
    setTextColor(this, color);
    setMinimumWidth(1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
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
