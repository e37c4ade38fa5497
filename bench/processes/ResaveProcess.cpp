// The program's re-save of a song after a restart, as a whole process: a fresh package store and audio
// store open the song's package as opening it does (one read, the originals restored into the audio store,
// both trusting the digests their records vouch for), then save it once at the next revision. Arguments: the
// package and the audio store's folder. Exits with 0 once the save is on disk, 1 on any failure.
#include "Audio/AudioFileStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

using namespace zoduze;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: ZoduzeResaveProcess <package> <audio folder>\n");
        return 1;
    }
    const QString package = arguments[1];
    const QString audioRoot = arguments[2];
    try {
        ZoduzeProjectPackageStore packages;
        AudioFileStore audio(audioRoot);
        ZoduzeOpenedProject opened = packages.readForOpening(package, std::nullopt, std::nullopt, audioRoot).result();
        ZoduzeProjectV1 project = std::move(*opened.project);
        project.takes = audio.restoreProjectOriginals(package, project.takes).result();
        project.song.revision += 1;
        packages.writeMarked(project, audioRoot, package, opened.mark).waitForFinished();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
