#pragma once

#include "Domain/Song/SongTake.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "common/AudioFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QString>
#include <QtCore/qtestsupport_core.h>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace zoduze::testing {

// A WAV of `seconds` of a tone at 8 kHz, mono, written at `path` (its folder made first), as a person would pick
// an original to import. Returns the path.
inline QString writeToneWav(const QString& path, double seconds)
{
    QDir().mkpath(QFileInfo(path).path());
    constexpr int rate = 8000;
    writeAudioFile(path, wav16, rate, 1, int64_t(seconds * rate), sine(440, rate));
    return path;
}

// Imports a tone of `seconds` named `name` (under `folder`) into the song as an imported take, through the
// workspace model as the Takes mode does; returns the new take, the newest of the song.
inline SongTake importToneTake(SongWorkspaceModel& workspace, const QString& folder, const QString& name,
                               double seconds)
{
    const QString path = writeToneWav(folder + u'/' + name, seconds);
    EXPECT_TRUE(QCoro::waitFor(workspace.importAudio(path, TakeSource::imported))) << name.toStdString();
    return workspace.takes().isEmpty() ? SongTake{} : workspace.takes().constFirst();
}

// Waits, with the event loop running, for a future that the main thread finishes, such as a playback toggle.
inline void finish(const QFuture<void>& future)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 10000));
}

}  // namespace zoduze::testing
