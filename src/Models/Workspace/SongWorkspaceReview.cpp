// Review links, comments and the import of a reviewer's feedback file. None of these schedules a sync: links
// and resolutions reach the service directly on the cloud course, and imported comments came from outside it.
#include "Domain/Coding/Text.h"
#include "Domain/Review/ReviewFeedbackExchange.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/internal/SongWorkspaceModelPrivate.h"
#include "Models/internal/ErrorText.h"
#include "Persistence/LocalStudioRepository.h"
#include "Sync/StudioCloudConfiguration.h"
#include "Sync/StudioCloudError.h"
#include "Sync/StudioCloudServices.h"

#include <QDateTime>
#include <QHash>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace zoduze {

namespace {

// Creates and revokes review links, toggles whether a comment is resolved, and merges an imported
// feedback file into the song's feedback. Each operation runs its body through guardedInTurn, so
// the shared workspace state is read when the turn runs, not when the method is called. Link
// operations go to the service first, then save to the repository and publish the list read back
// from it. Feedback operations build a complete new list and give it to writeThrough, which writes
// the package, shows the list, stores the records and publishes the stored list.
constexpr qint64 secondsPerDay = 86'400;

// Newest first; comments made at the same moment in the order of their id text.
bool isListedBefore(const ReviewFeedback& a, const ReviewFeedback& b)
{
    if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt;
    // std::sort does not keep equal elements in their earlier order, so the id breaks ties and the
    // same comments come out in the same order each time.
    return Text::uuidText(a.id) < Text::uuidText(b.id);
}

}  // namespace

// Ends with false and an error message when there is no session, the session is a local
// development one, or the cloud is not configured. Nothing is stored in those cases.
QCoro::Task<bool> SongWorkspaceModel::createLocalReviewLink(QUuid versionID, int days, bool allowDownload)
{
    auto turn = guardedInTurn([this, versionID, days, allowDownload]() -> QCoro::Task<bool> {
        if (!d->m_session || d->m_session->isLocalDevelopment) {
            setErrorMessage(QStringLiteral(
                "Sign in to create a private review link. Your local project remains available without an account."));
            emit cloudAccountRequested();
            co_return false;
        }
        // Days are counted as 24 hours from now in UTC: 7 days add 7 * 86,400 = 604,800 seconds.
        // The widening comes before the multiplication because the product no longer fits a 32-bit
        // int from 24,856 days on.
        const QDateTime expiresAt = QDateTime::currentDateTimeUtc().addSecs(qint64(days) * secondsPerDay);
        if (!d->m_cloudConfiguration) {
            setErrorMessage(StudioCloudError::notConfigured().message());
            co_return false;
        }
        // makeRemoteAPI is handed the object and not a share of it, so this pointer stays in the
        // frame until the remote call has returned.
        const std::shared_ptr<StudioAuthService> account = d->m_cloudServices->makeAuthService(
            *d->m_cloudConfiguration);
        const std::shared_ptr<StudioRemoteAPI> remote = d->m_cloudServices->makeRemoteAPI(*account);
        // The service makes the link, and only then is it saved here; if the call throws, no local
        // record of a link is left behind.
        const ReviewLink link = co_await remote->createReviewLink(d->m_songID, versionID, expiresAt, allowDownload);
        co_await d->m_repository->saveReviewLink(link);
        publish(d->m_reviewLinks, co_await d->m_repository->reviewLinks(d->m_songID),
                &SongWorkspaceModel::reviewLinksChanged);
        co_return true;
    });
    co_return co_await turn;
}

// The service is told before the local record changes, so a remote call that throws leaves the
// stored link as it was. Without the cloud only the stored record is marked.
QCoro::Task<bool> SongWorkspaceModel::revoke(ReviewLink link)
{
    auto turn = guardedInTurn([this, link]() -> QCoro::Task<> {
        ReviewLink revoked = link;
        revoked.revokedAt = QDateTime::currentDateTimeUtc();
        if (isCloudAvailable()) {
            const std::shared_ptr<StudioReviewService> service = d->m_cloudServices->makeReviewService(
                *d->m_cloudConfiguration);
            co_await service->revoke(link.id);
        }
        co_await d->m_repository->saveReviewLink(revoked);
        publish(d->m_reviewLinks, co_await d->m_repository->reviewLinks(d->m_songID),
                &SongWorkspaceModel::reviewLinksChanged);
    });
    co_return co_await turn;
}

// Works as a toggle on the comment passed in: one with a resolution time loses it, one without
// gets the current time.
QCoro::Task<bool> SongWorkspaceModel::resolve(ReviewFeedback comment)
{
    auto turn = guardedInTurn([this, comment]() -> QCoro::Task<> {
        ReviewFeedback updated = comment;
        updated.resolvedAt = comment.resolvedAt ? std::nullopt : std::optional(QDateTime::currentDateTimeUtc());
        if (isCloudAvailable()) {
            const std::shared_ptr<StudioReviewService> service = d->m_cloudServices->makeReviewService(
                *d->m_cloudConfiguration);
            co_await service->setFeedbackResolved(updated.id, updated.resolvedAt);
        }
        QList<ReviewFeedback> list = d->m_feedback;
        // The changed comment moves to the end of the list instead of keeping its place. That
        // order lasts only until writeThrough publishes the list read back from the repository.
        list.removeIf([&](const ReviewFeedback& held) { return held.id == updated.id; });
        list.append(updated);

        ProjectPackageChanges changes;
        changes.feedback = list;
        // d->m_feedback must keep the old list until the package is written: if another copy
        // replaced the package, writeProjectPackage compares against it to find what this
        // operation changed. The callbacks refer to locals of this frame, so the task is awaited
        // before the body ends.
        auto writing = writeThrough(
            std::move(changes), [&] { publish(d->m_feedback, std::move(list), &SongWorkspaceModel::feedbackChanged); },
            [&]() -> QCoro::Task<> { co_await d->m_repository->saveFeedback(updated); },
            [&]() -> QCoro::Task<> {
                publish(d->m_feedback, co_await d->m_repository->feedback(d->m_songID),
                        &SongWorkspaceModel::feedbackChanged);
            });
        co_await writing;
    });
    co_return co_await turn;
}

// Gives the number of comments that were new. All incoming comments are checked before anything is
// written, so one conflicting comment keeps the whole file out.
QCoro::Task<std::optional<int>> SongWorkspaceModel::importReviewFeedback(QString path)
{
    auto turn = guardedInTurn([this, path]() -> QCoro::Task<std::optional<int>> {
        // The file comes from a reviewer's browser: its size is checked before a byte of it is read.
        const QByteArray data = ReviewFeedbackExchangeLogic::readFile(path);
        const QList<ReviewFeedback> incoming = ReviewFeedbackExchangeLogic::decodeAndValidate(
            data, d->m_songID, d->m_versions, d->m_takes);

        // Holds the song's comments and, as the loop goes on, those already taken from this file,
        // so a repeated id is caught in both cases.
        QHash<QUuid, ReviewFeedback> known;
        known.reserve(d->m_feedback.size() + incoming.size());
        for (const ReviewFeedback& held : d->m_feedback) known.insert(held.id, held);
        QList<ReviewFeedback> added;
        for (const ReviewFeedback& comment : incoming) {
            const auto held = known.constFind(comment.id);
            if (held == known.cend()) {
                // A file listing A, A and B, with B already held, adds only A and gives 1. The
                // insertion may invalidate the iterator, which is not used again in this round.
                known.insert(comment.id, comment);
                added.append(comment);
                continue;
            }
            // A file never carries a resolution: that is the songwriter's own mark, so a comment resolved
            // here since an earlier import of the file is still the same comment.
            ReviewFeedback asHeld = comment;
            asHeld.resolvedAt = held->resolvedAt;
            // With the resolution set aside, any remaining difference means that one id stands for
            // two different comments, and the import stops.
            if (asHeld != *held)
                throw ReviewFeedbackExchangeError(ReviewFeedbackExchangeError::Kind::duplicateCommentIdentifiers);
        }
        // Importing the same file again ends here, without a package write or a change signal.
        if (added.isEmpty()) co_return 0;

        QList<ReviewFeedback> merged = d->m_feedback + added;
        // The whole list is sorted, not just the additions, because resolve can leave a changed
        // comment at the end.
        std::sort(merged.begin(), merged.end(), isListedBefore);
        ProjectPackageChanges changes;
        changes.feedback = merged;
        auto writing = writeThrough(
            std::move(changes),
            [&] { publish(d->m_feedback, std::move(merged), &SongWorkspaceModel::feedbackChanged); },
            [&]() -> QCoro::Task<> {
                // Only the additions need storing, while the package takes the whole merged list.
                for (const ReviewFeedback& comment : added) co_await d->m_repository->saveFeedback(comment);
            },
            [&]() -> QCoro::Task<> {
                publish(d->m_feedback, co_await d->m_repository->feedback(d->m_songID),
                        &SongWorkspaceModel::feedbackChanged);
            });
        co_await writing;
        const int count = int(added.size());
        co_return count;
    });
    const std::optional<int> added = co_await turn;
    co_return added;
}

}  // namespace zoduze
