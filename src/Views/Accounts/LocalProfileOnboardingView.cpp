#include "Views/Accounts/LocalProfileOnboardingView.h"

#include "Foundation/UserDefaults.h"
#include "Models/AppModel/StudioAppModel.h"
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
    // Only the application model ends the onboarding: the frame's button defers the set-up instead of closing.
    auto* notNow = findChild<QPushButton*>(objectName() + QStringLiteral("-close"));
    notNow->setText(QStringLiteral("Not Now"));
    notNow->setObjectName(QStringLiteral("profile-onboarding-not-now"));
    disconnect(notNow, nullptr, this, nullptr);
    connect(notNow, &QPushButton::clicked, this, [this] {
        UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, true);
        m_appModel.setShouldPresentProfileOnboarding(false);
    });
}

}  // namespace zoduze
