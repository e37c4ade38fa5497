#include "Views/Workspace/LyricLineTextView.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"
#include "Domain/Song/LyricTextEditing.h"
#include "Views/Common/FocusRegions.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/internal/LyricLineLayout.h"
#include "Views/Workspace/internal/ManuscriptAccessibility.h"
#include "Views/Workspace/internal/ManuscriptInk.h"
#include "Views/Workspace/internal/ManuscriptMeasures.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zoduze {
namespace {

constexpr int verticalInset = ManuscriptMeasures::lineEditorVerticalInset;
// The focus ring is drawn just inside the editor's edge: the text starts clear of it.
constexpr int horizontalInset = ManuscriptMeasures::lineEditorHorizontalInset;

// The chord tokens in the monospaced token style over the line's serif base. It only lays formats over the
// text: no undo step, no change of the text.
class LyricTokenHighlighter final : public QSyntaxHighlighter {
public:
    explicit LyricTokenHighlighter(QTextDocument* document)
        : QSyntaxHighlighter(document)
    {
        m_token.setFont(StudioTypography::mono(LyricLineLayout::chordTokenSize, QFont::Medium));
        QColor ink = StudioPalette::scoreBlack();
        ink.setAlphaF(0.72F);
        m_token.setForeground(ink);
    }

protected:
    void highlightBlock(const QString& text) override
    {
        for (const auto& [start, length] : LyricLineLayout::chordTokenRanges(text)) setFormat(start, length, m_token);
    }

private:
    QTextCharFormat m_token;
};

// The editor's layout of its one paragraph: rows broken as the painted line breaks them, never inside a chord
// token. It draws the text, the selection and the caret, and answers where a point or a block is.
class LyricLineDocumentLayout final : public QAbstractTextDocumentLayout {
public:
    explicit LyricLineDocumentLayout(QTextDocument* document)
        : QAbstractTextDocumentLayout(document)
    {
    }

    void draw(QPainter* painter, const PaintContext& context) override
    {
        painter->save();
        painter->setPen(context.palette.color(QPalette::Text));
        const int cursorWidth = property("cursorWidth").isValid() ? property("cursorWidth").toInt() : 1;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            QTextLayout* layout = block.layout();
            const int start = block.position();
            const int length = block.length();
            QList<QTextLayout::FormatRange> selections;
            for (const Selection& selection : context.selections) {
                const int from = std::max(selection.cursor.selectionStart() - start, 0);
                const int to = std::min(selection.cursor.selectionEnd() - start, length);
                if (to > from) selections.append({from, to - from, selection.format});
            }
            layout->draw(painter, QPointF(), selections, context.clip);
            if (context.cursorPosition >= start && context.cursorPosition < start + length)
                layout->drawCursor(painter, QPointF(), context.cursorPosition - start, cursorWidth);
        }
        painter->restore();
    }

    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override
    {
        int nearest = -1;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            const QPointF at = point - layout->position();
            for (int row = 0; row < layout->lineCount(); ++row) {
                const QTextLine line = layout->lineAt(row);
                const bool above = at.y() < line.y() + line.height();
                if (accuracy == Qt::ExactHit) {
                    if (line.naturalTextRect().contains(at)) return block.position() + line.xToCursor(at.x());
                    continue;
                }
                nearest = block.position() + line.xToCursor(at.x());
                if (above) return nearest;
            }
        }
        return nearest;
    }

    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return m_size; }
    QRectF frameBoundingRect(QTextFrame*) const override { return QRectF(QPointF(), m_size); }

    QRectF blockBoundingRect(const QTextBlock& block) const override
    {
        const QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
        if (!layout) return {};
        return QRectF(layout->position(), QSizeF(m_size.width(), m_heights.value(block.blockNumber())));
    }

protected:
    void documentChanged(int, int, int) override
    {
        const QTextDocument* text = document();
        const qreal margin = text->documentMargin();
        const qreal textWidth = text->textWidth();
        // Without a width the text stands on one row.
        const qreal width = textWidth > 0 ? std::max<qreal>(1, textWidth - 2 * margin) : qreal(1 << 24);
        // Aligned as the painted line aligns it, to the side its lyric reads from.
        QTextOption option = text->defaultTextOption();
        option.setAlignment(option.textDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        qreal y = margin;
        qreal widest = 0;
        m_heights.clear();
        for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
            QTextLayout* layout = block.layout();
            layout->setTextOption(option);
            layout->beginLayout();
            const qreal height = LyricLineLayout::breakIntoRows(*layout, width,
                                                                LyricLineLayout::chordTokenRanges(block.text()));
            layout->endLayout();
            layout->setPosition(QPointF(margin, y));
            for (int row = 0; row < layout->lineCount(); ++row)
                widest = std::max(widest, layout->lineAt(row).naturalTextWidth());
            m_heights.append(height);
            y += height;
        }
        const QSizeF size(textWidth > 0 ? textWidth : widest + 2 * margin, y + margin);
        if (size != m_size) {
            m_size = size;
            emit documentSizeChanged(m_size);
        }
        emit update();
    }

private:
    QSizeF m_size;
    QList<qreal> m_heights;
};

// Lays out each level from the line's editor up to the page's scroll area in this turn, innermost first, as each
// layout reads the sizes its children just took: otherwise each level would wait for its own posted turn.
void settleUpToPage(QWidget& editor)
{
    for (QWidget* up = editor.parentWidget(); up; up = up->parentWidget()) {
        if (auto* page = qobject_cast<QAbstractScrollArea*>(up)) {
            QEvent request(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(page, &request);
            return;
        }
        if (QLayout* layout = up->layout()) layout->activate();
    }
}

// Scrolls the page that holds the editor so that its caret's row shows, with a little of the rows around it.
// The editor itself never scrolls: it is as tall as its text.
void revealCaretInPage(QTextEdit* editor)
{
    for (QWidget* up = editor->parentWidget(); up; up = up->parentWidget()) {
        auto* page = qobject_cast<QScrollArea*>(up);
        if (!page || !page->widget()) continue;
        // A line added a moment ago has its place only once the pending layouts are done; the lines the scroll
        // brings into view may take their real heights and move the caret's row, so it is placed twice.
        // The whole line shows where it fits, else the caret's row.
        constexpr int around = 24;
        for (int pass = 0; pass < 2; ++pass) {
            for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QScrollBar* bar = page->verticalScrollBar();
            const int shown = page->viewport()->height();
            if (editor->height() + 2 * around <= shown) {
                const QRect line(editor->mapTo(page->widget(), QPoint()), editor->size());
                if (line.top() - around < bar->value()) bar->setValue(line.top() - around);
                else if (line.bottom() + around >= bar->value() + shown)
                    bar->setValue(line.bottom() + around - shown + 1);
            }
            const QRect caret = editor->cursorRect();
            const QPoint centre = editor->viewport()->mapTo(page->widget(), caret.center());
            const int margin = caret.height() / 2 + 2 * verticalInset + around;
            page->ensureVisible(centre.x(), centre.y(), 0, margin);
        }
        return;
    }
}

}  // namespace

ZoduzeLyricTextView::ZoduzeLyricTextView(QWidget* parent)
    : QTextEdit(parent)
{
    // The line keeps its caret in view itself, with the room the page leaves around it.
    FocusInView::keepsItselfInView(*this);
    setFrameShape(QFrame::NoFrame);
    setAcceptRichText(false);
    setUndoRedoEnabled(true);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The line fills its text's place with the page's own ivory: a key or the caret's blink then repaints the
    // line alone, not the rows, section and page that would otherwise be drawn again beneath it.
    viewport()->setAutoFillBackground(true);
    document()->setDocumentMargin(0);
    document()->setDocumentLayout(new LyricLineDocumentLayout(document()));
    setViewportMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    document()->setDefaultFont(manuscriptLyricFont());
    QPalette colours = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Base, StudioPalette::manuscriptIvory());
        colours.setColor(group, QPalette::Text, StudioPalette::scoreBlack());
    }
    setPalette(colours);
    StudioFocusRing::attach(this, StudioRadius::bare);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        const int before = height();
        followContentHeight();
        // A typed key took the line onto another row or back: the row, its section and the page take their new
        // places in the turn after the key and before its frame, level by level, so that the frame draws them
        // once where they end, not half moved and then again.
        if (height() != before && hasFocus())
            QMetaObject::invokeMethod(
                this, [this] { settleUpToPage(*this); }, Qt::QueuedConnection);
    });
    connect(document(), &QTextDocument::contentsChanged, this, &ZoduzeLyricTextView::followLyricDirection);
    followLyricDirection();
    followContentHeight();
}

Qt::LayoutDirection ZoduzeLyricTextView::lyricDirection(const QString& inlineChordText)
{
    // The tokens as the token style marks them.
    static const QRegularExpression token(QStringLiteral("\\[[^\\]\\n]+\\]"));
    qsizetype from = 0;
    const auto firstStrong = [&inlineChordText](qsizetype begin, qsizetype end) -> std::optional<Qt::LayoutDirection> {
        for (qsizetype at = begin; at < end; ++at) {
            switch (inlineChordText.at(at).direction()) {
            case QChar::DirL: return Qt::LeftToRight;
            case QChar::DirR:
            case QChar::DirAL: return Qt::RightToLeft;
            default: break;
            }
        }
        return std::nullopt;
    };
    for (auto it = token.globalMatch(inlineChordText); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (const auto found = firstStrong(from, match.capturedStart())) return *found;
        from = match.capturedEnd();
    }
    return firstStrong(from, inlineChordText.size()).value_or(Qt::LeftToRight);
}

void ZoduzeLyricTextView::followLyricDirection()
{
    const Qt::LayoutDirection direction = lyricDirection(toPlainText());
    QTextOption option = document()->defaultTextOption();
    if (option.textDirection() == direction) return;
    // The document's own option, not a block format: the direction is no edit and no undo step.
    option.setTextDirection(direction);
    document()->setDefaultTextOption(option);
}

QSize ZoduzeLyricTextView::sizeHint() const
{
    return {QTextEdit::sizeHint().width(), height()};
}

QSize ZoduzeLyricTextView::minimumSizeHint() const
{
    return {0, height()};
}

void ZoduzeLyricTextView::followContentHeight()
{
    const int content = int(std::ceil(document()->size().height()));
    const int lineHeight = QFontMetrics(document()->defaultFont()).height();
    setFixedHeight(std::max(content, lineHeight) + 2 * verticalInset);
}

void ZoduzeLyricTextView::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    followContentHeight();
}

void ZoduzeLyricTextView::leaveUndoToWindow()
{
    m_leavesUndoToWindow = true;
    setUndoRedoEnabled(false);
}

bool ZoduzeLyricTextView::event(QEvent* event)
{
    // With nothing of its own to take back, the line leaves Undo to the window, which may take back a section
    // command; in a song window it leaves Undo and Redo to the song's history always.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool undo = key->matches(QKeySequence::Undo);
        const bool redo = key->matches(QKeySequence::Redo);
        if ((undo && (m_leavesUndoToWindow || !document()->isUndoAvailable())) || (redo && m_leavesUndoToWindow)) {
            event->ignore();
            return true;
        }
    }
    return QTextEdit::event(event);
}

bool ZoduzeLyricTextView::caretOnEdgeRow(bool last) const
{
    const QTextCursor cursor = textCursor();
    const QTextLayout* layout = cursor.block().layout();
    if (!layout || layout->lineCount() == 0) return true;
    const int row = layout->lineForTextPosition(cursor.positionInBlock()).lineNumber();
    if (!last) return row <= 0 && cursor.block() == document()->firstBlock();
    return (row < 0 || row == layout->lineCount() - 1) && cursor.block() == document()->lastBlock();
}

void ZoduzeLyricTextView::keyPressEvent(QKeyEvent* event)
{
    // The line's menu, as a right-click opens it, at the caret.
    if (ContextMenuKeys::requestMenu(*this, *event)) return;
    // Arrow keys may carry the keypad flag; it does not change what Alt with an arrow means.
    const Qt::KeyboardModifiers arrowModifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const auto handled = [event](bool done) {
        if (done) event->accept();
        return done;
    };
    if (arrowModifiers == Qt::AltModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        if (handled(lineNavigationHandler && lineNavigationHandler(key == Qt::Key_Up ? -1 : 1))) return;
    } else if (event->modifiers() == Qt::AltModifier && key >= Qt::Key_1 && key <= Qt::Key_7 && scaleDegreeHandler) {
        // Only Alt: a keypad digit carries the keypad flag and is typed. A chord's key is never typed, whether or
        // not the song has the chord to give.
        scaleDegreeHandler(key - Qt::Key_1);
        event->accept();
        return;
    }
    if (arrowModifiers == Qt::NoModifier && !textCursor().hasSelection()) {
        const int position = textCursor().position();
        if (key == Qt::Key_Backspace && position == 0 && handled(joinHandler && joinHandler(-1))) return;
        if (key == Qt::Key_Delete && position == document()->characterCount() - 1
            && handled(joinHandler && joinHandler(1)))
            return;
    }
    if (arrowModifiers == Qt::ControlModifier && (key == Qt::Key_Home || key == Qt::Key_End)) {
        if (handled(songEdgeHandler && songEdgeHandler(key == Qt::Key_End))) return;
    }
    if (arrowModifiers == Qt::NoModifier && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        if (handled(pageHandler && pageHandler(key == Qt::Key_PageUp ? -1 : 1))) return;
    }
    if (arrowModifiers == Qt::NoModifier && (key == Qt::Key_Up || key == Qt::Key_Down)
        && caretOnEdgeRow(key == Qt::Key_Down)) {
        const int x = cursorRect().center().x();
        if (handled(neighbourHandler && neighbourHandler(key == Qt::Key_Up ? -1 : 1, x))) return;
    }
    const Qt::KeyboardModifiers plain = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (plain == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        if (lineBreakHandler) lineBreakHandler();
        event->accept();
        return;
    }
    if (plain == Qt::NoModifier && (key == Qt::Key_Home || key == Qt::Key_End)) {
        QTextCursor cursor = textCursor();
        cursor.movePosition(key == Qt::Key_Home ? QTextCursor::StartOfBlock : QTextCursor::EndOfBlock,
                            event->modifiers() & Qt::ShiftModifier ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        setTextCursor(cursor);
        event->accept();
        return;
    }
    if (const QString typed = event->text(); !typed.isEmpty() && insertable(typed) != typed) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

QString ZoduzeLyricTextView::insertable(const QString& text) const
{
    const QString current = toPlainText();
    const QTextCursor cursor = textCursor();
    return Text::boundedInsertion(QStringView(current).left(cursor.selectionStart()), text,
                                  QStringView(current).mid(cursor.selectionEnd()));
}

void ZoduzeLyricTextView::insertFromMimeData(const QMimeData* source)
{
    // Data that offers no form pastes nothing: Qt's own editor would end the program on it.
    if (!source || source->formats().isEmpty()) return;
    // A clipboard of millions of marks on one letter is cut before the editor lays any of it out.
    QMimeData bounded;
    if (source && source->hasText()) {
        if (const QString text = source->text(), fitting = insertable(text); fitting != text) {
            bounded.setText(fitting);
            source = &bounded;
        }
    }
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\n\\r\\x{2028}\\x{2029}]"));
    if (source && source->hasText() && linesPasteHandler) {
        QStringList lines = source->text().split(breaks);
        // A line break that ends the text starts no further line.
        if (lines.size() > 1 && lines.constLast().isEmpty()) lines.removeLast();
        if (lines.size() > 1 && linesPasteHandler(lines)) return;
        if (lines.size() == 1 && source->text().contains(breaks)) {
            textCursor().insertText(lines.constFirst());
            return;
        }
    }
    QTextEdit::insertFromMimeData(source);
}

void ZoduzeLyricTextView::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    notifyFocusLater();
}

void ZoduzeLyricTextView::mouseReleaseEvent(QMouseEvent* event)
{
    QTextEdit::mouseReleaseEvent(event);
    notifyFocusLater();
}

void ZoduzeLyricTextView::notifyFocusLater()
{
    // After the current event: the focus change is complete and a click has placed the caret. A line the caret
    // has already left by then (keys typed faster than events run) says nothing: it would select its section
    // again behind the line that has the caret now.
    QTimer::singleShot(0, this, [view = QPointer<ZoduzeLyricTextView>(this)] {
        if (view && view->hasFocus() && view->focusHandler) view->focusHandler();
    });
}

LyricLineTextView::LyricLineTextView(LyricEditingSession& session, Configuration configuration, const QString& text,
                                     QWidget* parent)
    : QWidget(parent)
    , m_session(&session)
    , m_configuration(std::move(configuration))
    , m_text(text)
    , m_face(new LyricLineFace(this))
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    m_layout->addWidget(m_face);
    m_face->setText(text);
    m_face->realise = [this](QFocusEvent*) { textView(); };
    FocusInView::keepsItselfInView(*m_face);
    setConfiguration(m_configuration);
    registerHandler();
}

ZoduzeLyricTextView* LyricLineTextView::textView() const
{
    if (!m_textView) const_cast<LyricLineTextView*>(this)->realiseEditor();
    return m_textView;
}

QWidget* LyricLineTextView::focusStop() const
{
    return m_textView ? static_cast<QWidget*>(m_textView) : static_cast<QWidget*>(m_face);
}

void LyricLineTextView::realiseEditor()
{
    if (m_textView) return;
    const bool hadFocus = m_face->hasFocus();
    replaceFaceWithEditor();
    handEditorKeysToSession();
    if (m_session && m_session->history()) m_textView->leaveUndoToWindow();
    connect(m_textView, &QTextEdit::textChanged, this, &LyricLineTextView::textChanged);
    connect(m_textView, &QTextEdit::cursorPositionChanged, this, &LyricLineTextView::publishEditingContext);
    connect(m_textView, &QTextEdit::selectionChanged, this, &LyricLineTextView::publishEditingContext);
    m_textView->show();
    if (hadFocus) m_textView->setFocus(Qt::OtherFocusReason);
    emit editorRealised(m_textView);
}

// The editor takes the painted line's place, in the page and in the keyboard's order, and the face goes.
void LyricLineTextView::replaceFaceWithEditor()
{
    m_textView = new ZoduzeLyricTextView(this);
    m_highlighter = new LyricTokenHighlighter(m_textView->document());
    m_textView->setPlainText(m_text);
    m_textView->document()->clearUndoRedoStacks();
    // The editor takes the painted line's place, in the page and in the keyboard's order; the face's layout item
    // is handed back to be deleted.
    delete m_layout->replaceWidget(m_face, m_textView);
    // At the painted line's width from the start, so it is as tall as its wrapped text before the page's next
    // layout: the page scrolls to it at once.
    if (m_face->width() > 0) m_textView->resize(m_face->width(), m_textView->height());
    QWidget::setTabOrder(m_face, m_textView);
    m_face->setFocusPolicy(Qt::NoFocus);
    m_face->hide();
    // The editor speaks for the line from now on: a painted face left behind would go on giving assistive
    // technology the words it had, beside the editor's. Later, as the face's own event may have asked for this.
    // The line is the same line, re-made: a reader is told nothing of it.
    m_face->deleteLater();
    m_face = nullptr;
    setConfiguration(m_configuration);
}

// The keys that reach past this line (a scale chord, a line break or a join, moving to another line, a paste of
// several lines) go to the editing session or to the section, as this line's requests.
void LyricLineTextView::handEditorKeysToSession()
{
    const QPointer<LyricLineTextView> self(this);
    m_textView->scaleDegreeHandler = [self](int index) {
        // A chord's key types nothing, whatever becomes of the chord: a viewer's line takes none.
        if (!self || !self->m_session || !self->m_configuration.isEditable) return;
        if (index < 0 || index >= self->m_configuration.scaleChords.size()) {
            self->m_session->askForKey(index + 1);
            return;
        }
        // The context first, so the session sends the insertion back to this line.
        self->publishEditingContext();
        self->m_session->insertOrReplaceChord(self->m_configuration.scaleChords.at(index));
    };
    m_textView->lineNavigationHandler = [self](long long step) {
        if (!self || !self->m_session) return false;
        self->publishEditingContext();
        return self->m_session->focusRelative(step);
    };
    m_textView->lineBreakHandler = [self] {
        if (!self || !self->m_configuration.isEditable) return false;
        const QString text = self->text();
        const QTextCursor cursor = self->m_textView->textCursor();
        qsizetype at = std::clamp<qsizetype>(cursor.selectionStart(), 0, text.size());
        // A selection goes, as typing over it would remove it.
        if (cursor.hasSelection()) {
            emit self->lineBreakRequested(text.left(at), text.mid(cursor.selectionEnd()));
            return true;
        }
        // A chord token is never split: a caret inside one breaks the line in front of it.
        if (const auto token = LyricTextEditing::chordToken(text, at, 0); token && token->location < at)
            at = std::max<qsizetype>(0, token->location);
        emit self->lineBreakRequested(text.left(at), text.mid(at));
        return true;
    };
    m_textView->focusHandler = [self] {
        if (!self) return;
        emit self->focused();
        self->publishEditingContext();
    };
    m_textView->joinHandler = [self](int direction) {
        if (!self || !self->m_configuration.isEditable) return false;
        emit self->joinRequested(direction);
        return true;
    };
    m_textView->songEdgeHandler = [self](bool end) {
        if (!self || !self->m_session) return false;
        self->publishEditingContext();
        return self->m_session->focusSongEdge(end);
    };
    m_textView->pageHandler = [self](int direction) {
        if (!self || !self->m_session) return false;
        // About as many lines as the page shows, by this line's height.
        int shown = 0;
        for (QWidget* up = self->parentWidget(); up && shown == 0; up = up->parentWidget())
            if (auto* page = qobject_cast<QScrollArea*>(up)) shown = page->viewport()->height();
        const int lines = std::max(1, shown / std::max(1, self->height()));
        self->publishEditingContext();
        if (self->m_session->focusRelative(static_cast<long long>(direction) * lines)) return true;
        // Already on the first or last line: the caret goes to its start or end.
        QTextCursor cursor = self->m_textView->textCursor();
        cursor.movePosition(direction < 0 ? QTextCursor::Start : QTextCursor::End);
        self->m_textView->setTextCursor(cursor);
        return true;
    };
    m_textView->neighbourHandler = [self](int step, int x) {
        if (!self || !self->m_session) return false;
        self->publishEditingContext();
        return self->m_session->focusNeighbour(step, x);
    };
    m_textView->linesPasteHandler = [self](const QStringList& lines) {
        if (!self || !self->m_configuration.isEditable) return false;
        const QString text = self->text();
        const QTextCursor cursor = self->m_textView->textCursor();
        const qsizetype start = std::clamp<qsizetype>(cursor.selectionStart(), 0, text.size());
        const qsizetype end = std::clamp<qsizetype>(cursor.selectionEnd(), start, text.size());
        emit self->linesPasted(text.left(start), lines, text.mid(end));
        return true;
    };
}

LyricLineTextView::~LyricLineTextView()
{
    unregisterHandler();
}

void LyricLineTextView::setConfiguration(const Configuration& configuration)
{
    const QUuid lineID = m_configuration.lineID;
    m_configuration = configuration;
    m_configuration.lineID = lineID;
    // Every section numbers its lines from 1: the name says which section too.
    const QString label = m_configuration.sectionLabel.trimmed();
    const QString name = label.isEmpty()
        ? QStringLiteral("Lyric line %1").arg(m_configuration.lineNumber)
        : QStringLiteral("Lyric line %1, %2").arg(m_configuration.lineNumber).arg(label);
    if (!m_textView) {
        m_face->setAccessibleName(name);
        m_face->setReadOnly(!m_configuration.isEditable);
        return;
    }
    m_textView->setReadOnly(!m_configuration.isEditable);
    m_textView->setTextInteractionFlags(m_configuration.isEditable
                                            ? Qt::TextEditorInteraction
                                            : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_textView->setAccessibleName(name);
}

QString LyricLineTextView::text() const
{
    return m_textView ? m_textView->toPlainText() : m_text;
}

void LyricLineTextView::setText(const QString& text)
{
    if (text == this->text()) return;
    if (!m_textView) {
        m_text = text;
        m_face->setText(text);
        return;
    }
    const int start = m_textView->textCursor().selectionStart();
    const QSignalBlocker blocker(m_textView);
    m_replacing = true;
    m_textView->setPlainText(text);
    QTextCursor cursor = m_textView->textCursor();
    cursor.setPosition(std::min(start, int(text.size())));
    m_textView->setTextCursor(cursor);
    m_replacing = false;
}

void LyricLineTextView::registerHandler()
{
    unregisterHandler();
    if (!m_session) return;
    const QUuid registrationID = QUuid::createUuid();
    m_session->handlers().insert(
        m_configuration.lineID,
        {registrationID, LyricEditingSession::guardedHandler(this, [this](const LyricEditorCommand& command) {
             return perform(command);
         })});
    m_registrationID = registrationID;
}

void LyricLineTextView::unregisterHandler()
{
    if (!m_registrationID) return;
    if (m_session) m_session->unregister(m_configuration.lineID, *m_registrationID);
    m_registrationID.reset();
}

void LyricLineTextView::publishEditingContext()
{
    // Only the line with the keyboard focus says where the caret is.
    if (m_replacing || !m_session || !m_textView || !m_textView->hasFocus()) return;
    const QTextCursor cursor = m_textView->textCursor();
    const QString text = this->text();
    const qsizetype n = text.size();
    const qsizetype location = std::clamp<qsizetype>(cursor.selectionStart(), 0, n);
    const qsizetype length = std::clamp<qsizetype>(cursor.selectionEnd() - cursor.selectionStart(), 0, n - location);
    LyricEditingContext context{m_configuration.songID,     m_configuration.sectionID, m_configuration.lineID,
                                m_configuration.lineNumber, {location, length},        std::nullopt};
    if (const auto token = LyricTextEditing::chordToken(text, location, length)) {
        context.selectedChordToken = SelectedChordToken{
            {std::max<qsizetype>(0, token->location), std::max<qsizetype>(0, token->length)}, token->symbol};
    }
    m_session->updateContext(context);
}

void LyricLineTextView::textChanged()
{
    if (m_replacing) return;
    emit textEdited(text());
    publishEditingContext();
}

void LyricLineTextView::replaceRange(qsizetype location, qsizetype length, const QString& replacement)
{
    QTextCursor cursor = m_textView->textCursor();
    cursor.beginEditBlock();
    cursor.setPosition(int(location));
    cursor.setPosition(int(location + length), QTextCursor::KeepAnchor);
    cursor.insertText(replacement);
    cursor.endEditBlock();
    m_textView->setTextCursor(cursor);
}

void LyricLineTextView::takeKeyboard(const LyricTextSelection& selection)
{
    textView();
    const qsizetype n = text().size();
    const qsizetype location = std::clamp<qsizetype>(selection.location, 0, n);
    const qsizetype length = std::clamp<qsizetype>(selection.length, 0, n - location);
    QTextCursor placed = m_textView->textCursor();
    placed.setPosition(int(location));
    placed.setPosition(int(location + length), QTextCursor::KeepAnchor);
    m_textView->setTextCursor(placed);
    m_textView->setFocus(Qt::OtherFocusReason);
}

bool LyricLineTextView::perform(const LyricEditorCommand& command)
{
    if (!isVisible()) return false;
    textView();
    const QTextCursor cursor = m_textView->textCursor();
    const QString text = this->text();
    const qsizetype n = text.size();
    const qsizetype start = std::clamp<qsizetype>(cursor.selectionStart(), 0, n);
    const qsizetype length = std::clamp<qsizetype>(cursor.selectionEnd() - cursor.selectionStart(), 0, n - start);
    switch (command.kind) {
    case LyricEditorCommand::Kind::insertOrReplaceChord: {
        if (!m_configuration.isEditable) return false;
        m_textView->setFocus(Qt::OtherFocusReason);
        const auto token = LyricTextEditing::chordToken(text, start, length);
        if (token) {
            replaceRange(std::max<qsizetype>(0, token->location), std::max<qsizetype>(0, token->length),
                         u'[' + command.chord + u']');
        } else {
            // In front of a selection, whose text stays.
            replaceRange(start, 0, u'[' + command.chord + u']');
        }
        publishEditingContext();
        return true;
    }
    case LyricEditorCommand::Kind::removeSelectedChord: {
        if (!m_configuration.isEditable) return false;
        const auto token = LyricTextEditing::chordToken(text, start, length);
        if (!token) return false;
        m_textView->setFocus(Qt::OtherFocusReason);
        replaceRange(std::max<qsizetype>(0, token->location), std::max<qsizetype>(0, token->length), QString());
        publishEditingContext();
        return true;
    }
    case LyricEditorCommand::Kind::focus: {
        m_textView->setFocus(Qt::OtherFocusReason);
        QTextCursor placed = m_textView->textCursor();
        if (command.x) {
            QTextDocument* document = m_textView->document();
            const QTextBlock block = command.lastRow ? document->lastBlock() : document->firstBlock();
            const QTextLayout* layout = block.layout();
            int y = 1;
            if (layout && layout->lineCount() > 0) {
                const QTextLine row = layout->lineAt(command.lastRow ? layout->lineCount() - 1 : 0);
                y = int(layout->position().y() + row.y() + row.height() / 2);
            }
            placed = m_textView->cursorForPosition(QPoint(*command.x, y));
        } else {
            const LyricTextSelection requested = command.selection.value_or(LyricTextSelection{start, 0});
            const qsizetype location = std::clamp<qsizetype>(requested.location, 0, n);
            const qsizetype selected = std::clamp<qsizetype>(requested.length, 0, n - location);
            placed.setPosition(int(location));
            placed.setPosition(int(location + selected), QTextCursor::KeepAnchor);
        }
        m_textView->setTextCursor(placed);
        revealCaretInPage(m_textView);
        emit focused();
        publishEditingContext();
        return true;
    }
    }
    return false;
}

}  // namespace zoduze
