#pragma once

#include <QAbstractButton>

#include <functional>

class QLabel;

namespace zoduze {

class LocalProfileAvatarView;
class StudioAppModel;

namespace internal {

// The sidebar's foot: the writer's avatar and name and whether the workspace is local or in the cloud. A
// click, or Space or Return on it, opens the settings window. Follows the model's session and profile.
class AccountFooter final : public QAbstractButton {
    Q_OBJECT
public:
    AccountFooter(StudioAppModel& appModel, std::function<void()> openSettings, QWidget* parent = nullptr);

    LocalProfileAvatarView* avatar() const { return m_avatar; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    StudioAppModel& m_appModel;
    LocalProfileAvatarView* m_avatar;
    QLabel* m_name;       // objectName "account-footer-name"
    QLabel* m_workspace;  // objectName "account-footer-workspace"
    QLabel* m_status;     // objectName "account-footer-status"
    QString m_statusSymbol;
};

}  // namespace internal
}  // namespace zoduze
