#pragma once

#include <QDialog>

namespace zoduze {

class StudioAppModel;

// The cloud account sheet. It never closes itself on a sign-in: whoever presents it closes it once a cloud
// session is active. For now a frame that only closes.
class AuthenticationView final : public QDialog {
    Q_OBJECT
public:
    explicit AuthenticationView(StudioAppModel& appModel, QWidget* parent = nullptr);

private:
    StudioAppModel& m_appModel;
};

}  // namespace zoduze
