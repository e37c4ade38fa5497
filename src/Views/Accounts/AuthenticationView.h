#pragma once

#include "Views/Common/StudioLabels.h"

#include <QPixmap>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zoduze {

class StudioAppModel;

// The cloud account sheet: a brand pane beside a form that signs in, requests an account or signs in with
// Google. Every action goes to the application model, whose error message the window's alert shows. The
// sheet never closes itself on a sign-in: whoever presents it closes it once a cloud session is active.
// "Cancel" and Escape leave it without signing in.
class AuthenticationView final : public StudioSheet {
    Q_OBJECT
public:
    explicit AuthenticationView(StudioAppModel& appModel, QWidget* parent = nullptr);

    bool isCreatingAccount() const { return m_isCreatingAccount; }
    void setCreatingAccount(bool creating);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeBrandPane(bool narrow);
    QWidget* makeFormPanel();
    void refresh();
    void submit();

    StudioAppModel& m_appModel;
    bool m_isCreatingAccount = false;
    QPixmap m_glow;
    QLabel* m_title = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_mainButton = nullptr;
    QPushButton* m_googleButton = nullptr;
    QPushButton* m_modeLink = nullptr;
};

}  // namespace zoduze
