#pragma once

#include "Domain/Ideas/IdeaRecord.h"
#include "Domain/Song/SongRecord.h"
#include "Foundation/KindedError.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// Turning an inbox idea into a new song: pure values, the idea is never changed.
namespace zoduze {

// The writer's choices on the conversion sheet.
struct IdeaConversionOptions {
    std::optional<QString> title;  // absent or blank: the idea's own title
    QSet<QUuid> includedAudioAssetIDs;

    // The given title, else the idea's; every voice sketch of the idea chosen.
    static IdeaConversionOptions make(const IdeaRecordV1& idea, std::optional<QString> title);

    friend bool operator==(const IdeaConversionOptions&, const IdeaConversionOptions&) = default;
};

class IdeaConversionError : public KindedError<IdeaConversionError> {
public:
    enum class Kind {
        unknownAudioAsset,  // a chosen sketch is no longer part of the idea
    };

    static IdeaConversionError unknownAudioAsset() { return IdeaConversionError(Kind::unknownAudioAsset); }

    QString message() const override;
    QString errorDescription() const { return message(); }

    friend bool operator==(const IdeaConversionError& a, const IdeaConversionError& b) { return a.kind() == b.kind(); }
    friend size_t qHash(const IdeaConversionError& error, size_t seed = 0) { return ::qHash(int(error.kind()), seed); }

private:
    explicit IdeaConversionError(Kind kind)
        : KindedError(kind)
    {
    }
};

namespace IdeaConversion {

// The text cut at every line-break character (LF, VT, FF, CR, NEL, LS, PS), a CR directly followed by LF
// being one break. Nothing is trimmed or dropped: blank lines and a leading or trailing break give empty
// lines, and text without a break is one line.
QStringList lines(const QString& text);

// The chosen sketches in the idea's own order. Throws IdeaConversionError when a choice is not one of
// the idea's sketches; an empty choice selects nothing.
QList<IdeaAudioAsset> selectedAudioAssets(const IdeaRecordV1& idea, const IdeaConversionOptions& options);

// A new song with one verse from the idea's text (or, without text, its chords), its tempo and tags,
// and the idea remembered as provenance. Throws IdeaValidationError or IdeaConversionError.
SongRecord makeSong(const IdeaRecordV1& idea, QUuid ownerID, const IdeaConversionOptions& options,
                    const QDateTime& convertedAt);

// The same with every sketch chosen.
SongRecord makeSong(const IdeaRecordV1& idea, QUuid ownerID, const std::optional<QString>& title,
                    const QDateTime& convertedAt);

}  // namespace IdeaConversion

}  // namespace zoduze
