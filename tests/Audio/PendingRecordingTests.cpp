/*
 * Tests the small JSON journal that is kept beside a recording: how it is written, which texts can
 * be read back, where it lies and what a failed write leaves behind. A helper builds a record in
 * memory, and the tests encode and decode it directly or send it through a temporary folder.
 * Writing takes the path of the audio file, not of the journal, so the path and write tests lean
 * on the same naming rule. The audio file itself is never created here.
 */
#include "Domain/Projects/PendingRecording.h"

#include "Domain/Coding/Json.h"
#include "Foundation/FileError.h"
#include "common/AudioFixtures.h"
#include "common/FileSizeLimit.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace zoduze {
namespace {

// QUuid reads the braced form, while the JSON checks expect the same digits without braces and in
// upper case.
const QUuid someID = QUuid::fromString(QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"));

// The id is new on each call, so two records from here differ even with the same context. A
// quarter of a second is exact in binary, which lets the test look for 1767600187.25 as text and
// compare whole records after a round trip.
PendingRecording journal(std::optional<RecordingContext> context)
{
    return {Text::newUuid(), context, Json::dateFromSecondsSince1970(1767600187.25),
            QStringLiteral("Voice Sketch 2026-01-05 09.03.07.m4a")};
}

TEST(RecordingJournal, WritesSortedKeysAndTheContextObject)
{
    struct Row {
        std::optional<RecordingContext> context;
        const char* key;
    };
    const Row rows[] = {
        {RecordingContext::song(someID), "song"},
        {RecordingContext::idea(someID), "idea"},
        {std::nullopt, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key ? row.key : "none");
        const PendingRecording record = journal(row.context);
        const QByteArray bytes = record.encoded();
        const Json::Value json = Json::parse(bytes);
        const Json::Object& object = json.asObject();
        // The three fixed members are id, audioFileName and createdAt; a context adds a fourth.
        // Without one the member is left out, not written as null.
        EXPECT_EQ(object.size(), row.context ? 4 : 3);
        EXPECT_EQ(object.find(QStringLiteral("createdAt"))->isNumber(), true);
        if (row.context) {
            // The id sits two objects down: context holds one member named after the kind, and
            // that member's object holds the id under _0.
            const Json::Object& context = object.find(QStringLiteral("context"))->asObject();
            ASSERT_EQ(context.size(), 1);
            const Json::Object& payload = context.find(QString::fromLatin1(row.key))->asObject();
            ASSERT_EQ(payload.size(), 1);
            EXPECT_EQ(payload.find(QStringLiteral("_0"))->asString(),
                      QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"));
        } else {
            EXPECT_FALSE(bytes.contains("context"));
        }
        // Sorted keys, fraction of a second kept, and the record reads back equal.
        const qsizetype name = bytes.indexOf("\"audioFileName\""), created = bytes.indexOf("\"createdAt\""),
                        id = bytes.indexOf("\"id\"");
        EXPECT_TRUE(name < created && created < id);
        EXPECT_TRUE(bytes.contains("1767600187.25"));
        EXPECT_EQ(PendingRecording::decode(bytes), record);
    }
}

TEST(RecordingJournal, ReadingRules)
{
    // An unfinished object: the rest of each row supplies createdAt and the closing brace.
    const QByteArray head = R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","audioFileName":"a.m4a",)";
    const QString uuid = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    struct Row {
        const char* rest;
        bool decodes;
        std::optional<RecordingContext> context;
    };
    // An absent context and a null one read alike, and unknown members are skipped at all three
    // levels. A context must name exactly one known kind: song and idea together fail, and so does
    // an unknown kind alone. createdAt must be present and a number, so a date as text is refused.
    const Row rows[] = {
        {R"("createdAt":100})", true, std::nullopt},
        {R"("createdAt":100,"context":null})", true, std::nullopt},
        {R"("createdAt":100.5,"extra":[1],"context":{"idea":{"_0":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","x":1},"other":2}})",
         true, RecordingContext::idea(someID)},
        {R"("createdAt":100,"context":{"song":{"_0":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"},"idea":{"_0":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"}}})",
         false, std::nullopt},
        {R"("createdAt":100,"context":{"other":{"_0":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"}}})", false, std::nullopt},
        {R"("createdAt":100,"context":{"song":{"_0":"not a uuid"}}})", false, std::nullopt},
        {R"("createdAt":100,"context":{"song":{}}})", false, std::nullopt},
        {R"("createdAt":"2026-01-05T09:03:07Z"})", false, std::nullopt},
        {R"("createdAtX":100})", false, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rest);
        const QByteArray bytes = head + row.rest;
        if (!row.decodes) {
            EXPECT_THROW(PendingRecording::decode(bytes), Json::DecodingError);
            continue;
        }
        const PendingRecording record = PendingRecording::decode(bytes);
        EXPECT_EQ(record.context, row.context);
        EXPECT_EQ(record.audioFileName, QStringLiteral("a.m4a"));
        // QUuid gives lower-case text, hence the change of case before the comparison.
        EXPECT_EQ(record.id.toString(QUuid::WithoutBraces).toUpper(), uuid);
    }
}

TEST(RecordingJournal, LiesBesideItsAudioFileUnderTheWholeName)
{
    QTemporaryDir folder;
    const QString folderPath = folder.path();
    const PendingRecording record = journal(RecordingContext::song(someID));
    const QString audio = record.audioPath(folderPath);
    EXPECT_EQ(audio, folder.filePath(record.audioFileName));
    // A trailing slash on the folder must not end up doubled in the path.
    EXPECT_EQ(record.audioPath(folderPath + u'/'), audio);
    // The suffix follows the complete name, .m4a included, so recordings that differ in extension
    // alone keep separate journals.
    EXPECT_EQ(PendingRecording::sidecarPath(audio),
              folder.filePath(QStringLiteral("Voice Sketch 2026-01-05 09.03.07.m4a.recording.json")));
    EXPECT_EQ(record.sidecarPathIn(folderPath), PendingRecording::sidecarPath(audio));

    PendingRecording::write(record, audio);
    EXPECT_EQ(PendingRecording::decode(testing::contents(record.sidecarPathIn(folderPath))), record);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1) << "no temporary file is left";
}

// A full disk must not leave an empty journal behind a recording: the earlier journal stays, and the
// error gives the system's reason.
TEST(RecordingJournal, AShortWriteFailsWithTheSystemsReasonAndKeepsTheEarlierJournal)
{
    QTemporaryDir folder;
    const PendingRecording earlier = journal(std::nullopt);
    const QString audio = earlier.audioPath(folder.path());
    PendingRecording::write(earlier, audio);
    const QString path = PendingRecording::sidecarPath(audio);
    const QByteArray before = testing::contents(path);

    // The copy keeps the id and file name, so both writes aim at the same journal and only the
    // context differs.
    PendingRecording later = earlier;
    later.context = RecordingContext::song(someID);
    // Sixteen bytes cannot hold a journal, whose id alone takes 36 characters. The error is caught
    // inside the callback and handed out as a value; an empty result means that the write
    // succeeded.
    const std::optional<QString> failure = testing::withFileSizeLimit(16, [&]() -> std::optional<QString> {
        try {
            PendingRecording::write(later, audio);
        } catch (const FileError& error) {
            return error.message();
        }
        return std::nullopt;
    });
    ASSERT_TRUE(failure.has_value()) << "the write went through";
    // EFBIG is the system's code for a file that would pass its size limit. The message names the
    // journal, not the audio file.
    EXPECT_EQ(
        *failure,
        QStringLiteral("The file “%1” couldn’t be saved. %2.").arg(QFileInfo(path).fileName(), qt_error_string(EFBIG)));
    EXPECT_EQ(testing::contents(path), before);
    // Hidden files are listed too, so a temporary file with a leading dot would also be counted.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file is left";
}

}  // namespace
}  // namespace zoduze
