#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Ideas/IdeaRecord.h"
#include "Foundation/KindedError.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace zoduze {

// How a dropped file is read: as audio, or as one of the three text forms.
enum class ArchiveIntakeKind { audio, text, markdown, chordPro };

template <>
struct EnumTexts<ArchiveIntakeKind> {
    static constexpr std::array names{"audio", "text", "markdown", "chordPro"};
};

QString displayName(ArchiveIntakeKind kind);
size_t qHash(ArchiveIntakeKind kind, size_t seed = 0);

// One staged copy of a dropped file, waiting for the writer's review. Lives in memory only.
struct ArchiveIntakeCandidate {
    QUuid id;
    QString stagedPath;
    QString originalFileName;
    ArchiveIntakeKind kind = ArchiveIntakeKind::audio;
    QString sha256;
    long long byteCount = 0;
    QDateTime createdAt;
    QString inferredTitle;
    QString editableText;
    std::optional<IdeaAudioAsset> audioAsset;
    std::optional<IdeaSourceAsset> sourceAsset;
    // Set when the digest is already known: the idea holding it, or the batch's first candidate with it.
    std::optional<QUuid> duplicateIdeaID;

    friend bool operator==(const ArchiveIntakeCandidate&, const ArchiveIntakeCandidate&);
};

// One staged batch, in drop order.
struct ArchiveIntakeSession {
    QUuid id;
    QString stagingDirectoryPath;
    QList<ArchiveIntakeCandidate> candidates;

    friend bool operator==(const ArchiveIntakeSession&, const ArchiveIntakeSession&);
};

class ArchiveIntakeError : public KindedError<ArchiveIntakeError> {
public:
    enum class Kind {
        unsupportedFile,  // carries fileName()
        unreadableText,   // carries fileName()
        emptySelection,
    };

    static ArchiveIntakeError unsupportedFile(QString fileName);
    static ArchiveIntakeError unreadableText(QString fileName);
    static ArchiveIntakeError emptySelection();

    const QString& fileName() const { return m_fileName; }

    // The file name goes in as it is: no quotes, no added spaces.
    QString message() const override;

    friend bool operator==(const ArchiveIntakeError&, const ArchiveIntakeError&);

private:
    ArchiveIntakeError(Kind kind, QString fileName)
        : KindedError(kind)
        , m_fileName(std::move(fileName))
    {
    }

    QString m_fileName;
};

}  // namespace zoduze
