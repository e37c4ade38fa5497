#pragma once

#include "Domain/Song/SongTake.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace zoduze {
class StudioAppModel;
}

namespace zoduze::internal {

// What a route that makes a new song (created, imported, converted, duplicated, saved as a project) puts on
// disk before the library holds the song: the package it writes, the originals it brings into the audio
// store and the records the library took of a song it did not know. When the route fails after writing (the catalogue is locked,
// or refuses the song), `discard` takes them away again, so a failed route leaves nothing behind. A package
// is taken away only where nothing stood before the route began: one it replaced is left as it is.
class NewSongLeftovers {
public:
    // Notes whether anything is at `packagePath` now, before the route writes there.
    explicit NewSongLeftovers(QString packagePath);

    // The song the route makes, which the library did not know before it: a failure after the library took
    // some of its records (the song, then a split proposal it refuses) takes the song out again.
    void newSong(QUuid songID) { m_songID = songID; }

    // Originals this route restored into the audio store for a song the library did not know.
    void restored(const QList<SongTake>& takes) { m_takes += takes; }

    // Runs `route`, the part of a new song's route from its first write to the library holding the song;
    // when it throws, takes away what it left and throws on.
    QCoro::Task<> around(StudioAppModel* model, std::function<QCoro::Task<>()> route);

    QCoro::Task<> discard(StudioAppModel* model);

private:
    QString m_packagePath;
    bool m_placeWasFree = false;
    std::optional<QUuid> m_songID;
    QList<SongTake> m_takes;
};

}  // namespace zoduze::internal
