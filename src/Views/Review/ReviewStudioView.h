#pragma once

#include "Models/Workspace/SongWorkspaceModel.h"

#include <QDateTime>
#include <QScrollArea>
#include <QUuid>

#include <optional>

class QVBoxLayout;
class QLabel;

namespace zoduze {

class StudioPanel;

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
    // When a link expires, in named units seen from `now`: "in 7 days", "tomorrow", "in 3 hours".
    static QString expiryText(const QDateTime& expiresAt, const QDateTime& now);

    const std::optional<QUuid>& selectedVersionID() const { return m_selectedVersionID; }
    int expiryDays() const { return m_expiryDays; }
    bool allowDownload() const { return m_allowDownload; }
    const std::optional<QString>& importStatus() const { return m_importStatus; }

    // Asks for a returned feedback file and hands it to the model.
    void importFeedback();

private:
    QWidget* makeHeader(QWidget* parent);
    QWidget* makeImportPanel(QWidget* parent);

    void refreshBanner();
    void refreshCreatePanel();
    void refreshLinks();
    void refreshFeedback();
    void refreshImportStatus();
    void versionsChanged();
    void requestCloudAccount();

    SongWorkspaceModel& m_model;

    std::optional<QUuid> m_selectedVersionID;
    int m_expiryDays = 7;
    bool m_allowDownload = false;
    std::optional<QString> m_importStatus;

    QWidget* m_banner = nullptr;            // "review-cloud-banner"
    StudioPanel* m_createPanel = nullptr;   // "review-create-panel"
    QWidget* m_createContent = nullptr;     // rebuilt with the versions
    QWidget* m_feedbackRows = nullptr;      // rebuilt with the comments
    QLabel* m_openCount = nullptr;          // "review-open-count"
    QWidget* m_linksPanel = nullptr;        // "review-links-panel"
    QWidget* m_linkRows = nullptr;          // rebuilt with the links
    QLabel* m_importStatusLabel = nullptr;  // "review-import-status"
};

}  // namespace zoduze
