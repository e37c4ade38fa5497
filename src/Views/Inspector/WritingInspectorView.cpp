#include "Views/Inspector/WritingInspectorView.h"

#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/Hairline.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Inspector/ChordWorkbenchView.h"
#include "Views/Inspector/DecisionContextView.h"
#include "Views/Inspector/LineGuideView.h"
#include "Views/Inspector/internal/InspectorStyle.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QVBoxLayout>

namespace zoduze {

namespace {

std::optional<QString> songKeyText(const SongWorkspaceModel& model)
{
    if (!model.song()) return std::nullopt;
    return model.song()->document.properties.key;  // none when the song has no key
}

// Every widget `holder` holds, each before the ones it holds in turn, in the order findChildren gives them. A
// widget's parent is always a widget: only those are walked, and none is cast by name, as each key walks them all.
void appendParts(const QWidget& holder, QList<QWidget*>& parts)
{
    for (QObject* child : holder.children()) {
        if (!child->isWidgetType()) continue;
        auto* part = static_cast<QWidget*>(child);
        parts.append(part);
        appendParts(*part, parts);
    }
}

}  // namespace

WritingInspectorView::WritingInspectorView(SongWorkspaceModel& model, LyricEditingSession& editingSession,
                                           QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_editingSession(editingSession)
{
    setObjectName(QStringLiteral("writing-inspector"));
    if (const auto& context = m_editingSession.context()) m_selectedToken = context->selectedChordToken;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::section);
    m_decisionContext = new DecisionContextView(*this, this);
    layout->addWidget(m_decisionContext);
    m_latestSessionDivider = makeHairline(this);
    m_latestSession = new LatestSessionView(m_model, this);
    layout->addWidget(m_latestSessionDivider);
    layout->addWidget(m_latestSession);
    layout->addWidget(makeHairline(this));
    m_lineGuide = new LineGuideView(*this, this);
    layout->addWidget(m_lineGuide);
    layout->addWidget(makeHairline(this));
    m_chordWorkbench = new ChordWorkbenchView(*this, this);
    layout->addWidget(m_chordWorkbench);

    // The song's key and the focused line feed every section; so does the caret's context, whose chord token
    // also loads the builder.
    bind(&m_model, {&SongWorkspaceModel::songChanged, &SongWorkspaceModel::focusedLineIDChanged}, this,
         [this] { songChanged(); });
    bind(&m_editingSession, &LyricEditingSession::contextChanged, this, [this] { contextChanged(); });
}

std::optional<QUuid> WritingInspectorView::focusedLineID() const
{
    if (const auto& context = m_editingSession.context()) return context->lineID;
    return m_model.focusedLineID();
}

std::optional<SongLineAnalysis> WritingInspectorView::focusedLineAnalysis() const
{
    const std::optional<QUuid> lineID = focusedLineID();
    if (!lineID) return std::nullopt;
    return m_model.lineWritingAidAnalysis(*lineID);
}

std::optional<SectionWritingAidAnalysis> WritingInspectorView::focusedSectionAnalysis() const
{
    const std::optional<SongLineAnalysis> line = focusedLineAnalysis();
    if (!line) return std::nullopt;
    return m_model.writingAidAnalysis(line->sectionID);
}

void WritingInspectorView::setPinnedLineID(std::optional<QUuid> lineID)
{
    m_pinnedLineID = lineID;
    refreshSections();
}

void WritingInspectorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_hasBeenShown) return;
    m_hasBeenShown = true;
    m_keyText = songKeyText(m_model);
    applyKey();
}

void WritingInspectorView::applyKey()
{
    if (!m_keyText) return;
    if (const std::optional<MusicalKey> key = MusicalKey::parse(*m_keyText)) m_builderRoot = key->tonic.asciiName();
}

void WritingInspectorView::applySelectedToken(const std::optional<SelectedChordToken>& token)
{
    if (!token) return;
    const std::optional<ChordSymbol> chord = ChordSymbol::parse(token->symbol);
    if (!chord) return;
    m_builderRoot = chord->root.asciiName();
    if (chord->quality) m_builderQuality = *chord->quality;
    m_builderBass = chord->bass ? chord->bass->asciiName() : QString();
    m_typedChord = chord->quality ? QString() : chord->symbol();
}

void WritingInspectorView::songChanged()
{
    // Before the first show the key is read then; afterwards each change of its text counts.
    if (m_hasBeenShown) {
        std::optional<QString> key = songKeyText(m_model);
        if (key != m_keyText) {
            m_keyText = std::move(key);
            applyKey();
        }
    }
    // A save's new revision changes nothing shown here, nor does the model's focused line while the caret's line
    // is the one shown: the caret going to another line changes both, and its context follows.
    const bool focusShown = m_refreshedFocus == m_model.focusedLineID() || m_editingSession.context().has_value();
    const bool songShown = m_refreshedSong.isShown(m_model.song());
    if (songShown && focusShown && m_refreshedContext && *m_refreshedContext == placelessContext()) return;
    if (songShown && caretChangedLine()) refreshAfterFrame();
    else refreshSections();
}

// Whether the caret is in another line than the one the sections were refreshed for.
bool WritingInspectorView::caretChangedLine() const
{
    const std::optional<LyricEditingContext>& now = m_editingSession.context();
    if (!now || !m_refreshedContext || !*m_refreshedContext) return false;
    return (*m_refreshedContext)->lineID != now->lineID;
}

void WritingInspectorView::contextChanged()
{
    const auto& context = m_editingSession.context();
    std::optional<SelectedChordToken> token = context ? context->selectedChordToken : std::nullopt;
    if (token != m_selectedToken) {
        m_selectedToken = std::move(token);
        applySelectedToken(m_selectedToken);
    }
    // A caret moved along its line (each keystroke moves it) changes nothing shown here.
    if (m_refreshedContext && *m_refreshedContext == placelessContext()) return;
    // Another line of the same song follows the frame; a chord chosen in the line shown shows at once.
    if (m_refreshedSong.isShown(m_model.song()) && caretChangedLine()) refreshAfterFrame();
    else refreshSections();
}

// The caret went to another line of the song shown (an arrow, a click, a page step): the manuscript shows the
// line first, in the frame that answers the key, and the inspector follows in the next turn of the event loop.
// The model's focused line set without a caret (a search result, the outline) shows at once.
// A page step so draws the page alone, and the inspector's new rows and their layout come after it.
void WritingInspectorView::refreshAfterFrame()
{
    if (!isVisible()) {
        refreshSections();
        return;
    }
    if (m_refreshDue) return;
    m_refreshDue = true;
    // Below the priority of the window's update request, which the same key posted: the frame is drawn first.
    QCoreApplication::postEvent(this, new QEvent(refreshEventType()), Qt::LowEventPriority - 1);
}

QEvent::Type WritingInspectorView::refreshEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void WritingInspectorView::customEvent(QEvent* event)
{
    if (event->type() == refreshEventType() && m_refreshDue) refreshSections();
    QWidget::customEvent(event);
}

std::optional<LyricEditingContext> WritingInspectorView::placelessContext() const
{
    std::optional<LyricEditingContext> context = m_editingSession.context();
    if (context) context->selection = {};
    return context;
}

void WritingInspectorView::refreshSections()
{
    m_refreshDue = false;
    m_refreshedContext = placelessContext();
    m_refreshedSong.shows(m_model.song());
    m_refreshedFocus = m_model.focusedLineID();
    m_decisionContext->refresh();
    const bool showsLatestSession = LatestSessionView::endedSession(m_model.song()).has_value();
    m_latestSessionDivider->setVisible(showsLatestSession);
    m_latestSession->setVisible(showsLatestSession);
    m_latestSession->refresh();

    const std::optional<SongLineAnalysis> line = focusedLineAnalysis();
    std::optional<SectionWritingAidAnalysis> section;
    if (line) section = m_model.writingAidAnalysis(line->sectionID);
    std::optional<SongLineAnalysis> pinned;
    if (line && m_pinnedLineID && *m_pinnedLineID != line->lineID)
        pinned = m_model.lineWritingAidAnalysis(*m_pinnedLineID);
    m_lineGuide->refresh(line, section, pinned, m_model.canEdit());
    if (m_chordWorkbench) m_chordWorkbench->refresh();
    if (isVisible()) settleLayouts();
}

// A part that grew or shrank for the caret's new line (the selected chord's row, a longer rhyme) would otherwise
// reach the rail one posted layout request a level, the parts laid out squeezed in the old height in a frame
// between: the inspector and the rail take their new sizes in this turn, so the next frame shows them once.
void WritingInspectorView::settleLayouts()
{
    QList<QWidget*> parts;
    appendParts(*this, parts);
    // Innermost first, as each layout's new size hint is what its parent's lays out.
    bool relaid = false;
    for (auto part = parts.crbegin(); part != parts.crend(); ++part) {
        // A label's room hears of new words in a posted request: heard now, a lyric that took another row is laid
        // out in this turn with the rest, not in the frames after it.
        if (dynamic_cast<InspectorStyle::LabelRoom*>(*part))
            QCoreApplication::sendPostedEvents(*part, QEvent::LayoutRequest);
        if (QLayout* layout = (*part)->layout(); layout && (*part)->isVisible()) relaid |= layout->activate();
    }
    for (QWidget* up = this; up; up = up->parentWidget()) {
        if (auto* rail = qobject_cast<QAbstractScrollArea*>(up)) {
            // The rail measures the whole inspector at two widths: only worth it when a part took a new size.
            if (!relaid) break;
            QEvent request(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(rail, &request);
            break;
        }
        if (QLayout* layout = up->layout()) relaid |= layout->activate();
    }
}

}  // namespace zoduze
