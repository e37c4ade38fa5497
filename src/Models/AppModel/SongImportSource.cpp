// The source of an import, read and checked before anything of the import is written or asked.
#include "Models/AppModel/SongImportSource.h"
#include "Models/AppModel/internal/SongImportRead.h"

#include "Domain/Coding/Json.h"
#include "Domain/Coding/Text.h"
#include "Domain/StudioDomainError.h"
#include "Exports/StudioExportFormat.h"
#include "Foundation/Files.h"
#include "Foundation/StudioError.h"
#include "Models/internal/ErrorText.h"

#include <QFileInfo>

#include <utility>

namespace zoduze::SongImportSource {
namespace {

// A song text larger than this is no song sheet; reading it whole would only tie up memory.
constexpr qint64 maximumSongTextBytes = 16 * 1024 * 1024;

// A text to import that is not UTF-8. Decoding it anyway would put replacement characters into the
// song, so the import stops before anything is written.
class SongTextEncodingError final : public StudioError {
public:
    explicit SongTextEncodingError(QString fileName)
        : m_fileName(std::move(fileName))
    {
    }
    QString message() const override
    {
        return QStringLiteral("The file “%1” couldn’t be imported because it isn’t UTF-8 text.").arg(m_fileName);
    }

private:
    QString m_fileName;
};

// A song file or package that did not read, named: the writer learns which file it was and what is wrong in it.
class UnreadableSongFileError final : public StudioError {
public:
    UnreadableSongFileError(QString path, QString reason)
        : m_path(std::move(path))
        , m_reason(std::move(reason))
    {
    }
    QString message() const override
    {
        return QStringLiteral("“%1” could not be imported: %2").arg(QFileInfo(m_path).fileName(), m_reason);
    }

private:
    QString m_path;
    QString m_reason;
};

// The whole file, strictly decoded, then parsed.
ChordProParseResult parseSongText(const QString& sourcePath)
{
    // The writer picked the file, so a link they picked is followed to the file it names.
    const QByteArray bytes = readChosenFile(sourcePath, maximumSongTextBytes);
    std::optional<QString> text = Text::strictUtf8(bytes);
    if (!text) throw SongTextEncodingError(QFileInfo(sourcePath).fileName());
    // A limit of the song says what it refuses, not in which file: the file is named too.
    try {
        return ChordPro::parseWithinLimits(*text);
    } catch (const StudioDomainError& error) {
        throw UnreadableSongFileError(sourcePath, error.message());
    }
}

}  // namespace

// The extension decides, in any letter case.
Read read(const QString& sourcePath)
{
    const QString packageExtension = ExportFormat::fileExtension(StudioExportFormat::zoduzeSong);
    if (QFileInfo(sourcePath).suffix().compare(packageExtension, Qt::CaseInsensitive) != 0)
        return parseSongText(sourcePath);
    // What goes wrong inside a package names a file in it at most, or nothing at all: the package is named too.
    try {
        return StudioExportService::readZoduzeSongPackage(sourcePath);
    } catch (const Json::DecodingError& error) {
        // Its own sentence says only that something was not in the right form.
        const QString& detail = error.detail();
        throw UnreadableSongFileError(sourcePath, detail + (detail.endsWith(u'.') ? QString() : QStringLiteral(".")));
    } catch (const StudioError& error) {
        throw UnreadableSongFileError(sourcePath, error.message());
    }
}

std::optional<QString> refusal(const QString& sourcePath)
{
    try {
        read(sourcePath);
        return std::nullopt;
    } catch (...) {
        return internal::currentErrorText();
    }
}

}  // namespace zoduze::SongImportSource
