// Shared entry point of every test executable: a Qt application object for event loops and timers,
// and application-support paths redirected to the test locations.
#include <QCoreApplication>
#include <QStandardPaths>

#ifdef ZV_TEST_WIDGETS
#include <QApplication>
#endif

#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
#ifdef ZV_TEST_WIDGETS
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
