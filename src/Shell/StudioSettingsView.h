#pragma once

#include <QWidget>

namespace zoduze {

class StudioAppModel;

// The settings window's content over the application model.
class StudioSettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit StudioSettingsView(StudioAppModel& appModel, QWidget* parent = nullptr);

    StudioAppModel& appModel() const { return m_appModel; }

private:
    StudioAppModel& m_appModel;
};

}  // namespace zoduze
