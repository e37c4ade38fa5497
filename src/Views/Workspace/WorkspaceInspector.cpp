#include "Views/Workspace/WorkspaceInspector.h"

#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/SymbolView.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Inspector/WritingInspectorView.h"
#include "Views/Inspector/internal/InspectorStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace zoduze {

namespace {

struct FixedLabel {
    QString text;
    QString symbol;
};

struct FixedPanel {
    QString title;
    QString detail;
    FixedLabel first;
    FixedLabel second;
};

QString count(qsizetype number, const char* one, const char* many)
{
    return countOf(number, QString::fromUtf8(one), QString::fromUtf8(many));
}

FixedPanel fixedPanel(const SongWorkspaceModel& model)
{
    switch (model.mode()) {
    case WorkspaceMode::write: break;
    case WorkspaceMode::takes:
        return {QStringLiteral("TAKE NOTES"),
                QStringLiteral("Original files are copied into the sandbox without transcoding or destructive edits."),
                {count(model.takes().size(), "original", "originals"), QStringLiteral("waveform")},
                {QStringLiteral("Markers can target a section or lyric line."), QStringLiteral("mappin.and.ellipse")}};
    case WorkspaceMode::versions:
        return {QStringLiteral("NAMED MOMENTS"),
                QStringLiteral("Each named version is immutable. Restoring one creates a new working draft."),
                {count(model.versions().size(), "snapshot", "snapshots"),
                 QStringLiteral("point.3.connected.trianglepath.dotted")},
                {count(model.conflicts().size(), "conflict draft", "conflict drafts"),
                 QStringLiteral("arrow.triangle.branch")}};
    case WorkspaceMode::review: {
        const QList<ReviewLink>& links = model.reviewLinks();
        const QList<ReviewFeedback>& feedback = model.feedback();
        const auto active = std::count_if(links.cbegin(), links.cend(),
                                          [](const ReviewLink& link) { return link.isActive(); });
        const auto open = std::count_if(feedback.cbegin(), feedback.cend(),
                                        [](const ReviewFeedback& comment) { return !comment.resolvedAt.has_value(); });
        return {QStringLiteral("PRIVATE REVIEW"),
                QStringLiteral("Reviewers see only the selected version and linked takes—not the working project."),
                {count(active, "active link", "active links"), QStringLiteral("link")},
                {count(open, "open comment", "open comments"), QStringLiteral("text.bubble")}};
    }
    case WorkspaceMode::credits:
        return {QStringLiteral("CREDITS & APPROVALS"),
                QStringLiteral("Split proposals are workflow records, not legal agreements or electronic signatures."),
                {count(model.contributors().size(), "contributor", "contributors"), QStringLiteral("person.2")},
                {count(model.splitProposals().size(), "proposal", "proposals"), QStringLiteral("checkmark.seal")}};
    case WorkspaceMode::handoff:
        return {QStringLiteral("PORTABLE HANDOFF"),
                QStringLiteral("Exports are generated from the local canonical record. Private feedback is off by "
                               "default."),
                {QStringLiteral("No lock-in"), QStringLiteral("shippingbox")},
                {QStringLiteral("Original takes stay original"), QStringLiteral("waveform.badge.plus")}};
    }
    return {};
}

QWidget* makeInspectorHeading(QWidget* parent)
{
    auto* heading = new QWidget(parent);
    heading->setObjectName(QStringLiteral("workspace-inspector-heading"));
    auto* layout = new QVBoxLayout(heading);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::controls);
    QLabel* eyebrow = makeEyebrow(QString(), heading, QStringLiteral("workspace-inspector-title"));
    eyebrow->setWordWrap(true);
    layout->addWidget(eyebrow);
    layout->addWidget(makeText(QString(), StudioTypography::callout(), InspectorStyle::secondary(), heading,
                               QStringLiteral("workspace-inspector-detail")));
    return heading;
}

QWidget* makeLabel(const QString& objectName, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::row);
    auto* symbol = new SymbolView(QString(), StudioSymbolSize::medium, StudioPalette::manuscriptIvory(), row);
    symbol->setObjectName(objectName + QStringLiteral("-symbol"));
    layout->addWidget(symbol, 0, Qt::AlignTop);
    layout->addWidget(makeText(QString(), StudioTypography::body(), StudioPalette::manuscriptIvory(), row, objectName),
                      1);
    return row;
}

void showInspectorLabel(QWidget* row, const FixedLabel& label)
{
    row->findChild<SymbolView*>()->setSymbol(label.symbol);
    row->findChild<QLabel*>()->setText(label.text);
}

}  // namespace

WorkspaceInspector::WorkspaceInspector(SongWorkspaceModel& model, LyricEditingSession& editingSession, QWidget* parent)
    : QScrollArea(parent)
    , m_model(model)
    , m_editingSession(editingSession)
{
    setObjectName(QStringLiteral("song-workspace-inspector"));
    setAccessibleName(QStringLiteral("Song workspace inspector"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The rail is no stop of its own: Tab reaches the controls inside it, which it scrolls into view.
    setFocusPolicy(Qt::NoFocus);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("song-workspace-inspector-content"));
    content->setAutoFillBackground(true);
    QPalette backdrop = content->palette();
    backdrop.setColor(QPalette::Window, StudioPalette::scoreBlack());
    content->setPalette(backdrop);
    viewport()->setPalette(backdrop);
    viewport()->setAutoFillBackground(true);
    m_stack = new QVBoxLayout(content);
    m_stack->setContentsMargins(StudioInsets::popover, StudioInsets::popover, StudioInsets::popover,
                                StudioInsets::popover);
    m_stack->setSpacing(StudioSpacing::section);
    m_stack->addStretch(1);
    setWidget(content);

    // The next writing inspector is made once the other mode's page has been drawn.
    m_preparing.setSingleShot(true);
    m_preparing.setInterval(100);
    connect(&m_preparing, &QTimer::timeout, this, &WorkspaceInspector::prepareWritingInspector);
    bind(&m_model, &SongWorkspaceModel::modeChanged, this, [this] { modeChanged(); });
    bind(&m_model,
         {&SongWorkspaceModel::takesChanged, &SongWorkspaceModel::versionsChanged,
          &SongWorkspaceModel::conflictsChanged, &SongWorkspaceModel::reviewLinksChanged,
          &SongWorkspaceModel::feedbackChanged, &SongWorkspaceModel::contributorsChanged,
          &SongWorkspaceModel::splitProposalsChanged},
         this, [this] { refreshPanel(); });
}

bool WorkspaceInspector::eventFilter(QObject* watched, QEvent* event)
{
    // A part that grows or shrinks (the selected chord's row as the caret comes onto a chord) has the content laid
    // out within its old height first, and the rail would learn of the new height only after the next frame: it
    // takes it in the same turn, so that the frame shows the rail once, as it ends, and not squeezed first.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        QEvent request(QEvent::LayoutRequest);
        QScrollArea::event(&request);
    }
    return QScrollArea::eventFilter(watched, event);
}

WritingInspectorView* WorkspaceInspector::writingInspector() const
{
    return m_writingInspector;
}

void WorkspaceInspector::clear()
{
    for (const QPointer<QWidget>& part : std::as_const(m_panel)) delete part.data();
    m_panel.clear();
    delete m_writingInspector.data();
}

void WorkspaceInspector::modeChanged()
{
    if (m_model.mode() == WorkspaceMode::write) {
        m_preparing.stop();
        clear();
        // One made while the rail showed another mode has not been shown or touched since: it starts as fresh as
        // one made now, and the return to Write does not wait for it to be built.
        m_writingInspector = m_nextWritingInspector ? m_nextWritingInspector.data()
                                                    : new WritingInspectorView(m_model, m_editingSession, widget());
        m_nextWritingInspector = nullptr;
        m_stack->insertWidget(0, m_writingInspector);
        m_writingInspector->show();
        return;
    }
    delete m_writingInspector.data();
    refreshPanel();
    if (!m_nextWritingInspector) m_preparing.start();
}

void WorkspaceInspector::prepareWritingInspector()
{
    if (m_model.mode() == WorkspaceMode::write || m_nextWritingInspector) return;
    m_nextWritingInspector = new WritingInspectorView(m_model, m_editingSession, widget());
    // Out of the rail's layout and unseen until Write shows it.
    m_nextWritingInspector->hide();
    // Laid out already at the rail's width, so that its words are not measured as the return shows it.
    const QMargins margins = m_stack->contentsMargins();
    const int width = widget()->width() - margins.left() - margins.right();
    if (width <= 0) return;
    m_nextWritingInspector->resize(width, m_nextWritingInspector->heightForWidth(width));
    m_nextWritingInspector->layout()->activate();
}

void WorkspaceInspector::refreshPanel()
{
    if (m_model.mode() == WorkspaceMode::write) return;
    QWidget* content = widget();
    // The panel's parts stay while the rail shows one mode after another: only their words and symbols change.
    const bool made = m_panel.isEmpty();
    if (made)
        m_panel = {makeInspectorHeading(content), makeLabel(QStringLiteral("workspace-inspector-first-label"), content),
                   makeLabel(QStringLiteral("workspace-inspector-second-label"), content)};
    const FixedPanel panel = fixedPanel(m_model);
    m_panel[0]->findChild<QLabel*>(QStringLiteral("workspace-inspector-title"))->setText(panel.title);
    m_panel[0]->findChild<QLabel*>(QStringLiteral("workspace-inspector-detail"))->setText(panel.detail);
    showInspectorLabel(m_panel[1], panel.first);
    showInspectorLabel(m_panel[2], panel.second);
    // New parts join the rail with their words, so that the rail lays them out at their full height at once.
    if (made) {
        for (qsizetype index = 0; index < m_panel.size(); ++index) {
            m_stack->insertWidget(int(index), m_panel[index]);
            m_panel[index]->show();
        }
    }
    // Words that changed in place take their new height at once.
    m_stack->activate();
}

}  // namespace zoduze
