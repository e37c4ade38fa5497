#pragma once

// A long song built in memory, for the tests and benchmarks that need a page of many lines.

#include "Domain/Song/ZoduzeSongDocument.h"

namespace zoduze::testing {

// Sections of 10 chorded lines, verse and chorus by turns: 300 lines unless told.
inline ZoduzeSongDocumentV1 harbourDocument(int lineCount = 300)
{
    ZoduzeSongDocumentV1 document = ZoduzeSongDocumentV1::blank();
    document.blocks.clear();
    for (int s = 0; s * 10 < lineCount; ++s) {
        QList<SongLine> lines;
        for (int l = 0; l < 10 && s * 10 + l < lineCount; ++l)
            lines.append(SongLine::make(QUuid::createUuid(),
                                        {SongSegment{QUuid::createUuid(), QStringLiteral("Am7"),
                                                     QStringLiteral("Down by the harbour where the ")},
                                         SongSegment{QUuid::createUuid(), QStringLiteral("G"),
                                                     QStringLiteral("night lights burn %1").arg(s * 10 + l)}}));
        document.blocks.append(SongSection::make(
            QUuid::createUuid(), s % 2 ? SongSectionType::chorus : SongSectionType::verse, std::nullopt, lines));
    }
    return document;
}

}  // namespace zoduze::testing
