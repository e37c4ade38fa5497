#include "Views/Session/ProfessionalSessionSummarySheet.h"

#include "Audio/StudioAudioRecorder.h"
#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioEyebrow.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/Hairline.h"
#include "Views/Common/ViewOperation.h"
#include "Views/Workspace/internal/MonospacedDigits.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace zoduze {

namespace {

QLabel* text(const QString& content, int pixelSize, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(content, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    return label;
}

QLabel* eyebrow(const QString& content, QWidget* parent)
{
    auto* label = new QLabel(content, parent);
    studioEyebrow(label);
    return label;
}

QLabel* symbol(const QString& name, int size, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(StudioSymbols::pixmap(name, QSize(size, size), colour, parent->devicePixelRatioF()));
    return label;
}

// A take's name beside its check box: it wraps, and a click on it toggles the box.
class BoxLabel final : public QLabel {
public:
    BoxLabel(const QString& content, QCheckBox* box, QWidget* parent)
        : QLabel(content, parent)
        , m_box(box)
    {
        setWordWrap(true);
        setBuddy(box);
    }

    // A name that fits asks for its one line; only a name longer than the row wraps.
    QSize sizeHint() const override
    {
        const int oneLine = fontMetrics().horizontalAdvance(text()) + contentsMargins().left()
            + contentsMargins().right() + 1;
        return {oneLine, heightForWidth(oneLine)};
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_box->isEnabled())
            m_box->toggle();
    }

private:
    QCheckBox* m_box;
};

void clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        if (QLayout* inner = item->layout()) clear(inner);
        delete item;
    }
}

}  // namespace

ProfessionalSessionSummarySheet::ProfessionalSessionSummarySheet(SongWorkspaceModel& model, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_selectedTakeIDs(model.selectedSessionTakeIDs())
{
    setObjectName(QStringLiteral("session-summary-sheet"));
    setWindowTitle(QStringLiteral("Session Summary"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(680, 650);
    setAutoFillBackground(true);
    QPalette backdrop = palette();
    backdrop.setColor(QPalette::Window, StudioPalette::scoreBlack());
    setPalette(backdrop);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 24, 24, 24);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    titles->addWidget(eyebrow(QStringLiteral("SESSION SUMMARY"), this));
    auto* title = new QLabel(QStringLiteral("Preserve this writing session"), this);
    title->setFont(StudioTypography::manuscript(26, QFont::Medium));
    titles->addWidget(title);
    titles->addWidget(
        text(QStringLiteral("A factual record of changes and selections. Nothing is scored or generated."), 13,
             StudioPalette::manuscriptMuted(), this));
    header->addLayout(titles);
    header->addStretch(1);
    m_keepWriting = new QPushButton(QStringLiteral("Keep Writing"), this);
    auto* keepWriting = m_keepWriting;
    keepWriting->setObjectName(QStringLiteral("session-summary-keep-writing"));
    keepWriting->setAccessibleName(keepWriting->text());
    keepWriting->setAutoDefault(false);
    StudioSecondaryButtonStyle::apply(keepWriting);
    connect(keepWriting, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(keepWriting, 0, Qt::AlignTop);
    root->addLayout(header);
    root->addWidget(makeHairline(this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("session-summary-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab goes to the controls inside, and the area scrolls to the one that takes the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(true);
    body->setPalette(backdrop);
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(24, 24, 24, 24);
    content->setSpacing(20);

    auto* changes = new StudioPanel(16, body);
    changes->contentLayout()->setSpacing(10);
    changes->contentLayout()->addWidget(eyebrow(QStringLiteral("WHAT CHANGED"), changes));
    auto* metrics = new QHBoxLayout;
    metrics->setSpacing(10);
    const struct {
        const char* symbol;
        const char* title;
    } metricRows[] = {{"pencil.line", "Changed"},
                      {"plus.rectangle", "Added"},
                      {"minus.rectangle", "Removed"},
                      {"text.bubble", "Decisions"}};
    for (const auto& row : metricRows) {
        auto* metric = new QVBoxLayout;
        metric->setSpacing(5);
        metric->addWidget(symbol(QString::fromLatin1(row.symbol), 16, StudioPalette::patinaBronzeBright(), changes));
        auto* count = new QLabel(changes);
        count->setObjectName(QStringLiteral("session-summary-count-") + QString::fromLatin1(row.title).toLower());
        QFont countFont = count->font();
        countFont.setPixelSize(20);
        countFont.setWeight(QFont::DemiBold);
        count->setFont(internal::withMonospacedDigits(countFont));
        m_counts.append(count);
        metric->addWidget(count);
        metric->addWidget(text(QString::fromLatin1(row.title), 11, StudioPalette::manuscriptMuted(), changes));
        metrics->addLayout(metric, 1);
    }
    changes->contentLayout()->addLayout(metrics);
    auto* versionRow = new QHBoxLayout;
    versionRow->setSpacing(6);
    m_versionIcon = symbol(QStringLiteral("point.3.connected.trianglepath.dotted"), 14,
                           StudioPalette::patinaBronzeBright(), changes);
    m_version = text(QString(), 13, StudioPalette::manuscriptMuted(), changes);
    m_version->setObjectName(QStringLiteral("session-summary-version"));
    m_version->setWordWrap(true);
    versionRow->addWidget(m_versionIcon);
    versionRow->addWidget(m_version, 1);
    changes->contentLayout()->addLayout(versionRow);
    content->addWidget(changes);

    auto* takes = new StudioPanel(16, body);
    takes->contentLayout()->setSpacing(10);
    takes->contentLayout()->addWidget(eyebrow(QStringLiteral("TAKES TO CARRY FORWARD"), takes));
    m_takes = new QVBoxLayout;
    m_takes->setSpacing(10);
    takes->contentLayout()->addLayout(m_takes);
    content->addWidget(takes);

    auto* contributors = new StudioPanel(16, body);
    contributors->contentLayout()->setSpacing(8);
    contributors->contentLayout()->addWidget(eyebrow(QStringLiteral("CONTRIBUTORS"), contributors));
    m_contributors = new QVBoxLayout;
    m_contributors->setSpacing(8);
    contributors->contentLayout()->addLayout(m_contributors);
    content->addWidget(contributors);

    auto* handoffRow = new QHBoxLayout;
    handoffRow->setSpacing(10);
    auto* handoffLabel = new QLabel(QStringLiteral("Intended handoff"), body);
    m_handoff = new QComboBox(body);
    m_handoff->setObjectName(QStringLiteral("session-summary-handoff"));
    m_handoff->setAccessibleName(QStringLiteral("Intended handoff"));
    m_handoff->setToolTip(QStringLiteral("This records intent only; it does not export or send anything"));
    handoffLabel->setBuddy(m_handoff);
    for (SessionHandoffIntent intent : {SessionHandoffIntent::undecided, SessionHandoffIntent::sessionLyricSheet,
                                        SessionHandoffIntent::localReviewPack, SessionHandoffIntent::producerPack,
                                        SessionHandoffIntent::archiveRecord})
        m_handoff->addItem(displayName(intent), int(intent));
    connect(m_handoff, &QComboBox::currentIndexChanged, this, [this] {
        m_intendedHandoff = SessionHandoffIntent(m_handoff->currentData().toInt());
        refresh();
    });
    StudioFocusRing::attach(m_handoff, 6);
    handoffRow->addWidget(handoffLabel);
    handoffRow->addWidget(m_handoff);
    handoffRow->addStretch(1);
    content->addLayout(handoffRow);
    content->addStretch(1);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);
    root->addWidget(makeHairline(this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(18, 18, 18, 18);
    footer->setSpacing(6);
    footer->addWidget(symbol(QStringLiteral("internaldrive"), 12, StudioPalette::manuscriptMuted(), this));
    footer->addWidget(text(QStringLiteral("The session stays inside the local .vtr project."), 11,
                           StudioPalette::manuscriptMuted(), this));
    footer->addStretch(1);
    m_end = new QPushButton(QStringLiteral("End && Preserve Session"), this);
    m_end->setObjectName(QStringLiteral("session-summary-end"));
    m_end->setAccessibleName(QStringLiteral("End & Preserve Session"));
    m_end->setAutoDefault(false);
    StudioPrimaryButtonStyle::apply(m_end);
    StudioPrimaryButtonStyle::setTint(m_end, StudioPalette::patinaBronze());
    connect(m_end, &QPushButton::clicked, this, &ProfessionalSessionSummarySheet::endSession);
    footer->addWidget(m_end);
    root->addLayout(footer);

    connect(&m_model, &SongWorkspaceModel::takesChanged, this, &ProfessionalSessionSummarySheet::rebuildTakes);
    connect(&m_model, &SongWorkspaceModel::contributorsChanged, this,
            &ProfessionalSessionSummarySheet::rebuildContributors);
    connect(&m_model, &SongWorkspaceModel::songChanged, this, &ProfessionalSessionSummarySheet::refresh);
    connect(&m_model, &SongWorkspaceModel::versionsChanged, this, &ProfessionalSessionSummarySheet::refresh);
    connect(&m_model.recorder(), &StudioAudioRecorder::changed, this, &ProfessionalSessionSummarySheet::refresh);
    rebuildTakes();
    rebuildContributors();
}

void ProfessionalSessionSummarySheet::rebuildTakes()
{
    clear(m_takes);
    m_takeBoxes.clear();
    m_sessionMarks.clear();
    QWidget* panel = m_takes->parentWidget();
    if (m_model.takes().isEmpty()) {
        QLabel* none = text(QStringLiteral("No original takes were recorded during this session."), 13,
                            StudioPalette::manuscriptMuted(), panel);
        none->setWordWrap(true);
        m_takes->addWidget(none);
    }
    // Tab goes from "Keep Writing" through the takes in their order to the hand-off picker.
    QWidget* previous = m_keepWriting;
    for (const SongTake& take : m_model.takes()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* box = new QCheckBox(panel);
        box->setObjectName(QStringLiteral("session-summary-take"));
        box->setAccessibleName(take.label);
        box->setChecked(m_selectedTakeIDs.contains(take.id));
        const QUuid id = take.id;
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
            if (on) m_selectedTakeIDs.insert(id);
            else m_selectedTakeIDs.remove(id);
            refresh();
        });
        StudioFocusRing::attach(box, 4);
        // The label wraps, so that a long take name keeps to the sheet's width; clicking it ticks the box.
        auto* name = new BoxLabel(take.label, box, panel);
        name->setObjectName(QStringLiteral("session-summary-take-label"));
        auto* mark = eyebrow(QStringLiteral("THIS SESSION"), panel);
        auto* intent = text(take.intent ? displayName(*take.intent) : QStringLiteral("Unclassified"), 11,
                            StudioPalette::manuscriptMuted(), panel);
        intent->setObjectName(QStringLiteral("session-summary-take-intent"));
        // The mark and the intent sit on the middle of the name's first line.
        const int line = name->fontMetrics().height();
        mark->setContentsMargins(0, std::max(0, (line - mark->fontMetrics().height()) / 2), 0, 0);
        intent->setContentsMargins(0, std::max(0, (line - intent->fontMetrics().height()) / 2), 0, 0);
        row->addWidget(box, 0, Qt::AlignTop);
        row->addWidget(name, 0, Qt::AlignTop);
        row->addWidget(mark, 0, Qt::AlignTop);
        row->addStretch(1);
        row->addWidget(intent, 0, Qt::AlignTop);
        m_takes->addLayout(row);
        m_takeBoxes.insert(id, box);
        QWidget::setTabOrder(previous, box);
        previous = box;
        m_sessionMarks.insert(id, mark);
    }
    QWidget::setTabOrder(previous, m_handoff);
    refresh();
}

void ProfessionalSessionSummarySheet::rebuildContributors()
{
    clear(m_contributors);
    QWidget* panel = m_contributors->parentWidget();
    if (m_model.contributors().isEmpty()) {
        QLabel* none = text(
            QStringLiteral("No contributors are recorded yet. Credits remains the factual source of truth."), 13,
            StudioPalette::manuscriptMuted(), panel);
        none->setWordWrap(true);
        m_contributors->addWidget(none);
    }
    for (const Contributor& contributor : m_model.contributors()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(symbol(QStringLiteral("person"), 13, StudioPalette::manuscriptMuted(), panel), 0, Qt::AlignTop);
        QString name = contributor.displayName;
        if (contributor.role) name += QStringLiteral(" · ") + *contributor.role;
        auto* label = new QLabel(name, panel);
        label->setObjectName(QStringLiteral("session-summary-contributor"));
        label->setWordWrap(true);
        row->addWidget(label, 1);
        m_contributors->addLayout(row);
    }
}

void ProfessionalSessionSummarySheet::refresh()
{
    const std::optional<SongwritingSessionSummary> summary = m_model.sessionSummary(m_selectedTakeIDs,
                                                                                    m_intendedHandoff);
    const qsizetype counts[] = {
        summary ? summary->changedSectionIDs.size() : 0, summary ? summary->addedSectionIDs.size() : 0,
        summary ? summary->removedSectionIDs.size() : 0, summary ? summary->decisionNoteIDs.size() : 0};
    for (qsizetype i = 0; i < m_counts.size(); ++i) m_counts[i]->setText(QString::number(counts[i]));

    std::optional<QString> versionName;
    if (summary && summary->currentVersionID)
        for (const SongVersion& version : m_model.versions())
            if (version.id == *summary->currentVersionID) versionName = version.name;
    m_versionIcon->setVisible(versionName.has_value());
    m_version->setText(versionName ? QStringLiteral("Current named version: ") + *versionName
                                   : QStringLiteral("No named version was created during this session."));
    QPalette colours = m_version->palette();
    colours.setColor(QPalette::WindowText,
                     versionName ? palette().color(QPalette::WindowText) : StudioPalette::manuscriptMuted());
    m_version->setPalette(colours);

    for (auto it = m_sessionMarks.cbegin(); it != m_sessionMarks.cend(); ++it)
        it.value()->setVisible(summary && summary->recordedTakeIDs.contains(it.key()));

    m_end->setEnabled(!m_model.recorder().isRecording() && m_model.canEdit());
}

void ProfessionalSessionSummarySheet::endSession()
{
    m_model.setSelectedSessionTakeIDs(m_selectedTakeIDs);
    runViewOperation(
        this, m_model.endProfessionalSession(m_selectedTakeIDs, m_intendedHandoff), [this] { accept(); },
        [this](bool busy) {
            if (busy) m_end->setEnabled(false);
            else refresh();
        });
}

void ProfessionalSessionSummarySheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_model.recorder().isRecording()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ProfessionalSessionSummarySheet::closeEvent(QCloseEvent* event)
{
    if (m_model.recorder().isRecording()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace zoduze
