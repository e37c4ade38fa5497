#pragma once

#include <QMainWindow>

#include <memory>

namespace zoduze {

class SongWorkspaceModel;
class SongWorkspaceView;

// The window of one song: its workspace with its own toolbar and both rails. It keeps the model it was made
// with for its whole life, so the song's session outlives any other window that shows it.
class SongWindowRoot final : public QMainWindow {
    Q_OBJECT
public:
    explicit SongWindowRoot(std::shared_ptr<SongWorkspaceModel> model, QWidget* parent = nullptr);
    ~SongWindowRoot() override;

    const std::shared_ptr<SongWorkspaceModel>& model() const { return m_model; }
    SongWorkspaceView* workspace() const { return m_workspace; }

private:
    const std::shared_ptr<SongWorkspaceModel> m_model;
    SongWorkspaceView* m_workspace;
};

}  // namespace zoduze
