#pragma once

#include <QDialog>

namespace zoduze {

class SongWorkspaceModel;

// The people of one song. For now a frame that only closes.
class CollaborationSheet final : public QDialog {
    Q_OBJECT
public:
    explicit CollaborationSheet(SongWorkspaceModel& model, QWidget* parent = nullptr);

    SongWorkspaceModel& model() const { return m_model; }

private:
    SongWorkspaceModel& m_model;
};

}  // namespace zoduze
