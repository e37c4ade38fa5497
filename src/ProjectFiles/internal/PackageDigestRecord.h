#pragma once

#include "Foundation/FileDigestRecord.h"
#include "ProjectFiles/internal/PackageFolder.h"

#include <QList>
#include <QString>

#include <utility>

namespace zoduze::PackageFolder {

// The record of verified digests that a package store keeps beside the audio, fed from the digests the
// store computed itself.
class DigestRecord : public FileDigestRecord {
public:
    using FileDigestRecord::FileDigestRecord;

    void update(const QList<std::pair<QString, QString>>& files, const VerifiedDigests& verified)
    {
        FileDigestRecord::update(files, [&](const FileIdentity& identity) { return verified.digest(identity); });
    }
};

}  // namespace zoduze::PackageFolder
