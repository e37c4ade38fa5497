#include "Views/Capture/QuickCaptureView.h"

#include "Views/Common/internal/PlaceholderSheet.h"

namespace zoduze {

QuickCaptureView::QuickCaptureView(StudioAppModel& appModel, std::optional<IdeaRecordV1> idea,
                                   StudioAudioRecorder& recorder, OnConvert onConvert,
                                   std::function<void()> onShowIdeas, QWidget* parent)
    : QDialog(parent)
    , m_appModel(appModel)
    , m_idea(std::move(idea))
    , m_recorder(recorder)
    , m_onConvert(std::move(onConvert))
    , m_onShowIdeas(std::move(onShowIdeas))
{
    internal::buildPlaceholderSheet(this, QStringLiteral("quick-capture-sheet"), QStringLiteral("Quick Capture"));
}

}  // namespace zoduze
