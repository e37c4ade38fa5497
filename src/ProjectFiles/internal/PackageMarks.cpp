#include "ProjectFiles/internal/PackageMarks.h"

#include "Foundation/Files.h"
#include "Foundation/RelativePath.h"
#include "Foundation/Sha256.h"
#include "ProjectFiles/ZoduzeProjectManifest.h"
#include "ProjectFiles/ZoduzeProjectPackageError.h"
#include "ProjectFiles/internal/PackageFolder.h"
#include "ProjectFiles/internal/ProjectPackageFiles.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <array>
#include <charconv>

namespace zoduze::PackageMarks {

using ProjectError = ZoduzeProjectPackageError;
using PackageFolder::joined;

namespace {

constexpr qint64 recentMargin = 100'000'000;  // nanoseconds; far coarser than any file system's clock

qint64 recentSince()
{
    return QDateTime::currentMSecsSinceEpoch() * 1'000'000 - recentMargin;
}

// A file's device, inode, size, modification and status-change times, as "1:2:3:4:5". Every save takes it of each
// file of its package, and remembered stamps hold it as it was: the text never changes.
QByteArray statText(const FileStatus& status)
{
    std::array<char, 5 * 21> text{};
    char* at = text.data();
    const auto put = [&](auto value, bool separated) {
        at = std::to_chars(at, text.data() + text.size(), value).ptr;
        if (separated) *at++ = ':';
    };
    put(status.identity.device, true);
    put(status.identity.inode, true);
    put(status.identity.size, true);
    put(status.identity.modifiedNanoseconds, true);
    put(status.changedNanoseconds, false);
    return QByteArray(text.data(), qsizetype(at - text.data()));
}

}  // namespace

std::optional<PackageStatus> packageStatus(const QString& packagePath, bool withFiles)
{
    PackageStatus result;
    result.recentFrom = recentSince();
    // Every file by its own stat data: a file put in another's place, or written behind the checksum record's back,
    // is another package, whatever its size and modification time. The manifest and the checksum record are named
    // on their own besides; each file is looked at once.
    std::optional<FileStatus> manifest;
    std::optional<FileStatus> checksums;
    Sha256Stream files;
    try {
        for (const QString& relative : regularFiles(packagePath)) {
            const auto status = FileStatus::of(joined(packagePath, relative));
            if (!status) return std::nullopt;
            result.newestChange = std::max(result.newestChange, status->identity.modifiedNanoseconds);
            if (withFiles) result.files.insert(relative, *status);
            if (relative == PackageFolder::manifestFileName) {
                manifest = status;
                continue;
            }
            if (relative == PackageFolder::checksumsFileName) {
                checksums = status;
                continue;
            }
            files.addData(relative.toUtf8());
            files.addData(QByteArrayView("\0", 1));
            files.addData(statText(*status));
            files.addData(QByteArrayView("\n", 1));
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Either one that is no regular file is not in the walk, and is looked at by its name.
    if (!manifest) manifest = FileStatus::of(joined(packagePath, PackageFolder::manifestFileName));
    if (!checksums) checksums = FileStatus::of(joined(packagePath, PackageFolder::checksumsFileName));
    if (!manifest || !checksums) return std::nullopt;
    QStringList parts;
    for (const FileStatus& status : {*manifest, *checksums}) {
        parts.append(QString::fromLatin1(statText(status)));
        result.newestChange = std::max(result.newestChange, status.changedNanoseconds);
    }
    parts.append(files.hexResult());
    result.stamp = parts.join(u'/');
    return result;
}

bool PackageStatus::changedRecently() const
{
    return newestChange >= recentFrom;
}

bool changedRecently(const QString& packagePath)
{
    const qint64 since = recentSince();
    for (const QString& name : {PackageFolder::manifestFileName, PackageFolder::checksumsFileName}) {
        const auto status = FileStatus::of(joined(packagePath, name));
        if (!status || status->changedNanoseconds >= since) return true;
    }
    // A file whose bytes were written within the same moments could be written again in the same tick without
    // its stat data showing it.
    try {
        for (const QString& relative : regularFiles(packagePath)) {
            const auto status = FileStatus::of(joined(packagePath, relative));
            if (!status || status->identity.modifiedNanoseconds >= since) return true;
        }
    } catch (...) {
        return true;
    }
    return false;
}

bool recentFilesHold(const QString& packagePath)
{
    const auto record = FileStatus::of(joined(packagePath, PackageFolder::checksumsFileName));
    if (!record) return false;
    // A stamp is taken after the record last changed: a file modified within the margin before the stamp was
    // taken was modified no earlier than the margin before the record changed.
    const qint64 since = record->changedNanoseconds - recentMargin;
    try {
        const auto checksums = PackageFolder::decodeJSON<ZoduzeProjectChecksumsV1, ProjectError>(
            packagePath, PackageFolder::checksumsFileName, PackageFolder::maximumChecksumsBytes);
        for (auto file = checksums.files.cbegin(); file != checksums.files.cend(); ++file) {
            if (!RelativePath::isSafe(file.key())) return false;
            const QString path = joined(packagePath, file.key());
            const auto status = FileStatus::of(path);
            if (!status) return false;
            if (status->identity.modifiedNanoseconds >= since && sha256File(path) != file.value()) return false;
        }
    } catch (...) {
        return false;
    }
    return true;
}

std::optional<StoredSong> storedSong(const QString& destination, const QUuid& songID, SongCheck check)
{
    if (!PackageFolder::isDirectory(destination)) return std::nullopt;
    try {
        const auto manifest = PackageFolder::decodeJSON<ZoduzeProjectManifestV1, ProjectError>(
            destination, PackageFolder::manifestFileName, PackageFolder::maximumManifestBytes);
        // Every save asks this before it writes: the song's document, nearly all of the record, is only
        // checked to be well-formed, never built.
        const QByteArray bytes = readRegularFile(joined(destination, manifest.songPath),
                                                 PackageFolder::maximumRecordBytes);
        Json::Span document;
        const QLatin1StringView documentKey("document");
        const Json::Value song = check == SongCheck::whole ? Json::parse(bytes, documentKey, document)
                                                           : Json::parseLeavingUnchecked(bytes, documentKey, document);
        if (!song.isObject()) return std::nullopt;
        const Json::Value* id = song.asObject().find(QLatin1StringView("id"));
        const Json::Value* revision = song.asObject().find(QLatin1StringView("revision"));
        if (!id || !revision || Json::decode<QUuid>(*id) != songID) return std::nullopt;
        return StoredSong{Json::decode<long long>(*revision), manifest.lineage};
    } catch (...) {
        return std::nullopt;  // a damaged package holds nothing a write could lose by replacing it
    }
}

std::optional<long long> storedRevision(const QString& destination, const QUuid& songID)
{
    const std::optional<StoredSong> stored = storedSong(destination, songID);
    return stored ? std::optional(stored->revision) : std::nullopt;
}

std::optional<QString> recordDigest(const QString& path)
{
    try {
        const QByteArray record = readRegularFile(joined(path, PackageFolder::checksumsFileName),
                                                  PackageFolder::maximumChecksumsBytes);
        return sha256Hex(record);
    } catch (...) {
        return std::nullopt;
    }
}

namespace {

// The files a package's mark is read from, the checksum record last.
std::optional<QList<FileStatus>> markFiles(const QString& path, const QString& songPath,
                                           const ZoduzeProjectPackageStore::FileStatusSource& statusOf)
{
    QList<FileStatus> files;
    for (const QString& name : {PackageFolder::manifestFileName, songPath, PackageFolder::checksumsFileName}) {
        std::optional<FileStatus> status = statusOf(joined(path, name));
        if (!status) return std::nullopt;
        files.append(*status);
    }
    return files;
}

}  // namespace

std::optional<WrittenPackage> WrittenPackage::at(const QString& path, const QUuid& songID, const QString& songPath,
                                                 ZoduzeProjectPackageMark mark,
                                                 ZoduzeProjectPackageStore::FileStatusSource statusOf)
{
    std::optional<QList<FileStatus>> files = markFiles(path, songPath, statusOf);
    if (!files) return std::nullopt;
    return WrittenPackage{songID, songPath, std::move(mark), std::move(*files), std::move(statusOf)};
}

bool WrittenPackage::filesStillAt(const QString& path) const
{
    return markFiles(path, songPath, statusOf) == files;
}

bool WrittenPackage::filesStillIn(const QString& path, const PackageStatus& status) const
{
    // The walk looked at the files with the system's own stat data; a store told them otherwise asks its source.
    using SystemStatus = std::optional<FileStatus> (*)(const QString&);
    const SystemStatus* source = statusOf.target<SystemStatus>();
    if (!source || *source != &FileStatus::of || status.files.isEmpty()) return filesStillAt(path);
    const std::array<const QString*, 3> names{&PackageFolder::manifestFileName, &songPath,
                                              &PackageFolder::checksumsFileName};
    if (files.size() != qsizetype(names.size())) return false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // One the walk passes by (a hidden name) is looked at on its own.
        const auto found = status.files.constFind(*names[i]);
        if (found == status.files.constEnd()) return filesStillAt(path);
        if (*found != files[qsizetype(i)]) return false;
    }
    return true;
}

std::optional<ZoduzeProjectPackageMark> packageMark(const QString& path, const QUuid& songID,
                                                    const WrittenPackage* written, const StagingObserver& observe,
                                                    SongCheck check)
{
    // The files of a package are replaced, never written in place: while they are the very files the write
    // left, with the same stat data, the package holds what the write gave it. The checksum record's digest,
    // taken again, covers a file changed within one tick of the file system's clock.
    if (written && written->songID == songID && written->filesStillAt(path)
        && recordDigest(path) == written->mark.recordDigest)
        return written->mark;
    if (observe) observe(StagingStep::placeRead);
    std::optional<StoredSong> stored = storedSong(path, songID, check);
    if (!stored) return std::nullopt;
    const std::optional<QString> digest = recordDigest(path);
    if (!digest) return std::nullopt;
    return ZoduzeProjectPackageMark{stored->revision, *digest, std::move(stored->lineage)};
}

void requireMarkedPackage(const QString& path, const QString& shownPath, const QUuid& songID,
                          const ZoduzeProjectPackageMark& expected, const std::function<void()>& readWhole,
                          const WrittenPackage* written, const StagingObserver& observe)
{
    if (!PackageFolder::exists(path)) throw ProjectError::packageMissing(shownPath);
    const std::optional<ZoduzeProjectPackageMark> current = packageMark(path, songID, written, observe);
    if (current == expected) return;
    if (current) throw ProjectError::packageChanged();
    try {
        readWhole();
    } catch (const ProjectError& error) {
        throw error.inPackage(shownPath);
    } catch (const std::exception& error) {
        throw ProjectError::readFailed(ProjectPackageFiles::errorSentence(error)).inPackage(shownPath);
    }
    // It reads after all: another song's package, or one that came whole a moment ago.
    throw ProjectError::packageChanged();
}

QString stampToRemember(const QString& packagePath, const QString& stat, const QString& digest)
{
    return changedRecently(packagePath) ? stat + stampDigestSeparator + digest : stat;
}

std::optional<QString> writtenStamp(const QString& path, const WrittenPackage& written,
                                    const std::optional<PackageStatus>& status)
{
    // Taken once, with the files the mark is read from found to be the very files the write left: taking it again
    // to see that it held still would only tell a change made while it was taken from one made just before, which
    // neither look tells. Taken right after the write, it names the checksum record's digest as well; whether the
    // package changed too recently to go by stat data alone is judged from the same stat data.
    if (!status || !written.filesStillIn(path, *status)) return std::nullopt;
    return status->changedRecently() ? status->stamp + stampDigestSeparator + written.mark.recordDigest : status->stamp;
}

bool stillAsStamped(const QString& packagePath, const std::optional<QString>& stat, const std::optional<QString>& known,
                    const std::function<std::optional<QString>()>& digestNow)
{
    if (!stat || !known) return false;
    const QString matched = withoutLineage(*known);
    const qsizetype separator = matched.indexOf(stampDigestSeparator);
    if (separator < 0) return *stat == matched;
    if (QStringView(matched).left(separator) != *stat) return false;
    const std::optional<QString> digest = digestNow();
    return digest && QStringView(matched).mid(separator + 1) == *digest && recentFilesHold(packagePath);
}

bool stampSettles(const QString& packagePath, const QString& known)
{
    // Kept, such a stamp costs a read of the record and of the files written then at every look.
    return withoutLineage(known).contains(stampDigestSeparator) && !changedRecently(packagePath);
}

QString withoutLineage(const QString& known)
{
    const qsizetype separator = known.indexOf(stampLineageSeparator);
    return separator < 0 ? known : known.left(separator);
}

}  // namespace zoduze::PackageMarks
