/*
 * Shows the staged items of an archive intake for selection and then either imports the chosen
 * ones or discards the staging. The constructor fills the selection, builds the queue, the
 * grouping and the actions from it, and calls refresh last. From then on the ticks edit
 * m_selectedIDs, and refresh derives the texts and enabled states from that set and the two
 * working flags. Import and cancel both run through runViewOperation, exclude each other by those
 * flags, and close the sheet only on success.
 */
#include "Views/Library/ArchiveIntakeReviewSheet.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "DesignSystem/StudioWindowFit.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Views/Common/FieldStyleSheet.h"
#include "Views/Common/Hairline.h"
#include "Views/Common/ViewOperation.h"
#include "Views/Common/internal/ModePage.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zoduze {

namespace {

// The sheet's sizes: the least, and as it opens.
constexpr QSize smallestIntakeSheet(720, 540);
constexpr QSize openingIntakeSheet(780, 620);
// A candidate row: its padding above and below, the column of its kind symbol, the duplicate's mark.
constexpr int intakeRowPadding = 6;
constexpr int intakeSymbolColumnWidth = 22;
// The grouped Idea's title field.
constexpr int groupTitleWidth = 280;
// The digest's first characters, enough to tell two files apart at a glance.
constexpr int shownDigestLength = 10;

// One line that ends in an ellipsis where its room is too narrow, with the whole text in its tip: a file name
// has no spaces to wrap at.
class IntakeElidedLabel final : public QLabel {
public:
    IntakeElidedLabel(QString text, Qt::TextElideMode mode, QWidget* parent)
        : QLabel(parent)
        , m_text(std::move(text))
        , m_mode(mode)
    {
        setTextFormat(Qt::PlainText);
        // With the width ignored, the label takes what the row has left and a long name cannot
        // push the row wider.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setAccessibleName(m_text);
    }
    // Measured from the whole text, not the shortened one on show, so eliding does not change what
    // the label asks for.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        const QString shown = fontMetrics().elidedText(m_text, m_mode, width());
        setText(shown);
        setToolTip(shown == m_text ? QString() : m_text);
    }
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        // The cut depends on glyph widths, so a new font needs it worked out again even when the
        // label keeps its size.
        if (event->type() == QEvent::FontChange) setText(fontMetrics().elidedText(m_text, m_mode, width()));
    }

private:
    QString m_text;
    Qt::TextElideMode m_mode;
};

}  // namespace

QString ArchiveIntakeReviewSheet::kindWord(ArchiveIntakeKind kind)
{
    return displayName(kind).toUpper();
}

QString ArchiveIntakeReviewSheet::kindSymbol(ArchiveIntakeKind kind)
{
    switch (kind) {
    case ArchiveIntakeKind::audio: return QStringLiteral("waveform");
    case ArchiveIntakeKind::text: return QStringLiteral("doc.text");
    case ArchiveIntakeKind::markdown: return QStringLiteral("text.document");
    case ArchiveIntakeKind::chordPro: return QStringLiteral("music.note.list");
    }
    // Reached only by a value outside the enumerators above. The switch has no default, so a
    // compiler that checks enum switches can point out a kind added later without a symbol.
    return {};
}

QStringList ArchiveIntakeReviewSheet::facts(const ArchiveIntakeCandidate& candidate)
{
    const QLocale locale;
    // Day and time are both read from this one local moment, so they agree around midnight: 23:30
    // UTC on the 4th reads 01:30 on the 5th two hours further east.
    const QDateTime local = candidate.createdAt.toLocalTime();
    // Hours and minutes only, with the day-half marker where the locale uses one.
    const bool twelveHours =
        locale.timeFormat(QLocale::ShortFormat).contains(QStringLiteral("ap"), Qt::CaseInsensitive);
    // The size counts in thousands with one decimal, so 1,500,000 bytes reads "1.5 MB" in an
    // English locale. A time of 15:05 reads "3:05 PM" or "15:05", depending on the marker found
    // above.
    return {kindWord(candidate.kind), locale.formattedDataSize(candidate.byteCount, 1, QLocale::DataSizeSIFormat),
            locale.toString(local.date(), QStringLiteral("d MMM yyyy")) + QStringLiteral(", ")
                + locale.toString(local.time(), twelveHours ? QStringLiteral("h:mm AP") : QStringLiteral("HH:mm"))};
}

QString ArchiveIntakeReviewSheet::countText(qsizetype selected)
{
    // Three selected items read "3 selected · Cancel removes staging only".
    return QString::number(selected) + QStringLiteral(" selected \u00B7 Cancel removes staging only");
}

ArchiveIntakeReviewSheet::ArchiveIntakeReviewSheet(StudioAppModel& appModel, ArchiveIntakeSession session,
                                                   OnComplete onComplete, QWidget* parent)
    : StudioSheet(QStringLiteral("Review Archive"), QStringLiteral("archive-intake-review-sheet"), parent)
    , m_appModel(appModel)
    , m_session(std::move(session))
    , m_onComplete(std::move(onComplete))
{
    // Blocks the window the sheet belongs to and leaves the application's other windows usable.
    setWindowModality(Qt::WindowModal);
    // On a screen with less room the sheet takes what there is, and its rows stand one above another.
    setMinimumSize(StudioWindowFit::fittedToScreen(smallestIntakeSheet, *this));
    resize(openingIntakeSheet);
    // Asked once and handed to the heading, the grouping and the actions, so that all three choose
    // the same arrangement.
    const bool narrow = hasLessRoomThan(smallestIntakeSheet);
    // The fields stand on the sheet's black too.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, StudioPalette::scoreBlack());
    setPalette(palette);
    setStyleSheet(darkFieldStyleSheet());
    // Each new item starts selected. Duplicates start unselected and stay so, because refresh
    // keeps their ticks disabled. This has to come before makeQueue, whose rows read the set for
    // their first tick state.
    for (const ArchiveIntakeCandidate& candidate : std::as_const(m_session.candidates))
        if (!candidate.duplicateIdeaID) m_selectedIDs.insert(candidate.id);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    column->setSpacing(StudioSpacing::none);

    // Header.
    QVBoxLayout* header = makeHeading(
        {.eyebrow = QStringLiteral("ARCHIVE INTAKE"),
         .title = QStringLiteral("Review before anything is imported"),
         .subtitle = QStringLiteral(
             "Studio copied these items into a private staging area. Originals remain untouched. "
             "Titles and dates are inferred and stay marked for your confirmation."),
         .subtitleFont = StudioTypography::callout(),
         .spacing = StudioSpacing::row,
         .titleWraps = narrow},
        this);
    header->setContentsMargins(StudioInsets::sheet, StudioInsets::sheet, StudioInsets::sheet, StudioInsets::sheet);
    column->addLayout(header);
    column->addWidget(makeHairline(this));

    // The stretch gives the queue all spare height, so a long list scrolls while the heading and
    // the footer stay in view.
    column->addWidget(makeQueue(), 1);
    column->addWidget(makeHairline(this));
    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(StudioInsets::popover, StudioInsets::popover, StudioInsets::popover,
                               StudioInsets::popover);
    footer->setSpacing(StudioSpacing::group);
    footer->addLayout(makeGrouping(narrow));
    footer->addLayout(makeActions(narrow));
    column->addLayout(footer);

    // Has to come last: it reaches the ticks, the grouping controls, the count and both buttons,
    // which the three make methods create.
    refresh();
}

// The staged items, one row each between hairlines, in a column that scrolls.
QScrollArea* ArchiveIntakeReviewSheet::makeQueue()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("archive-intake-list"));
    scroll->setAccessibleName(QStringLiteral("Archive import review queue"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows take the viewport's width, and that is the width the elided titles and file names
    // shorten themselves to.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows' ticks are the stops, each scrolled into view as it takes the focus; the queue itself is none.
    scroll->setFocusPolicy(Qt::NoFocus);
    internal::keepFocusInView(*scroll);
    auto* rows = new QWidget(scroll);
    // Neither the rows nor the viewport paints a background of its own, so the sheet's colour
    // shows through the queue.
    rows->setAutoFillBackground(false);
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(StudioInsets::sheet, StudioInsets::compact, StudioInsets::sheet,
                                   StudioInsets::compact);
    rowsLayout->setSpacing(StudioSpacing::none);
    for (qsizetype index = 0; index < m_session.candidates.size(); ++index) {
        if (index > 0) rowsLayout->addWidget(makeHairline(rows));
        rowsLayout->addWidget(candidateRow(m_session.candidates[index], rows));
    }
    // Takes up the height a short list leaves, so its rows stay together at the top instead of
    // spreading out.
    rowsLayout->addStretch(1);
    scroll->setWidget(rows);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// Whether the selected items become one Idea, and its title when they do.
QBoxLayout* ArchiveIntakeReviewSheet::makeGrouping(bool narrow)
{
    // One box layout serves both arrangements: the tick and the title stand side by side, or one
    // above the other when narrow.
    auto* grouping = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    grouping->setSpacing(StudioSpacing::field);
    m_groups = new QCheckBox(QStringLiteral("Group selected items into one Idea"), this);
    m_groups->setObjectName(QStringLiteral("archive-intake-group"));
    grouping->addWidget(m_groups);
    m_groupTitle = new QLineEdit(this);
    m_groupTitle->setObjectName(QStringLiteral("archive-intake-group-title"));
    m_groupTitle->setPlaceholderText(QStringLiteral("Song or Idea title"));
    m_groupTitle->setAccessibleName(QStringLiteral("Grouped Idea title"));
    // Under the tick on a narrow sheet, as wide as the row.
    if (!narrow) m_groupTitle->setFixedWidth(groupTitleWidth);
    m_groupTitle->setMinimumHeight(StudioControlHeight::compact);
    // Hidden, not cleared: turning grouping on again shows the same title.
    m_groupTitle->setVisible(false);
    grouping->addWidget(m_groupTitle);
    if (!narrow) grouping->addStretch(1);
    // Only the visibility follows the tick. importSelected reads the title only while the tick is
    // on, so a hidden title has no effect on the import.
    connect(m_groups, &QCheckBox::toggled, this, [this](bool on) { m_groupTitle->setVisible(on); });
    return grouping;
}

// The count of selected items beside Cancel and Import.
QBoxLayout* ArchiveIntakeReviewSheet::makeActions(bool narrow)
{
    auto* actions = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    actions->setSpacing(StudioSpacing::field);
    // Created empty, as is the import button below; refresh writes the text of both.
    m_count = makeLine(QString(), StudioTypography::caption(), StudioPalette::manuscriptMuted(), this,
                       QStringLiteral("archive-intake-count"));
    // Over the buttons on a narrow sheet, wrapping where it must.
    m_count->setWordWrap(narrow);
    actions->addWidget(m_count);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(StudioSpacing::field);
    // This row takes the spare width and its own leading stretch uses it up, which keeps the
    // buttons at the right edge.
    actions->addLayout(buttons, 1);
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("archive-intake-cancel"));
    StudioSecondaryButtonStyle::apply(m_cancel);
    // Buttons in a dialog are auto-default unless told otherwise, and Return in the title field
    // could then press one. Both buttons turn this off, so discarding or importing takes a
    // deliberate press.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    buttons->addWidget(m_cancel);
    m_import = new QPushButton(this);
    m_import->setObjectName(QStringLiteral("archive-intake-import"));
    StudioPrimaryButtonStyle::apply(m_import);
    m_import->setAutoDefault(false);
    connect(m_import, &QPushButton::clicked, this, [this] { importSelected(); });
    buttons->addWidget(m_import);
    return actions;
}

ArchiveIntakeReviewSheet::~ArchiveIntakeReviewSheet()
{
    // A running import ends with the sheet; the model takes back what it wrote.
    m_cancellation.request_stop();
}

// Builds one row from left to right: tick, kind symbol, texts, digest. The tick is also entered in
// m_toggles, through which refresh later finds it by the candidate's ID.
QWidget* ArchiveIntakeReviewSheet::candidateRow(const ArchiveIntakeCandidate& candidate, QWidget* parent)
{
    const bool isDuplicate = candidate.duplicateIdeaID.has_value();
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("archive-intake-row"));
    // All rows share one object name; this property tells which candidate a row stands for.
    row->setProperty("candidateID", candidate.id);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(StudioInsets::none, intakeRowPadding, StudioInsets::none, intakeRowPadding);
    layout->setSpacing(StudioSpacing::field);

    auto* toggle = new QCheckBox(row);
    toggle->setObjectName(QStringLiteral("archive-intake-toggle"));
    toggle->setAccessibleName(QStringLiteral("Import ") + candidate.originalFileName);
    // Set before the signal is connected. Connected first, a ticked row would call refresh while
    // the queue is still being built and the footer's controls do not exist yet.
    toggle->setChecked(m_selectedIDs.contains(candidate.id));
    // The handler runs long after this call has returned, so it captures its own copy of the ID
    // and not the candidate reference.
    const QUuid id = candidate.id;
    connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) {
        if (on) {
            m_selectedIDs.insert(id);
        } else {
            m_selectedIDs.remove(id);
        }
        // The count and the import button both depend on how many items are selected, so each tick
        // brings them up to date.
        refresh();
    });
    m_toggles.insert(candidate.id, toggle);
    layout->addWidget(toggle, 0, Qt::AlignTop);

    QWidget* symbol = makeSymbol(kindSymbol(candidate.kind), StudioSymbolSize::medium,
                                 isDuplicate ? StudioPalette::manuscriptMuted() : StudioPalette::patinaBronze(), row);
    symbol->setObjectName(QStringLiteral("archive-intake-symbol"));
    // A column of fixed width makes the texts of all rows start at the same place, however wide
    // the symbols are.
    auto* symbolColumn = new QWidget(row);
    symbolColumn->setFixedWidth(intakeSymbolColumnWidth);
    auto* symbolLayout = new QVBoxLayout(symbolColumn);
    symbolLayout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    symbolLayout->addWidget(symbol, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(symbolColumn, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(StudioSpacing::caption);
    auto* title = new IntakeElidedLabel(candidate.inferredTitle, Qt::ElideRight, row);
    title->setObjectName(QStringLiteral("archive-intake-title"));
    title->setFont(StudioTypography::headline());
    setTextColour(title, StudioPalette::manuscriptIvory());
    texts->addWidget(title);
    // Cut in the middle, a long file name keeps both its beginning and its extension; the title
    // above loses its end instead.
    auto* fileName = new IntakeElidedLabel(candidate.originalFileName, Qt::ElideMiddle, row);
    fileName->setFont(StudioTypography::figure());
    setTextColour(fileName, StudioPalette::manuscriptMuted());
    texts->addWidget(fileName);
    auto* factsRow = new QHBoxLayout;
    factsRow->setSpacing(StudioSpacing::row);
    for (const QString& fact : facts(candidate))
        factsRow->addWidget(makeLine(fact, StudioTypography::figure(), StudioPalette::manuscriptMuted(), row,
                                     QStringLiteral("archive-intake-fact")));
    factsRow->addStretch(1);
    texts->addLayout(factsRow);
    if (isDuplicate) {
        auto* duplicate = new QWidget(row);
        duplicate->setObjectName(QStringLiteral("archive-intake-duplicate"));
        auto* duplicateLayout = new QHBoxLayout(duplicate);
        duplicateLayout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none,
                                            StudioInsets::none);
        duplicateLayout->setSpacing(StudioSpacing::caption);
        duplicateLayout->addWidget(makeSymbol(QStringLiteral("checkmark.circle"), StudioSymbolSize::small,
                                              StudioPalette::signalMoss(), duplicate));
        duplicateLayout->addWidget(makeLine(QStringLiteral("Duplicate original \u2014 skipped"),
                                            StudioTypography::caption(), StudioPalette::signalMoss(), duplicate));
        duplicateLayout->addStretch(1);
        texts->addWidget(duplicate);
    }
    // The texts take the width left over by the tick, the symbol and the digest, which pushes the
    // digest to the right edge.
    layout->addLayout(texts, 1);

    QLabel* digest = makeLine(candidate.sha256.left(shownDigestLength), StudioTypography::smallFigure(),
                              StudioPalette::manuscriptMuted(), row, QStringLiteral("archive-intake-digest"));
    // Two files can share the shown beginning, so the tip carries the whole digest.
    digest->setToolTip(QStringLiteral("SHA-256: ") + candidate.sha256);
    layout->addWidget(digest, 0, Qt::AlignTop);
    return row;
}

// Sets each control's state from the flags and the selection and changes neither, so it can be
// called after any change and as often as needed.
void ArchiveIntakeReviewSheet::refresh()
{
    const bool idle = !m_isImporting && !m_isDiscarding;
    // A duplicate's tick stays disabled even when the sheet is idle, so it cannot enter the
    // selection by hand. An ID without a tick gives a null pointer and is passed over.
    for (const ArchiveIntakeCandidate& candidate : std::as_const(m_session.candidates))
        if (QCheckBox* toggle = m_toggles.value(candidate.id)) toggle->setEnabled(idle && !candidate.duplicateIdeaID);
    m_groups->setEnabled(idle);
    // The title stays editable during an import: it was taken when the import began.
    m_groupTitle->setEnabled(!m_isDiscarding);
    m_count->setText(countText(m_selectedIDs.size()));
    m_cancel->setEnabled(idle);
    m_import->setText(m_isImporting ? QStringLiteral("Importing\u2026") : QStringLiteral("Import to Ideas"));
    // With nothing selected there is nothing to import, so unticking the last row disables the
    // button until a row is ticked again.
    m_import->setEnabled(idle && !m_selectedIDs.isEmpty());
}

void ArchiveIntakeReviewSheet::importSelected()
{
    // Repeats what the disabled button already prevents, so a call from elsewhere cannot start a
    // second operation or an empty import.
    if (m_isImporting || m_isDiscarding || m_selectedIDs.isEmpty()) return;
    // Collected by walking the session's candidates, so the chosen items keep the order of the
    // queue whatever order they were ticked in.
    QList<ArchiveIntakeCandidate> chosen;
    for (const ArchiveIntakeCandidate& candidate : std::as_const(m_session.candidates))
        if (m_selectedIDs.contains(candidate.id)) chosen.append(candidate);
    // A title, even an empty one, asks for one grouped Idea; it goes as typed.
    const std::optional<QString> groupTitle = m_groups->isChecked() ? std::optional(m_groupTitle->text())
                                                                    : std::nullopt;
    // A stop source that was stopped stays stopped, so each import gets a fresh one. The
    // destructor signals whichever is stored here.
    m_cancellation = std::stop_source();
    runViewOperation(
        this, m_appModel.importArchiveCandidates(chosen, m_session, groupTitle, m_cancellation.get_token()),
        [this](const QList<IdeaRecordV1>& ideas) {
            // The callback is optional. It gets the new ideas before the dialog is accepted, while
            // the sheet is still open.
            if (m_onComplete) m_onComplete(ideas);
            QDialog::accept();
        },
        [this](bool importing) { setWorking(m_isImporting, importing); });
}

void ArchiveIntakeReviewSheet::cancel()
{
    // Cancel does nothing while either operation runs, so staging is not discarded under an import
    // that was given the same session.
    if (m_isImporting || m_isDiscarding) return;
    // Staged files that could not be removed keep the sheet open, with the failure shown.
    runViewOperation(
        this, m_appModel.discardArchiveIntake(m_session), [this] { QDialog::reject(); },
        [this](bool discarding) { setWorking(m_isDiscarding, discarding); });
}

// Takes the flag by reference, so import and discard share this one step and each sets only its
// own: m_isImporting or m_isDiscarding.
void ArchiveIntakeReviewSheet::setWorking(bool& flag, bool working)
{
    flag = working;
    // A sheet that closed on success keeps its controls as they were while it worked.
    if (working || isVisible()) refresh();
}

// QDialog calls this for Escape and for closing the window, so those ways out discard the staging
// too, and have no effect while work is running. The success handler in cancel names
// QDialog::reject explicitly; a plain reject would come back here and start another discard.
void ArchiveIntakeReviewSheet::reject()
{
    cancel();
}

}  // namespace zoduze
