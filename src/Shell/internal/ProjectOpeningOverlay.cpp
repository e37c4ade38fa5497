/*
 * Paints the layer shown while a song opens: a translucent black wash over the overlay's whole
 * area, with a rounded card centred on it that holds the busy message. The overlay paints first
 * and the card, being its child, is drawn on top undimmed.
 */
#include "Shell/internal/ProjectOpeningOverlay.h"

#include "DesignSystem/StudioPalette.h"
#include "Views/Common/BusyMessage.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zoduze::internal {

namespace {

// The progress panel: a rounded card behind the indicator and its label.
class OverlayPanel final : public QWidget {
public:
    explicit OverlayPanel(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("project-open-panel"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(22, 22, 22, 22);
        layout->setSpacing(10);
        addBusyMessage(*layout, this, QStringLiteral("Opening project…"), QStringLiteral("project-open-label"), 180);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        // Half a unit in on each side, so that a one-unit outline is not cut off at the edge: in a
        // card 200 wide the path runs from 0.5 to 199.5.
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(card, StudioPalette::consoleGraphite());
        painter.setPen(StudioPalette::hairline());
        painter.drawPath(card);
    }
};

}  // namespace

ProjectOpeningOverlay::ProjectOpeningOverlay(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("project-open-loading"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new OverlayPanel(this), 0, Qt::AlignCenter);
}

void ProjectOpeningOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor dim(Qt::black);
    dim.setAlphaF(dimming);
    painter.fillRect(rect(), dim);
}

}  // namespace zoduze::internal
