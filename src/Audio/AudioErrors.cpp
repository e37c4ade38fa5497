/*
 * Builds the audio errors and words their messages. An `AudioStoreError` comes from one of three
 * factories, each filling only the field its kind needs, the take's id or the path, and `message`
 * picks the sentence by kind. `AudioDecodingError` is constructed directly with its path, code and
 * reason.
 */
#include "Audio/AudioErrors.h"

#include "Domain/Coding/Text.h"

#include <QFileInfo>

namespace zoduze {

AudioStoreError::AudioStoreError(Kind kind, QUuid takeID, QString path)
    : KindedError(kind)
    , m_takeID(takeID)
    , m_path(std::move(path))
{
}

AudioStoreError AudioStoreError::packageOriginalHashMismatch(const QUuid& takeID)
{
    return {Kind::packageOriginalHashMismatch, takeID, {}};
}

AudioStoreError AudioStoreError::projectOriginalMissing(const QUuid& takeID)
{
    return {Kind::projectOriginalMissing, takeID, {}};
}

AudioStoreError AudioStoreError::unsafeProjectOriginalPath(const QString& relativePath)
{
    return {Kind::unsafeProjectOriginalPath, {}, relativePath};
}

QString AudioStoreError::message() const
{
    switch (kind()) {
    case Kind::packageOriginalHashMismatch:
        return QStringLiteral("The Zoduze Song package contains a damaged original for take %1.")
            .arg(Text::uuidText(m_takeID));
    case Kind::projectOriginalMissing:
        return QStringLiteral("The Zoduze project is missing the original for take %1.").arg(Text::uuidText(m_takeID));
    case Kind::unsafeProjectOriginalPath:
        return QStringLiteral("The Zoduze project contains an unsafe original path: ") + m_path;
    }
    return {};
}

AudioDecodingError::AudioDecodingError(QString filePath, int code, QString reason)
    : m_filePath(std::move(filePath))
    , m_code(code)
    , m_reason(std::move(reason))
{
}

QString AudioDecodingError::message() const
{
    // Both values go into one `arg` call, so a "%2" inside a file name is not taken for the
    // reason's place. The folder and the code are left out of the text.
    return QStringLiteral("\u201C%1\u201D could not be read as audio: %2")
        .arg(QFileInfo(m_filePath).fileName(), m_reason);
}

}  // namespace zoduze
