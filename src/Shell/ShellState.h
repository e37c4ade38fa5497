#pragma once

#include "Domain/Ideas/ArchiveIntake.h"
#include "Shell/ShellRequests.h"

#include <optional>

namespace zoduze {

// What the primary window's shell has been asked to present: its importers, sheets and dialogs. One value,
// changed as a whole, so that a change is announced once and only when something differs.
struct ShellState {
    // The four importers' panels.
    bool isOpeningProject = false;
    bool isImporting = false;
    bool isImportingCaptureIdea = false;
    bool isSelectingArchive = false;
    // The sheets and the recording decision.
    bool isSigningIn = false;
    bool showsBetaFeedback = false;
    bool showsCollaborators = false;
    bool showsRecordingDecision = false;
    bool showsRecordingRecovery = false;
    std::optional<IdeaCaptureRequest> captureRequest;
    std::optional<IdeaConversionRequest> conversionRequest;
    std::optional<IdeaAttachmentRequest> attachmentRequest;
    std::optional<ArchiveIntakeSession> archiveIntakeSession;
    // Set once the launch's seed song has been opened, so it opens at most once.
    bool didAutoOpenSeedSong = false;

    bool raisesImporter() const
    {
        return isOpeningProject || isImporting || isImportingCaptureIdea || isSelectingArchive;
    }

    friend bool operator==(const ShellState&, const ShellState&) = default;
};

}  // namespace zoduze
