#pragma once

#include "Views/Accounts/LocalProfileSheet.h"

class QPushButton;

namespace zoduze {

// Edits the local writer profile, starting from the values it is made with; it closes itself once the
// application model has saved the profile.
class LocalProfileEditorSheet final : public LocalProfileSheet {
    Q_OBJECT
public:
    LocalProfileEditorSheet(StudioAppModel& appModel, std::optional<LocalWriterProfileV1> profile,
                            std::optional<QByteArray> avatarPNGData, QUuid localUserID, QWidget* parent = nullptr);

private:
    void save();
    void refresh() override;

    QPushButton* m_save = nullptr;
    QWidget* m_error = nullptr;
};

}  // namespace zoduze
