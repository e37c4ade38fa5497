#pragma once

#include <QUuid>

#include <optional>

namespace zoduze {

enum class RecordingNavigationDecision { proceed, requireStopSaveDiscard, blockedByOtherProject };

// Whether a song may be left while the one recorder of the process is recording.
namespace RecordingNavigationPolicy {
// `recordingContextID` is the song the recording belongs to, absent when it belongs to none.
RecordingNavigationDecision decision(QUuid leaving, bool isRecording, std::optional<QUuid> recordingContextID);
}  // namespace RecordingNavigationPolicy

// The rails of a song as focus mode leaves them: focus mode hides both whatever the preferences say.
struct FocusRailPresentation {
    bool showsSidebar = true;
    bool showsInspector = true;

    FocusRailPresentation(bool isFocusMode, bool sidebarPreference, bool inspectorPreference);

    friend bool operator==(const FocusRailPresentation&, const FocusRailPresentation&) = default;
};

// The rails of a song as the space available to its workspace allows: the song form needs less room than
// the inspector, so between the two widths only the song form shows, and below both the manuscript keeps
// the whole width. A width that is not a number shows neither rail.
struct ResponsiveWorkspaceRailLayout {
    static constexpr double sidebarCollapseWidth = 1060.0;
    static constexpr double inspectorCollapseWidth = 1180.0;

    bool showsSidebar = false;
    bool showsInspector = false;

    ResponsiveWorkspaceRailLayout(double availableWidth, bool sidebarPreference, bool inspectorPreference,
                                  bool isFocusMode);

    friend bool operator==(const ResponsiveWorkspaceRailLayout&, const ResponsiveWorkspaceRailLayout&) = default;
};

}  // namespace zoduze
