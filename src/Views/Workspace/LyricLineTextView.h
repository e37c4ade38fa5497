#pragma once

#include <QPointer>
#include <QTextEdit>
#include <QTextLayout>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QSyntaxHighlighter;
class QVBoxLayout;

namespace zoduze {

class LyricEditingSession;
struct LyricEditorCommand;
struct LyricTextSelection;

// The text editor of one lyric line: frameless, without scroll bars, as tall as its text. It hands its line
// keys (Return, Alt with an arrow or a digit) and its focus to the handlers its line view sets; Home and End go
// to the ends of the whole line, not of a wrapped row; the Menu key and Shift+F10 open its context menu; every
// other key is typed as in any text editor.
class ZoduzeLyricTextView final : public QTextEdit {
    Q_OBJECT
public:
    explicit ZoduzeLyricTextView(QWidget* parent = nullptr);

    // Alt with a digit 1 to 7 gives the 0-based scale degree; the key is never typed once there is a handler.
    std::function<void(int)> scaleDegreeHandler;
    // Alt with Up or Down gives -1 or +1; true when it was handled.
    std::function<bool(long long)> lineNavigationHandler;
    // Return or Enter: the line is to be broken at the caret; true when it was handled. A lyric line holds no
    // line break of its own, so the key is never typed.
    std::function<bool()> lineBreakHandler;
    // Runs after the editor took the focus or a click placed its caret, once that event is done.
    std::function<void()> focusHandler;
    // Backspace at the line's start gives -1, Delete at its end +1: the line is to be joined to its neighbour;
    // true when it was handled.
    std::function<bool(int)> joinHandler;
    // Ctrl+Home gives false, Ctrl+End true: the caret goes to the song's first or last line.
    std::function<bool(bool)> songEdgeHandler;
    // Page Up gives -1, Page Down +1: the caret moves by a page of lines.
    std::function<bool(int)> pageHandler;
    // Up on the line's first row gives -1, Down on its last row +1, with the caret's x in the viewport: the
    // caret goes to the neighbouring line, as near that x as its text allows.
    std::function<bool(int, int)> neighbourHandler;
    // Text of several lines pasted or dropped: each of its lines is to become a lyric line; true when it was
    // handled.
    std::function<bool(const QStringList&)> linesPasteHandler;
    // The song window's history takes Undo and Redo: the editor keeps no history of its own.
    void leaveUndoToWindow();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The direction a lyric line reads in: that of its first letter outside the chord tokens, so that a chord
    // written in front of a right-to-left lyric does not turn the line left-to-right. Left to right without
    // such a letter.
    static Qt::LayoutDirection lyricDirection(const QString& inlineChordText);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What of `text` may go in at the caret, in place of the selection: a character typed or pasted never
    // grows past the most code points one keeps (Text::boundedInsertion).
    QString insertable(const QString& text) const;
    void notifyFocusLater();
    void followContentHeight();
    // Whether the caret stands on the line's first or last wrapped row.
    bool caretOnEdgeRow(bool last) const;
    bool m_leavesUndoToWindow = false;
    // Lays the line out in its lyric's direction, as its text now reads.
    void followLyricDirection();
};

// A lyric line as painted while no editor is made for it: its text with the chord tokens styled, as tall as its
// text at its width. It is a keyboard stop; the focus, a click or a context menu make the line's editor, which
// takes its place. A change of its text tells assistive technology.
class LyricLineFace final : public QWidget {
    Q_OBJECT
public:
    explicit LyricLineFace(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // A viewer's line: assistive technology reads it as read-only.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    // Makes the line's editor; the face hands the event on to it.
    std::function<void(QFocusEvent*)> realise;

    QSize sizeHint() const override;
    // The height its text needs at `width`, its insets included.
    int heightAtWidth(int width) const;
    // The text as painted, laid out at the face's width; x and y count from the text's top left, inside the
    // insets.
    const QTextLayout& textLayout() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void layOut(int width) const;
    void followContentHeight();

    QString m_text;
    bool m_readOnly = false;
    QFont m_base;
    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable int m_layoutWidth = -1;
    mutable int m_height = 0;
};

// One lyric line of the manuscript, shown as inline-chord text ("[G]hold [D/F#]on") with its chord tokens
// styled. Typing goes out through `textEdited`; the caret's place goes to the editing session while the line
// holds the keyboard focus; the session's commands for the line (insert or remove a chord, take the focus)
// are carried out here, each as one undo step.
class LyricLineTextView final : public QWidget {
    Q_OBJECT
public:
    struct Configuration {
        QUuid songID;
        QUuid sectionID;
        QUuid lineID;
        // 1-based within the section.
        long long lineNumber = 1;
        bool isEditable = true;
        // Entry i goes in with Alt and the digit i + 1.
        QStringList scaleChords;
        // The section's label as shown; the line's accessible name says it after the number.
        QString sectionLabel;
    };

    LyricLineTextView(LyricEditingSession& session, Configuration configuration, const QString& text,
                      QWidget* parent = nullptr);
    ~LyricLineTextView() override;

    const Configuration& configuration() const { return m_configuration; }
    // Takes the host's newest configuration; the line id stays the one it was made for.
    void setConfiguration(const Configuration& configuration);

    QString text() const;
    // A change of the text from outside: replaced without an edit of its own, the caret kept at its start as
    // far as the new text reaches.
    void setText(const QString& text);

    // The line's editor, made on first need: until the writer reaches the line, it is only painted.
    ZoduzeLyricTextView* textView() const;
    bool hasEditor() const { return m_textView != nullptr; }
    // The line's keyboard stop: its editor once made, else its painted face.
    QWidget* focusStop() const;

    // Carries out a session command; what the session's handler answers.
    bool perform(const LyricEditorCommand& command);
    // Gives the line's editor the keyboard with `selection` (clamped to the text) and nothing else: the page is
    // neither scrolled nor laid out, for a page in the middle of showing a change.
    void takeKeyboard(const LyricTextSelection& selection);

signals:
    // The text as the writer left it after each edit.
    void textEdited(const QString& text);
    // The line took the focus.
    void focused();
    // The line's editor was made and took the painted line's place.
    void editorRealised(ZoduzeLyricTextView* editor);
    // Return was pressed: the text before the caret stays in the line, the rest is to start the next line.
    void lineBreakRequested(const QString& kept, const QString& carried);
    // Backspace at the line's start (-1) or Delete at its end (+1): the line is to join its neighbour.
    void joinRequested(int direction);
    // Several lines were pasted over the selection: `kept` stays in front of the first, `carried` follows the
    // last.
    void linesPasted(const QString& kept, const QStringList& lines, const QString& carried);

private:
    void registerHandler();
    void unregisterHandler();
    void publishEditingContext();
    void textChanged();
    // Replaces the range with `replacement` as one undo step and leaves the caret after it.
    void replaceRange(qsizetype location, qsizetype length, const QString& replacement);

    // The session may go before its lines when the workspace is taken down.
    QPointer<LyricEditingSession> m_session;
    Configuration m_configuration;
    void realiseEditor();
    void replaceFaceWithEditor();
    void handEditorKeysToSession();

    QString m_text;
    QVBoxLayout* m_layout;
    // The painted line until the editor is made, which replaces it for good.
    LyricLineFace* m_face;
    ZoduzeLyricTextView* m_textView = nullptr;
    QSyntaxHighlighter* m_highlighter = nullptr;
    std::optional<QUuid> m_registrationID;
    bool m_replacing = false;
};

}  // namespace zoduze
