/*
 * Turns a package's checksum record into JSON and back, checking on the way in only the JSON's
 * shape, not the algorithm's name or the digests' form.
 */
#include "ProjectFiles/internal/PackageChecksums.h"

namespace zoduze {

ZoduzeProjectChecksumsV1 ZoduzeProjectChecksumsV1::make(QMap<QString, QString> files)
{
    // `algorithm` keeps its default, "sha256".
    ZoduzeProjectChecksumsV1 record;
    record.files = std::move(files);
    return record;
}

Json::Value toJson(const ZoduzeProjectChecksumsV1& record, const Json::DateCoding&)
{
    Json::Object files;
    // QMap iterates in ascending key order, so equal records set their paths in the same sequence.
    for (auto it = record.files.begin(); it != record.files.end(); ++it) files.set(it.key(), it.value());
    Json::Object object;
    object.set(QStringLiteral("algorithm"), record.algorithm);
    object.set(QStringLiteral("files"), std::move(files));
    return object;
}

void fromJson(const Json::Value& json, ZoduzeProjectChecksumsV1& out, const Json::DateCoding& dates)
{
    ObjectReader reader(json, dates);
    out.algorithm = reader.required<QString>("algorithm");
    const Json::Value* files = reader.find("files");
    // A null counts as absent, while an empty object passes and gives an empty map.
    if (!files || files->isNull()) throw Json::DecodingError(QStringLiteral("missing key \"files\""));
    if (!files->isObject()) throw Json::DecodingError(QStringLiteral("\"files\": expected an object"));
    // Drops entries `out` already held; a throw below leaves it partly filled.
    out.files.clear();
    for (const auto& [path, digest] : files->asObject()) {
        if (!digest.isString())
            throw Json::DecodingError(QStringLiteral("\"files\": \"%1\": expected a string").arg(path));
        out.files.insert(path, digest.asString());
    }
}

}  // namespace zoduze
