/*
 * Shows the sheet for signing in, requesting an account or continuing with Google, over a dark
 * ground with a bronze glow. The constructor builds a brand pane and a form panel, connects the
 * fields, and then sets the mode, which needs the widgets the form panel made. One flag,
 * m_isCreatingAccount, picks the texts and, on submit, the operation. Typing, loading changes and
 * mode switches all end in refresh, which enables or disables the main and Google buttons. The
 * requests themselves belong to the app model and are started through runViewOperation.
 */
#include "Views/Accounts/AuthenticationView.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Common/ViewOperation.h"

#include <QBoxLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace zoduze {

namespace {

constexpr int glowDiameter = 620;
constexpr int glowBlur = 80;
// Counted in graphemes, not in QChar units; see refresh.
constexpr int minimumPasswordLength = 8;
constexpr int sheetWidth = 940;
constexpr int sheetHeight = 650;
// The sheet's room around the brand pane and the form, and the gap between them.
constexpr int sheetInset = 64;
// At the sheet's width of 940, two insets of 64, this gap and the form's 390 leave 352 for the
// brand pane, so paragraphWidth is a ceiling that matters only on wider sheets.
constexpr int paneGap = 70;
constexpr int monogramSide = 48;
constexpr int monogramLetterSize = 24;
constexpr int brandNameSize = 22;
constexpr int brandHeadlineSize = 46;
constexpr int paragraphSize = 16;
constexpr int paragraphWidth = 460;
constexpr int authenticationFormWidth = 390;

// The 48-px monogram: a bronze rounded square holding a "V".
class Monogram final : public QWidget {
public:
    explicit Monogram(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(monogramSide, monogramSide);
        // The letter is painted and not held as text, so this name is all that a screen reader
        // gets.
        setAccessibleName(QStringLiteral("Zazadu Vodoro"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset of 0.6 is half the 1.2 pen: a stroke lies half outside its path, and without
        // the inset the widget's edge would cut it.
        const QPainterPath shape = StudioShapes::continuousRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6),
                                                                       StudioRadius::card);
        painter.strokePath(shape, QPen(StudioPalette::patinaBronze(), 1.2));
        painter.setFont(StudioTypography::manuscript(monogramLetterSize, QFont::DemiBold));
        painter.setPen(StudioPalette::manuscriptIvory());
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("V"));
    }
};

// The decoration's blurred circle, drawn once: a radial gradient that holds the circle's opacity to the
// edge less the blur radius and fades out over twice the blur radius.
QPixmap renderGlow()
{
    // The blur reaches 80 beyond the circle on each side: 620 + 160 gives a pixmap of 780 and a
    // gradient radius of 390.
    const int size = glowDiameter + 2 * glowBlur;
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined until it is filled, and the gradient is blended over
    // what is there.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = size / 2.0;
    QRadialGradient gradient(QPointF(radius, radius), radius);
    const QColor colour = StudioPalette::withAlpha(StudioPalette::patinaBronze(), 0.08);
    // A gradient stop is a fraction of the radius: (310 - 80) / 390 is about 0.59. The fade then
    // runs from 230 to 390, and at the circle's own edge, 310, it is halfway, at an opacity of
    // 0.04.
    const qreal solid = (glowDiameter / 2.0 - glowBlur) / radius;
    gradient.setColorAt(0, colour);
    gradient.setColorAt(solid, colour);
    // Beyond the last stop the gradient keeps that stop's colour, so the square's corners stay
    // transparent and no edge shows.
    gradient.setColorAt(1, StudioPalette::withAlpha(StudioPalette::patinaBronze(), 0));
    painter.fillRect(pixmap.rect(), gradient);
    return pixmap;
}

}  // namespace

// The glow is rendered once here and kept, so that a repaint only has to copy it.
AuthenticationView::AuthenticationView(StudioAppModel& appModel, QWidget* parent)
    : StudioSheet(QStringLiteral("Cloud Account"), QStringLiteral("authentication-sheet"), parent)
    , m_appModel(appModel)
    , m_glow(renderGlow())
{
    setAccessibleName(QStringLiteral("Cloud Account"));
    setMinimumSize(sheetWidth, sheetHeight);

    // On a screen narrower than the sheet the brand stands over the form, and the sheet scrolls downwards.
    const bool narrow = hasLessRoomThan(QSize(sheetWidth, sheetHeight));
    auto* row = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    const int inset = narrow ? StudioInsets::wideSheet : sheetInset;
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(narrow ? StudioSpacing::page : paneGap);
    if (narrow) {
        row->addWidget(makeBrandPane(narrow));
        // Centred in a row of its own, which tells the column its height at its own width.
        auto* centred = new QHBoxLayout;
        // Equal stretches on both sides keep the fixed-width form in the middle at whatever width
        // the sheet has.
        centred->addStretch(1);
        centred->addWidget(makeFormPanel());
        centred->addStretch(1);
        row->addLayout(centred);
    } else {
        // The brand pane has the only stretch and takes the spare width, while the form keeps its
        // fixed width.
        row->addWidget(makeBrandPane(narrow), 1, Qt::AlignVCenter);
        row->addWidget(makeFormPanel(), 0, Qt::AlignVCenter);
    }

    // The fields exist only after makeFormPanel has run, so these connections must stay below the
    // layout code.
    connect(m_email, &QLineEdit::textChanged, this, &AuthenticationView::refresh);
    connect(m_password, &QLineEdit::textChanged, this, &AuthenticationView::refresh);
    bind(&m_appModel, &StudioAppModel::isLoadingChanged, this, [this] { refresh(); });
    // The title, main button and mode link have no text until this call, which also sets the
    // buttons' first enabled state through refresh.
    setCreatingAccount(false);
    m_email->setFocus();
}

QWidget* AuthenticationView::makeBrandPane(bool narrow)
{
    auto* pane = new QWidget(this);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    column->setSpacing(StudioSpacing::section);

    auto* brand = new QHBoxLayout;
    brand->setSpacing(StudioSpacing::field);
    brand->addWidget(new Monogram(pane));
    brand->addWidget(makeLine(QStringLiteral("Zazadu Vodoro"), StudioTypography::text(brandNameSize, QFont::DemiBold),
                              StudioPalette::manuscriptIvory(), pane));
    // The stretch takes the rest of the row, so the monogram and the name stay together at the
    // start.
    brand->addStretch();
    column->addLayout(brand);

    auto* headline = makeLine(QStringLiteral("<div style=\"line-height:110%\">A native writing room<br>for "
                                             "songs.</div>"),
                              StudioTypography::manuscript(brandHeadlineSize, QFont::Medium),
                              StudioPalette::manuscriptIvory(), pane, QStringLiteral("authentication-headline"));
    // Our own fixed text: the line height of the two lines is set in markup.
    headline->setTextFormat(Qt::RichText);
    // In the wide layout the markup's own break makes the two lines; in the narrow one the
    // headline may also wrap, so that it does not force the pane wider than the screen.
    headline->setWordWrap(narrow);
    column->addWidget(headline);

    auto* paragraph = makeText(QStringLiteral("Write without latency. Keep every take and decision. Invite the people "
                                              "who matter, then leave with files you own."),
                               StudioTypography::text(paragraphSize), StudioPalette::manuscriptMuted(), pane);
    paragraph->setMaximumWidth(paragraphWidth);
    column->addWidget(paragraph);

    column->addWidget(makeSymbolWithText(QStringLiteral("checkmark.shield"),
                                         QStringLiteral("Local work remains editable when the cloud is unavailable."),
                                         StudioTypography::body(), StudioPalette::signalMoss(), pane));
    return pane;
}

// Creates the widgets that refresh, setCreatingAccount and submit use through members, so it has
// to run before any of them.
QWidget* AuthenticationView::makeFormPanel()
{
    auto* panel = new StudioPanel(StudioInsets::wideSheet, this);
    panel->setObjectName(QStringLiteral("authentication-form"));
    panel->setFixedWidth(authenticationFormWidth);
    QVBoxLayout* column = panel->contentLayout();
    column->setSpacing(StudioSpacing::block);

    // Left empty here because the wording depends on the mode; setCreatingAccount fills it in, as
    // it does for the main button and the mode link.
    m_title = makeText({}, StudioTypography::title(), StudioPalette::manuscriptIvory(), panel,
                       QStringLiteral("authentication-title"));
    column->addWidget(m_title);
    column->addWidget(makeText(QStringLiteral("An account is required only for sync, backup, review links, and "
                                              "collaboration."),
                               StudioTypography::body(), StudioPalette::manuscriptMuted(), panel));

    m_email = new QLineEdit(panel);
    m_email->setObjectName(QStringLiteral("authentication-email"));
    m_email->setPlaceholderText(QStringLiteral("Email"));
    m_email->setAccessibleName(QStringLiteral("Email address"));
    // These hints steer input methods such as an on-screen keyboard; they do not check what is
    // typed.
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    column->addWidget(m_email);
    m_password = new QLineEdit(panel);
    m_password->setObjectName(QStringLiteral("authentication-password"));
    m_password->setPlaceholderText(QStringLiteral("Password"));
    m_password->setAccessibleName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    column->addWidget(m_password);

    m_mainButton = new QPushButton(panel);
    m_mainButton->setObjectName(QStringLiteral("authentication-main"));
    StudioPrimaryButtonStyle::apply(m_mainButton);
    // As the dialog's default button it is pressed by Enter in a text field, so the keyboard takes
    // the same path through submit as a click. While it is disabled, Enter starts nothing.
    m_mainButton->setDefault(true);
    m_mainButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_mainButton, &QPushButton::clicked, this, &AuthenticationView::submit);
    column->addWidget(m_mainButton);

    m_googleButton = new QPushButton(QStringLiteral("Continue with Google"), panel);
    m_googleButton->setObjectName(QStringLiteral("authentication-google"));
    StudioSecondaryButtonStyle::apply(m_googleButton);
    m_googleButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Needs neither field, which is why refresh ties this button only to the app model's state.
    connect(m_googleButton, &QPushButton::clicked, this,
            [this] { runViewOperation(this, m_appModel.signInWithGoogle()); });
    column->addWidget(m_googleButton);

    auto* divider = new QFrame(panel);
    divider->setFixedHeight(StudioControlHeight::rule);
    // The frame has no shape of its own: the line seen is its background, so it needs both the
    // automatic fill and the palette colour below.
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, StudioPalette::hairline());
    divider->setPalette(dividerPalette);
    column->addWidget(divider);

    auto* links = new QHBoxLayout;
    // Looks like a link but stays a button, so it can be focused and pressed from the keyboard;
    // the focus ring attached below shows where the focus is.
    m_modeLink = new QPushButton(panel);
    m_modeLink->setObjectName(QStringLiteral("authentication-mode"));
    m_modeLink->setFlat(true);
    m_modeLink->setCursor(Qt::PointingHandCursor);
    QFont linkFont = StudioTypography::body();
    linkFont.setUnderline(true);
    m_modeLink->setFont(linkFont);
    QPalette linkPalette = m_modeLink->palette();
    linkPalette.setColor(QPalette::ButtonText, StudioPalette::manuscriptIvory());
    m_modeLink->setPalette(linkPalette);
    StudioFocusRing::attach(m_modeLink, StudioRadius::bare);
    // The flag is read at the time of the click, so each press turns the mode round.
    connect(m_modeLink, &QPushButton::clicked, this, [this] { setCreatingAccount(!m_isCreatingAccount); });
    links->addWidget(m_modeLink);
    links->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), panel);
    cancel->setObjectName(QStringLiteral("authentication-cancel"));
    StudioSecondaryButtonStyle::apply(cancel);
    // Refresh never touches this button, so the sheet can be left while a request is loading.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    links->addWidget(cancel);
    column->addLayout(links);
    return panel;
}

// Changes only the flag and the wording: an email and password already typed stay in the fields
// when the mode is switched.
void AuthenticationView::setCreatingAccount(bool creating)
{
    m_isCreatingAccount = creating;
    m_title->setText(creating ? QStringLiteral("Request your Studio account")
                              : QStringLiteral("Enter the writing room"));
    m_mainButton->setText(creating ? QStringLiteral("Request Account") : QStringLiteral("Sign In"));
    m_modeLink->setText(creating ? QStringLiteral("I already have an account") : QStringLiteral("Request an account"));
    // The accessible name has to follow each change of the text, or a screen reader would go on
    // announcing the earlier mode.
    m_modeLink->setAccessibleName(m_modeLink->text());
    refresh();
}

void AuthenticationView::refresh()
{
    // While the app model is loading both buttons are off, so a second request cannot be started
    // from them.
    const bool ready = m_appModel.isCloudConfigured() && !m_appModel.isLoading();
    m_mainButton->setEnabled(ready && !m_email->text().isEmpty()
                             && Text::graphemeCount(m_password->text()) >= minimumPasswordLength);
    m_googleButton->setEnabled(ready);
}

void AuthenticationView::submit()
{
    // The button's state holds the result of refresh's conditions, so they are not repeated here
    // and a call that did not come from a click is held to them too.
    if (!m_mainButton->isEnabled()) return;
    const QString email = m_email->text();
    const QString password = m_password->text();
    // Only the chosen branch is evaluated, so just one operation is started. The email and
    // password go in as typed, without trimming.
    runViewOperation(this,
                     m_isCreatingAccount ? m_appModel.signUp(email, password) : m_appModel.signIn(email, password));
}

void AuthenticationView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The ground goes first because the glow is translucent and blends with what lies under it.
    painter.fillRect(rect(), StudioPalette::scoreBlack());
    // On a 940 by 650 sheet the middle is (470, 325), so the glow centres on (830, 65) and its
    // pixmap starts at (440, -325); what lies past the top and right edges is clipped. The offset
    // counts from the middle, so the glow moves along when the sheet is resized.
    const QPointF centre = QRectF(rect()).center() + QPointF(360, -260);
    painter.drawPixmap(centre - QPointF(m_glow.width() / 2.0, m_glow.height() / 2.0), m_glow);
}

}  // namespace zoduze
