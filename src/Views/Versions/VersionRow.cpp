/*
 * Builds one row of the versions timeline and keeps its texts, counts and buttons in step with the
 * version, its takes and the workspace model. The setters store the new data and run refreshTexts,
 * which rewrites the badge, the labels and the accessible names. refreshComparison feeds the
 * counts: it compares the version's document with the working draft and remembers that draft, so a
 * song change that leaves the document alone costs no new comparison. The two buttons lead out of
 * the row, one through the callback given at construction, the other by handing the version's
 * document to the model.
 */
#include "Views/Versions/VersionRow.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Versions/internal/VersionsParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace zoduze {

namespace {

constexpr int versionBadgeSize = 34;
// Above and below a version's row, between the timeline's hairlines.
constexpr int versionRowPadding = 20;
const QString separator = QStringLiteral(" \u00B7 ");

// The number inside a hairline circle.
class NumberBadge final : public QLabel {
public:
    explicit NumberBadge(QWidget* parent)
        : QLabel(parent)
    {
        setFixedSize(versionBadgeSize, versionBadgeSize);
        setAlignment(Qt::AlignCenter);
        setTextFormat(Qt::PlainText);
        setFont(StudioTypography::figure());
        setTextColour(this, StudioPalette::manuscriptMuted());
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The inner scope ends this painter before QLabel draws the number, because a widget
            // allows only one active painter at a time.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(StudioPalette::hairlineStrong(), 1));
            // A one-pixel pen reaches half a pixel to each side of its path. Drawn from 0.5 to
            // 33.5 in the 34-pixel badge, the circle keeps its whole stroke inside the widget.
            painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
        QLabel::paintEvent(event);
    }
};

// The locale's long date without its weekday and with the month abbreviated: "MMM d, yyyy", "d MMM yyyy",
// "d. MMM yyyy" and so on.
QString dateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    // The first branch takes a leading weekday with the punctuation after it, the second a later
    // weekday with the commas and spaces before it. "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy"
    // here and "MMM d, yyyy" after the month is shortened. One or two d are the day of the month
    // and stay.
    static const QRegularExpression weekday(QStringLiteral("^d{3,4}[\\s,.]*|[\\s,]*d{3,4}"));
    static const QRegularExpression fullMonth(QStringLiteral("M{4}"));
    format.remove(weekday);
    format.replace(fullMonth, QStringLiteral("MMM"));
    return format.trimmed();
}

}  // namespace

VersionRow::VersionRow(SongWorkspaceModel& model, SongVersion version, int number, QList<SongTake> takes,
                       std::function<void()> onCompare, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_version(std::move(version))
    , m_number(number)
    , m_takes(std::move(takes))
    , m_onCompare(std::move(onCompare))
    , m_badge(new NumberBadge(this))
    , m_name(makeText({}, StudioTypography::title3(), StudioPalette::manuscriptIvory(), this,
                      QStringLiteral("version-name")))
    , m_date(makeLine({}, StudioTypography::figure(), StudioPalette::manuscriptMuted(), this,
                      QStringLiteral("version-date")))
    , m_note(makeText({}, StudioTypography::body(), StudioPalette::manuscriptMuted(), this,
                      QStringLiteral("version-note")))
    , m_counts(makeText({}, StudioTypography::figure(), StudioPalette::manuscriptMuted(), this,
                        QStringLiteral("version-counts")))
    , m_takeLabels(new VersionsParts::ElidedLabel(StudioTypography::caption(), StudioPalette::manuscriptMuted(), this))
    , m_compare(new QPushButton(QStringLiteral("Compare"), this))
    , m_restore(new QPushButton(QStringLiteral("Use as Working Draft"), this))
{
    // Read from the member, since the parameter was moved from in the initialiser list.
    setObjectName(QStringLiteral("version-row-") + Text::uuidText(m_version.id));
    m_badge->setObjectName(QStringLiteral("version-badge"));
    m_takeLabels->setObjectName(QStringLiteral("version-take-labels"));
    m_compare->setObjectName(QStringLiteral("version-compare"));
    m_restore->setObjectName(QStringLiteral("version-use-as-working-draft"));
    for (QPushButton* button : {m_compare, m_restore}) {
        StudioSecondaryButtonStyle::apply(button);
        button->setAutoDefault(false);
    }

    auto* information = new QVBoxLayout;
    information->setSpacing(StudioSpacing::symbolText);
    information->addWidget(m_name);
    information->addWidget(m_date);
    information->addWidget(m_note);
    information->addWidget(m_counts);
    information->addWidget(m_takeLabels);

    auto* actions = new QVBoxLayout;
    actions->setSpacing(StudioSpacing::row);
    actions->addWidget(m_compare, 0, Qt::AlignRight);
    actions->addWidget(m_restore, 0, Qt::AlignRight);
    actions->addStretch(1);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(StudioInsets::none, versionRowPadding, StudioInsets::none, versionRowPadding);
    row->setSpacing(StudioSpacing::card);
    row->addWidget(m_badge, 0, Qt::AlignTop);
    row->addLayout(information, 1);
    row->addLayout(actions);

    connect(m_compare, &QPushButton::clicked, this, [this] {
        if (m_onCompare) m_onCompare();
    });
    connect(m_restore, &QPushButton::clicked, this, &VersionRow::useAsWorkingDraft);
    // Only a change of the working draft's document moves the counts; the role moves the button.
    refreshTexts();
    bind(&m_model, &SongWorkspaceModel::songChanged, this, [this] {
        refreshComparison();
        refreshEditing();
    });
}

QString VersionRow::badgeText(int number)
{
    return QString::asprintf("%02d", number);
}

QString VersionRow::dateText(const QDateTime& date, const QLocale& locale)
{
    // Date and time both come from this local value, so that they agree: 23:30 UTC reads as 01:30
    // of the next day two hours to the east.
    const QDateTime local = date.toLocalTime();
    // Hours and minutes only, also where the locale's short form counts seconds too.
    static const QRegularExpression seconds(QStringLiteral("[:.]?s{1,2}"));
    // The separator goes with the seconds, so "HH:mm:ss" becomes "HH:mm". A day-half marker behind
    // them stays.
    const QString timeFormat = locale.timeFormat(QLocale::ShortFormat).remove(seconds);
    return locale.toString(local.date(), dateFormat(locale)) + u' ' + locale.toString(local.time(), timeFormat);
}

QStringList VersionRow::takeLabels(const SongVersion& version, const QList<SongTake>& takes)
{
    QStringList labels;
    // Walking the version's ids, not the takes, gives the version's order. An id without a take is
    // skipped, so there can be fewer labels than linked ids.
    for (const QUuid& id : version.selectedTakeIDs) {
        const auto take = std::find_if(takes.begin(), takes.end(), [&](const SongTake& each) { return each.id == id; });
        if (take == takes.end()) continue;
        if (take->intent)
            labels.append(take->label + QStringLiteral(" (") + displayName(*take->intent).toLower() + u')');
        else labels.append(take->label);
    }
    return labels;
}

void VersionRow::setVersion(const SongVersion& version)
{
    if (version == m_version) return;
    // Worked out before the assignment, after which the two documents could no longer be told
    // apart.
    const bool documentChanged = version.document != m_version.document;
    m_version = version;
    if (documentChanged) {
        // refreshComparison looks only at whether the draft moved. Without this reset, a new
        // version document against the same draft would pass as already compared and the old
        // counts would stay.
        m_hasCompared = false;
        refreshComparison();
    }
    refreshTexts();
}

void VersionRow::focusCompare()
{
    m_compare->setFocus(Qt::OtherFocusReason);
}

void VersionRow::setNumber(int number)
{
    if (number == m_number) return;
    m_number = number;
    refreshTexts();
}

void VersionRow::setTakes(const QList<SongTake>& takes)
{
    m_takes = takes;
    refreshTexts();
}

void VersionRow::refreshComparison()
{
    std::optional<ZoduzeSongDocumentV1> draft;
    if (m_model.song()) draft = m_model.song()->document;
    // With no song the draft is nullopt, which is also what m_comparedDraft holds before the first
    // comparison. m_hasCompared tells the two cases apart.
    if (m_hasCompared && draft == m_comparedDraft) return;
    m_hasCompared = true;
    m_comparedDraft = std::move(draft);
    // With no song loaded, or no document from the model for this version, the comparison falls
    // back to a default one.
    const std::optional<ZoduzeSongDocumentV1> before = m_comparedDraft ? m_model.versionDocument(m_version)
                                                                       : std::nullopt;
    m_comparison = before ? SongDocumentLogic::compare(*before, *m_comparedDraft) : SongComparison{};
    refreshCounts();
}

void VersionRow::refreshCounts()
{
    // Reads the stored comparison and never makes a new one, so refreshTexts can call this after
    // any change of the version. The take count covers every linked id, also one whose take is
    // gone and which therefore has no label.
    QStringList counts{QString::number(m_comparison.changed) + QStringLiteral(" changed"),
                       QString::number(m_comparison.added) + QStringLiteral(" added"),
                       QString::number(m_comparison.removed) + QStringLiteral(" removed")};
    if (!m_version.selectedTakeIDs.isEmpty())
        counts.append(countOf(m_version.selectedTakeIDs.size(), QStringLiteral("take"), QStringLiteral("takes")));
    // Each count stays whole; a narrow row breaks the line between them.
    for (QString& count : counts) count.replace(u' ', QChar::Nbsp);
    m_counts->setText(counts.join(QStringLiteral("  ")));
}

void VersionRow::refreshTexts()
{
    m_badge->setText(badgeText(m_number));
    m_badge->setAccessibleName(QStringLiteral("Version ") + QString::number(m_number));
    m_name->setText(m_version.name);
    m_date->setText(dateText(m_version.createdAt));
    m_note->setText(m_version.decisionNote.value_or(QString()));
    m_note->setVisible(m_version.decisionNote.has_value());
    refreshCounts();
    const QStringList labels = takeLabels(m_version, m_takes);
    m_takeLabels->setText(labels.join(separator));
    m_takeLabels->setVisible(!labels.isEmpty());
    m_compare->setAccessibleName(QStringLiteral("Compare ") + m_version.name);
    m_restore->setAccessibleName(QStringLiteral("Use ") + m_version.name + QStringLiteral(" as Working Draft"));
}

void VersionRow::refreshEditing()
{
    m_restore->setEnabled(m_model.canEdit());
}

// Hands the version's document to the model first and asks for the write mode second. If the model
// gives no document, neither happens. The queued call has the model as its context and captures
// only the model's pointer, so it does not depend on this row still being there.
void VersionRow::useAsWorkingDraft()
{
    const std::optional<ZoduzeSongDocumentV1> document = m_model.versionDocument(m_version);
    if (!document) return;
    m_model.updateDocument(*document);
    // The write mode replaces this page, and this row with it: the switch waits until the click has ended.
    QMetaObject::invokeMethod(
        &m_model, [model = &m_model] { model->setMode(WorkspaceMode::write); }, Qt::QueuedConnection);
}

}  // namespace zoduze
