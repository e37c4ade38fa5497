/*
 * Builds the settings page once, as a scrolling column of header, profile card, account rows,
 * cloud notice and footer, and from then on only changes texts and visibility. The make functions
 * keep pointers to the labels, rows and buttons that vary, and refresh() fills them from the
 * application model whenever one of three model signals arrives. Sheets work through two flags: a
 * button raises one, its signal makes the matching presentation look again, and the presentation's
 * callbacks lower it. The parts must therefore exist before refresh() is bound, since it uses them
 * without checking for null.
 */
#include "Shell/StudioSettingsView.h"

#include "DesignSystem/StudioEyebrow.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioStyleSheets.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Views/Accounts/AuthenticationView.h"
#include "Views/Accounts/LocalProfileAvatarView.h"
#include "Views/Accounts/LocalProfileEditorSheet.h"
#include "Views/Common/ShellPresentation.h"
#include "Views/Common/ViewBinding.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zoduze {

namespace {

// The text styles of the window, in pixels: one point of the design is one pixel.
enum class TextStyle { title2, headline, callout, caption };

// The window's title is set in the interface family at a size of its own, smaller than a sheet's manuscript title.
constexpr int settingsTitleSize = 17;
// The avatar of the profile card.
constexpr int settingsAvatarSide = 64;

// Makes a label with one of the window's text styles. `secondary` mutes its colour, and an empty
// `objectName` leaves the label unnamed. With a null `parent` the caller has to hand the label on
// to an owner, as makeRow() does for its value.
QLabel* makeLabel(const QString& text, TextStyle style, bool secondary, QWidget* parent, const QString& objectName = {})
{
    auto* label = new QLabel(text, parent);
    // Names, email addresses and locations from the model pass through these labels. Left to
    // detect the format itself, QLabel could read a text containing tags as markup instead of
    // showing it as typed.
    label->setTextFormat(Qt::PlainText);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    switch (style) {
    case TextStyle::title2: label->setFont(StudioTypography::text(settingsTitleSize, QFont::DemiBold)); break;
    case TextStyle::headline: label->setFont(StudioTypography::headline()); break;
    case TextStyle::callout: label->setFont(StudioTypography::callout()); break;
    case TextStyle::caption: label->setFont(StudioTypography::caption()); break;
    }
    if (secondary) {
        // The palette is copied, changed in one role and set again, so the label's other colours
        // stay as they were.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, StudioPalette::manuscriptMuted());
        label->setPalette(palette);
    }
    return label;
}

// A label and its value at the far end of the row.
QWidget* makeRow(const QString& label, QLabel* value, QWidget* parent)
{
    // The row takes over `value`, which must not be null. Callers that keep a pointer to it, such
    // as the email label, can go on setting its text as long as the row lives.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->addWidget(makeLabel(label, TextStyle::callout, false, row));
    // The stretch takes up the spare width, which pushes the value to the far end.
    layout->addStretch(1);
    value->setParent(row);
    layout->addWidget(value);
    return row;
}

// The quieter card of the cloud notice: white at 0.025 inside a hairline, at a card's corners.
class NoticeCard final : public QWidget {
public:
    explicit NoticeCard(QWidget* parent)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen one unit wide paints half a unit to either side of its path. Drawing half a unit
        // inside keeps the whole line within the widget: at 100 by 60 the path runs from 0.5 to
        // 99.5 across and 0.5 to 59.5 down, so the stroke ends exactly at the edges.
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = StudioShapes::continuousRoundedRect(bounds, StudioRadius::card);
        QColor fill(Qt::white);
        fill.setAlphaF(0.025f);
        // Filled before the outline, so the hairline lies on top of the fill.
        painter.fillPath(shape, fill);
        painter.setPen(QPen(StudioPalette::hairline(), 1));
        painter.drawPath(shape);
    }
};

}  // namespace

// Keeps a reference to `appModel`, which must outlive the view. The order matters: the column
// first, then the sheets, and the binding to the model last.
StudioSettingsView::StudioSettingsView(StudioAppModel& appModel, QWidget* parent)
    : QWidget(parent)
    , m_appModel(appModel)
{
    setObjectName(QStringLiteral("settings"));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settings-scroll"));
    // The column takes the width of the viewport, so wrapped texts break to fit it. That is also
    // why no horizontal scroll bar is needed.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The column scrolls with the wheel and follows the focus; the keyboard's first stop is a control in it.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* column = new QWidget(scroll);
    column->setObjectName(QStringLiteral("settings-column"));
    auto* layout = new QVBoxLayout(column);
    // Between the header, the profile card, the account rows, the notice and the footer.
    layout->setSpacing(StudioSpacing::block);
    layout->setContentsMargins(StudioInsets::wideSheet, StudioInsets::wideSheet, StudioInsets::wideSheet,
                               StudioInsets::wideSheet);
    // The make functions create their widgets as children of the view; adding them to this layout
    // moves them into the column, so that they scroll with it.
    layout->addWidget(makeHeader());
    auto* divider = new QFrame(column);
    divider->setFixedHeight(StudioControlHeight::rule);
    divider->setStyleSheet(StudioStyleSheets::fill(StudioPalette::hairline()));
    layout->addWidget(divider);
    layout->addWidget(makeProfileCard());
    layout->addWidget(makeAccountRows());
    layout->addWidget(makeCloudNotice());
    layout->addWidget(makeFooter());
    // In a window taller than the content, the spare height gathers here instead of spreading the
    // sections apart.
    layout->addStretch(1);
    scroll->setWidget(column);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    outer->addWidget(scroll);

    setUpSheets();
    // Any of the three signals runs the same full refresh(), so it does not matter which part of
    // the model changed or in what order the signals come.
    bind(&m_appModel,
         {&StudioAppModel::sessionChanged, &StudioAppModel::localProfileChanged,
          &StudioAppModel::localProfileAvatarDataChanged},
         this, [this] { refresh(); });
}

// The flag is set before the signal goes out, because the presentation reads it while handling the
// signal. The signal is sent even when the value stays the same, so listeners must accept repeats.
void StudioSettingsView::setSigningIn(bool value)
{
    m_isSigningIn = value;
    emit isSigningInChanged();
}

// Works as setSigningIn() does, for the profile editor: first the flag, then the signal.
void StudioSettingsView::setEditingProfile(bool value)
{
    m_isEditingProfile = value;
    emit isEditingProfileChanged();
}

QWidget* StudioSettingsView::makeHeader()
{
    auto* header = new QWidget(this);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::caption);
    layout->addWidget(
        makeLabel(QStringLiteral("Zazadu Vodoro"), TextStyle::title2, false, header, QStringLiteral("settings-title")));
    layout->addWidget(makeLabel(QStringLiteral("A native writing room for songs."), TextStyle::callout, true, header,
                                QStringLiteral("settings-subtitle")));
    return header;
}

// Lays out avatar, text lines, stretch and button in one row. The labels and the button start
// without text and get it from refresh().
QWidget* StudioSettingsView::makeProfileCard()
{
    auto* card = new StudioPanel(StudioInsets::panel, this);
    card->setObjectName(QStringLiteral("settings-profile-card"));
    // Kept as a member because refresh() puts each new avatar into this row. It has no parent
    // until the card's content layout adopts it.
    m_cardRow = new QHBoxLayout;
    m_cardRow->setSpacing(StudioSpacing::card);
    card->contentLayout()->addLayout(m_cardRow);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(StudioSpacing::caption);
    m_name = makeLabel({}, TextStyle::headline, false, card, QStringLiteral("settings-profile-name"));
    m_role = makeLabel({}, TextStyle::callout, true, card, QStringLiteral("settings-profile-role"));
    m_location = makeLabel({}, TextStyle::caption, true, card, QStringLiteral("settings-profile-location"));
    lines->addWidget(m_name);
    lines->addWidget(m_role);
    lines->addWidget(m_location);

    m_profileButton = new QPushButton(card);
    m_profileButton->setObjectName(QStringLiteral("settings-profile-button"));
    // The button only raises the flag. Whether the editor edits an existing profile or starts a
    // new one follows from the model when the sheet is made.
    connect(m_profileButton, &QPushButton::clicked, this, [this] { setEditingProfile(true); });

    // The avatar goes first, in front of the lines, once refresh() has made it.
    m_cardRow->addLayout(lines);
    m_cardRow->addStretch(1);
    m_cardRow->addWidget(m_profileButton, 0, Qt::AlignVCenter);
    return card;
}

// Builds both account states at once, one group of rows for local use and one for a cloud session.
// refresh() shows exactly one of them, so switching sessions creates no widgets.
QWidget* StudioSettingsView::makeAccountRows()
{
    auto* rows = new QWidget(this);
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::none);

    m_localRows = new QWidget(rows);
    m_localRows->setObjectName(QStringLiteral("settings-local-rows"));
    auto* local = new QVBoxLayout(m_localRows);
    local->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    local->setSpacing(StudioSpacing::row);
    local->addWidget(makeRow(
        QStringLiteral("Mode"),
        makeLabel(QStringLiteral("Local only"), TextStyle::callout, true, nullptr, QStringLiteral("settings-mode")),
        m_localRows));
    auto* note = makeLabel(QStringLiteral("Create, edit, save, open, and export projects without an account."),
                           TextStyle::callout, true, m_localRows, QStringLiteral("settings-local-note"));
    // Unwrapped, the sentence would ask for its full length in one line, and the column cannot be
    // scrolled sideways.
    note->setWordWrap(true);
    local->addWidget(note);

    m_cloudRows = new QWidget(rows);
    m_cloudRows->setObjectName(QStringLiteral("settings-cloud-rows"));
    auto* cloud = new QVBoxLayout(m_cloudRows);
    cloud->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    cloud->setSpacing(StudioSpacing::row);
    // Made without a parent because makeRow() gives them one just below. The members stay so that
    // refresh() can write the account's name and email.
    m_cloudAccount = makeLabel({}, TextStyle::callout, true, nullptr, QStringLiteral("settings-cloud-account"));
    m_email = makeLabel({}, TextStyle::callout, true, nullptr, QStringLiteral("settings-email"));
    cloud->addWidget(makeRow(QStringLiteral("Cloud account"), m_cloudAccount, m_cloudRows));
    cloud->addWidget(makeRow(QStringLiteral("Email"), m_email, m_cloudRows));
    // This row's text is fixed: the group it belongs to is visible only during a cloud session.
    cloud->addWidget(makeRow(QStringLiteral("Zirara rudez"),
                             makeLabel(QStringLiteral("Connected"), TextStyle::callout, true, nullptr,
                                       QStringLiteral("settings-cloud-status")),
                             m_cloudRows));

    layout->addWidget(m_localRows);
    layout->addWidget(m_cloudRows);
    return rows;
}

QWidget* StudioSettingsView::makeCloudNotice()
{
    auto* card = new NoticeCard(this);
    card->setObjectName(QStringLiteral("settings-cloud-notice"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(StudioInsets::panel, StudioInsets::panel, StudioInsets::panel, StudioInsets::panel);
    layout->setSpacing(StudioSpacing::row);

    auto* heading = new QHBoxLayout;
    auto* symbol = new QLabel(card);
    symbol->setObjectName(QStringLiteral("settings-cloud-symbol"));
    // Drawn for the view's pixel ratio, so that the symbol is sharp on a scaled display too.
    symbol->setPixmap(StudioSymbols::pixmap(QStringLiteral("cloud"),
                                            QSize(StudioSymbolSize::medium, StudioSymbolSize::medium),
                                            StudioPalette::manuscriptIvory(), devicePixelRatioF()));
    heading->addWidget(symbol);
    heading->addWidget(makeLabel(QStringLiteral("Cloud profile & sync"), TextStyle::headline, false, card,
                                 QStringLiteral("settings-cloud-heading")));
    heading->addStretch(1);
    // Its wording depends on the model, so it is styled here and given its text in refresh().
    m_eyebrow = new QLabel(card);
    m_eyebrow->setObjectName(QStringLiteral("settings-cloud-eyebrow"));
    studioEyebrow(m_eyebrow);
    heading->addWidget(m_eyebrow);
    layout->addLayout(heading);

    auto* notice = makeLabel(QStringLiteral("Cloud sync is coming soon. This beta stays local, and your work remains "
                                            "available without an account."),
                             TextStyle::callout, true, card, QStringLiteral("settings-cloud-text"));
    notice->setWordWrap(true);
    layout->addWidget(notice);
    return card;
}

QWidget* StudioSettingsView::makeFooter()
{
    auto* footer = new QWidget(this);
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    auto* build = makeLabel(QStringLiteral("Zazadu Vodoro MVP"), TextStyle::caption, true, footer,
                            QStringLiteral("settings-build"));
    // Replaces the caption font that makeLabel() has just set; the muted colour stays.
    build->setFont(StudioTypography::tag());
    layout->addWidget(build);
    layout->addStretch(1);

    // Both account buttons are made here, and refresh() decides which may show. The feedback
    // button is left alone there and is offered in every state.
    m_signOut = new QPushButton(QStringLiteral("Sign Out"), footer);
    m_signOut->setObjectName(QStringLiteral("settings-sign-out"));
    // The panel changes when the model publishes the local session that replaces the cloud one.
    connect(m_signOut, &QPushButton::clicked, this, [this] { m_appModel.signOut(); });
    m_signIn = new QPushButton(QStringLiteral("Sign In for Cloud…"), footer);
    m_signIn->setObjectName(QStringLiteral("settings-sign-in"));
    connect(m_signIn, &QPushButton::clicked, this, [this] { setSigningIn(true); });
    m_betaFeedback = new QPushButton(QStringLiteral("Beta Feedback…"), footer);
    m_betaFeedback->setObjectName(QStringLiteral("settings-beta-feedback"));
    // Only the primary window answers: nothing opens here.
    connect(m_betaFeedback, &QPushButton::clicked, this, &StudioSettingsView::betaFeedbackRequested);
    layout->addWidget(m_signOut);
    layout->addWidget(m_signIn);
    layout->addWidget(m_betaFeedback);
    return footer;
}

// Connects each flag to a presentation made of three functions: one tells from the flag whether
// the sheet should be up, one makes the sheet, and one lowers the flag again. Lowering it through
// the setter sends the signal, so the presentation looks at the flag once more.
void StudioSettingsView::setUpSheets()
{
    auto* signIn = new ShellPresentation(
        this, [this] { return ShellPresentation::whileRaised(m_isSigningIn); },
        [this](QWidget* host) {
            auto* sheet = new AuthenticationView(m_appModel, host);
            // A second way to lower the flag: the sheet also goes when a cloud session begins,
            // without the writer having to dismiss it.
            endWhenCloudSessionBegins(sheet, m_appModel, [this] { setSigningIn(false); });
            return sheet;
        },
        [this](QDialog*) { setSigningIn(false); });
    // The presentation is the connection's context as well, so the connection ends with it and the
    // captured pointer is not used afterwards.
    connect(this, &StudioSettingsView::isSigningInChanged, signIn, [signIn] { signIn->refresh(); });

    // The editor starts from the profile as it is when it opens.
    auto* editor = new ShellPresentation(
        this, [this] { return ShellPresentation::whileRaised(m_isEditingProfile); },
        [this](QWidget* host) {
            return new LocalProfileEditorSheet(m_appModel, m_appModel.localProfile(),
                                               m_appModel.localProfileAvatarData(), m_appModel.localWriterID(), host);
        },
        [this](QDialog*) { setEditingProfile(false); });
    connect(this, &StudioSettingsView::isEditingProfileChanged, editor, [editor] { editor->refresh(); });
}

// Reads everything afresh from the model and keeps no earlier state, so it can run at any time and
// any number of times once the constructor has built the parts.
void StudioSettingsView::refresh()
{
    const QString name = m_appModel.localWriterDisplayName();
    const std::optional<LocalWriterProfileV1>& profile = m_appModel.localProfile();

    // The avatar draws once from what it is given: a new one replaces it.
    delete m_avatar;
    // Takes the name label's parent, the widget that holds the rest of the row. Deleting the old
    // avatar also took it out of the layout, so index 0 is again the place before the lines; on
    // the first run there was none to delete.
    m_avatar = new LocalProfileAvatarView(name, m_appModel.localProfileAvatarData(), settingsAvatarSide,
                                          m_name->parentWidget());
    m_cardRow->insertWidget(0, m_avatar, 0, Qt::AlignVCenter);

    m_name->setText(name);
    if (profile) {
        // A role displayed as "Writer" with the company "North" reads "Writer · North"; without a
        // company the role stands alone, with no separator.
        QString role = displayName(profile->primaryRole);
        if (profile->companyOrPublisher) role += QStringLiteral(" · ") + *profile->companyOrPublisher;
        m_role->setText(role);
    } else {
        m_role->setText(QStringLiteral("No deliberate local profile yet"));
    }
    m_location->setText(profile ? profile->location.value_or(QString()) : QString());
    // Without a location the label is hidden, not just emptied, so that it leaves no blank line
    // under the role.
    m_location->setVisible(profile && profile->location);
    m_profileButton->setText(profile ? QStringLiteral("Edit Profile…") : QStringLiteral("Set Up Profile…"));

    const bool cloudSession = hasCloudSession(m_appModel);
    const bool cloudConfigured = m_appModel.isCloudConfigured();
    m_localRows->setVisible(!cloudSession);
    m_cloudRows->setVisible(cloudSession);
    // The session is read only behind this check, since a local writer may have none to read.
    if (cloudSession) {
        m_cloudAccount->setText(m_appModel.session()->displayName);
        m_email->setText(m_appModel.session()->email);
    }
    // Follows the configuration alone, whether or not anyone is signed in.
    m_eyebrow->setText(cloudConfigured ? QStringLiteral("PRIVATE ALPHA") : QStringLiteral("COMING SOON"));
    m_signOut->setVisible(cloudSession);
    // During a cloud session only "Sign Out" shows. Without one, "Sign In" shows if the cloud is
    // configured; if it is not, neither button does.
    m_signIn->setVisible(!cloudSession && cloudConfigured);
}

}  // namespace zoduze
