#pragma once

#include "Domain/Song/ZoduzeSongDocument.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace zoduze {

class SongEditHistory;

// A range inside one lyric line's text, counted in UTF-16 code units; a length of 0 is a plain caret.
struct LyricTextSelection {
    long long location = 0;
    long long length = 0;

    friend bool operator==(const LyricTextSelection&, const LyricTextSelection&) = default;
};

// The inline chord token under the caret: its whole range, brackets included, and the text between them as
// written.
struct SelectedChordToken {
    LyricTextSelection range;
    QString symbol;

    friend bool operator==(const SelectedChordToken&, const SelectedChordToken&) = default;
};

// Where the caret of the focused lyric line is.
struct LyricEditingContext {
    QUuid songID;
    QUuid sectionID;
    QUuid lineID;
    // 1-based within the section.
    long long lineNumber = 1;
    LyricTextSelection selection;
    std::optional<SelectedChordToken> selectedChordToken;

    friend bool operator==(const LyricEditingContext&, const LyricEditingContext&) = default;
};

// One lyric line of the document in reading order.
struct LyricLineLocation {
    QUuid sectionID;
    QUuid lineID;
    // 1-based within the section.
    long long lineNumber = 1;

    friend bool operator==(const LyricLineLocation&, const LyricLineLocation&) = default;
};

// What the session asks of one line's text view.
struct LyricEditorCommand {
    enum class Kind { insertOrReplaceChord, focus, removeSelectedChord };

    Kind kind = Kind::focus;
    // The chord of `insertOrReplaceChord`, without brackets.
    QString chord;
    // The selection `focus` places; absent keeps the line's own caret.
    std::optional<LyricTextSelection> selection;
    // Instead: the caret as near this x of the line's viewport as its text allows, on its first row or, with
    // `lastRow`, its last.
    std::optional<int> x;
    bool lastRow = false;

    static LyricEditorCommand insertOrReplaceChord(QString symbol)
    {
        return {Kind::insertOrReplaceChord, std::move(symbol), std::nullopt, std::nullopt, false};
    }
    static LyricEditorCommand focus(std::optional<LyricTextSelection> selection)
    {
        return {Kind::focus, QString(), selection, std::nullopt, false};
    }
    static LyricEditorCommand removeSelectedChord()
    {
        return {Kind::removeSelectedChord, QString(), std::nullopt, std::nullopt, false};
    }
    static LyricEditorCommand focusAt(int x, bool lastRow)
    {
        return {Kind::focus, QString(), std::nullopt, x, lastRow};
    }
};

// The channel between the lyric line editors of one workspace view and its inspector: which line holds the
// caret and where, the line views that carry out the inspector's commands, and the chords inserted lately.
// It owns no text and edits nothing itself. Main thread only.
class LyricEditingSession final : public QObject {
    Q_OBJECT
public:
    // True when the line's view carried the command out.
    using Handler = std::function<bool(const LyricEditorCommand&)>;
    struct Registration {
        QUuid registrationID;
        Handler handler;
    };

    static constexpr qsizetype recentChordLimit = 8;

    explicit LyricEditingSession(QUuid songID, QObject* parent = nullptr);

    QUuid songID() const { return m_songID; }
    const std::optional<LyricEditingContext>& context() const { return m_context; }
    const QStringList& recentChords() const { return m_recentChords; }
    const QList<LyricLineLocation>& lineOrder() const { return m_lineOrder; }

    // A line view registers by storing its entry under its line id, replacing any earlier one.
    QHash<QUuid, Registration>& handlers() { return m_handlers; }
    const QHash<QUuid, Registration>& handlers() const { return m_handlers; }

    // The song window's history of edits, which takes Undo and Redo from every view sharing this session, and
    // which names the next edit they make; none outside a song window.
    SongEditHistory* history() const;
    void setHistory(SongEditHistory* history);
    // Gives the next edit its name in the Edit menu ("Add Line"), when there is a history.
    void nameNextEdit(const QString& name);

    // Makes the view of a line that has none yet, so that a command for it finds its handler: the page sets
    // it for the lines it has not made.
    void setLineRealiser(std::function<void(const QUuid& lineID)> realiser) { m_lineRealiser = std::move(realiser); }

    // A handler that holds `view` weakly: it answers false once the view is gone, else what `carry` answers.
    static Handler guardedHandler(QObject* view, Handler carry);

    // Removes the line's entry only when it is still this registration, so a newer registration survives the
    // late removal of an older one; a context on that line goes with it.
    void unregister(QUuid lineID, QUuid registrationID);
    // Takes a context of this song that differs from the current one.
    void updateContext(const LyricEditingContext& candidate);
    // Follows the document's lines; a context whose line moved follows it, one whose line left goes.
    void updateLineOrder(const ZoduzeSongDocumentV1& document);

    bool insertOrReplaceChord(const QString& symbol);
    bool removeSelectedChord();
    bool focus(QUuid lineID, std::optional<LyricTextSelection> selection);
    bool focusRelative(long long step);
    bool canFocusRelative(long long step) const;
    // The caret to the line `step` lines on, as near `x` as its text allows: on its last row when going up.
    bool focusNeighbour(long long step, int x);
    // The caret to the start of the song's first line, or to the end of its last.
    bool focusSongEdge(bool end);
    // A line's key asked for the chord of scale degree `degree` (1 to 7) where the song has no key to give it: the
    // page says why and offers the key.
    void askForKey(int degree) { emit keyWanted(degree); }

signals:
    void contextChanged();
    void recentChordsChanged();
    void keyWanted(int degree);

private:
    bool send(QUuid lineID, const LyricEditorCommand& command);
    // The line `focusRelative(step)` would move to; none when it would send nothing.
    std::optional<qsizetype> relativeTarget(long long step) const;
    void setContext(std::optional<LyricEditingContext> context);
    void remember(const QString& symbol);

    std::optional<LyricEditingContext> m_context;
    QStringList m_recentChords;
    const QUuid m_songID;
    QList<LyricLineLocation> m_lineOrder;
    // The blocks the order was read from.
    QList<SongBlock> m_orderedBlocks;
    QHash<QUuid, Registration> m_handlers;
    std::function<void(const QUuid&)> m_lineRealiser;
    QPointer<SongEditHistory> m_history;
};

}  // namespace zoduze
