/*
 * Exports one named version of a song, with chosen takes, as a folder a reviewer can open in a
 * browser. The export checks the request, copies the audio into a staging folder, writes the page
 * and the read-me, and lists those files in a manifest written last. The staged pack is validated
 * before it is installed, and again at its destination when it replaces an earlier one. The
 * manifest also serves later exports: it is how an earlier pack of the same song and version is
 * recognised and replaced.
 */
#include "Exports/LocalReviewPack.h"

#include "Domain/Coding/Text.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Domain/Song/SongTitle.h"
#include "Exports/ExportNames.h"
#include "Exports/StudioExportService.h"
#include "Exports/internal/ExportPackFolder.h"
#include "Exports/internal/ReviewPage.h"
#include "Foundation/Files.h"

#include <algorithm>

namespace zoduze {

using namespace ExportPackFolder;

// Passed to the shared errors and helpers so that their messages speak of the review pack.
constexpr auto reviewPack = ExportPackError::Pack::review;

Json::Value toJson(const LocalReviewPackManifestV1& manifest, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("format", manifest.format)
        .field("formatVersion", manifest.formatVersion)
        .field("exportedAt", manifest.exportedAt)
        .field("songID", manifest.songID)
        .field("title", manifest.title)
        .field("versionID", manifest.versionID)
        .field("versionName", manifest.versionName)
        .field("sourceRevision", manifest.sourceRevision)
        .field("selectedTakeIDs", manifest.selectedTakeIDs)
        .field("feedbackFileExtension", manifest.feedbackFileExtension)
        .field("files", manifest.files)
        .done();
}

// Every field is required, unlike the source fields of a file record. A field added here would
// therefore make manifests written before it unreadable, and place would no longer recognise those
// packs.
void fromJson(const Json::Value& json, LocalReviewPackManifestV1& manifest, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    manifest.format = reader.required<QString>("format");
    manifest.formatVersion = reader.required<long long>("formatVersion");
    manifest.exportedAt = reader.required<QDateTime>("exportedAt");
    manifest.songID = reader.required<QUuid>("songID");
    manifest.title = reader.required<QString>("title");
    manifest.versionID = reader.required<QUuid>("versionID");
    manifest.versionName = reader.required<QString>("versionName");
    manifest.sourceRevision = reader.required<long long>("sourceRevision");
    manifest.selectedTakeIDs = reader.required<QList<QUuid>>("selectedTakeIDs");
    manifest.feedbackFileExtension = reader.required<QString>("feedbackFileExtension");
    manifest.files = reader.required<QList<LocalReviewPackFileRecord>>("files");
}

namespace LocalReviewPack {

// The page name and the feedback file ending are typed into this text rather than taken from the
// constants used elsewhere here, so a change to either has to be made in both places.
QString readMeText()
{
    return QStringLiteral(
        "Zazadu Vodoro local review pack\n"
        "\n"
        "1. Keep this folder together and open “Open Review.html” in a modern browser.\n"
        "2. Read the immutable named version and listen only to the selected original Takes.\n"
        "3. Add comments, then choose “Download feedback”.\n"
        "4. Return the downloaded .zuvezidozirari file to the songwriter.\n"
        "\n"
        "The page works locally without an account or network connection. It cannot edit the Song Project.");
}

// Writing and reading the manifest both go through this one coding; if they differed, the pack's
// own validation could not read back `exportedAt`.
Json::DateCoding dateCoding()
{
    return Json::DateCoding{Json::DateForm::Iso8601, false};
}

// Sorted keys keep the text independent of the order of the fields in toJson, and unescaped
// slashes leave paths such as “Audio/001-a.wav” readable.
Json::WriteOptions writeOptions()
{
    return Json::WriteOptions{.sortedKeys = true, .escapeSlashes = false, .indented = true};
}

}  // namespace LocalReviewPack

namespace {

// The result refers into `project.versions`, so it is valid only while the project lives and that
// list is unchanged.
const SongVersion& reviewedVersion(const ZoduzeProjectV1& project, const QUuid& versionID)
{
    const auto version = std::find_if(project.versions.begin(), project.versions.end(),
                                      [&](const SongVersion& v) { return v.id == versionID; });
    if (version == project.versions.end()) throw ExportPackError::versionNotFound(reviewPack);
    return *version;
}

// Whether `manifest` is the manifest of a review pack of this song's version.
bool reviewsVersion(const QByteArray& manifest, const QUuid& songID, const QUuid& versionID)
{
    try {
        const auto read = Json::decode<LocalReviewPackManifestV1>(manifest, LocalReviewPack::dateCoding());
        // The format version is not compared, so a pack of another format version still counts as
        // this song's pack as long as its manifest can be decoded.
        return read.format == LocalReviewPack::formatIdentifier && read.songID == songID && read.versionID == versionID;
    } catch (const StudioError&) {
        // A manifest that cannot be decoded belongs to something else as far as can be told, so
        // its folder is not offered for replacement.
        return false;
    }
}

}  // namespace

ExportPackPlace LocalReviewPackExporter::place(const ZoduzeProjectV1& project, const QString& destinationParentPath,
                                               const QUuid& versionID) const
{
    // Looked up first, so an unknown version fails before the destination folder is searched.
    const SongVersion& version = reviewedVersion(project, versionID);
    // For a song “Dawn” and a version “Draft 2” the name reads “Dawn - Draft 2 - Review”, provided
    // the name helpers leave both texts as they are.
    const QString name = packTitleName(project.song.title) + QStringLiteral(" - ") + packName(version.name)
        + QStringLiteral(" - Review");
    // The predicate is given the manifest found under a candidate name and decides whether that
    // folder may be replaced.
    return packPlace(destinationParentPath, name, LocalReviewPack::manifestName,
                     [&](const QByteArray& manifest) { return reviewsVersion(manifest, project.song.id, versionID); });
}

// Returns the path the pack was installed at. Any failure leaves by exception, and the staging
// folder is then removed by its destructor.
QString LocalReviewPackExporter::exportPack(const ZoduzeProjectV1& project, const QString& audioRootPath,
                                            const QString& destinationParentPath, const QUuid& versionID,
                                            const QSet<QUuid>& selectedTakeIDs, const QDateTime& exportedAt) const
{
    const SongRecord& song = project.song;
    const SongVersion* version = &reviewedVersion(project, versionID);
    // The project, its song and the version must all carry one song id; otherwise the manifest
    // would tie the version to the wrong song.
    if (project.projectID != song.id || version->songID != song.id) throw ExportPackError::invalidManifest(reviewPack);
    SongDocumentLogic::validate(version->document, SongDocumentLogic::DocumentIdentifiers::asStored);
    // This checks the selection against the version; whether the takes still exist in the project
    // is checked further down.
    for (const QUuid& id : selectedTakeIDs) {
        if (!version->selectedTakeIDs.contains(id)) throw ExportPackError::takeNotInVersion();
    }

    // The place is worked out afresh here, so it may differ from one shown to the writer earlier
    // if the folder has changed since.
    const QString destination = place(project, destinationParentPath, versionID).path;
    // Must stay in scope until install has returned, because its destructor deletes whatever is
    // still at the staging path.
    const StagingFolder staging(stagingPathFor(destination));
    makeFolder(staging.path());

    QList<SongTake> takes = selectedTakes(project.takes, selectedTakeIDs);
    // Creation order decides the audio numbers, the order on the page and the order of ids in the
    // manifest, so it has to be settled before the loop below.
    std::stable_sort(takes.begin(), takes.end(), createdEarlier);
    // Selecting three ids and finding two takes means one has left the project. A take of another
    // song is refused in the same way.
    if (takes.size() != selectedTakeIDs.size()
        || std::any_of(takes.begin(), takes.end(), [&](const SongTake& t) { return t.songID != song.id; }))
        throw ExportPackError::takeUnavailable();

    // Keyed by the path inside the pack, so that the inventory can match each audio file to the
    // original it was copied from.
    QHash<QString, StagedOriginal> originalsByPath;
    const QString title = SongTitle::shown(song.title);
    BrowserReviewPayload payload{song.id, title, *version, {}, exportedAt};
    for (qsizetype i = 0; i < takes.size(); ++i) {
        const SongTake& take = takes[i];
        const QString relativePath = numberedAudioPath(i, packName(take.fileName));
        // The page refers to the audio by this same relative path, so the copy and the payload
        // entry must share it.
        originalsByPath.insert(relativePath,
                               copyOriginal(reviewPack, take, audioRootPath, staging.path(), relativePath));
        payload.takes.append({take.id, take.label, take.fileName, relativePath, take.mimeType, take.durationSeconds});
    }

    zoduze::writeAtomically(joined(staging.path(), LocalReviewPack::pageName), ReviewPage::html(payload));
    zoduze::writeAtomically(joined(staging.path(), LocalReviewPack::readMeName),
                            LocalReviewPack::readMeText().toUtf8());

    QList<QUuid> takeIDs;
    for (const SongTake& take : takes) takeIDs.append(take.id);
    // The inventory is taken once the audio, page and read-me are in place and before the manifest
    // exists. A file written to the folder after this point would be missing from the list. The
    // literal 1 is the format version that validate insists on.
    const LocalReviewPackManifestV1 manifest{LocalReviewPack::formatIdentifier,
                                             1,
                                             exportedAt,
                                             song.id,
                                             title,
                                             version->id,
                                             version->name,
                                             version->sourceRevision,
                                             takeIDs,
                                             LocalReviewPack::feedbackFileExtension,
                                             inventory(reviewPack, staging.path(), originalsByPath)};
    zoduze::writeAtomically(joined(staging.path(), LocalReviewPack::manifestName),
                            Json::encode(manifest, LocalReviewPack::dateCoding(), LocalReviewPack::writeOptions()));

    // Checked while still in staging, so a faulty pack never touches the destination. It is also
    // the only check a first export gets, since install verifies only after replacing an earlier
    // copy.
    validate(staging.path());
    install(staging.path(), destination, [this](const QString& installed) { validate(installed); });
    return destination;
}

// Reads the manifest back from disk and holds the folder against it. Success is silent; any
// mismatch throws.
void LocalReviewPackExporter::validate(const QString& packPath) const
{
    const auto manifest = Json::decode<LocalReviewPackManifestV1>(
        readWhole(joined(packPath, LocalReviewPack::manifestName)), LocalReviewPack::dateCoding());
    // A repeated id shrinks the set: three listed ids with one duplicate give two distinct ones,
    // and the manifest is refused.
    const QSet<QUuid> distinctTakes(manifest.selectedTakeIDs.begin(), manifest.selectedTakeIDs.end());
    if (manifest.format != LocalReviewPack::formatIdentifier || manifest.formatVersion != 1
        || manifest.feedbackFileExtension != LocalReviewPack::feedbackFileExtension
        || distinctTakes.size() != manifest.selectedTakeIDs.size())
        throw ExportPackError::invalidManifest(reviewPack);
    // The manifest is named separately because it is the one file of the pack that its own list
    // leaves out.
    verifyRecords(reviewPack, packPath, manifest.files, LocalReviewPack::manifestName);
}

}  // namespace zoduze
