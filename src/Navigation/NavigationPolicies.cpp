/*
 * Decides whether a song may be left during a recording and which side rails show, from the
 * arguments alone and with no state kept.
 */
#include "Navigation/NavigationPolicies.h"

namespace zoduze {

RecordingNavigationDecision RecordingNavigationPolicy::decision(QUuid leaving, bool isRecording,
                                                                std::optional<QUuid> recordingContextID)
{
    if (!isRecording) return RecordingNavigationDecision::proceed;
    // An empty optional equals no id, so a recording that belongs to no song falls through to
    // blockedByOtherProject.
    if (recordingContextID == leaving) return RecordingNavigationDecision::requireStopSaveDiscard;
    return RecordingNavigationDecision::blockedByOtherProject;
}

FocusRailPresentation::FocusRailPresentation(bool isFocusMode, bool sidebarPreference, bool inspectorPreference)
    : showsSidebar(sidebarPreference && !isFocusMode)
    , showsInspector(inspectorPreference && !isFocusMode)
{
}

// Both limits are inclusive: with both preferences on and no focus mode, a width of 1100 passes
// 1060 but not 1180, so only the sidebar shows.
ResponsiveWorkspaceRailLayout::ResponsiveWorkspaceRailLayout(double availableWidth, bool sidebarPreference,
                                                             bool inspectorPreference, bool isFocusMode)
    // Comparisons with NaN are false, so a width that is not a number shows neither rail.
    : showsSidebar(!isFocusMode && sidebarPreference && availableWidth >= sidebarCollapseWidth)
    , showsInspector(!isFocusMode && inspectorPreference && availableWidth >= inspectorCollapseWidth)
{
}

}  // namespace zoduze
