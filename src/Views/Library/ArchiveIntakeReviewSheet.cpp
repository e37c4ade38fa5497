#include "Views/Library/ArchiveIntakeReviewSheet.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioEyebrow.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Views/Common/FieldStyleSheet.h"
#include "Views/Common/Hairline.h"
#include "Views/Common/ViewOperation.h"
#include "Views/Common/internal/ModePage.h"
#include "Views/Library/internal/LibraryPanelParts.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace zoduze {

namespace {

constexpr int headlineSize = 13;
constexpr int calloutSize = 12;
constexpr int captionSize = 11;

// One line that ends in an ellipsis where its room is too narrow, with the whole text in its tip: a file name
// has no spaces to wrap at.
class ElidedLabel final : public QLabel {
public:
    ElidedLabel(QString text, Qt::TextElideMode mode, QWidget* parent)
        : QLabel(parent)
        , m_text(std::move(text))
        , m_mode(mode)
    {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setAccessibleName(m_text);
    }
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
        if (event->type() == QEvent::FontChange) setText(fontMetrics().elidedText(m_text, m_mode, width()));
    }

private:
    QString m_text;
    Qt::TextElideMode m_mode;
};

void colour(QWidget* widget, const QFont& font, const QColor& colour)
{
    widget->setFont(font);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QFont sized(int pixelSize, int weight = QFont::Normal)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& shown, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    colour(label, font, shown);
    return label;
}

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
    return {};
}

QStringList ArchiveIntakeReviewSheet::facts(const ArchiveIntakeCandidate& candidate)
{
    const QLocale locale;
    const QDateTime local = candidate.createdAt.toLocalTime();
    // Hours and minutes only, with the day-half marker where the locale uses one.
    const bool twelveHours =
        locale.timeFormat(QLocale::ShortFormat).contains(QStringLiteral("ap"), Qt::CaseInsensitive);
    return {kindWord(candidate.kind), locale.formattedDataSize(candidate.byteCount, 1, QLocale::DataSizeSIFormat),
            locale.toString(local.date(), QStringLiteral("d MMM yyyy")) + QStringLiteral(", ")
                + locale.toString(local.time(), twelveHours ? QStringLiteral("h:mm AP") : QStringLiteral("HH:mm"))};
}

QString ArchiveIntakeReviewSheet::countText(qsizetype selected)
{
    return QString::number(selected) + QStringLiteral(" selected \u00B7 Cancel removes staging only");
}

ArchiveIntakeReviewSheet::ArchiveIntakeReviewSheet(StudioAppModel& appModel, ArchiveIntakeSession session,
                                                   OnComplete onComplete, QWidget* parent)
    : QDialog(parent)
    , m_appModel(appModel)
    , m_session(std::move(session))
    , m_onComplete(std::move(onComplete))
{
    setObjectName(QStringLiteral("archive-intake-review-sheet"));
    setWindowTitle(QStringLiteral("Review Archive"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(720, 540);
    resize(780, 620);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, StudioPalette::scoreBlack());
    palette.setColor(QPalette::Base, StudioPalette::scoreBlack());
    setPalette(palette);
    setAutoFillBackground(true);
    setStyleSheet(darkFieldStyleSheet());
    for (const ArchiveIntakeCandidate& candidate : std::as_const(m_session.candidates))
        if (!candidate.duplicateIdeaID) m_selectedIDs.insert(candidate.id);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* header = new QVBoxLayout;
    header->setContentsMargins(22, 22, 22, 22);
    header->setSpacing(8);
    auto* eyebrow = new QLabel(QStringLiteral("ARCHIVE INTAKE"), this);
    studioEyebrow(eyebrow);
    header->addWidget(eyebrow);
    header->addWidget(
        LibraryPanelParts::manuscriptHeading(QStringLiteral("Review before anything is imported"), 28, this));
    header->addWidget(LibraryPanelParts::secondaryText(
        QStringLiteral("Studio copied these items into a private staging area. Originals remain untouched. Titles "
                       "and dates are inferred and stay marked for your confirmation."),
        calloutSize, this));
    column->addLayout(header);
    column->addWidget(makeHairline(this));

    // The queue.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("archive-intake-list"));
    scroll->setAccessibleName(QStringLiteral("Archive import review queue"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows' ticks are the stops, each scrolled into view as it takes the focus; the queue itself is none.
    scroll->setFocusPolicy(Qt::NoFocus);
    internal::keepFocusInView(*scroll);
    auto* rows = new QWidget(scroll);
    rows->setAutoFillBackground(false);
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(22, 8, 22, 8);
    rowsLayout->setSpacing(0);
    for (qsizetype index = 0; index < m_session.candidates.size(); ++index) {
        if (index > 0) rowsLayout->addWidget(makeHairline(rows));
        rowsLayout->addWidget(candidateRow(m_session.candidates[index], rows));
    }
    rowsLayout->addStretch(1);
    scroll->setWidget(rows);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    column->addWidget(makeHairline(this));

    // Footer.
    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(18, 18, 18, 18);
    footer->setSpacing(14);
    auto* grouping = new QHBoxLayout;
    grouping->setSpacing(12);
    m_groups = new QCheckBox(QStringLiteral("Group selected items into one Idea"), this);
    m_groups->setObjectName(QStringLiteral("archive-intake-group"));
    grouping->addWidget(m_groups);
    m_groupTitle = new QLineEdit(this);
    m_groupTitle->setObjectName(QStringLiteral("archive-intake-group-title"));
    m_groupTitle->setPlaceholderText(QStringLiteral("Song or Idea title"));
    m_groupTitle->setAccessibleName(QStringLiteral("Grouped Idea title"));
    m_groupTitle->setFixedWidth(280);
    m_groupTitle->setMinimumHeight(30);
    // Hidden, not cleared: turning grouping on again shows the same title.
    m_groupTitle->setVisible(false);
    grouping->addWidget(m_groupTitle);
    grouping->addStretch(1);
    connect(m_groups, &QCheckBox::toggled, this, [this](bool on) { m_groupTitle->setVisible(on); });
    footer->addLayout(grouping);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_count = plainLabel(QString(), sized(captionSize), StudioPalette::manuscriptMuted(), this);
    m_count->setObjectName(QStringLiteral("archive-intake-count"));
    actions->addWidget(m_count);
    actions->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("archive-intake-cancel"));
    StudioSecondaryButtonStyle::apply(m_cancel);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    actions->addWidget(m_cancel);
    m_import = new QPushButton(this);
    m_import->setObjectName(QStringLiteral("archive-intake-import"));
    StudioPrimaryButtonStyle::apply(m_import);
    m_import->setAutoDefault(false);
    connect(m_import, &QPushButton::clicked, this, [this] { importSelected(); });
    actions->addWidget(m_import);
    footer->addLayout(actions);
    column->addLayout(footer);

    refresh();
}

ArchiveIntakeReviewSheet::~ArchiveIntakeReviewSheet()
{
    // A running import ends with the sheet; the model takes back what it wrote.
    m_cancellation.request_stop();
}

QWidget* ArchiveIntakeReviewSheet::candidateRow(const ArchiveIntakeCandidate& candidate, QWidget* parent)
{
    const bool isDuplicate = candidate.duplicateIdeaID.has_value();
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("archive-intake-row"));
    row->setProperty("candidateID", candidate.id);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(12);

    auto* toggle = new QCheckBox(row);
    toggle->setObjectName(QStringLiteral("archive-intake-toggle"));
    toggle->setAccessibleName(QStringLiteral("Import ") + candidate.originalFileName);
    toggle->setChecked(m_selectedIDs.contains(candidate.id));
    const QUuid id = candidate.id;
    connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) {
        if (on) {
            m_selectedIDs.insert(id);
        } else {
            m_selectedIDs.remove(id);
        }
        refresh();
    });
    m_toggles.insert(candidate.id, toggle);
    layout->addWidget(toggle, 0, Qt::AlignTop);

    QLabel* symbol = LibraryPanelParts::symbolLabel(
        kindSymbol(candidate.kind), 18, isDuplicate ? StudioPalette::manuscriptMuted() : StudioPalette::patinaBronze(),
        row);
    symbol->setObjectName(QStringLiteral("archive-intake-symbol"));
    auto* symbolColumn = new QWidget(row);
    symbolColumn->setFixedWidth(22);
    auto* symbolLayout = new QVBoxLayout(symbolColumn);
    symbolLayout->setContentsMargins(0, 0, 0, 0);
    symbolLayout->addWidget(symbol, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(symbolColumn, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new ElidedLabel(candidate.inferredTitle, Qt::ElideRight, row);
    title->setObjectName(QStringLiteral("archive-intake-title"));
    colour(title, sized(headlineSize, QFont::DemiBold), StudioPalette::manuscriptIvory());
    texts->addWidget(title);
    auto* fileName = new ElidedLabel(candidate.originalFileName, Qt::ElideMiddle, row);
    colour(fileName, StudioTypography::mono(11, QFont::Normal), StudioPalette::manuscriptMuted());
    texts->addWidget(fileName);
    auto* factsRow = new QHBoxLayout;
    factsRow->setSpacing(8);
    for (const QString& fact : facts(candidate)) {
        QLabel* shown = plainLabel(fact, StudioTypography::mono(10, QFont::Normal), StudioPalette::manuscriptMuted(),
                                   row);
        shown->setObjectName(QStringLiteral("archive-intake-fact"));
        factsRow->addWidget(shown);
    }
    factsRow->addStretch(1);
    texts->addLayout(factsRow);
    if (isDuplicate) {
        auto* duplicate = new QWidget(row);
        duplicate->setObjectName(QStringLiteral("archive-intake-duplicate"));
        auto* duplicateLayout = new QHBoxLayout(duplicate);
        duplicateLayout->setContentsMargins(0, 0, 0, 0);
        duplicateLayout->setSpacing(5);
        duplicateLayout->addWidget(LibraryPanelParts::symbolLabel(QStringLiteral("checkmark.circle"), 12,
                                                                  StudioPalette::signalMoss(), duplicate));
        duplicateLayout->addWidget(plainLabel(QStringLiteral("Duplicate original \u2014 skipped"), sized(captionSize),
                                              StudioPalette::signalMoss(), duplicate));
        duplicateLayout->addStretch(1);
        texts->addWidget(duplicate);
    }
    layout->addLayout(texts, 1);

    QLabel* digest = plainLabel(candidate.sha256.left(10), StudioTypography::mono(9, QFont::Normal),
                                StudioPalette::manuscriptMuted(), row);
    digest->setObjectName(QStringLiteral("archive-intake-digest"));
    digest->setToolTip(QStringLiteral("SHA-256: ") + candidate.sha256);
    layout->addWidget(digest, 0, Qt::AlignTop);
    return row;
}

void ArchiveIntakeReviewSheet::refresh()
{
    const bool idle = !m_isImporting && !m_isDiscarding;
    for (const ArchiveIntakeCandidate& candidate : std::as_const(m_session.candidates))
        if (QCheckBox* toggle = m_toggles.value(candidate.id)) toggle->setEnabled(idle && !candidate.duplicateIdeaID);
    m_groups->setEnabled(idle);
    // The title stays editable during an import: it was taken when the import began.
    m_groupTitle->setEnabled(!m_isDiscarding);
    m_count->setText(countText(m_selectedIDs.size()));
    m_cancel->setEnabled(idle);
    m_import->setText(m_isImporting ? QStringLiteral("Importing\u2026") : QStringLiteral("Import to Ideas"));
    m_import->setEnabled(idle && !m_selectedIDs.isEmpty());
}

void ArchiveIntakeReviewSheet::importSelected()
{
    if (m_isImporting || m_isDiscarding || m_selectedIDs.isEmpty()) return;
    QList<ArchiveIntakeCandidate> chosen;
    for (const ArchiveIntakeCandidate& candidate : std::as_const(m_session.candidates))
        if (m_selectedIDs.contains(candidate.id)) chosen.append(candidate);
    // A title, even an empty one, asks for one grouped Idea; it goes as typed.
    const std::optional<QString> groupTitle = m_groups->isChecked() ? std::optional(m_groupTitle->text())
                                                                    : std::nullopt;
    m_isImporting = true;
    refresh();
    m_cancellation = std::stop_source();
    QCoro::connect(m_appModel.importArchiveCandidates(chosen, m_session, groupTitle, m_cancellation.get_token()), this,
                   [this](const QList<IdeaRecordV1>& ideas) {
                       m_isImporting = false;
                       refresh();
                       if (ideas.isEmpty()) return;
                       if (m_onComplete) m_onComplete(ideas);
                       QDialog::accept();
                   });
}

void ArchiveIntakeReviewSheet::cancel()
{
    if (m_isImporting || m_isDiscarding) return;
    // Staged files that could not be removed keep the sheet open, with the failure shown.
    runViewOperation(
        this, m_appModel.discardArchiveIntake(m_session), [this] { QDialog::reject(); },
        [this](bool busy) {
            m_isDiscarding = busy;
            // A sheet that closed on success keeps its controls as they were while it worked.
            if (busy || isVisible()) refresh();
        });
}

void ArchiveIntakeReviewSheet::reject()
{
    cancel();
}

}  // namespace zoduze
