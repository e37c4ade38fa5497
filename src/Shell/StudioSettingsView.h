#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace zoduze {

class LocalProfileAvatarView;
class StudioAppModel;

namespace internal {
class ShellPresentation;
}

// The settings window's content: the product header, the local writer's profile card, the account state, a
// notice about the cloud features and a footer with the account and feedback buttons, in one scrolling column.
// Every text follows the application model; the view changes nothing itself but through the model's sign-out.
// It presents the sign-in sheet and the profile editor while their flags are raised.
class StudioSettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit StudioSettingsView(StudioAppModel& appModel, QWidget* parent = nullptr);

    StudioAppModel& appModel() const { return m_appModel; }

    bool isSigningIn() const { return m_isSigningIn; }
    void setSigningIn(bool value);
    bool isEditingProfile() const { return m_isEditingProfile; }
    void setEditingProfile(bool value);

signals:
    void isSigningInChanged();
    void isEditingProfileChanged();
    // "Beta Feedback…" was pressed: the sheet is the primary window's, so nothing opens here.
    void betaFeedbackRequested();

private:
    QWidget* makeHeader();
    QWidget* makeProfileCard();
    QWidget* makeAccountRows();
    QWidget* makeCloudNotice();
    QWidget* makeFooter();
    void setUpSheets();
    // Brings every text and button in line with the model.
    void refresh();

    StudioAppModel& m_appModel;
    bool m_isSigningIn = false;
    bool m_isEditingProfile = false;

    QHBoxLayout* m_cardRow = nullptr;
    LocalProfileAvatarView* m_avatar = nullptr;  // objectName "profile-avatar"
    QLabel* m_name = nullptr;                    // objectName "settings-profile-name"
    QLabel* m_role = nullptr;                    // objectName "settings-profile-role"
    QLabel* m_location = nullptr;                // objectName "settings-profile-location"
    QPushButton* m_profileButton = nullptr;      // objectName "settings-profile-button"
    QWidget* m_localRows = nullptr;              // objectName "settings-local-rows"
    QWidget* m_cloudRows = nullptr;              // objectName "settings-cloud-rows"
    QLabel* m_cloudAccount = nullptr;            // objectName "settings-cloud-account"
    QLabel* m_email = nullptr;                   // objectName "settings-email"
    QLabel* m_eyebrow = nullptr;                 // objectName "settings-cloud-eyebrow"
    QPushButton* m_signOut = nullptr;            // objectName "settings-sign-out"
    QPushButton* m_signIn = nullptr;             // objectName "settings-sign-in"
    QPushButton* m_betaFeedback = nullptr;       // objectName "settings-beta-feedback"
};

}  // namespace zoduze
