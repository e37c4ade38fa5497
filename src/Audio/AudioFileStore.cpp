#include "Audio/AudioFileStore.h"

#include "Audio/AudioErrors.h"
#include "Audio/internal/FileSystem.h"
#include "Domain/Text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace zoduze {

namespace {

constexpr qsizetype maxSafeNameCharacters = 160;
// A stored name is "<UUID>-" (37 bytes) and the safe name; Linux refuses names over 255 bytes.
constexpr qsizetype maxSafeNameBytes = 255 - 37;
constexpr qint64 hashChunkBytes = 1'048'576;

bool isAllowedInFileName(char32_t c)
{
    if (c == U'.' || c == U'_' || c == U'-') return true;
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// The longest prefix of whole grapheme clusters that fits `maxBytes` of UTF-8.
QString prefixWithinUtf8Bytes(const QString& text, qsizetype maxBytes)
{
    if (text.toUtf8().size() <= maxBytes) return text;
    qsizetype fitting = 0;
    for (const qsizetype boundary : Text::graphemeBoundaries(text)) {
        if (QStringView(text).left(boundary).toUtf8().size() > maxBytes) break;
        fitting = boundary;
    }
    return text.left(fitting);
}

}  // namespace

QString internal::localPath(const QUrl& url)
{
    if (!url.isLocalFile()) throw AudioFileError(QStringLiteral("open"), url.toString(), QStringLiteral("It is not a local file."));
    return url.toLocalFile();
}

void internal::makeFolder(const QString& path)
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(path).toStdString(), error);
    if (error) throw AudioFileError(QStringLiteral("create"), path, QString::fromLocal8Bit(error.message()));
}

QUrl AudioFileStore::defaultRootURL()
{
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataFolder.isEmpty())
        throw AudioFileError(QStringLiteral("find"), QStringLiteral("Application Support"),
                             QStringLiteral("No application data folder is configured."));
    internal::makeFolder(dataFolder);
    return QUrl::fromLocalFile(dataFolder + QStringLiteral("/Zazadu Vodoro/Audio"));
}

QString AudioFileStore::sha256(const QUrl& fileURL)
{
    const QString path = internal::localPath(fileURL);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw AudioFileError(QStringLiteral("open"), path, file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(hashChunkBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 count = file.read(chunk.data(), hashChunkBytes);
        if (count < 0) throw AudioFileError(QStringLiteral("read"), path, file.errorString());
        if (count == 0) break;
        hash.addData(QByteArrayView(chunk.constData(), count));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString AudioFileStore::safeFileName(const QString& name)
{
    QString safe;
    safe.reserve(name.size());
    for (const char32_t c : name.toUcs4()) {
        if (c == U'-' || !isAllowedInFileName(c)) {
            if (!safe.endsWith(u'-')) safe.append(u'-');  // runs of "-" collapse as they are written
        } else {
            safe.append(QString::fromUcs4(&c, 1));
        }
    }
    safe = prefixWithinUtf8Bytes(Text::graphemePrefix(safe, maxSafeNameCharacters), maxSafeNameBytes);
    qsizetype first = 0;
    qsizetype last = safe.size();
    while (first < last && safe[first] == u'-') ++first;
    while (last > first && safe[last - 1] == u'-') --last;
    return safe.mid(first, last - first);
}

QString AudioFileStore::mimeType(const QUrl& file)
{
    static const QString fallback = QStringLiteral("application/octet-stream");
    const QString extension = QFileInfo(file.path()).suffix();
    if (extension.isEmpty()) return fallback;
    // Only the extension decides, as for any name with it: not the rest of the name, not the contents.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) return fallback;
    return type.name();
}

AudioFileStore::AudioFileStore(const QUrl& rootURL) : m_rootURL(rootURL), m_rootPath(QDir::cleanPath(internal::localPath(rootURL)))
{
    internal::makeFolder(m_rootPath);
}

AudioFileStore::~AudioFileStore() = default;

}  // namespace zoduze
