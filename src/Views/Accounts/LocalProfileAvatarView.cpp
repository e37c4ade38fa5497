#include "Views/Accounts/LocalProfileAvatarView.h"

#include "DesignSystem/StudioPalette.h"

#include <QPainter>
#include <QPainterPath>

namespace zoduze {

LocalProfileAvatarView::LocalProfileAvatarView(QString displayName, std::optional<QByteArray> avatarPNGData, int size,
                                               QWidget* parent)
    : QWidget(parent)
    , m_displayName(std::move(displayName))
{
    setObjectName(QStringLiteral("profile-avatar"));
    setFixedSize(size, size);
    if (avatarPNGData) m_image.loadFromData(*avatarPNGData, "PNG");
}

QString LocalProfileAvatarView::initials(const QString& displayName)
{
    const QStringList words = displayName.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return {};
    QString result = words.first().left(1);
    if (words.size() > 1) result += words.last().left(1);
    return result.toUpper();
}

void LocalProfileAvatarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath disc;
    disc.addEllipse(QRectF(rect()));
    painter.setClipPath(disc);
    if (!m_image.isNull()) {
        // Fills the disc, cropping the longer side.
        const QImage scaled = m_image.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.drawImage(QPointF((width() - scaled.width()) / 2.0, (height() - scaled.height()) / 2.0), scaled);
        return;
    }
    painter.fillPath(disc, StudioPalette::consoleGraphite());
    painter.setPen(StudioPalette::hairline());
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    QFont font = this->font();
    font.setPixelSize(qMax(8, height() * 3 / 8));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(StudioPalette::manuscriptIvory());
    painter.drawText(rect(), Qt::AlignCenter, initials(m_displayName));
}

}  // namespace zoduze
