/*
 * Shows who takes part in a song and lets its owner invite or remove people. The top row stands
 * for the current session, and the member rows below are kept by a list keyed on member id.
 * Changes of the song run refresh(), which sets the session row and what the current role and
 * cloud state allow to be seen; changes of the members go through makeMemberRow() and
 * showMember(). Removing and inviting are handed to the workspace model as operations tied to this
 * sheet. Ownership decides visibility in both paths, so both ask isOwner().
 */
#include "Views/Accounts/CollaborationSheet.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/JsonCoding.h"
#include "Domain/Coding/Text.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/Hairline.h"
#include "Views/Common/PickerNames.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Common/ViewOperation.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <optional>

namespace zoduze {

namespace {

// Sizes in pixels. The sheet itself is fixed at 640 by 540, so a growing list of people scrolls
// instead of enlarging it.
constexpr int avatarSize = 34;
constexpr int collaborationSheetWidth = 640;
constexpr int collaborationSheetHeight = 540;
// Half of this, 13, is also the radius of the focus ring, which makes the ring a circle around the
// square button.
constexpr int removeButtonSide = 26;
constexpr int rolePickerWidth = 125;
// Room at the right of the scrolled people for the scroll bar's edge.
constexpr int scrollBarRoom = 4;

// Used for the session row and the member rows alike, so a role reads the same in both.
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
        QFont letter = StudioTypography::caption();
        letter.setWeight(QFont::Bold);
        setFont(letter);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, StudioPalette::manuscriptIvory());
        setPalette(palette);
    }

    // Takes the first grapheme and not the first code unit, so an accented letter built from two
    // code points, or a symbol stored as a surrogate pair, is not cut in half.
    void setName(const QString& name) { setText(Text::graphemePrefix(name, 1).toUpper()); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(StudioPalette::withAlpha(StudioPalette::patinaBronze(), 0.18));
        // The disc is painted first and the label's own painting puts the letter over it.
        painter.drawEllipse(QRectF(rect()));
        // QLabel opens its own painter on this widget, and a widget can have only one active
        // painter at a time, so this one has to end first.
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
    // isMember is fixed for the life of the row: it decides whether the divider and the remove
    // button exist at all, not just whether they show.
    CollaboratorRow(bool isMember, QWidget* parent)
        : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
        column->setSpacing(StudioSpacing::none);
        if (isMember) column->addWidget(makeHairline(this));
        auto* row = new QHBoxLayout;
        row->setContentsMargins(StudioInsets::none, StudioInsets::field, StudioInsets::none, StudioInsets::field);
        row->setSpacing(StudioSpacing::field);
        m_avatar = new LetterAvatar(this);
        row->addWidget(m_avatar);
        auto* names = new QVBoxLayout;
        names->setSpacing(StudioSpacing::stack);
        m_name = makeLine({}, StudioTypography::headline(), StudioPalette::manuscriptIvory(), this);
        m_email = makeLine({}, StudioTypography::caption(), StudioPalette::manuscriptMuted(), this);
        // Lets the address be selected with the mouse and copied.
        m_email->setTextInteractionFlags(Qt::TextSelectableByMouse);
        names->addWidget(m_name);
        names->addWidget(m_email);
        row->addLayout(names, 1);
        m_badge = makeEyebrow({}, this);
        row->addWidget(m_badge);
        if (isMember) {
            m_remove = new QPushButton(this);
            m_remove->setFlat(true);
            m_remove->setCursor(Qt::PointingHandCursor);
            m_remove->setIcon(StudioSymbols::icon(QStringLiteral("minus.circle"), StudioPalette::manuscriptMuted()));
            m_remove->setIconSize(QSize(StudioSymbolSize::medium, StudioSymbolSize::medium));
            m_remove->setFixedSize(removeButtonSide, removeButtonSide);
            m_remove->setToolTip(QStringLiteral("Remove collaborator"));
            // The button shows only an icon, so the ring is what marks keyboard focus on it.
            StudioFocusRing::attach(m_remove, removeButtonSide / 2);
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
        // Read back from the label, so it has to follow the lines above; an unnamed person's
        // button is then announced with their address. The session row has no button, hence the
        // test.
        if (m_remove) m_remove->setAccessibleName(QStringLiteral("Remove ") + m_name->text());
    }

    // Null on the session row, so callers may use the result unchecked only for rows made with
    // isMember set.
    QPushButton* removeButton() const { return m_remove; }

    // The person shown at present, replaced by showMember() on every update. The remove button
    // reads it when clicked, so it acts on the latest data and not on what the row was created
    // with. The session row leaves it at its default.
    StudioMember member;

private:
    LetterAvatar* m_avatar = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_email = nullptr;
    QLabel* m_badge = nullptr;
    QPushButton* m_remove = nullptr;
};

}  // namespace internal

// The people are built before the invitation and the bindings come last, because refresh() reaches
// into every part of the sheet.
CollaborationSheet::CollaborationSheet(SongWorkspaceModel& model, QWidget* parent)
    : StudioSheet(QStringLiteral("Collaborators"), QStringLiteral("collaboration-sheet"), parent)
    , m_model(&model)
{
    setAccessibleName(QStringLiteral("Collaborators"));
    setFixedSize(collaborationSheetWidth, collaborationSheetHeight);

    const Frame frame = makeFrame(
        {.title = QStringLiteral("People in this song"),
         .subtitle = QStringLiteral("Asynchronous collaboration with explicit owner, editor, and viewer roles.")});
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("collaboration-done"));
    StudioSecondaryButtonStyle::apply(done);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    frame.header->addWidget(done, 0, Qt::AlignVCenter);
    QVBoxLayout* column = frame.column;

    // The people and the invitation scroll together under the header, so that a long list keeps the form
    // reachable.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("collaboration-people"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the viewport's width, so the rows fill the sheet and only their height
    // scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(StudioInsets::none, StudioInsets::none, scrollBarRoom, StudioInsets::none);
    content->setSpacing(StudioSpacing::block);

    auto* people = new QVBoxLayout;
    people->setSpacing(StudioSpacing::none);
    // Has to exist before any member row: makeMemberRow() takes its parent from here.
    m_sessionRow = new internal::CollaboratorRow(false, body);
    m_sessionRow->setObjectName(QStringLiteral("collaboration-session"));
    people->addWidget(m_sessionRow);
    auto* memberList = new QVBoxLayout;
    memberList->setSpacing(StudioSpacing::none);
    people->addLayout(memberList);
    content->addLayout(people);
    // Gives the list its three callbacks: the key of a member, how to build a row and how to bring
    // a row up to date. The id is the key because names, addresses and roles can change while the
    // person stays the same.
    m_members.place(
        memberList, 0,
        KeyedList<StudioMember, internal::CollaboratorRow, QUuid>::Rows{
            [](const StudioMember& member) { return member.id(); },
            [this](const StudioMember& member) { return makeMemberRow(member); },
            [this](internal::CollaboratorRow& row, const StudioMember& member) { showMember(row, member); }});

    m_invitationSection = makeInvitationSection();
    // Built as a child of the sheet, then moved into the scrolled body so that it moves along with
    // the people.
    m_invitationSection->setParent(body);
    content->addWidget(m_invitationSection);
    // Takes up the spare height, keeping a short list and the form at the top.
    content->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    // A change of the song can change the current role, which affects every row and the
    // invitation, so the whole sheet is refreshed.
    bind(&model, &SongWorkspaceModel::songChanged, this, [this] { refresh(); });
    // Members have their own binding, so a change among them updates the list without running
    // refresh(). New rows therefore have to set the visibility of their remove button themselves,
    // which showMember() does.
    bindList(&model, &SongWorkspaceModel::membersChanged, this, m_members, [&model] { return model.members(); });
}

// Defined here, where CollaboratorRow is a complete type; code outside this source can know it
// only by name.
CollaborationSheet::~CollaborationSheet() = default;

// The model must still exist: unlike refresh() and invite(), this dereferences m_model without
// testing it.
SongWorkspaceModel& CollaborationSheet::model() const
{
    return *m_model;
}

// Builds both faces of the section, the form and the cloud notice, as siblings in one column.
// refresh() shows one of them at a time, so the widgets and any typed address survive a switch
// between the two.
QWidget* CollaborationSheet::makeInvitationSection()
{
    auto* section = new QWidget(this);
    section->setObjectName(QStringLiteral("collaboration-invitation"));
    auto* outer = new QVBoxLayout(section);
    outer->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    outer->setSpacing(StudioSpacing::block);
    outer->addWidget(makeHairline(section));
    auto* column = new QVBoxLayout;
    column->setSpacing(StudioSpacing::field);
    column->addWidget(makeEyebrow(QStringLiteral("INVITE A STUDIO MEMBER"), section));

    m_invitationForm = new QWidget(section);
    m_invitationForm->setObjectName(QStringLiteral("collaboration-form"));
    auto* form = new QVBoxLayout(m_invitationForm);
    form->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    form->setSpacing(StudioSpacing::controls);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(StudioSpacing::controls);
    m_email = new QLineEdit(m_invitationForm);
    m_email->setObjectName(QStringLiteral("collaboration-email"));
    m_email->setPlaceholderText(QStringLiteral("collaborator@example.com"));
    m_email->setAccessibleName(QStringLiteral("Collaborator email address"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    fields->addWidget(m_email, 1);
    auto* picker = new QWidget(m_invitationForm);
    picker->setFixedWidth(rolePickerWidth);
    auto* pickerRow = new QHBoxLayout(picker);
    pickerRow->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    pickerRow->setSpacing(StudioSpacing::symbolText);
    auto* roleTitle = makeLine(QStringLiteral("Role"), StudioTypography::body(), StudioPalette::manuscriptIvory(),
                               picker);
    pickerRow->addWidget(roleTitle);
    m_role = new QComboBox(picker);
    m_role->setObjectName(QStringLiteral("collaboration-role"));
    namePicker(*m_role, QStringLiteral("Role"));
    // Each entry carries its role as an integer, which role() casts back, so the labels can change
    // without touching the logic. The first entry is selected from the start, making editor the
    // default; owner is not offered.
    m_role->addItem(QStringLiteral("Can edit"), int(SongRole::editor));
    m_role->addItem(QStringLiteral("Can view"), int(SongRole::viewer));
    // Ties the visible title to the picker, since the two are separate widgets.
    roleTitle->setBuddy(m_role);
    StudioFocusRing::attach(m_role, StudioRadius::chip);
    pickerRow->addWidget(m_role, 1);
    fields->addWidget(picker);
    m_invite = new QPushButton(QStringLiteral("Invite"), m_invitationForm);
    m_invite->setObjectName(QStringLiteral("collaboration-invite"));
    StudioPrimaryButtonStyle::apply(m_invite);
    // The field starts empty and has reported no change yet, so the button has to be disabled by
    // hand until refreshInvite() first runs.
    m_invite->setEnabled(false);
    connect(m_invite, &QPushButton::clicked, this, &CollaborationSheet::invite);
    connect(m_email, &QLineEdit::textChanged, this, [this] { refreshInvite(); });
    fields->addWidget(m_invite);
    form->addLayout(fields);
    form->addWidget(makeSymbolWithText(QStringLiteral("lock.shield"),
                                       QStringLiteral("Invited editors can change the working draft. Viewers can "
                                                      "review the shared project but cannot edit."),
                                       StudioTypography::caption(), StudioPalette::manuscriptMuted(),
                                       m_invitationForm));
    column->addWidget(m_invitationForm);

    m_cloudNotice = new QWidget(section);
    m_cloudNotice->setObjectName(QStringLiteral("collaboration-cloud-notice"));
    auto* notice = new QVBoxLayout(m_cloudNotice);
    notice->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    notice->setSpacing(StudioSpacing::controls);
    QWidget* noticeText = makeSymbolWithText(QStringLiteral("lock.fill"),
                                             QStringLiteral("Cloud collaboration is coming soon. Local writing and "
                                                            "exports do not require an account."),
                                             StudioTypography::body(), StudioPalette::manuscriptMuted(), m_cloudNotice);
    noticeText->layout()->setContentsMargins(StudioInsets::none, StudioInsets::compact, StudioInsets::none,
                                             StudioInsets::compact);
    notice->addWidget(noticeText);
    m_signIn = new QPushButton(QStringLiteral("Sign In…"), m_cloudNotice);
    m_signIn->setObjectName(QStringLiteral("collaboration-sign-in"));
    StudioSecondaryButtonStyle::apply(m_signIn);
    // The sheet only passes the wish on as its own signal; presenting the account form is up to
    // whoever listens.
    connect(m_signIn, &QPushButton::clicked, this, &CollaborationSheet::cloudAccountRequested);
    notice->addWidget(m_signIn, 0, Qt::AlignLeft);
    column->addWidget(m_cloudNotice);
    outer->addLayout(column);
    return section;
}

// The text as typed, without trimming; invite() sends it in the same form.
QString CollaborationSheet::email() const
{
    return m_email->text();
}

SongRole CollaborationSheet::role() const
{
    return SongRole(m_role->currentData().toInt());
}

// Without a model or a song nobody is the owner, so the controls for inviting and removing stay
// hidden.
bool CollaborationSheet::isOwner() const
{
    return m_model && m_model->song() && m_model->song()->currentRole == SongRole::owner;
}

void CollaborationSheet::refresh()
{
    if (!m_model) return;
    const std::optional<StudioSession>& session = m_model->session();
    // The role comes from the song, not from the session, so a neutral badge stands in while there
    // is no song.
    const QString badge = m_model->song() ? roleBadge(m_model->song()->currentRole) : QStringLiteral("MEMBER");
    if (session) m_sessionRow->setPerson(session->displayName, session->displayName, session->email, badge);
    else m_sessionRow->setPerson(QStringLiteral("Owner"), QStringLiteral("Song owner"), QString(), badge);

    const bool owner = isOwner();
    // Existing rows are visited here because a change of role does not by itself alter the
    // members. Every row in the list was made with isMember set, so its button is never null.
    for (internal::CollaboratorRow* row : m_members.rows()) row->removeButton()->setVisible(owner);
    m_invitationSection->setVisible(owner);
    // Available cloud shows the form. If it is configured but not available, the notice appears
    // with its sign-in button; if it is neither, the notice stands alone. For anyone but the owner
    // the hidden section covers all of this.
    m_invitationForm->setVisible(m_model->isCloudAvailable());
    m_cloudNotice->setVisible(!m_model->isCloudAvailable());
    m_signIn->setVisible(m_model->isCloudConfigured());
}

internal::CollaboratorRow* CollaborationSheet::makeMemberRow(const StudioMember& member)
{
    auto* row = new internal::CollaboratorRow(true, m_sessionRow->parentWidget());
    row->setObjectName(QStringLiteral("collaboration-member-") + Text::uuidText(member.id()));
    QPushButton* remove = row->removeButton();
    remove->setObjectName(QStringLiteral("collaboration-remove-") + Text::uuidText(member.id()));
    // Captures the row and not the member, so a row updated since its creation removes the person
    // it now shows. The button belongs to the row, so the connection ends when the row is
    // destroyed.
    connect(remove, &QPushButton::clicked, this, [this, row] {
        if (!m_model) return;
        runViewOperation(this, m_model->removeCollaborator(row->member));
    });
    // Fills the row at once, so it is complete when the list receives it.
    showMember(*row, member);
    return row;
}

void CollaborationSheet::showMember(internal::CollaboratorRow& row, const StudioMember& member) const
{
    // Stored together with the visible text, so the person a click removes is the person the row
    // shows.
    row.member = member;
    row.setPerson(member.displayName, member.displayName, member.email, roleBadge(member.role));
    // Set on each update, which keeps a member who arrives later from showing a remove button to
    // someone who is not the owner.
    row.removeButton()->setVisible(isOwner());
}

void CollaborationSheet::refreshInvite()
{
    // Only a first check on the address: "ana" keeps the button off, while "ana@" already turns it
    // on. While an invitation runs the button stays off whatever is typed, so a second click
    // cannot send it twice.
    m_invite->setEnabled(!m_isInviting && m_email->text().contains(QLatin1Char('@')));
}

void CollaborationSheet::invite()
{
    // Repeats the button's condition for calls that do not come from a click, so refreshInvite()
    // remains the one place that states it.
    if (!m_invite->isEnabled() || !m_model) return;
    // Both values are copied before the operation starts, because the field and the picker stay
    // editable while it runs.
    const QString email = m_email->text();
    const SongRole role = this->role();
    // The address stays until the person is invited: a failed invitation leaves it to send again. One typed
    // over while the invitation ran is the writer's next one and stays too.
    runViewOperation(
        this, m_model->inviteCollaborator(email, role),
        [this, email] {
            if (m_email->text() == email) m_email->clear();
        },
        [this](bool inviting) {
            // The flag must be set before refreshInvite() reads it. When it falls back to false,
            // after a failure too, the button returns if the field still holds an "@".
            m_isInviting = inviting;
            refreshInvite();
        });
}

}  // namespace zoduze
