#include "Views/Accounts/LocalProfileOnboardingView.h"

#include "Views/Common/internal/PlaceholderSheet.h"

#include <QPushButton>

namespace zoduze {

LocalProfileOnboardingView::LocalProfileOnboardingView(StudioAppModel& appModel,
                                                       std::optional<LocalWriterProfileV1> profile,
                                                       std::optional<QByteArray> avatarPNGData, QUuid localUserID,
                                                       QWidget* parent)
    : QDialog(parent)
    , m_appModel(appModel)
    , m_profile(std::move(profile))
    , m_avatarPNGData(std::move(avatarPNGData))
    , m_localUserID(localUserID)
{
    internal::buildPlaceholderSheet(this, QStringLiteral("profile-onboarding-sheet"),
                                    QStringLiteral("Set Up Your Writer Profile"));
    // Only the application model ends the onboarding.
    delete findChild<QPushButton*>(objectName() + QStringLiteral("-close"));
}

}  // namespace zoduze
