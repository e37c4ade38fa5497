#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QTimer>

class QVBoxLayout;

namespace zoduze {

class LyricEditingSession;
class SongWorkspaceModel;
class WritingInspectorView;

// The right-hand rail of the song window. In the write mode it holds the writing inspector, made anew for each
// return to that mode (while the rail shows another mode, so that the return does not wait for it); in every
// other mode a short fixed panel: the rule of the mode and two facts about the song, counted from the model
// whenever it publishes a change. It edits nothing.
class WorkspaceInspector final : public QScrollArea {
    Q_OBJECT
public:
    WorkspaceInspector(SongWorkspaceModel& model, LyricEditingSession& editingSession, QWidget* parent = nullptr);

    // The writing inspector while the rail is in the write mode.
    WritingInspectorView* writingInspector() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void modeChanged();
    // Shows the fixed panel of the current mode, made the first time; nothing in the write mode.
    void refreshPanel();
    void clear();
    // Makes, unseen, the writing inspector the next return to Write shows.
    void prepareWritingInspector();

    SongWorkspaceModel& m_model;
    LyricEditingSession& m_editingSession;
    QVBoxLayout* m_stack;
    QPointer<WritingInspectorView> m_writingInspector;
    QPointer<WritingInspectorView> m_nextWritingInspector;
    QTimer m_preparing;
    // The heading and the two labels of a fixed panel.
    QList<QPointer<QWidget>> m_panel;
};

}  // namespace zoduze
