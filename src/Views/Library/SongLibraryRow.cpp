/*
 * Draws one song's card into a pixmap it keeps, and describes the card to assistive technology.
 * Giving the row a song works out its texts and marks the kept drawing as outdated. Each paint
 * event then compares the size, pixel ratio, look, focus, date text and font with those of the
 * last drawing, and draws again only when one differs. The row height is summed from the same
 * fonts, gaps and symbol size the drawing uses, so the two have to change together.
 */
#include "Views/Library/SongLibraryRow.h"

#include "DesignSystem/StudioAccessibility.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"
#include "Domain/Song/SongTitle.h"
#include "Views/Library/LibraryCardPainter.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace zoduze {

namespace {

// Used both to measure and to paint the "NEXT" label, so the added 0.8 pixels between letters
// count towards its width.
QFont nextFont()
{
    QFont font = StudioTypography::smallTag();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

QColor statusColour(SongStatus status)
{
    switch (status) {
    case SongStatus::idea:
    case SongStatus::writing: return StudioPalette::patinaBronze();
    case SongStatus::review: return StudioPalette::signalAmber();
    case SongStatus::complete: return StudioPalette::signalMoss();
    case SongStatus::archived: return StudioPalette::manuscriptMuted();
    }
    return StudioPalette::manuscriptMuted();
}

// Presents a row as a list item whose name is put together when it is asked for, so the date in it
// is current. The static casts of widget() hold because the factory below creates this interface
// only for a SongLibraryRow.
class SongRowAccessible final : public QAccessibleWidget {
public:
    explicit SongRowAccessible(SongLibraryRow* row)
        : QAccessibleWidget(row, QAccessible::ListItem)
    {
    }
    QString text(QAccessible::Text kind) const override
    {
        const auto* row = static_cast<const SongLibraryRow*>(widget());
        if (kind == QAccessible::Name) return row->accessibleSentence();
        if (kind == QAccessible::Description) return row->accessibleDescription();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = static_cast<const SongLibraryRow*>(widget())->isSelected();
        return state;
    }
    // The card is one element: what it draws is in its name.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

// Qt offers the factory other kinds of object too; null for those leaves them to the other
// factories.
QAccessibleInterface* songRowAccessible(const QString&, QObject* object)
{
    if (auto* row = qobject_cast<SongLibraryRow*>(object)) return new SongRowAccessible(row);
    return nullptr;
}

}  // namespace

// Selection is tested first, so hovering over a selected card changes nothing. Increased contrast
// matters only when selected, where it raises the two alphas from 0.11 to 0.19 and from 0.62 to
// 0.95.
SongLibraryRow::Look SongLibraryRow::look(bool isSelected, bool isHovered, bool increased)
{
    const QColor& bronze = StudioPalette::patinaBronze();
    if (isSelected) {
        return {StudioPalette::withAlpha(bronze, increased ? 0.19 : 0.11),
                StudioPalette::withAlpha(bronze, increased ? 0.95 : 0.62), 1.25, 0.22};
    }
    if (isHovered)
        return {StudioPalette::withAlpha(StudioPalette::consoleGraphite(), 0.78), StudioPalette::hairlineStrong(), 1,
                0.1};
    return {StudioPalette::tapeBrown(), StudioPalette::hairline(), 1, 0.1};
}

int SongLibraryRow::rowHeight()
{
    using namespace LibraryCardPainter;
    // The same three lines draw() stacks: title, facts, and a last line as tall as the caption
    // font or the small symbol, whichever is taller. A line added there without being added here
    // would not fit the card.
    const int text = QFontMetrics(StudioTypography::title3()).height() + lineSpacing
        + QFontMetrics(factsFont()).height() + lineSpacing
        + std::max(QFontMetrics(StudioTypography::caption()).height(), StudioSymbolSize::small);
    return std::max(tileSize, text) + 2 * verticalPadding + shadowBelow;
}

SongLibraryRow::SongLibraryRow(QWidget* parent)
    : LibraryCard(parent)
{
    // Factories are registered for the whole application, so the static initialiser installs this
    // one with the first row and not again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(songRowAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    // Makes Qt repaint the row when the mouse enters or leaves, which gives paintEvent() the
    // chance to notice the changed look.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleDescription(QStringLiteral("Double-click to open in the current Zazadu Vodoro window"));
}

void SongLibraryRow::setSong(const SongListingRow& song)
{
    // A row bound again to the song it shows keeps its drawing.
    if (m_drawnFor && song == m_song) return;
    m_song = song;
    // The facts, next step and chips are not among the values paintEvent() compares, so without
    // this reset a new song with the same date text would keep the previous song's picture.
    m_drawnFor.reset();
    setObjectName(QStringLiteral("project-row-") + Text::uuidText(song.id));
    m_facts = SongCardText::facts(song);
    m_nextAction = SongCardText::nextAction(song);
    m_chips = SongCardText::chips(song.tags);
    // Has to follow the three assignments above, since the sentence is built from them. The date
    // in this stored name stays as it was at this moment.
    setAccessibleName(accessibleSentence());
    update();
}

void SongLibraryRow::selectionChanged()
{
    // The flags in this event say which states changed, not their new values; a listener reads the
    // new value from the interface's state().
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

SongLibraryRow::Look SongLibraryRow::currentLook() const
{
    return look(isSelected(), isHovered(), StudioAccessibility::increaseContrast());
}

// Leaves room for the shadow at both sides and below, but none above; rowHeight() adds the same
// shadowBelow.
QRect SongLibraryRow::cardRect() const
{
    return rect().adjusted(shadowSide, 0, -shadowSide, -shadowBelow);
}

QString SongLibraryRow::title() const
{
    return SongTitle::shown(m_song.title);
}

QString SongLibraryRow::dateText() const
{
    return SongCardText::relativeDate(m_song.updatedAt, QDateTime::currentDateTimeUtc());
}

// Follows the order of the card's own texts and leaves out what the song lacks. The end may read
// "Next: Continue the current draft, Tags: slow, demo, Changed 2 days ago".
QString SongLibraryRow::accessibleSentence() const
{
    QStringList parts{SongTitle::shown(m_song.title), m_facts.status};
    if (m_facts.key) parts.append(*m_facts.key);
    if (m_facts.tempo) parts.append(*m_facts.tempo);
    if (m_facts.role) parts.append(*m_facts.role);
    parts.append(QStringLiteral("Next: ") + m_nextAction);
    if (!m_chips.isEmpty()) parts.append(QStringLiteral("Tags: ") + m_chips.join(QStringLiteral(", ")));
    parts.append(QStringLiteral("Changed ") + dateText());
    return parts.join(QStringLiteral(", "));
}

void SongLibraryRow::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    // Holding the date as words means a later paint draws again only when they change, as from "3
    // hours ago" to "4 hours ago", not with every passing second.
    const Drawn now{size(), ratio, currentLook(), hasFocus(), dateText(), font()};
    if (m_drawnFor != now) {
        // The buffer of the last drawing serves again while the row keeps its size.
        if (m_drawn.size() != size() * ratio) m_drawn = QPixmap(size() * ratio);
        // Lets draw() work in the row's own coordinates: at ratio 2 a 400 by 80 row has an 800 by
        // 160 buffer but is still drawn as 400 by 80.
        m_drawn.setDevicePixelRatio(ratio);
        // A reused buffer still holds the last picture, which would show through the translucent
        // parts of the new one.
        m_drawn.fill(Qt::transparent);
        // As a painter on the row itself would start: in the row's font and text colour.
        QPainter painter(&m_drawn);
        painter.setFont(now.font);
        painter.setPen(palette().color(foregroundRole()));
        // Passes on the date text already compared, so the picture and the record of what it shows
        // agree even if the clock moves on meanwhile.
        draw(painter, now.date);
        m_drawnFor = now;
    }
    QPainter(this).drawPixmap(0, 0, m_drawn);
}

// Clearing the record also makes the next setSong() work out the texts afresh, even for the same
// song.
void SongLibraryRow::hideEvent(QHideEvent* event)
{
    // A row out of use waits among the spares for another song: its drawing would not serve, its buffer will.
    m_drawnFor.reset();
    LibraryCard::hideEvent(event);
}

void SongLibraryRow::draw(QPainter& painter, const QString& date)
{
    using namespace LibraryCardPainter;
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(cardRect());
    const QRectF column = LibraryCardPainter::paint(painter, *this, card, currentLook(), QStringLiteral("music.note"),
                                                    date, m_chips);
    const QColor& muted = StudioPalette::manuscriptMuted();

    // The text column, centred on the card.
    const QFont caption = StudioTypography::caption();
    const QFontMetrics captionMetrics(caption);
    const QFontMetrics titleMetrics(StudioTypography::title3());
    const QFontMetrics factsMetrics(factsFont());
    const int nextHeight = std::max(captionMetrics.height(), StudioSymbolSize::small);
    const qreal columnHeight = titleMetrics.height() + lineSpacing + factsMetrics.height() + lineSpacing + nextHeight;
    qreal y = column.center().y() - columnHeight / 2;
    setShownTitle(paintTitle(painter, QRectF(column.left(), y, column.width(), titleMetrics.height()), title()));
    y += titleMetrics.height() + lineSpacing;

    painter.setFont(factsFont());
    const QRectF facts(column.left(), y, column.width(), factsMetrics.height());
    qreal x = facts.left();
    paintFact(painter, facts, x, m_facts.status, statusColour(m_song.status));
    if (m_facts.key) paintFact(painter, facts, x, *m_facts.key, muted);
    if (m_facts.tempo) paintFact(painter, facts, x, *m_facts.tempo, muted);
    if (m_facts.role) paintFact(painter, facts, x, *m_facts.role, muted);
    y += factsMetrics.height() + lineSpacing;

    x = column.left();
    // Centres the symbol in the line; dividing by 2.0 keeps the half pixel when the difference is
    // odd.
    painter.drawPixmap(QPointF(x, y + (nextHeight - StudioSymbolSize::small) / 2.0),
                       StudioSymbols::pixmap(QStringLiteral("arrow.right.circle"),
                                             QSize(StudioSymbolSize::small, StudioSymbolSize::small),
                                             StudioPalette::patinaBronze(), devicePixelRatioF()));
    x += StudioSymbolSize::small + lineSpacing;
    const QFont next = nextFont();
    painter.setFont(next);
    painter.setPen(muted);
    const QString nextLabel = QStringLiteral("NEXT");
    const qreal nextWidth = QFontMetrics(next).horizontalAdvance(nextLabel);
    painter.drawText(QRectF(x, y, nextWidth + 1, nextHeight), Qt::AlignLeft | Qt::AlignVCenter, nextLabel);
    x += nextWidth + lineSpacing;
    painter.setFont(caption);
    // On a very narrow card the label can pass the right edge; with the edge at 100 and x at 112
    // the width becomes 0 instead of -12.
    const qreal hintWidth = std::max<qreal>(0, column.right() - x);
    painter.drawText(QRectF(x, y, hintWidth, nextHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     captionMetrics.elidedText(m_nextAction, Qt::ElideRight, int(hintWidth)));

    // The selected look also shows where the keyboard is; the ring tells the two apart.
    if (hasFocus()) paintFocus(painter, card);
}

}  // namespace zoduze
