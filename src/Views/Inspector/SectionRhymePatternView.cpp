#include "Views/Inspector/SectionRhymePatternView.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Inspector/internal/InspectorStyle.h"
#include "Views/Workspace/LyricEditingSession.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zoduze {

namespace {

constexpr int rhymeRowHeight = 29;
constexpr int rhymeRowInset = 8;
constexpr int rhymeRowSpacing = 8;
constexpr int rhymeWidth = 15;
const QString emDash = QStringLiteral("—");

}  // namespace

RhymePatternRow::RhymePatternRow(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(rhymeRowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Filled with the rail's own backdrop: a row whose line is being typed is drawn again alone, without the
    // section's pattern and the inspector behind it.
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    StudioFocusRing::attach(this, StudioRadius::chip);
}

void RhymePatternRow::setLine(const SongLineAnalysis& line, bool isFocused)
{
    if (isFocused == m_isFocused && m_shownLine == line) return;
    m_shownLine = line;
    m_lineID = line.lineID;
    QString number = QStringLiteral("%1").arg(line.lineNumber, 2, 10, QLatin1Char('0'));
    QString lyric = line.text.isEmpty() ? QStringLiteral("Empty line") : line.text;
    QString syllables = line.supportsEnglishAids ? QString::number(line.syllables) : emDash;
    QString rhyme = line.rhymeLabel.value_or(emDash);
    // Every keystroke in the section passes here: only a row that shows something else is drawn again.
    const bool changed = isFocused != m_isFocused || number != m_number || lyric != m_lyric || syllables != m_syllables
        || rhyme != m_rhyme;
    m_isFocused = isFocused;
    m_number = std::move(number);
    m_lyric = std::move(lyric);
    m_syllables = std::move(syllables);
    m_rhyme = std::move(rhyme);
    const QString count = line.supportsEnglishAids
        ? countOf(line.syllables, QStringLiteral("syllable"), QStringLiteral("syllables"))
        : QStringLiteral("automatic English aids unavailable");
    setAccessibleName(QStringLiteral("Line %1, %2, rhyme %3")
                          .arg(line.lineNumber)
                          .arg(count, line.rhymeLabel.value_or(QStringLiteral("none"))));
    if (changed) update();
}

QSize RhymePatternRow::sizeHint() const
{
    return {120, rhymeRowHeight};
}

void RhymePatternRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_isFocused)
        painter.fillPath(StudioShapes::continuousRoundedRect(QRectF(rect()), StudioRadius::chip),
                         StudioPalette::withAlpha(StudioPalette::patinaBronze(), 0.1));

    const QRect content = rect().adjusted(rhymeRowInset, 0, -rhymeRowInset, 0);
    // A page step shows another section's lines in every row: each row is drawn again then, with type read once.
    static const QFont number = StudioTypography::smallFigure();
    static const QFont caption = StudioTypography::caption();
    static const QFontMetrics numberMetrics(number);
    static const QFontMetrics captionMetrics(caption);

    int left = content.left();
    painter.setFont(number);
    painter.setPen(InspectorStyle::secondary());
    const int numberWidth = numberMetrics.horizontalAdvance(m_number);
    painter.drawText(QRect(left, 0, numberWidth, height()), Qt::AlignLeading | Qt::AlignVCenter, m_number);
    left += numberWidth + rhymeRowSpacing;

    painter.setFont(caption);
    // A manual label longer than a letter widens its column rather than being cut.
    const int labelWidth = std::max(rhymeWidth, captionMetrics.horizontalAdvance(m_rhyme));
    int right = content.right() + 1 - labelWidth;
    painter.setPen(StudioPalette::patinaBronzeBright());
    painter.drawText(QRect(right, 0, labelWidth, height()), Qt::AlignCenter, m_rhyme);
    right -= rhymeRowSpacing;
    const int syllablesWidth = captionMetrics.horizontalAdvance(m_syllables);
    painter.setPen(InspectorStyle::secondary());
    painter.drawText(QRect(right - syllablesWidth, 0, syllablesWidth, height()), Qt::AlignTrailing | Qt::AlignVCenter,
                     m_syllables);
    right -= syllablesWidth + std::max(StudioSpacing::symbolText, rhymeRowSpacing);

    const int lyricWidth = std::max(0, right - left);
    painter.setPen(m_isFocused ? StudioPalette::manuscriptIvory() : InspectorStyle::secondary());
    // Cutting the lyric to its room measures all of it: done again only when the lyric or its room changes.
    if (m_elidedFor != std::pair(m_lyric, lyricWidth)) {
        m_elidedFor = {m_lyric, lyricWidth};
        m_elidedLyric = captionMetrics.elidedText(m_lyric, Qt::ElideRight, lyricWidth);
    }
    painter.drawText(QRect(left, 0, lyricWidth, height()), Qt::AlignLeading | Qt::AlignVCenter, m_elidedLyric);
}

SectionRhymePatternView::SectionRhymePatternView(LyricEditingSession& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_rowLayout(new QVBoxLayout)
    // Rows are kept by line, so the one holding the keyboard focus stays as the caret moves; the caret moving to
    // another section's line shows that section's lines in the rows already made.
    , m_rows(m_rowLayout, 0,
             {.key = [](const SongLineAnalysis& line) { return line.lineID; },
              .make =
                  [this](const SongLineAnalysis& line) {
                      auto* row = new RhymePatternRow(this);
                      connect(row, &QAbstractButton::clicked, this,
                              [this, row] { m_session.focus(row->lineID(), std::nullopt); });
                      row->setLine(line, m_focusedLineID == line.lineID);
                      return row;
                  },
              .update = [this](RhymePatternRow& row,
                               const SongLineAnalysis& line) { row.setLine(line, m_focusedLineID == line.lineID); },
              .recycles = true})
{
    m_rowLayout->setSpacing(StudioSpacing::hairline);
    setObjectName(QStringLiteral("section-rhyme-pattern"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::row);

    auto* header = new QHBoxLayout;
    header->addWidget(makeEyebrow(QStringLiteral("SECTION PATTERN"), this), 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_scheme = makeLine(QString(), StudioTypography::tag(), StudioPalette::patinaBronzeBright(), this,
                        QStringLiteral("rhyme-scheme"));
    // Filled with the rail's backdrop, as the rows are: a word that changes the line's rhyme draws the scheme again
    // alone, without the inspector behind it.
    m_scheme->setBackgroundRole(QPalette::Window);
    m_scheme->setAutoFillBackground(true);
    header->addWidget(m_scheme, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    layout->addLayout(m_rowLayout);
}

void SectionRhymePatternView::refresh(const SectionWritingAidAnalysis& section,
                                      const std::optional<QUuid>& focusedLineID)
{
    QStringList labels;
    for (const SongLineAnalysis& line : section.lines)
        if (line.rhymeLabel) labels.append(*line.rhymeLabel);
    m_scheme->setText(labels.join(QString()));
    m_scheme->setAccessibleName(QStringLiteral("Rhyme scheme ") + labels.join(QLatin1Char(' ')));

    m_focusedLineID = focusedLineID;
    // The list keeps Tab's order with its rows' as lines come, go and move: a key in the section costs no walk
    // over every row.
    m_rows.sync(section.lines);
}

QList<RhymePatternRow*> SectionRhymePatternView::rows() const
{
    return m_rows.rows();
}

}  // namespace zoduze
