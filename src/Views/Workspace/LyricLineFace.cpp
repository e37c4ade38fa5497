// The painted lyric line: what a line shows until the writer reaches it, laid out as its editor will be.
#include "Views/Workspace/LyricLineTextView.h"

#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Workspace/internal/LyricLineLayout.h"
#include "Views/Workspace/internal/ManuscriptAccessibility.h"
#include "Views/Workspace/internal/ManuscriptInk.h"
#include "Views/Workspace/internal/ManuscriptMeasures.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace zoduze {
namespace {

// A painted lyric line as assistive technology reads it: an editable text (read-only for a viewer) with the
// line's words, as its editor will be once made.
class LyricLineFaceAccessible final : public QAccessibleWidget, public PaintedLineText {
public:
    explicit LyricLineFaceAccessible(LyricLineFace* face)
        : QAccessibleWidget(face, QAccessible::EditableText)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) return face()->text();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !face()->isReadOnly();
        state.readOnly = face()->isReadOnly();
        state.multiLine = false;
        return state;
    }

    QRect characterRect(int offset) const override
    {
        const QTextLayout& layout = face()->textLayout();
        const QTextLine line = layout.lineForTextPosition(offset);
        if (!line.isValid()) return {};
        const qreal x = line.cursorToX(offset);
        const qreal next = line.cursorToX(offset + 1);
        const QPoint origin = face()->mapToGlobal(
            QPoint(ManuscriptMeasures::lineEditorHorizontalInset, ManuscriptMeasures::lineEditorVerticalInset));
        return QRect(origin + QPoint(int(std::min(x, next)), int(line.y())),
                     QSize(std::max(1, int(std::abs(next - x))), int(line.height())));
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = face()->mapFromGlobal(point)
            - QPoint(ManuscriptMeasures::lineEditorHorizontalInset, ManuscriptMeasures::lineEditorVerticalInset);
        const QTextLayout& layout = face()->textLayout();
        for (int index = 0; index < layout.lineCount(); ++index) {
            const QTextLine line = layout.lineAt(index);
            if (local.y() < line.y() + line.height()) return line.xToCursor(local.x());
        }
        return characterCount();
    }

protected:
    QString lineWords() const override { return face()->text(); }

private:
    LyricLineFace* face() const { return static_cast<LyricLineFace*>(widget()); }
};

QAccessibleInterface* lyricLineFaceAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("zoduze::LyricLineFace") && object && object->isWidgetType())
        return new LyricLineFaceAccessible(static_cast<LyricLineFace*>(object));
    return nullptr;
}

}  // namespace

LyricLineFace::LyricLineFace(QWidget* parent)
    : QWidget(parent)
{
    static const bool accessibleFactoryInstalled = [] {
        QAccessible::installFactory(lyricLineFaceAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleFactoryInstalled);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    // Its text on the page's ivory: the line is drawn alone, without the row, the section and the page behind it.
    setAutoFillBackground(true);
    // As tall as its text at its current width, as the editor is: no height-for-width query reaches the page's
    // layouts, which would measure every line again on each change.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_base = manuscriptLyricFont();
}

void LyricLineFace::setText(const QString& text)
{
    if (text == m_text && m_layoutWidth >= 0) return;
    const QString before = std::exchange(m_text, text);
    m_layoutWidth = -1;
    followContentHeight();
    update();
    // A reader that has the line's words hears of the new ones, as it does from an editor; one not shown yet
    // has given none.
    if (before != text && isVisible()) {
        QAccessibleTextUpdateEvent changed(this, 0, before, text);
        QAccessible::updateAccessibility(&changed);
    }
}

void LyricLineFace::followContentHeight()
{
    layOut(width());
    if (height() != m_height || minimumHeight() != maximumHeight()) setFixedHeight(m_height);
}

void LyricLineFace::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    followContentHeight();
}

void LyricLineFace::layOut(int width) const
{
    const int textWidth = std::max(1, width - 2 * ManuscriptMeasures::lineEditorHorizontalInset);
    if (textWidth == m_layoutWidth) return;
    m_layoutWidth = textWidth;
    m_layout = std::make_unique<QTextLayout>(m_text, m_base);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Set, not detected from the text: a chord token's letters would make every line read left to right, and
    // the chord in front of a right-to-left lyric would stand at the far end of its word.
    const Qt::LayoutDirection direction = ZoduzeLyricTextView::lyricDirection(m_text);
    option.setTextDirection(direction);
    option.setAlignment(direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    m_layout->setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    QTextCharFormat tokenFormat;
    tokenFormat.setFont(StudioTypography::mono(LyricLineLayout::chordTokenSize, QFont::Medium));
    QColor ink = StudioPalette::scoreBlack();
    ink.setAlphaF(0.72F);
    tokenFormat.setForeground(ink);
    const QList<std::pair<int, int>> tokens = LyricLineLayout::chordTokenRanges(m_text);
    for (const auto& [start, length] : tokens) formats.append({start, length, tokenFormat});
    m_layout->setFormats(formats);
    m_layout->beginLayout();
    const qreal y = LyricLineLayout::breakIntoRows(*m_layout, textWidth, tokens);
    m_layout->endLayout();
    const int lineHeight = QFontMetrics(m_base).height();
    m_height = std::max(int(std::ceil(y)), lineHeight) + 2 * ManuscriptMeasures::lineEditorVerticalInset;
}

QSize LyricLineFace::sizeHint() const
{
    return {QWidget::sizeHint().width(), height()};
}

int LyricLineFace::heightAtWidth(int width) const
{
    layOut(width);
    return m_height;
}

const QTextLayout& LyricLineFace::textLayout() const
{
    layOut(width());
    return *m_layout;
}

void LyricLineFace::paintEvent(QPaintEvent*)
{
    layOut(width());
    QPainter painter(this);
    painter.setPen(StudioPalette::scoreBlack());
    m_layout->draw(&painter,
                   QPointF(ManuscriptMeasures::lineEditorHorizontalInset, ManuscriptMeasures::lineEditorVerticalInset));
}

void LyricLineFace::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (realise) realise(event);
}

void LyricLineFace::mousePressEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    if (realise) realise(nullptr);
    // The editor now in its place takes the press, so the caret lands where the writer pointed.
    if (auto* line = qobject_cast<LyricLineTextView*>(parentWidget())) {
        ZoduzeLyricTextView* editor = line->textView();
        editor->setFocus(Qt::MouseFocusReason);
        QTextCursor caret = editor->cursorForPosition(editor->viewport()->mapFromGlobal(global));
        editor->setTextCursor(caret);
    }
    event->accept();
}

void LyricLineFace::contextMenuEvent(QContextMenuEvent* event)
{
    if (realise) realise(nullptr);
    auto* line = qobject_cast<LyricLineTextView*>(parentWidget());
    if (!line) return;
    QWidget* viewport = line->textView()->viewport();
    QContextMenuEvent forwarded(event->reason(), viewport->mapFromGlobal(event->globalPos()), event->globalPos());
    QCoreApplication::sendEvent(viewport, &forwarded);
}

}  // namespace zoduze
