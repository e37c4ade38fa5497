#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace zoduze {

class SongWorkspaceModel;

// The strip over the workspace while the song holds conflict drafts: what happened, how many drafts there are,
// and "Resolve", which opens the versions mode where they are settled. The host shows it only while there are
// drafts; it follows their count.
class ConflictBanner final : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 40;

    explicit ConflictBanner(SongWorkspaceModel& model, QWidget* parent = nullptr);

    QString countText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SongWorkspaceModel& m_model;
    QLabel* m_count;         // objectName "conflict-banner-count"
    QPushButton* m_resolve;  // objectName "conflict-banner-resolve"
};

}  // namespace zoduze
