/*
 * Lays out one row that reports preserved conflict drafts and leads to where they are handled. The
 * model is the only source: its change signal leads to a fresh read of the drafts' number, and the
 * button writes nothing but the model's mode. No draft is touched here, and the widget does not
 * decide its own visibility.
 */
#include "Views/Workspace/ConflictBanner.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Workspace/internal/MonospacedDigits.h"
#include "Views/Workspace/internal/WarningStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace zoduze {

namespace {

}  // namespace

ConflictBanner::ConflictBanner(SongWorkspaceModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_count(new QLabel(this))
    , m_resolve(new QPushButton(QStringLiteral("Resolve"), this))
{
    setObjectName(QStringLiteral("conflict-banner"));
    setFixedHeight(barHeight);
    // Set on the banner itself, the colours reach its children by palette inheritance: labels draw
    // with WindowText, buttons with ButtonText.
    QPalette ink = palette();
    ink.setColor(QPalette::WindowText, StudioPalette::manuscriptIvory());
    ink.setColor(QPalette::ButtonText, StudioPalette::manuscriptIvory());
    setPalette(ink);
    setFont(StudioTypography::callout());

    QWidget* symbol = makeSymbol(QStringLiteral("arrow.triangle.branch"), StudioSymbolSize::regular,
                                 StudioPalette::manuscriptIvory(), this);
    symbol->setObjectName(QStringLiteral("conflict-banner-symbol"));
    auto* message = new QLabel(QStringLiteral("A concurrent edit was preserved as a conflict draft."), this);
    message->setObjectName(QStringLiteral("conflict-banner-message"));
    message->setTextFormat(Qt::PlainText);
    message->setMinimumWidth(0);
    // The ignored width lets the message give way first in a narrow window, being cut off while
    // the count and the button keep their room.
    message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_count->setObjectName(QStringLiteral("conflict-banner-count"));
    // An explicit font, because the label would otherwise inherit the callout font set on the
    // banner above. Digits of equal width keep the row still when, say, 3 becomes 4.
    m_count->setFont(internal::withMonospacedDigits(StudioTypography::caption()));
    m_resolve->setObjectName(QStringLiteral("conflict-banner-resolve"));
    StudioSecondaryButtonStyle::apply(m_resolve);
    m_resolve->setMinimumHeight(0);
    m_resolve->setFixedHeight(StudioControlHeight::compact);
    connect(m_resolve, &QPushButton::clicked, this, [this] { m_model.setMode(WorkspaceMode::versions); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(StudioInsets::panel, StudioInsets::none, StudioInsets::panel, StudioInsets::none);
    row->setSpacing(StudioSpacing::controls);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    // The only stretch in the row: the message takes the spare width and so holds the count and
    // the button at the right edge.
    row->addWidget(message, 1, Qt::AlignVCenter);
    row->addWidget(m_count, 0, Qt::AlignVCenter);
    row->addWidget(m_resolve, 0, Qt::AlignVCenter);

    bind(&m_model, &SongWorkspaceModel::conflictsChanged, this, [this] {
        m_count->setText(QString::number(m_model.conflicts().size()));
        // The visible text is a bare number, so the accessible name adds the noun that tells a
        // screen reader's user what is counted.
        m_count->setAccessibleName(
            countOf(m_model.conflicts().size(), QStringLiteral("conflict draft"), QStringLiteral("conflict drafts")));
    });
}

QString ConflictBanner::countText() const
{
    // Reads the label, not the model, so the answer is what the banner currently displays.
    return m_count->text();
}

void ConflictBanner::paintEvent(QPaintEvent*)
{
    internal::paintWarningStrip(*this);
}

}  // namespace zoduze
