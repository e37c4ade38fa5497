#include "Views/Accounts/CollaborationSheet.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioEyebrow.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/JsonCoding.h"
#include "Domain/Coding/Text.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Accounts/internal/SheetText.h"
#include "Views/Common/Hairline.h"
#include "Views/Common/ViewBinding.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zoduze {

namespace {

using internal::sheetFont;
using internal::sheetLabel;

constexpr int avatarSize = 34;

// A symbol beside a wrapped text, the symbol level with the first line.
QWidget* makeSymbolLabel(const QString& symbol, const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QWidget(parent);
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new QLabel(label);
    const int side = font.pixelSize() + 1;
    icon->setPixmap(
        StudioSymbols::pixmap(symbol, QSize(side, side), StudioPalette::manuscriptMuted(), label->devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* words = sheetLabel(text, font, StudioPalette::manuscriptMuted(), label);
    words->setWordWrap(true);
    row->addWidget(words, 1);
    return label;
}

QString roleBadge(SongRole role)
{
    return rawValue(role).toUpper();
}

// The 34-px circle with the first letter of a name; an empty name leaves it blank.
class LetterAvatar final : public QLabel {
public:
    explicit LetterAvatar(QWidget* parent)
        : QLabel(parent)
    {
        setFixedSize(avatarSize, avatarSize);
        setAlignment(Qt::AlignCenter);
        setFont(sheetFont(11, QFont::Bold));
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, StudioPalette::manuscriptIvory());
        setPalette(palette);
    }

    void setName(const QString& name) { setText(Text::graphemePrefix(name, 1).toUpper()); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(StudioPalette::withAlpha(StudioPalette::patinaBronze(), 0.18));
        painter.drawEllipse(QRectF(rect()));
        painter.end();
        QLabel::paintEvent(event);
    }
};

}  // namespace

namespace internal {

// One person of the sheet: the avatar, name and e-mail, the role badge and, on a member's row, the remove
// button. A member's row starts with the divider that parts it from the row above.
class CollaboratorRow final : public QWidget {
public:
    CollaboratorRow(bool isMember, QWidget* parent)
        : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        if (isMember) column->addWidget(makeHairline(this));
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 12, 0, 12);
        row->setSpacing(12);
        m_avatar = new LetterAvatar(this);
        row->addWidget(m_avatar);
        auto* names = new QVBoxLayout;
        names->setSpacing(3);
        m_name = sheetLabel({}, sheetFont(13, QFont::DemiBold), StudioPalette::manuscriptIvory(), this);
        m_email = sheetLabel({}, sheetFont(11), StudioPalette::manuscriptMuted(), this);
        m_email->setTextInteractionFlags(Qt::TextSelectableByMouse);
        names->addWidget(m_name);
        names->addWidget(m_email);
        row->addLayout(names, 1);
        m_badge = new QLabel(this);
        studioEyebrow(m_badge);
        row->addWidget(m_badge);
        if (isMember) {
            m_remove = new QPushButton(this);
            m_remove->setFlat(true);
            m_remove->setCursor(Qt::PointingHandCursor);
            m_remove->setIcon(StudioSymbols::icon(QStringLiteral("minus.circle"), StudioPalette::manuscriptMuted()));
            m_remove->setIconSize(QSize(16, 16));
            m_remove->setFixedSize(26, 26);
            m_remove->setToolTip(QStringLiteral("Remove collaborator"));
            StudioFocusRing::attach(m_remove, 13);
            row->addWidget(m_remove);
        }
        column->addLayout(row);
    }

    // A person without a name is shown by their e-mail address, once.
    void setPerson(const QString& avatarName, const QString& name, const QString& email, const QString& badge)
    {
        const bool unnamed = Text::isBlank(name);
        m_avatar->setName(unnamed ? email : avatarName);
        m_name->setText(unnamed ? email : name);
        m_email->setText(unnamed ? QString() : email);
        m_badge->setText(badge);
        if (m_remove) m_remove->setAccessibleName(QStringLiteral("Remove ") + m_name->text());
    }

    QPushButton* removeButton() const { return m_remove; }

    StudioMember member;

private:
    LetterAvatar* m_avatar = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_email = nullptr;
    QLabel* m_badge = nullptr;
    QPushButton* m_remove = nullptr;
};

}  // namespace internal

CollaborationSheet::CollaborationSheet(SongWorkspaceModel& model, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("collaboration-sheet"));
    setWindowTitle(QStringLiteral("Collaborators"));
    setAccessibleName(QStringLiteral("Collaborators"));
    setFixedSize(640, 540);
    setAutoFillBackground(true);
    QPalette backdrop = palette();
    backdrop.setColor(QPalette::Window, StudioPalette::scoreBlack());
    setPalette(backdrop);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(26, 26, 26, 26);
    column->setSpacing(20);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(sheetLabel(QStringLiteral("People in this song"), StudioTypography::manuscript(27, QFont::Medium),
                                 StudioPalette::manuscriptIvory(), this));
    auto* subtitle = sheetLabel(QStringLiteral("Asynchronous collaboration with explicit owner, editor, and viewer "
                                               "roles."),
                                sheetFont(13), StudioPalette::manuscriptMuted(), this);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("collaboration-done"));
    StudioSecondaryButtonStyle::apply(done);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(done, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // The people and the invitation scroll together under the header, so that a long list keeps the form
    // reachable.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("collaboration-people"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 4, 0);
    content->setSpacing(20);

    auto* people = new QVBoxLayout;
    people->setSpacing(0);
    m_sessionRow = new internal::CollaboratorRow(false, body);
    m_sessionRow->setObjectName(QStringLiteral("collaboration-session"));
    people->addWidget(m_sessionRow);
    m_memberList = new QVBoxLayout;
    m_memberList->setSpacing(0);
    people->addLayout(m_memberList);
    content->addLayout(people);

    m_invitationSection = makeInvitationSection();
    m_invitationSection->setParent(body);
    content->addWidget(m_invitationSection);
    content->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    bind(&m_model, &SongWorkspaceModel::songChanged, this, [this] { refresh(); });
    bind(&m_model, &SongWorkspaceModel::membersChanged, this, [this] { reconcileMembers(); });
}

QWidget* CollaborationSheet::makeInvitationSection()
{
    auto* section = new QWidget(this);
    section->setObjectName(QStringLiteral("collaboration-invitation"));
    auto* outer = new QVBoxLayout(section);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(20);
    outer->addWidget(makeHairline(section));
    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    auto* eyebrow = new QLabel(QStringLiteral("INVITE A STUDIO MEMBER"), section);
    studioEyebrow(eyebrow);
    column->addWidget(eyebrow);

    m_invitationForm = new QWidget(section);
    m_invitationForm->setObjectName(QStringLiteral("collaboration-form"));
    auto* form = new QVBoxLayout(m_invitationForm);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(10);
    m_email = new QLineEdit(m_invitationForm);
    m_email->setObjectName(QStringLiteral("collaboration-email"));
    m_email->setPlaceholderText(QStringLiteral("collaborator@example.com"));
    m_email->setAccessibleName(QStringLiteral("Collaborator email address"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    fields->addWidget(m_email, 1);
    auto* picker = new QWidget(m_invitationForm);
    picker->setFixedWidth(125);
    auto* pickerRow = new QHBoxLayout(picker);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->setSpacing(6);
    auto* roleTitle = sheetLabel(QStringLiteral("Role"), sheetFont(13), StudioPalette::manuscriptIvory(), picker);
    pickerRow->addWidget(roleTitle);
    m_role = new QComboBox(picker);
    m_role->setObjectName(QStringLiteral("collaboration-role"));
    m_role->setAccessibleName(QStringLiteral("Role"));
    m_role->addItem(QStringLiteral("Can edit"), int(SongRole::editor));
    m_role->addItem(QStringLiteral("Can view"), int(SongRole::viewer));
    roleTitle->setBuddy(m_role);
    StudioFocusRing::attach(m_role, 6);
    pickerRow->addWidget(m_role, 1);
    fields->addWidget(picker);
    m_invite = new QPushButton(QStringLiteral("Invite"), m_invitationForm);
    m_invite->setObjectName(QStringLiteral("collaboration-invite"));
    StudioPrimaryButtonStyle::apply(m_invite);
    m_invite->setEnabled(false);
    connect(m_invite, &QPushButton::clicked, this, &CollaborationSheet::invite);
    connect(m_email, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_invite->setEnabled(text.contains(QLatin1Char('@'))); });
    fields->addWidget(m_invite);
    form->addLayout(fields);
    form->addWidget(makeSymbolLabel(QStringLiteral("lock.shield"),
                                    QStringLiteral("Invited editors can change the working draft. Viewers can review "
                                                   "the shared project but cannot edit."),
                                    sheetFont(11), m_invitationForm));
    column->addWidget(m_invitationForm);

    m_cloudNotice = new QWidget(section);
    m_cloudNotice->setObjectName(QStringLiteral("collaboration-cloud-notice"));
    auto* notice = new QVBoxLayout(m_cloudNotice);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->setSpacing(10);
    QWidget* noticeText = makeSymbolLabel(
        QStringLiteral("lock.fill"),
        QStringLiteral("Cloud collaboration is coming soon. Local writing and exports "
                       "do not require an account."),
        sheetFont(13), m_cloudNotice);
    noticeText->layout()->setContentsMargins(0, 8, 0, 8);
    notice->addWidget(noticeText);
    m_signIn = new QPushButton(QStringLiteral("Sign In…"), m_cloudNotice);
    m_signIn->setObjectName(QStringLiteral("collaboration-sign-in"));
    StudioSecondaryButtonStyle::apply(m_signIn);
    connect(m_signIn, &QPushButton::clicked, this, &CollaborationSheet::cloudAccountRequested);
    notice->addWidget(m_signIn, 0, Qt::AlignLeft);
    column->addWidget(m_cloudNotice);
    outer->addLayout(column);
    return section;
}

QString CollaborationSheet::email() const
{
    return m_email->text();
}

SongRole CollaborationSheet::role() const
{
    return SongRole(m_role->currentData().toInt());
}

bool CollaborationSheet::isOwner() const
{
    return m_model.song() && m_model.song()->currentRole == SongRole::owner;
}

void CollaborationSheet::refresh()
{
    const std::optional<StudioSession>& session = m_model.session();
    const QString badge = m_model.song() ? roleBadge(m_model.song()->currentRole) : QStringLiteral("MEMBER");
    if (session) m_sessionRow->setPerson(session->displayName, session->displayName, session->email, badge);
    else m_sessionRow->setPerson(QStringLiteral("Owner"), QStringLiteral("Song owner"), QString(), badge);

    const bool owner = isOwner();
    for (internal::CollaboratorRow* row : std::as_const(m_memberRows)) row->removeButton()->setVisible(owner);
    m_invitationSection->setVisible(owner);
    m_invitationForm->setVisible(m_model.isCloudAvailable());
    m_cloudNotice->setVisible(!m_model.isCloudAvailable());
    m_signIn->setVisible(m_model.isCloudConfigured());
}

void CollaborationSheet::reconcileMembers()
{
    QHash<QUuid, internal::CollaboratorRow*> kept;
    const bool owner = isOwner();
    int index = 0;
    for (const StudioMember& member : m_model.members()) {
        internal::CollaboratorRow* row = m_memberRows.take(member.id());
        if (!row) {
            row = new internal::CollaboratorRow(true, m_sessionRow->parentWidget());
            row->setObjectName(QStringLiteral("collaboration-member-") + Text::uuidText(member.id()));
            QPushButton* remove = row->removeButton();
            remove->setObjectName(QStringLiteral("collaboration-remove-") + Text::uuidText(member.id()));
            connect(remove, &QPushButton::clicked, this,
                    [this, row] { QCoro::connect(m_model.removeCollaborator(row->member), this, [] {}); });
        }
        row->member = member;
        row->setPerson(member.displayName, member.displayName, member.email, roleBadge(member.role));
        row->removeButton()->setVisible(owner);
        m_memberList->insertWidget(index++, row);
        kept.insert(member.id(), row);
    }
    // A removed row that held the focus hands it to the sheet's next control rather than to nothing.
    for (internal::CollaboratorRow* gone : std::as_const(m_memberRows)) {
        if (gone->isAncestorOf(focusWidget())) focusNextChild();
        gone->hide();
        gone->deleteLater();
    }
    m_memberRows = std::move(kept);
}

void CollaborationSheet::invite()
{
    if (!m_invite->isEnabled()) return;
    const QString email = m_email->text();
    const SongRole role = this->role();
    m_email->clear();
    QCoro::connect(m_model.inviteCollaborator(email, role), this, [] {});
}

}  // namespace zoduze
