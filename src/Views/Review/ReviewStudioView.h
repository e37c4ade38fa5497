#pragma once

#include "Models/Workspace/SongWorkspaceModel.h"
#include "Views/Common/ViewBinding.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QUuid>

#include <functional>
#include <optional>

class QVBoxLayout;
class QLabel;
class QPushButton;

namespace zoduze {

class ContentUnavailableView;
class StudioPanel;

namespace internal {

// One review link of the page: its address and expiry, Copy while it has an address and Revoke while it is
// active. The row is kept while its link is listed, and shows each new state of it.
class ReviewLinkRow final : public QWidget {
public:
    ReviewLinkRow(std::function<void(const ReviewLink&)> revoke, QWidget* parent);
    void setLink(const ReviewLink& link, const QDateTime& now);

private:
    ReviewLink m_link;
    QWidget* m_activeSymbol;
    QWidget* m_inactiveSymbol;
    QLabel* m_address;
    QLabel* m_expiry;
    QPushButton* m_copy;
    QPushButton* m_revoke;
};

// One reviewer comment: author, anchor, words and time, with Resolve or Reopen, over a hairline.
class ReviewCommentRow final : public QWidget {
public:
    ReviewCommentRow(std::function<void(const ReviewFeedback&)> toggle, QWidget* parent);
    void setComment(const ReviewFeedback& comment);

private:
    ReviewFeedback m_comment;
    QWidget* m_openSymbol;
    QWidget* m_resolvedSymbol;
    QLabel* m_author;
    QLabel* m_anchor;
    QLabel* m_body;
    QLabel* m_time;
    QPushButton* m_toggle;
};

}  // namespace internal

// The review mode's page: a private review link for one named version, the reviewers' comments beside it,
// the song's review links, and the import of a feedback file returned from a local review pack. Its choices
// are its own view state, made afresh each time the mode is shown; every change goes through the model.
class ReviewStudioView final : public QScrollArea {
    Q_OBJECT
public:
    explicit ReviewStudioView(SongWorkspaceModel& model, QWidget* parent = nullptr);
    ~ReviewStudioView() override;

    // What the create panel offers: the way to the local review pack while links cannot be made, the way to
    // the versions while there is nothing to review, else the link form.
    enum class CreateVariant { cloudUnavailable, noVersions, form };
    static CreateVariant createVariant(bool cloudAvailable, bool hasVersions);

    // The text shown for where a comment points: its label, and an audio anchor's time after " · ".
    static QString anchorLabel(const FeedbackAnchor& anchor);
    // The import status after an import that added `added` comments; a failed import (none) keeps `current`.
    static std::optional<QString> importStatusAfter(const std::optional<QString>& current, std::optional<int> added);
    // The version a new link is for: `current` when set, else the first (newest) of `versions`.
    static std::optional<QUuid> defaultSelection(const std::optional<QUuid>& current,
                                                 const QList<SongVersion>& versions);

    const std::optional<QUuid>& selectedVersionID() const { return m_selectedVersionID; }
    int expiryDays() const { return m_expiryDays; }
    bool allowDownload() const { return m_allowDownload; }
    const std::optional<QString>& importStatus() const { return m_importStatus; }

    // Asks for a returned feedback file and hands it to the model.
    void importFeedback();

signals:
    // A sign-in button was pressed: whoever shows the page presents the account sheet.
    void cloudAccountRequested();

private:
    // The page's parts, top to bottom: the header, the create and feedback panels side by side, the links and
    // the import of returned feedback.
    QWidget* makeHeader(QWidget* parent);
    void makeCreatePanel(QWidget* column);
    QWidget* makeFeedbackPanel(QWidget* column);
    void makeLinksPanel(QWidget* column);
    QWidget* makeImportPanel(QWidget* parent);
    // The create panel's content for each state of the song and the cloud.
    void fillCloudUnavailable(QWidget* content);
    void fillNoVersions(QWidget* content);
    void fillLinkForm(QWidget* content);

    void refreshBanner();
    void refreshCreatePanel();
    void refreshLinksPanel();
    void refreshOpenCount();
    void refreshImportStatus();
    void versionsChanged();

    SongWorkspaceModel& m_model;

    std::optional<QUuid> m_selectedVersionID;
    int m_expiryDays = 7;
    bool m_allowDownload = false;
    // While a link is made, "Create Expiring Link" waits for it.
    bool m_isCreatingLink = false;
    QPointer<QPushButton> m_createLink;  // "review-create-link", made again with the create panel
    std::optional<QString> m_importStatus;

    QWidget* m_banner = nullptr;                        // "review-cloud-banner"
    StudioPanel* m_createPanel = nullptr;               // "review-create-panel"
    QWidget* m_createContent = nullptr;                 // rebuilt with the versions
    ContentUnavailableView* m_feedbackEmpty = nullptr;  // "review-feedback-empty"
    QWidget* m_feedbackRows = nullptr;
    KeyedList<ReviewFeedback, internal::ReviewCommentRow, QUuid> m_commentRows;
    QLabel* m_openCount = nullptr;    // "review-open-count"
    QWidget* m_linksPanel = nullptr;  // "review-links-panel"
    QWidget* m_linkRows = nullptr;
    KeyedList<ReviewLink, internal::ReviewLinkRow, QUuid> m_linkList;
    QLabel* m_importStatusLabel = nullptr;  // "review-import-status"
};

}  // namespace zoduze
