// Ideas becoming songs: folded into a song that has a package, or turned into a new one. The idea is always
// reloaded from its package, so a stale copy in a view cannot undo later edits, and it is written only at
// the end, for its back-link. Sketches copied into the audio store are removed again when a later step fails,
// so a failed run leaves no orphaned takes behind.
#include "Domain/Coding/Text.h"
#include "Domain/Ideas/IdeaLogic.h"
#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongTitle.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModel/internal/ContextAwait.h"
#include "Models/AppModel/internal/NewSongLeftovers.h"
#include "Models/AppModel/internal/StudioAppModelPrivate.h"
#include "Models/AppModel/internal/TaskCompletion.h"
#include "Models/Workspace/LocalProjectAccessError.h"
#include "Models/internal/ErrorText.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <exception>
#include <utility>

namespace zoduze {
namespace {

const QString attachBacklinkSentence = QStringLiteral(
    "The Idea was attached to the Song, but Zoduze could not save the Idea backlink. Both source packages "
    "remain intact.");
const QString convertBacklinkSentence = QStringLiteral(
    "The Song was created, but Zoduze could not save the Idea backlink. The original Idea remains intact.");
const QString untitledIdeaTakeLabel = QStringLiteral("Original idea");

// The text that the attached section is made of: the idea's words, else its chords written inline so that
// they read back as chords; none when the idea has neither.
std::optional<QString> attachedSectionText(const IdeaRecordV1& idea)
{
    if (!Text::isBlank(idea.text)) return idea.text;
    if (idea.chordSequence.isEmpty()) return std::nullopt;
    QString chords;
    for (const IdeaChordToken& token : idea.chordSequence) chords += u'[' + token.symbol + QStringLiteral("] ");
    return chords;
}

SongSection attachedSection(const IdeaRecordV1& idea, const QString& text)
{
    QList<SongLine> lines;
    for (const QString& line : IdeaConversion::lines(text))
        lines.append(ChordPro::parseInlineLine(line, Text::newUuid()));
    if (lines.isEmpty()) lines.append(SongLine::empty());
    return SongSection::make(Text::newUuid(), SongSectionType::custom,
                             QStringLiteral("Imported Idea — ") + idea.displayTitle(), lines);
}

// Whether the song holds a reference to the idea already.
bool attachesIdea(const SongRecord& song, QUuid ideaID)
{
    const QList<SongIdeaReference> references = song.attachedIdeas.value_or(QList<SongIdeaReference>{});
    return std::any_of(references.begin(), references.end(),
                       [ideaID](const SongIdeaReference& reference) { return reference.ideaID == ideaID; });
}

// What attaching the idea at `now` does to a song record: its section at the end, when it has words or chords,
// a reference to it and its sketches, and its tags joined to the song's.
SongWorkspaceModel::SongRecordChange ideaAttachment(const IdeaRecordV1& idea, const QDateTime& now)
{
    const std::optional<QString> sectionText = attachedSectionText(idea);
    std::optional<SongSection> section;
    if (sectionText) section = attachedSection(idea, *sectionText);
    QList<QUuid> assetIDs;
    for (const IdeaAudioAsset& asset : idea.audioAssets) assetIDs.append(asset.id);
    const SongIdeaReference reference{Text::newUuid(), idea.id, idea.createdAt, now, sectionText.has_value(), assetIDs};
    const QList<QString> ideaTags = idea.tags;
    return [section, reference, ideaTags](SongRecord& record) {
        if (section) record.document.blocks.append(SongBlock(*section));
        QList<SongIdeaReference> attached = record.attachedIdeas.value_or(QList<SongIdeaReference>{});
        attached.append(reference);
        record.attachedIdeas = attached;
        record.tags = IdeaLogic::normalisedTags(record.tags + ideaTags);
    };
}

// The idea with its back-link to the song it was attached to.
IdeaRecordV1 linkedToSong(IdeaRecordV1 idea, QUuid songID)
{
    QList<QUuid> songIDs = idea.attachedSongIDs.value_or(QList<QUuid>{});
    songIDs.append(songID);
    idea.attachedSongIDs = songIDs;
    return idea;
}

TakeSource takeSource(IdeaAudioSource source)
{
    return source == IdeaAudioSource::recording ? TakeSource::recording : TakeSource::imported;
}

// What the take keeps of the sketch it came from; the rest is the import's own measurement.
void copySketchFacts(SongTake& take, const IdeaAudioAsset& sketch)
{
    take.createdAt = sketch.createdAt;
    take.sampleRate = sketch.sampleRate;
    take.channelCount = sketch.channelCount;
}

}  // namespace

// Copies the sketches into the audio store as takes of the song, one after the other. `imported` holds
// every take made so far, also when a later copy throws, so the caller can remove them again.
static QCoro::Task<> importSketches(StudioAppModel* model, std::shared_ptr<ZoduzeIdeaPackageStore> ideaStore,
                                    std::shared_ptr<AudioFileStore> audioStore, QList<IdeaAudioAsset> sketches,
                                    QUuid ideaID, QUuid songID, QUuid userID, QString label, QList<SongTake>* imported)
{
    for (const IdeaAudioAsset& sketch : sketches) {
        const QString file = ideaStore->audioPath(sketch, ideaID);
        QFuture<SongTake> importing = audioStore->importAudio(file, songID, userID, label, takeSource(sketch.source));
        SongTake take = co_await internal::awaitWhileAlive(model, importing);
        copySketchFacts(take, sketch);
        imported->append(std::move(take));
    }
}

// Ends a failed run: its takes are removed from the audio store (each removal tried once, a failure
// ignored), then the run's failure is shown.
static QCoro::Task<> rollBackImport(StudioAppModel* model, std::shared_ptr<AudioFileStore> audioStore,
                                    QList<SongTake> takes, QString failure)
{
    for (const SongTake& take : takes) {
        try {
            QFuture<void> removing = audioStore->remove(take);
            co_await internal::awaitWhileAlive(model, removing);
        } catch (...) {
        }
    }
    model->setErrorMessage(failure);
}

QCoro::Task<bool> StudioAppModel::rewriteOpenSong(
    QUuid songID, std::function<QCoro::Task<SongWorkspaceModel::SongRecordChange>()> rewrite, bool savesEditsFirst)
{
    const std::shared_ptr<SongWorkspaceModel> workspace = d->m_workspaceModels.existingSession(songID);
    if (!workspace) {
        QCoro::Task<SongWorkspaceModel::SongRecordChange> rewriting = rewrite();
        co_await rewriting;
        co_return true;
    }
    QCoro::Task<bool> rewriting = workspace->rewriteInTurn(std::move(rewrite), savesEditsFirst);
    QFuture<bool> rewritten = internal::completionOf(std::move(rewriting));
    const bool ran = co_await internal::awaitWhileAlive(this, rewritten);
    if (!ran && workspace->saveState().kind == LocalSaveState::Kind::failed)
        setErrorMessage(workspace->saveState().message);
    co_return ran;
}

QCoro::Task<bool> StudioAppModel::attachIdea(IdeaRecordV1 idea, SongListingRow song)
{
    if (!d->m_session || !d->m_repository) co_return false;
    const QUuid userID = d->m_session->userID;
    // The library's copy of the song can be older than what an open window has saved, and that window would
    // write its own copy over the attachment on its next save: the attachment is made in the turn of the
    // song's open workspace, after its pending save and before any later one, on the song as the catalogue
    // then holds it, and the workspace loads the result.
    const QUuid songID = song.id;
    const QString songTitle = song.title;
    QList<SongTake> imported;
    std::optional<QString> failure;
    IdeaRecordV1 stored;
    bool alreadyAttached = false;
    auto attaching = internal::guarded(
        [&]() -> QCoro::Task<bool> {
            const std::optional<QString> packagePath = co_await internal::awaitWhileAlive(
                this, d->m_repository->projectPath(songID));
            // A legacy draft has no package to fold the idea into; its title stands where the path would.
            if (!packagePath) throw LocalProjectAccessError::projectFileUnavailable(songTitle);
            // As the package holds it, taken into the catalogue as any copy of the package is.
            QCoro::Task<std::optional<IdeaRecordV1>> loading = loadIdea(idea.id);
            std::optional<IdeaRecordV1> loaded = co_await loading;
            if (!loaded) co_return false;
            stored = std::move(*loaded);
            const QString destination = *packagePath;
            auto rewrite = [this, songID, userID, destination, &stored, &imported,
                            &alreadyAttached]() -> QCoro::Task<SongWorkspaceModel::SongRecordChange> {
                QCoro::Task<SongRecord> reading = catalogueSong(songID);
                QCoro::Task<ZoduzeProjectV1> snapshotting = projectSnapshot(co_await reading);
                ZoduzeProjectV1 project = co_await snapshotting;
                SongRecord& target = project.song;

                if (attachesIdea(target, stored.id)) {
                    alreadyAttached = true;
                    co_return SongWorkspaceModel::SongRecordChange{};
                }

                QCoro::Task<> importing = importSketches(this, d->m_ideaStore, d->m_audioStore, stored.audioAssets,
                                                         stored.id, target.id, userID, stored.displayTitle(),
                                                         &imported);
                co_await importing;

                const QDateTime now = QDateTime::currentDateTimeUtc();
                // Done here on the catalogue's song and again on edits the writer made meanwhile.
                const SongWorkspaceModel::SongRecordChange attach = ideaAttachment(stored, now);
                attach(target);
                target.updatedAt = now;
                project.takes += imported;

                const std::optional<QString> audioRoot = project.takes.isEmpty()
                    ? std::nullopt
                    : std::optional(d->m_audioStore->rootPath());
                const QList<SongTake> allTakes = project.takes;
                QCoro::Task<QList<SongTake>> takingIn = writeAndTakeIn(std::move(project), allTakes, audioRoot,
                                                                       destination);
                co_await takingIn;
                co_return attach;
            };
            QCoro::Task<bool> rewriting = rewriteOpenSong(songID, rewrite);
            co_return co_await rewriting;
        },
        [&] { failure = internal::currentErrorText(); });
    const bool attached = co_await attaching;
    if (failure) {
        QCoro::Task<> rollingBack = rollBackImport(this, d->m_audioStore, imported, *failure);
        co_await rollingBack;
        co_return false;
    }
    if (!attached) co_return false;
    if (alreadyAttached) co_return true;

    QCoro::Task<std::optional<IdeaRecordV1>> backLinking = saveIdea(linkedToSong(std::move(stored), songID), {});
    const std::optional<IdeaRecordV1> linked = co_await backLinking;
    if (!linked) setErrorMessage(attachBacklinkSentence);
    co_await refreshLibrary();
    co_return true;
}

QCoro::Task<std::optional<QUuid>> StudioAppModel::convertIdeaToSong(IdeaRecordV1 idea, IdeaConversionOptions options,
                                                                    QString packagePath)
{
    if (!d->m_session || !d->m_repository) co_return std::nullopt;
    const QUuid userID = d->m_session->userID;
    std::optional<IdeaRecordV1> stored = co_await loadIdea(idea.id);
    if (!stored) co_return std::nullopt;
    const QString destination = QDir::cleanPath(packagePath);
    const QDateTime convertedAt = QDateTime::currentDateTimeUtc();
    QList<SongTake> imported;
    std::optional<QString> failure;
    QUuid songID;
    auto converting = internal::guarded(
        [&]() -> QCoro::Task<> {
            SongRecord song = IdeaConversion::makeSong(*stored, userID, options, convertedAt);
            // The conversion keeps the idea's title whole; the catalogue takes only a fitted one.
            song.title = SongTitle::fitted(song.title);
            songID = song.id;
            const QList<IdeaAudioAsset> sketches = IdeaConversion::selectedAudioAssets(*stored, options);
            const QString label = stored->title && !Text::isBlank(*stored->title)
                ? Text::trimmedWhiteSpace(*stored->title)
                : untitledIdeaTakeLabel;
            QCoro::Task<> importing = importSketches(this, d->m_ideaStore, d->m_audioStore, sketches, stored->id,
                                                     songID, userID, label, &imported);
            co_await importing;

            const ZoduzeProjectV1 project = ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, songID, std::move(song),
                                                                  {}, imported);
            const std::optional<QString> audioRoot = imported.isEmpty() ? std::nullopt
                                                                        : std::optional(d->m_audioStore->rootPath());
            internal::NewSongLeftovers leftovers(destination);
            leftovers.newSong(songID);
            QCoro::Task<> writing = leftovers.around(this, [&]() -> QCoro::Task<> {
                QCoro::Task<QList<SongTake>> takingIn = writeAndTakeIn(project, imported, audioRoot, destination);
                co_await takingIn;
            });
            co_await writing;
        },
        [&] { failure = internal::currentErrorText(); });
    co_await converting;
    if (failure) {
        QCoro::Task<> rollingBack = rollBackImport(this, d->m_audioStore, imported, *failure);
        co_await rollingBack;
        co_return std::nullopt;
    }

    stored->convertedSongID = songID;
    stored->convertedAt = convertedAt;
    QCoro::Task<std::optional<IdeaRecordV1>> backLinking = saveIdea(std::move(*stored), {});
    const std::optional<IdeaRecordV1> linked = co_await backLinking;
    if (!linked) {
        setErrorMessage(convertBacklinkSentence);
        co_return songID;
    }
    co_await refreshLibrary();
    co_return songID;
}

}  // namespace zoduze
