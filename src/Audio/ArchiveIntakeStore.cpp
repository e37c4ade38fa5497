/*
 * Stages a batch of chosen files as copies in a session folder, and removes such a folder again.
 * `stage` and `discard` only queue work on `m_executor`; `stageNow` and `discardNow` do it there,
 * and what they throw goes to the caller's future. For each file `stageNow` settles the kind,
 * copies the file, hashes the copy and then reads it as text or has it inspected as audio. The
 * digest is looked up in a registry that grows with the batch, so the order of the files decides
 * which one counts as the first.
 */
#include "Audio/ArchiveIntakeStore.h"

#include "Audio/AudioErrors.h"
#include "Audio/AudioFileStore.h"
#include "Audio/internal/FileSystem.h"
#include "Domain/Coding/FileName.h"
#include "Domain/Coding/Text.h"
#include "Foundation/FileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <cerrno>
#include <utility>

namespace zoduze {

namespace {

// The one file-name rule (FileName::safe), "archive-item" when nothing of the name is left.
QString intakeFileName(const QString& name)
{
    return FileName::safe(name, QStringLiteral("archive-item"));
}

bool isAudioExtension(const QString& extension)
{
    // The made-up name "file.<extension>" lets the extension alone decide; no file is opened. An
    // extension the database does not know yields the default type, which the next line turns into
    // "not audio".
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension,
                                                           QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) return false;
    if (type.name().startsWith(u"audio/")) return true;
    // A type whose own name lies outside "audio/" still counts when it is registered as a kind of
    // some audio type.
    for (const QString& ancestor : type.allAncestors()) {
        if (ancestor.startsWith(u"audio/")) return true;
    }
    return false;
}

ArchiveIntakeKind kindOf(const QString& fileName)
{
    // `suffix` takes what follows the last dot, so "Verse.v2.MD" gives "md". Without an extension
    // no branch matches and the name ends at the throw.
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (!extension.isEmpty() && isAudioExtension(extension)) return ArchiveIntakeKind::audio;
    if (extension == u"txt") return ArchiveIntakeKind::text;
    if (extension == u"md" || extension == u"markdown") return ArchiveIntakeKind::markdown;
    if (extension == u"cho" || extension == u"chordpro" || extension == u"crd") return ArchiveIntakeKind::chordPro;
    throw ArchiveIntakeError::unsupportedFile(fileName);
}

IdeaSourceAssetKind sourceKind(ArchiveIntakeKind kind)
{
    // `default` would also take audio, but `stageNow` asks only for the text kinds.
    switch (kind) {
    case ArchiveIntakeKind::markdown: return IdeaSourceAssetKind::markdown;
    case ArchiveIntakeKind::chordPro: return IdeaSourceAssetKind::chordPro;
    default: return IdeaSourceAssetKind::text;
    }
}

// The whole file as strict UTF-8. A file over the limit (it may have grown since it was measured) is refused
// rather than read into memory.
QString readText(const QString& path, const QString& originalName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw ArchiveIntakeError::unreadableText(originalName);
    // One byte past the limit is enough to tell: a file of exactly 2097152 bytes passes, while a
    // longer one fills all 2097153 and is refused below.
    const QByteArray bytes = file.read(ArchiveIntakeStore::maxTextBytes + 1);
    // `read` cannot report a failure through its result, so a broken read would otherwise pass for
    // a short or empty text.
    if (file.error() != QFileDevice::NoError) throw ArchiveIntakeError::unreadableText(originalName);
    if (bytes.size() > ArchiveIntakeStore::maxTextBytes) throw ArchiveIntakeStoreError::textTooLarge(originalName);
    std::optional<QString> text = Text::strictUtf8(bytes);
    if (!text) throw ArchiveIntakeError::unreadableText(originalName);
    return *std::move(text);
}

// A batch that fails part-way takes its folder, and every copy in it, with it.
class FolderCleanup {
public:
    explicit FolderCleanup(QString path)
        : m_path(std::move(path))
    {
    }
    ~FolderCleanup()
    {
        if (!m_path.isEmpty()) QDir(m_path).removeRecursively();
    }
    // A copy's destructor would delete the folder while the first guard still holds it.
    FolderCleanup(const FolderCleanup&) = delete;
    FolderCleanup& operator=(const FolderCleanup&) = delete;
    // An empty path turns the destructor into a no-op.
    void keep() { m_path.clear(); }

private:
    QString m_path;
};

}  // namespace

ArchiveIntakeStoreError::ArchiveIntakeStoreError(Kind kind, QString fileName)
    : KindedError(kind)
    , m_fileName(std::move(fileName))
{
}

ArchiveIntakeStoreError ArchiveIntakeStoreError::textTooLarge(QString fileName)
{
    return {Kind::textTooLarge, std::move(fileName)};
}

ArchiveIntakeStoreError ArchiveIntakeStoreError::cancelled()
{
    return {Kind::cancelled, {}};
}

QString ArchiveIntakeStoreError::message() const
{
    switch (kind()) {
    case Kind::textTooLarge:
        // The limit is spelled out here, so a change to `maxTextBytes` has to change this text
        // too.
        return QStringLiteral("Zoduze cannot import %1 in this archive intake: text files larger than 2 MiB are "
                              "not read. The original was not imported.")
            .arg(m_fileName);
    case Kind::cancelled: return QStringLiteral("The archive intake was cancelled.");
    }
    return {};
}

// The cleaned root has no trailing slash or ".." piece, which the prefix test in `discardNow`
// relies on.
ArchiveIntakeStore::ArchiveIntakeStore(const QString& rootPath)
    : m_rootPath(QDir::cleanPath(rootPath))
{
    internal::makeFolder(m_rootPath);
}

ArchiveIntakeStore::~ArchiveIntakeStore() = default;

QString ArchiveIntakeStore::defaultRootPath()
{
    return internal::applicationPaths().archiveIntake();
}

QFuture<ArchiveIntakeSession> ArchiveIntakeStore::stage(const QStringList& sourcePaths,
                                                        const QHash<QString, QUuid>& knownOriginalHashes,
                                                        std::stop_token cancellation)
{
    // The task owns copies of the lists, so the caller may change or drop its own at once. It also
    // holds `this`.
    return m_executor.run([this, sourcePaths, knownOriginalHashes, cancellation = std::move(cancellation)] {
        return stageNow(sourcePaths, knownOriginalHashes, cancellation);
    });
}

QFuture<void> ArchiveIntakeStore::discard(const ArchiveIntakeSession& session)
{
    return m_executor.run([this, folder = session.stagingDirectoryPath] { discardNow(folder); });
}

// `registry` is taken by value because the batch adds its own digests to it; the caller's hash
// stays as it was.
ArchiveIntakeSession ArchiveIntakeStore::stageNow(const QStringList& sourcePaths, QHash<QString, QUuid> registry,
                                                  const std::stop_token& cancellation) const
{
    // Refused before the folder is made, so an empty selection touches nothing on disk.
    if (sourcePaths.isEmpty()) throw ArchiveIntakeError::emptySelection();
    ArchiveIntakeSession session;
    session.id = Text::newUuid();
    const QString folder = m_rootPath + u'/' + Text::uuidText(session.id);
    internal::makeFolder(folder);
    // From here a throw removes the folder; only reaching `keep()` at the end spares it.
    FolderCleanup cleanup(folder);
    session.stagingDirectoryPath = folder;

    for (qsizetype offset = 0; offset < sourcePaths.size(); ++offset) {
        if (cancellation.stop_requested()) throw ArchiveIntakeStoreError::cancelled();
        const QString& sourcePath = sourcePaths[offset];
        const QFileInfo sourceInfo(sourcePath);
        ArchiveIntakeCandidate candidate;
        candidate.originalFileName = sourceInfo.fileName();
        candidate.kind = kindOf(candidate.originalFileName);
        const bool isText = candidate.kind != ArchiveIntakeKind::audio;
        // Spares copying a text that is too large. `readText` checks the copy again; audio has no
        // limit here.
        if (isText && sourceInfo.size() > maxTextBytes)
            throw ArchiveIntakeStoreError::textTooLarge(candidate.originalFileName);

        // The padded position keeps files of the same name apart: the first "a.txt" becomes
        // "0001-a.txt", a second one right after it "0002-a.txt".
        const QString stagedPath = folder + u'/' + QStringLiteral("%1-").arg(offset + 1, 4, 10, QChar(u'0'))
            + intakeFileName(candidate.originalFileName);
        internal::copyFile(sourcePath, stagedPath);
        candidate.stagedPath = stagedPath;
        // Hashing the copy ties the digest to the staged bytes, even if the original changes
        // afterwards.
        candidate.sha256 = AudioFileStore::sha256(stagedPath);

        if (!sourceInfo.exists()) throw FileError(FileError::Kind::read, sourcePath, ENOENT);
        // The dates come from the original, as the copy has its own. Not every file system records
        // a birth time, hence the modification time and finally the present.
        candidate.createdAt = sourceInfo.birthTime().toUTC();
        if (!candidate.createdAt.isValid()) candidate.createdAt = sourceInfo.lastModified().toUTC();
        if (!candidate.createdAt.isValid()) candidate.createdAt = QDateTime::currentDateTimeUtc();
        candidate.byteCount = internal::fileSize(stagedPath);
        // Only the last extension goes: "Demo.v2.txt" gives "Demo.v2".
        candidate.inferredTitle = candidate.originalFileName.contains(u'.')
            ? candidate.originalFileName.left(candidate.originalFileName.lastIndexOf(u'.'))
            : candidate.originalFileName;

        if (isText) {
            candidate.editableText = readText(stagedPath, candidate.originalFileName);
            const QString mediaType = AudioFileStore::mimeType(candidate.originalFileName);
            // The kind is already known to be text, so an extension without a registered MIME type
            // is stored as "text/plain".
            candidate.sourceAsset = IdeaSourceAsset{
                Text::newUuid(),
                candidate.originalFileName,
                QString(),
                mediaType == u"application/octet-stream" ? QStringLiteral("text/plain") : mediaType,
                candidate.byteCount,
                candidate.sha256,
                sourceKind(candidate.kind),
                candidate.createdAt};
        } else {
            // A store of its own keeps this batch's inspection apart from any other caller's.
            AudioFileStore inspector(session.stagingDirectoryPath);
            // `result()` waits for the inspection and rethrows its error here, which fails the
            // batch.
            candidate.audioAsset =
                inspector.inspectIdeaAudio(stagedPath, IdeaAudioSource::imported, candidate.createdAt).result();
        }

        candidate.id = Text::newUuid();
        // With files A, B and a repeat of A, A registers its digest under its own id and the third
        // file finds that id. Inserting only unknown digests keeps later repeats pointing at the
        // first holder, and a library idea is never displaced.
        candidate.duplicateIdeaID = registry.contains(candidate.sha256)
            ? std::optional<QUuid>(registry.value(candidate.sha256))
            : std::nullopt;
        if (!candidate.duplicateIdeaID) registry.insert(candidate.sha256, candidate.id);
        session.candidates.append(std::move(candidate));
    }
    cleanup.keep();
    return session;
}

void ArchiveIntakeStore::discardNow(const QString& stagingDirectoryPath) const
{
    if (stagingDirectoryPath.isEmpty()) return;
    // Cleaning comes before the prefix test, so "<root>/../Other" is compared as the folder beside
    // the root and left alone. The root itself fails the test for want of the slash.
    const QString path = QDir::cleanPath(stagingDirectoryPath);
    // Compared piece by piece: "…/Archive Intake2" is not inside "…/Archive Intake".
    if (!path.startsWith(m_rootPath + u'/') || !QFileInfo::exists(path)) return;
    // Removal goes on past a file it cannot remove; the last failure's reason is the one reported.
    errno = 0;
    if (!QDir(path).removeRecursively()) throw FileError::fromErrno(FileError::Kind::remove, path);
}

}  // namespace zoduze
