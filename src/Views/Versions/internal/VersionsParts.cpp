#include "Views/Versions/internal/VersionsParts.h"

#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Common/FieldStyleSheet.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zoduze::VersionsParts {

namespace {

QFont systemFont(int pixelSize, int weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

}  // namespace

QFont bodyFont()
{
    return systemFont(13, QFont::Normal);
}

QFont captionFont()
{
    return systemFont(11, QFont::Normal);
}

QFont headlineFont()
{
    return systemFont(13, QFont::DemiBold);
}

QFont figureFont(int pixelSize, int weight)
{
    return StudioTypography::mono(pixelSize, weight);
}

QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent, bool wraps)
{
    auto* result = new QLabel(text, parent);
    result->setTextFormat(Qt::PlainText);
    result->setWordWrap(wraps);
    result->setFont(font);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, colour);
    result->setPalette(palette);
    return result;
}

QLabel* secondaryLabel(const QString& text, const QFont& font, QWidget* parent, bool wraps)
{
    return label(text, font, StudioPalette::manuscriptMuted(), parent, wraps);
}

QLabel* symbolLabel(const QString& name, int size, const QColor& colour, QWidget* parent)
{
    auto* result = new QLabel(parent);
    result->setPixmap(StudioSymbols::pixmap(name, QSize(size, size), colour, result->devicePixelRatioF()));
    result->setFixedSize(size, size);
    return result;
}

void prepareSheet(QDialog* sheet, const QString& objectName, const QString& title, const QSize& size)
{
    sheet->setObjectName(objectName);
    sheet->setWindowTitle(title);
    sheet->setFixedSize(size);
    sheet->setAutoFillBackground(true);
    QPalette backdrop = sheet->palette();
    backdrop.setColor(QPalette::Window, StudioPalette::scoreBlack());
    sheet->setPalette(backdrop);
    sheet->setStyleSheet(darkFieldStyleSheet());
}

QHBoxLayout* sheetHeader(QDialog* sheet, const QString& title, const QString& sentence, QWidget* button,
                         Qt::Alignment buttonAlignment)
{
    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(
        label(title, StudioTypography::manuscript(28, QFont::Medium), StudioPalette::manuscriptIvory(), sheet));
    heading->addWidget(secondaryLabel(sentence, bodyFont(), sheet, true));
    auto* header = new QHBoxLayout;
    header->addLayout(heading, 1);
    header->addSpacing(18);
    header->addWidget(button, 0, buttonAlignment);
    return header;
}

ElidedLabel::ElidedLabel(const QFont& font, const QColor& colour, QWidget* parent)
    : QWidget(parent)
    , m_colour(colour)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == m_text) return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize ElidedLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_colour);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
}

RoundedBox::RoundedBox(QColor fill, QColor stroke, qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_fill(std::move(fill))
    , m_stroke(std::move(stroke))
    , m_radius(radius)
{
}

void RoundedBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = StudioShapes::continuousRoundedRect(bounds, m_radius);
    painter.fillPath(shape, m_fill);
    if (m_stroke.alpha() > 0) painter.strokePath(shape, QPen(m_stroke, 1));
}

}  // namespace zoduze::VersionsParts
