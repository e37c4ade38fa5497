#pragma once

#include "Domain/Projects/LocalWriterProfile.h"

#include <QByteArray>
#include <QDialog>
#include <QUuid>

#include <optional>

namespace zoduze {

class StudioAppModel;

// The first-run sheet that asks the writer for a local profile. Saving the profile or deferring the set-up
// makes the application model stop asking for it, which is what closes it. For now a frame that can only defer.
class LocalProfileOnboardingView final : public QDialog {
    Q_OBJECT
public:
    LocalProfileOnboardingView(StudioAppModel& appModel, std::optional<LocalWriterProfileV1> profile,
                               std::optional<QByteArray> avatarPNGData, QUuid localUserID, QWidget* parent = nullptr);

    const std::optional<LocalWriterProfileV1>& profile() const { return m_profile; }
    const std::optional<QByteArray>& avatarPNGData() const { return m_avatarPNGData; }
    QUuid localUserID() const { return m_localUserID; }

private:
    StudioAppModel& m_appModel;
    std::optional<LocalWriterProfileV1> m_profile;
    std::optional<QByteArray> m_avatarPNGData;
    QUuid m_localUserID;
};

}  // namespace zoduze
