#include "Views/Accounts/LocalProfileOnboardingView.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioEyebrow.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Foundation/UserDefaults.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Views/Accounts/LocalProfileDraft.h"
#include "Views/Accounts/LocalProfileIdentityEditor.h"
#include "Views/Accounts/LocalProfilePreview.h"
#include "Views/Accounts/internal/ProfileText.h"
#include "Views/Common/StudioBrandLogo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace zoduze {

namespace {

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
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        internal::paintCard(painter, rect(), m_radius, m_fill, m_stroke);
    }

private:
    qreal m_radius;
    QColor m_fill;
    QColor m_stroke;
};

CardFrame* panel(QWidget* parent)
{
    return new CardFrame(10, StudioPalette::withAlpha(Qt::white, 0.025), StudioPalette::hairline(), parent);
}

QLabel* eyebrow(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    studioEyebrow(label);
    return label;
}

QLabel* manuscriptTitle(const QString& text, int size, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(StudioTypography::manuscript(size, QFont::Medium));
    internal::setProfileTextColour(label, StudioPalette::manuscriptIvory());
    return label;
}

QWidget* statusCard(const QColor& tint, const QString& title, const QString& symbol, const QString& body,
                    QWidget* trailer, QWidget* parent)
{
    auto* card = new CardFrame(12, StudioPalette::withAlpha(tint, 0.045), StudioPalette::withAlpha(tint, 0.32), parent);
    card->setMinimumHeight(155);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto* heading = new QWidget(card);
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(8);
    auto* icon = new QLabel(heading);
    icon->setPixmap(
        StudioSymbols::pixmap(symbol, QSize(20, 20), StudioPalette::manuscriptIvory(), parent->devicePixelRatioF()));
    headingRow->addWidget(icon);
    headingRow->addWidget(manuscriptTitle(title, 22, heading), 1);
    layout->addWidget(heading);
    layout->addWidget(internal::profileLabel(body, 12, QFont::Normal, StudioPalette::manuscriptMuted(), card));
    trailer->setParent(card);
    layout->addWidget(trailer);
    layout->addStretch(1);
    return card;
}

QPushButton* button(const QString& text, const char* name, bool primary, QWidget* parent)
{
    auto* result = new QPushButton(text, parent);
    result->setObjectName(QString::fromLatin1(name));
    if (primary) StudioPrimaryButtonStyle::apply(result);
    else StudioSecondaryButtonStyle::apply(result);
    result->setAutoDefault(false);
    return result;
}

}  // namespace

LocalProfileOnboardingView::LocalProfileOnboardingView(StudioAppModel& appModel,
                                                       std::optional<LocalWriterProfileV1> profile,
                                                       std::optional<QByteArray> avatarPNGData, QUuid localUserID,
                                                       QWidget* parent)
    : QDialog(parent)
    , m_appModel(appModel)
    , m_profile(std::move(profile))
    , m_avatarPNGData(std::move(avatarPNGData))
    , m_localUserID(localUserID)
{
    setObjectName(QStringLiteral("profile-onboarding-sheet"));
    setWindowTitle(QStringLiteral("Set Up Your Writer Profile"));
    setAccessibleName(QStringLiteral("Set Up Your Writer Profile"));
    setFixedSize(1180, 720);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, StudioPalette::scoreBlack());
    setPalette(palette);
    m_draft = new LocalProfileDraft(m_profile, m_avatarPNGData, m_localUserID, this);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* root = new QWidget(this);
    root->setObjectName(QStringLiteral("local-profile-onboarding"));
    outer->addWidget(root);
    auto* row = new QHBoxLayout(root);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(progressRail());
    auto* separator = new QWidget(root);
    separator->setFixedWidth(1);
    separator->setAutoFillBackground(true);
    QPalette line = separator->palette();
    line.setColor(QPalette::Window, StudioPalette::hairline());
    separator->setPalette(line);
    row->addWidget(separator);
    auto* content = new QWidget(root);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(34, 34, 34, 34);
    m_steps = new QStackedWidget(content);
    m_steps->addWidget(identityStep());
    m_steps->addWidget(localAndCloudStep());
    contentLayout->addWidget(m_steps);
    row->addWidget(content, 1);

    connect(m_draft, &LocalProfileDraft::changed, this, &LocalProfileOnboardingView::refresh);
    setStep(1);
}

QWidget* LocalProfileOnboardingView::progressRail()
{
    auto* rail = new QWidget(this);
    rail->setObjectName(QStringLiteral("profile-onboarding-rail"));
    rail->setFixedWidth(220);
    rail->setAutoFillBackground(true);
    QPalette palette = rail->palette();
    palette.setColor(QPalette::Window, StudioPalette::tapeBrown());
    rail->setPalette(palette);
    auto* layout = new QVBoxLayout(rail);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->setSpacing(0);
    auto* logo = new StudioBrandLogo(rail);
    logo->setFixedSize(126, 71);
    layout->addWidget(logo, 0, Qt::AlignLeft);
    layout->addSpacing(46);
    m_railRows[0] = profileStep(1, QStringLiteral("Identity"));
    layout->addWidget(m_railRows[0]);
    auto* connector = new QWidget(rail);
    connector->setFixedSize(1, 28);
    connector->setAutoFillBackground(true);
    QPalette connectorPalette = connector->palette();
    connectorPalette.setColor(QPalette::Window, StudioPalette::hairlineStrong());
    connector->setPalette(connectorPalette);
    layout->addSpacing(0);
    auto* connectorRow = new QHBoxLayout;
    connectorRow->setContentsMargins(13, 0, 0, 0);
    connectorRow->addWidget(connector);
    connectorRow->addStretch(1);
    layout->addLayout(connectorRow);
    m_railRows[1] = profileStep(2, QStringLiteral("Local & cloud"));
    layout->addWidget(m_railRows[1]);
    layout->addStretch(1);
    layout->addWidget(internal::symbolLabel(QStringLiteral("lock"), QStringLiteral("Your songs stay yours."), 12,
                                            QFont::Medium, StudioPalette::patinaBronzeBright(), rail));
    return rail;
}

QWidget* LocalProfileOnboardingView::profileStep(int number, const QString& title)
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("profile-onboarding-step-%1").arg(number));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* badge = new QLabel(QString::number(number), row);
    badge->setObjectName(QStringLiteral("badge"));
    badge->setFixedSize(26, 26);
    badge->setAlignment(Qt::AlignCenter);
    layout->addWidget(badge);
    auto* name = new QLabel(title, row);
    name->setObjectName(QStringLiteral("title"));
    layout->addWidget(name, 1);
    row->setProperty("stepTitle", title);
    return row;
}

QWidget* LocalProfileOnboardingView::identityStep()
{
    auto* step = new QWidget(m_steps);
    auto* layout = new QVBoxLayout(step);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);
    layout->addWidget(internal::profileHeader(
        QStringLiteral("STEP 1 OF 2"), QStringLiteral("Your writing identity"), 38,
        QStringLiteral("This personalises your Studio and gives Zoduze a deliberate name to use when preparing "
                       "credits."),
        12, 7, step));
    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    auto* editor = new LocalProfileIdentityEditor(*m_draft, true, step);
    editor->setMaximumWidth(570);
    row->addWidget(editor, 1, Qt::AlignTop);
    row->addWidget(identityNextPanel(), 0, Qt::AlignTop);
    row->addStretch(0);
    layout->addLayout(row);
    layout->addStretch(1);
    m_errors[0] = internal::profileErrorLabel(*m_draft, step);
    layout->addWidget(m_errors[0]);
    auto* buttons = new QHBoxLayout;
    auto* later = button(QStringLiteral("Set Up Later"), "profile-onboarding-later", false, step);
    connect(later, &QPushButton::clicked, this, [this] {
        UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, true);
        m_appModel.setShouldPresentProfileOnboarding(false);
    });
    buttons->addWidget(later);
    buttons->addStretch(1);
    m_continue = button(QStringLiteral("Continue"), "profile-onboarding-continue", true, step);
    connect(m_continue, &QPushButton::clicked, this, [this] {
        if (!m_draft->trimmedDisplayName().isEmpty()) setStep(2);
    });
    buttons->addWidget(m_continue);
    layout->addLayout(buttons);
    return step;
}

QWidget* LocalProfileOnboardingView::identityNextPanel()
{
    auto* next = panel(this);
    next->setFixedWidth(190);
    next->setMinimumHeight(345);
    auto* layout = new QVBoxLayout(next);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);
    layout->addWidget(eyebrow(QStringLiteral("NEXT UP"), next));
    layout->addWidget(manuscriptTitle(QStringLiteral("Local & cloud"), 23, next));
    layout->addWidget(internal::profileLabel(QStringLiteral("Your local profile works immediately on this computer."),
                                             12, QFont::Normal, StudioPalette::manuscriptMuted(), next));
    layout->addWidget(internal::symbolLabel(QStringLiteral("desktopcomputer"), QStringLiteral("Local profile now"), 12,
                                            QFont::Medium, StudioPalette::signalMoss(), next));
    auto* divider = new QWidget(next);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, StudioPalette::hairline());
    divider->setPalette(line);
    layout->addWidget(divider);
    layout->addWidget(internal::symbolLabel(QStringLiteral("cloud"), QStringLiteral("Cloud profile & sync"), 12,
                                            QFont::Medium, StudioPalette::manuscriptIvory(), next));
    layout->addWidget(eyebrow(QStringLiteral("Coming soon"), next));
    layout->addWidget(internal::profileLabel(
        QStringLiteral("Cloud sync and account sign-in are intentionally not enabled in this beta."), 11, QFont::Normal,
        StudioPalette::manuscriptMuted(), next));
    layout->addStretch(1);
    return next;
}

QWidget* LocalProfileOnboardingView::localAndCloudStep()
{
    auto* step = new QWidget(m_steps);
    auto* layout = new QVBoxLayout(step);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    layout->addWidget(internal::profileHeader(
        QStringLiteral("STEP 2 OF 2"), QStringLiteral("Local now. Cloud later."), 38,
        QStringLiteral("Your profile and songs work on this computer without an account. Future cloud services will "
                       "remain optional."),
        12, 7, step));
    auto* cards = new QHBoxLayout;
    cards->setSpacing(18);
    cards->addWidget(
        statusCard(StudioPalette::signalMoss(), QStringLiteral("Local profile now"), QStringLiteral("desktopcomputer"),
                   QStringLiteral("Start writing immediately. Your profile is stored in Zazadu Vodoro’s local "
                                  "application data folder and can be edited in Settings."),
                   internal::symbolLabel(QStringLiteral("checkmark.circle.fill"), QStringLiteral("No account required"),
                                         12, QFont::Normal, StudioPalette::signalMoss(), step),
                   step),
        1);
    cards->addWidget(statusCard(StudioPalette::patinaBronze(), QStringLiteral("Cloud profile & sync"),
                                QStringLiteral("cloud"),
                                QStringLiteral("Coming soon as an optional Zirara Rudez milestone. Local work will "
                                               "remain available without an account."),
                                eyebrow(QStringLiteral("COMING SOON"), step), step),
                     1);
    layout->addLayout(cards);

    auto* notice = panel(step);
    notice->setObjectName(QStringLiteral("profile-onboarding-sign-in"));
    auto* noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(18, 18, 18, 18);
    noticeRow->setSpacing(14);
    auto* key = new QLabel(notice);
    key->setPixmap(StudioSymbols::pixmap(QStringLiteral("key"), QSize(22, 22), StudioPalette::manuscriptIvory(),
                                         devicePixelRatioF()));
    noticeRow->addWidget(key);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(internal::profileLabel(QStringLiteral("Account sign-in"), 13, QFont::DemiBold,
                                            StudioPalette::manuscriptIvory(), notice));
    texts->addWidget(internal::profileLabel(
        QStringLiteral("Account sign-in is coming soon and will remain separate from cloud sync. It is not available "
                       "in this beta."),
        12, QFont::Normal, StudioPalette::manuscriptMuted(), notice));
    noticeRow->addLayout(texts, 1);
    auto* soon = new QLabel(QStringLiteral("COMING SOON"), notice);
    soon->setFont(StudioTypography::mono(9, QFont::DemiBold));
    soon->setContentsMargins(10, 6, 10, 6);
    // A capsule: as high as its text and padding, rounded at half that height.
    soon->setFixedHeight(soon->sizeHint().height());
    soon->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; }")
                            .arg(StudioPalette::patinaBronzeBright().name(QColor::HexArgb),
                                 StudioPalette::withAlpha(StudioPalette::patinaBronze(), 0.12).name(QColor::HexArgb))
                            .arg(soon->height() / 2));
    noticeRow->addWidget(soon, 0, Qt::AlignVCenter);
    layout->addWidget(notice);
    layout->addWidget(new LocalProfilePreview(*m_draft, step));
    layout->addStretch(1);
    m_errors[1] = internal::profileErrorLabel(*m_draft, step);
    layout->addWidget(m_errors[1]);
    auto* buttons = new QHBoxLayout;
    auto* back = button(QStringLiteral("Back"), "profile-onboarding-back", false, step);
    connect(back, &QPushButton::clicked, this, [this] { setStep(1); });
    buttons->addWidget(back);
    buttons->addStretch(1);
    m_enter = button(QStringLiteral("Enter Studio"), "profile-onboarding-enter", true, step);
    connect(m_enter, &QPushButton::clicked, this, &LocalProfileOnboardingView::saveProfile);
    buttons->addWidget(m_enter);
    layout->addLayout(buttons);
    return step;
}

void LocalProfileOnboardingView::setStep(int step)
{
    m_step = step;
    m_steps->setCurrentIndex(step == 1 ? 0 : 1);
    refresh();
}

void LocalProfileOnboardingView::refresh()
{
    const bool hasName = !m_draft->trimmedDisplayName().isEmpty();
    m_continue->setEnabled(hasName);
    m_enter->setText(m_isSaving ? QStringLiteral("Saving…") : QStringLiteral("Enter Studio"));
    m_enter->setEnabled(!m_isSaving && hasName);
    m_continue->setDefault(m_step == 1);
    m_enter->setDefault(m_step != 1);
    for (int index = 0; index < 2; ++index) {
        QWidget* row = m_railRows[index];
        const bool active = (m_step == 1) == (index == 0);
        const QString title = row->property("stepTitle").toString();
        row->setAccessibleName(QStringLiteral("Step %1, %2%3")
                                   .arg(index + 1)
                                   .arg(title, active ? QStringLiteral(", current") : QString()));
        auto* badge = row->findChild<QLabel*>(QStringLiteral("badge"));
        QFont badgeFont = StudioTypography::mono(11, QFont::DemiBold);
        badge->setFont(badgeFont);
        badge->setStyleSheet(
            QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 13px; }")
                .arg((active ? StudioPalette::patinaBronzeBright() : StudioPalette::manuscriptMuted())
                         .name(QColor::HexArgb),
                     active ? StudioPalette::withAlpha(StudioPalette::patinaBronze(), 0.18).name(QColor::HexArgb)
                            : QStringLiteral("transparent"),
                     (active ? StudioPalette::patinaBronzeBright() : StudioPalette::hairlineStrong())
                         .name(QColor::HexArgb)));
        auto* name = row->findChild<QLabel*>(QStringLiteral("title"));
        name->setFont(internal::profileFont(12, active ? QFont::DemiBold : QFont::Normal));
        internal::setProfileTextColour(name,
                                       active ? StudioPalette::patinaBronzeBright() : StudioPalette::manuscriptMuted());
    }
}

void LocalProfileOnboardingView::saveProfile()
{
    if (m_isSaving || m_draft->trimmedDisplayName().isEmpty()) return;
    m_draft->setErrorMessage(std::nullopt);
    m_isSaving = true;
    refresh();
    // Tied to the sheet: once it is gone, the answer changes nothing here. On success the model clears the
    // onboarding flag, which closes the sheet.
    QCoro::connect(m_appModel.saveLocalProfile(m_draft->profile(), m_draft->avatarPNGData()), this, [this](bool saved) {
        m_isSaving = false;
        if (!saved) m_draft->setErrorMessage(m_appModel.errorMessage().value_or(internal::profileSaveFailedMessage));
        refresh();
    });
}

}  // namespace zoduze
