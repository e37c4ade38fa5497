/*
 * Stages files into a temporary root through an ArchiveIntakeStore, then checks both the session
 * handed back and what lies on disk. Input files are written outside the root, so a listing of the
 * root shows only what staging or the test itself put there. Staging and discarding return
 * futures, and a test has to wait for them before it looks at the disk. Failed and cancelled
 * batches are judged by the error thrown and by an empty root, discarding by which folders
 * survive.
 */
#include "Audio/ArchiveIntakeStore.h"
#include "Domain/Coding/Text.h"
#include "common/AudioFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace zoduze {
namespace {

using testing::digest;
using testing::writeFile;

// GoogleTest builds a new fixture for each test, so no test sees another's staged files.
class ArchiveIntakeStoreTest : public ::testing::Test {
protected:
    QString chosen(const QString& name, const QByteArray& bytes)
    {
        // The name may carry a subfolder, such as "0/a.txt", which is why the path's parent is
        // created rather than just "chosen".
        const QString path = m_folder.filePath(QStringLiteral("chosen/") + name);
        QDir().mkpath(QFileInfo(path).path());
        return writeFile(path, bytes);
    }

    QString rootPath() const { return m_folder.filePath(QStringLiteral("Archive Intake")); }

    // What the root holds: session folders, each with its staged files.
    QStringList stagedTree() const
    {
        // A root that does not exist lists as empty, so the failure tests need not care whether
        // the store had created it. QDir sorts by name, which puts the numbered files in staging
        // order.
        QStringList entries;
        for (const QString& session : QDir(rootPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            entries.append(session);
            for (const QString& file : QDir(rootPath() + u'/' + session).entryList(QDir::Files))
                entries.append(session + u'/' + file);
        }
        return entries;
    }

    ArchiveIntakeSession stage(const QStringList& paths, const QHash<QString, QUuid>& known = {})
    {
        // result() blocks until the work is done and rethrows an exception stored in the future,
        // so callers can catch staging errors as if the call were synchronous.
        return m_store.stage(paths, known).result();
    }

    QTemporaryDir m_folder;
    // Has to stay below m_folder: members are initialised in declaration order, and rootPath()
    // reads the folder.
    ArchiveIntakeStore m_store{rootPath()};
};

TEST_F(ArchiveIntakeStoreTest, StagesTextFilesWithTheirSourceAssets)
{
    // The accented letter takes two bytes in UTF-8 and the cup three, so this is 21 bytes but 18
    // characters. A byteCount taken from the decoded text would not match.
    const QByteArray lyric = "First line\nCafé ☕\n";
    // The two dots show that only the last suffix is dropped for the title, and the capitals in
    // the next two names that a kind is recognised whatever the case of its extension.
    const QString verse = chosen(QStringLiteral("Verse.draft.txt"), lyric);
    const QString notes = chosen(QStringLiteral("Notes.MD"), "# Hook\n");
    const QString sheet = chosen(QStringLiteral("Sheet.CRD"), "{title: X}\n[C]la");

    const ArchiveIntakeSession session = stage({verse, notes, sheet});

    EXPECT_EQ(session.stagingDirectoryPath, rootPath() + u'/' + Text::uuidText(session.id));
    const QString folder = Text::uuidText(session.id);
    EXPECT_EQ(stagedTree(),
              (QStringList{folder, folder + QStringLiteral("/0001-Verse.draft.txt"),
                           folder + QStringLiteral("/0002-Notes.MD"), folder + QStringLiteral("/0003-Sheet.CRD")}));
    ASSERT_EQ(session.candidates.size(), 3);

    const ArchiveIntakeCandidate& first = session.candidates[0];
    // The number comes from the place in the batch, starting at 1, and keeps staged names apart
    // even when the chosen names are equal.
    EXPECT_EQ(first.stagedPath, session.stagingDirectoryPath + "/0001-Verse.draft.txt");
    EXPECT_EQ(testing::contents(first.stagedPath), lyric);
    EXPECT_EQ(first.originalFileName, QStringLiteral("Verse.draft.txt"));
    EXPECT_EQ(first.kind, ArchiveIntakeKind::text);
    EXPECT_EQ(first.sha256, digest(lyric));
    EXPECT_EQ(first.byteCount, lyric.size());
    EXPECT_TRUE(first.createdAt.isValid());
    EXPECT_EQ(first.inferredTitle, QStringLiteral("Verse.draft"));
    EXPECT_EQ(first.editableText, QString::fromUtf8(lyric));
    // A text candidate carries a source asset and no audio asset; for a recording it is the other
    // way round.
    EXPECT_EQ(first.audioAsset, std::nullopt);
    EXPECT_EQ(first.duplicateIdeaID, std::nullopt);
    ASSERT_TRUE(first.sourceAsset);
    EXPECT_EQ(first.sourceAsset->fileName, QStringLiteral("Verse.draft.txt"));
    // The relative path is expected to be empty at this stage, for audio as well.
    EXPECT_EQ(first.sourceAsset->relativePath, QString());
    EXPECT_EQ(first.sourceAsset->mediaType, QStringLiteral("text/plain"));
    EXPECT_EQ(first.sourceAsset->byteCount, first.byteCount);
    EXPECT_EQ(first.sourceAsset->sha256, first.sha256);
    EXPECT_EQ(first.sourceAsset->kind, IdeaSourceAssetKind::text);
    EXPECT_EQ(first.sourceAsset->createdAt, first.createdAt);

    EXPECT_EQ(session.candidates[1].kind, ArchiveIntakeKind::markdown);
    EXPECT_EQ(session.candidates[1].sourceAsset->kind, IdeaSourceAssetKind::markdown);
    EXPECT_EQ(session.candidates[2].kind, ArchiveIntakeKind::chordPro);
    EXPECT_EQ(session.candidates[2].sourceAsset->kind, IdeaSourceAssetKind::chordPro);
    EXPECT_EQ(session.candidates[2].editableText, QStringLiteral("{title: X}\n[C]la"));
    // Every candidate is told apart from every other.
    EXPECT_NE(session.candidates[0].id, session.candidates[1].id);
    EXPECT_NE(session.candidates[0].sourceAsset->id, session.candidates[1].sourceAsset->id);
}

TEST_F(ArchiveIntakeStoreTest, StagesAudioWithItsMeasurements)
{
    const QString path = m_folder.filePath(QStringLiteral("Café demo.m4a"));
    // 44100 frames at 44100 Hz make exactly one second, the duration expected below.
    testing::writeAudioFile(path, testing::m4a, 44100, 1, 44100, testing::sine(440, 44100));

    const ArchiveIntakeSession session = stage({path});

    ASSERT_EQ(session.candidates.size(), 1);
    const ArchiveIntakeCandidate& candidate = session.candidates[0];
    EXPECT_EQ(QFileInfo(candidate.stagedPath).fileName(), QStringLiteral("0001-Café demo.m4a"));
    EXPECT_EQ(candidate.kind, ArchiveIntakeKind::audio);
    EXPECT_EQ(candidate.inferredTitle, QStringLiteral("Café demo"));
    EXPECT_EQ(candidate.editableText, QString());
    EXPECT_EQ(candidate.sourceAsset, std::nullopt);
    ASSERT_TRUE(candidate.audioAsset);
    const IdeaAudioAsset& asset = *candidate.audioAsset;
    // The audio asset takes the staged name with its number, whereas a text's source asset keeps
    // the original name.
    EXPECT_EQ(asset.fileName, QStringLiteral("0001-Café demo.m4a"));
    EXPECT_EQ(asset.relativePath, QString());
    EXPECT_EQ(asset.mimeType, QStringLiteral("audio/mp4"));
    EXPECT_EQ(asset.byteCount, candidate.byteCount);
    EXPECT_EQ(asset.sha256, candidate.sha256);
    EXPECT_EQ(asset.source, IdeaAudioSource::imported);
    EXPECT_EQ(asset.createdAt, candidate.createdAt);
    EXPECT_EQ(asset.sampleRate, 44100);
    EXPECT_EQ(asset.channelCount, 1);
    EXPECT_EQ(asset.waveform.size(), 256);
    ASSERT_TRUE(asset.durationSeconds);
    // One millisecond is about 44 frames, far less than one AAC frame of 1024, so padding added by
    // the encoder must not be counted.
    EXPECT_NEAR(*asset.durationSeconds, 1.0, 0.001);
}

TEST_F(ArchiveIntakeStoreTest, StagedNamesKeepOrderAndSafeCharacters)
{
    struct Row {
        QString name;
        QString staged;
    };
    // The first name has no usable character left and falls back to a fixed one. In the second the
    // colon becomes a hyphen and the question mark at the end goes. Letters and digits of other
    // scripts stay, as does the underscore. The last stem is cut from 170 characters to 96, with
    // its extension kept.
    const Row rows[] = {
        {QStringLiteral("???.txt"), QStringLiteral("0001-archive-item.txt")},
        {QStringLiteral("My Song: (demo)?.txt"), QStringLiteral("0002-My Song- (demo).txt")},
        {QStringLiteral("日本 ٣_x.md"), QStringLiteral("0003-日本 ٣_x.md")},
        {QString(170, u'a') + QStringLiteral(".txt"),
         QStringLiteral("0004-") + QString(96, u'a') + QStringLiteral(".txt")},
    };
    QStringList paths;
    for (qsizetype i = 0; i < qsizetype(std::size(rows)); ++i) {
        // Different bytes, so no file is another's duplicate.
        paths.append(chosen(QString::number(i) + u'/' + rows[i].name, QByteArray::number(i)));
    }
    const ArchiveIntakeSession session = stage(paths);
    ASSERT_EQ(session.candidates.size(), qsizetype(std::size(rows)));
    for (qsizetype i = 0; i < qsizetype(std::size(rows)); ++i) {
        EXPECT_EQ(QFileInfo(session.candidates[i].stagedPath).fileName(), rows[i].staged);
        // Only the staged name is changed; the original is reported as chosen, question marks and
        // all.
        EXPECT_EQ(session.candidates[i].originalFileName, rows[i].name);
    }
}

TEST_F(ArchiveIntakeStoreTest, RepeatsPointAtTheFirstCandidateOrTheKnownIdea)
{
    const QString a1 = chosen(QStringLiteral("a1.txt"), "same");
    const QString a2 = chosen(QStringLiteral("a2.txt"), "same");
    const QString known = chosen(QStringLiteral("known.txt"), "old idea");
    const QString other = chosen(QStringLiteral("other.md"), "other");
    const QUuid ideaID = Text::newUuid();

    // The hash maps a content digest to an idea that already exists. The list repeats content in
    // two ways: a2 is another file with the bytes of a1, while a1 and known are themselves listed
    // twice.
    const ArchiveIntakeSession session = stage({a1, a2, known, a1, known, other}, {{digest("old idea"), ideaID}});

    ASSERT_EQ(session.candidates.size(), 6);
    const auto& c = session.candidates;
    EXPECT_EQ(c[0].duplicateIdeaID, std::nullopt);
    // For a repeat within the batch the field holds the id of the first candidate with those
    // bytes, not that of a stored idea.
    EXPECT_EQ(c[1].duplicateIdeaID, c[0].id);
    EXPECT_EQ(c[2].duplicateIdeaID, ideaID);
    // The same file chosen twice is staged twice.
    EXPECT_EQ(c[3].duplicateIdeaID, c[0].id);
    EXPECT_EQ(QFileInfo(c[3].stagedPath).fileName(), QStringLiteral("0004-a1.txt"));
    // A known idea wins over an earlier candidate: this repeat points at the idea, not at c[2].
    EXPECT_EQ(c[4].duplicateIdeaID, ideaID);
    EXPECT_EQ(c[5].duplicateIdeaID, std::nullopt);
}

TEST_F(ArchiveIntakeStoreTest, AFailedBatchLeavesNoFolder)
{
    // 0xC3 opens a two-byte sequence, but 0x28 is a plain parenthesis and cannot continue it.
    QByteArray invalidUtf8("ok \xC3\x28 broken");
    const QString good = chosen(QStringLiteral("good.txt"), "fine");
    // This file and the next lie on either side of the limit, one byte apart, so a comparison off
    // by one fails in one of them.
    const QString atLimit = chosen(QStringLiteral("at limit.txt"), QByteArray(ArchiveIntakeStore::maxTextBytes, 'a'));
    const QString tooLarge = chosen(QStringLiteral("huge.txt"), QByteArray(ArchiveIntakeStore::maxTextBytes + 1, 'a'));
    struct Row {
        const char* trace;
        QStringList paths;
        QString message;
    };
    // Where a good file comes first, the batch fails after a valid item, whose copy must not stay
    // behind either. The surrogate row holds the three-byte form of U+D800, which UTF-8 forbids.
    // The row with an empty message accepts any wording.
    const Row rows[] = {
        {"empty", {}, QStringLiteral("Choose at least one archive item to import.")},
        {"pdf",
         {good, chosen(QStringLiteral("scan.pdf"), "%PDF")},
         QStringLiteral("Zoduze cannot import scan.pdf in this archive intake.")},
        {"no extension",
         {chosen(QStringLiteral("README"), "x")},
         QStringLiteral("Zoduze cannot import README in this archive intake.")},
        {"invalid UTF-8",
         {good, chosen(QStringLiteral("Bad.md"), invalidUtf8)},
         QStringLiteral("Zoduze could not read the text in Bad.md. The original was not imported.")},
        {"lone surrogate",
         {chosen(QStringLiteral("Surrogate.txt"), "\xED\xA0\x80")},
         QStringLiteral("Zoduze could not read the text in Surrogate.txt. The original was not imported.")},
        // Cut short at the very end: a stateful decoder would keep the bytes for later and report nothing.
        {"sequence cut short at the end",
         {chosen(QStringLiteral("Cut.txt"), "lyrics \xE2\x82")},
         QStringLiteral("Zoduze could not read the text in Cut.txt. The original was not imported.")},
        {"audio that is not", {chosen(QStringLiteral("fake.wav"), "not audio")}, QString()},
        {"too large",
         {good, atLimit, tooLarge},
         QStringLiteral("Zoduze cannot import huge.txt in this archive intake: text files larger than 2 MiB are "
                        "not read. The original was not imported.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.trace);
        try {
            stage(row.paths);
            // ADD_FAILURE does not leave the test, so the remaining rows still run.
            ADD_FAILURE() << "staged";
        } catch (const StudioError& error) {
            if (!row.message.isEmpty()) {
                EXPECT_EQ(error.message(), row.message);
            }
        }
        // The listing includes session folders, so even an empty one left behind fails here.
        EXPECT_EQ(stagedTree(), QStringList());
    }
    // The two refusals differ in type: an unsupported extension throws ArchiveIntakeError, an
    // oversized text ArchiveIntakeStoreError.
    EXPECT_THROW(stage({chosen(QStringLiteral("x.pdf"), "")}), ArchiveIntakeError);
    EXPECT_THROW(stage({tooLarge}), ArchiveIntakeStoreError);
    // A text exactly at the limit is read.
    EXPECT_EQ(stage({atLimit}).candidates[0].editableText.size(), ArchiveIntakeStore::maxTextBytes);
}

TEST_F(ArchiveIntakeStoreTest, ACancelledBatchLeavesNoFolder)
{
    std::stop_source cancel;
    // The stop is requested before staging begins, so the outcome does not depend on how fast the
    // work runs.
    cancel.request_stop();
    const QFuture<ArchiveIntakeSession> staging = m_store.stage({chosen(QStringLiteral("a.txt"), "a")}, {},
                                                                cancel.get_token());
    try {
        staging.result();
        ADD_FAILURE() << "staged";
    } catch (const ArchiveIntakeStoreError& error) {
        EXPECT_EQ(error.kind(), ArchiveIntakeStoreError::Kind::cancelled);
    }
    EXPECT_EQ(stagedTree(), QStringList());
}

TEST_F(ArchiveIntakeStoreTest, DiscardRemovesOnlySessionFoldersInsideTheRoot)
{
    const ArchiveIntakeSession session = stage({chosen(QStringLiteral("a.txt"), "a")});
    // Without the wait the check on the next line could run before the folder is removed.
    m_store.discard(session).waitForFinished();
    EXPECT_FALSE(QFileInfo::exists(session.stagingDirectoryPath));
    // Discarding twice must be harmless, so a missing folder is no error.
    m_store.discard(session).waitForFinished();  // already gone

    // A neighbour whose name only begins like the root, the root itself, and a way out through "..".
    const QString neighbour = rootPath() + QStringLiteral("2/") + Text::uuidText(session.id);
    QDir().mkpath(neighbour);
    // Would vanish along with the root if the root itself were accepted as a session folder.
    const QString inside = rootPath() + QStringLiteral("/kept");
    QDir().mkpath(inside);
    // The third path starts with the root and a slash, yet resolves to the folder that holds the
    // neighbour, so it has to be resolved before it is compared.
    for (const QString& path : {neighbour, rootPath(), rootPath() + QStringLiteral("/../Archive Intake2")}) {
        ArchiveIntakeSession outside = session;
        outside.stagingDirectoryPath = path;
        m_store.discard(outside).waitForFinished();
    }
    EXPECT_TRUE(QFileInfo::exists(neighbour));
    EXPECT_TRUE(QFileInfo::exists(inside));
}

TEST(ArchiveIntakeStoreRoot, DefaultRootLiesBesideTheAudioStore)
{
    // Only the ending is compared, so the test does not depend on which folders come before it.
    EXPECT_TRUE(ArchiveIntakeStore::defaultRootPath().endsWith(QStringLiteral("/Zazadu Vodoro/Archive Intake")));
}

}  // namespace
}  // namespace zoduze
