#include "Views/Accounts/internal/ProfileText.h"

#include "DesignSystem/StudioSymbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace zoduze::internal {

QFont profileFont(int pixelSize, int weight)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

void setProfileTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

QLabel* profileLabel(const QString& text, int pixelSize, int weight, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(profileFont(pixelSize, weight));
    setProfileTextColour(label, colour);
    return label;
}

QWidget* symbolLabel(const QString& symbol, const QString& text, int pixelSize, int weight, const QColor& colour,
                     QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel(row);
    icon->setPixmap(StudioSymbols::pixmap(symbol, QSize(pixelSize + 2, pixelSize + 2), colour,
                                          parent ? parent->devicePixelRatioF() : 1.0));
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* label = profileLabel(text, pixelSize, weight, colour, row);
    label->setObjectName(QStringLiteral("text"));
    layout->addWidget(label, 1);
    row->setAccessibleName(text);
    return row;
}

void paintCard(QPainter& painter, const QRect& rect, qreal radius, const QColor& fill, const QColor& stroke)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(shape);
}

}  // namespace zoduze::internal

#include "DesignSystem/StudioEyebrow.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Accounts/LocalProfileDraft.h"

#include <QVBoxLayout>

namespace zoduze::internal {

QWidget* profileErrorLabel(LocalProfileDraft& draft, QWidget* parent)
{
    QWidget* row = symbolLabel(QStringLiteral("exclamationmark.triangle"), QString(), 11, QFont::Normal,
                               StudioPalette::signalRed(), parent);
    row->setObjectName(QStringLiteral("profile-error"));
    auto* text = row->findChild<QLabel*>(QStringLiteral("text"));
    const auto refresh = [row, text, &draft] {
        text->setText(draft.errorMessage().value_or(QString()));
        row->setAccessibleName(text->text());
        row->setVisible(draft.errorMessage().has_value());
    };
    QObject::connect(&draft, &LocalProfileDraft::changed, row, refresh);
    refresh();
    return row;
}

QWidget* profileHeader(const QString& eyebrow, const QString& title, int titleSize, const QString& text, int textSize,
                       int spacing, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    auto* eyebrowLabel = new QLabel(eyebrow, header);
    studioEyebrow(eyebrowLabel);
    layout->addWidget(eyebrowLabel);
    auto* titleLabel = new QLabel(title, header);
    titleLabel->setFont(StudioTypography::manuscript(titleSize, QFont::Medium));
    setProfileTextColour(titleLabel, StudioPalette::manuscriptIvory());
    layout->addWidget(titleLabel);
    layout->addWidget(profileLabel(text, textSize, QFont::Normal, StudioPalette::manuscriptMuted(), header));
    return header;
}

}  // namespace zoduze::internal
