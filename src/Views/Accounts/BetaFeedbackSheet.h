#pragma once

#include <QDialog>

namespace zoduze {

class StudioAppModel;

// The beta feedback sheet. For now a frame that only closes.
class BetaFeedbackSheet final : public QDialog {
    Q_OBJECT
public:
    explicit BetaFeedbackSheet(StudioAppModel& appModel, QWidget* parent = nullptr);

private:
    StudioAppModel& m_appModel;
};

}  // namespace zoduze
