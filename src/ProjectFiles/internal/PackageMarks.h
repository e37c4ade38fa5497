#pragma once

#include "Domain/Song/SongAdoption.h"
#include "Foundation/FileDigestRecord.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"

#include <QChar>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// What tells one package from another at a place, and whether it changed since it was seen: its mark, the stamp
// a store remembers of it, and the revision and lineage of the song it holds.
namespace zoduze::PackageMarks {

// What a package of a song holds of its place in the song's history.
struct StoredSong {
    long long revision = 0;
    QList<QUuid> lineage;
};

// A remembered stamp is the package's stat data (ZoduzeProjectPackageStore::packageStamp), followed, when
// they were taken so soon after the package changed that another change in the same tick of the file
// system's clock would not show in them, by this and the digest of the checksum record then: such a stamp
// matches only while the record still has that digest, which names the digest of every file, and the files
// written within those moments still hold the bytes it names. Stamps an earlier run remembered may end in the
// package's lineage after their own separator, which has no part in the match.
inline constexpr QChar stampDigestSeparator = u'#';
inline constexpr QChar stampLineageSeparator = u'|';

// Whether the manifest or the checksum record changed, or a file of the package was written, within the last
// moments, so recently that another change in the same tick of the file system's clock would leave their stat
// data as they are.
bool changedRecently(const QString& packagePath);

// A package's stat data, taken in one walk of its files.
struct PackageStatus {
    // What ZoduzeProjectPackageStore::packageStamp gives.
    QString stamp;
    // The latest status change of the manifest or the checksum record, or modification of any file, and the moment
    // from which one counts as recent, taken before the walk.
    qint64 newestChange = 0;
    qint64 recentFrom = 0;
    // Each regular file's status by its relative path, when asked for.
    QHash<QString, FileStatus> files;

    // changedRecently, judged from these stat data.
    bool changedRecently() const;
};

// Absent when the manifest or the checksum record is missing or a file cannot be looked at.
std::optional<PackageStatus> packageStatus(const QString& packagePath, bool withFiles = false);

// Whether every file of the package written within the moments before its checksum record last changed holds
// the bytes the record names: they are read and hashed.
bool recentFilesHold(const QString& packagePath);

// How much of the song file a mark is read from is checked: all of it is well-formed JSON, or all but its document,
// which is only found by its brackets and strings. The latter suits a look at a package known by its stamp, whose
// song is then not used.
enum class SongCheck { whole, withoutDocument };

// The revision and lineage of the song at the destination when a package of the same song is there. Only its manifest and the song record's id and revision are read, not the
// whole song: this runs before and after every save.
std::optional<StoredSong> storedSong(const QString& destination, const QUuid& songID,
                                     SongCheck check = SongCheck::whole);

std::optional<long long> storedRevision(const QString& destination, const QUuid& songID);

// The SHA-256 of the package's checksum record, which names the digest of every other file in it; absent
// when the record does not read.
std::optional<QString> recordDigest(const QString& path);

// A package a store has just written: its mark, and the stat data of the files that mark is read from, as the
// write left them and as `statusOf` tells them.
struct WrittenPackage {
    QUuid songID;
    QString songPath;  // the song file's path in the package
    ZoduzeProjectPackageMark mark;
    QList<FileStatus> files;
    ZoduzeProjectPackageStore::FileStatusSource statusOf;

    // What a write that gave `mark` left at `path`; absent when its files cannot be told.
    static std::optional<WrittenPackage> at(const QString& path, const QUuid& songID, const QString& songPath,
                                            ZoduzeProjectPackageMark mark,
                                            ZoduzeProjectPackageStore::FileStatusSource statusOf);
    // Whether the files at `path` are still the very files the write left, by their stat data.
    bool filesStillAt(const QString& path) const;
    // filesStillAt, told from the stat data a walk of the package at `path` just took of every file.
    bool filesStillIn(const QString& path, const PackageStatus& status) const;
};

// The mark of the package of `songID` at `path`, absent when no readable package of that song is there.
// Only the manifest, the song record and the checksum record are read, never a take's original: this runs
// before every save. The package `written` describes, wherever it now lies, is known by its files' stat data
// (device and inode among them) and its checksum record's digest, and its song is not read again; `observe`
// hears `placeRead` when the song is read.
std::optional<ZoduzeProjectPackageMark> packageMark(const QString& path, const QUuid& songID,
                                                    const WrittenPackage* written = nullptr,
                                                    const StagingObserver& observe = {},
                                                    SongCheck check = SongCheck::whole);

// Refuses a marked write unless `path` holds the package `expected` describes (with `packageChanged` when another
// copy is there). Something there that is no readable package (a folder a sync emptied or left half-written, a
// damaged manifest) is no other copy: the refusal is what `readWhole`, the store's full read of it, finds wrong,
// naming the package as `shownPath`. The package `written` describes is known as packageMark knows it.
void requireMarkedPackage(const QString& path, const QString& shownPath, const QUuid& songID,
                          const ZoduzeProjectPackageMark& expected, const std::function<void()>& readWhole,
                          const WrittenPackage* written = nullptr, const StagingObserver& observe = {});

QString stampToRemember(const QString& packagePath, const QString& stat, const QString& digest);

// The stamp to remember for the package `written` describes while it is still at `path` with the very files the
// write left, known by their stat data; absent when another is there. `status` is the package's, taken after the
// write.
std::optional<QString> writtenStamp(const QString& path, const WrittenPackage& written,
                                    const std::optional<PackageStatus>& status);

// Whether the package at `packagePath`, whose stat data are now `stat`, is still as the remembered stamp `known`
// describes; `digestNow` gives its checksum record's digest, asked only for a stamp that names one.
bool stillAsStamped(const QString& packagePath, const std::optional<QString>& stat, const std::optional<QString>& known,
                    const std::function<std::optional<QString>()>& digestNow);
// Whether a package found still as the remembered stamp `known` describes may be remembered by its stat data alone
// from now on: `known` names the checksum record's digest, and the moments in which another change could hide
// from the stat data have passed. The caller takes the stat data again afterwards and trades only when they held.
bool stampSettles(const QString& packagePath, const QString& known);
// The remembered stamp `known` without the lineage an earlier run may have left at its end, which has no part in
// matching it: the stamp to remember again.
QString withoutLineage(const QString& known);

}  // namespace zoduze::PackageMarks
