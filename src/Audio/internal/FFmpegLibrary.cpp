/*
 * Opens FFmpeg's libraries while the program runs and fills a table with their functions, looked
 * up by name. The outcome of the first attempt, table or error text, is kept for the life of the
 * process.
 */
#include "Audio/internal/FFmpegLibrary.h"

#include "Foundation/LateLibrary.h"

#include <QStringList>

#include <optional>
#include <variant>

namespace zoduze::internal {

namespace {

// The libraries of the major versions the program was built against, each after those it calls into.
struct FFmpegLibraryFile {
    const char* soname;
    std::optional<LateLibrary> library = std::nullopt;
};

// With a major version of 59, avutil becomes "libavutil.so.59".
#define ZODUZE_FFMPEG_SONAME(name, major) "lib" #name ".so." AV_STRINGIFY(major)

std::variant<FFmpegLibrary, QString> loadFFmpeg()
{
    FFmpegLibraryFile avutil{ZODUZE_FFMPEG_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR)};
    FFmpegLibraryFile swresample{ZODUZE_FFMPEG_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR)};
    FFmpegLibraryFile avcodec{ZODUZE_FFMPEG_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR)};
    FFmpegLibraryFile avformat{ZODUZE_FFMPEG_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR)};
    for (FFmpegLibraryFile* file : {&avutil, &swresample, &avcodec, &avformat}) {
        std::variant<LateLibrary, QString> opened = LateLibrary::open(QString::fromLatin1(file->soname));
        if (const auto* failure = std::get_if<QString>(&opened)) return *failure;
        file->library = std::get<LateLibrary>(opened);
    }
    FFmpegLibrary library;
    QStringList missing;
// The pointer type comes from FFmpeg's own declaration, so table and headers agree. Missing names
// are collected, so that the error lists them all at once.
#define ZODUZE_FFMPEG_FIND(file, name)                                                                                 \
    library.name = reinterpret_cast<decltype(&::name)>(file.library->symbol(#name));                                   \
    if (!library.name) missing.append(QStringLiteral(#name));
    ZODUZE_FFMPEG_FUNCTIONS(ZODUZE_FFMPEG_FIND)
#undef ZODUZE_FFMPEG_FIND
    if (!missing.isEmpty()) return QStringLiteral("FFmpeg lacks %1.").arg(missing.join(QStringLiteral(", ")));
    return library;
}

}  // namespace

const FFmpegLibrary& ffmpeg()
{
    // Loaded once, by whichever thread first needs it; the others wait for it.
    static const std::variant<FFmpegLibrary, QString> loaded = loadFFmpeg();
    // Loading returns its failure as a value, because an exception inside the static's initializer
    // would make the next call load again. This way each later call throws the same reason.
    if (const auto* failure = std::get_if<QString>(&loaded))
        throw LateLibraryError(QStringLiteral("The audio libraries"), *failure);
    return std::get<FFmpegLibrary>(loaded);
}

}  // namespace zoduze::internal
