#pragma once

#include "Foundation/KindedError.h"

#include <QString>
#include <QUuid>

namespace zoduze {

// The audio store's own refusals of what a package or project holds.
class AudioStoreError final : public KindedError<AudioStoreError> {
public:
    enum class Kind { packageOriginalHashMismatch, projectOriginalMissing, unsafeProjectOriginalPath };

    static AudioStoreError packageOriginalHashMismatch(const QUuid& takeID);
    static AudioStoreError projectOriginalMissing(const QUuid& takeID);
    static AudioStoreError unsafeProjectOriginalPath(const QString& relativePath);

    // The take's id for the first two cases, null otherwise.
    QUuid takeID() const { return m_takeID; }
    // The refused path for `unsafeProjectOriginalPath`, empty otherwise.
    QString path() const { return m_path; }

    QString message() const override;

    friend bool operator==(const AudioStoreError& a, const AudioStoreError& b)
    {
        return a.kind() == b.kind() && a.m_takeID == b.m_takeID && a.m_path == b.m_path;
    }

private:
    AudioStoreError(Kind kind, QUuid takeID, QString path);

    QUuid m_takeID;
    QString m_path;
};

// The decoder could not open or read a file as audio.
class AudioDecodingError final : public StudioError {
public:
    // `code` is the decoder's error number (negative), or 0 when the file simply holds no audio.
    AudioDecodingError(QString filePath, int code, QString reason);

    QString filePath() const { return m_filePath; }
    int code() const { return m_code; }
    QString message() const override;

private:
    QString m_filePath;
    int m_code;
    QString m_reason;
};

}  // namespace zoduze
