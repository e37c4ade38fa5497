// Edits on no disk when the program ends: named for the writer, kept where space remains, and given back to
// their songs at the next start.
#include "Domain/Song/SongTitle.h"
#include "Foundation/FileError.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModel/internal/ContextAwait.h"
#include "Models/AppModel/internal/StudioAppModelPrivate.h"
#include "Models/AppModel/internal/TaskCompletion.h"
#include "Models/AppModel/internal/UnwrittenSongs.h"

#include <QTimer>

#include <cerrno>

namespace zoduze {

namespace {

QString quotedTitle(const SongWorkspaceModel& workspace)
{
    const QString title = workspace.song() ? SongTitle::shown(workspace.song()->title) : SongTitle::untitled;
    return u'“' + title + u'”';
}

// Whether a save's failure says its disk had no room: the system's words for a full disk, a quota reached or a
// file grown past its limit, as the file layer and the catalogue put them into their sentences.
bool isForWantOfSpace(const QString& reason)
{
    for (const int error : {ENOSPC, EDQUOT, EFBIG}) {
        if (reason.contains(qt_error_string(error))) return true;
    }
    return reason.contains(QStringLiteral("the disk is full"));
}

QString quotedTitles(const QStringList& titles)
{
    return titles.size() == 1
        ? titles.first()
        : titles.mid(0, titles.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + titles.last();
}

}  // namespace

QList<std::shared_ptr<SongWorkspaceModel>> StudioAppModel::workspacesWithUnwrittenEdits() const
{
    QList<std::shared_ptr<SongWorkspaceModel>> unwritten;
    for (const std::shared_ptr<SongWorkspaceModel>& workspace : d->m_workspaceModels.liveSessions()) {
        if (workspace->unwrittenEdits()) unwritten.append(workspace);
    }
    return unwritten;
}

QString StudioAppModel::unwrittenEditsSentence() const
{
    const QList<std::shared_ptr<SongWorkspaceModel>> unwritten = workspacesWithUnwrittenEdits();
    if (unwritten.isEmpty()) return {};
    const SongWorkspaceModel& first = *unwritten.first();
    QString songs = quotedTitle(first);
    const qsizetype others = unwritten.size() - 1;
    if (others > 0) songs += QStringLiteral(" and %1 other %2").arg(others).arg(others == 1 ? "song" : "songs");
    const LocalSaveState& state = first.saveState();
    if (state.kind != LocalSaveState::Kind::failed)
        return QStringLiteral("The latest text of %1 is still being written, and %2 not answered.")
            .arg(songs, others > 0 ? QStringLiteral("their disks have") : QStringLiteral("its disk has"));
    if (isForWantOfSpace(state.message))
        return QStringLiteral("The latest text of %1 cannot be written until space is freed on %2.")
            .arg(songs, others > 0 ? QStringLiteral("their disks") : QStringLiteral("its disk"));
    return QStringLiteral("The latest text of %1 cannot be written: %2").arg(songs, state.message);
}

std::optional<QString> StudioAppModel::keepUnwrittenEditsUntilNextStart()
{
    // Only files on the main thread, and only in memory: the disks that would not answer are not asked again.
    std::optional<QString> failure;
    for (const std::shared_ptr<SongWorkspaceModel>& workspace : workspacesWithUnwrittenEdits()) {
        const std::optional<SongWorkspaceModel::UnwrittenEdits> edits = workspace->unwrittenEdits();
        if (!edits) continue;
        try {
            UnwrittenSongs::keep(*edits);
        } catch (const FileError& error) {
            if (!failure)
                failure = QStringLiteral("The latest text of %1 could not be kept anywhere: %2")
                              .arg(quotedTitle(*workspace), error.message());
            continue;
        }
        // What was given back at this start is in what was just kept.
        for (const QString& path : d->m_keptEditsGivenBack.take(workspace->songID())) UnwrittenSongs::forget(path);
    }
    return failure;
}

QCoro::Task<> StudioAppModel::giveBackUnwrittenEdits()
{
    if (!d->m_repository) co_return;
    QStringList unreadable;
    const QList<UnwrittenSongs::Kept> kept = UnwrittenSongs::kept(&unreadable);
    QStringList givenBack;
    QStringList homeless;
    for (const UnwrittenSongs::Kept& one : kept) {
        const QUuid songID = one.edits.song.id;
        const std::shared_ptr<SongWorkspaceModel> workspace = makeWorkspaceModel(songID);
        if (!workspace) co_return;
        SongWorkspaceModel::UnwrittenEdits edits = one.edits;
        QCoro::Task<bool> taking = workspace->takeBackUnwrittenEdits(std::move(edits));
        QFuture<bool> taken = internal::completionOf(std::move(taking));
        if (!co_await internal::awaitWhileAlive(this, taken)) {
            homeless.append(u'“' + SongTitle::shown(one.edits.song.title) + QStringLiteral("” (") + one.path + u')');
            continue;
        }
        // Named as the song is called now, which another copy may have changed meanwhile.
        const QString title = quotedTitle(*workspace);
        if (!givenBack.contains(title)) givenBack.append(title);
        d->m_keptEditsGivenBack[songID].append(one.path);
        if (!d->m_workspacesTakingBackEdits.contains(songID)) {
            d->m_workspacesTakingBackEdits.insert(songID, workspace);
            connect(workspace.get(), &SongWorkspaceModel::saveStateChanged, this,
                    [this, songID] { settleGivenBackEdits(songID); });
        }
        settleGivenBackEdits(songID);
    }
    QStringList sentences;
    if (!givenBack.isEmpty())
        sentences.append(
            QStringLiteral("When Zazadu Vodoro last ended, no disk would take the latest text of %1. It "
                           "is back in %2 now, and is saved as soon as %3 room.")
                .arg(quotedTitles(givenBack),
                     givenBack.size() == 1 ? QStringLiteral("the song") : QStringLiteral("the songs"),
                     givenBack.size() == 1 ? QStringLiteral("its disk has") : QStringLiteral("their disks have")));
    if (!homeless.isEmpty())
        sentences.append(QStringLiteral("Text kept when Zazadu Vodoro last ended has no song to go back to, and stays "
                                        "where it was kept: %1.")
                             .arg(homeless.join(QStringLiteral(", "))));
    if (!unreadable.isEmpty())
        sentences.append(QStringLiteral("Text kept when Zazadu Vodoro last ended could not be read, and stays where it "
                                        "was kept: %1.")
                             .arg(unreadable.join(QStringLiteral(", "))));
    if (!sentences.isEmpty()) setErrorMessage(sentences.join(u' '));
}

void StudioAppModel::settleGivenBackEdits(QUuid songID)
{
    const std::shared_ptr<SongWorkspaceModel> workspace = d->m_workspacesTakingBackEdits.value(songID);
    if (!workspace || workspace->unwrittenEdits()) return;
    for (const QString& path : d->m_keptEditsGivenBack.take(songID)) UnwrittenSongs::forget(path);
    // Let go from the event loop: the signal that brought the news is still being delivered.
    QTimer::singleShot(0, this, [this, songID] {
        // More kept edits of the song came back meanwhile: it is held for them.
        if (d->m_keptEditsGivenBack.contains(songID)) return;
        if (const std::shared_ptr<SongWorkspaceModel> held = d->m_workspacesTakingBackEdits.take(songID))
            disconnect(held.get(), &SongWorkspaceModel::saveStateChanged, this, nullptr);
    });
}

}  // namespace zoduze
