#pragma once

#include <memory>

namespace zoduze {

class StudioAppModel;
class ZazaduVodoroApp;

// The one place that builds the application: its model over the system's stores and devices, then the
// windows over that model. Make it once the QApplication exists; the primary window is shown at once.
class AppComposition {
public:
    AppComposition();
    ~AppComposition();
    AppComposition(const AppComposition&) = delete;
    AppComposition& operator=(const AppComposition&) = delete;

    StudioAppModel& appModel() const { return *m_appModel; }
    ZazaduVodoroApp& app() const { return *m_app; }

private:
    std::unique_ptr<StudioAppModel> m_appModel;
    std::unique_ptr<ZazaduVodoroApp> m_app;
};

}  // namespace zoduze
