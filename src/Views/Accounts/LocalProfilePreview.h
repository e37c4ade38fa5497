#pragma once

#include <QWidget>

class QLabel;

namespace zoduze {

class LocalProfileDraft;
class LocalProfileAvatarView;

// How the writer's local identity will appear: the avatar and the trimmed name over "LOCAL WORKSPACE". It
// reads the draft and follows every change to it.
class LocalProfilePreview final : public QWidget {
    Q_OBJECT
public:
    explicit LocalProfilePreview(LocalProfileDraft& draft, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    LocalProfileDraft& m_draft;
    LocalProfileAvatarView* m_avatar;
    QLabel* m_name;
};

}  // namespace zoduze
