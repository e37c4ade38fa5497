/*
 * Lays out the fixed-size profile editor: heading, identity fields with a preview, an error line,
 * and Cancel and Save. The identity editor writes into the inherited draft, whose change signal
 * runs refresh to update the Save button. Pressing Save passes saveDraft a callback that closes
 * the sheet as accepted, while Cancel rejects it and leaves the edits in the draft.
 */
#include "Views/Accounts/LocalProfileEditorSheet.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Accounts/LocalProfileDraft.h"
#include "Views/Accounts/LocalProfileIdentityEditor.h"
#include "Views/Accounts/internal/ProfileText.h"
#include "Views/Common/ViewBinding.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zoduze {

namespace {

constexpr int editorSheetWidth = 790;
constexpr int editorSheetHeight = 640;
constexpr int editorTitleSize = 32;

}  // namespace

LocalProfileEditorSheet::LocalProfileEditorSheet(StudioAppModel& appModel, std::optional<LocalWriterProfileV1> profile,
                                                 std::optional<QByteArray> avatarPNGData, QUuid localUserID,
                                                 QWidget* parent)
    : LocalProfileSheet(QStringLiteral("Writer Profile"), QStringLiteral("profile-editor-sheet"), appModel,
                        std::move(profile), std::move(avatarPNGData), localUserID, parent)
{
    setAccessibleName(QStringLiteral("Writer Profile"));
    setFixedSize(editorSheetWidth, editorSheetHeight);

    QVBoxLayout* column =
        makeFrame({.eyebrow = QStringLiteral("LOCAL PROFILE"),
                   .title = QStringLiteral("Your writing identity"),
                   .subtitle = QStringLiteral(
                       "Stored only on this computer. These details can prefill your contributor information."),
                   .titleFont = StudioTypography::manuscript(editorTitleSize, QFont::Medium),
                   .spacing = StudioSpacing::symbolText},
                  StudioInsets::wideSheet, StudioSpacing::section)
            .column;
    column->addWidget(new LocalProfileIdentityEditor(*m_draft, true, this));
    m_error = internal::profileErrorLabel(*m_draft, this);
    column->addWidget(m_error);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("profile-editor-cancel"));
    // In a dialog a push button is auto-default unless told otherwise and takes over as the
    // default while it has focus; turning this off keeps Save the default button for Enter.
    cancel->setAutoDefault(false);
    StudioSecondaryButtonStyle::apply(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    // Made without a label: refresh sets both the text and the enabled state.
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("profile-editor-save"));
    StudioPrimaryButtonStyle::apply(m_save);
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &LocalProfileEditorSheet::save);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // Bound after m_save exists, because refresh uses the button without checking for null.
    bind(m_draft, &LocalProfileDraft::changed, this, [this] { refresh(); });
    // The sheet opens on the name, the one field it needs, not on the photo button that comes before it.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("profile-name"))) name->setFocus(Qt::OtherFocusReason);
}

void LocalProfileEditorSheet::refresh()
{
    m_save->setText(m_isSaving ? QStringLiteral("Saving…") : QStringLiteral("Save Profile"));
    // A name of nothing but spaces trims to empty and keeps Save disabled, and so does a save in
    // progress, which prevents a second one from starting.
    m_save->setEnabled(!m_isSaving && !m_draft->trimmedDisplayName().isEmpty());
}

void LocalProfileEditorSheet::save()
{
    saveDraft([this] {
        // The saving state ends before accept closes the sheet.
        m_isSaving = false;
        accept();
    });
}

}  // namespace zoduze
