/*
 * Checks two levels of guarding a relative path. isSafe judges the text alone, while
 * resolvesInside also looks at the disk and refuses links below the root. Both tests are tables of
 * paths with the expected answer, and the second first builds a small tree with links to run its
 * table against.
 */
#include "Foundation/RelativePath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zoduze;

TEST(RelativePath, IsSafeOnlyWhenItCannotClimbOut)
{
    // Parts are judged whole: ".." is refused, while "..a" and "a.." are ordinary names. A
    // backslash does not separate parts, so "..\x" is one name. Empty parts are refused too, which
    // rules out "a//b" and "a/". "a/.." is refused although it would only lead back to the start.
    const struct {
        QString path;
        bool safe;
    } rows[] = {
        {"song.json", true}, {"takes/A/original/x.m4a", true},
        {"..a", true},       {"a..", true},
        {"a\\b", true},      {"..\\x", true},
        {".hidden/x", true}, {"", false},
        {"/etc", false},     {"/", false},
        {"a//b", false},     {"a/", false},
        {"./a", false},      {".", false},
        {"a/./b", false},    {"..", false},
        {"../x", false},     {"a/../../x", false},
        {"a/..", false},     {QString("a") + QChar(0) + "b", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        EXPECT_EQ(RelativePath::isSafe(row.path), row.safe);
    }
}

TEST(RelativePath, ResolvesInsideOnlyWithoutALinkOnTheWay)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("root");
    const QString outside = dir.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(root + "/song"));
    ASSERT_TRUE(QDir().mkpath(outside));
    // The files stay empty, since only their place matters.
    for (const QString& file : {root + "/song/take.wav", outside + "/secret.wav"}) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    // The first argument is the target and the second is the link to create.
    ASSERT_TRUE(QFile::link(outside + "/secret.wav", root + "/song/escape.wav"));
    ASSERT_TRUE(QFile::link(outside, root + "/linked"));
    ASSERT_TRUE(QFile::link(root + "/song/take.wav", root + "/song/alias.wav"));
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), root + "/song/dangling.wav"));
    ASSERT_TRUE(QFile::link(root, dir.filePath("root-link")));

    // What counts is whether a link lies on the way below the root, not where it leads: alias.wav
    // points to a file inside and is still refused. A link to the root itself is accepted, and so
    // are parts that do not exist yet, as in "song/new/take.wav".
    const struct {
        const char* name;
        QString root;
        QString path;
        bool inside;
    } rows[] = {
        {"a file inside", root, "song/take.wav", true},
        {"nothing there yet", root, "song/new/take.wav", true},
        {"reached through a link to the root", dir.filePath("root-link"), "song/take.wav", true},
        {"a link to a file outside", root, "song/escape.wav", false},
        {"below a linked folder", root, "linked/secret.wav", false},
        {"a new file below a linked folder", root, "linked/new.wav", false},
        {"a link that stays inside", root, "song/alias.wav", false},
        {"a link to nothing", root, "song/dangling.wav", false},
        {"climbing out", root, "../outside/secret.wav", false},
        {"absolute", root, outside + "/secret.wav", false},
        {"empty", root, "", false},
        {"NUL", root, QString("song/take.wav") + QChar(0), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RelativePath::resolvesInside(row.root, row.path), row.inside);
    }
}
