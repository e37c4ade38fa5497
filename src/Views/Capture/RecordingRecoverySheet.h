#pragma once

#include "Domain/Projects/PendingRecording.h"
#include "Views/Common/StudioLabels.h"

#include <QUuid>

#include <optional>

namespace zoduze {

class RecyclingList;
class StudioAppModel;

// The texts of a recovery row.
namespace RecordingRecoveryText {

// What the recording was made for: a song's take, an idea's sketch, or nothing known.
QString sourceText(const std::optional<RecordingContext>& context);
// "Recover to Song" or "Recover to Idea"; empty without a context.
QString recoverTitle(const std::optional<RecordingContext>& context);
// When the recording began: day, short month, hour and minute in the user's locale.
QString dateText(const QDateTime& createdAt);

}  // namespace RecordingRecoveryText

// Lists the recordings an interrupted run left behind, one row each, and puts one at a time back where it
// was made or keeps it as a new idea. Rows are made only for the part of the list in view, so thousands of
// leftover files cost only what shows. It closes itself once an action leaves nothing to recover.
class RecordingRecoverySheet final : public StudioSheet {
    Q_OBJECT
public:
    explicit RecordingRecoverySheet(StudioAppModel& appModel, QWidget* parent = nullptr);

    // The recording whose action runs; every row's actions wait for it.
    const std::optional<QUuid>& workingID() const { return m_workingID; }
    // The list the rows live in.
    RecyclingList* list() const { return m_list; }

private:
    void refreshRows();
    void refreshButtons();
    void run(const PendingRecording& recording, bool recover);

    StudioAppModel& m_appModel;
    std::optional<QUuid> m_workingID;
    RecyclingList* m_list = nullptr;
};

}  // namespace zoduze
