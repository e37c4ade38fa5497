#pragma once

#include "Domain/Projects/LocalWriterProfile.h"
#include "Views/Common/StudioLabels.h"

#include <QByteArray>
#include <QUuid>

#include <optional>

class QPushButton;
class QStackedWidget;

namespace zoduze {

class LocalProfileDraft;
class StudioAppModel;

// The first-run sheet that asks the writer for a local profile. Saving the profile or deferring the set-up
// makes the application model stop asking for it, which is what closes it.
class LocalProfileOnboardingView final : public StudioSheet {
    Q_OBJECT
public:
    LocalProfileOnboardingView(StudioAppModel& appModel, std::optional<LocalWriterProfileV1> profile,
                               std::optional<QByteArray> avatarPNGData, QUuid localUserID, QWidget* parent = nullptr);

    const std::optional<LocalWriterProfileV1>& profile() const { return m_profile; }
    const std::optional<QByteArray>& avatarPNGData() const { return m_avatarPNGData; }
    QUuid localUserID() const { return m_localUserID; }

private:
    QWidget* progressRail();
    QWidget* profileStep(int number, const QString& title);
    QWidget* identityStep();
    QWidget* identityNextPanel();
    QWidget* localAndCloudStep();
    void setStep(int step);
    void saveProfile();
    void refresh();

    LocalProfileDraft* m_draft = nullptr;
    // How much of the sheet's designed width the screen has room for (see the constructor).
    int m_room = 0;
    int m_step = 1;
    bool m_isSaving = false;
    QStackedWidget* m_steps = nullptr;
    QWidget* m_railRows[2] = {nullptr, nullptr};
    QPushButton* m_continue = nullptr;
    QPushButton* m_enter = nullptr;
    QWidget* m_errors[2] = {nullptr, nullptr};
    StudioAppModel& m_appModel;
    std::optional<LocalWriterProfileV1> m_profile;
    std::optional<QByteArray> m_avatarPNGData;
    QUuid m_localUserID;
};

}  // namespace zoduze
