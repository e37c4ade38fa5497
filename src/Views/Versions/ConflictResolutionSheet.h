#pragma once

#include "Domain/Song/ZoduzeSongDocument.h"
#include "Domain/Sync/SyncRecords.h"

#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/StudioLabels.h"

class QPlainTextEdit;
class QPushButton;

namespace zoduze {

// Resolves one preserved conflict draft: the writer's offline draft and the cloud draft side by side as plain
// text, 920 × 620, and the choice of one of them whole. "Keep Cloud Draft" and "Keep My Draft" hand the chosen
// document to the workspace model and close the sheet once it has answered; "Cancel" leaves the draft as it is.
// One resolution per sheet: both Keep buttons are disabled while it runs, and for a writer who may not edit.
// Any view may present it as a window-modal sheet.
class ConflictResolutionSheet final : public StudioSheet {
    Q_OBJECT
public:
    static constexpr QSize sheetSize{920, 620};

    ConflictResolutionSheet(SongWorkspaceModel& model, ConflictDraft conflict, QWidget* parent = nullptr);

    const ConflictDraft& conflict() const { return m_conflict; }
    bool isResolving() const { return m_isResolving; }

    // "<n> overlapping edits require a decision."
    static QString footerText(qsizetype conflicts);

    // Makes `chosen` the working copy through the model, then closes the sheet; does nothing while a
    // resolution runs or without the right to edit.
    // `songFields` are the chosen side's title, status and tags where both sides changed them.
    void resolve(const ZoduzeSongDocumentV1& chosen, const SongWorkspaceModel::SongFieldValues& songFields = {});

private:
    // A draft's column; `songFields`, where the sides differ in them, head the text.
    QWidget* conflictColumn(const QString& title, const ZoduzeSongDocumentV1& document,
                            const SongWorkspaceModel::SongFieldValues& songFields, const QColor& accent,
                            const QString& objectName);
    void refreshButtons();

    SongWorkspaceModel& m_model;
    ConflictDraft m_conflict;
    bool m_isResolving = false;
    QPushButton* m_keepCloud;  // "keep-cloud-draft"
    QPushButton* m_keepMine;   // "keep-my-draft"
};

}  // namespace zoduze
