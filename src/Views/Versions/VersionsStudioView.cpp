/*
 * Lays out the versions page: a form that names a new version, the preserved conflict drafts, and
 * the timeline of the working draft and the named versions. The make functions build the widgets
 * and place the keyed lists; the constructor then binds those lists and the refresh functions to
 * the model's signals, so rows follow the model by id. Creating a version goes through the model,
 * and its new row arrives by the same signals. The two sheets follow optional state held here,
 * changed through setters that refresh the presentation. Typed text that was not used can wait in
 * a draft for each song.
 */
#include "Views/Versions/VersionsStudioView.h"

#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/FieldStyleSheet.h"
#include "Views/Common/Hairline.h"
#include "Views/Common/ShellPresentation.h"
#include "Views/Common/StackWhenNarrow.h"
#include "Views/Common/StudioLabels.h"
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
#include <QSet>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zoduze {

namespace {

// The bounds fitNote keeps the note field within. A longer note scrolls inside the field.
constexpr int versionNoteMinimumLines = 4;
constexpr int versionNoteMaximumLines = 7;
// The timeline's height while it holds no version, and the narrowest it is read beside the form.
constexpr int emptyTimelineHeight = 300;
constexpr int narrowestTimeline = 260;

}  // namespace

namespace internal {

// A take to tick for the new version, with its intent beside it.
class ConnectTakeLine final : public QWidget {
public:
    ConnectTakeLine(const SongTake& take, QWidget* parent)
        : QWidget(parent)
        , m_box(new QCheckBox(this))
        , m_intent(makeLine({}, StudioTypography::smallTag(), StudioPalette::manuscriptMuted(), this,
                            QStringLiteral("connect-take-intent")))
    {
        setObjectName(QStringLiteral("take-line-") + Text::uuidText(take.id));
        m_box->setObjectName(QStringLiteral("connect-take"));
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
        line->setSpacing(StudioSpacing::symbolText);
        line->addWidget(m_box);
        line->addWidget(m_intent);
        line->addStretch(1);
        setTake(take);
    }

    QCheckBox* box() const { return m_box; }

    // Also run when the list updates an existing line, so it sets everything that can differ
    // between two states of one take. Without an intent the label is only hidden; its old text and
    // colour stay until a later take state with an intent overwrites them, which is why the
    // function can return early.
    void setTake(const SongTake& take)
    {
        // The box gets the label through actionText, while the accessible name takes it as it is
        // and adds the intent, since that stands in a separate label beside the box.
        m_box->setText(actionText(take.label));
        m_box->setAccessibleName(take.intent ? take.label + QStringLiteral(", ") + displayName(*take.intent)
                                             : take.label);
        m_intent->setVisible(take.intent.has_value());
        if (!take.intent) return;
        m_intent->setText(displayName(*take.intent).toUpper());
        setTextColour(m_intent,
                      *take.intent == TakeIntent::keeper ? StudioPalette::signalMoss()
                                                         : StudioPalette::manuscriptMuted());
    }

private:
    QCheckBox* m_box;
    QLabel* m_intent;
};

// A preserved conflict draft: the revision it came from, how many changes overlap, and the button that opens
// its resolution sheet.
class ConflictEntry final : public VersionsParts::RoundedBox {
public:
    ConflictEntry(const ConflictDraft& conflict, QWidget* parent)
        : RoundedBox(StudioPalette::withAlpha(StudioPalette::signalRed(), 0.1), Qt::transparent, StudioRadius::control,
                     parent)
        , m_title(makeLine({}, StudioTypography::body(), StudioPalette::manuscriptIvory(), this,
                           QStringLiteral("conflict-title")))
        , m_count(makeLine({}, StudioTypography::caption(), StudioPalette::manuscriptMuted(), this,
                           QStringLiteral("conflict-count")))
        , m_resolve(new QPushButton(QStringLiteral("Compare && Resolve"), this))
    {
        setObjectName(QStringLiteral("conflict-entry-") + Text::uuidText(conflict.id));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(StudioSpacing::caption);
        texts->addWidget(m_title);
        texts->addWidget(m_count);
        m_resolve->setObjectName(QStringLiteral("compare-and-resolve"));
        m_resolve->setAutoDefault(false);
        StudioFocusRing::attach(m_resolve, StudioRadius::bare);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(StudioInsets::card, StudioInsets::card, StudioInsets::card, StudioInsets::card);
        layout->addLayout(texts, 1);
        layout->addWidget(m_resolve, 0, Qt::AlignVCenter);
        setConflict(conflict);
    }

    QPushButton* resolveButton() const { return m_resolve; }

    // Shared by the constructor and by list updates. A base revision of 12 gives "Conflict from
    // r12". The button's accessible name repeats the revision, because several entries would
    // otherwise have buttons with the same name.
    void setConflict(const ConflictDraft& conflict)
    {
        const QString revision = QStringLiteral("r") + QString::number(conflict.baseRevision);
        m_title->setText(QStringLiteral("Conflict from ") + revision);
        m_count->setText(VersionsStudioView::overlappingChangesText(conflict.conflicts.size()));
        m_resolve->setAccessibleName(QStringLiteral("Compare & Resolve conflict from ") + revision);
    }

private:
    QLabel* m_title;
    QLabel* m_count;
    QPushButton* m_resolve;
};

}  // namespace internal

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
    const auto [page, column] = internal::makeModePage(*scroll, QStringLiteral("versions-page"),
                                                       internal::modePageMaximumWidth, true);
    column->setObjectName(QStringLiteral("versions-column"));

    // Built in reading order, which is also the order Tab walks.
    auto* blocks = new QVBoxLayout(column);
    blocks->setContentsMargins(StudioInsets::page, StudioInsets::page, StudioInsets::page, StudioInsets::page);
    blocks->setSpacing(StudioSpacing::page);
    blocks->addLayout(makeHeading({.title = QStringLiteral("Versions"),
                                   .subtitle = QStringLiteral("Autosave keeps the draft moving. Named versions "
                                                              "preserve the decisions."),
                                   .titleFont = StudioTypography::largeTitle(),
                                   .spacing = StudioSpacing::symbolText,
                                   .titleName = QStringLiteral("versions-title")},
                                  column));
    auto* work = new QHBoxLayout;
    work->setSpacing(StudioSpacing::section);
    work->addWidget(makeForm(column), 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->setSpacing(StudioSpacing::none);
    right->addWidget(makeConflictSection(column));
    right->addWidget(makeTimeline(column));
    right->addStretch(1);
    work->addLayout(right, 1);
    blocks->addLayout(work);
    // Between both rails the column is too narrow for the form and a readable timeline side by side.
    stackWhenNarrow(*work, *scroll, 2 * StudioInsets::page + formWidth + work->spacing() + narrowestTimeline);
    blocks->addStretch(1);
    scroll->setWidget(page);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->addWidget(scroll);

    // The comparison sheet follows m_versionToCompare. The first function gives the version's id
    // as the key, or nullopt when no sheet is wanted. The second builds the sheet and dereferences
    // the optional, so it relies on a version being held. The last one empties the state through
    // the same setter, so that state and screen do not drift apart.
    m_comparison = new ShellPresentation(
        this,
        [this]() -> std::optional<QString> {
            if (!m_versionToCompare) return std::nullopt;
            return Text::uuidText(m_versionToCompare->id);
        },
        [this](QWidget* host) { return new VersionComparisonSheet(m_model, *m_versionToCompare, host); },
        [this](QDialog*) { setVersionToCompare(std::nullopt); });
    // Built like the comparison above, with m_conflictToResolve as its state.
    m_resolution = new ShellPresentation(
        this,
        [this]() -> std::optional<QString> {
            if (!m_conflictToResolve) return std::nullopt;
            return Text::uuidText(m_conflictToResolve->id);
        },
        [this](QWidget* host) { return new ConflictResolutionSheet(m_model, *m_conflictToResolve, host); },
        [this](QDialog*) { setConflictToResolve(std::nullopt); });

    // The list is bound before the refresh on the same signal, and slots run in the order they
    // were connected. refreshTakes looks up a line for every take and uses it without a null
    // check, so the lines must be up to date by then.
    bindList(&m_model, &SongWorkspaceModel::takesChanged, this, m_takeList, [this] { return m_model.takes(); });
    bind(&m_model, &SongWorkspaceModel::takesChanged, this, [this] { refreshTakes(); });
    bind(&m_model, &SongWorkspaceModel::conflictsChanged, this,
         [this] { m_conflictSection->setVisible(!m_model.conflicts().isEmpty()); });
    bindList(&m_model, &SongWorkspaceModel::conflictsChanged, this, m_conflictList,
             [this] { return m_model.conflicts(); });
    // The same order matters here: refreshVersions numbers the rows the list holds, so new rows
    // have to be in it first.
    bindList(&m_model, &SongWorkspaceModel::versionsChanged, this, m_timeline, [this] { return m_model.versions(); });
    bind(&m_model, &SongWorkspaceModel::versionsChanged, this, [this] { refreshVersions(); });
    bind(&m_model, &SongWorkspaceModel::songChanged, this, [this] {
        refreshRevision();
        refreshCreateButton();
    });
    // Comes last, as it writes into the form's fields and settles the create button, all of which
    // must exist.
    restoreDraft();
}

VersionsStudioView::~VersionsStudioView() = default;

void VersionsStudioView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The form's size was taken while the page was hidden, before its take lines had one of their own.
    m_form->updateGeometry();
}

QWidget* VersionsStudioView::makeForm(QWidget* parent)
{
    auto* form = new StudioPanel(StudioInsets::sheet, parent);
    // Kept so that refreshTakes and showEvent can ask for a new size when the take lines change
    // what the form needs.
    m_form = form;
    form->setObjectName(QStringLiteral("version-form"));
    // The width at which the page stacks its two columns is reckoned from formWidth, so the form
    // has to keep to it.
    form->setFixedWidth(formWidth);
    QVBoxLayout* layout = form->contentLayout();
    layout->setSpacing(StudioSpacing::card);
    layout->addWidget(makeLine(QStringLiteral("Name this moment"), StudioTypography::title2(),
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
    // The note is read back with toPlainText, so formatting pasted into it would be lost; it is
    // refused at the start instead.
    m_decisionNote->setAcceptRichText(false);
    // Tab moves on to the next control instead of typing a tab into the note, which keeps the form
    // usable from the keyboard.
    m_decisionNote->setTabChangesFocus(true);
    m_decisionNote->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_decisionNote);
    // The layout's size changes with wrapping as well as with typing, so a new width of the field
    // is followed too, which a text signal alone would miss.
    connect(m_decisionNote->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &VersionsStudioView::fitNote);
    // Sets the first height, without waiting for a change of the document's size.
    fitNote();

    // A faint wash of the hairlines' white sets the takes apart from the panel.
    m_takeBlock = new VersionsParts::RoundedBox(StudioPalette::withAlpha(StudioPalette::hairline(), 0.025),
                                                Qt::transparent, StudioRadius::control, form);
    m_takeBlock->setObjectName(QStringLiteral("connect-takes"));
    m_takeLines = new QVBoxLayout(m_takeBlock);
    m_takeLines->setContentsMargins(StudioInsets::field, StudioInsets::field, StudioInsets::field, StudioInsets::field);
    m_takeLines->setSpacing(StudioSpacing::row);
    m_takeLines->addWidget(
        makeEyebrow(QStringLiteral("CONNECT TAKES"), m_takeBlock, QStringLiteral("connect-takes-eyebrow")));
    layout->addWidget(m_takeBlock);
    // The take lines stand after the eyebrow.
    m_takeList.place(m_takeLines, 1,
                     KeyedList<SongTake, internal::ConnectTakeLine, QUuid>::Rows{
                         [](const SongTake& take) { return take.id; },
                         [this](const SongTake& take) {
                             auto* line = new internal::ConnectTakeLine(take, m_takeBlock);
                             const QUuid id = take.id;
                             // The lambda keeps the id, not the take, because the reference
                             // belongs to this call alone and the line is later updated with newer
                             // states of the same take. The set, not the box, is the record of
                             // what is ticked: refreshTakes sets the boxes from it and
                             // createVersion reads it.
                             connect(line->box(), &QCheckBox::toggled, this, [this, id](bool ticked) {
                                 if (ticked) m_selectedTakeIDs.insert(id);
                                 else m_selectedTakeIDs.remove(id);
                             });
                             return line;
                         },
                         [](internal::ConnectTakeLine& line, const SongTake& take) { line.setTake(take); }});

    m_create = new QPushButton(QStringLiteral("Create Immutable Version"), form);
    m_create->setObjectName(QStringLiteral("create-version"));
    // Return on the focused button, or in the name field, creates the version.
    m_create->setAutoDefault(true);
    StudioPrimaryButtonStyle::apply(m_create);
    layout->addWidget(m_create, 0, Qt::AlignLeft);
    connect(m_create, &QPushButton::clicked, this, &VersionsStudioView::createVersion);
    connect(m_versionName, &QLineEdit::returnPressed, this, &VersionsStudioView::createVersion);
    return form;
}

QWidget* VersionsStudioView::makeConflictSection(QWidget* parent)
{
    m_conflictSection = new QWidget(parent);
    m_conflictSection->setObjectName(QStringLiteral("conflict-section"));
    auto* layout = new QVBoxLayout(m_conflictSection);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::field);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(StudioSpacing::symbolText);
    heading->addWidget(makeSymbol(QStringLiteral("arrow.triangle.branch"), StudioSymbolSize::regular,
                                  StudioPalette::signalRed(), m_conflictSection));
    heading->addWidget(makeLine(QStringLiteral("Preserved conflict drafts"), StudioTypography::headline(),
                                StudioPalette::signalRed(), m_conflictSection));
    heading->addStretch(1);
    heading->addWidget(makeLine(QStringLiteral("Neither side has been overwritten."), StudioTypography::caption(),
                                StudioPalette::manuscriptMuted(), m_conflictSection));
    layout->addLayout(heading);

    m_conflictEntries = new QVBoxLayout;
    m_conflictEntries->setSpacing(StudioSpacing::field);
    layout->addLayout(m_conflictEntries);
    // The entries have a layout of their own, so their positions count from 0 and the heading and
    // the closing hairline around them are not disturbed.
    m_conflictList.place(
        m_conflictEntries, 0,
        KeyedList<ConflictDraft, internal::ConflictEntry, QUuid>::Rows{
            [](const ConflictDraft& conflict) { return conflict.id; },
            [this](const ConflictDraft& conflict) { return makeConflictEntry(conflict, m_conflictSection); },
            [](internal::ConflictEntry& entry, const ConflictDraft& conflict) { entry.setConflict(conflict); }});
    auto* closing = new QVBoxLayout;
    closing->setSpacing(StudioSpacing::none);
    closing->addWidget(makeHairline(m_conflictSection));
    closing->addSpacing(StudioSpacing::symbolText);
    layout->addLayout(closing);
    return m_conflictSection;
}

internal::ConflictEntry* VersionsStudioView::makeConflictEntry(const ConflictDraft& conflict, QWidget* parent)
{
    auto* entry = new internal::ConflictEntry(conflict, parent);
    const QUuid id = conflict.id;
    // The conflict is looked up by id at the moment of the click, so the sheet gets the model's
    // current draft and not the one this entry was made from. If the model no longer has it, the
    // click does nothing.
    connect(entry->resolveButton(), &QPushButton::clicked, this, [this, id] {
        for (const ConflictDraft& draft : m_model.conflicts()) {
            if (draft.id == id) setConflictToResolve(draft);
        }
    });
    return entry;
}

QWidget* VersionsStudioView::makeTimeline(QWidget* parent)
{
    auto* timeline = new QWidget(parent);
    timeline->setObjectName(QStringLiteral("version-timeline"));
    auto* layout = new QVBoxLayout(timeline);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::none);

    auto* draft = new VersionsParts::RoundedBox(StudioPalette::withAlpha(StudioPalette::signalMoss(), 0.06),
                                                StudioPalette::withAlpha(StudioPalette::signalMoss(), 0.24),
                                                StudioRadius::control, timeline);
    draft->setObjectName(QStringLiteral("working-draft-row"));
    auto* draftLayout = new QHBoxLayout(draft);
    draftLayout->setContentsMargins(StudioInsets::card, StudioInsets::card, StudioInsets::card, StudioInsets::card);
    draftLayout->setSpacing(StudioSpacing::symbolText);
    draftLayout->addWidget(makeSymbol(QStringLiteral("clock.arrow.circlepath"), StudioSymbolSize::regular,
                                      StudioPalette::signalMoss(), draft));
    draftLayout->addWidget(
        makeLine(QStringLiteral("Working draft"), StudioTypography::body(), StudioPalette::signalMoss(), draft));
    draftLayout->addStretch(1);
    m_revision = makeLine({}, StudioTypography::figure(), StudioPalette::manuscriptIvory(), draft,
                          QStringLiteral("working-draft-revision"));
    draftLayout->addWidget(m_revision);
    layout->addWidget(draft);

    m_empty = new ContentUnavailableView(QStringLiteral("point.3.connected.trianglepath.dotted"),
                                         QStringLiteral("No named versions"),
                                         QStringLiteral("Name a meaningful decision, not every autosave."), timeline);
    m_empty->setObjectName(QStringLiteral("versions-empty"));
    m_empty->setMinimumHeight(emptyTimelineHeight);
    layout->addWidget(m_empty);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(StudioSpacing::none);
    layout->addLayout(m_rows);
    // The timeline places its rows itself, through arrangeTimeline, because each version fills two
    // places in the layout: the row and the hairline under it.
    m_timeline.place(
        internal::KeyedRowPlacement{m_rows, [this](const QList<QWidget*>& rows) { arrangeTimeline(rows); }},
        KeyedList<SongVersion, VersionRow, QUuid>::Rows{
            [](const SongVersion& version) { return version.id; },
            [this](const SongVersion& version) { return makeVersionRow(version); },
            // The number is set by the refresh, which knows the count.
            [](VersionRow& row, const SongVersion& version) { row.setVersion(version); }});
    return timeline;
}

// The version is taken by value, so the page holds its own copy while the model's list changes.
// The state is set before refresh, since the presentation reads it through the functions given in
// the constructor. An empty optional asks for no sheet.
void VersionsStudioView::setVersionToCompare(std::optional<SongVersion> version)
{
    m_versionToCompare = std::move(version);
    m_comparison->refresh();
}

// Follows the same order as setVersionToCompare: the state first, then the refresh that reads it.
void VersionsStudioView::setConflictToResolve(std::optional<ConflictDraft> conflict)
{
    m_conflictToResolve = std::move(conflict);
    m_resolution->refresh();
}

// Callers have to expect null for a version without a row, as createVersion does.
VersionRow* VersionsStudioView::row(const QUuid& versionID) const
{
    return m_timeline.row(versionID);
}

QString VersionsStudioView::overlappingChangesText(qsizetype count)
{
    return countOf(count, QStringLiteral("overlapping change"), QStringLiteral("overlapping changes"));
}

// Brings everything that shows takes in line with the model: the ticks, the block around them, the
// form's size and the labels in the version rows. It needs the take list to have been updated
// already.
void VersionsStudioView::refreshTakes()
{
    const QList<SongTake>& takes = m_model.takes();
    // The ticks are set from m_selectedTakeIDs. A box that changes here reports it through
    // toggled, which writes the same answer back into the set, so the set does not change.
    for (const SongTake& take : takes) m_takeList.row(take.id)->box()->setChecked(m_selectedTakeIDs.contains(take.id));
    m_takeBlock->setVisible(!takes.isEmpty());
    // Lines added while the page is not on screen yet must still reach the form's size.
    m_takeLines->activate();
    m_form->updateGeometry();
    for (VersionRow* row : m_timeline.rows()) row->setTakes(takes);
}

VersionRow* VersionsStudioView::makeVersionRow(const SongVersion& version)
{
    const QUuid id = version.id;
    // The number is provisional: it is the count of versions, right for the newest row only, and
    // refreshVersions then numbers all rows. The parent is the timeline widget, reached through
    // the empty view that lives in it.
    return new VersionRow(
        m_model, version, int(m_model.versions().size()), m_model.takes(),
        [this, id] {
            // Looked up at the click, so the sheet compares the version as the model has it now.
            // An id that is no longer listed opens nothing.
            for (const SongVersion& each : m_model.versions()) {
                if (each.id == id) setVersionToCompare(each);
            }
        },
        m_empty->parentWidget());
}

// Puts the rows and their hairlines into the layout in the order given. The row at index i belongs
// in place 2i and its hairline in 2i + 1, so the third row takes places 4 and 5. Places are
// settled from the top, and whatever was done for one index is not moved by a later one.
void VersionsStudioView::arrangeTimeline(const QList<QWidget*>& rows)
{
    // The hairlines of the rows let go of go with them, first, so that each row that stays finds its place
    // with a look at the layout and only one that moved is looked for.
    const QSet<QWidget*> staying(rows.cbegin(), rows.cend());
    for (auto entry = m_dividers.begin(); entry != m_dividers.end();) {
        if (staying.contains(entry.key())) {
            ++entry;
            continue;
        }
        // Deleting the widget also takes its item out of the layout, so the places behind it move
        // up before the loop below compares them.
        delete entry.value().data();
        entry = m_dividers.erase(entry);
    }
    const auto widgetAt = [this](int index) -> const QWidget* {
        const QLayoutItem* item = m_rows->itemAt(index);
        return item ? item->widget() : nullptr;
    };
    for (int index = 0; index < rows.size(); ++index) {
        QWidget* row = rows.at(index);
        // A row seen for the first time gets a null entry here, and the next line fills it. The
        // entry stays with its row, so a row that moves keeps its hairline.
        QPointer<QFrame>& divider = m_dividers[row];
        if (!divider) divider = makeHairline(m_empty->parentWidget());
        // For a new row N above A and B, index 0 finds A in place 0 and inserts N and its hairline
        // there. That pushes A to places 2 and 3 and B to 4 and 5, where both already match and
        // are left alone. Past the end of the layout widgetAt gives null, which matches no row, so
        // a new last row is inserted as well.
        if (widgetAt(2 * index) == row && widgetAt(2 * index + 1) == divider) continue;
        m_rows->removeWidget(row);
        m_rows->removeWidget(divider);
        m_rows->insertWidget(2 * index, row);
        m_rows->insertWidget(2 * index + 1, divider);
        row->show();
        divider->show();
    }
}

void VersionsStudioView::refreshVersions()
{
    const QList<SongVersion>& versions = m_model.versions();
    const QList<VersionRow*> rows = m_timeline.rows();
    // Newest first: the newest has the highest number.
    for (int index = 0; index < rows.size(); ++index) rows.at(index)->setNumber(int(rows.size()) - index);
    m_empty->setVisible(versions.isEmpty());
}

// Shows, for example, "revision 12". Without a loaded song the label is emptied and hidden, so no
// stale revision stays beside the working draft.
void VersionsStudioView::refreshRevision()
{
    const std::optional<SongRecord>& song = m_model.song();
    m_revision->setText(song ? QStringLiteral("revision ") + QString::number(song->revision) : QString());
    m_revision->setVisible(song.has_value());
}

// The button needs three things: no creation under way, the right to edit, and a name that is not
// blank. This runs on changes of the name, of the song and of the busy state, so a new condition
// here also needs a signal that leads here.
void VersionsStudioView::refreshCreateButton()
{
    m_create->setEnabled(!m_isCreatingVersion && m_model.canEdit() && !Text::isBlank(m_versionName->text()));
}

// Makes the note field as tall as its text, from four to seven lines. The document's height
// includes its margin above and below, so both are taken off before the lines are compared and put
// back afterwards. With lines of 18 and margins of 4, a two-line note measures 44, leaves 36, is
// raised to 72 and gives 80 plus the frame; ten lines measure 188, leave 180 and are held at 126,
// giving 134 plus the frame.
void VersionsStudioView::fitNote()
{
    const int line = m_decisionNote->fontMetrics().lineSpacing();
    const int margins = 2 * int(m_decisionNote->document()->documentMargin());
    // Rounded up, so that a fraction of a pixel does not cut into the last line.
    const int text = int(std::ceil(m_decisionNote->document()->size().height())) - margins;
    const int shown = std::clamp(text, versionNoteMinimumLines * line, versionNoteMaximumLines * line);
    m_decisionNote->setFixedHeight(shown + margins + 2 * darkFieldFrame);
}

void VersionsStudioView::createVersion()
{
    // Return in the name field arrives here without passing the button, so the button's state is
    // checked again. It holds back a blank name, a song that cannot be edited and a second request
    // while the first is still running.
    if (!m_create->isEnabled()) return;
    // The ticked takes in the order the song lists them.
    QList<QUuid> takeIDs;
    // A set has no order, so the takes are walked instead. This also leaves out ids that are still
    // in the set although their take has gone from the song.
    for (const SongTake& take : m_model.takes()) {
        if (m_selectedTakeIDs.contains(take.id)) takeIDs.append(take.id);
    }
    // The ids known before the request. Any version not among them after success is taken as the
    // new one, and its row gets the focus. The callback holds its own copy, so it does not depend
    // on this call's locals.
    QSet<QUuid> before;
    for (const SongVersion& version : m_model.versions()) before.insert(version.id);
    // After a failure what was typed stays, beside the model's message. After success the focus goes to the new
    // version's row.
    runViewOperation(
        this, m_model.createVersion(m_versionName->text(), m_decisionNote->toPlainText(), takeIDs),
        [this, before] {
            clearForm();
            for (const SongVersion& version : m_model.versions()) {
                if (before.contains(version.id)) continue;
                // The row may not be there, in which case the form is still cleared and only the
                // focus stays where it was.
                if (VersionRow* made = row(version.id)) made->focusCompare();
            }
        },
        [this](bool busy) {
            m_isCreatingVersion = busy;
            refreshCreateButton();
        });
}

// The song's id is part of the key, so text typed for one song does not turn up in another.
// Keeping and restoring must both build the key here to find the same draft.
QString VersionsStudioView::draftKey(const QUuid& songID)
{
    return QStringLiteral("com.zoduze.studio.version-draft-v1.") + Text::uuidText(songID);
}

namespace {

// keepTypedText writes these names and restoreDraft looks for them. Changing one would leave text
// already kept under the old name unread.
const QString versionNameDraftKey = QStringLiteral("name");
const QString versionNoteDraftKey = QStringLiteral("note");

}  // namespace

void VersionsStudioView::keepTypedText()
{
    // Naming a version is the writer's decision: none is made for them, the text waits in a draft instead.
    const QString name = m_versionName->text();
    const QString note = m_decisionNote->toPlainText();
    // A single filled field is enough to keep both. With both blank nothing is written. The ticked
    // takes are not part of the draft.
    if (Text::isBlank(name) && Text::isBlank(note)) return;
    Json::Object draft;
    draft.set(versionNameDraftKey, name);
    draft.set(versionNoteDraftKey, note);
    TypedText::keepDraft(draftKey(m_model.songID()), draft);
}

// Puts kept text back into the form once. A refusal from reading is passed to the model as its
// error message, and without a draft the fields stay untouched.
void VersionsStudioView::restoreDraft()
{
    QString refusal;
    const std::optional<Json::Value> draft = TypedText::readDraft(draftKey(m_model.songID()), &refusal);
    if (!refusal.isEmpty()) m_model.setErrorMessage(refusal);
    if (!draft) return;
    // Dropped as soon as it is read, since the text now lives in the form. Otherwise a version
    // created from it would leave the same text to come back the next time the page is built.
    TypedText::dropDraft(draftKey(m_model.songID()));
    // Each entry is taken only if it is there and is a string, so a draft with one usable field
    // still restores that field.
    if (const Json::Value* name = draft->find(versionNameDraftKey); name && name->isString())
        m_versionName->setText(name->asString());
    if (const Json::Value* note = draft->find(versionNoteDraftKey); note && note->isString())
        m_decisionNote->setPlainText(note->asString());
    refreshCreateButton();
}

// Runs after a version was created. Emptying the name also disables the create button, through the
// field's textChanged signal.
void VersionsStudioView::clearForm()
{
    m_versionName->clear();
    m_decisionNote->clear();
    m_selectedTakeIDs.clear();
    // The boxes do not watch the set, so they are unticked one by one. Each then asks for its id
    // to be removed from the set, which is already empty.
    for (internal::ConnectTakeLine* line : m_takeList.rows()) line->box()->setChecked(false);
}

}  // namespace zoduze
