#include "Views/Accounts/LocalProfilePreview.h"

#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Accounts/LocalProfileAvatarView.h"
#include "Views/Accounts/LocalProfileDraft.h"
#include "Views/Accounts/internal/ProfileText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zoduze {

LocalProfilePreview::LocalProfilePreview(LocalProfileDraft& draft, QWidget* parent)
    : QWidget(parent)
    , m_draft(draft)
    , m_avatar(new LocalProfileAvatarView(QString(), std::nullopt, 46, this))
    , m_name(new QLabel(this))
{
    setObjectName(QStringLiteral("profile-preview"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    row->addWidget(m_avatar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name->setFont(internal::profileFont(13, QFont::DemiBold));
    // A long name wraps onto further lines instead of widening the card.
    m_name->setWordWrap(true);
    internal::setProfileTextColour(m_name, StudioPalette::manuscriptIvory());
    auto* workspace = new QLabel(QStringLiteral("LOCAL WORKSPACE"), this);
    QFont mono = StudioTypography::mono(8, QFont::DemiBold);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
    workspace->setFont(mono);
    internal::setProfileTextColour(workspace, StudioPalette::patinaBronzeBright());
    texts->addWidget(m_name);
    texts->addWidget(workspace);
    row->addLayout(texts, 1);
    auto* drive = new QLabel(this);
    drive->setPixmap(StudioSymbols::pixmap(QStringLiteral("internaldrive"), QSize(18, 18),
                                           StudioPalette::patinaBronze(), devicePixelRatioF()));
    row->addWidget(drive);
    connect(&m_draft, &LocalProfileDraft::changed, this, &LocalProfilePreview::refresh);
    refresh();
}

void LocalProfilePreview::refresh()
{
    const QString name = m_draft.trimmedDisplayName();
    m_avatar->setDisplayName(name);
    m_avatar->setAvatarPNGData(m_draft.avatarPNGData());
    m_name->setText(name.isEmpty() ? QStringLiteral("Your name") : name);
    setAccessibleName(QStringLiteral("Profile preview, %1, local workspace")
                          .arg(name.isEmpty() ? QStringLiteral("your name") : name));
}

void LocalProfilePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    internal::paintCard(painter, rect(), 10, StudioPalette::withAlpha(Qt::white, 0.025), StudioPalette::hairline());
}

}  // namespace zoduze
