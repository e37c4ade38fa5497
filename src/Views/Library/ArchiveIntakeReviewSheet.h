#pragma once

#include "Domain/Ideas/ArchiveIntake.h"
#include "Domain/Ideas/IdeaRecord.h"

#include <QDialog>
#include <QList>

#include <functional>

namespace zoduze {

class StudioAppModel;

// Reviews a staged archive before its files become ideas. When the import gives new ideas it calls
// `onComplete` with them and then dismisses itself; cancelling discards the staging. For now a frame that only
// closes.
class ArchiveIntakeReviewSheet final : public QDialog {
    Q_OBJECT
public:
    using OnComplete = std::function<void(const QList<IdeaRecordV1>&)>;

    ArchiveIntakeReviewSheet(StudioAppModel& appModel, ArchiveIntakeSession session, OnComplete onComplete,
                             QWidget* parent = nullptr);

    const ArchiveIntakeSession& session() const { return m_session; }
    const OnComplete& onComplete() const { return m_onComplete; }

private:
    StudioAppModel& m_appModel;
    ArchiveIntakeSession m_session;
    OnComplete m_onComplete;
};

}  // namespace zoduze
