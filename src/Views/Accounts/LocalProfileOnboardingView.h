#pragma once

#include "Views/Accounts/LocalProfileSheet.h"

class QPushButton;
class QStackedWidget;

namespace zoduze {

// The first-run sheet that asks the writer for a local profile. Saving the profile or deferring the set-up
// makes the application model stop asking for it, which is what closes it.
class LocalProfileOnboardingView final : public LocalProfileSheet {
    Q_OBJECT
public:
    LocalProfileOnboardingView(StudioAppModel& appModel, std::optional<LocalWriterProfileV1> profile,
                               std::optional<QByteArray> avatarPNGData, QUuid localUserID, QWidget* parent = nullptr);

private:
    QWidget* progressRail();
    QWidget* profileStep(int number, const QString& title);
    QWidget* identityStep();
    QWidget* identityNextPanel();
    QWidget* localAndCloudStep();
    void setStep(int step);
    void saveProfile();
    void refresh() override;

    // How much of the sheet's designed width the screen has room for (see the constructor).
    int m_room = 0;
    int m_step = 1;
    QStackedWidget* m_steps = nullptr;
    QWidget* m_railRows[2] = {nullptr, nullptr};
    QPushButton* m_continue = nullptr;
    QPushButton* m_enter = nullptr;
    QWidget* m_errors[2] = {nullptr, nullptr};
};

}  // namespace zoduze
