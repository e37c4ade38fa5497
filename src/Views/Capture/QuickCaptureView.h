#pragma once

#include "Domain/Ideas/IdeaRecord.h"

#include <QDialog>

#include <functional>
#include <optional>

namespace zoduze {

class StudioAppModel;
class StudioAudioRecorder;

// The Quick Capture sheet for a new idea (no idea) or an existing one, recording with the application's
// recorder. It dismisses itself before it calls a hook: `onConvert` with the saved idea when the writer turns
// it into a song, `onShowIdeas` when the writer asks for the Ideas inbox. For now a frame that only closes.
class QuickCaptureView final : public QDialog {
    Q_OBJECT
public:
    using OnConvert = std::function<void(const IdeaRecordV1&)>;

    QuickCaptureView(StudioAppModel& appModel, std::optional<IdeaRecordV1> idea, StudioAudioRecorder& recorder,
                     OnConvert onConvert, std::function<void()> onShowIdeas, QWidget* parent = nullptr);

    const std::optional<IdeaRecordV1>& idea() const { return m_idea; }
    StudioAudioRecorder& recorder() const { return m_recorder; }
    const OnConvert& onConvert() const { return m_onConvert; }
    const std::function<void()>& onShowIdeas() const { return m_onShowIdeas; }

private:
    StudioAppModel& m_appModel;
    std::optional<IdeaRecordV1> m_idea;
    StudioAudioRecorder& m_recorder;
    OnConvert m_onConvert;
    std::function<void()> m_onShowIdeas;
};

}  // namespace zoduze
