#pragma once

#include "Domain/Song/SongRecord.h"
#include "ProjectFiles/StagingStep.h"

#include <QByteArray>
#include <QHash>
#include <QUuid>

#include <optional>

// The song file of a package, coded the way every record file is (keys sorted, indented, "/" unescaped) and
// compact for whoever keeps the song beside its package, at the cost of what changed since the last coding: a
// writer's save follows one typed letter, and coding a long song whole took most of the save.
namespace zoduze {

class SongFileCoder {
public:
    struct Coded {
        QByteArray file;     // the song file's bytes, as PackageFolder::jsonFileBytes gives them
        QByteArray compact;  // the same text without white space between tokens (Json::compacted of `file`)
    };

    // `observe` hears `sectionCoded` for each block and `lineCoded` for each line coded anew.
    explicit SongFileCoder(StagingObserver observe = {});

    // The bytes of `song`, byte for byte those of coding it whole. Blocks and lines that hold exactly what
    // they held at the last coding keep the bytes they were given then.
    Coded code(const SongRecord& song);

private:
    struct Part {
        QByteArray file;
        QByteArray compact;
    };
    struct CodedLine : Part {
        SongLine line;
    };
    struct CodedBlock : Part {
        SongBlock block;
        QHash<QUuid, CodedLine> lines;  // of a section
    };
    // The lines of every block last coded, by id, made when a line is not found in its own section.
    using LineIndex = std::optional<QHash<QUuid, const CodedLine*>>;

    CodedBlock codeBlock(const SongBlock& block, const CodedBlock* before, LineIndex& everyLine) const;
    Part codeLine(const SongLine& line) const;

    StagingObserver m_observe;
    QHash<QUuid, CodedBlock> m_blocks;
};

}  // namespace zoduze
