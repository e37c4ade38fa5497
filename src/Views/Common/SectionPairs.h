#pragma once

#include "Domain/Song/ZoduzeSongDocument.h"

namespace zoduze {

// Walks two block lists side by side: true when they hold as many blocks, with sections at the same places,
// and `same` holds for each pair of sections found at one place. For what a keystroke leaves as it was: an edit
// copies the song and changes one line, so the sections it left alone still share their lines.
template <typename Same>
bool sectionsPairwise(const QList<SongBlock>& one, const QList<SongBlock>& other, Same same)
{
    if (one.size() != other.size()) return false;
    for (qsizetype index = 0; index < one.size(); ++index) {
        const SongSection* was = one[index].section();
        const SongSection* now = other[index].section();
        if (!was || !now) {
            if (was || now) return false;
            continue;
        }
        if (!same(*was, *now)) return false;
    }
    return true;
}

}  // namespace zoduze
