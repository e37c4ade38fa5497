#pragma once

#include "Domain/Coding/JsonCoding.h"

#include <QMap>
#include <QString>

namespace zoduze {

// The checksum record of a package: every regular, non-hidden file but the record itself, by relative
// path, with the lower-case hexadecimal SHA-256 of its bytes. Shared by both package kinds.
struct ZoduzeProjectChecksumsV1 {
    QString algorithm = QStringLiteral("sha256");
    QMap<QString, QString> files;

    static ZoduzeProjectChecksumsV1 make(QMap<QString, QString> files);

    friend bool operator==(const ZoduzeProjectChecksumsV1&, const ZoduzeProjectChecksumsV1&) = default;
};

Json::Value toJson(const ZoduzeProjectChecksumsV1&, const Json::DateCoding& = {});
void fromJson(const Json::Value&, ZoduzeProjectChecksumsV1&, const Json::DateCoding&);

}  // namespace zoduze
