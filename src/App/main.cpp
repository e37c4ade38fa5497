#include "App/AppComposition.h"
#include "DesignSystem/StudioAppearance.h"
#include "Foundation/AppInfo.h"
#include "Shell/QuitSignals.h"
#include "Shell/SingleInstance.h"
#include "Shell/ZazaduVodoroApp.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <optional>

int main(int argc, char* argv[])
{
    // "--help" and "--version" print their text and end, before anything needs a display.
    QStringList arguments;
    for (int index = 0; index < argc; ++index) arguments.append(QString::fromLocal8Bit(argv[index]));
    if (const std::optional<QString> reply = zoduze::LaunchArguments::informationReply(arguments)) {
        std::fputs(reply->toLocal8Bit().constData(), stdout);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(zoduze::AppInfo::displayName));
    QApplication::setApplicationVersion(zoduze::AppInfo::version());

    // A launch while the program runs hands its files and URLs over and ends, before it touches any store.
    const QList<QUrl> opened = zoduze::LaunchArguments::openedURLs(QApplication::arguments(), QDir::currentPath());
    zoduze::SingleInstance instance;
    if (instance.handOff(opened)) return 0;
    // Asked to end by the session or the terminal, the program quits as the Quit command does, saving its
    // songs first. In place before the program can be found; a signal that comes before the event loop runs
    // waits for it.
    zoduze::ZazaduVodoroApp* quitting = nullptr;
    zoduze::QuitSignals quitSignals([&quitting] { quitting ? quitting->quit() : QCoreApplication::quit(); });
    instance.listen();

    zoduze::StudioAppearance::applyDark();
    // The program ends with its last window, whichever that is.
    QApplication::setQuitOnLastWindowClosed(true);

    zoduze::AppComposition composition;
    zoduze::ZazaduVodoroApp& studio = composition.app();
    quitting = &studio;
    QObject::connect(&instance, &zoduze::SingleInstance::urlsReceived, &studio,
                     [&studio](const QList<QUrl>& urls) { studio.openURLs(urls); });
    if (!opened.isEmpty()) studio.openURLs(opened);
    return app.exec();
}
