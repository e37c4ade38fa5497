#include "Views/Versions/VersionComparisonSheet.h"

#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioEyebrow.h"
#include "DesignSystem/StudioFocusRing.h"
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

constexpr int changeColumnWidth = 112;
constexpr int columnSpacing = 14;
constexpr int rowPadding = 14;
constexpr int rowSpacing = 8;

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

QString visibleSection(const SongLineComparison& comparison)
{
    return comparison.afterSectionLabel.value_or(comparison.beforeSectionLabel.value_or(QStringLiteral("Song")));
}

// One line of the comparison, drawn whole so that it is one element to assistive technology: the kind and
// section, then the version's text and the working draft's, each wrapping to its full height.
class ComparisonRow final : public QWidget {
public:
    ComparisonRow(SongLineComparison comparison, QWidget* parent)
        : QWidget(parent)
        , m_comparison(std::move(comparison))
        , m_colour(kindColour(m_comparison.kind))
    {
        setObjectName(QStringLiteral("comparison-row-") + Text::uuidText(m_comparison.lineID));
        setAccessibleName(VersionComparisonSheet::spokenLabel(m_comparison));
        setAccessibleDescription(text(before()) + QStringLiteral("; ") + text(after()));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Each line is a stop of its own, so that the comparison is read and scrolled by keyboard too.
        setFocusPolicy(Qt::StrongFocus);
        m_kindFont = StudioTypography::mono(9, QFont::DemiBold);
        m_sectionFont = VersionsParts::captionFont();
        m_textFont = StudioTypography::manuscript(16, QFont::Normal);
        m_placeholderFont = m_textFont;
        m_placeholderFont.setItalic(true);
    }

    const SongLineComparison& comparison() const { return m_comparison; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int labels = QFontMetrics(m_kindFont).height() + 5 + QFontMetrics(m_sectionFont).height();
        const int texts = std::max(textHeight(before(), textWidth(width)), textHeight(after(), textWidth(width)));
        return 2 * rowPadding + std::max(labels, texts);
    }
    QSize sizeHint() const override { return {600, heightForWidth(600)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = StudioShapes::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                                                                       9);
        painter.fillPath(shape, StudioPalette::withAlpha(m_colour, 0.07));
        painter.strokePath(shape, QPen(StudioPalette::withAlpha(m_colour, 0.26), 1));
        if (hasFocus()) {
            const qreal inset = StudioFocusRing::width + 1.5;
            StudioFocusRing::paint(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), 9 - inset);
        }

        const int top = rowPadding;
        const QFontMetrics kindMetrics(m_kindFont);
        painter.setFont(m_kindFont);
        painter.setPen(m_colour);
        painter.drawText(QRect(rowPadding, top, changeColumnWidth, kindMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
                         rawValue(m_comparison.kind).toUpper());
        const QFontMetrics sectionMetrics(m_sectionFont);
        painter.setFont(m_sectionFont);
        painter.setPen(StudioPalette::manuscriptMuted());
        painter.drawText(QRect(rowPadding, top + kindMetrics.height() + 5, changeColumnWidth, sectionMetrics.height()),
                         Qt::AlignLeft | Qt::AlignTop,
                         sectionMetrics.elidedText(visibleSection(m_comparison), Qt::ElideRight, changeColumnWidth));

        const int columnWidth = textWidth(width());
        const int beforeLeft = rowPadding + changeColumnWidth + columnSpacing;
        drawText(painter, before(), QRect(beforeLeft, top, columnWidth, height() - 2 * rowPadding));
        drawText(painter, after(),
                 QRect(beforeLeft + columnWidth + columnSpacing, top, columnWidth, height() - 2 * rowPadding));
    }

    bool event(QEvent* event) override
    {
        // The ring comes and goes with the focus.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
        return QWidget::event(event);
    }

private:
    struct Shown {
        QString text;
        bool isPlaceholder;
    };

    Shown before() const
    {
        if (m_comparison.beforeText) return {*m_comparison.beforeText, false};
        return {QStringLiteral("Not in named version"), true};
    }
    Shown after() const
    {
        if (m_comparison.afterText) return {*m_comparison.afterText, false};
        return {QStringLiteral("Removed from working draft"), true};
    }
    static QString text(const Shown& shown) { return shown.text; }

    static int textWidth(int rowWidth)
    {
        return std::max(1, (rowWidth - 2 * rowPadding - changeColumnWidth - 2 * columnSpacing) / 2);
    }
    int textHeight(const Shown& shown, int width) const
    {
        const QFontMetrics metrics(shown.isPlaceholder ? m_placeholderFont : m_textFont);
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
};

QLabel* eyebrow(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    studioEyebrow(label);
    return label;
}

}  // namespace

VersionComparisonSheet::VersionComparisonSheet(SongWorkspaceModel& model, SongVersion version, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_version(std::move(version))
    , m_showsUnchanged(new QCheckBox(QStringLiteral("Show unchanged lines"), this))
    , m_counts(VersionsParts::secondaryLabel({}, StudioTypography::mono(9, QFont::Medium), this))
    , m_content(new QStackedWidget(this))
    , m_empty(new ContentUnavailableView(
          QStringLiteral("checkmark.circle"), QStringLiteral("No lyric or chord changes"),
          QStringLiteral("This named version matches the current working draft."), m_content))
    , m_scroll(new QScrollArea(m_content))
    , m_rows(new QWidget)
    , m_rowsLayout(new QVBoxLayout(m_rows))
{
    VersionsParts::prepareSheet(this, QStringLiteral("version-comparison-sheet"), QStringLiteral("Compare versions"),
                                sheetSize);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("comparison-done"));
    done->setToolTip(QStringLiteral("Close the comparison (%1)")
                         .arg(QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText)));
    StudioSecondaryButtonStyle::apply(done);
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
    QHBoxLayout* header = VersionsParts::sheetHeader(
        this, QStringLiteral("Compare versions"),
        m_version.name
            + QStringLiteral(" against the working draft. This describes lyric and chord changes; it does not choose"
                             " a better line for you."),
        done, Qt::AlignTop);

    m_showsUnchanged->setObjectName(QStringLiteral("show-unchanged-lines"));
    m_counts->setObjectName(QStringLiteral("comparison-counts"));
    auto* filter = new QHBoxLayout;
    filter->addWidget(m_showsUnchanged);
    filter->addStretch(1);
    filter->addWidget(m_counts);
    connect(m_showsUnchanged, &QCheckBox::toggled, this, [this] { refreshComparisons(true); });

    auto* columns = new QHBoxLayout;
    // Over the rows, which leave room for the list's scroll bar.
    columns->setContentsMargins(rowPadding, 0, rowPadding + style()->pixelMetric(QStyle::PM_ScrollBarExtent), 0);
    columns->setSpacing(columnSpacing);
    auto* change = eyebrow(QStringLiteral("CHANGE"), this);
    change->setFixedWidth(changeColumnWidth);
    auto* versionHeading = eyebrow(m_version.name.toUpper(), this);
    versionHeading->setObjectName(QStringLiteral("comparison-version-heading"));
    versionHeading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* draftHeading = eyebrow(QStringLiteral("WORKING DRAFT"), this);
    draftHeading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    columns->addWidget(change);
    columns->addWidget(versionHeading, 1);
    columns->addWidget(draftHeading, 1);

    m_empty->setObjectName(QStringLiteral("comparison-empty"));
    m_empty->setMinimumHeight(300);
    m_scroll->setObjectName(QStringLiteral("comparison-list"));
    // The list is no stop of its own: its lines are, and it scrolls to each.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    internal::keepFocusInView(*m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(rowSpacing);
    m_rowsLayout->addStretch(1);
    m_scroll->setWidget(m_rows);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rows->setAutoFillBackground(false);
    m_content->addWidget(m_empty);
    m_content->addWidget(m_scroll);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &VersionComparisonSheet::buildMoreRows);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &VersionComparisonSheet::buildMoreRows);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(26, 26, 26, 26);
    layout->setSpacing(18);
    layout->addLayout(header);
    layout->addLayout(filter);
    layout->addLayout(columns);
    layout->addWidget(m_content, 1);

    // The named version never changes; the working draft may while the sheet is open.
    connect(&m_model, &SongWorkspaceModel::songChanged, this, [this] { refreshComparisons(false); });
    refreshComparisons(true);
}

int VersionComparisonSheet::builtRowCount() const
{
    return m_rowsLayout->count() - 1;
}

QString VersionComparisonSheet::spokenLabel(const SongLineComparison& comparison)
{
    return rawValue(comparison.kind) + QStringLiteral(" line in ")
        + comparison.afterSectionLabel.value_or(comparison.beforeSectionLabel.value_or(QStringLiteral("song")));
}

void VersionComparisonSheet::refreshComparisons(bool force)
{
    std::optional<ZoduzeSongDocumentV1> draft;
    if (m_model.song()) draft = m_model.song()->document;
    if (!force && draft == m_comparedDraft) return;
    m_comparedDraft = std::move(draft);
    const ZoduzeSongDocumentV1& after = m_comparedDraft ? *m_comparedDraft : m_version.document;
    m_all = SongDocumentLogic::lineComparisons(m_version.document, after);
    const SongComparison counts = SongDocumentLogic::compare(m_version.document, after);
    m_counts->setText(QStringLiteral("%1 changed \u00B7 %2 added \u00B7 %3 removed")
                          .arg(counts.changed)
                          .arg(counts.added)
                          .arg(counts.removed));
    m_visible.clear();
    for (const SongLineComparison& comparison : std::as_const(m_all)) {
        if (m_showsUnchanged->isChecked() || comparison.kind != SongLineChangeKind::unchanged)
            m_visible.append(comparison);
    }
    rebuildRows();
}

void VersionComparisonSheet::rebuildRows()
{
    while (m_rowsLayout->count() > 1) {
        QLayoutItem* item = m_rowsLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    m_content->setCurrentWidget(m_visible.isEmpty() ? m_empty : static_cast<QWidget*>(m_scroll));
    m_scroll->verticalScrollBar()->setValue(0);
    buildMoreRows();
}

void VersionComparisonSheet::buildMoreRows()
{
    const int width = std::max(m_scroll->viewport()->width(), 200);
    // Before the sheet is first laid out the viewport has no height yet: the sheet's own stands in.
    const int screen = std::max(m_scroll->viewport()->height(), sheetSize.height());
    const int wanted = m_scroll->verticalScrollBar()->value() + 2 * screen;
    int built = 0;
    for (int index = 0; index < builtRowCount(); ++index)
        built += m_rowsLayout->itemAt(index)->widget()->heightForWidth(width) + rowSpacing;
    while (builtRowCount() < m_visible.size() && built < wanted) {
        auto* row = new ComparisonRow(m_visible.at(builtRowCount()), m_rows);
        m_rowsLayout->insertWidget(builtRowCount(), row);
        built += row->heightForWidth(width) + rowSpacing;
    }
}

}  // namespace zoduze
