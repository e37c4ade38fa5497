#pragma once

#include <QMainWindow>

#include <memory>

class QCloseEvent;

namespace zoduze {

class ErrorPresenter;
class SongWorkspaceModel;
class SongWorkspaceView;

// The window of one song: its workspace with its own toolbar and both rails, the song's error alert, and
// what closing the window asks. It keeps the model it was made with for its whole life, so the song's
// session outlives any other window that shows it.
//
// While the application's recorder records for this song the window stays open. Closing stops the song's
// sketch player and first writes an edit not yet saved: the window goes once the song is saved, and stays,
// showing why, when the save fails.
class SongWindowRoot final : public QMainWindow {
    Q_OBJECT
public:
    explicit SongWindowRoot(std::shared_ptr<SongWorkspaceModel> model, QWidget* parent = nullptr);
    ~SongWindowRoot() override;

    const std::shared_ptr<SongWorkspaceModel>& model() const { return m_model; }
    SongWorkspaceView* workspace() const { return m_workspace; }
    ErrorPresenter& errorPresenter() const { return *m_errors; }

    // False while this song records; "Close Window" follows it.
    bool canClose() const;
    // True from a close that waits for the song's save until that save ends.
    bool isSavingToClose() const { return m_isSavingToClose; }

signals:
    void canCloseChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void saveThenClose();

    const std::shared_ptr<SongWorkspaceModel> m_model;
    SongWorkspaceView* m_workspace;
    ErrorPresenter* m_errors;
    bool m_couldClose = true;
    bool m_isSavingToClose = false;
};

}  // namespace zoduze
