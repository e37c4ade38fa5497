#include "Views/Library/internal/AccountFooter.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Views/Accounts/LocalProfileAvatarView.h"
#include "Views/Common/ShellPresentation.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zoduze::internal {

namespace {

constexpr int statusSymbolSize = 13;

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}  // namespace

AccountFooter::AccountFooter(StudioAppModel& appModel, std::function<void()> openSettings, QWidget* parent)
    : QAbstractButton(parent)
    , m_appModel(appModel)
    , m_avatar(
          new LocalProfileAvatarView(appModel.localWriterDisplayName(), appModel.localProfileAvatarData(), 32, this))
    , m_name(new QLabel(this))
    , m_workspace(new QLabel(this))
    , m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("account-footer"));
    setToolTip(QStringLiteral("Open local profile settings"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(62);
    StudioFocusRing::attach(this, 6);

    m_name->setObjectName(QStringLiteral("account-footer-name"));
    QFont nameFont = m_name->font();
    nameFont.setPixelSize(12);
    nameFont.setWeight(QFont::DemiBold);
    m_name->setFont(nameFont);
    setTextColor(m_name, StudioPalette::manuscriptIvory());
    m_name->setTextFormat(Qt::PlainText);
    m_name->setMinimumWidth(1);

    m_workspace->setObjectName(QStringLiteral("account-footer-workspace"));
    QFont workspaceFont = StudioTypography::mono(8, QFont::Medium);
    workspaceFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
    m_workspace->setFont(workspaceFont);

    m_status->setObjectName(QStringLiteral("account-footer-status"));
    m_status->setFixedSize(statusSymbolSize, statusSymbolSize);

    for (QWidget* child : {static_cast<QWidget*>(m_avatar), static_cast<QWidget*>(m_name),
                           static_cast<QWidget*>(m_workspace), static_cast<QWidget*>(m_status)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addStretch(1);
    texts->addWidget(m_name);
    texts->addWidget(m_workspace);
    texts->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 1, 16, 0);
    layout->setSpacing(11);
    layout->addWidget(m_avatar, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->addWidget(m_status, 0, Qt::AlignVCenter);

    connect(this, &QAbstractButton::clicked, this, [openSettings = std::move(openSettings)] {
        if (openSettings) openSettings();
    });
    for (auto changed : {&StudioAppModel::sessionChanged, &StudioAppModel::localProfileChanged,
                         &StudioAppModel::localProfileAvatarDataChanged})
        connect(&m_appModel, changed, this, &AccountFooter::refresh);
    refresh();
}

QSize AccountFooter::sizeHint() const
{
    return {QAbstractButton::sizeHint().width(), 62};
}

void AccountFooter::refresh()
{
    const QString name = m_appModel.localWriterDisplayName();
    const bool cloud = hasCloudSession(m_appModel);
    m_avatar->setDisplayName(name);
    m_avatar->setAvatarPNGData(m_appModel.localProfileAvatarData());
    m_name->setText(name);
    m_workspace->setText(cloud ? QStringLiteral("CLOUD WORKSPACE") : QStringLiteral("LOCAL WORKSPACE"));
    QColor muted = StudioPalette::manuscriptMuted();
    muted.setAlphaF(0.7f);
    setTextColor(m_workspace, cloud ? StudioPalette::signalMoss() : muted);
    m_statusSymbol = cloud ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("internaldrive");
    const QColor statusColor = cloud ? StudioPalette::signalMoss() : StudioPalette::patinaBronze();
    m_status->setPixmap(StudioSymbols::pixmap(m_statusSymbol, QSize(statusSymbolSize, statusSymbolSize), statusColor,
                                              devicePixelRatioF()));
    m_status->setProperty("symbol", m_statusSymbol);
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
    painter.fillRect(QRect(0, 0, width(), 1), StudioPalette::hairline());
    if (isDown()) painter.fillRect(rect().adjusted(0, 1, 0, 0), QColor(255, 255, 255, 12));
}

void AccountFooter::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace zoduze::internal
