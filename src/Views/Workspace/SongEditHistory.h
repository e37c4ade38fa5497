#pragma once

#include "Domain/Song/ZoduzeSongDocument.h"
#include "Views/Workspace/LyricEditingSession.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <optional>

class QUndoStack;

namespace zoduze {

class SongWorkspaceModel;

// The place an edit leaves the caret: a lyric line and the selection in it.
struct SongEditPlace {
    QUuid lineID;
    LyricTextSelection selection;

    friend bool operator==(const SongEditPlace&, const SongEditPlace&) = default;
};

// One song window's history of the edits to its song, in the order they were made, whatever made them: typing
// in a line (grouped as a text editor groups it), line breaks and joins, lines and sections added, moved,
// copied or deleted, transposing and the song's properties. It watches the song's document: every change the
// writer makes is one entry holding the document before and after it. Undo and Redo put the other one back and
// hand the caret to the line the change touched, so the page shows it. A song read again from outside with a
// different document leaves no history to take back. It hands itself to the editing session, through which the
// window's views reach it.
class SongEditHistory final : public QObject {
    Q_OBJECT
public:
    static constexpr int entryLimit = 500;

    SongEditHistory(SongWorkspaceModel& model, LyricEditingSession& session, QObject* parent = nullptr);
    ~SongEditHistory() override;

    // Gives the next edit its name in the Edit menu ("Duplicate Section").
    void nameNextEdit(const QString& name) { m_pendingName = name; }
    // The document went from `before` to `after`; `reread` when the song was read again rather than edited.
    void documentChanged(const std::optional<ZoduzeSongDocumentV1>& before,
                         const std::optional<ZoduzeSongDocumentV1>& after, bool reread);

    bool canUndo() const;
    bool canRedo() const;
    // What Undo and Redo would take back or do again: "Typing", "Duplicate Section"; empty when nothing.
    QString undoText() const;
    QString redoText() const;
    bool undo();
    bool redo();
    void clear();
    int count() const;

    // Where the caret goes to show the change from `other` to `target`: the first line the change brought,
    // else the caret's line among those whose text changed, else the first of them, else `hint` when its line
    // is still there, else the line before the first one that went.
    static std::optional<SongEditPlace> placeOfChange(const ZoduzeSongDocumentV1& target,
                                                      const ZoduzeSongDocumentV1& other,
                                                      const std::optional<SongEditPlace>& hint);
    // The name of a change the writer did not name: "Typing", "Add Section", "Capo Change".
    static QString describeChange(const ZoduzeSongDocumentV1& before, const ZoduzeSongDocumentV1& after);

signals:
    // The history gained, lost or moved through an entry.
    void changed();

private:
    class Entry;
    void apply(const ZoduzeSongDocumentV1& document, const std::optional<SongEditPlace>& place);

    SongWorkspaceModel& m_model;
    QPointer<LyricEditingSession> m_session;
    QUndoStack* m_stack;
    QString m_pendingName;
    // While Undo or Redo puts a document back, that change is no new entry.
    bool m_replaying = false;
    // Whether typing may join the entry before it: any typing that goes on with it while nothing else came
    // between; after an Undo or a Redo, only typing that goes on inside the word where that entry stopped, so
    // that no step ends inside a word; nothing after the history was cleared.
    enum class Joining { none, withinWord, any };
    Joining m_joining = Joining::none;
};

}  // namespace zoduze
