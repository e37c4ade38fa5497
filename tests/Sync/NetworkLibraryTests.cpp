#include "Foundation/LateLibrary.h"
#include "Sync/internal/NetworkModule.h"

#include <gtest/gtest.h>

namespace zoduze {
namespace {

// The cloud client's network comes from the program's own library, found where the program keeps its libraries;
// a program installed without it says so, naming the file, where the cloud is used.
TEST(NetworkLibrary, LoadsFromTheProgramsFolderOrSaysWhyNot)
{
    const internal::NetworkModule& module = internal::network();
    EXPECT_TRUE(module.newHttpClient && module.sendHttp && module.openWebSocket && module.sendText
                && module.closeWebSocket);

    const char* missing = "zoduze-no-such-network.so";
    try {
        internal::loadNetwork(missing);
        ADD_FAILURE() << "a missing library was loaded";
    } catch (const LateLibraryError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("The network library could not be loaded: ")))
            << qPrintable(error.message());
        EXPECT_TRUE(error.message().contains(LateLibrary::modulePath(QString::fromLatin1(missing))))
            << qPrintable(error.message());
    }
}

}  // namespace
}  // namespace zoduze
