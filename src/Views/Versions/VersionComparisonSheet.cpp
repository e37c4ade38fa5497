/*
 * Shows how a named version's lines differ from the working draft, making rows only as far down as
 * the view needs them. refreshComparisons() compares the two documents and filters the lines into
 * m_visible, and showRows() gives the first m_listedCount of them to the row list, which knows
 * each row by its line ID. buildMoreRows() then raises that count until the rows cover the scroll
 * position and two screens, and runs again when the scroll bar's value or range changes. Rows are
 * measured before they exist, so the static measuring functions of ComparisonRow have to agree
 * with what it paints.
 */
#include "Views/Versions/VersionComparisonSheet.h"

#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/internal/ModePage.h"
#include "Views/Versions/internal/VersionsParts.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace zoduze {

namespace {

// This width and the spacing and padding below serve the headings, the painting and the measuring
// alike, which keeps the columns aligned.
constexpr int changeColumnWidth = 112;
constexpr int comparisonColumnSpacing = StudioSpacing::group;
constexpr int comparisonRowPadding = StudioInsets::card;
constexpr int comparisonRowSpacing = StudioSpacing::row;
// A line's corners, a little rounder than a chip's.
constexpr qreal comparisonRowRadius = 9;
// The lines' text, in the manuscript face.
constexpr int comparisonTextSize = 16;
// A line's first-guess width before the list has one.
constexpr int comparisonRowHintWidth = 600;
// The message that no line changed stands at least this high.
constexpr int comparisonEmptyMinimumHeight = 300;

// Gives the colour for a row's label, tint and outline. The switch has no default, so a compiler
// that warns of unhandled enumerators points here when a kind is added; the last return covers a
// value outside the enumeration.
QColor kindColour(SongLineChangeKind kind)
{
    switch (kind) {
    case SongLineChangeKind::unchanged: return StudioPalette::manuscriptMuted();
    case SongLineChangeKind::added: return StudioPalette::signalMoss();
    case SongLineChangeKind::removed: return StudioPalette::signalRed();
    case SongLineChangeKind::changed: return StudioPalette::signalAmber();
    }
    return StudioPalette::manuscriptMuted();
}

// The draft's section comes first, then the version's, then "Song": a line that went from Verse to
// Chorus is shown under Chorus.
QString visibleSection(const SongLineComparison& comparison)
{
    return comparison.afterSectionLabel.value_or(comparison.beforeSectionLabel.value_or(QStringLiteral("Song")));
}

}  // namespace

namespace internal {

// One line of the comparison, drawn whole so that it is one element to assistive technology: the kind and
// section, then the version's text and the working draft's, each wrapping to its full height.
class ComparisonRow final : public QWidget {
public:
    ComparisonRow(const SongLineComparison& comparison, QWidget* parent)
        : QWidget(parent)
    {
        // With a fixed vertical policy the layout takes the hint's height as the row's least,
        // which placedHeight() counts on.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Each line is a stop of its own, so that the comparison is read and scrolled by keyboard too.
        setFocusPolicy(Qt::StrongFocus);
        m_kindFont = kindFont();
        m_sectionFont = sectionFont();
        m_textFont = textFont(false);
        m_placeholderFont = textFont(true);
        // Called directly because setComparison() would skip the whole setup for a comparison
        // equal to the default one.
        apply(comparison);
    }

    const SongLineComparison& comparison() const { return m_comparison; }
    void setComparison(const SongLineComparison& comparison)
    {
        if (comparison == m_comparison) return;
        apply(comparison);
    }

    bool hasHeightForWidth() const override { return true; }
    // Measured once for each width the list asks about. The layout asks for the list's width and for the
    // hint's in turn: each is kept apart, so neither measures the text again.
    int heightForWidth(int width) const override
    {
        // Asked for 600, 820, 600 and 820 in turn, the row measures its text twice, not four
        // times: 600 has a slot of its own, and the other slot holds the last different width.
        if (width == comparisonRowHintWidth) {
            if (m_hintHeight < 0) m_hintHeight = heightFor(m_comparison, width);
            return m_hintHeight;
        }
        if (width != m_measuredWidth) {
            m_measuredHeight = heightFor(m_comparison, width);
            m_measuredWidth = width;
        }
        return m_measuredHeight;
    }
    QSize sizeHint() const override { return {comparisonRowHintWidth, heightForWidth(comparisonRowHintWidth)}; }
    // The height the list gives the row at `width`: never less than its hint's, which it keeps as its least.
    int placedHeight(int width) const { return std::max(heightForWidth(width), sizeHint().height()); }
    static int placedHeightFor(const SongLineComparison& comparison, int width)
    {
        const int measured = heightFor(comparison, width);
        return width == comparisonRowHintWidth ? measured
                                               : std::max(measured, heightFor(comparison, comparisonRowHintWidth));
    }

    // The height a row showing `comparison` takes at `width`, measured without one.
    static int heightFor(const SongLineComparison& comparison, int width)
    {
        const int labels = QFontMetrics(kindFont()).height() + kindGap + QFontMetrics(sectionFont()).height();
        const Shown before = shownBefore(comparison);
        const Shown after = shownAfter(comparison);
        const int texts = std::max(textHeight(before, textWidth(width)), textHeight(after, textWidth(width)));
        // The tallest of the three columns decides: labels 40 high beside texts of 24 and 72 give
        // 72, plus the padding above and below.
        return 2 * comparisonRowPadding + std::max(labels, texts);
    }

private:
    void apply(const SongLineComparison& comparison)
    {
        m_comparison = comparison;
        // Both heights belong to the old text and are dropped before updateGeometry() has the
        // layout ask again. No real width equals -1, so m_measuredHeight is measured anew before
        // it is read.
        m_measuredWidth = -1;
        m_hintHeight = -1;
        m_colour = kindColour(m_comparison.kind);
        setObjectName(QStringLiteral("comparison-row-") + Text::uuidText(m_comparison.lineID));
        // The row has no child labels, so its name and description are what a screen reader gets.
        // For a line missing on one side, the description includes that side's placeholder.
        setAccessibleName(VersionComparisonSheet::spokenLabel(m_comparison));
        setAccessibleDescription(text(before()) + QStringLiteral("; ") + text(after()));
        updateGeometry();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in from each edge, the one-pixel outline falls on whole pixels and is not
        // cut off.
        const QPainterPath shape = StudioShapes::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                                                                       comparisonRowRadius);
        painter.fillPath(shape, StudioPalette::withAlpha(m_colour, 0.07));
        painter.strokePath(shape, QPen(StudioPalette::withAlpha(m_colour, 0.26), 1));
        if (hasFocus()) {
            const qreal inset = StudioFocusRing::width + 1.5;
            StudioFocusRing::paint(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                                   comparisonRowRadius - inset);
        }

        const int top = comparisonRowPadding;
        const QFontMetrics kindMetrics(m_kindFont);
        painter.setFont(m_kindFont);
        painter.setPen(m_colour);
        painter.drawText(QRect(comparisonRowPadding, top, changeColumnWidth, kindMetrics.height()),
                         Qt::AlignLeft | Qt::AlignTop, rawValue(m_comparison.kind).toUpper());
        // The section is cut with an ellipsis because heightFor() allows it a single line; the
        // texts on the right wrap instead.
        const QFontMetrics sectionMetrics(m_sectionFont);
        painter.setFont(m_sectionFont);
        painter.setPen(StudioPalette::manuscriptMuted());
        painter.drawText(QRect(comparisonRowPadding, top + kindMetrics.height() + kindGap, changeColumnWidth,
                               sectionMetrics.height()),
                         Qt::AlignLeft | Qt::AlignTop,
                         sectionMetrics.elidedText(visibleSection(m_comparison), Qt::ElideRight, changeColumnWidth));

        // The width comes from the function heightFor() uses, so the text wraps here as it was
        // measured.
        const int columnWidth = textWidth(width());
        const int beforeLeft = comparisonRowPadding + changeColumnWidth + comparisonColumnSpacing;
        drawText(painter, before(), QRect(beforeLeft, top, columnWidth, height() - 2 * comparisonRowPadding));
        drawText(painter, after(),
                 QRect(beforeLeft + columnWidth + comparisonColumnSpacing, top, columnWidth,
                       height() - 2 * comparisonRowPadding));
    }

    bool event(QEvent* event) override
    {
        // The ring comes and goes with the focus.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
        return QWidget::event(event);
    }

private:
    // Between the kind and the section under it.
    static constexpr int kindGap = 5;

    // One side's text and whether it stands in for a missing line. The flag decides the look, so a
    // lyric that happens to read like a placeholder is still drawn as a lyric.
    struct Shown {
        QString text;
        bool isPlaceholder;
    };

    // A line that exists but is empty is drawn empty; the placeholder is for a side that has no
    // such line.
    static Shown shownBefore(const SongLineComparison& comparison)
    {
        if (comparison.beforeText) return {*comparison.beforeText, false};
        return {QStringLiteral("Not in named version"), true};
    }
    static Shown shownAfter(const SongLineComparison& comparison)
    {
        if (comparison.afterText) return {*comparison.afterText, false};
        return {QStringLiteral("Removed from working draft"), true};
    }
    Shown before() const { return shownBefore(m_comparison); }
    Shown after() const { return shownAfter(m_comparison); }
    static QString text(const Shown& shown) { return shown.text; }

    static QFont kindFont() { return StudioTypography::tag(); }
    static QFont sectionFont() { return StudioTypography::caption(); }
    // Italic text may wrap differently from upright text, so measuring and painting both choose
    // the font by the same flag.
    static QFont textFont(bool isPlaceholder)
    {
        QFont font = StudioTypography::manuscript(comparisonTextSize, QFont::Normal);
        font.setItalic(isPlaceholder);
        return font;
    }

    // What is left after the padding, the change column and two gaps is halved. If the padding
    // were 12 and the gap 16, a row 600 wide would give (600 - 24 - 112 - 32) / 2 = 216 to each
    // text. The floor of 1 keeps a very narrow row from asking for a width of zero or less.
    static int textWidth(int rowWidth)
    {
        return std::max(1, (rowWidth - 2 * comparisonRowPadding - changeColumnWidth - 2 * comparisonColumnSpacing) / 2);
    }
    // Only the width limits the text: the rectangle's height is ample room, and the result is the
    // height the wrapped lines take. drawText() has to wrap with the same flags.
    static int textHeight(const Shown& shown, int width)
    {
        const QFontMetrics metrics(textFont(shown.isPlaceholder));
        return metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignLeft, shown.text).height();
    }
    void drawText(QPainter& painter, const Shown& shown, const QRect& bounds) const
    {
        painter.setFont(shown.isPlaceholder ? m_placeholderFont : m_textFont);
        painter.setPen(shown.isPlaceholder ? StudioPalette::manuscriptMuted() : StudioPalette::manuscriptIvory());
        painter.drawText(bounds, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, shown.text);
    }

    SongLineComparison m_comparison;
    QColor m_colour;
    QFont m_kindFont;
    QFont m_sectionFont;
    QFont m_textFont;
    QFont m_placeholderFont;
    // Filled in by the const heightForWidth(): the last width other than the hint's, the height at
    // it, and the height at the hint's width. -1 marks what has not been measured.
    mutable int m_measuredWidth = -1;
    mutable int m_measuredHeight = 0;
    mutable int m_hintHeight = -1;
};

}  // namespace internal

VersionComparisonSheet::VersionComparisonSheet(SongWorkspaceModel& model, SongVersion version, QWidget* parent)
    : StudioSheet(QStringLiteral("Compare versions"), QStringLiteral("version-comparison-sheet"), parent)
    , m_model(model)
    , m_version(std::move(version))
    , m_showsUnchanged(new QCheckBox(QStringLiteral("Show unchanged lines"), this))
    , m_counts(makeLine({}, StudioTypography::smallFigure(QFont::Medium), StudioPalette::manuscriptMuted(), this,
                        QStringLiteral("comparison-counts")))
    , m_content(new QStackedWidget(this))
    , m_empty(new ContentUnavailableView(
          QStringLiteral("checkmark.circle"), QStringLiteral("No lyric or chord changes"),
          QStringLiteral("This named version matches the current working draft."), m_content))
    , m_scroll(new QScrollArea(m_content))
    , m_rows(new QWidget)
    , m_rowsLayout(new QVBoxLayout(m_rows))
    , m_rowList(
          m_rowsLayout, 0,
          {[](const SongLineComparison& comparison) { return comparison.lineID; },
           [this](const SongLineComparison& comparison) {
               auto* row = new internal::ComparisonRow(comparison, m_rows);
               return row;
           },
           [](internal::ComparisonRow& row, const SongLineComparison& comparison) { row.setComparison(comparison); }})
{
    VersionsParts::prepareSheet(this, sheetSize);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("comparison-done"));
    // QDialog answers Escape itself by rejecting, just as the button does, so the tooltip only
    // names the key.
    done->setToolTip(QStringLiteral("Close the comparison (%1)")
                         .arg(QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText)));
    StudioSecondaryButtonStyle::apply(done);
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
    const Frame frame = makeFrame(
        {.title = QStringLiteral("Compare versions"),
         .subtitle = m_version.name
             + QStringLiteral(" against the working draft. This describes lyric and chord changes; it does not choose"
                              " a better line for you.")});
    frame.header->addSpacing(StudioSpacing::block);
    frame.header->addWidget(done, 0, Qt::AlignTop);

    m_showsUnchanged->setObjectName(QStringLiteral("show-unchanged-lines"));
    auto* filter = new QHBoxLayout;
    filter->addWidget(m_showsUnchanged);
    filter->addStretch(1);
    filter->addWidget(m_counts);
    // The draft is the same but the filter is not, so true is passed to get past the early return
    // and start the new list at the top.
    connect(m_showsUnchanged, &QCheckBox::toggled, this, [this] { refreshComparisons(true); });

    QHBoxLayout* columns = makeColumnHeadings();
    prepareContent();

    frame.column->addLayout(filter);
    frame.column->addLayout(columns);
    frame.column->addWidget(m_content, 1);

    // The named version never changes; the working draft may while the sheet is open.
    refreshComparisons(true);
    // With false, a signal that leaves the document equal costs one comparison, and a real change
    // keeps the reader's place.
    bind(&m_model, &SongWorkspaceModel::songChanged, this, [this] { refreshComparisons(false); });
}

VersionComparisonSheet::~VersionComparisonSheet() = default;

QHBoxLayout* VersionComparisonSheet::makeColumnHeadings()
{
    auto* columns = new QHBoxLayout;
    // Over the rows, which leave room for the list's scroll bar.
    columns->setContentsMargins(comparisonRowPadding, 0,
                                comparisonRowPadding + style()->pixelMetric(QStyle::PM_ScrollBarExtent), 0);
    columns->setSpacing(comparisonColumnSpacing);
    auto* change = makeEyebrow(QStringLiteral("CHANGE"), this);
    change->setFixedWidth(changeColumnWidth);
    auto* versionHeading = makeEyebrow(m_version.name.toUpper(), this, QStringLiteral("comparison-version-heading"));
    // An ignored width leaves the sharing to the stretch factors, so a long version name cannot
    // push the two headings out of line with the texts below.
    versionHeading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* draftHeading = makeEyebrow(QStringLiteral("WORKING DRAFT"), this);
    draftHeading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    columns->addWidget(change);
    columns->addWidget(versionHeading, 1);
    columns->addWidget(draftHeading, 1);
    return columns;
}

void VersionComparisonSheet::prepareContent()
{
    m_empty->setObjectName(QStringLiteral("comparison-empty"));
    m_empty->setMinimumHeight(comparisonEmptyMinimumHeight);
    m_scroll->setObjectName(QStringLiteral("comparison-list"));
    // The list is no stop of its own: its lines are, and it scrolls to each.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    internal::keepFocusInView(*m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the viewport's width, and with it the measured heights,
    // from changing as rows are added. The headings leave room for it too.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_rowsLayout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    m_rowsLayout->setSpacing(comparisonRowSpacing);
    // Takes up the spare height, so that a few rows stand together at the top and are not spread
    // over the viewport.
    m_rowsLayout->addStretch(1);
    m_scroll->setWidget(m_rows);
    // setWidget() turns on the background of the widget it is given, so the filling is switched
    // off after it, not before.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rows->setAutoFillBackground(false);
    m_content->addWidget(m_empty);
    m_content->addWidget(m_scroll);
    // Scrolling moves the wanted height, and a resize or newly placed rows change the range. Rows
    // that change the range lead to another call, and this ends once the rows reach the wanted
    // height or the lines run out.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &VersionComparisonSheet::buildMoreRows);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &VersionComparisonSheet::buildMoreRows);
}

int VersionComparisonSheet::builtRowCount() const
{
    return int(m_rowList.count());
}

// Chooses the section as visibleSection() does, but falls back to a lower-case "song", as the word
// ends a spoken phrase.
QString VersionComparisonSheet::spokenLabel(const SongLineComparison& comparison)
{
    return rawValue(comparison.kind) + QStringLiteral(" line in ")
        + comparison.afterSectionLabel.value_or(comparison.beforeSectionLabel.value_or(QStringLiteral("song")));
}

void VersionComparisonSheet::refreshComparisons(bool fromTop)
{
    std::optional<ZoduzeSongDocumentV1> draft;
    if (m_model.song()) draft = m_model.song()->document;
    // An absent song is compared like any other state: losing the song refreshes the list once,
    // and a further signal without one stops here.
    if (!fromTop && draft == m_comparedDraft) return;
    m_comparedDraft = std::move(draft);
    // A version whose record does not read has no lines to compare; the window says why.
    const std::optional<ZoduzeSongDocumentV1> version = m_model.versionDocument(m_version);
    // Stands in for a version that cannot be read, and has to outlive the references taken below.
    const ZoduzeSongDocumentV1 nothing;
    const ZoduzeSongDocumentV1& before = version ? *version : nothing;
    // Without a draft or a readable version, both sides are the same document and nothing differs.
    // Otherwise an unreadable version would show the whole draft as added.
    const ZoduzeSongDocumentV1& after = m_comparedDraft && version ? *m_comparedDraft : before;
    m_all = SongDocumentLogic::lineComparisons(before, after);
    // Counted from the documents, not from the filtered lines, so the checkbox does not alter the
    // figures.
    const SongComparison counts = SongDocumentLogic::compare(before, after);
    m_counts->setText(QStringLiteral("%1 changed \u00B7 %2 added \u00B7 %3 removed")
                          .arg(counts.changed)
                          .arg(counts.added)
                          .arg(counts.removed));
    m_visible.clear();
    for (const SongLineComparison& comparison : std::as_const(m_all)) {
        if (m_showsUnchanged->isChecked() || comparison.kind != SongLineChangeKind::unchanged)
            m_visible.append(comparison);
    }
    showRows(fromTop);
}

// If 30 rows were made and 12 lines now show, the count falls to 12. If 80 show, 30 are listed
// first and buildMoreRows() adds what the view still needs.
void VersionComparisonSheet::showRows(bool fromTop)
{
    // As many rows as were made, now for the lines that show; a line that stays keeps its row, and so the focus.
    m_listedCount = std::min(m_listedCount, m_visible.size());
    m_rowList.sync(m_visible.mid(0, m_listedCount));
    m_content->setCurrentWidget(m_visible.isEmpty() ? m_empty : static_cast<QWidget*>(m_scroll));
    // This comes before buildMoreRows(), which reads the scroll value to decide how many rows are
    // wanted.
    if (fromTop) m_scroll->verticalScrollBar()->setValue(0);
    buildMoreRows();
}

void VersionComparisonSheet::buildMoreRows()
{
    // In a viewport not yet laid out, nearly every word would wrap onto its own line and a few
    // rows would seem to fill the view; the floor of 200 prevents that.
    const int width = std::max(m_scroll->viewport()->width(), 200);
    // Before the sheet is first laid out the viewport has no height yet: the sheet's own stands in.
    const int screen = std::max(m_scroll->viewport()->height(), sheetSize.height());
    // One screen in view and one ahead: with a screen of 620 the rows must reach 1240 at the top,
    // and 2140 once scrolled to 900.
    const int wanted = m_scroll->verticalScrollBar()->value() + 2 * screen;
    int built = 0;
    // Counted as the list places them, so that a step makes the rows that fill what it wants and no more.
    for (const internal::ComparisonRow* row : m_rowList.rows())
        built += row->placedHeight(width) + comparisonRowSpacing;
    // The lines still wanted are measured first and made in one go.
    qsizetype listed = m_listedCount;
    // If five rows of 100 with a spacing of 8 are there, built starts at 540. Similar lines add
    // 108 each, and the loop stops at twelve rows and 1296, the first total to reach 1240.
    while (listed < m_visible.size() && built < wanted) {
        built += internal::ComparisonRow::placedHeightFor(m_visible.at(listed), width) + comparisonRowSpacing;
        ++listed;
    }
    // The count only grows here; showRows() is where it shrinks. Scrolling among rows already made
    // leaves the list untouched.
    if (listed > m_listedCount) {
        m_listedCount = listed;
        m_rowList.sync(m_visible.mid(0, m_listedCount));
    }
    // The new rows take their places now, not where they were made.
    m_rowsLayout->activate();
}

}  // namespace zoduze
