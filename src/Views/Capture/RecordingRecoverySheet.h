#pragma once

#include <QDialog>

namespace zoduze {

class StudioAppModel;

// Lists the recordings an interrupted run left behind, for recovery. For now a frame that only closes.
class RecordingRecoverySheet final : public QDialog {
    Q_OBJECT
public:
    explicit RecordingRecoverySheet(StudioAppModel& appModel, QWidget* parent = nullptr);

private:
    StudioAppModel& m_appModel;
};

}  // namespace zoduze
