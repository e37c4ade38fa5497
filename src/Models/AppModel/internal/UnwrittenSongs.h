#pragma once

#include "Models/Workspace/SongWorkspaceModel.h"

#include <QList>
#include <QString>
#include <QStringList>

// Edits that no disk of their song would take when the program ended (its package's refused them, and so did
// the catalogue's, or neither answered in time), kept until the next start gives them back to their song. They
// are kept where space remains when those disks have none: the user's runtime folder, which lives in memory,
// else a private folder in the system's shared memory. Both last until the computer restarts or the user's
// session ends, which is as long as such text can be kept without a disk.
namespace zoduze::UnwrittenSongs {

// One song's edits as an ending kept them, and the file that holds them.
struct Kept {
    QString path;
    SongWorkspaceModel::UnwrittenEdits edits;
};

// Where edits are kept, the first place that takes them first. In Qt's test mode the one place lies under HOME,
// as every other location does there, so that tests never touch a writer's own.
QStringList places();

// Keeps `edits` in a file of their own, never over edits kept before: those are only given up once what
// carries them on is on disk. Throws FileError when no place takes them.
void keep(const SongWorkspaceModel::UnwrittenEdits& edits);

// Every song's kept edits, oldest first. A file that does not read as kept edits is left where it is, and
// named in `unreadable` when given.
QList<Kept> kept(QStringList* unreadable = nullptr);

// Gives up the kept edits in the file at `path`, once what carries them on is on disk.
void forget(const QString& path) noexcept;

}  // namespace zoduze::UnwrittenSongs
