#include "App/AppComposition.h"
#include "DesignSystem/StudioAppearance.h"
#include "Foundation/AppInfo.h"
#include "Shell/QuitSignals.h"
#include "Shell/SingleInstance.h"
#include "Shell/ZazaduVodoroApp.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace {

// The first option among the arguments that neither the program nor Qt takes, or nothing. Qt's own options
// (one dash or two) are let through, and the value of each that takes one is skipped; "--" ends the options.
std::optional<QString> unknownOption(const QStringList& arguments)
{
    static const QStringList ours{QStringLiteral("--help"), QStringLiteral("-h"), QStringLiteral("--version"),
                                  QStringLiteral("--open-seed-song")};
    static const QStringList qtFlags{QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
                                     QStringLiteral("dograb"), QStringLiteral("sync")};
    static const QStringList qtWithValue{QStringLiteral("platform"),      QStringLiteral("platformpluginpath"),
                                         QStringLiteral("platformtheme"), QStringLiteral("plugin"),
                                         QStringLiteral("qmljsdebugger"), QStringLiteral("qwindowgeometry"),
                                         QStringLiteral("qwindowicon"),   QStringLiteral("qwindowtitle"),
                                         QStringLiteral("session"),       QStringLiteral("style"),
                                         QStringLiteral("stylesheet"),    QStringLiteral("display"),
                                         QStringLiteral("geometry"),      QStringLiteral("title"),
                                         QStringLiteral("name")};
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments.at(index);
        if (argument == u"--") break;
        if (argument.size() < 2 || !argument.startsWith(u'-') || ours.contains(argument)) continue;
        const QString option = argument.mid(argument.startsWith(u"--") ? 2 : 1);
        const QString name = option.section(u'=', 0, 0);
        if (qtFlags.contains(option)) continue;
        if (qtWithValue.contains(name)) {
            if (name == option) ++index;  // "-style fusion" rather than "-style=fusion"
            continue;
        }
        return argument;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int index = 0; index < argc; ++index) arguments.append(QString::fromLocal8Bit(argv[index]));
    // An option the program does not know is refused with the usage text, as command-line tools do, rather
    // than opening the window as though it were not there.
    if (const std::optional<QString> option = unknownOption(arguments)) {
        const QString program = QFileInfo(arguments.constFirst()).fileName();
        const QString usage = zoduze::LaunchArguments::informationReply(
                                  {arguments.constFirst(), QStringLiteral("--help")})
                                  .value_or(QString());
        std::fputs((program + QStringLiteral(": unknown option “") + *option + QStringLiteral("”\n") + usage)
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        return 2;
    }
    // "--help" and "--version" print their text and end, before anything needs a display.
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
    // songs first, but asks the writer nothing. In place before the program can be found; a signal that comes
    // before the event loop runs waits for it.
    zoduze::ZazaduVodoroApp* quitting = nullptr;
    zoduze::QuitSignals quitSignals(
        [&quitting] { quitting ? quitting->endAsTheSystemAsks() : QCoreApplication::quit(); });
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
    const int status = app.exec();
    // Everything the program holds is on disk or kept in memory by now; a store that still waits on its disk
    // does not keep the program from ending.
    zoduze::endProcessWithin(zoduze::ZazaduVodoroApp::quitEndLimit, status);
    return status;
}
