#include "Views/Accounts/LocalProfileAvatarView.h"

#include "DesignSystem/StudioPalette.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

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

QAccessibleInterface* accessibleAvatar(const QString&, QObject* object)
{
    if (auto* avatar = qobject_cast<LocalProfileAvatarView*>(object)) return new HiddenAvatarAccessible(avatar);
    return nullptr;
}

// The first user-perceived character: a letter with its combining marks stays whole.
QString firstCharacter(const QString& word)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    const qsizetype end = finder.toNextBoundary();
    return word.left(end > 0 ? end : 1);
}

}  // namespace

LocalProfileAvatarView::LocalProfileAvatarView(QString displayName, std::optional<QByteArray> avatarPNGData, int size,
                                               QWidget* parent)
    : QWidget(parent)
    , m_displayName(std::move(displayName))
{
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
    m_image = QImage();
    if (avatarPNGData) m_image.loadFromData(*avatarPNGData, "PNG");
    update();
}

QString LocalProfileAvatarView::initials(const QString& displayName)
{
    QStringList words;
    QString word;
    for (const QChar c : displayName) {
        if (c.isSpace()) {
            if (!word.isEmpty()) words.append(word);
            word.clear();
            if (words.size() == 2) break;
        } else {
            word += c;
        }
    }
    if (!word.isEmpty() && words.size() < 2) words.append(word);
    if (words.isEmpty()) return QStringLiteral("V");
    QString result;
    for (const QString& each : words) result += firstCharacter(each);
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
