#pragma once

#include <QString>

namespace zoduze {

// Where a review or producer pack goes in the folder chosen for it. A pack never takes the place of another
// song's pack, nor of anything else it did not make: it takes its name, or the first of "<name>-2",
// "<name>-3", ... that is free, as a single exported file does; but where one of those names already holds a
// pack of the same song and version, that pack is replaced instead, and the writer is asked first.
struct ExportPackPlace {
    QString path;
    bool replacesEarlierPack = false;

    friend bool operator==(const ExportPackPlace&, const ExportPackPlace&) = default;
};

}  // namespace zoduze
