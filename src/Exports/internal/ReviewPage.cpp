#include "Exports/internal/ReviewPage.h"

#include "Exports/LocalReviewPack.h"

#include <QFile>

#include <utility>

// Resources of a static library are registered by name, from outside every namespace.
static void initialiseReviewPageResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(ReviewPage);
        return true;
    }();
    (void)registered;
}

namespace zoduze {

Json::Value toJson(const BrowserReviewTake& take, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("id", take.id)
        .field("label", take.label)
        .field("fileName", take.fileName)
        .field("relativePath", take.relativePath)
        .field("mimeType", take.mimeType)
        .field("durationSeconds", take.durationSeconds)
        .done();
}

void fromJson(const Json::Value& json, BrowserReviewTake& take, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    take.id = reader.required<QUuid>("id");
    take.label = reader.required<QString>("label");
    take.fileName = reader.required<QString>("fileName");
    take.relativePath = reader.required<QString>("relativePath");
    take.mimeType = reader.required<QString>("mimeType");
    take.durationSeconds = reader.optional<double>("durationSeconds");
}

Json::Value toJson(const BrowserReviewPayload& payload, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("songID", payload.songID)
        .field("title", payload.title)
        .field("version", payload.version)
        .field("takes", payload.takes)
        .field("exportedAt", payload.exportedAt)
        .done();
}

void fromJson(const Json::Value& json, BrowserReviewPayload& payload, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    payload.songID = reader.required<QUuid>("songID");
    payload.title = reader.required<QString>("title");
    payload.version = reader.required<SongVersion>("version");
    payload.takes = reader.required<QList<BrowserReviewTake>>("takes");
    payload.exportedAt = reader.required<QDateTime>("exportedAt");
}

namespace ReviewPage {
namespace {

// The page's markup, style and script are resources of the application: "page.html" holds the markup with
// a line "{{page.css}}" where the style goes and a line "{{page.js}}" where the script goes, and the script
// holds "{{payload}}" where the data goes. Everything the page shows is built as DOM nodes with text
// content: nothing taken from the data is ever parsed as markup, so a title, label, lyric or comment holding
// "<script>" stays text.
const QString resourceFolder = QStringLiteral(":/zoduze/review-page/");

// A resource file without its final line break: the page ends right after "</html>", and the style and
// script fill their lines exactly.
QByteArray resource(const QString& name)
{
    initialiseReviewPageResources();
    QFile file(resourceFolder + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The review page's %s is missing from the application's resources.", qPrintable(name));
    QByteArray bytes = file.readAll();
    if (bytes.endsWith('\n')) bytes.chop(1);
    return bytes;
}

// Where `marker` stands in `text`, which holds it exactly once.
qsizetype markerIndex(const QByteArray& text, const QByteArray& marker)
{
    const qsizetype at = text.indexOf(marker);
    if (at < 0 || text.indexOf(marker, at + 1) >= 0)
        qFatal("The review page's resources do not hold exactly one %s.", marker.constData());
    return at;
}

QByteArray filled(QByteArray text, const QByteArray& marker, const QByteArray& content)
{
    return text.replace(markerIndex(text, marker), marker.size(), content);
}

// The page split where the data goes.
const std::pair<QByteArray, QByteArray>& halves()
{
    static const std::pair<QByteArray, QByteArray> split = [] {
        QByteArray page = resource(QStringLiteral("page.html"));
        page = filled(std::move(page), "{{page.css}}", resource(QStringLiteral("page.css")));
        page = filled(std::move(page), "{{page.js}}", resource(QStringLiteral("page.js")));
        const QByteArray marker = "{{payload}}";
        const qsizetype at = markerIndex(page, marker);
        return std::pair(page.left(at), page.mid(at + marker.size()));
    }();
    return split;
}

}  // namespace

const QByteArray& firstHalf()
{
    return halves().first;
}

const QByteArray& secondHalf()
{
    return halves().second;
}

QByteArray html(const BrowserReviewPayload& payload)
{
    const QByteArray data = Json::encode(payload, LocalReviewPack::dateCoding(), LocalReviewPack::writeOptions());
    return firstHalf() + data.toBase64() + secondHalf();
}

std::optional<BrowserReviewPayload> embeddedPayload(const QByteArray& page)
{
    if (!page.startsWith(firstHalf()) || !page.endsWith(secondHalf())) return std::nullopt;
    const QByteArray encoded = page.mid(firstHalf().size(), page.size() - firstHalf().size() - secondHalf().size());
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    try {
        return Json::decode<BrowserReviewPayload>(*decoded, LocalReviewPack::dateCoding());
    } catch (const Json::DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace ReviewPage
}  // namespace zoduze
