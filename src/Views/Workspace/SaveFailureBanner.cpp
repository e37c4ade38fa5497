/*
 * Shows or hides a warning strip according to the model's save state. Each saveStateChanged signal
 * leads to refresh, which compares the new state with what is on screen, so the strip's visibility
 * and its label text serve as the memory of the last failure. An accessibility alert goes out only
 * when that comparison finds something new.
 */
#include "Views/Workspace/SaveFailureBanner.h"

#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Workspace/internal/WarningStrip.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>

namespace zoduze {

SaveFailureBanner::SaveFailureBanner(SongWorkspaceModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_message(new QLabel(this))
{
    setObjectName(QStringLiteral("save-failure-banner"));
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Save failed"));
    QPalette ink = palette();
    ink.setColor(QPalette::WindowText, StudioPalette::manuscriptIvory());
    setPalette(ink);

    QWidget* symbol = makeSymbol(QStringLiteral("exclamationmark.triangle"), StudioSymbolSize::regular,
                                 StudioPalette::signalRed(), this);
    symbol->setObjectName(QStringLiteral("save-failure-symbol"));
    m_message->setObjectName(QStringLiteral("save-failure-message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setFont(StudioTypography::callout());
    m_message->setWordWrap(true);
    // A path without spaces may be longer than the window is wide: it breaks anywhere rather than widening it.
    m_message->setMinimumWidth(0);
    // Ignored makes the layout disregard the text's preferred width, so the label takes what the
    // row has left.
    m_message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_message->setFocusPolicy(Qt::NoFocus);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(StudioInsets::panel, StudioInsets::row, StudioInsets::panel, StudioInsets::row);
    row->setSpacing(StudioSpacing::controls);
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addWidget(m_message, 1);

    // An explicit hide keeps the strip out of sight when its parent is shown; refresh reveals it.
    hide();
    bind(&m_model, &SongWorkspaceModel::saveStateChanged, this, [this] { refresh(); });
}

QString SaveFailureBanner::text() const
{
    return m_message->text();
}

// A failure shows the strip and a finished save hides it. Any other state leaves a visible strip
// as it is and a hidden one hidden. isVisibleTo asks about the strip itself, so the answer holds
// even while the window is not on screen.
void SaveFailureBanner::refresh()
{
    const LocalSaveState& state = m_model.saveState();
    const bool failed = state.kind == LocalSaveState::Kind::failed;
    // A save that is only under way again keeps the reason in view until it ends.
    if (!failed && state.kind != LocalSaveState::Kind::saved && isVisibleTo(parentWidget())) return;
    // Worked out before the label and visibility change, since it compares against both. A second
    // failure with the same message while the strip is up gives false, so it is not announced
    // again.
    const bool changed = failed && (!isVisibleTo(parentWidget()) || m_message->text() != state.message);
    if (failed) {
        m_message->setText(state.message);
        m_message->setAccessibleName(state.message);
    }
    setVisible(failed);
    if (changed) {
        // Sent after the text is set and the strip is made visible, so the alert refers to a label
        // that already holds the new message.
        QAccessibleEvent alert(m_message, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void SaveFailureBanner::paintEvent(QPaintEvent*)
{
    internal::paintWarningStrip(*this);
}

}  // namespace zoduze
