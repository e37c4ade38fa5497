#pragma once

#include "Domain/Ideas/IdeaImportResult.h"
#include "Domain/Ideas/IdeaRecord.h"
#include "Foundation/SerialExecutor.h"
#include "ProjectFiles/StagingStep.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace zoduze {

namespace PackageFolder {
struct Hashing;
class VerifiedDigests;
}  // namespace PackageFolder

enum class ZoduzeIdeaWriteCheckpoint { stagedAndValidated, committed };

// A package in the store's folder that could not be read, with the sentence of its first failure.
struct DamagedIdeaPackage {
    QString path;
    QString message;

    friend bool operator==(const DamagedIdeaPackage&, const DamagedIdeaPackage&) = default;
};

// Every readable idea of the store, newest change first, and beside them the packages that did not
// verify: one damaged package must not hide the rest of the inbox.
struct ZoduzeIdeaListing {
    QList<IdeaRecordV1> ideas;
    QList<DamagedIdeaPackage> damagedPackages;
};

// Keeps every idea as a verified package "<IDEA-UUID>.zoduzeidea" in one folder; the source of truth
// for ideas, which the catalogue only indexes. A write assembles the whole package in a hidden
// staging folder beside it, reads it back in full, swaps it in and reads the result once more,
// restoring the previous package from its hidden ".backup" when that fails. Every read verifies the
// package in full. An actor: every operation runs on the store's own thread, one at a time.
class ZoduzeIdeaPackageStore {
public:
    // Called on the store's thread at the two checkpoints of a write; may throw to fail the write.
    using WriteCheckpoint = std::function<void(ZoduzeIdeaWriteCheckpoint)>;

    static inline const QString formatIdentifier = QStringLiteral("com.zoduze.studio.idea");
    static constexpr long long formatVersion = 1;
    static inline const QString fileExtension = QStringLiteral("zoduzeidea");

    // Creates `rootPath` with its missing parents; throws FileError when that fails.
    // `stagingObserver` sees the steps of a write (for fault injection: `exchanged` comes after the
    // new package was swapped in and before it is read back); the application passes neither.
    explicit ZoduzeIdeaPackageStore(const QString& rootPath, WriteCheckpoint writeCheckpoint = {},
                                    StagingObserver stagingObserver = {});
    ~ZoduzeIdeaPackageStore();

    // The application-support folder's "Zazadu Vodoro/Ideas"; creates neither of the two.
    static QString defaultRootPath();

    const QString& rootPath() const { return m_rootPath; }

    // Where the idea's package lies; touches nothing on disk.
    QString packagePath(const QUuid& id) const;
    // The file of an asset inside the package of `ideaID`, whether or not it exists. Throws
    // ZoduzeIdeaPackageError::unsafePath for a path that could lead anywhere else.
    QString audioPath(const IdeaAudioAsset& asset, const QUuid& ideaID) const;
    QString sourcePath(const IdeaSourceAsset& asset, const QUuid& ideaID) const;

    // Writes the idea's package, copying each asset's file from the map entry of its id, and returns
    // the idea as written: asset entries carry the package's names, paths and sizes. Entries that
    // match no asset are ignored. The sources may lie inside the very package being replaced.
    QFuture<IdeaRecordV1> write(IdeaRecordV1 idea, QHash<QUuid, QString> audioSources,
                                QHash<QUuid, QString> sourceFileSources = {});
    // Verifies and decodes the idea's package.
    QFuture<IdeaRecordV1> read(QUuid id);
    // Verifies and decodes the package at `path`, wherever it is.
    QFuture<IdeaRecordV1> read(QString path);
    // Every package of the root folder, read in full. Throws only when the folder cannot be listed.
    QFuture<ZoduzeIdeaListing> allIdeas();
    // Takes the package at `importedPackagePath` into the store; the outside package is left as it was.
    QFuture<ZoduzeIdeaImportResult> importPackage(QString importedPackagePath, QDateTime importedAt);
    // Writes `idea`, as this machine last stored it, as an idea of its own under new ids, as an import of another
    // idea under the same id is: another copy of its package has taken its place. Only the sketches and files that
    // package still holds as they were go with it; the others left with the package that held them.
    QFuture<IdeaRecordV1> keepAsDistinctCopy(IdeaRecordV1 idea, QDateTime keptAt);
    // Removes the idea's package; nothing to remove is no error.
    QFuture<void> deleteIdea(QUuid id);

private:
    IdeaRecordV1 writeNow(const IdeaRecordV1& idea, const QHash<QUuid, QString>& audioSources,
                          const QHash<QUuid, QString>& sourceFileSources);
    IdeaRecordV1 readPackageRoot(const QString& path, const PackageFolder::Hashing& hashing) const;
    // A read of a package in its place: one that an interrupted write left parked is put back first.
    IdeaRecordV1 readStoredPackage(const QString& path) const;
    // readPackageRoot of the package at `path`, whose refusal names the package.
    IdeaRecordV1 readNamingPackage(const QString& path) const;
    void replaceAtomically(const QString& staging, const QString& destination,
                           const PackageFolder::Hashing& hashing) const;
    ZoduzeIdeaListing listNow() const;
    ZoduzeIdeaImportResult importNow(const QString& importedPackagePath, const QDateTime& importedAt);
    QString assetPath(const QString& relativePath, const QUuid& ideaID) const;

    QString m_rootPath;
    WriteCheckpoint m_writeCheckpoint;
    StagingObserver m_stagingObserver;
    // Digests of files this store has hashed itself during a write; touched only on m_executor's thread.
    std::unique_ptr<PackageFolder::VerifiedDigests> m_digests;
    SerialExecutor m_executor{QStringLiteral("idea packages")};
};

}  // namespace zoduze
