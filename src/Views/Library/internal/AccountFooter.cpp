/*
 * Builds a fixed-height button out of an avatar, two labels and a status pixmap, and keeps them in
 * step with the app model. The constructor lays out the children and binds three model signals to
 * refresh(), which rewrites the changing texts, colours, symbol and accessible sentence together.
 * The button itself paints just the backdrop, the top rule and the pressed tint, and its children
 * draw over that. A mouse click and the Return and Enter keys end in the same clicked signal,
 * which runs the callback given at construction.
 */
#include "Views/Library/internal/AccountFooter.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Views/Accounts/LocalProfileAvatarView.h"
#include "Views/Common/ShellPresentation.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zoduze::internal {

namespace {

// The footer's own measures: its height, the avatar, the status symbol and the workspace line's size.
constexpr int footerHeight = 62;
constexpr int footerAvatarSize = 32;
constexpr int footerWorkspaceSize = 8;

}  // namespace

// The model is held by reference and must outlive the footer. The labels get no text here; that is
// left to refresh().
AccountFooter::AccountFooter(StudioAppModel& appModel, std::function<void()> openSettings, QWidget* parent)
    : QAbstractButton(parent)
    , m_appModel(appModel)
    , m_avatar(new LocalProfileAvatarView(appModel.localWriterDisplayName(), appModel.localProfileAvatarData(),
                                          footerAvatarSize, this))
    , m_name(new QLabel(this))
    , m_workspace(new QLabel(this))
    , m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("account-footer"));
    setToolTip(QStringLiteral("Open local profile settings"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(footerHeight);
    StudioFocusRing::attach(this, StudioRadius::chip);

    m_name->setObjectName(QStringLiteral("account-footer-name"));
    QFont nameFont = StudioTypography::callout();
    nameFont.setWeight(QFont::DemiBold);
    m_name->setFont(nameFont);
    setTextColour(m_name, StudioPalette::manuscriptIvory());
    m_name->setTextFormat(Qt::PlainText);
    // A label otherwise claims at least the width of its text; a minimum of 1 lets a long name be
    // cut off instead of widening the sidebar.
    m_name->setMinimumWidth(1);

    m_workspace->setObjectName(QStringLiteral("account-footer-workspace"));
    QFont workspaceFont = StudioTypography::mono(footerWorkspaceSize, QFont::Medium);
    workspaceFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
    m_workspace->setFont(workspaceFont);

    m_status->setObjectName(QStringLiteral("account-footer-status"));
    m_status->setFixedSize(StudioSymbolSize::small, StudioSymbolSize::small);

    // Mouse events over the avatar and the labels go to the button beneath them, so the whole
    // footer presses as one.
    for (QWidget* child : {static_cast<QWidget*>(m_avatar), static_cast<QWidget*>(m_name),
                           static_cast<QWidget*>(m_workspace), static_cast<QWidget*>(m_status)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(StudioSpacing::stack);
    texts->addStretch(1);
    texts->addWidget(m_name);
    texts->addWidget(m_workspace);
    texts->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    // The top keeps the room of the rule the footer draws there.
    layout->setContentsMargins(StudioInsets::panel, StudioControlHeight::rule, StudioInsets::panel, StudioInsets::none);
    layout->setSpacing(StudioSpacing::field);
    layout->addWidget(m_avatar, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->addWidget(m_status, 0, Qt::AlignVCenter);

    // Calling an empty std::function throws, so a footer made without a callback just ignores the
    // click.
    connect(this, &QAbstractButton::clicked, this, [openSettings = std::move(openSettings)] {
        if (openSettings) openSettings();
    });
    bind(&m_appModel,
         {&StudioAppModel::sessionChanged, &StudioAppModel::localProfileChanged,
          &StudioAppModel::localProfileAvatarDataChanged},
         this, [this] { refresh(); });
}

QSize AccountFooter::sizeHint() const
{
    // The width comes from the layout; the height repeats the fixed one so that the hint and the
    // real size agree.
    return {QAbstractButton::sizeHint().width(), footerHeight};
}

void AccountFooter::refresh()
{
    const QString name = m_appModel.localWriterDisplayName();
    // Read once, so that the line, the colours, the symbol and the accessible sentence agree
    // within one refresh.
    const bool cloud = hasCloudSession(m_appModel);
    m_avatar->setDisplayName(name);
    m_avatar->setAvatarPNGData(m_appModel.localProfileAvatarData());
    m_name->setText(name);
    m_workspace->setText(cloud ? QStringLiteral("CLOUD WORKSPACE") : QStringLiteral("LOCAL WORKSPACE"));
    QColor muted = StudioPalette::manuscriptMuted();
    muted.setAlphaF(0.7f);
    setTextColour(m_workspace, cloud ? StudioPalette::signalMoss() : muted);
    m_statusSymbol = cloud ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("internaldrive");
    const QColor statusColor = cloud ? StudioPalette::signalMoss() : StudioPalette::patinaBronze();
    // The symbol is rendered for the pixel ratio of the moment, which keeps it sharp on a dense
    // screen.
    m_status->setPixmap(StudioSymbols::pixmap(m_statusSymbol, QSize(StudioSymbolSize::small, StudioSymbolSize::small),
                                              statusColor, devicePixelRatioF()));
    // A pixmap does not tell which symbol it shows; the property keeps the name readable from
    // outside.
    m_status->setProperty("symbol", m_statusSymbol);
    // The button is read as one sentence. For a writer named Ada without a cloud session it is
    // "Ada, local workspace, no account required, open profile settings".
    setAccessibleName(name
                      + (cloud ? QStringLiteral(", Zirara rudez connected, open profile settings")
                               : QStringLiteral(", local workspace, no account required, open profile settings")));
}

void AccountFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor backdrop = StudioPalette::scoreBlack();
    backdrop.setAlphaF(0.68f);
    painter.fillRect(rect(), backdrop);
    painter.fillRect(QRect(0, 0, width(), StudioControlHeight::rule), StudioPalette::hairline());
    // A faint white, 12 of 255 in alpha, marks the press; it starts below the rule so that the
    // line keeps its colour.
    if (isDown()) painter.fillRect(rect().adjusted(0, StudioControlHeight::rule, 0, 0), QColor(255, 255, 255, 12));
}

void AccountFooter::keyPressEvent(QKeyEvent* event)
{
    // click() goes through the normal button path, so the same connection runs as for the mouse.
    // Other keys, Space among them, are left to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace zoduze::internal
