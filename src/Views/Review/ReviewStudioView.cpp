/*
 * Builds the scrolling page where a writer asks people to review a version and reads what they
 * answered. The constructor makes the fixed frame once, then binds the model's three change
 * signals: versions rebuild the banner and the create panel, while links and feedback update keyed
 * rows in place. Choices made in the link form live in the page's members, because the form's
 * widgets are thrown away at each rebuild. Buttons hand their work to the model through
 * runViewOperation, and the rows change when the model reports the new state.
 */
#include "Views/Review/ReviewStudioView.h"

#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"
#include "Models/StudioContentTypes.h"
#include "Views/Common/FilePanel.h"
#include "Views/Common/Hairline.h"
#include "Views/Common/PickerNames.h"
#include "Views/Common/StackWhenNarrow.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewOperation.h"
#include "Views/Common/internal/ModePage.h"
#include "Views/Library/SongCardText.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace zoduze {

using internal::makePageButton;

namespace {

// The page's own sizes: the create panel's width, the empty feedback's height, the padding
// above and below a note of the create panel.
constexpr int createPanelWidth = 340;
constexpr int feedbackEmptyHeight = 270;
// The least width at which the feedback reads beside the create panel.
constexpr int feedbackNarrowestWidth = 160;
constexpr int createNotePadding = 20;

// One entry of the expiry picker. The days travel as the item's data and are what the new link is
// created with; the text is just shown.
struct ExpiryChoice {
    const char* text;
    int days;
};
// The page's stored number of days should be one of these. A combo box selects its first entry by
// itself, so an unlisted number would show "24 hours" while another lifetime is sent.
constexpr std::array expiryChoices{ExpiryChoice{"24 hours", 1}, ExpiryChoice{"7 days", 7}, ExpiryChoice{"14 days", 14},
                                   ExpiryChoice{"30 days", 30}};

QFont reviewPanelTitleFont()
{
    return StudioTypography::title2();
}

// A plain button of a row: no frame until hovered, its title in the accent colour.
QPushButton* makeRowButton(const QString& text, const QString& objectName, const QString& accessibleName,
                           QWidget* parent)
{
    // The link and comment rows pass empty names where the name depends on their content and fill
    // them in when they are given a link or a comment.
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(accessibleName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(StudioTypography::body());
    QPalette colours = button->palette();
    colours.setColor(QPalette::ButtonText, StudioPalette::patinaBronzeBright());
    button->setPalette(colours);
    StudioFocusRing::attach(button, StudioRadius::chip);
    return button;
}

// A rounded plate behind a block: a fill and a stroke, each a colour at its own opacity.
class Plate final : public QWidget {
public:
    Plate(QColor fill, QColor stroke, qreal radius, QWidget* parent)
        : QWidget(parent)
        , m_fill(std::move(fill))
        , m_stroke(std::move(stroke))
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A one-pixel pen straddles its path, half on either side. Inset by 0.5, a plate 100 wide
        // has its path from 0.5 to 99.5, so the stroke covers whole pixels and none of it is
        // clipped.
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = StudioShapes::continuousRoundedRect(bounds, m_radius);
        painter.fillPath(shape, m_fill);
        painter.setPen(QPen(m_stroke, 1));
        painter.drawPath(shape);
    }

private:
    QColor m_fill;
    QColor m_stroke;
    qreal m_radius;
};

// Puts `fresh` in place of what `host` showed. The keyboard focus, when it was on a control of the old
// content, moves to the control of the same name in the new one, so a rebuilt list does not drop the writer.
void replaceContent(QWidget* host, QWidget* fresh)
{
    // The name is read before anything is hidden, because hiding the focused control moves the
    // focus elsewhere.
    QString focusedName;
    if (QWidget* focused = QApplication::focusWidget(); focused && host->isAncestorOf(focused))
        focusedName = focused->objectName();
    // The host must have come from makeHost() or otherwise own a layout; it is used without a
    // check.
    QLayout* layout = host->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // The old content disappears at once but is destroyed later, from the event loop, so a
            // rebuild that was started by one of its own buttons does not delete the sender in the
            // middle of its signal.
            old->hide();
            old->deleteLater();
        }
        // takeAt() hands over the layout item, which has to be deleted here; that leaves the
        // widget it held untouched.
        delete item;
    }
    layout->addWidget(fresh);
    // The search covers the new content and not the host, where the old control of the same name
    // is still a child until its deferred deletion. Controls therefore need the same object name
    // in every rebuild to keep the focus.
    if (!focusedName.isEmpty())
        if (auto* match = fresh->findChild<QWidget*>(focusedName)) match->setFocus(Qt::OtherFocusReason);
}

// An empty frame without margins or spacing whose content is filled in or swapped later.
QWidget* makeHost(QWidget* parent)
{
    auto* host = new QWidget(parent);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::none);
    return host;
}

QBoxLayout* hostLayout(QWidget* host)
{
    // The cast holds for widgets from makeHost(), whose layout is a QVBoxLayout; do not pass other
    // widgets.
    return static_cast<QBoxLayout*>(host->layout());
}

// The day and month followed by the locale's short time, shown in the writer's own time zone. With
// a 24-hour locale a comment of 5 March reads like "5 Mar 14:30". The year is left out, and any
// seconds in the locale's format are removed.
QString commentTime(const QDateTime& when)
{
    const QLocale locale;
    return locale.toString(when.toLocalTime(),
                           QStringLiteral("d MMM ")
                               + locale.timeFormat(QLocale::ShortFormat).remove(QStringLiteral(":ss")));
}

}  // namespace

// ---- Rules ----

ReviewStudioView::CreateVariant ReviewStudioView::createVariant(bool cloudAvailable, bool hasVersions)
{
    // The cloud is asked about first: without it no link can be made, whether or not there are
    // versions. The panel for that case looks at the versions itself.
    if (!cloudAvailable) return CreateVariant::cloudUnavailable;
    return hasVersions ? CreateVariant::form : CreateVariant::noVersions;
}

// An audio anchor gets its position appended as minutes and seconds; other kinds use the label
// they give themselves. With 75.4 seconds the time rounds to 75 and reads 1:15.
QString ReviewStudioView::anchorLabel(const FeedbackAnchor& anchor)
{
    const auto* audio = std::get_if<FeedbackAnchor::Audio>(&anchor.value);
    if (!audio) return anchor.label();
    // A time that is no number, or too large to count in seconds, leaves the label alone.
    const double rounded = std::round(audio->seconds);
    // Converting a double that a 64-bit integer cannot hold is undefined, so the range is tested
    // before the cast. The lower bound, minus 2 to the 63rd, still fits; the upper one, 2 to the
    // 63rd, does not, hence the "or equal" there.
    if (!std::isfinite(rounded) || rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0)
        return audio->label;
    // A negative position is shown as 0:00.
    const qint64 seconds = std::max<qint64>(0, static_cast<qint64>(rounded));
    // Minutes are not carried into hours, so 3725 seconds reads 62:05. The seconds are padded to
    // two digits.
    return audio->label + QStringLiteral(" \u00B7 ")
        + QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Works out the line under the import button. Without a count the earlier message stays; a count
// of zero means that nothing in the file was new, and gets its own wording instead of "Imported
// 0".
std::optional<QString> ReviewStudioView::importStatusAfter(const std::optional<QString>& current,
                                                           std::optional<int> added)
{
    if (!added) return current;
    if (*added == 0) return QStringLiteral("This feedback was already imported.");
    return QStringLiteral("Imported ")
        + countOf(*added, QStringLiteral("review comment"), QStringLiteral("review comments"))
        + QStringLiteral(" into this local project.");
}

// A choice already made is kept whenever the list changes, so a new version does not take over the
// form. Otherwise the first version is picked, and an empty list gives no selection, which keeps
// the create button disabled.
std::optional<QUuid> ReviewStudioView::defaultSelection(const std::optional<QUuid>& current,
                                                        const QList<SongVersion>& versions)
{
    if (current) return current;
    if (versions.isEmpty()) return std::nullopt;
    return versions.first().id;
}

// ---- Rows ----

namespace internal {

// Builds the row without content; setLink() must follow before it is shown. Both state symbols are
// created here and setLink() shows one of them, so an update never has to touch the layout. The
// callback is called unchecked and must not be empty.
ReviewLinkRow::ReviewLinkRow(std::function<void(const ReviewLink&)> revoke, QWidget* parent)
    : QWidget(parent)
{
    auto* plate = new Plate(StudioPalette::tapeBrown(), StudioPalette::hairline(), StudioRadius::card, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    outer->addWidget(plate);
    auto* line = new QHBoxLayout(plate);
    line->setContentsMargins(StudioInsets::card, StudioInsets::card, StudioInsets::card, StudioInsets::card);
    line->setSpacing(StudioSpacing::group);
    m_activeSymbol = makeSymbol(QStringLiteral("link"), StudioSymbolSize::medium, StudioPalette::signalMoss(), plate);
    m_inactiveSymbol = makeSymbol(QStringLiteral("link.badge.plus"), StudioSymbolSize::medium,
                                  StudioPalette::manuscriptMuted(), plate);
    line->addWidget(m_activeSymbol);
    line->addWidget(m_inactiveSymbol);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(StudioSpacing::stack);
    m_address = makeText(QString(), StudioTypography::body(), StudioPalette::manuscriptIvory(), plate,
                         QStringLiteral("review-link-address"));
    // The address stays on a single line, and can be selected with the mouse as well as copied by
    // the button.
    m_address->setWordWrap(false);
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(m_address);
    m_expiry = makeText(QString(), StudioTypography::caption(), StudioPalette::manuscriptMuted(), plate,
                        QStringLiteral("review-link-expiry"));
    texts->addWidget(m_expiry);
    line->addLayout(texts, 1);
    m_copy = makeRowButton(QStringLiteral("Copy"), QString(), QStringLiteral("Copy review link"), plate);
    connect(m_copy, &QPushButton::clicked, this, [this] {
        // A link may come without an address. The button is hidden then, and this test guards the
        // dereference below.
        if (!m_link.url) return;
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(m_link.url->toString(QUrl::FullyEncoded));
    });
    line->addWidget(m_copy);
    m_revoke = makeRowButton(QStringLiteral("Revoke"), QString(), QStringLiteral("Revoke review link"), plate);
    // The row's current link is passed, read at the moment of the click, so a row that was updated
    // since it was built revokes what it now shows.
    connect(m_revoke, &QPushButton::clicked, this, [this, revoke = std::move(revoke)] { revoke(m_link); });
    line->addWidget(m_revoke);
}

// Used for a fresh row and for one that is reused, so it sets everything that depends on the link
// and leaves nothing from the previous one. The caller passes the time, so that the active state
// and the expiry text are judged at the same instant.
void ReviewLinkRow::setLink(const ReviewLink& link, const QDateTime& now)
{
    m_link = link;
    const QString id = Text::uuidText(link.id);
    const bool active = link.isActive(now);
    // The id in the names keeps the controls of different rows apart.
    setObjectName(QStringLiteral("review-link-") + id);
    m_copy->setObjectName(QStringLiteral("review-link-copy-") + id);
    m_revoke->setObjectName(QStringLiteral("review-link-revoke-") + id);
    m_activeSymbol->setVisible(active);
    m_inactiveSymbol->setVisible(!active);
    m_address->setText(link.url ? link.url->toString(QUrl::FullyEncoded) : QStringLiteral("Review link unavailable"));
    m_expiry->setText(active ? QStringLiteral("Expires ") + SongCardText::relativeDate(link.expiresAt, now)
                             : QStringLiteral("Expired or revoked"));
    // The two buttons follow different rules: copying needs an address, even on an expired link,
    // while revoking needs a link that is still active, even without an address.
    m_copy->setVisible(link.url.has_value());
    m_revoke->setVisible(active);
}

// Follows the pattern of ReviewLinkRow: the widgets are made once, both symbols included, and
// setComment() fills them and can be called again. The toggle callback must not be empty.
ReviewCommentRow::ReviewCommentRow(std::function<void(const ReviewFeedback&)> toggle, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    column->setSpacing(StudioSpacing::none);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(StudioInsets::none, StudioInsets::row, StudioInsets::none, StudioInsets::row);
    line->setSpacing(StudioSpacing::field);
    m_openSymbol = makeSymbol(QStringLiteral("text.bubble"), StudioSymbolSize::medium, StudioPalette::patinaBronze(),
                              this);
    m_resolvedSymbol = makeSymbol(QStringLiteral("checkmark.circle"), StudioSymbolSize::medium,
                                  StudioPalette::signalMoss(), this);
    line->addWidget(m_openSymbol, 0, Qt::AlignTop);
    line->addWidget(m_resolvedSymbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(StudioSpacing::symbolText);
    auto* heading = new QHBoxLayout;
    m_author = makeText(QString(), StudioTypography::headline(), StudioPalette::manuscriptIvory(), this,
                        QStringLiteral("review-comment-author"));
    heading->addWidget(m_author);
    m_anchor = makeText(QString(), StudioTypography::figure(), StudioPalette::manuscriptMuted(), this,
                        QStringLiteral("review-comment-anchor"));
    heading->addWidget(m_anchor, 1);
    texts->addLayout(heading);
    m_body = makeText(QString(), StudioTypography::body(), StudioPalette::manuscriptIvory(), this,
                      QStringLiteral("review-comment-body"));
    texts->addWidget(m_body);
    m_time = makeText(QString(), StudioTypography::caption(), StudioPalette::manuscriptMuted(), this,
                      QStringLiteral("review-comment-time"));
    texts->addWidget(m_time);
    line->addLayout(texts, 1);
    m_toggle = makeRowButton(QString(), QString(), QString(), this);
    // One callback serves both Resolve and Reopen. It receives the comment as last set, and the
    // row does not flip its own state; it changes when setComment() brings the updated comment.
    connect(m_toggle, &QPushButton::clicked, this, [this, toggle = std::move(toggle)] { toggle(m_comment); });
    line->addWidget(m_toggle, 0, Qt::AlignTop);
    column->addLayout(line);
    column->addWidget(makeHairline(this));
}

// Whether the comment is resolved is read from the presence of its resolution time alone; the
// symbol, the button's title and the accessible name all derive from that.
void ReviewCommentRow::setComment(const ReviewFeedback& comment)
{
    m_comment = comment;
    const QString id = Text::uuidText(comment.id);
    const bool resolved = comment.resolvedAt.has_value();
    setObjectName(QStringLiteral("review-comment-") + id);
    m_openSymbol->setVisible(!resolved);
    m_resolvedSymbol->setVisible(resolved);
    m_author->setText(comment.authorName);
    m_anchor->setText(ReviewStudioView::anchorLabel(comment.anchor));
    m_body->setText(comment.body);
    m_time->setText(commentTime(comment.createdAt));
    const QString title = resolved ? QStringLiteral("Reopen") : QStringLiteral("Resolve");
    m_toggle->setObjectName(QStringLiteral("review-comment-resolve-") + id);
    m_toggle->setText(title);
    // Many rows carry a button with the same title, so the author is added for assistive
    // technology, as in "Resolve comment by Ada".
    m_toggle->setAccessibleName(title + QStringLiteral(" comment by ") + comment.authorName);
}

}  // namespace internal

namespace {

// A note of the create panel: its symbol beside its text, in the panel's own padding.
void addCreateNote(QWidget* content, const QString& symbol, const QString& text)
{
    // The content must already have its layout, which refreshCreatePanel() sets before it calls a
    // fill method.
    QWidget* label = makeSymbolWithText(symbol, text, StudioTypography::body(), StudioPalette::manuscriptMuted(),
                                        content, QStringLiteral("review-create-note"));
    label->setContentsMargins(StudioInsets::none, createNotePadding, StudioInsets::none, createNotePadding);
    content->layout()->addWidget(label);
}

}  // namespace

// ---- Page ----

ReviewStudioView::ReviewStudioView(SongWorkspaceModel& model, QWidget* parent)
    : QScrollArea(parent)
    , m_model(model)
{
    // The frame is built from top to bottom: header, banner, the create and feedback panels side
    // by side, links, import. The model is kept by reference and must outlive the page.
    setObjectName(QStringLiteral("review-studio"));
    const auto [page, column] = internal::makeModePage(*this, QStringLiteral("review-page"),
                                                       internal::modePageMaximumWidth, true);

    auto* blocks = new QVBoxLayout(column);
    blocks->setContentsMargins(StudioInsets::page, StudioInsets::page, StudioInsets::page, StudioInsets::page);
    blocks->setSpacing(StudioSpacing::page);
    blocks->addWidget(makeHeader(column));

    // Just an empty host; refreshBanner() fills it or hides it.
    m_banner = makeHost(column);
    blocks->addWidget(m_banner);

    auto* panels = new QHBoxLayout;
    panels->setSpacing(StudioSpacing::section);
    // This one stores its panel in a member instead of returning it, so it has to run before the
    // panel is added to the row.
    makeCreatePanel(column);
    panels->addWidget(m_createPanel, 0, Qt::AlignTop);
    // The create panel has a fixed width and the feedback takes the rest. Both are aligned to the
    // top, so the shorter one is not stretched to the height of the other.
    panels->addWidget(makeFeedbackPanel(column), 1, Qt::AlignTop);
    blocks->addLayout(panels);
    // On a narrow page the feedback stands under the create panel: beside it, it would push past the page's edge.
    stackWhenNarrow(*panels, *this,
                    2 * StudioInsets::page + createPanelWidth + panels->spacing() + feedbackNarrowestWidth);
    makeLinksPanel(column);
    blocks->addWidget(m_linksPanel);

    blocks->addWidget(makeImportPanel(column));
    blocks->addStretch(1);
    setWidget(page);

    // The bindings come after all the panels, because their handlers use the hosts, labels and row
    // lists made above without checking them.
    bind(&m_model, &SongWorkspaceModel::versionsChanged, this, [this] { versionsChanged(); });
    bindList(&m_model, &SongWorkspaceModel::reviewLinksChanged, this, m_linkList,
             [this] { return m_model.reviewLinks(); });
    // The rows and the panel around them are bound separately to the same signal: the list updates
    // its rows, this one shows or hides the whole panel.
    bind(&m_model, &SongWorkspaceModel::reviewLinksChanged, this, [this] { refreshLinksPanel(); });
    bindList(&m_model, &SongWorkspaceModel::feedbackChanged, this, m_commentRows,
             [this] { return m_model.feedback(); });
    bind(&m_model, &SongWorkspaceModel::feedbackChanged, this, [this] { refreshOpenCount(); });
    // The import status follows no model signal, so it is refreshed by hand: once here, which
    // hides the label while there is no message, and after an import.
    refreshImportStatus();
}

// "Create a private review" over what the song allows: a link's form, or why there is none.
void ReviewStudioView::makeCreatePanel(QWidget* column)
{
    // The title is permanent; what stands below it sits in m_createContent and is replaced whole
    // by refreshCreatePanel().
    m_createPanel = new StudioPanel(StudioInsets::sheet, column);
    m_createPanel->setObjectName(QStringLiteral("review-create-panel"));
    m_createPanel->setFixedWidth(createPanelWidth);
    m_createPanel->contentLayout()->setSpacing(StudioSpacing::card);
    m_createPanel->contentLayout()->addWidget(makeText(QStringLiteral("Create a private review"),
                                                       reviewPanelTitleFont(), StudioPalette::manuscriptIvory(),
                                                       m_createPanel));
    m_createContent = makeHost(m_createPanel);
    m_createPanel->contentLayout()->addWidget(m_createContent);
}

// The reviewers' comments, each with its way to be resolved.
QWidget* ReviewStudioView::makeFeedbackPanel(QWidget* column)
{
    auto* feedback = new QWidget(column);
    feedback->setObjectName(QStringLiteral("review-feedback-panel"));
    auto* feedbackRows = new QVBoxLayout(feedback);
    feedbackRows->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    feedbackRows->setSpacing(StudioSpacing::group);
    auto* feedbackHeader = new QHBoxLayout;
    feedbackHeader->addWidget(
        makeText(QStringLiteral("Feedback"), reviewPanelTitleFont(), StudioPalette::manuscriptIvory(), feedback), 1);
    m_openCount = makeEyebrow(QString(), feedback, QStringLiteral("review-open-count"));
    feedbackHeader->addWidget(m_openCount);
    feedbackRows->addLayout(feedbackHeader);
    feedbackRows->addWidget(makeHairline(feedback));
    // The empty note and the rows both stay in the layout. refreshOpenCount() shows the note when
    // there are no comments, and an empty rows host takes no height of its own.
    m_feedbackEmpty = new ContentUnavailableView(
        QStringLiteral("text.bubble"), QStringLiteral("No comments yet"),
        QStringLiteral("Reviewer comments stay tied to a line, section, version, or audio time."), feedback);
    m_feedbackEmpty->setObjectName(QStringLiteral("review-feedback-empty"));
    m_feedbackEmpty->setMinimumHeight(feedbackEmptyHeight);
    feedbackRows->addWidget(m_feedbackEmpty);
    m_feedbackRows = makeHost(feedback);
    feedbackRows->addWidget(m_feedbackRows);
    // The list gets three functions: the key of a comment, how to make its row and how to update
    // an existing one. Keying by id ties a row to its comment, whatever else in the comment
    // changes.
    m_commentRows.place(
        hostLayout(m_feedbackRows), 0,
        KeyedList<ReviewFeedback, internal::ReviewCommentRow, QUuid>::Rows{
            [](const ReviewFeedback& comment) { return comment.id; },
            [this](const ReviewFeedback& comment) {
                // Resolve and Reopen both go through the model's resolve(), with the comment as
                // the row held it when it was clicked.
                auto* row = new internal::ReviewCommentRow(
                    [this](const ReviewFeedback& toggled) { runViewOperation(this, m_model.resolve(toggled)); },
                    m_feedbackRows);
                row->setComment(comment);
                return row;
            },
            [](internal::ReviewCommentRow& row, const ReviewFeedback& comment) { row.setComment(comment); }});
    return feedback;
}

// The song's review links, each with its expiry and its way to be revoked; hidden while there is none.
void ReviewStudioView::makeLinksPanel(QWidget* column)
{
    m_linksPanel = new QWidget(column);
    m_linksPanel->setObjectName(QStringLiteral("review-links-panel"));
    auto* linkRows = new QVBoxLayout(m_linksPanel);
    linkRows->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    linkRows->setSpacing(StudioSpacing::group);
    linkRows->addWidget(makeText(QStringLiteral("Review links"), reviewPanelTitleFont(),
                                 StudioPalette::manuscriptIvory(), m_linksPanel));
    m_linkRows = makeHost(m_linksPanel);
    // makeHost() sets no spacing, and the link cards need a gap between their plates, unlike the
    // comment rows, which a hairline separates.
    m_linkRows->layout()->setSpacing(StudioSpacing::group);
    linkRows->addWidget(m_linkRows);
    // A link's expiry is told from now, as of each change of the list.
    m_linkList.place(hostLayout(m_linkRows), 0,
                     KeyedList<ReviewLink, internal::ReviewLinkRow, QUuid>::Rows{
                         [](const ReviewLink& link) { return link.id; },
                         [this](const ReviewLink& link) {
                             auto* row = new internal::ReviewLinkRow(
                                 [this](const ReviewLink& revoked) { runViewOperation(this, m_model.revoke(revoked)); },
                                 m_linkRows);
                             // A new row is filled before it is returned, because the constructor
                             // leaves it without names, texts or a chosen symbol.
                             row->setLink(link, QDateTime::currentDateTimeUtc());
                             return row;
                         },
                         [](internal::ReviewLinkRow& row, const ReviewLink& link) {
                             row.setLink(link, QDateTime::currentDateTimeUtc());
                         }});
}

ReviewStudioView::~ReviewStudioView() = default;

// The selection is settled first, since the form built by refreshCreatePanel() reads it for the
// picker and the create button. Both refreshes also read the cloud's state again and are called
// from nowhere else, so a change in that state shows here when the versions signal arrives.
void ReviewStudioView::versionsChanged()
{
    m_selectedVersionID = defaultSelection(m_selectedVersionID, m_model.versions());
    refreshBanner();
    refreshCreatePanel();
}

QWidget* ReviewStudioView::makeHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* lines = new QVBoxLayout(header);
    lines->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    lines->setSpacing(StudioSpacing::symbolText);
    lines->addWidget(makeText(QStringLiteral("Human review"), StudioTypography::largeTitle(),
                              StudioPalette::manuscriptIvory(), header, QStringLiteral("review-title")));
    lines->addWidget(makeText(
        QStringLiteral("Ask a person about a specific version. The working project stays private."),
        StudioTypography::body(), StudioPalette::manuscriptMuted(), header, QStringLiteral("review-subtitle")));
    return header;
}

// Shown just while the cloud is unavailable. It is rebuilt from scratch each time because two of
// its parts are optional: the sign-in button and the line about the local pack.
void ReviewStudioView::refreshBanner()
{
    // Hiding is enough; any earlier content stays in the host until the next rebuild replaces it.
    if (m_model.isCloudAvailable()) {
        m_banner->hide();
        return;
    }
    auto* banner = new Plate(StudioPalette::withAlpha(StudioPalette::signalAmber(), 0.08),
                             StudioPalette::withAlpha(StudioPalette::signalAmber(), 0.25), StudioRadius::card,
                             m_banner);
    banner->setObjectName(QStringLiteral("review-cloud-banner"));
    auto* rows = new QVBoxLayout(banner);
    rows->setContentsMargins(StudioInsets::panel, StudioInsets::panel, StudioInsets::panel, StudioInsets::panel);
    rows->setSpacing(StudioSpacing::controls);

    auto* first = new QHBoxLayout;
    first->setSpacing(StudioSpacing::controls);
    first->addWidget(
        makeSymbol(QStringLiteral("icloud.slash"), StudioSymbolSize::large, StudioPalette::signalAmber(), banner));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(StudioSpacing::caption);
    texts->addWidget(makeText(QStringLiteral("Cloud review is coming soon"), StudioTypography::headline(),
                              StudioPalette::manuscriptIvory(), banner, QStringLiteral("review-banner-title")));
    texts->addWidget(makeText(QStringLiteral("Private review links, cloud sync, and account sign-in are not enabled "
                                             "in this beta. Your local versions, exports, and review packs remain "
                                             "available."),
                              StudioTypography::callout(), StudioPalette::manuscriptMuted(), banner,
                              QStringLiteral("review-banner-detail")));
    first->addLayout(texts, 1);
    // Being configured is separate from being available: a sign-in is offered where the cloud is
    // set up but cannot be used yet, and left out where it is not set up at all.
    if (m_model.isCloudConfigured()) {
        auto* signIn = makePageButton(QStringLiteral("Sign In\u2026"), QStringLiteral("review-banner-sign-in"), false,
                                      banner);
        connect(signIn, &QPushButton::clicked, this, &ReviewStudioView::cloudAccountRequested);
        first->addWidget(signIn);
    }
    rows->addLayout(first);

    // A review pack is made from a version, so the way to prepare one appears once the song has at
    // least one.
    if (!m_model.versions().isEmpty()) {
        auto* second = new QHBoxLayout;
        second->addWidget(makeText(QStringLiteral("For this local beta, prepare a private review pack instead of a "
                                                  "cloud link."),
                                   StudioTypography::caption(), StudioPalette::manuscriptMuted(), banner,
                                   QStringLiteral("review-banner-local")),
                          1);
        auto* prepare = makePageButton(QStringLiteral("Prepare Local Review Pack"),
                                       QStringLiteral("review-banner-prepare-pack"), false, banner);
        // The button creates no pack itself; it moves the workspace to the handoff mode.
        connect(prepare, &QPushButton::clicked, this, [this] { m_model.setMode(WorkspaceMode::handoff); });
        second->addWidget(prepare);
        rows->addLayout(second);
    }
    // The swap happens after the new banner is complete, so that the focus can find its control by
    // name in it.
    replaceContent(m_banner, banner);
    m_banner->show();
}

// Builds the content for the current variant and swaps it in. The fill methods cast the content's
// layout to QVBoxLayout, so the layout made here has to keep that type. What the writer chose
// earlier is read back from the members, not from the old widgets.
void ReviewStudioView::refreshCreatePanel()
{
    auto* content = new QWidget(m_createContent);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    rows->setSpacing(StudioSpacing::card);
    switch (createVariant(m_model.isCloudAvailable(), !m_model.versions().isEmpty())) {
    case CreateVariant::cloudUnavailable: fillCloudUnavailable(content); break;
    case CreateVariant::noVersions: fillNoVersions(content); break;
    case CreateVariant::form: fillLinkForm(content); break;
    }
    replaceContent(m_createContent, content);
}

// Without the cloud: a sign-in where it can be had, and the local review pack once there is a version.
void ReviewStudioView::fillCloudUnavailable(QWidget* content)
{
    auto* rows = static_cast<QVBoxLayout*>(content->layout());
    // Decides both the wording and the sign-in button, so the note never asks for a sign-in that
    // the panel does not offer.
    const bool configured = m_model.isCloudConfigured();
    addCreateNote(content, QStringLiteral("lock.fill"),
                  configured ? QStringLiteral("Sign in to create a review link.")
                             : QStringLiteral("Cloud review is coming soon in this beta."));
    if (configured) {
        auto* signIn = makePageButton(QStringLiteral("Sign In\u2026"), QStringLiteral("review-create-sign-in"), false,
                                      content);
        connect(signIn, &QPushButton::clicked, this, &ReviewStudioView::cloudAccountRequested);
        rows->addWidget(signIn, 0, Qt::AlignLeft);
    }
    if (!m_model.versions().isEmpty()) {
        auto* prepare = makePageButton(QStringLiteral("Prepare Local Review Pack"),
                                       QStringLiteral("review-create-prepare-pack"), false, content);
        connect(prepare, &QPushButton::clicked, this, [this] { m_model.setMode(WorkspaceMode::handoff); });
        rows->addWidget(prepare, 0, Qt::AlignLeft);
    }
}

void ReviewStudioView::fillNoVersions(QWidget* content)
{
    auto* rows = static_cast<QVBoxLayout*>(content->layout());
    addCreateNote(content, QStringLiteral("info.circle"), QStringLiteral("Create a named version first."));
    auto* goToVersions = makePageButton(QStringLiteral("Go to Versions"), QStringLiteral("review-go-to-versions"),
                                        false, content);
    // The click leads to the versions mode, where the missing version can be made; the form takes
    // the place of this note when the versions change.
    connect(goToVersions, &QPushButton::clicked, this, [this] { m_model.setMode(WorkspaceMode::versions); });
    rows->addWidget(goToVersions, 0, Qt::AlignLeft);
}

// The version, the expiry and the download permission of a new link, and the button that creates it.
void ReviewStudioView::fillLinkForm(QWidget* content)
{
    auto* rows = static_cast<QVBoxLayout*>(content->layout());
    // Adds one labelled line to the form and returns its empty picker. It captures by reference,
    // which is sound because it is called just while this method runs.
    const auto addPicker = [&](const QString& title, const QString& objectName) {
        auto* label = makeText(title, StudioTypography::body(), StudioPalette::manuscriptIvory(), content);
        auto* picker = new QComboBox(content);
        picker->setObjectName(objectName);
        namePicker(*picker, title);
        // The buddy ties the label to its picker, so a shortcut in the label would move the focus
        // there.
        label->setBuddy(picker);
        StudioFocusRing::attach(picker, StudioRadius::chip);
        auto* line = new QHBoxLayout;
        line->addWidget(label);
        line->addWidget(picker, 1);
        rows->addLayout(line);
        return picker;
    };
    QComboBox* versions = addPicker(QStringLiteral("Version"), QStringLiteral("review-version-picker"));
    for (const SongVersion& version : m_model.versions()) {
        // The id is stored as the item's data, so the choice does not depend on names, which two
        // versions could share.
        versions->addItem(version.name, version.id);
        // The item just added is the last one, hence the count minus one.
        if (m_selectedVersionID == version.id) versions->setCurrentIndex(versions->count() - 1);
    }
    // A combo box selects its first item on its own when it is filled; index -1 clears that, so no
    // version appears chosen when none is.
    if (!m_selectedVersionID) versions->setCurrentIndex(-1);
    QComboBox* expiry = addPicker(QStringLiteral("Expires"), QStringLiteral("review-expiry-picker"));
    for (const ExpiryChoice& choice : expiryChoices) {
        expiry->addItem(QString::fromLatin1(choice.text), choice.days);
        if (choice.days == m_expiryDays) expiry->setCurrentIndex(expiry->count() - 1);
    }
    auto* download = new QCheckBox(QStringLiteral("Allow original-file downloads"), content);
    download->setObjectName(QStringLiteral("review-allow-download"));
    download->setAccessibleName(download->text());
    // Restored from the member, so a rebuild of the form does not silently change the permission
    // the writer set.
    download->setChecked(m_allowDownload);
    rows->addWidget(download);
    rows->addWidget(makeSymbolWithText(
        QStringLiteral("lock.shield"),
        QStringLiteral("Reviewers can always listen. Download permission is explicit and revocable."),
        StudioTypography::caption(), StudioPalette::signalMoss(), content, QStringLiteral("review-download-note")));
    auto* create = makePageButton(QStringLiteral("Create Expiring Link"), QStringLiteral("review-create-link"), true,
                                  content);
    // A form rebuilt while a link is still being created starts with its button disabled, so a
    // rebuild cannot open the way to a second request.
    create->setEnabled(!m_isCreatingLink && m_selectedVersionID.has_value());
    // Kept so that the busy callback below can reach the button of the latest form.
    m_createLink = create;
    rows->addWidget(create, 0, Qt::AlignLeft);

    // activated reports the writer's own choices and not the changes made by code, so filling the
    // picker cannot overwrite the stored selection.
    connect(versions, &QComboBox::activated, this, [this, versions, create](int index) {
        m_selectedVersionID = versions->itemData(index).toUuid();
        // A version has just been chosen, so a running request is all that can still keep the
        // button disabled.
        create->setEnabled(!m_isCreatingLink);
    });
    connect(expiry, &QComboBox::activated, this,
            [this, expiry](int index) { m_expiryDays = expiry->itemData(index).toInt(); });
    connect(download, &QCheckBox::toggled, this, [this](bool on) { m_allowDownload = on; });
    connect(create, &QPushButton::clicked, this, [this] {
        // Checked again at the click, because the selection is dereferenced below and one request
        // at a time is allowed.
        if (!m_selectedVersionID || m_isCreatingLink) return;
        // No result handler is passed: the links panel follows the model's own change signal.
        runViewOperation(this, m_model.createLocalReviewLink(*m_selectedVersionID, m_expiryDays, m_allowDownload),
                         nullptr, [this](bool busy) {
                             // The flag lives in the page and not in the button, so it outlasts a
                             // rebuilt form.
                             m_isCreatingLink = busy;
                             // The panel may have been made again meanwhile: its button now.
                             if (m_createLink) m_createLink->setEnabled(!busy && m_selectedVersionID.has_value());
                         });
    });
}

void ReviewStudioView::refreshLinksPanel()
{
    // The whole panel goes, its heading included, so an empty list leaves no title behind.
    m_linksPanel->setVisible(!m_model.reviewLinks().isEmpty());
}

// The count covers unresolved comments, while the empty note depends on all of them. Three
// comments with one resolved give "2 OPEN"; once all are resolved it reads "0 OPEN" and the empty
// note still stays hidden.
void ReviewStudioView::refreshOpenCount()
{
    const QList<ReviewFeedback>& comments = m_model.feedback();
    const auto open = std::count_if(comments.begin(), comments.end(),
                                    [](const ReviewFeedback& comment) { return !comment.resolvedAt; });
    m_openCount->setText(QStringLiteral("%1 OPEN").arg(open));
    m_feedbackEmpty->setVisible(comments.isEmpty());
}

QWidget* ReviewStudioView::makeImportPanel(QWidget* parent)
{
    auto* panel = new StudioPanel(StudioInsets::popover, parent);
    panel->setObjectName(QStringLiteral("review-import-panel"));
    panel->contentLayout()->setSpacing(StudioSpacing::field);
    auto* row = new QHBoxLayout;
    row->setSpacing(StudioSpacing::group);
    row->addWidget(makeSymbol(QStringLiteral("tray.and.arrow.down"), StudioSymbolSize::large,
                              StudioPalette::patinaBronze(), panel));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(StudioSpacing::stack);
    texts->addWidget(makeText(QStringLiteral("Return feedback from a local review"), StudioTypography::headline(),
                              StudioPalette::manuscriptIvory(), panel));
    texts->addWidget(makeText(QStringLiteral("Import a .zuvezidozirari file. Studio verifies the Song, immutable "
                                             "version, anchors, and comment IDs before saving anything."),
                              StudioTypography::callout(), StudioPalette::manuscriptMuted(), panel));
    row->addLayout(texts, 1);
    auto* import = makePageButton(QStringLiteral("Import Feedback\u2026"), QStringLiteral("review-import-button"),
                                  false, panel);
    connect(import, &QPushButton::clicked, this, &ReviewStudioView::importFeedback);
    row->addWidget(import);
    panel->contentLayout()->addLayout(row);
    // The label starts empty and is kept in a member, so that refreshImportStatus() can write to
    // it after each import.
    m_importStatusLabel = makeText(QString(), StudioTypography::caption(), StudioPalette::signalMoss(), panel,
                                   QStringLiteral("review-import-status"));
    panel->contentLayout()->addWidget(m_importStatusLabel);
    return panel;
}

// No message hides the label, so it takes no room in the panel; the text and the accessible name
// are cleared along with it.
void ReviewStudioView::refreshImportStatus()
{
    m_importStatusLabel->setVisible(m_importStatus.has_value());
    m_importStatusLabel->setText(m_importStatus.value_or(QString()));
    m_importStatusLabel->setAccessibleName(m_importStatus.value_or(QString()));
}

// Asks for a single feedback file, lets the model import it and reports how many comments were
// added. The panel filters by name, and its accepts check tests each chosen path with the app's
// own rule as well.
void ReviewStudioView::importFeedback()
{
    const std::optional<QStringList> chosen = FilePanel::shared().open(
        this,
        OpenPanelRequest{
            .title = QStringLiteral("Import Zoduze Review Feedback"),
            .acceptLabel = QStringLiteral("Import Feedback"),
            .kind = OpenPanelRequest::Kind::files,
            .allowsMultiple = false,
            .nameFilters = {StudioContentTypes::nameFilter(QStringLiteral("Zoduze Review Feedback"),
                                                           {StudioContentTypes::reviewFeedbackExtension()})},
            .accepts = [](const QString& path) { return StudioContentTypes::isReviewFeedback(path); },
        });
    // Leaving the panel without a file ends here and keeps the earlier message. The test for an
    // empty list also protects first() below, which needs an element.
    if (!chosen || chosen->isEmpty()) return;
    // The page may be gone when the import ends: the writer can leave the mode meanwhile.
    runViewOperation(this, m_model.importReviewFeedback(chosen->first()), [this](int added) {
        // The previous message is replaced by one for this import; a file whose comments were all
        // present counts as zero and says so.
        m_importStatus = importStatusAfter(m_importStatus, added);
        refreshImportStatus();
    });
}

}  // namespace zoduze
