/*
 * Paints a round avatar by hand: a faint bronze disc with a ring, then either the picture clipped
 * to the circle or the initials. The setters store the name or the decoded image and schedule a
 * repaint, and paintEvent chooses by whether m_image is null, so data that does not decode ends up
 * as initials. Making the first avatar also installs the accessibility factory that presents these
 * views as invisible and without text.
 */
#include "Views/Accounts/LocalProfileAvatarView.h"

#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

namespace zoduze {

namespace {

// The avatar as assistive technology sees it: not at all.
class HiddenAvatarAccessible final : public QAccessibleWidget {
public:
    explicit HiddenAvatarAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::NoRole)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

// Returning null means "not mine": Qt goes on to its other factories, so other widgets keep their
// usual interface.
QAccessibleInterface* accessibleAvatar(const QString&, QObject* object)
{
    if (auto* avatar = qobject_cast<LocalProfileAvatarView*>(object)) return new HiddenAvatarAccessible(avatar);
    return nullptr;
}

}  // namespace

LocalProfileAvatarView::LocalProfileAvatarView(QString displayName, std::optional<QByteArray> avatarPNGData, int size,
                                               QWidget* parent)
    : QWidget(parent)
    , m_displayName(std::move(displayName))
{
    // A function-local static is initialised once, so the factory is installed with the first
    // avatar and not again for each later one.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleAvatar);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("profile-avatar"));
    setFixedSize(size, size);
    if (avatarPNGData) m_image.loadFromData(*avatarPNGData, "PNG");
}

void LocalProfileAvatarView::setDisplayName(const QString& displayName)
{
    if (displayName == m_displayName) return;
    m_displayName = displayName;
    update();
}

void LocalProfileAvatarView::setAvatarPNGData(const std::optional<QByteArray>& avatarPNGData)
{
    // Clearing first is what brings the initials back when no data is given.
    m_image = QImage();
    if (avatarPNGData) m_image.loadFromData(*avatarPNGData, "PNG");
    update();
}

QString LocalProfileAvatarView::initials(const QString& displayName)
{
    QString result;
    int words = 0;
    const QList<qsizetype> boundaries = Text::graphemeBoundaries(displayName);
    // Walks the clusters: a cluster opening with white space separates words, the first other cluster
    // after a separator starts one.
    bool inWord = false;
    // Two neighbouring boundaries enclose one cluster, so b + 1 must exist; an empty name has no
    // cluster and gets "V" below. "Ana Maria Lopez" yields "A", then "M", and stops at two words
    // with "AM".
    for (qsizetype b = 0; b + 1 < boundaries.size() && words < 2; ++b) {
        const QString cluster = displayName.mid(boundaries[b], boundaries[b + 1] - boundaries[b]);
        const char32_t first = cluster.toUcs4().value(0);
        if (Text::isWhiteSpace(first)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
            result += cluster;
        }
    }
    if (words == 0) return QStringLiteral("V");
    // QString::toUpper is the locale-independent full mapping ("ß" becomes "SS").
    return result.toUpper();
}

qreal LocalProfileAvatarView::initialsPixelSize(qreal size)
{
    // A 126-pixel avatar gets 42.84; one of 30 pixels would get 10.2 and is raised to 13.
    return std::max(size * 0.34, 13.0);
}

void LocalProfileAvatarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(rect());
    QPainterPath disc;
    disc.addEllipse(frame);
    QColor fill = StudioPalette::patinaBronze();
    fill.setAlphaF(0.14f);
    painter.fillPath(disc, fill);
    QColor ring = StudioPalette::patinaBronzeBright();
    ring.setAlphaF(0.72f);
    painter.setPen(QPen(ring, 1.5));
    painter.drawEllipse(frame);
    if (!m_image.isNull()) {
        // Fills the frame, cropping the longer side evenly, inside the circle.
        painter.save();
        painter.setClipPath(disc);
        // Expanding makes the shorter side fit and the longer one overflow: a 400 by 200 picture
        // in a 126-pixel frame is drawn 252 by 126 from x = -63, losing 63 pixels at either side.
        const QSizeF drawn = QSizeF(m_image.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(
            QRectF(QPointF((frame.width() - drawn.width()) / 2, (frame.height() - drawn.height()) / 2), drawn),
            m_image);
        painter.restore();
        return;
    }
    QFont font = StudioTypography::manuscript(qRound(initialsPixelSize(width())), QFont::Medium);
    painter.setFont(font);
    painter.setPen(StudioPalette::patinaBronzeBright());
    painter.drawText(frame, Qt::AlignCenter, initials(m_displayName));
}

}  // namespace zoduze
