/*
 * Names take intents, compares takes with their markers and loop regions, and turns all three to
 * and from JSON. A take's JSON contains its markers and regions as lists, so the functions for the
 * two smaller types serve the larger one too. Each reader fills a local value and hands it over at
 * the end, unlike a reader that writes into its target field by field.
 */
#include "Domain/Song/SongTake.h"

namespace zoduze {

QString displayName(TakeIntent intent)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when an intent is added.
    switch (intent) {
    case TakeIntent::keeper: return QStringLiteral("Keeper");
    case TakeIntent::alternate: return QStringLiteral("Alternate");
    case TakeIntent::reference: return QStringLiteral("Reference");
    }
    // Reached only by a value outside the three enumerators, for instance one cast from a number;
    // the result is a null string.
    return {};
}

bool operator==(const TakeMarker& a, const TakeMarker& b)
{
    // Seconds are compared exactly, with no tolerance: a marker at 0.1 + 0.2 is not equal to one
    // at 0.3.
    return a.id == b.id && a.seconds == b.seconds && Same::value(a.label, b.label) && a.sectionID == b.sectionID
        && a.lineID == b.lineID;
}

bool operator==(const TakeLoopRegion& a, const TakeLoopRegion& b)
{
    // The id counts as well, so two regions over the same span with the same label are still
    // unequal if they were made separately.
    return a.id == b.id && a.startSeconds == b.startSeconds && a.endSeconds == b.endSeconds
        && Same::value(a.label, b.label);
}

bool operator==(const SongTake& a, const SongTake& b)
{
    // Equality covers the whole take, not just its identity: a changed upload state or local path
    // makes two copies of one take unequal. To ask whether they are the same take, compare the
    // ids. The waveform is compared sample by sample as floats, late in the chain, after the
    // cheaper fields.
    return a.id == b.id && a.songID == b.songID && a.createdBy == b.createdBy && Same::value(a.label, b.label)
        && Same::value(a.fileName, b.fileName) && Same::value(a.relativeLocalPath, b.relativeLocalPath)
        && Same::value(a.remotePath, b.remotePath) && Same::value(a.mimeType, b.mimeType) && a.byteCount == b.byteCount
        && a.durationSeconds == b.durationSeconds && a.sampleRate == b.sampleRate && a.channelCount == b.channelCount
        && Same::value(a.sha256, b.sha256) && a.source == b.source && a.uploadState == b.uploadState
        && a.intent == b.intent && Same::value(a.markers, b.markers) && Same::value(a.loopRegions, b.loopRegions)
        && a.waveform == b.waveform && a.createdAt == b.createdAt;
}

Json::Value toJson(const TakeMarker& marker, const Json::DateCoding& dates)
{
    // The section and line ids are optional in the struct and are read back with optional, so a
    // marker tied to neither survives the round trip.
    return ObjectWriter(dates)
        .field("id", marker.id)
        .field("seconds", marker.seconds)
        .field("label", marker.label)
        .field("sectionID", marker.sectionID)
        .field("lineID", marker.lineID)
        .done();
}

Json::Value toJson(const TakeLoopRegion& region, const Json::DateCoding& dates)
{
    // Start and end are written as they stand; nothing here demands that the start come before the
    // end.
    return ObjectWriter(dates)
        .field("id", region.id)
        .field("startSeconds", region.startSeconds)
        .field("endSeconds", region.endSeconds)
        .field("label", region.label)
        .done();
}

Json::Value toJson(const SongTake& take, const Json::DateCoding& dates)
{
    // The keys must match those read in fromJson below, and a new field belongs in three places:
    // here, there and in operator==.
    return ObjectWriter(dates)
        .field("id", take.id)
        .field("songID", take.songID)
        .field("createdBy", take.createdBy)
        .field("label", take.label)
        .field("fileName", take.fileName)
        .field("relativeLocalPath", take.relativeLocalPath)
        .field("remotePath", take.remotePath)
        .field("mimeType", take.mimeType)
        .field("byteCount", take.byteCount)
        .field("durationSeconds", take.durationSeconds)
        .field("sampleRate", take.sampleRate)
        .field("channelCount", take.channelCount)
        .field("sha256", take.sha256)
        .field("source", take.source)
        .field("uploadState", take.uploadState)
        .field("intent", take.intent)
        .field("markers", take.markers)
        .field("loopRegions", take.loopRegions)
        .field("waveform", take.waveform)
        .field("createdAt", take.createdAt)
        .done();
}

void fromJson(const Json::Value& json, TakeMarker& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    // Gathers the values in a local marker, so that if a read throws, `out` still holds what it
    // held before.
    TakeMarker marker;
    marker.id = reader.required<QUuid>("id");
    marker.seconds = reader.required<double>("seconds");
    marker.label = reader.required<QString>("label");
    marker.sectionID = reader.optional<QUuid>("sectionID");
    marker.lineID = reader.optional<QUuid>("lineID");
    out = std::move(marker);
}

void fromJson(const Json::Value& json, TakeLoopRegion& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    // Filled apart from `out` for the same reason as the marker: the caller never sees a region
    // with a new start and an old end.
    TakeLoopRegion region;
    region.id = reader.required<QUuid>("id");
    region.startSeconds = reader.required<double>("startSeconds");
    region.endSeconds = reader.required<double>("endSeconds");
    region.label = reader.required<QString>("label");
    out = std::move(region);
}

void fromJson(const Json::Value& json, SongTake& out, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    SongTake take;
    take.id = reader.required<QUuid>("id");
    take.songID = reader.required<QUuid>("songID");
    take.createdBy = reader.required<QUuid>("createdBy");
    take.label = reader.required<QString>("label");
    take.fileName = reader.required<QString>("fileName");
    take.relativeLocalPath = reader.required<QString>("relativeLocalPath");
    // Optional, as are the duration, sample rate, channel count and intent below: a take can be
    // read without them, and they then stay absent and do not turn into zero.
    take.remotePath = reader.optional<QString>("remotePath");
    take.mimeType = reader.required<QString>("mimeType");
    // Read as a 64-bit integer, so sizes beyond 2 GiB fit.
    take.byteCount = reader.required<long long>("byteCount");
    take.durationSeconds = reader.optional<double>("durationSeconds");
    take.sampleRate = reader.optional<double>("sampleRate");
    take.channelCount = reader.optional<long long>("channelCount");
    take.sha256 = reader.required<QString>("sha256");
    take.source = reader.required<TakeSource>("source");
    take.uploadState = reader.required<TakeUploadState>("uploadState");
    take.intent = reader.optional<TakeIntent>("intent");
    // Markers, loop regions and waveform are required: a take that has none is expected to carry
    // the key with an empty list.
    take.markers = reader.required<QList<TakeMarker>>("markers");
    take.loopRegions = reader.required<QList<TakeLoopRegion>>("loopRegions");
    take.waveform = reader.required<QList<float>>("waveform");
    take.createdAt = reader.required<QDateTime>("createdAt");
    // The one write to `out`, made after all the reads have succeeded.
    out = std::move(take);
}

}  // namespace zoduze
