/*
 * Builds the draft from the values the sheet was made with and sends it to the application model
 * when a derived sheet asks for a save. Edits live in the draft alone; the sheet's own copies keep
 * the starting values.
 */
#include "Views/Accounts/LocalProfileSheet.h"

#include "Models/AppModel/StudioAppModel.h"
#include "Views/Accounts/LocalProfileDraft.h"
#include "Views/Common/ViewOperation.h"

#include <qcoro/qcorotask.h>

namespace zoduze {

LocalProfileSheet::LocalProfileSheet(const QString& title, const QString& objectName, StudioAppModel& appModel,
                                     std::optional<LocalWriterProfileV1> profile,
                                     std::optional<QByteArray> avatarPNGData, QUuid localUserID, QWidget* parent)
    : StudioSheet(title, objectName, parent)
    , m_appModel(appModel)
    , m_profile(std::move(profile))
    , m_avatarPNGData(std::move(avatarPNGData))
    , m_localUserID(localUserID)
{
    // Built from the members, because the parameters have already been moved from here.
    m_draft = new LocalProfileDraft(m_profile, m_avatarPNGData, m_localUserID, this);
}

void LocalProfileSheet::saveDraft(std::function<void()> onSaved)
{
    if (m_isSaving || m_draft->trimmedDisplayName().isEmpty()) return;
    m_draft->setErrorMessage(std::nullopt);
    runViewOperation(
        this, m_appModel.saveLocalProfile(m_draft->profile(), m_draft->avatarPNGData()), std::move(onSaved),
        [this](bool saving) {
            // The flag is set before `refresh`, so that the derived sheet's controls see the new
            // state.
            m_isSaving = saving;
            refresh();
        },
        [this] {
            m_draft->setErrorMessage(
                m_appModel.errorMessage().value_or(QStringLiteral("The local profile could not be saved.")));
        });
}

}  // namespace zoduze
