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

// Edits the local writer profile, starting from the values it is made with; it closes itself once the
// application model has saved the profile.
class LocalProfileEditorSheet final : public StudioSheet {
    Q_OBJECT
public:
    LocalProfileEditorSheet(StudioAppModel& appModel, std::optional<LocalWriterProfileV1> profile,
                            std::optional<QByteArray> avatarPNGData, QUuid localUserID, QWidget* parent = nullptr);

    const std::optional<LocalWriterProfileV1>& profile() const { return m_profile; }
    const std::optional<QByteArray>& avatarPNGData() const { return m_avatarPNGData; }
    QUuid localUserID() const { return m_localUserID; }

private:
    void save();
    void refresh();

    LocalProfileDraft* m_draft = nullptr;
    QPushButton* m_save = nullptr;
    QWidget* m_error = nullptr;
    bool m_isSaving = false;
    StudioAppModel& m_appModel;
    std::optional<LocalWriterProfileV1> m_profile;
    std::optional<QByteArray> m_avatarPNGData;
    QUuid m_localUserID;
};

}  // namespace zoduze
