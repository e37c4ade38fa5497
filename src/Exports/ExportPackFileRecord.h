#pragma once

#include "Domain/Coding/JsonCoding.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace zoduze {

// One file of a review or producer pack other than its manifest, as the pack's manifest lists it.
struct ExportPackFileRecord {
    QString path;
    QString sha256;
    long long byteCount = 0;
    std::optional<QUuid> sourceTakeID;
    std::optional<QString> sourceOriginalSHA256;

    friend bool operator==(const ExportPackFileRecord&, const ExportPackFileRecord&) = default;
};

Json::Value toJson(const ExportPackFileRecord&, const Json::DateCoding& = {});
void fromJson(const Json::Value&, ExportPackFileRecord&, const Json::DateCoding&);

}  // namespace zoduze
