#pragma once

#include "Audio/AudioAnalysis.h"
#include "Foundation/SerialExecutor.h"

#include <QFuture>
#include <QString>
#include <QUrl>

namespace zoduze {

// Keeps the original audio of takes under one root folder: "<SONG-UUID>/<TAKE-UUID>-<safe name>" per take and
// "Incoming/" for recordings in progress and staged idea imports. Everything it knows is on disk; its
// operations run one at a time on its own thread.
class AudioFileStore {
public:
    // Creates the root folder with every missing parent; throws AudioFileError when that fails.
    explicit AudioFileStore(const QUrl& rootURL);
    ~AudioFileStore();
    AudioFileStore(const AudioFileStore&) = delete;
    AudioFileStore& operator=(const AudioFileStore&) = delete;

    // "<application data>/Zazadu Vodoro/Audio". Creates the application data folder when it is missing but
    // nothing below it; throws AudioFileError when it cannot be found or created.
    static QUrl defaultRootURL();

    QUrl rootURL() const { return m_rootURL; }

    // Reads the whole file once and measures it into `bucketCount` peaks. Throws AudioDecodingError when the
    // file is not readable audio and AudioFileError when the URL is not a local file.
    static AudioAnalysis analyzeAudio(const QUrl& file, int bucketCount);

    // 64 lower-case hexadecimal digits of the file's SHA-256, read in 1 MiB chunks. Throws AudioFileError.
    static QString sha256(const QUrl& file);

    // A name that is safe in any folder: letters, marks, digits, ".", "_" and "-" kept, every other character
    // made "-", runs of "-" collapsed, at most 160 characters and short enough in UTF-8 that a "<UUID>-"
    // prefix still fits a 255-byte file name, "-" trimmed from the ends. May be empty.
    static QString safeFileName(const QString& name);

    // The MIME type registered for the file name's extension, else "application/octet-stream".
    static QString mimeType(const QUrl& file);

private:
    QUrl m_rootURL;
    QString m_rootPath;
    SerialExecutor m_executor;
};

}  // namespace zoduze
