#pragma once

#include "Domain/Ideas/IdeaRecord.h"

#include <QDialog>
#include <QUuid>

#include <functional>

namespace zoduze {

class StudioAppModel;

// Attaches an idea to a song the writer picks (none at first). Once the application model has attached it,
// it calls `onAttached` with the song's id and then dismisses itself. For now a frame that only closes.
class IdeaAttachmentSheet final : public QDialog {
    Q_OBJECT
public:
    using OnAttached = std::function<void(QUuid songID)>;

    IdeaAttachmentSheet(StudioAppModel& appModel, IdeaRecordV1 idea, OnAttached onAttached, QWidget* parent = nullptr);

    const IdeaRecordV1& idea() const { return m_idea; }
    const OnAttached& onAttached() const { return m_onAttached; }

private:
    StudioAppModel& m_appModel;
    IdeaRecordV1 m_idea;
    OnAttached m_onAttached;
};

}  // namespace zoduze
