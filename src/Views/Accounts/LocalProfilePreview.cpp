/*
 * Shows the draft's photo and name on a small card that follows the form as it is edited. Each
 * change of the draft runs refresh, which reads both values again and passes them to the child
 * widgets, while paintEvent draws only the frame behind them. The draft is held by reference, so
 * it has to outlive the card.
 */
#include "Views/Accounts/LocalProfilePreview.h"

#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Accounts/LocalProfileAvatarView.h"
#include "Views/Accounts/LocalProfileDraft.h"
#include "Views/Accounts/internal/ProfileText.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zoduze {

namespace {

constexpr int previewAvatarSide = 46;
// In pixels, not percent, because it is applied as absolute spacing.
constexpr qreal workspaceTagTracking = 0.9;

}  // namespace

LocalProfilePreview::LocalProfilePreview(LocalProfileDraft& draft, QWidget* parent)
    : QWidget(parent)
    , m_draft(draft)
    , m_avatar(new LocalProfileAvatarView(QString(), std::nullopt, previewAvatarSide, this))
    // A long name wraps onto further lines instead of widening the card.
    , m_name(makeText(QString(), StudioTypography::headline(), StudioPalette::manuscriptIvory(), this))
{
    setObjectName(QStringLiteral("profile-preview"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(StudioInsets::card, StudioInsets::card, StudioInsets::card, StudioInsets::card);
    row->setSpacing(StudioSpacing::field);
    row->addWidget(m_avatar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(StudioSpacing::stack);
    QFont tag = StudioTypography::smallTag();
    tag.setLetterSpacing(QFont::AbsoluteSpacing, workspaceTagTracking);
    texts->addWidget(m_name);
    texts->addWidget(makeLine(QStringLiteral("LOCAL WORKSPACE"), tag, StudioPalette::patinaBronzeBright(), this));
    row->addLayout(texts, 1);
    row->addWidget(
        makeSymbol(QStringLiteral("internaldrive"), StudioSymbolSize::large, StudioPalette::patinaBronze(), this));
    bind(&m_draft, &LocalProfileDraft::changed, this, [this] { refresh(); });
}

void LocalProfilePreview::refresh()
{
    // Trimmed, so a name of spaces only counts as empty. The label and the accessible name then
    // fall back to a placeholder, while the avatar is given the empty name itself.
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
    // The same radius, fill and edge as the onboarding sheet's neutral panels, beside which this
    // card stands.
    internal::paintCard(painter, rect(), StudioRadius::card, StudioPalette::withAlpha(Qt::white, 0.025),
                        StudioPalette::hairline());
}

}  // namespace zoduze
