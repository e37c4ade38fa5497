/*
 * Assembles a hand-off folder for one state of a song and checks such a folder against its
 * manifest. An export settles the state and the destination first, fills a staging folder with
 * documents, note and audio, and writes the manifest last, because it lists the files already
 * there. The staged folder must pass validation before it is installed, and the same check is
 * handed to the install step. Destination name, manifest identity and the test for an earlier pack
 * come from one shared identity, so they agree with each other.
 */
#include "Exports/ProducerPack.h"

#include "Domain/Song/SongDocumentLogic.h"
#include "Domain/Song/SongTitle.h"
#include "Exports/ExportNames.h"
#include "Exports/StudioExportService.h"
#include "Exports/StudioExportValidator.h"
#include "Exports/internal/ExportPackFolder.h"
#include "Foundation/Files.h"

#include <QRegularExpression>

#include <algorithm>

namespace zoduze {

using namespace ExportPackFolder;

// Handed to the shared folder helpers and to the errors, to tell them which kind of pack they are
// dealing with.
constexpr auto producerPack = ExportPackError::Pack::producer;

// The keys are the file format: each must be spelled as in the fromJson below, or packs written
// here could not be read back.
Json::Value toJson(const ProducerPackVersionIdentity& identity, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("kind", identity.kind)
        .field("id", identity.id)
        .field("name", identity.name)
        .field("sourceRevision", identity.sourceRevision)
        .done();
}

void fromJson(const Json::Value& json, ProducerPackVersionIdentity& identity, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    identity.kind = reader.required<QString>("kind");
    // Optional because a working draft has no id; a named version carries one.
    identity.id = reader.optional<QUuid>("id");
    identity.name = reader.required<QString>("name");
    identity.sourceRevision = reader.required<long long>("sourceRevision");
}

Json::Value toJson(const ProducerPackManifestV1& manifest, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("format", manifest.format)
        .field("formatVersion", manifest.formatVersion)
        .field("exportedAt", manifest.exportedAt)
        .field("songID", manifest.songID)
        .field("title", manifest.title)
        .field("version", manifest.version)
        .field("musicalKey", manifest.musicalKey)
        .field("capo", manifest.capo)
        .field("tempoBPM", manifest.tempoBPM)
        .field("timeSignature", manifest.timeSignature)
        .field("files", manifest.files)
        .field("rightsDisclaimer", manifest.rightsDisclaimer)
        .done();
}

void fromJson(const Json::Value& json, ProducerPackManifestV1& manifest, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    manifest.format = reader.required<QString>("format");
    // Read without judging its value. validate is the place that insists on version 1.
    manifest.formatVersion = reader.required<long long>("formatVersion");
    manifest.exportedAt = reader.required<QDateTime>("exportedAt");
    manifest.songID = reader.required<QUuid>("songID");
    manifest.title = reader.required<QString>("title");
    manifest.version = reader.required<ProducerPackVersionIdentity>("version");
    // These four musical facts are optional in the song as well, so a manifest without them is
    // still complete.
    manifest.musicalKey = reader.optional<QString>("musicalKey");
    manifest.capo = reader.optional<long long>("capo");
    manifest.tempoBPM = reader.optional<double>("tempoBPM");
    manifest.timeSignature = reader.optional<QString>("timeSignature");
    manifest.files = reader.required<QList<ProducerPackFileRecord>>("files");
    manifest.rightsDisclaimer = reader.required<QString>("rightsDisclaimer");
}

namespace ProducerPack {

// exportPack puts this label at the front of each audio file's name, so changing a word here
// changes the paths in new packs.
QString intentLabel(const std::optional<TakeIntent>& intent)
{
    if (!intent) return QStringLiteral("Take");
    switch (*intent) {
    case TakeIntent::keeper: return QStringLiteral("Keeper");
    case TakeIntent::alternate: return QStringLiteral("Alternate");
    case TakeIntent::reference: return QStringLiteral("Reference");
    }
    // Reached only by a value outside the three cases above, which then reads like a take without
    // an intent.
    return QStringLiteral("Take");
}

// The file names are spelled out in this text, separately from the documents table and the
// constants in the header, so renaming a file means changing it here too.
QString handoffText()
{
    return QStringLiteral(
        "Zazadu Vodoro professional handoff\n"
        "\n"
        "CONTENTS\n"
        "- 00-manifest.json identifies the exact working revision or immutable named version and verifies every included file.\n"
        "- 01-lyric-sheet.pdf is the human-readable session sheet.\n"
        "- 02-song.cho is the open ChordPro lyric and chord source.\n"
        "- 03-session-metadata.json carries factual key, capo, tempo, time, version, Take, contributor, and approval data.\n"
        "- 04-credits-and-splits.csv separates composition and master facts and includes the non-legal workflow disclaimer.\n"
        "- Audio contains byte-preserved originals selected by the songwriter.\n"
        "\n"
        "DAW WORKFLOW\n"
        "Import or drag the chosen files from Audio into Logic Pro, Ableton Live, Pro Tools, or another production system. Use the manifest and session metadata to set key, tempo, and time signature manually and to retain the Zoduze version identity in the DAW project or session notes.\n"
        "\n"
        "Zazadu Vodoro does not generate proprietary DAW projects, stems, MIDI, MusicXML, mixes, or masters. Those production artefacts remain owned by the production workflow.");
}

}  // namespace ProducerPack

namespace {

// Keepers first; alternates, references and takes without an intent rank equal.
bool comesFirst(const SongTake& a, const SongTake& b)
{
    // An empty optional is unequal to a value, so a take without an intent does not count as a
    // keeper.
    const bool aKeeper = a.intent == TakeIntent::keeper;
    const bool bKeeper = b.intent == TakeIntent::keeper;
    // The rank decides first and the creation time only within a rank: an alternate from Monday
    // and keepers from Tuesday and Wednesday come out as Tuesday, Wednesday, Monday.
    if (aKeeper != bKeeper) return aKeeper;
    return createdEarlier(a, b);
}

struct Document {
    StudioExportFormat format;
    const char* fileName;
};

// Written in this order. The prefixes 01 to 04 fit between the manifest's 00 and the hand-off
// note's 05, and the names must stay Latin-1 for the conversion in exportPack.
constexpr Document documents[] = {
    {StudioExportFormat::pdf, "01-lyric-sheet.pdf"},
    {StudioExportFormat::chordPro, "02-song.cho"},
    {StudioExportFormat::metadataJSON, "03-session-metadata.json"},
    {StudioExportFormat::creditsCSV, "04-credits-and-splits.csv"},
};

}  // namespace

namespace {

// The identity a pack of the project's working draft or named version carries.
ProducerPackVersionIdentity packIdentity(const ZoduzeProjectV1& project, const std::optional<QUuid>& versionID)
{
    // At revision 7 the draft is called "Working Draft r7". With the revision in the name, packs
    // of different draft revisions get different names.
    if (!versionID)
        return {QStringLiteral("working-draft"), std::nullopt,
                QStringLiteral("Working Draft r") + QString::number(project.song.revision), project.song.revision};
    const auto found = std::find_if(project.versions.begin(), project.versions.end(),
                                    [&](const SongVersion& v) { return v.id == *versionID; });
    // An unknown id is an error and does not fall back to the working draft.
    if (found == project.versions.end()) throw ExportPackError::versionNotFound(producerPack);
    return {QStringLiteral("named-version"), found->id, found->name, found->sourceRevision};
}

// Whether `manifest` is the manifest of a producer pack of the same song and state: the same named version, or
// the working draft at the same revision.
bool packsSameState(const QByteArray& manifest, const QUuid& songID, const ProducerPackVersionIdentity& identity)
{
    try {
        const auto read = Json::decode<ProducerPackManifestV1>(manifest, StudioExportService::dateCoding());
        // A named version is matched by its id alone, whatever its revision or name now. A draft
        // has no id, so its revision must match too: a pack of draft r7 is not the same state as
        // draft r8. The format is compared first, so another kind of pack does not match.
        return read.format == ProducerPack::formatIdentifier && read.songID == songID
            && read.version.kind == identity.kind && read.version.id == identity.id
            && (identity.id || read.version.sourceRevision == identity.sourceRevision);
    } catch (const StudioError&) {
        // A manifest that cannot be read counts as a different pack instead of making place fail.
        return false;
    }
}

}  // namespace

ExportPackPlace ProducerPackExporter::place(const ZoduzeProjectV1& project, const QString& destinationParentPath,
                                            const std::optional<QUuid>& versionID) const
{
    const ProducerPackVersionIdentity identity = packIdentity(project, versionID);
    // Song title and state together name the folder, for instance "Harbour - Working Draft r7"
    // where the two naming helpers leave the parts as they are.
    const QString name = packTitleName(project.song.title) + QStringLiteral(" - ") + packName(identity.name);
    return packPlace(destinationParentPath, name, ProducerPack::manifestName,
                     [&](const QByteArray& manifest) { return packsSameState(manifest, project.song.id, identity); });
}

QString ProducerPackExporter::exportPack(const ZoduzeProjectV1& project, const QString& audioRootPath,
                                         const QString& destinationParentPath, const std::optional<QUuid>& versionID,
                                         const QSet<QUuid>& selectedTakeIDs, const QDateTime& exportedAt) const
{
    // The working document is checked even when a named version is exported, so a draft that fails
    // the check stops both kinds of export.
    SongDocumentLogic::validate(project.song.document);
    std::optional<SongVersion> version;
    if (versionID) {
        const auto found = std::find_if(project.versions.begin(), project.versions.end(),
                                        [&](const SongVersion& v) { return v.id == *versionID; });
        if (found == project.versions.end()) throw ExportPackError::versionNotFound(producerPack);
        SongDocumentLogic::validate(found->document, SongDocumentLogic::DocumentIdentifiers::asStored);
        version = *found;
    }

    // A copy, so that the title and the version's content can be put in without touching the
    // project.
    SongRecord song = project.song;
    song.title = SongTitle::orUntitled(song.title);
    const ProducerPackVersionIdentity identity = packIdentity(project, versionID);
    // Only the document and the revision come from the version. The title stays the song's current
    // one.
    if (version) {
        song.document = version->document;
        song.revision = version->sourceRevision;
    }

    // Settled before anything is written. From here until install, the code below writes to the
    // staging path and not to the destination.
    const QString destination = place(project, destinationParentPath, versionID).path;
    const StagingFolder staging(stagingPathFor(destination));
    makeFolder(staging.path());

    QList<SongTake> takes = selectedTakes(project.takes, selectedTakeIDs);
    // The documents are given at most the one exported version, not the project's whole list. The
    // takes go in as selectedTakes returned them, before the sort below.
    const StudioHandoff handoff{song,
                                version ? QList<SongVersion>{*version} : QList<SongVersion>{},
                                takes,
                                project.contributors,
                                project.splitProposals,
                                {}};
    for (const Document& document : documents) {
        const QString path = joined(staging.path(), QString::fromLatin1(document.fileName));
        // Each document is written and then read back, so the validator judges the bytes on disk.
        // It gets the title after orUntitled, the same one the document was made from.
        zoduze::writeAtomically(path, StudioExportService::data(document.format, handoff, false));
        StudioExportValidator::validate(document.format, readWhole(path), song.title);
    }
    zoduze::writeAtomically(joined(staging.path(), ProducerPack::handoffName), ProducerPack::handoffText().toUtf8());

    // Must come before the copying loop, since the position in this order is what numbers the
    // audio files. Being stable, it keeps the selection order for takes that compare equal.
    std::stable_sort(takes.begin(), takes.end(), comesFirst);
    QHash<QString, StagedOriginal> originalsByPath;
    for (qsizetype i = 0; i < takes.size(); ++i) {
        const SongTake& take = takes[i];
        // A keeper recorded as take.wav contributes "Keeper-take.wav", if packName leaves both
        // parts unchanged; the position i goes in separately.
        const QString relativePath = numberedAudioPath(
            i, packName(ProducerPack::intentLabel(take.intent)) + u'-' + packName(take.fileName));
        // Kept under the same relative path the file has in the pack, so that inventory can look
        // up the original behind each staged audio file.
        originalsByPath.insert(relativePath,
                               copyOriginal(producerPack, take, audioRootPath, staging.path(), relativePath));
    }

    const SongProperties& properties = song.document.properties;
    // inventory runs while this value is built, so each other file must already be staged. The
    // manifest itself is not on disk yet and does not list itself. The format version 1 is the one
    // validate accepts, and the two must change together.
    const ProducerPackManifestV1 manifest{ProducerPack::formatIdentifier,
                                          1,
                                          exportedAt,
                                          song.id,
                                          SongTitle::shown(song.title),
                                          identity,
                                          properties.key,
                                          properties.capo,
                                          properties.tempoBPM,
                                          properties.timeSignature,
                                          inventory(producerPack, staging.path(), originalsByPath),
                                          StudioExportService::rightsDisclaimer};
    zoduze::writeAtomically(
        joined(staging.path(), ProducerPack::manifestName),
        Json::encode(manifest, StudioExportService::dateCoding(), StudioExportService::writeOptions()));

    // Checked before install, so a pack that fails here leaves the destination untouched. install
    // gets the same check to run on the installed folder.
    validate(staging.path());
    install(staging.path(), destination, [this](const QString& installed) { validate(installed); });
    return destination;
}

void ProducerPackExporter::validate(const QString& packPath) const
{
    const auto manifest = Json::decode<ProducerPackManifestV1>(readWhole(joined(packPath, ProducerPack::manifestName)),
                                                               StudioExportService::dateCoding());
    // Decoding shows only that the expected fields are there; this makes sure they belong to this
    // kind of pack, in the version this code knows, before any file record is used.
    if (manifest.format != ProducerPack::formatIdentifier || manifest.formatVersion != 1)
        throw ExportPackError::invalidManifest(producerPack);
    // The manifest's own name is passed along because that file has no record in the list it
    // holds.
    verifyRecords(producerPack, packPath, manifest.files, ProducerPack::manifestName);
}

}  // namespace zoduze
