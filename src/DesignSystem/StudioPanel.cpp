#include "DesignSystem/StudioPanel.h"

#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/internal/InnerStroke.h"

#include <QChildEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zoduze {

namespace {

constexpr qreal panelCornerRadius = 12;

// Covers the panel's corners, above its content, in the colour behind the panel: content that reaches the
// edge ends along the same smooth curve as the panel's own fill. A mask would cut it along whole pixels.
class CornerCover final : public QWidget {
public:
    explicit CornerCover(QWidget* panel)
        : QWidget(panel)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QWidget* behind = parentWidget()->parentWidget();
        const QColor backdrop = behind ? behind->palette().color(behind->backgroundRole())
                                       : palette().color(QPalette::Window);
        QPainterPath outside;
        outside.addRect(rect());
        outside = outside.subtracted(StudioShapes::continuousRoundedRect(rect(), panelCornerRadius));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(outside, backdrop);
        internal::strokeInside(painter, rect(), panelCornerRadius, StudioPalette::hairline());
    }
};

}  // namespace

StudioPanel::StudioPanel(int padding, QWidget* parent)
    : QWidget(parent)
    , m_padding(padding)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(0);
}

void StudioPanel::setPadding(int padding)
{
    m_padding = padding;
    m_layout->setContentsMargins(padding, padding, padding, padding);
    placeCover();
}

void StudioPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = StudioShapes::continuousRoundedRect(rect(), panelCornerRadius);
    painter.fillPath(shape, StudioPalette::tapeBrown());
    // With a cover above the content, the cover draws the edge so that content cannot hide it.
    if (m_cover) return;
    internal::strokeInside(painter, rect(), panelCornerRadius, StudioPalette::hairline());
}

void StudioPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCover();
}

void StudioPanel::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    // Content added later still goes under the cover.
    if (event->added() && m_cover && event->child() != m_cover) m_cover->raise();
}

void StudioPanel::placeCover()
{
    // Content inset by the padding stays clear of the corners; only content that could reach them is covered.
    if (m_padding >= panelCornerRadius) {
        delete m_cover;
        return;
    }
    if (!m_cover) m_cover = new CornerCover(this);
    m_cover->setGeometry(rect());
    m_cover->raise();
    m_cover->show();
}

}  // namespace zoduze
