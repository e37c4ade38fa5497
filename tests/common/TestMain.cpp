// Shared entry point of every test executable: a Qt application object for event loops and timers (a
// QApplication in widget tests), and application-support paths redirected to the test locations.
#include <QCoreApplication>
#include <QStandardPaths>

#ifdef ZV_TEST_WIDGETS
#include <QApplication>
#endif

#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    // Tests never open windows on the desktop. CTest sets the platform for each test; this covers a test
    // executable run by hand and the listing of its cases at build time. The offscreen screen is a desktop's
    // (3840 x 2400 pixels, also large at twice the scale), so that windows and sheets fit it as designed; a
    // test of a small screen names its own screens.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
#ifdef ZV_OFFSCREEN_SCREENS
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + ZV_OFFSCREEN_SCREENS);
#else
    if (platform.isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QStandardPaths::setTestModeEnabled(true);
#ifdef ZV_TEST_WIDGETS
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
