#pragma once

#include "Domain/Song/SongRecord.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"

#include <QPointer>
#include <QUuid>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zoduze {

class SongWorkspaceModel;
struct StudioMember;

namespace internal {
class CollaboratorRow;
}

// The people of one song: the current writer first, then the song's members in the order they joined, and
// for the song's owner the place to invite more (or, without a cloud account, why not). Everything it does
// goes to the workspace model; failures land in the model's error message, which the song's window shows.
class CollaborationSheet final : public StudioSheet {
    Q_OBJECT
public:
    explicit CollaborationSheet(SongWorkspaceModel& model, QWidget* parent = nullptr);
    ~CollaborationSheet() override;

    // The model shown, while it lives. The sheet may outlive it (a window's own sheet over a song the window
    // lets go of, until the sheet is deleted): it then changes nothing and sends nothing.
    SongWorkspaceModel& model() const;

    // The address typed for the next invitation and the role it offers.
    QString email() const;
    SongRole role() const;

signals:
    // "Sign In…" was pressed: whoever shows the sheet presents the account sheet.
    void cloudAccountRequested();

private:
    // The session row, the remove buttons and the invitation section, after the song or the session changed.
    void refresh();
    internal::CollaboratorRow* makeMemberRow(const StudioMember& member);
    void showMember(internal::CollaboratorRow& row, const StudioMember& member) const;
    void refreshInvite();
    void invite();
    bool isOwner() const;
    QWidget* makeInvitationSection();

    QPointer<SongWorkspaceModel> m_model;
    internal::CollaboratorRow* m_sessionRow = nullptr;
    // A row per member, kept by the member's id (with its focus) while the member stays.
    KeyedList<StudioMember, internal::CollaboratorRow, QUuid> m_members;
    QWidget* m_invitationSection = nullptr;
    QWidget* m_invitationForm = nullptr;
    QWidget* m_cloudNotice = nullptr;
    QLineEdit* m_email = nullptr;
    QComboBox* m_role = nullptr;
    QPushButton* m_invite = nullptr;
    bool m_isInviting = false;
    QPushButton* m_signIn = nullptr;
};

}  // namespace zoduze
