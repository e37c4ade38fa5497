/*
 * Writes one file entry of a pack manifest to JSON and reads it back, under the same five keys in
 * both directions.
 */
#include "Exports/ExportPackFileRecord.h"

namespace zoduze {

Json::Value toJson(const ExportPackFileRecord& record, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("path", record.path)
        .field("sha256", record.sha256)
        .field("byteCount", record.byteCount)
        .field("sourceTakeID", record.sourceTakeID)
        .field("sourceOriginalSHA256", record.sourceOriginalSHA256)
        .done();
}

// The two source fields are read as optional because a packed file need not come from a take;
// path, digest and size are asked for in every entry. A key renamed here must be renamed in toJson
// too, or written manifests no longer read back.
void fromJson(const Json::Value& json, ExportPackFileRecord& record, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    record.path = reader.required<QString>("path");
    record.sha256 = reader.required<QString>("sha256");
    record.byteCount = reader.required<long long>("byteCount");
    record.sourceTakeID = reader.optional<QUuid>("sourceTakeID");
    record.sourceOriginalSHA256 = reader.optional<QString>("sourceOriginalSHA256");
}

}  // namespace zoduze
