#include "Foundation/LateLibrary.h"

#include <QDir>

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
    ASSERT_TRUE(std::holds_alternative<LateLibrary>(opened)) << qPrintable(std::get<QString>(opened));
    const LateLibrary& library = std::get<LateLibrary>(opened);
    EXPECT_NE(library.symbol("strlen"), nullptr);
    EXPECT_EQ(library.symbol("zoduzeNoSuchFunction"), nullptr);
}

}  // namespace
}  // namespace zoduze
