#pragma once

#include <QWidget>

class QLabel;

namespace zoduze {

class SongWorkspaceModel;

// The strip over the workspace while the song's last save failed: why, in the save's own words (which package,
// what is wrong with it, where the text was kept). It takes no key: the writer goes on typing in the line, and the
// next save that works takes it away. Assistive technology hears it once as it appears or changes.
class SaveFailureBanner final : public QWidget {
    Q_OBJECT
public:
    explicit SaveFailureBanner(SongWorkspaceModel& model, QWidget* parent = nullptr);

    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    SongWorkspaceModel& m_model;
    QLabel* m_message;  // objectName "save-failure-message"
};

}  // namespace zoduze
