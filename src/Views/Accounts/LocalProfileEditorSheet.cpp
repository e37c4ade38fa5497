#include "Views/Accounts/LocalProfileEditorSheet.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioPalette.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Views/Accounts/LocalProfileDraft.h"
#include "Views/Accounts/LocalProfileIdentityEditor.h"
#include "Views/Accounts/internal/ProfileText.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace zoduze {

LocalProfileEditorSheet::LocalProfileEditorSheet(StudioAppModel& appModel, std::optional<LocalWriterProfileV1> profile,
                                                 std::optional<QByteArray> avatarPNGData, QUuid localUserID,
                                                 QWidget* parent)
    : QDialog(parent)
    , m_appModel(appModel)
    , m_profile(std::move(profile))
    , m_avatarPNGData(std::move(avatarPNGData))
    , m_localUserID(localUserID)
{
    setObjectName(QStringLiteral("profile-editor-sheet"));
    setWindowTitle(QStringLiteral("Writer Profile"));
    setAccessibleName(QStringLiteral("Writer Profile"));
    setFixedSize(790, 640);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, StudioPalette::scoreBlack());
    setPalette(palette);
    m_draft = new LocalProfileDraft(m_profile, m_avatarPNGData, m_localUserID, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(22);
    column->addWidget(internal::profileHeader(
        QStringLiteral("LOCAL PROFILE"), QStringLiteral("Your writing identity"), 32,
        QStringLiteral("Stored only on this computer. These details can prefill your contributor information."), 13, 6,
        this));
    column->addWidget(new LocalProfileIdentityEditor(*m_draft, true, this));
    m_error = internal::profileErrorLabel(*m_draft, this);
    column->addWidget(m_error);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("profile-editor-cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("profile-editor-save"));
    StudioPrimaryButtonStyle::apply(m_save);
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &LocalProfileEditorSheet::save);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(m_draft, &LocalProfileDraft::changed, this, &LocalProfileEditorSheet::refresh);
    refresh();
}

void LocalProfileEditorSheet::refresh()
{
    m_save->setText(m_isSaving ? QStringLiteral("Saving…") : QStringLiteral("Save Profile"));
    m_save->setEnabled(!m_isSaving && !m_draft->trimmedDisplayName().isEmpty());
}

void LocalProfileEditorSheet::save()
{
    if (m_isSaving || m_draft->trimmedDisplayName().isEmpty()) return;
    m_draft->setErrorMessage(std::nullopt);
    m_isSaving = true;
    refresh();
    // Tied to the sheet: once it is gone, the answer changes nothing here.
    QCoro::connect(m_appModel.saveLocalProfile(m_draft->profile(), m_draft->avatarPNGData()), this, [this](bool saved) {
        if (saved) {
            m_isSaving = false;
            accept();
            return;
        }
        m_draft->setErrorMessage(m_appModel.errorMessage().value_or(internal::profileSaveFailedMessage));
        m_isSaving = false;
        refresh();
    });
}

}  // namespace zoduze
