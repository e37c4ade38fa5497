#include "App/AppComposition.h"
#include "DesignSystem/StudioAppearance.h"
#include "Foundation/AppInfo.h"
#include "Shell/SingleInstance.h"
#include "Shell/ZazaduVodoroApp.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(zoduze::AppInfo::displayName));
    QApplication::setApplicationVersion(zoduze::AppInfo::version());

    // A launch while the program runs hands its files and URLs over and ends, before it touches any store.
    const QList<QUrl> opened = zoduze::LaunchArguments::openedURLs(QApplication::arguments(), QDir::currentPath());
    zoduze::SingleInstance instance;
    if (instance.handOff(opened)) return 0;
    instance.listen();

    zoduze::StudioAppearance::applyDark();
    // The program ends with its last window, whichever that is.
    QApplication::setQuitOnLastWindowClosed(true);

    zoduze::AppComposition composition;
    zoduze::ZazaduVodoroApp& studio = composition.app();
    QObject::connect(&instance, &zoduze::SingleInstance::urlsReceived, &studio,
                     [&studio](const QList<QUrl>& urls) { studio.openURLs(urls); });
    if (!opened.isEmpty()) studio.openURLs(opened);
    return app.exec();
}
