#pragma once

#include "Domain/Song/ZoduzeSongDocument.h"
#include "Domain/Writing/WritingAids.h"
#include "Views/Workspace/LyricLineTextView.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QMenu;

namespace zoduze {

class LyricEditingSession;
class ManuscriptSectionButton;

// One lyric line of a manuscript section: its number, its editor, its syllable count and rhyme, the button
// that deletes it and the menu of its preserved alternates, over a hairline. The row changes no song itself:
// it says what the writer asked for through its signals, and shows what its section gives it.
//
// The editor keeps the text as the writer typed it while the song answers the row's own edit; a change that
// comes from elsewhere (a transposition, another window) replaces the editor's text.
class ManuscriptSectionLineRow final : public QWidget {
    Q_OBJECT
public:
    // What the row shows, derived from the song by its section.
    struct Content {
        SongLine line;
        LyricLineTextView::Configuration configuration;
        // The section holds at least two lines and the song may be edited.
        bool canDelete = false;
        bool canEdit = true;
        std::optional<SongLineAnalysis> analysis;
    };

    // The line's syllable count as its badge shows it: a dash where the writing aids do not count the line.
    static QString syllableBadge(const std::optional<SongLineAnalysis>& analysis);

    ManuscriptSectionLineRow(LyricEditingSession& session, const Content& content, QWidget* parent = nullptr);

    void setContent(const Content& content);
    const Content& content() const { return m_content; }

    LyricLineTextView* lineView() const { return m_editor; }
    QLabel* numberLabel() const { return m_number; }
    QLabel* syllableBadgeLabel() const { return m_badge; }
    QLabel* rhymeLabel() const { return m_rhyme; }
    QWidget* manualMark() const { return m_pencil; }
    ManuscriptSectionButton* deleteButton() const { return m_delete; }
    ManuscriptSectionButton* alternatesButton() const { return m_alternates; }

    // The line's context menu, which its editor takes the keyboard for: the song's Undo and Redo and the editing
    // items (the Edit menu's actions), the chords that apply where the caret stands, and the line's own entries;
    // the caller owns it.
    QMenu* makeContextMenu();

    // Puts the row's keyboard stops right after `previous`, in the order they are shown; gives the last one.
    QWidget* chainTabOrder(QWidget* previous);
    // The last of the row's keyboard stops, shown or not.
    QWidget* lastTabStop() const;

signals:
    // The text as the writer left it after an edit in the line's editor.
    void textEdited(const QString& text);
    // The line's editor took the focus.
    void focused();
    void deleteRequested();
    // Return in the line's editor: `kept` stays in the line and `carried` starts the next one.
    void lineBreakRequested(const QString& kept, const QString& carried);
    void preserveRequested();
    void alternativeChosen(const QUuid& alternativeID);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The steps of making the row, in the order they run, each part after the one before it in the row: the line's
    // number; the writing aids (the syllable badge over the pencil and the rhyme); the delete and alternates
    // buttons, each in its own column.
    QLabel* makeNumber();
    QWidget* makeAids();
    void makeButtons(QHBoxLayout& layout);
    void fillAlternatives(QMenu* menu);
    void editorTextEdited(const QString& text);

    Content m_content;
    QPointer<LyricEditingSession> m_session;
    QLabel* m_number;
    LyricLineTextView* m_editor;
    QLabel* m_badge;
    QWidget* m_pencil;
    QLabel* m_rhyme;
    ManuscriptSectionButton* m_delete;
    ManuscriptSectionButton* m_alternates;
    QMenu* m_alternatesMenu = nullptr;
    QList<SongLineAlternative> m_shownAlternatives;
    // The stored text the song gave back for the row's own last edit, while no other change has come since.
    std::optional<QString> m_accepted;
    bool m_writing = false;
};

}  // namespace zoduze
