#pragma once

#include "Domain/Ideas/ArchiveIntake.h"
#include "Foundation/KindedError.h"
#include "Foundation/SerialExecutor.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <stop_token>

namespace zoduze {

// The intake's own refusals beyond ArchiveIntakeError: a text file too large to read into an idea, and a
// staging that its caller called off.
class ArchiveIntakeStoreError final : public KindedError<ArchiveIntakeStoreError> {
public:
    enum class Kind { textTooLarge, cancelled };

    static ArchiveIntakeStoreError textTooLarge(QString fileName);
    static ArchiveIntakeStoreError cancelled();

    // The refused file's original name for `textTooLarge`, empty otherwise.
    const QString& fileName() const { return m_fileName; }
    QString message() const override;

private:
    ArchiveIntakeStoreError(Kind kind, QString fileName);

    QString m_fileName;
};

// Copies a batch of chosen files (audio, text, Markdown, ChordPro) into a fresh "<SESSION-UUID>" folder under
// its root, reads and fingerprints each copy and marks repeats, so the writer can review them before they
// become ideas. The chosen originals are only read. Runs one operation at a time on its own thread.
class ArchiveIntakeStore {
public:
    // Text, Markdown and ChordPro files are read whole into the candidate; larger ones are refused.
    static constexpr qint64 maxTextBytes = 2 * 1024 * 1024;

    // Creates the root folder with every missing parent; throws FileError when that fails.
    explicit ArchiveIntakeStore(const QString& rootPath);
    ~ArchiveIntakeStore();
    ArchiveIntakeStore(const ArchiveIntakeStore&) = delete;
    ArchiveIntakeStore& operator=(const ArchiveIntakeStore&) = delete;

    // "<application data>/Zazadu Vodoro/Archive Intake"; creates the application data folder when missing.
    static QString defaultRootPath();

    const QString& rootPath() const { return m_rootPath; }

    // Stages the files in the given order as "0001-<safe name>", "0002-…". `knownOriginalHashes` maps the
    // lower-case SHA-256 of every audio and source file of the library's ideas to its idea. A file repeating a
    // known digest points at that idea; one repeating an earlier file of the batch points at the batch's
    // first candidate with that digest. Any failure (ArchiveIntakeError, ArchiveIntakeStoreError, the audio
    // store's errors) fails the whole batch and leaves no folder behind. `cancellation` is checked before each
    // file.
    QFuture<ArchiveIntakeSession> stage(const QStringList& sourcePaths,
                                        const QHash<QString, QUuid>& knownOriginalHashes,
                                        std::stop_token cancellation = {});

    // Removes the session's folder with everything in it, but only a folder strictly inside the root; anything
    // else, or a folder already gone, is left alone without error. Throws FileError when removal fails.
    QFuture<void> discard(const ArchiveIntakeSession& session);

private:
    ArchiveIntakeSession stageNow(const QStringList& sourcePaths, QHash<QString, QUuid> registry,
                                  const std::stop_token& cancellation) const;
    void discardNow(const QString& stagingDirectoryPath) const;

    QString m_rootPath;
    SerialExecutor m_executor;
};

}  // namespace zoduze
