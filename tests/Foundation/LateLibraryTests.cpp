/*
 * Checks how shared libraries are opened at run time and where the program's own modules are
 * looked for. Failures come back as text in a variant instead of as exceptions, so each test first
 * asks which alternative it holds. The path tests compare the module folder of the running test
 * program with that of a made-up program in a temporary folder.
 */
#include "Foundation/LateLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

TEST(LateLibrary, SaysWhyAModuleCannotBeOpened)
{
    const QString file = QStringLiteral("zoduze-no-such-module.so");
    const std::variant<void*, QString> entry = LateLibrary::moduleEntry(file, "zoduzeEntry");
    ASSERT_TRUE(std::holds_alternative<QString>(entry));
    // The reason names the file looked for, so a broken install can be put right.
    EXPECT_TRUE(std::get<QString>(entry).contains(LateLibrary::modulePath(file)))
        << qPrintable(std::get<QString>(entry));
    EXPECT_TRUE(QDir::isAbsolutePath(LateLibrary::modulePath(file)));
}

TEST(LateLibrary, HandsOutWhatTheLibraryHasAndNothingElse)
{
    const std::variant<LateLibrary, QString> opened = LateLibrary::open(QStringLiteral("libc.so.6"));
    // The streamed message is evaluated only when the assertion fails, so std::get<QString> is not
    // reached while the variant holds a library.
    ASSERT_TRUE(std::holds_alternative<LateLibrary>(opened)) << qPrintable(std::get<QString>(opened));
    const LateLibrary& library = std::get<LateLibrary>(opened);
    EXPECT_NE(library.symbol("strlen"), nullptr);
    EXPECT_EQ(library.symbol("zoduzeNoSuchFunction"), nullptr);
}

TEST(LateLibrary, LoadsModulesFromTheBuildOnlyForAProgramThatLiesInIt)
{
    // On Linux this link leads to the running executable, here the test program inside the build.
    const QString built = LateLibrary::moduleFolderFor(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    EXPECT_EQ(LateLibrary::modulePath(QStringLiteral("m.so")), built + QStringLiteral("/m.so"));

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The path is made canonical first, so that a link in the temporary folder's path cannot spoil
    // the prefix check below.
    const QString program = QFileInfo(home.path()).canonicalFilePath() + QStringLiteral("/bin/ZazaduVodoro");
    // Installed without its modules: the folder it should have, never the build's.
    const QString installed = LateLibrary::moduleFolderFor(program);
    EXPECT_NE(installed, built);
    EXPECT_TRUE(installed.startsWith(QFileInfo(home.path()).canonicalFilePath() + u'/')) << qPrintable(installed);
    ASSERT_TRUE(QDir().mkpath(installed));
    // The answer is the same before and after the folder exists.
    EXPECT_EQ(LateLibrary::moduleFolderFor(program), installed);
}

}  // namespace
}  // namespace zoduze
