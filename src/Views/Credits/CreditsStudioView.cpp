/*
 * Runs the credits page: a form that adds contributors, a worksheet of their composition and
 * master percentages, and the figures worked out from both. The worksheet's state is two maps from
 * contributor id to typed text; row fields write into them through editPercentage(), and totals
 * and publishing read them back. loadPercentages() and restoreDraft() fill the maps, after which
 * the rows must be synced and refresh() called, in that order. refresh() derives visibility,
 * button states, totals, metrics and the approvals panel from the model, the maps and the form.
 * Unsaved text goes into a draft per song and comes back at the first showing.
 */
#include "Views/Credits/CreditsStudioView.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"
#include "Views/Common/Hairline.h"
#include "Views/Common/StackWhenNarrow.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewOperation.h"
#include "Views/Common/internal/ModePage.h"
#include "Views/Credits/internal/CreditsParts.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QShowEvent>
#include <QVBoxLayout>

#include <unicode/uchar.h>
#include <utility>

namespace zoduze {

using internal::emptyToNil;
using internal::makeField;
using internal::makePageButton;
using internal::panelTitleFont;

namespace {

constexpr int creditsColumnMaximumWidth = 1180;
constexpr int contributorFormWidth = 310;
// Counted in characters kept by filterPercentage(), the point included: "100.000" and "33.3333"
// just fit.
constexpr int maximumPercentageLength = 7;
// The page's own sizes: a metric's least height, the empty worksheet's height and symbol, a
// percentage field's and a total's width, and the padding above and below a worksheet row.
constexpr int metricMinimumHeight = 82;
constexpr int emptyWorksheetHeight = 260;
constexpr int percentageFieldWidth = 74;
constexpr int totalWidth = 105;
constexpr int worksheetRowPadding = 9;

// The rights disclaimer on a faint moss wash inside a moss outline.
class DisclaimerPlate final : public QWidget {
public:
    explicit DisclaimerPlate(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("credits-disclaimer"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(StudioInsets::card, StudioInsets::card, StudioInsets::card, StudioInsets::card);
        layout->setSpacing(StudioSpacing::row);
        layout->addWidget(
            makeSymbol(QStringLiteral("info.circle"), StudioSymbolSize::regular, StudioPalette::signalMoss(), this), 0,
            Qt::AlignTop);
        layout->addWidget(makeText(SongWorkspaceModel::rightsDisclaimer(), StudioTypography::caption(),
                                   StudioPalette::signalMoss(), this, QStringLiteral("credits-disclaimer-text")),
                          1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A one-pixel pen is centred on its path, so the path is moved in by half a pixel; on the
        // widget's edge, half of the line would be cut off.
        const QPainterPath outline = StudioShapes::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                                                                         StudioRadius::control);
        painter.fillPath(outline, StudioPalette::withAlpha(StudioPalette::signalMoss(), 0.07));
        painter.setPen(QPen(StudioPalette::withAlpha(StudioPalette::signalMoss(), 0.25), 1));
        painter.drawPath(outline);
    }
};

}  // namespace

namespace internal {

QFont panelTitleFont()
{
    return StudioTypography::title2();
}

// The placeholder doubles as the accessible name. A caller that later empties the placeholder, as
// the contributor form does, keeps the name; the worksheet rows replace it by a fuller one.
QLineEdit* makeField(const QString& placeholder, const QString& objectName, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    StudioFocusRing::attach(field, StudioRadius::chip);
    return field;
}

// Gives the text without its outer spaces, or none when nothing is left: "  Writer " becomes
// "Writer" and "   " becomes none, so an optional detail is never stored as blank text.
std::optional<QString> emptyToNil(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// A contributor's row of the worksheet: the name and details, then the composition and master percentages,
// over a hairline.
class CreditsContributorRow final : public QWidget {
public:
    using Edited = std::function<void(QLineEdit* field, CreditsStudioView::PercentageMap& values, const QUuid& id)>;

    // Builds both percentage fields in one loop and then fills them through setContributor(). The
    // row keeps pointers to the two maps and the contributor's id in its connections, so the maps
    // must stay in place for as long as the row can be edited.
    CreditsContributorRow(const Contributor& contributor, CreditsStudioView::PercentageMap& compositionValues,
                          CreditsStudioView::PercentageMap& masterValues, const Edited& edited, QWidget* parent)
        : QWidget(parent)
        , m_name(makeText(QString(), StudioTypography::headline(), StudioPalette::manuscriptIvory(), this))
        , m_details(makeText(QString(), StudioTypography::caption(), StudioPalette::manuscriptMuted(), this))
    {
        setObjectName(QStringLiteral("credits-row-") + Text::uuidText(contributor.id));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
        column->setSpacing(StudioSpacing::none);
        auto* layout = new QHBoxLayout;
        layout->setContentsMargins(StudioInsets::none, worksheetRowPadding, StudioInsets::none, worksheetRowPadding);
        layout->setSpacing(StudioSpacing::card);
        auto* names = new QVBoxLayout;
        names->setSpacing(StudioSpacing::stack);
        names->addWidget(m_name);
        names->addWidget(m_details);
        layout->addLayout(names, 1);
        // The tuples hold the addresses of the members, so that `*field` below sets
        // `m_composition` and then `m_master`.
        for (auto [title, values, field] :
             {std::tuple{QStringLiteral("Composition"), &compositionValues, &m_composition},
              std::tuple{QStringLiteral("Master"), &masterValues, &m_master}}) {
            auto* fieldRow = new QWidget(this);
            fieldRow->setAccessibleName(title);
            auto* fieldLayout = new QHBoxLayout(fieldRow);
            fieldLayout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none,
                                            StudioInsets::none);
            fieldLayout->setSpacing(StudioSpacing::caption);
            *field = makeField(
                title, QStringLiteral("credits-") + title.toLower() + QLatin1Char('-') + Text::uuidText(contributor.id),
                fieldRow);
            (*field)->setAlignment(Qt::AlignRight);
            (*field)->setFixedWidth(percentageFieldWidth);
            QLineEdit* const edit = *field;
            const QUuid id = contributor.id;
            // textEdited comes from the user's input only. setText() does not send it, so filling
            // the field from the map, or correcting it in editPercentage(), does not call back
            // into the edit.
            connect(edit, &QLineEdit::textEdited, this, [edit, map = values, id, edited] { edited(edit, *map, id); });
            fieldLayout->addWidget(edit);
            fieldLayout->addWidget(
                makeText(QStringLiteral("%"), StudioTypography::body(), StudioPalette::manuscriptMuted(), fieldRow));
            layout->addWidget(fieldRow);
        }
        column->addLayout(layout);
        column->addWidget(makeHairline(this));
        // Last in the constructor, because it dereferences both fields made by the loop.
        setContributor(contributor, compositionValues, masterValues);
    }

    // Updates a row in place. The object names and the edit connections still carry the id the row
    // was made with, so it may only be given a contributor with that same id.
    void setContributor(const Contributor& contributor, const CreditsStudioView::PercentageMap& compositionValues,
                        const CreditsStudioView::PercentageMap& masterValues)
    {
        m_name->setText(contributor.displayName);
        // Absent details leave no stray separator: with only a role the line is the role alone,
        // and with neither it is empty.
        QStringList details;
        if (contributor.role) details.append(*contributor.role);
        if (contributor.society) details.append(*contributor.society);
        m_details->setText(details.join(QStringLiteral(" \u00B7 ")));
        for (auto [title, values, field] :
             {std::tuple{QStringLiteral("Composition"), &compositionValues, m_composition},
              std::tuple{QStringLiteral("Master"), &masterValues, m_master}}) {
            // Read out of its row, the field says whose share of which rights it holds.
            field->setAccessibleName(contributor.displayName + QStringLiteral(", ") + title);
            // A field that already shows its value keeps its caret.
            const QString value = values->value(contributor.id, QStringLiteral("0"));
            if (field->text() != value) field->setText(value);
        }
    }

private:
    QLabel* m_name;
    QLabel* m_details;
    QLineEdit* m_composition = nullptr;
    QLineEdit* m_master = nullptr;
};

}  // namespace internal

// Keeps points and characters that Unicode gives a numeric type, and drops the rest: "12a.5%"
// becomes "12.5". It goes by whole code points, so a character stored as two UTF-16 units is
// neither split nor counted twice. It does not check the form: "1.2.3" passes unchanged, and so do
// digits of other scripts; parsePercentage() turns those down.
QString CreditsStudioView::filterPercentage(const QString& typed)
{
    QString kept;
    int characters = 0;
    for (const char32_t character : typed.toUcs4()) {
        // Stops once seven characters are kept, so "123.45678" is cut to "123.456". Dropped
        // characters do not use up the limit.
        if (characters == maximumPercentageLength) break;
        if (character == U'.' || u_getIntPropertyValue(UChar32(character), UCHAR_NUMERIC_TYPE) != U_NT_NONE) {
            kept += QString::fromUcs4(&character, 1);
            ++characters;
        }
    }
    return kept;
}

// Splits the text at its point, checks both parts and puts them together in a form the number
// reader accepts: "007.50" gives "7" and "50" and is read as 7.50. A sign or a second point gives
// none. There is no upper bound: "250" is read as 250, and only the check of the totals keeps it
// from being published.
std::optional<Decimal> CreditsStudioView::parsePercentage(const QString& text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0 && text.indexOf(QLatin1Char('.'), dot + 1) >= 0) return std::nullopt;
    QString integer = dot >= 0 ? text.left(dot) : text;
    const QString fraction = dot >= 0 ? text.mid(dot + 1) : QString();
    // An empty part passes, as all_of is true for no characters; that lets "5." and ".5" through
    // to the steps below.
    const auto asciiDigits = [](const QString& part) {
        return std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    // Turns down the empty text and a lone ".", which would otherwise end up as 0.
    if (integer.isEmpty() && fraction.isEmpty()) return std::nullopt;
    if (!asciiDigits(integer) || !asciiDigits(fraction)) return std::nullopt;
    // The number reader takes no leading zeros and no bare point: 050 reads as 50, .5 as 0.5, 5. as 5.
    while (integer.size() > 1 && integer.front() == u'0') integer.remove(0, 1);
    // Only a text starting with the point gets here with an empty whole part: ".5" becomes "0" and
    // "5", read as 0.5.
    if (integer.isEmpty()) integer = QStringLiteral("0");
    return Decimal::parse(fraction.isEmpty() ? integer : integer + QLatin1Char('.') + fraction);
}

// Adds up one kind of rights over the whole map. A text that does not parse counts as zero, so a
// field left empty in the middle of typing lowers the sum and does not stop the calculation.
Decimal CreditsStudioView::total(const PercentageMap& values)
{
    Decimal sum;
    for (const QString& text : values) sum += parsePercentage(text).value_or(Decimal());
    return sum;
}

// Builds the blocks first and connects the model afterwards, because refresh() dereferences
// widgets that the make functions store in members. The percentages, the offered name and the
// draft wait for showEvent().
CreditsStudioView::CreditsStudioView(SongWorkspaceModel& model, QWidget* parent)
    : QScrollArea(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("credits-studio"));
    const auto [page, column] = internal::makeModePage(*this, QStringLiteral("credits-page"), creditsColumnMaximumWidth,
                                                       false);

    m_blocks = new QVBoxLayout(column);
    m_blocks->setContentsMargins(StudioInsets::page, StudioInsets::page, StudioInsets::page, StudioInsets::page);
    m_blocks->setSpacing(StudioSpacing::page);
    m_blocks->addWidget(makeHeader(column));
    m_blocks->addWidget(new DisclaimerPlate(column));
    m_blocks->addWidget(makeProgress(column));
    auto* work = new QHBoxLayout;
    work->setSpacing(StudioSpacing::section);
    work->addWidget(makeContributorForm(column), 0, Qt::AlignTop);
    work->addWidget(makeSplitsPanel(column), 1, Qt::AlignTop);
    m_blocks->addLayout(work);
    // Between both rails the column is too narrow for the form and the worksheet's name and two percentage
    // columns side by side: the worksheet then follows under the form.
    constexpr int narrowestWorksheet = 380;
    stackWhenNarrow(*work, *this, 2 * StudioInsets::page + contributorFormWidth + work->spacing() + narrowestWorksheet);
    // Must stay the last item: refreshApprovals() inserts its panel one place before the end of
    // this layout.
    m_blocks->addStretch(1);
    setWidget(page);

    // The percentages are the page's own from its first showing on, loaded again on each change before the rows
    // show them; before it, only the rows follow. The page around the rows follows them.
    bindList(&m_model, {&SongWorkspaceModel::contributorsChanged, &SongWorkspaceModel::splitProposalsChanged}, this,
             m_rows, [this] {
                 if (m_shown) loadPercentages();
                 return m_model.contributors();
             });
    bind(&m_model, {&SongWorkspaceModel::contributorsChanged, &SongWorkspaceModel::splitProposalsChanged}, this,
         [this] {
             if (m_shown) refresh();
         });
    bind(&m_model, {&SongWorkspaceModel::membersChanged, &SongWorkspaceModel::songChanged}, this,
         [this] { refresh(); });
    // The writer named after the song was opened: what the form offered for them, untouched, follows.
    connect(&m_model, &SongWorkspaceModel::localWriterChanged, this, [this] {
        // A name the writer has changed makes the form theirs, and nothing in it is touched. The
        // role is compared separately, before the offer is replaced: with an untouched name and an
        // edited role, only the name follows.
        if (!m_offeredName || m_name->text() != *m_offeredName) return;
        const bool roleUntouched = m_role->text() == m_offeredRole;
        m_name->setText(m_model.localCreditName());
        if (roleUntouched) m_role->setText(m_model.localCreditRole());
        // The new offer is recorded so that the next change of the local writer is compared with
        // what the form shows now.
        m_offeredName = m_model.localCreditName();
        m_offeredRole = m_model.localCreditRole();
    });
    bind(&m_model, &SongWorkspaceModel::isLoadingChanged, this, [this] {
        // While the song loads, the first test returns and the flag stays set. Once it has loaded,
        // the exchange reads and clears the flag in one step, so later loads do not restore the
        // draft again.
        if (m_model.isLoading() || !std::exchange(m_draftWaitsForLoad, false)) return;
        restoreDraft();
        refreshRows();
        refresh();
    });
}

CreditsStudioView::~CreditsStudioView() = default;

// Does its work once, at the first showing. The draft comes after the loaded percentages and the
// offered name because it overwrites both; syncing the rows and refreshing come last because they
// display the result.
void CreditsStudioView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored, and do not count as a first showing.
    if (m_shown || event->spontaneous()) return;
    m_shown = true;
    loadPercentages();
    prefillLocalContributor();
    // The draft's shares are matched with the song's contributors, which a song still loading has not listed yet.
    if (m_model.isLoading()) {
        // The handler of isLoadingChanged restores the draft later. The rows and totals below show
        // the loaded percentages in the meantime.
        m_draftWaitsForLoad = true;
    } else {
        restoreDraft();
    }
    refreshRows();
    refresh();
}

QWidget* CreditsStudioView::makeHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* lines = new QVBoxLayout(header);
    lines->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    lines->setSpacing(StudioSpacing::symbolText);
    lines->addWidget(makeText(QStringLiteral("Credits & splits"), StudioTypography::largeTitle(),
                              StudioPalette::manuscriptIvory(), header, QStringLiteral("credits-title")));
    lines->addWidget(
        makeText(QStringLiteral("Record the room while the details are fresh, then freeze a proposal for approval."),
                 StudioTypography::body(), StudioPalette::manuscriptMuted(), header));
    return header;
}

QWidget* CreditsStudioView::makeProgress(QWidget* parent)
{
    m_progress = new QWidget(parent);
    m_progress->setObjectName(QStringLiteral("credits-progress"));
    auto* row = new QHBoxLayout(m_progress);
    row->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    row->setSpacing(StudioSpacing::field);
    // The labels are passed by reference to pointer, so each call sets the two members that
    // refreshMetrics() later fills. The panels share the width equally, each having stretch 1.
    const auto metric = [&](const QString& id, const QString& title, QLabel*& value, QLabel*& detail) {
        auto* panel = new StudioPanel(StudioInsets::card, m_progress);
        panel->setObjectName(QStringLiteral("credits-metric-") + id);
        panel->setMinimumHeight(metricMinimumHeight);
        QVBoxLayout* lines = panel->contentLayout();
        lines->setSpacing(StudioSpacing::caption);
        lines->addWidget(makeEyebrow(title, panel));
        value = makeText(QString(), StudioTypography::title3(), StudioPalette::manuscriptIvory(), panel,
                         QStringLiteral("credits-metric-") + id + QStringLiteral("-value"));
        lines->addWidget(value);
        detail = makeText(QString(), StudioTypography::caption(), StudioPalette::manuscriptMuted(), panel,
                          QStringLiteral("credits-metric-") + id + QStringLiteral("-detail"));
        lines->addWidget(detail);
        lines->addStretch(1);
        row->addWidget(panel, 1);
    };
    metric(QStringLiteral("room"), QStringLiteral("IN THE ROOM"), m_roomValue, m_roomDetail);
    metric(QStringLiteral("proposal"), QStringLiteral("PROPOSAL"), m_proposalValue, m_proposalDetail);
    metric(QStringLiteral("responses"), QStringLiteral("RESPONSES"), m_responsesValue, m_responsesDetail);
    return m_progress;
}

// Lays out the form and connects it. The titled fields are added in the order of the calls to
// `labelled`, which is therefore also the order on screen.
QWidget* CreditsStudioView::makeContributorForm(QWidget* parent)
{
    auto* panel = new StudioPanel(StudioInsets::sheet, parent);
    panel->setObjectName(QStringLiteral("credits-contributor-form"));
    panel->setFixedWidth(contributorFormWidth);
    QVBoxLayout* lines = panel->contentLayout();
    lines->setSpacing(StudioSpacing::group);
    lines->addWidget(
        makeText(QStringLiteral("Add a contributor"), panelTitleFont(), StudioPalette::manuscriptIvory(), panel));
    // Each field is titled above itself as well: a placeholder is gone as soon as something is typed.
    const auto labelled = [&](const QString& title, const QString& objectName) {
        QLineEdit* field = makeField(title, objectName, panel);
        // Cleared only after makeField() has used the title as the accessible name.
        field->setPlaceholderText(QString());
        auto* group = new QVBoxLayout;
        group->setSpacing(StudioSpacing::caption);
        QLabel* label = makeText(title, StudioTypography::caption(), StudioPalette::manuscriptMuted(), panel,
                                 objectName + QStringLiteral("-label"));
        label->setBuddy(field);
        group->addWidget(label);
        group->addWidget(field);
        lines->addLayout(group);
        return field;
    };
    m_name = labelled(QStringLiteral("Name"), QStringLiteral("credits-name"));
    m_email = labelled(QStringLiteral("Email (optional)"), QStringLiteral("credits-email"));
    m_role = labelled(QStringLiteral("Role"), QStringLiteral("credits-role"));
    // setText() leaves the field unmodified, so this preset does not count as typed text when
    // keepTypedText() looks for some.
    m_role->setText(QStringLiteral("Writer / composer"));
    m_society = labelled(QStringLiteral("Society / PRO"), QStringLiteral("credits-society"));
    m_ipi = labelled(QStringLiteral("IPI / CAE"), QStringLiteral("credits-ipi"));
    m_add = makePageButton(QStringLiteral("Add Contributor"), QStringLiteral("credits-add"), true, panel);
    // Return on the focused button, or in any field of the form, adds the contributor.
    m_add->setAutoDefault(true);
    connect(m_add, &QPushButton::clicked, this, &CreditsStudioView::addContributor);
    for (QLineEdit* field : {m_name, m_email, m_role, m_society, m_ipi}) {
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (m_add->isEnabled()) m_add->click();
        });
    }
    // textChanged also reports changes made by code, so the add button follows when the name is
    // offered, restored from a draft or cleared after adding.
    connect(m_name, &QLineEdit::textChanged, this, &CreditsStudioView::refresh);
    lines->addWidget(m_add, 0, Qt::AlignLeft);
    return panel;
}

// Holds the empty state and the rows in the same layout; refresh() shows one and hides the other,
// together with the totals, the publish button and the caption.
QWidget* CreditsStudioView::makeSplitsPanel(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("credits-splits"));
    auto* lines = new QVBoxLayout(panel);
    lines->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    lines->setSpacing(StudioSpacing::group);
    auto* heading = new QHBoxLayout;
    heading->addWidget(
        makeText(QStringLiteral("Working split worksheet"), panelTitleFont(), StudioPalette::manuscriptIvory(), panel),
        1);
    heading->addWidget(makeEyebrow(QStringLiteral("COMPOSITION  /  MASTER"), panel), 0, Qt::AlignBottom);
    lines->addLayout(heading);
    lines->addWidget(makeHairline(panel));

    m_empty = new QWidget(panel);
    m_empty->setObjectName(QStringLiteral("credits-empty"));
    m_empty->setMinimumHeight(emptyWorksheetHeight);
    auto* empty = new QVBoxLayout(m_empty);
    empty->setSpacing(StudioSpacing::row);
    empty->addStretch(1);
    empty->addWidget(
        makeSymbol(QStringLiteral("person.2"), StudioSymbolSize::emptyState, StudioPalette::manuscriptMuted(), m_empty),
        0, Qt::AlignHCenter);
    auto* emptyTitle = makeText(QStringLiteral("No contributors"), StudioTypography::title3(),
                                StudioPalette::manuscriptIvory(), m_empty);
    emptyTitle->setAlignment(Qt::AlignHCenter);
    empty->addWidget(emptyTitle);
    auto* emptyText = makeText(QStringLiteral("Add everyone before requesting approvals."), StudioTypography::body(),
                               StudioPalette::manuscriptMuted(), m_empty);
    emptyText->setAlignment(Qt::AlignHCenter);
    empty->addWidget(emptyText);
    empty->addStretch(1);
    lines->addWidget(m_empty);

    m_rowsHost = new QWidget(panel);
    auto* rows = new QVBoxLayout(m_rowsHost);
    rows->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    rows->setSpacing(StudioSpacing::none);
    lines->addWidget(m_rowsHost);
    // Rows are matched by contributor id: one function gives the key, one makes a row and one
    // updates a row that exists. Both of the latter read the percentage maps, so the maps must be
    // filled before the list is synced.
    m_rows.place(rows, 0,
                 KeyedList<Contributor, internal::CreditsContributorRow, QUuid>::Rows{
                     [](const Contributor& contributor) { return contributor.id; },
                     [this](const Contributor& contributor) {
                         return new internal::CreditsContributorRow(
                             contributor, m_compositionValues, m_masterValues,
                             [this](QLineEdit* field, PercentageMap& values, const QUuid& id) {
                                 editPercentage(field, values, id);
                             },
                             m_rowsHost);
                     },
                     [this](internal::CreditsContributorRow& row, const Contributor& contributor) {
                         row.setContributor(contributor, m_compositionValues, m_masterValues);
                     }});

    m_totalsRow = new QWidget(panel);
    auto* totals = new QHBoxLayout(m_totalsRow);
    totals->setContentsMargins(StudioInsets::none, StudioInsets::row, StudioInsets::none, StudioInsets::row);
    totals->setSpacing(StudioSpacing::card);
    totals->addWidget(
        makeText(QStringLiteral("Totals"), StudioTypography::headline(), StudioPalette::manuscriptIvory(), m_totalsRow),
        1);
    // Fills the two label members through their addresses; the second element completes the object
    // name, as in "credits-total-master". The labels stay empty and red until refreshTotals() sets
    // text and colour.
    for (auto [label, name] : {std::pair{&m_compositionTotal, "composition"}, std::pair{&m_masterTotal, "master"}}) {
        const QFont font = StudioTypography::figure(QFont::DemiBold);
        *label = makeText(QString(), font, StudioPalette::signalRed(), m_totalsRow,
                          QStringLiteral("credits-total-") + QLatin1String(name));
        (*label)->setWordWrap(false);
        (*label)->setFixedWidth(totalWidth);
        (*label)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        totals->addWidget(*label);
    }
    lines->addWidget(m_totalsRow);
    m_publish = makePageButton(QStringLiteral("Request Approvals"), QStringLiteral("credits-publish"), true, panel);
    connect(m_publish, &QPushButton::clicked, this, &CreditsStudioView::publishProposal);
    lines->addWidget(m_publish, 0, Qt::AlignLeft);
    m_caption = makeText(QStringLiteral("Changing any value supersedes the active proposal and resets its approvals."),
                         StudioTypography::caption(), StudioPalette::manuscriptMuted(), panel);
    lines->addWidget(m_caption);
    return panel;
}

// Called where the maps were filled without a change signal from the model, at the first showing
// and after a draft was restored late.
void CreditsStudioView::refreshRows()
{
    m_rows.sync(m_model.contributors());
}

// Filters what was typed, stores it and corrects the field if something was dropped. With "12a5"
// and the caret behind the "a", the kept text is "125"; the part before the caret, "12a", filters
// to "12", so the caret goes to 2.
void CreditsStudioView::editPercentage(QLineEdit* field, PercentageMap& values, const QUuid& id)
{
    const QString typed = field->text();
    const int caret = field->cursorPosition();
    const QString kept = filterPercentage(typed);
    // The caret stays after the characters kept before it.
    const int keptBeforeCaret = int(std::min(filterPercentage(typed.left(caret)).size(), kept.size()));
    // The map takes the filtered text even when it is not yet a number, such as "." or nothing, so
    // the field and the map agree at each keystroke.
    values.insert(id, kept);
    // Marks the worksheet as having unsaved shares, which keepTypedText() then writes to the
    // draft.
    m_sharesTyped = true;
    // Only a changed text is set again, since setText() moves the caret to the end and clears the
    // undo history.
    if (kept != typed) {
        field->setText(kept);
        field->setCursorPosition(keptBeforeCaret);
    }
    refresh();
}

// Can be called at any time once the widgets exist. It changes neither the maps nor the form, so
// repeated calls with the same state give the same page.
void CreditsStudioView::refresh()
{
    const bool hasContributors = !m_model.contributors().isEmpty();
    const std::optional<SplitProposal> active = activeProposal();
    m_empty->setVisible(hasContributors ? false : true);
    m_rowsHost->setVisible(hasContributors);
    m_totalsRow->setVisible(hasContributors);
    m_publish->setVisible(hasContributors);
    m_caption->setVisible(hasContributors);
    // Spaces alone are not a name: addContributor() trims the text and does not check it again, so
    // this state is what keeps a nameless contributor out.
    m_add->setEnabled(!m_name->text().trimmed().isEmpty() && m_model.canEdit());
    m_publish->setText(active ? QStringLiteral("Publish Revised Proposal") : QStringLiteral("Request Approvals"));
    // makePageButton() set the accessible name from the first title, and it does not follow
    // setText() by itself.
    m_publish->setAccessibleName(m_publish->text());
    refreshTotals();
    refreshMetrics();
    refreshApprovals();
}

// Publishing needs both sums to be 100 and a song that can be edited. Shares of 50 and 50 for
// composition turn that total moss, but 60 and 30 for the master give 90, which stays red and
// disables the button.
void CreditsStudioView::refreshTotals()
{
    bool complete = true;
    for (auto [label, values] :
         {std::pair{m_compositionTotal, &m_compositionValues}, std::pair{m_masterTotal, &m_masterValues}}) {
        const Decimal sum = total(*values);
        const bool whole = sum == Decimal(100);
        // The result is collected instead of leaving the loop at the first wrong sum, so both
        // labels are updated.
        complete = complete && whole;
        label->setText(sum.toString() + QLatin1Char('%'));
        setTextColour(label, whole ? StudioPalette::signalMoss() : StudioPalette::signalRed());
    }
    m_publish->setEnabled(complete && m_model.canEdit());
}

// Responses count declines as well as approvals, and are zero without an active proposal. The
// panel's accessible name repeats the contributor and response counts as one sentence.
void CreditsStudioView::refreshMetrics()
{
    const int contributors = int(m_model.contributors().size());
    const std::optional<SplitProposal> active = activeProposal();
    const int responses = active ? int(active->approvals.size()) : 0;
    m_roomValue->setText(QString::number(contributors));
    m_roomDetail->setText(countedWord(contributors, QStringLiteral("contributor"), QStringLiteral("contributors")));
    m_proposalValue->setText(active ? QStringLiteral("ACTIVE") : QStringLiteral("DRAFT"));
    m_proposalDetail->setText(active ? QStringLiteral("hash preserved locally")
                                     : QStringLiteral("set the split before approval"));
    m_responsesValue->setText(QString::number(responses));
    QStringList awaiting;
    for (const Contributor& contributor : outstandingLinkedContributors()) awaiting.append(contributor.displayName);
    m_responsesDetail->setText(awaiting.isEmpty() ? QStringLiteral("no linked replies outstanding")
                                                  : QStringLiteral("awaiting ") + awaiting.join(QStringLiteral(", ")));
    m_progress->setAccessibleName(
        QStringLiteral("Credits progress: ")
        + countOf(contributors, QStringLiteral("contributor"), QStringLiteral("contributors")) + QStringLiteral(", ")
        + countOf(responses, QStringLiteral("approval response"), QStringLiteral("approval responses")));
}

// Works in two ways. Without an active proposal it only adds "0" for contributors missing from a
// map, so typed shares survive a change of the contributors. With one, both maps are made again
// from its entries, and shares typed since are replaced.
void CreditsStudioView::loadPercentages()
{
    const std::optional<SplitProposal> active = activeProposal();
    if (!active) {
        for (const Contributor& contributor : m_model.contributors()) {
            if (!m_compositionValues.contains(contributor.id))
                m_compositionValues.insert(contributor.id, QStringLiteral("0"));
            if (!m_masterValues.contains(contributor.id)) m_masterValues.insert(contributor.id, QStringLiteral("0"));
        }
        return;
    }
    // A contributor the proposal has no entry for, such as one added after it was published, gets
    // the text of a zero.
    const auto share = [&](const QUuid& id, RightsType type) {
        for (const SplitEntry& entry : active->entries)
            if (entry.contributorID == id && entry.rightsType == type) return entry.percentage.toString();
        return Decimal().toString();
    };
    // Emptied first, so that contributors no longer in the song leave nothing behind for total()
    // to add.
    m_compositionValues.clear();
    m_masterValues.clear();
    // The maps now equal the proposal, so there is nothing typed left for a draft.
    m_sharesTyped = false;
    for (const Contributor& contributor : m_model.contributors()) {
        m_compositionValues.insert(contributor.id, share(contributor.id, RightsType::composition));
        m_masterValues.insert(contributor.id, share(contributor.id, RightsType::master));
    }
}

// Offers the local writer's name and role, unless the name field has text or a contributor is
// already linked to the local profile. In those cases no offer is recorded, and a later change of
// the local writer leaves the form alone.
void CreditsStudioView::prefillLocalContributor()
{
    if (!m_name->text().isEmpty()) return;
    for (const Contributor& contributor : m_model.contributors())
        if (contributor.linkedUserID == m_model.localProfileID()) return;
    // Set by code, the offered texts count as unmodified and do not go into a draft unless the
    // writer edits them.
    m_name->setText(m_model.localCreditName());
    m_role->setText(m_model.localCreditRole());
    m_offeredName = m_model.localCreditName();
    m_offeredRole = m_model.localCreditRole();
}

// Finds the user a new contributor stands for, trying the local writer, the signed-in session and
// the members in turn; the first match wins. E-mails are compared in lower case and without outer
// spaces. Finding none is normal: the contributor is then saved without a linked user.
std::optional<QUuid> CreditsStudioView::linkedUserID(const QString& email) const
{
    const QString normalised = email.trimmed().toLower();
    // Without an e-mail only the name can tell, and it must equal the local credit name exactly,
    // letter case included.
    if (normalised.isEmpty() && m_name->text().trimmed() == m_model.localCreditName()) return m_model.localProfileID();
    // An empty e-mail names nobody: the local session has none, and every co-writer added without one would
    // otherwise be linked to the writer.
    if (normalised.isEmpty()) return std::nullopt;
    // Tried before the members, so the writer's own account is found even when the member list
    // does not hold it.
    if (m_model.session() && normalised == m_model.session()->email.toLower()) return m_model.session()->userID;
    for (const StudioMember& member : m_model.members())
        if (member.email.toLower() == normalised) return member.userID;
    return std::nullopt;
}

// Collects the form into a contributor with a new id and hands it to the model. Optional fields
// with nothing but spaces are stored as none. If saving fails, the callback does not run and the
// form keeps its text.
void CreditsStudioView::addContributor()
{
    Contributor contributor{
        .id = QUuid::createUuid(),
        .songID = m_model.songID(),
        .linkedUserID = linkedUserID(m_email->text()),
        .displayName = m_name->text().trimmed(),
        .email = emptyToNil(m_email->text()),
        .role = emptyToNil(m_role->text()),
        .proName = std::nullopt,
        .ipiCAE = emptyToNil(m_ipi->text()),
        .society = emptyToNil(m_society->text()),
    };
    // Copied before the contributor is moved into the call; the callback needs the id to find the
    // new row's field.
    const QUuid added = contributor.id;
    runViewOperation(this, m_model.saveContributor(std::move(contributor)), [this, added] {
        // The role is left as it is, ready for the next contributor. Clearing the name disables
        // the add button through refresh().
        for (QLineEdit* field : {m_name, m_email, m_ipi, m_society}) field->clear();
        // What stays in the form now is the form's, not the writer's unsaved work.
        for (const auto& [key, field] : formFields()) field->setModified(false);
        // The new contributor's first share takes what is typed next.
        if (auto* share = findChild<QLineEdit*>(QStringLiteral("credits-composition-") + Text::uuidText(added)))
            share->setFocus(Qt::OtherFocusReason);
    });
}

// The song's id is part of the key, so each song has a draft of its own. Keeping, reading and
// dropping must all use this key, or a draft would not be found again.
QString CreditsStudioView::draftKey(const QUuid& songID)
{
    return QStringLiteral("com.zoduze.studio.credits-draft-v1.") + Text::uuidText(songID);
}

// The names are also the member names in a saved draft. If one is renamed, text saved under the
// old name is skipped by restoreDraft().
QList<std::pair<QString, QLineEdit*>> CreditsStudioView::formFields() const
{
    return {{QStringLiteral("name"), m_name},
            {QStringLiteral("email"), m_email},
            {QStringLiteral("role"), m_role},
            {QStringLiteral("society"), m_society},
            {QStringLiteral("ipi"), m_ipi}};
}

namespace {

// keepTypedText() writes and restoreDraft() reads these names; a change here leaves that part of
// an earlier draft unread.
const QString compositionDraftKey = QStringLiteral("composition");
const QString masterDraftKey = QStringLiteral("master");
const QString formDraftKey = QStringLiteral("form");

}  // namespace

// Writes what is unsaved into the song's draft: the form fields the writer modified, and both
// share maps if a percentage was edited.
void CreditsStudioView::keepTypedText()
{
    // Adding the contributor or publishing the split is the writer's decision: nothing is added or published
    // for them, the text waits in a draft instead.
    Json::Object form;
    // Only modified fields are kept, which leaves out the preset role and the offered name.
    for (const auto& [key, field] : formFields())
        if (field->isModified()) form.set(key, field->text());
    // With nothing typed, no draft is written, so opening and leaving the page creates none.
    if (form.empty() && !m_sharesTyped) return;
    Json::Object draft;
    draft.set(formDraftKey, form);
    // One edited field is enough to save both maps in full, including the shares that were not
    // touched.
    if (m_sharesTyped) {
        for (auto [key, values] :
             {std::pair{compositionDraftKey, &m_compositionValues}, std::pair{masterDraftKey, &m_masterValues}}) {
            // One member per contributor, each key known to be new: no member is looked up as the draft is made.
            std::vector<Json::Object::Member> shares;
            // The size is known, so the list is allocated once; it is then moved into the object,
            // not copied.
            shares.reserve(size_t(values->size()));
            for (auto it = values->cbegin(); it != values->cend(); ++it)
                shares.emplace_back(Text::uuidText(it.key()), *it);
            draft.set(key, Json::Object(std::move(shares)));
        }
    }
    TypedText::keepDraft(draftKey(m_model.songID()), draft);
}

// Takes the draft out of storage and puts it over what the page shows. It changes the fields and
// the maps but does not sync the rows or the totals, so both callers do that afterwards.
void CreditsStudioView::restoreDraft()
{
    QString refusal;
    const std::optional<Json::Value> draft = TypedText::readDraft(draftKey(m_model.songID()), &refusal);
    // A draft that could not be read is reported to the writer; without a value the page then goes
    // on as loaded.
    if (!refusal.isEmpty()) m_model.setErrorMessage(refusal);
    if (!draft) return;
    // Dropped before it is applied. The restored text is marked as unsaved again, so
    // keepTypedText() writes a new draft unless the writer has finished with it.
    TypedText::dropDraft(draftKey(m_model.songID()));
    if (const Json::Value* form = draft->find(formDraftKey); form && form->isObject()) {
        for (const auto& [key, field] : formFields()) {
            const Json::Value* text = form->find(key);
            // A field the draft does not have, or whose value is not text, keeps what the page put
            // there.
            if (!text || !text->isString()) continue;
            // Must come before the field is marked modified, because setText() resets that mark.
            field->setText(text->asString());
            // Still the writer's unsaved text: the next ending keeps it again.
            field->setModified(true);
        }
    }
    // Only the song's contributors have a share: one the draft names that the song no longer has (removed on
    // another machine meanwhile, or a draft edited by hand) would count in the totals with no row to show it.
    QSet<QUuid> contributors;
    for (const Contributor& contributor : m_model.contributors()) contributors.insert(contributor.id);
    for (auto [key, values] :
         {std::pair{compositionDraftKey, &m_compositionValues}, std::pair{masterDraftKey, &m_masterValues}}) {
        const Json::Value* shares = draft->find(key);
        if (!shares || !shares->isObject()) continue;
        // Shares are laid over the loaded ones one at a time: a contributor the draft does not
        // mention keeps the loaded value.
        for (const auto& [id, text] : shares->asObject()) {
            const std::optional<QUuid> contributorID = Text::parseUuid(id);
            // An id that does not parse, a value that is not text or an unknown contributor skips
            // that share alone; the others are still restored.
            if (!contributorID || !text.isString() || !contributors.contains(*contributorID)) continue;
            // Filtered like typed input, so a stored "12%" enters the map as "12" and the length
            // limit holds here too.
            values->insert(*contributorID, filterPercentage(text.asString()));
            // Set only when a share was really taken over, so a draft with form text alone does
            // not mark the worksheet as edited.
            m_sharesTyped = true;
        }
    }
}

}  // namespace zoduze
