#pragma once

#include "Domain/Song/ZoduzeSongDocument.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace zoduze {

// A named snapshot of the whole document at one revision; never edited after it is made.
struct SongVersion {
    QUuid id;
    QUuid songID;
    QString name;
    std::optional<QString> decisionNote;
    long long sourceRevision = 0;
    ZoduzeSongDocumentV1 document;
    QList<QUuid> selectedTakeIDs;
    QUuid createdBy;
    QDateTime createdAt;

    friend bool operator==(const SongVersion&, const SongVersion&);
};

Json::Value toJson(const SongVersion&, const Json::DateCoding& = {});
void fromJson(const Json::Value&, SongVersion&, const Json::DateCoding&);

}  // namespace zoduze
