#include "Views/Versions/VersionsStudioView.h"

#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioEyebrow.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/FieldStyleSheet.h"
#include "Views/Common/Hairline.h"
#include "Views/Common/ShellPresentation.h"
#include "Views/Common/StackWhenNarrow.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Common/ViewOperation.h"
#include "Views/Common/internal/ModePage.h"
#include "Views/Versions/ConflictResolutionSheet.h"
#include "Views/Versions/VersionComparisonSheet.h"
#include "Views/Versions/VersionRow.h"
#include "Views/Versions/internal/VersionsParts.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

namespace zoduze {

namespace {

constexpr int noteMinimumLines = 4;
constexpr int noteMaximumLines = 7;
// The field's border and padding above and below its text (see the control style sheet).
constexpr int noteChrome = 2 * (2 + 3);

QSet<QUuid> versionIDs(const QList<SongVersion>& versions)
{
    QSet<QUuid> ids;
    for (const SongVersion& version : versions) ids.insert(version.id);
    return ids;
}

}  // namespace

VersionsStudioView::VersionsStudioView(SongWorkspaceModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("versions-studio"));
    setAutoFillBackground(true);
    QPalette backdrop = palette();
    backdrop.setColor(QPalette::Window, StudioPalette::scoreBlack());
    setPalette(backdrop);
    setStyleSheet(darkFieldStyleSheet());

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("versions-scroll"));
    // The area is no Tab stop of its own: its controls are, and it scrolls to each.
    scroll->setFocusPolicy(Qt::NoFocus);
    internal::keepFocusInView(*scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The column fits every width the song window's rails leave it.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("versions-page"));
    auto* column = new QWidget(page);
    column->setObjectName(QStringLiteral("versions-column"));
    column->setMaximumWidth(maximumColumnWidth);
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch(0);
    centring->addWidget(column, 1);
    centring->addStretch(0);

    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(34, 34, 34, 34);
    columnLayout->setSpacing(28);
    columnLayout->addWidget(makeHeader(column));
    auto* work = new QHBoxLayout;
    work->setSpacing(22);
    work->addWidget(makeForm(column), 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(makeConflictSection(column));
    right->addWidget(makeTimeline(column));
    right->addStretch(1);
    work->addLayout(right, 1);
    columnLayout->addLayout(work);
    // Between both rails the column is too narrow for the form and a readable timeline side by side.
    constexpr int narrowestTimeline = 260;
    stackWhenNarrow(*work, *scroll, 2 * 34 + formWidth + work->spacing() + narrowestTimeline);
    columnLayout->addStretch(1);
    scroll->setWidget(page);
    page->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    m_comparison = new ShellPresentation(
        this,
        [this]() -> std::optional<QString> {
            if (!m_versionToCompare) return std::nullopt;
            return Text::uuidText(m_versionToCompare->id);
        },
        [this](QWidget* host) { return new VersionComparisonSheet(m_model, *m_versionToCompare, host); },
        [this](QDialog*) { setVersionToCompare(std::nullopt); });
    m_resolution = new ShellPresentation(
        this,
        [this]() -> std::optional<QString> {
            if (!m_conflictToResolve) return std::nullopt;
            return Text::uuidText(m_conflictToResolve->id);
        },
        [this](QWidget* host) { return new ConflictResolutionSheet(m_model, *m_conflictToResolve, host); },
        [this](QDialog*) { setConflictToResolve(std::nullopt); });

    bind(&m_model, &SongWorkspaceModel::takesChanged, this, [this] { refreshTakes(); });
    bind(&m_model, &SongWorkspaceModel::conflictsChanged, this, [this] { refreshConflicts(); });
    bind(&m_model, &SongWorkspaceModel::versionsChanged, this, [this] { refreshVersions(); });
    bind(&m_model, &SongWorkspaceModel::songChanged, this, [this] {
        refreshRevision();
        refreshCreateButton();
    });
}

VersionsStudioView::~VersionsStudioView() = default;

void VersionsStudioView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The form's size was taken while the page was hidden, before its take lines had one of their own.
    m_form->updateGeometry();
}

QWidget* VersionsStudioView::makeHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* title = VersionsParts::label(QStringLiteral("Versions"), StudioTypography::manuscript(34, QFont::Medium),
                                       StudioPalette::manuscriptIvory(), header);
    title->setObjectName(QStringLiteral("versions-title"));
    layout->addWidget(title);
    layout->addWidget(VersionsParts::secondaryLabel(
        QStringLiteral("Autosave keeps the draft moving. Named versions preserve the decisions."),
        VersionsParts::bodyFont(), header, true));
    return header;
}

QWidget* VersionsStudioView::makeForm(QWidget* parent)
{
    auto* form = new StudioPanel(22, parent);
    m_form = form;
    form->setObjectName(QStringLiteral("version-form"));
    form->setFixedWidth(formWidth);
    QVBoxLayout* layout = form->contentLayout();
    layout->setSpacing(16);
    layout->addWidget(VersionsParts::label(QStringLiteral("Name this moment"),
                                           StudioTypography::manuscript(24, QFont::Medium),
                                           StudioPalette::manuscriptIvory(), form));

    m_versionName = new QLineEdit(form);
    m_versionName->setObjectName(QStringLiteral("version-name-field"));
    m_versionName->setPlaceholderText(QStringLiteral("Version name"));
    m_versionName->setAccessibleName(QStringLiteral("Version name"));
    layout->addWidget(m_versionName);
    connect(m_versionName, &QLineEdit::textChanged, this, &VersionsStudioView::refreshCreateButton);

    m_decisionNote = new QTextEdit(form);
    m_decisionNote->setObjectName(QStringLiteral("decision-note-field"));
    m_decisionNote->setPlaceholderText(QStringLiteral("What changed or now feels settled?"));
    m_decisionNote->setAccessibleName(QStringLiteral("Decision note"));
    m_decisionNote->setAcceptRichText(false);
    m_decisionNote->setTabChangesFocus(true);
    m_decisionNote->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_decisionNote->document()->setDocumentMargin(4);
    layout->addWidget(m_decisionNote);
    connect(m_decisionNote->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &VersionsStudioView::fitNote);
    fitNote();

    m_takeBlock = new VersionsParts::RoundedBox(QColor::fromRgbF(1, 1, 1, 0.025F), Qt::transparent, 8, form);
    m_takeBlock->setObjectName(QStringLiteral("connect-takes"));
    m_takeLines = new QVBoxLayout(m_takeBlock);
    m_takeLines->setContentsMargins(12, 12, 12, 12);
    m_takeLines->setSpacing(8);
    auto* eyebrow = new QLabel(QStringLiteral("CONNECT TAKES"), m_takeBlock);
    eyebrow->setObjectName(QStringLiteral("connect-takes-eyebrow"));
    studioEyebrow(eyebrow);
    m_takeLines->addWidget(eyebrow);
    layout->addWidget(m_takeBlock);

    m_create = new QPushButton(QStringLiteral("Create Immutable Version"), form);
    m_create->setObjectName(QStringLiteral("create-version"));
    m_create->setAutoDefault(false);
    StudioPrimaryButtonStyle::apply(m_create);
    layout->addWidget(m_create, 0, Qt::AlignLeft);
    connect(m_create, &QPushButton::clicked, this, &VersionsStudioView::createVersion);
    return form;
}

QWidget* VersionsStudioView::makeConflictSection(QWidget* parent)
{
    m_conflictSection = new QWidget(parent);
    m_conflictSection->setObjectName(QStringLiteral("conflict-section"));
    auto* layout = new QVBoxLayout(m_conflictSection);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(VersionsParts::symbolLabel(QStringLiteral("arrow.triangle.branch"), 15,
                                                  StudioPalette::signalRed(), m_conflictSection));
    heading->addWidget(VersionsParts::label(QStringLiteral("Preserved conflict drafts"), VersionsParts::headlineFont(),
                                            StudioPalette::signalRed(), m_conflictSection));
    heading->addStretch(1);
    heading->addWidget(VersionsParts::secondaryLabel(QStringLiteral("Neither side has been overwritten."),
                                                     VersionsParts::captionFont(), m_conflictSection));
    layout->addLayout(heading);

    m_conflictEntries = new QVBoxLayout;
    m_conflictEntries->setSpacing(12);
    layout->addLayout(m_conflictEntries);
    auto* closing = new QVBoxLayout;
    closing->setSpacing(0);
    closing->addWidget(makeHairline(m_conflictSection));
    closing->addSpacing(6);
    layout->addLayout(closing);
    return m_conflictSection;
}

QWidget* VersionsStudioView::makeConflictEntry(const ConflictDraft& conflict, QWidget* parent)
{
    auto* entry = new VersionsParts::RoundedBox(StudioPalette::withAlpha(StudioPalette::signalRed(), 0.1),
                                                Qt::transparent, 8, parent);
    entry->setObjectName(QStringLiteral("conflict-entry-") + Text::uuidText(conflict.id));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = VersionsParts::label(QStringLiteral("Conflict from r") + QString::number(conflict.baseRevision),
                                       VersionsParts::bodyFont(), StudioPalette::manuscriptIvory(), entry);
    title->setObjectName(QStringLiteral("conflict-title"));
    auto* count = VersionsParts::secondaryLabel(overlappingChangesText(conflict.conflicts.size()),
                                                VersionsParts::captionFont(), entry);
    count->setObjectName(QStringLiteral("conflict-count"));
    texts->addWidget(title);
    texts->addWidget(count);
    auto* resolve = new QPushButton(QStringLiteral("Compare && Resolve"), entry);
    resolve->setObjectName(QStringLiteral("compare-and-resolve"));
    resolve->setAccessibleName(QStringLiteral("Compare & Resolve conflict from r")
                               + QString::number(conflict.baseRevision));
    resolve->setAutoDefault(false);
    StudioFocusRing::attach(resolve, 4);
    const QUuid id = conflict.id;
    connect(resolve, &QPushButton::clicked, this, [this, id] {
        for (const ConflictDraft& draft : m_model.conflicts()) {
            if (draft.id == id) setConflictToResolve(draft);
        }
    });
    auto* layout = new QHBoxLayout(entry);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->addLayout(texts, 1);
    layout->addWidget(resolve, 0, Qt::AlignVCenter);
    return entry;
}

QWidget* VersionsStudioView::makeTimeline(QWidget* parent)
{
    auto* timeline = new QWidget(parent);
    timeline->setObjectName(QStringLiteral("version-timeline"));
    auto* layout = new QVBoxLayout(timeline);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* draft = new VersionsParts::RoundedBox(StudioPalette::withAlpha(StudioPalette::signalMoss(), 0.06),
                                                StudioPalette::withAlpha(StudioPalette::signalMoss(), 0.24), 8,
                                                timeline);
    draft->setObjectName(QStringLiteral("working-draft-row"));
    auto* draftLayout = new QHBoxLayout(draft);
    draftLayout->setContentsMargins(14, 14, 14, 14);
    draftLayout->setSpacing(6);
    draftLayout->addWidget(
        VersionsParts::symbolLabel(QStringLiteral("clock.arrow.circlepath"), 15, StudioPalette::signalMoss(), draft));
    draftLayout->addWidget(VersionsParts::label(QStringLiteral("Working draft"), VersionsParts::bodyFont(),
                                                StudioPalette::signalMoss(), draft));
    draftLayout->addStretch(1);
    m_revision = VersionsParts::label({}, VersionsParts::figureFont(), StudioPalette::manuscriptIvory(), draft);
    m_revision->setObjectName(QStringLiteral("working-draft-revision"));
    draftLayout->addWidget(m_revision);
    layout->addWidget(draft);

    m_empty = new ContentUnavailableView(QStringLiteral("point.3.connected.trianglepath.dotted"),
                                         QStringLiteral("No named versions"),
                                         QStringLiteral("Name a meaningful decision, not every autosave."), timeline);
    m_empty->setObjectName(QStringLiteral("versions-empty"));
    m_empty->setMinimumHeight(300);
    layout->addWidget(m_empty);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    layout->addLayout(m_rows);
    return timeline;
}

void VersionsStudioView::setVersionToCompare(std::optional<SongVersion> version)
{
    m_versionToCompare = std::move(version);
    m_comparison->refresh();
}

void VersionsStudioView::setConflictToResolve(std::optional<ConflictDraft> conflict)
{
    m_conflictToResolve = std::move(conflict);
    m_resolution->refresh();
}

VersionRow* VersionsStudioView::row(const QUuid& versionID) const
{
    const auto entry = m_timeline.constFind(versionID);
    return entry == m_timeline.constEnd() ? nullptr : entry->row;
}

QString VersionsStudioView::overlappingChangesText(qsizetype count)
{
    return QString::number(count)
        + (count == 1 ? QStringLiteral(" overlapping change") : QStringLiteral(" overlapping changes"));
}

void VersionsStudioView::refreshTakes()
{
    const QList<SongTake>& takes = m_model.takes();
    QSet<QUuid> present;
    for (const SongTake& take : takes) present.insert(take.id);
    for (auto entry = m_takeEntries.begin(); entry != m_takeEntries.end();) {
        if (present.contains(entry.key())) {
            ++entry;
            continue;
        }
        delete entry->line;
        entry = m_takeEntries.erase(entry);
    }
    int position = 1;  // after the eyebrow
    for (const SongTake& take : takes) {
        TakeEntry& entry = m_takeEntries[take.id];
        if (!entry.line) {
            entry.line = new QWidget(m_takeBlock);
            entry.line->setObjectName(QStringLiteral("take-line-") + Text::uuidText(take.id));
            entry.box = new QCheckBox(entry.line);
            entry.box->setObjectName(QStringLiteral("connect-take"));
            entry.intent = new QLabel(entry.line);
            entry.intent->setObjectName(QStringLiteral("connect-take-intent"));
            entry.intent->setTextFormat(Qt::PlainText);
            entry.intent->setFont(StudioTypography::mono(8, QFont::DemiBold));
            auto* line = new QHBoxLayout(entry.line);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(7);
            line->addWidget(entry.box);
            line->addWidget(entry.intent);
            line->addStretch(1);
            const QUuid id = take.id;
            connect(entry.box, &QCheckBox::toggled, this, [this, id](bool ticked) {
                if (ticked) m_selectedTakeIDs.insert(id);
                else m_selectedTakeIDs.remove(id);
            });
        }
        // Verbatim: a label holding "&" shows it instead of a shortcut.
        QString shown = take.label;
        entry.box->setText(shown.replace(u'&', QStringLiteral("&&")));
        entry.box->setAccessibleName(take.intent ? take.label + QStringLiteral(", ") + displayName(*take.intent)
                                                 : take.label);
        entry.box->setChecked(m_selectedTakeIDs.contains(take.id));
        entry.intent->setVisible(take.intent.has_value());
        if (take.intent) {
            entry.intent->setText(displayName(*take.intent).toUpper());
            QPalette palette = entry.intent->palette();
            palette.setColor(QPalette::WindowText,
                             *take.intent == TakeIntent::keeper ? StudioPalette::signalMoss()
                                                                : StudioPalette::manuscriptMuted());
            entry.intent->setPalette(palette);
        }
        if (m_takeLines->indexOf(entry.line) != position) {
            m_takeLines->removeWidget(entry.line);
            m_takeLines->insertWidget(position, entry.line);
        }
        entry.line->show();
        ++position;
    }
    m_takeBlock->setVisible(!takes.isEmpty());
    // Lines added while the page is not on screen yet must still reach the form's size.
    m_takeLines->activate();
    m_form->updateGeometry();
    for (const TimelineEntry& entry : std::as_const(m_timeline)) entry.row->setTakes(takes);
}

void VersionsStudioView::refreshConflicts()
{
    const QList<ConflictDraft>& conflicts = m_model.conflicts();
    m_conflictSection->setVisible(!conflicts.isEmpty());
    if (conflicts == m_shownConflicts) return;
    m_shownConflicts = conflicts;
    qDeleteAll(m_conflictWidgets);
    m_conflictWidgets.clear();
    for (const ConflictDraft& conflict : conflicts) {
        QWidget* entry = makeConflictEntry(conflict, m_conflictSection);
        m_conflictEntries->addWidget(entry);
        m_conflictWidgets.append(entry);
    }
}

void VersionsStudioView::refreshVersions()
{
    const QList<SongVersion>& versions = m_model.versions();
    const QSet<QUuid> present = versionIDs(versions);
    for (auto entry = m_timeline.begin(); entry != m_timeline.end();) {
        if (present.contains(entry.key())) {
            ++entry;
            continue;
        }
        delete entry->row;
        delete entry->divider;
        entry = m_timeline.erase(entry);
    }
    const int count = int(versions.size());
    for (int index = 0; index < count; ++index) {
        const SongVersion& version = versions.at(index);
        const int number = count - index;
        auto entry = m_timeline.find(version.id);
        if (entry == m_timeline.end()) {
            QWidget* host = m_empty->parentWidget();
            const QUuid id = version.id;
            auto* row = new VersionRow(
                m_model, version, number, m_model.takes(),
                [this, id] {
                    for (const SongVersion& each : m_model.versions()) {
                        if (each.id == id) setVersionToCompare(each);
                    }
                },
                host);
            entry = m_timeline.insert(version.id, {row, makeHairline(host)});
        } else {
            entry->row->setVersion(version);
            entry->row->setNumber(number);
        }
        if (m_rows->indexOf(entry->row) != 2 * index) {
            m_rows->removeWidget(entry->row);
            m_rows->removeWidget(entry->divider);
            m_rows->insertWidget(2 * index, entry->row);
            m_rows->insertWidget(2 * index + 1, entry->divider);
        }
        entry->row->show();
        entry->divider->show();
    }
    m_empty->setVisible(versions.isEmpty());
}

void VersionsStudioView::refreshRevision()
{
    const std::optional<SongRecord>& song = m_model.song();
    m_revision->setText(song ? QStringLiteral("revision ") + QString::number(song->revision) : QString());
    m_revision->setVisible(song.has_value());
}

void VersionsStudioView::refreshCreateButton()
{
    m_create->setEnabled(!m_isCreatingVersion && m_model.canEdit() && !Text::isBlank(m_versionName->text()));
}

void VersionsStudioView::fitNote()
{
    const int line = m_decisionNote->fontMetrics().lineSpacing();
    const int margins = 2 * int(m_decisionNote->document()->documentMargin());
    const int text = int(std::ceil(m_decisionNote->document()->size().height())) - margins;
    const int shown = std::clamp(text, noteMinimumLines * line, noteMaximumLines * line);
    m_decisionNote->setFixedHeight(shown + margins + noteChrome);
}

void VersionsStudioView::createVersion()
{
    if (!m_create->isEnabled()) return;
    // The ticked takes in the order the song lists them.
    QList<QUuid> takeIDs;
    for (const SongTake& take : m_model.takes()) {
        if (m_selectedTakeIDs.contains(take.id)) takeIDs.append(take.id);
    }
    // After a failure what was typed stays, beside the model's message.
    runViewOperation(
        this, m_model.createVersion(m_versionName->text(), m_decisionNote->toPlainText(), takeIDs),
        [this] { clearForm(); },
        [this](bool busy) {
            m_isCreatingVersion = busy;
            refreshCreateButton();
        });
}

void VersionsStudioView::clearForm()
{
    m_versionName->clear();
    m_decisionNote->clear();
    m_selectedTakeIDs.clear();
    for (const TakeEntry& entry : std::as_const(m_takeEntries)) entry.box->setChecked(false);
}

}  // namespace zoduze
