/*
 * Builds a sheet of two pages over one profile draft and hands the finished draft to the base
 * class to save. The constructor first works out the screen's room, since the rail and both pages
 * choose their layout from it while they are built, and ends with setStep, which needs every page
 * and button in place. Both pages use the same draft, so nothing is copied between them. A change
 * of the draft or of the step ends in refresh, which works out the buttons and the rail again from
 * the draft, the step and whether a save is running.
 */
#include "Views/Accounts/LocalProfileOnboardingView.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioStyleSheets.h"
#include "DesignSystem/StudioTypography.h"
#include "DesignSystem/StudioWindowFit.h"
#include "Foundation/UserDefaults.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Views/Accounts/LocalProfileDraft.h"
#include "Views/Accounts/LocalProfileIdentityEditor.h"
#include "Views/Accounts/LocalProfilePreview.h"
#include "Views/Accounts/internal/ProfileText.h"
#include "Views/Common/StudioBrandLogo.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace zoduze {

namespace {

// The width is also the threshold for the rail and its separator: a room of 1180 shows them, 1179
// hides them and leaves the whole row to the pages.
constexpr int onboardingWidth = 1180;
constexpr int onboardingHeight = 720;
constexpr int railWidth = 220;
constexpr int logoWidth = 126;
constexpr int logoHeight = 71;
// The logo stands apart from the steps below it.
constexpr int logoGap = 46;
// Halved for the connector's inset and again for the badge's corner radius, both 13. An even
// number keeps that integer division exact, so the connector starts at the badge's middle.
constexpr int stepBadgeSide = 26;
constexpr int stepBadgeTextSize = 11;
constexpr int connectorLength = 28;
constexpr int stepTitleSize = 38;
constexpr int statusCardMinimumHeight = 155;
constexpr int nextPanelWidth = 190;
constexpr int nextPanelMinimumHeight = 345;
constexpr int identityEditorMaximumWidth = 570;
// Below these widths of the screen's room the panels of a step stand one above the other, and the photo over
// the fields, so that the sheet scrolls only downwards.
constexpr int besideNextPanelWidth = 1000;
// A room of 900 falls between the two: the "next up" panel moves under the editor, while the photo
// stays beside the fields and the two status cards stay side by side. At 799 all of these stack.
constexpr int besideEachOtherWidth = 800;
// The "COMING SOON" capsule's padding around its text.
constexpr int capsuleSidePadding = 10;
constexpr int capsuleTopPadding = 6;

// A step's heading: where the step stands, its title in the steps' large face and what it is for.
QVBoxLayout* stepHeading(const QString& eyebrow, const QString& title, const QString& subtitle, QWidget* step)
{
    // Designated initialisers must follow the order in which the fields are declared, so a new one
    // cannot go just anywhere in this list. The caller adds the returned layout to its page, which
    // takes it over.
    return makeHeading({.eyebrow = eyebrow,
                        .title = title,
                        .subtitle = subtitle,
                        .titleFont = StudioTypography::manuscript(stepTitleSize, QFont::Medium),
                        .subtitleFont = StudioTypography::callout(),
                        .spacing = StudioSpacing::symbolText},
                       step);
}

// A rounded panel: `fill` inside, a one-pixel `stroke` along the edge.
class CardFrame final : public QWidget {
public:
    CardFrame(qreal radius, QColor fill, QColor stroke, QWidget* parent)
        : QWidget(parent)
        , m_radius(radius)
        , m_fill(std::move(fill))
        , m_stroke(std::move(stroke))
    {
    }

protected:
    // Reads rect() at each paint, so the card follows whatever size the layout gives it. Child
    // widgets paint themselves afterwards, on top of the fill.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        internal::paintCard(painter, rect(), m_radius, m_fill, m_stroke);
    }

private:
    // Set once in the constructor. A setter added for one of these would also have to call
    // update(), or the card would keep its old look until the next repaint.
    qreal m_radius;
    QColor m_fill;
    QColor m_stroke;
};

// The neutral card, for panels that carry no status colour. LocalProfilePreview paints itself with
// the same radius, fill and stroke, so a change here needs the same change there if the two are to
// go on matching on the second page.
CardFrame* panel(QWidget* parent)
{
    return new CardFrame(StudioRadius::card, StudioPalette::withAlpha(Qt::white, 0.025), StudioPalette::hairline(),
                         parent);
}

// One `tint` colours the whole card: at 4.5 percent for the fill and at 32 percent for the edge.
// The text keeps the ordinary ivory and muted colours, so it does not depend on the tint for
// contrast. `trailer` becomes the card's own child.
QWidget* statusCard(const QColor& tint, const QString& title, const QString& symbol, const QString& body,
                    QWidget* trailer, QWidget* parent)
{
    auto* card = new CardFrame(StudioRadius::panel, StudioPalette::withAlpha(tint, 0.045),
                               StudioPalette::withAlpha(tint, 0.32), parent);
    card->setMinimumHeight(statusCardMinimumHeight);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(StudioInsets::popover, StudioInsets::popover, StudioInsets::popover,
                               StudioInsets::popover);
    layout->setSpacing(StudioSpacing::field);
    auto* heading = new QWidget(card);
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    headingRow->setSpacing(StudioSpacing::row);
    headingRow->addWidget(makeSymbol(symbol, StudioSymbolSize::large, StudioPalette::manuscriptIvory(), heading));
    headingRow->addWidget(makeLine(title, StudioTypography::title2(), StudioPalette::manuscriptIvory(), heading), 1);
    layout->addWidget(heading);
    layout->addWidget(makeText(body, StudioTypography::callout(), StudioPalette::manuscriptMuted(), card));
    // The caller has to make the trailer before this card exists, so it arrives as a child of the
    // step. It must become a child of the card to be placed by the card's layout and to be deleted
    // with the card.
    trailer->setParent(card);
    layout->addWidget(trailer);
    // Spare height gathers under the trailer. Two cards side by side can have texts of different
    // length, and without this the rows of the shorter one would be spread apart.
    layout->addStretch(1);
    return card;
}

// Gives the button its object name and one of the two styles; the caller connects it and places
// it. `name` is read as Latin-1, so it has to stay plain ASCII like the present ones.
QPushButton* button(const QString& text, const char* name, bool primary, QWidget* parent)
{
    auto* result = new QPushButton(text, parent);
    result->setObjectName(QString::fromLatin1(name));
    if (primary) StudioPrimaryButtonStyle::apply(result);
    else StudioSecondaryButtonStyle::apply(result);
    // In a dialog a push button is auto-default unless told otherwise, and would take over as the
    // default button when it gets the focus. With that off, the choice stays with refresh, which
    // marks the button of the current step.
    result->setAutoDefault(false);
    return result;
}

}  // namespace

// The base class is constructed first and supplies m_draft, m_appModel and m_isSaving, which the
// page builders and refresh use. The profile and the photo are moved into it, so the body must
// read them through the draft and not through the parameters.
LocalProfileOnboardingView::LocalProfileOnboardingView(StudioAppModel& appModel,
                                                       std::optional<LocalWriterProfileV1> profile,
                                                       std::optional<QByteArray> avatarPNGData, QUuid localUserID,
                                                       QWidget* parent)
    : LocalProfileSheet(QStringLiteral("Set Up Your Writer Profile"), QStringLiteral("profile-onboarding-sheet"),
                        appModel, std::move(profile), std::move(avatarPNGData), localUserID, parent)
{
    setAccessibleName(QStringLiteral("Set Up Your Writer Profile"));
    // Has to come before m_room is worked out: size() reports the designed 1180 by 720 only once
    // it is set, and that is the size fitted to the screen.
    setFixedSize(onboardingWidth, onboardingHeight);
    // A screen narrower than the sheet (a small laptop at a large scale) gets the same steps in one column: the
    // rail steps aside (each step names itself over its title) and the panels stand one above the other.
    m_room = StudioWindowFit::fittedToScreen(size(), *this).width();

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    auto* root = new QWidget(this);
    root->setObjectName(QStringLiteral("local-profile-onboarding"));
    outer->addWidget(root);
    auto* row = new QHBoxLayout(root);
    row->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    row->setSpacing(StudioSpacing::none);
    row->addWidget(progressRail());
    auto* separator = new QWidget(root);
    separator->setVisible(m_room >= onboardingWidth);
    separator->setFixedWidth(StudioControlHeight::rule);
    // A plain QWidget lets its parent show through, so the rule is visible only because it fills
    // itself with its Window colour. palette() is read as a copy, which is why it is set again
    // after the change.
    separator->setAutoFillBackground(true);
    QPalette line = separator->palette();
    line.setColor(QPalette::Window, StudioPalette::hairline());
    separator->setPalette(line);
    row->addWidget(separator);
    auto* content = new QWidget(root);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(StudioInsets::page, StudioInsets::page, StudioInsets::page, StudioInsets::page);
    m_steps = new QStackedWidget(content);
    // The pages are made as children of m_steps, so the stack must exist first. Their order
    // matters too: setStep shows index 0 for step 1 and looks for the name field in that page.
    m_steps->addWidget(identityStep());
    m_steps->addWidget(localAndCloudStep());
    contentLayout->addWidget(m_steps);
    row->addWidget(content, 1);

    // Comes after the rail and both pages, because refresh uses m_continue, m_enter and the two
    // rail rows without checking for null.
    bind(m_draft, &LocalProfileDraft::changed, this, [this] { refresh(); });
    setStep(1);
}

QWidget* LocalProfileOnboardingView::progressRail()
{
    auto* rail = new QWidget(this);
    rail->setObjectName(QStringLiteral("profile-onboarding-rail"));
    // Hidden rather than left out: refresh writes to both rail rows whatever the width, so they
    // have to exist. A hidden widget takes no room in a box layout. The rail already has a parent
    // here, so making it visible does not open a window of its own.
    rail->setVisible(m_room >= onboardingWidth);
    rail->setFixedWidth(railWidth);
    rail->setAutoFillBackground(true);
    QPalette palette = rail->palette();
    palette.setColor(QPalette::Window, StudioPalette::tapeBrown());
    rail->setPalette(palette);
    auto* layout = new QVBoxLayout(rail);
    layout->setContentsMargins(StudioInsets::wideSheet, StudioInsets::wideSheet, StudioInsets::wideSheet,
                               StudioInsets::wideSheet);
    layout->setSpacing(StudioSpacing::none);
    auto* logo = new StudioBrandLogo(rail);
    logo->setFixedSize(logoWidth, logoHeight);
    layout->addWidget(logo, 0, Qt::AlignLeft);
    layout->addSpacing(logoGap);
    m_railRows[0] = profileStep(1, QStringLiteral("Identity"));
    layout->addWidget(m_railRows[0]);
    auto* connector = new QWidget(rail);
    connector->setFixedSize(StudioControlHeight::rule, connectorLength);
    connector->setAutoFillBackground(true);
    QPalette connectorPalette = connector->palette();
    connectorPalette.setColor(QPalette::Window, StudioPalette::hairlineStrong());
    connector->setPalette(connectorPalette);
    // The connector runs down from the middle of the step's badge.
    auto* connectorRow = new QHBoxLayout;
    connectorRow->setContentsMargins(stepBadgeSide / 2, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    connectorRow->addWidget(connector);
    // Takes the rest of the row, so that the connector, which has a fixed size, stays at its inset
    // of 13 instead of drifting towards the middle of the rail.
    connectorRow->addStretch(1);
    layout->addLayout(connectorRow);
    m_railRows[1] = profileStep(2, QStringLiteral("Local & cloud"));
    layout->addWidget(m_railRows[1]);
    layout->addStretch(1);
    QFont lockFont = StudioTypography::callout();
    lockFont.setWeight(QFont::Medium);
    layout->addWidget(makeSymbolWithText(QStringLiteral("lock"), QStringLiteral("Your songs stay yours."), lockFont,
                                         StudioPalette::patinaBronzeBright(), rail));
    return rail;
}

// Builds a rail row in its muted look; refresh then colours it for the current step. It finds the
// two labels by the names "badge" and "title" and uses them unchecked, so a new name has to be
// changed in both places.
QWidget* LocalProfileOnboardingView::profileStep(int number, const QString& title)
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("profile-onboarding-step-%1").arg(number));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::field);
    QLabel* badge = makeLine(QString::number(number), StudioTypography::mono(stepBadgeTextSize, QFont::DemiBold),
                             StudioPalette::manuscriptMuted(), row, QStringLiteral("badge"));
    badge->setFixedSize(stepBadgeSide, stepBadgeSide);
    badge->setAlignment(Qt::AlignCenter);
    layout->addWidget(badge);
    layout->addWidget(
        makeLine(title, StudioTypography::callout(), StudioPalette::manuscriptMuted(), row, QStringLiteral("title")),
        1);
    // Keeps the bare title for refresh, which builds the row's accessible name from it each time
    // and so never adds ", current" to an earlier result.
    row->setProperty("stepTitle", title);
    return row;
}

// Builds the first page and sets m_errors[0] and m_continue. The editor writes each edit straight
// into the draft, so "Continue" has no values to collect from the fields.
QWidget* LocalProfileOnboardingView::identityStep()
{
    auto* step = new QWidget(m_steps);
    auto* layout = new QVBoxLayout(step);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::section);
    layout->addLayout(
        stepHeading(QStringLiteral("STEP 1 OF 2"), QStringLiteral("Your writing identity"),
                    QStringLiteral("This personalises your Studio and gives Zoduze a deliberate name to use when "
                                   "preparing credits."),
                    step));
    auto* row = new QBoxLayout(m_room >= besideNextPanelWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    row->setSpacing(StudioSpacing::block);
    auto* editor = new LocalProfileIdentityEditor(*m_draft, true, step);
    editor->setMaximumWidth(identityEditorMaximumWidth);
    editor->setStacked(m_room < besideEachOtherWidth);
    row->addWidget(editor, 1, Qt::AlignTop);
    // Aligned to the top, the panel keeps its own height beside a taller editor. It is created as
    // a child of the sheet and moves to this page when the row joins the page's layout.
    row->addWidget(identityNextPanel(), 0, Qt::AlignTop);
    row->addStretch(0);
    layout->addLayout(row);
    layout->addStretch(1);
    // A widget can stand on one page only, so each page gets its own label made from the same
    // draft. A photo the editor cannot use is reported through that draft.
    m_errors[0] = internal::profileErrorLabel(*m_draft, step);
    layout->addWidget(m_errors[0]);
    auto* buttons = new QHBoxLayout;
    auto* later = button(QStringLiteral("Set Up Later"), "profile-onboarding-later", false, step);
    connect(later, &QPushButton::clicked, this, [this] {
        // The choice is stored before the model is told, since telling the model is what closes
        // the sheet. Nothing typed so far is saved on this path, as it does not go through
        // saveDraft.
        UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, true);
        m_appModel.setShouldPresentProfileOnboarding(false);
    });
    buttons->addWidget(later);
    buttons->addStretch(1);
    m_continue = button(QStringLiteral("Continue"), "profile-onboarding-continue", true, step);
    connect(m_continue, &QPushButton::clicked, this, [this] {
        // Asks the draft again at the moment of the click instead of relying on the button's
        // enabled state. The name is trimmed, so one made only of spaces counts as missing and the
        // first page stays.
        if (!m_draft->trimmedDisplayName().isEmpty()) setStep(2);
    });
    buttons->addWidget(m_continue);
    layout->addLayout(buttons);
    return step;
}

// Everything in this panel is fixed text, so it needs no member field and no part in refresh. It
// has a set width but only a minimum height, which lets the wrapped text grow downwards.
QWidget* LocalProfileOnboardingView::identityNextPanel()
{
    auto* next = panel(this);
    next->setFixedWidth(nextPanelWidth);
    next->setMinimumHeight(nextPanelMinimumHeight);
    auto* layout = new QVBoxLayout(next);
    layout->setContentsMargins(StudioInsets::panel, StudioInsets::panel, StudioInsets::panel, StudioInsets::panel);
    layout->setSpacing(StudioSpacing::group);
    layout->addWidget(makeEyebrow(QStringLiteral("NEXT UP"), next));
    layout->addWidget(
        makeLine(QStringLiteral("Local & cloud"), StudioTypography::title2(), StudioPalette::manuscriptIvory(), next));
    layout->addWidget(makeText(QStringLiteral("Your local profile works immediately on this computer."),
                               StudioTypography::callout(), StudioPalette::manuscriptMuted(), next));
    QFont pointFont = StudioTypography::callout();
    pointFont.setWeight(QFont::Medium);
    layout->addWidget(makeSymbolWithText(QStringLiteral("desktopcomputer"), QStringLiteral("Local profile now"),
                                         pointFont, StudioPalette::signalMoss(), next));
    auto* divider = new QWidget(next);
    divider->setFixedHeight(StudioControlHeight::rule);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, StudioPalette::hairline());
    divider->setPalette(line);
    layout->addWidget(divider);
    layout->addWidget(makeSymbolWithText(QStringLiteral("cloud"), QStringLiteral("Cloud profile & sync"), pointFont,
                                         StudioPalette::manuscriptIvory(), next));
    layout->addWidget(makeEyebrow(QStringLiteral("Coming soon"), next));
    layout->addWidget(
        makeText(QStringLiteral("Cloud sync and account sign-in are intentionally not enabled in this beta."),
                 StudioTypography::caption(), StudioPalette::manuscriptMuted(), next));
    layout->addStretch(1);
    return next;
}

// Builds the second page and sets m_errors[1] and m_enter. Only the preview, the error label and
// the "Enter Studio" button can change after this; the cards and the sign-in notice are fixed.
QWidget* LocalProfileOnboardingView::localAndCloudStep()
{
    auto* step = new QWidget(m_steps);
    auto* layout = new QVBoxLayout(step);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::section);
    layout->addLayout(
        stepHeading(QStringLiteral("STEP 2 OF 2"), QStringLiteral("Local now. Cloud later."),
                    QStringLiteral("Your profile and songs work on this computer without an account. Future "
                                   "cloud services will remain optional."),
                    step));
    auto* cards = new QBoxLayout(m_room >= besideEachOtherWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    cards->setSpacing(StudioSpacing::block);
    // Both cards get the same stretch, so neither is favoured for its longer text when they share
    // the row's width.
    cards->addWidget(
        statusCard(StudioPalette::signalMoss(), QStringLiteral("Local profile now"), QStringLiteral("desktopcomputer"),
                   QStringLiteral("Start writing immediately. Your profile is stored in Zazadu Vodoro’s local "
                                  "application data folder and can be edited in Settings."),
                   makeSymbolWithText(QStringLiteral("checkmark.circle.fill"), QStringLiteral("No account required"),
                                      StudioTypography::callout(), StudioPalette::signalMoss(), step),
                   step),
        1);
    cards->addWidget(statusCard(StudioPalette::patinaBronze(), QStringLiteral("Cloud profile & sync"),
                                QStringLiteral("cloud"),
                                QStringLiteral("Coming soon as an optional Zirara Rudez milestone. Local work will "
                                               "remain available without an account."),
                                makeEyebrow(QStringLiteral("COMING SOON"), step), step),
                     1);
    layout->addLayout(cards);

    auto* notice = panel(step);
    notice->setObjectName(QStringLiteral("profile-onboarding-sign-in"));
    auto* noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(StudioInsets::popover, StudioInsets::popover, StudioInsets::popover,
                                  StudioInsets::popover);
    noticeRow->setSpacing(StudioSpacing::group);
    noticeRow->addWidget(
        makeSymbol(QStringLiteral("key"), StudioSymbolSize::large, StudioPalette::manuscriptIvory(), notice));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(StudioSpacing::stack);
    texts->addWidget(makeText(QStringLiteral("Account sign-in"), StudioTypography::headline(),
                              StudioPalette::manuscriptIvory(), notice));
    texts->addWidget(
        makeText(QStringLiteral("Account sign-in is coming soon and will remain separate from cloud sync. It is not "
                                "available in this beta."),
                 StudioTypography::callout(), StudioPalette::manuscriptMuted(), notice));
    noticeRow->addLayout(texts, 1);
    QLabel* soon = makeLine(QStringLiteral("COMING SOON"), StudioTypography::tag(), StudioPalette::patinaBronzeBright(),
                            notice);
    // The order counts from here: the padding is part of the size hint, the hint sets the height,
    // and the height gives the radius. A text 14 high with 6 above and below makes 26, and so a
    // radius of 13.
    soon->setContentsMargins(capsuleSidePadding, capsuleTopPadding, capsuleSidePadding, capsuleTopPadding);
    // A capsule: as high as its text and padding, rounded at half that height.
    soon->setFixedHeight(soon->sizeHint().height());
    soon->setStyleSheet(StudioStyleSheets::capsule(StudioPalette::patinaBronzeBright(),
                                                   StudioPalette::withAlpha(StudioPalette::patinaBronze(), 0.12),
                                                   soon->height() / 2));
    noticeRow->addWidget(soon, 0, Qt::AlignVCenter);
    layout->addWidget(notice);
    // The preview listens to the draft itself, which is why refresh does not mention it.
    layout->addWidget(new LocalProfilePreview(*m_draft, step));
    layout->addStretch(1);
    m_errors[1] = internal::profileErrorLabel(*m_draft, step);
    layout->addWidget(m_errors[1]);
    auto* buttons = new QHBoxLayout;
    auto* back = button(QStringLiteral("Back"), "profile-onboarding-back", false, step);
    // Going back leaves the draft as it is, so the fields still hold what was typed.
    connect(back, &QPushButton::clicked, this, [this] { setStep(1); });
    buttons->addWidget(back);
    buttons->addStretch(1);
    m_enter = button(QStringLiteral("Enter Studio"), "profile-onboarding-enter", true, step);
    connect(m_enter, &QPushButton::clicked, this, &LocalProfileOnboardingView::saveProfile);
    buttons->addWidget(m_enter);
    layout->addLayout(buttons);
    return step;
}

// Step 1 is the first page and any other number counts as the second, here and in refresh alike. A
// third step would need both changed, along with the two-element arrays for the rail rows and
// error labels.
void LocalProfileOnboardingView::setStep(int step)
{
    m_step = step;
    m_steps->setCurrentIndex(step == 1 ? 0 : 1);
    // Runs before the focus moves, because a disabled button refuses the focus and refresh is what
    // enables m_enter once there is a name.
    refresh();
    // Each step takes the keyboard as it shows, or it would fall to the next button in line ("Back" after
    // "Continue", so that a second Return went back). The first step opens on the one field it needs, not on the
    // photo button that comes before it; the second on the button that ends the onboarding.
    QWidget* first = step == 1 ? m_steps->widget(0)->findChild<QLineEdit*>(QStringLiteral("profile-name"))
                               : static_cast<QWidget*>(m_enter);
    // The field is found by the object name the editor gives it; if there is no such field, the
    // focus stays where it is. During construction the sheet is not showing yet, and Qt keeps the
    // request until its window becomes active.
    if (first) first->setFocus(Qt::OtherFocusReason);
}

// Sets everything afresh from the draft, m_step and m_isSaving and keeps no record of the last
// run, so it can be called at any time and any number of times once the pages exist.
void LocalProfileOnboardingView::refresh()
{
    const bool hasName = !m_draft->trimmedDisplayName().isEmpty();
    m_continue->setEnabled(hasName);
    m_enter->setText(m_isSaving ? QStringLiteral("Saving…") : QStringLiteral("Enter Studio"));
    // Stays disabled while a save is running, so a second press cannot start another one.
    m_enter->setEnabled(!m_isSaving && hasName);
    m_continue->setDefault(m_step == 1);
    m_enter->setDefault(m_step != 1);
    for (int index = 0; index < 2; ++index) {
        QWidget* row = m_railRows[index];
        // True when the row's number is the current step. In step 1, index 0 gives true == true
        // and index 1 gives true == false; in step 2, index 1 gives false == false, which is true
        // again.
        const bool active = (m_step == 1) == (index == 0);
        const QString title = row->property("stepTitle").toString();
        // In step 1 the rows read "Step 1, Identity, current" and "Step 2, Local & cloud". Title
        // and ending go in through one call, so a percent sign in a title would not be taken for a
        // placeholder.
        row->setAccessibleName(QStringLiteral("Step %1, %2%3")
                                   .arg(index + 1)
                                   .arg(title, active ? QStringLiteral(", current") : QString()));
        auto* badge = row->findChild<QLabel*>(QStringLiteral("badge"));
        // A radius of 13 on a badge 26 wide and high makes the capsule a circle. The inactive
        // badge keeps its outline and loses only the fill.
        badge->setStyleSheet(StudioStyleSheets::capsule(
            active ? StudioPalette::patinaBronzeBright() : StudioPalette::manuscriptMuted(),
            active ? StudioPalette::withAlpha(StudioPalette::patinaBronze(), 0.18) : QColor(Qt::transparent),
            stepBadgeSide / 2, active ? StudioPalette::patinaBronzeBright() : StudioPalette::hairlineStrong()));
        auto* name = row->findChild<QLabel*>(QStringLiteral("title"));
        // Starts from a fresh font each time and sets the weight both ways, so a row that was
        // current does not stay bold.
        QFont nameFont = StudioTypography::callout();
        nameFont.setWeight(active ? QFont::DemiBold : QFont::Normal);
        name->setFont(nameFont);
        setTextColour(name, active ? StudioPalette::patinaBronzeBright() : StudioPalette::manuscriptMuted());
    }
}

// Needs no check of its own: m_enter calls it, and refresh enables that button only when there is
// a name and no save is running.
void LocalProfileOnboardingView::saveProfile()
{
    // On success the model clears the onboarding flag, which closes the sheet.
    saveDraft({});
}

}  // namespace zoduze
