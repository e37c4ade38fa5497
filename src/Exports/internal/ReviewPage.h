#pragma once

#include "Domain/Song/SongVersion.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// "Open Review.html": one self-contained page with its style, its script and the reviewed version
// embedded, so that it works from the local file system with no server and no network.
namespace zoduze {

struct BrowserReviewTake {
    QUuid id;
    QString label;
    QString fileName;
    QString relativePath;
    QString mimeType;
    std::optional<double> durationSeconds;

    friend bool operator==(const BrowserReviewTake&, const BrowserReviewTake&) = default;
};

// The data the page shows.
struct BrowserReviewPayload {
    QUuid songID;
    QString title;
    SongVersion version;
    QList<BrowserReviewTake> takes;
    QDateTime exportedAt;

    friend bool operator==(const BrowserReviewPayload&, const BrowserReviewPayload&) = default;
};

Json::Value toJson(const BrowserReviewTake&, const Json::DateCoding& = {});
void fromJson(const Json::Value&, BrowserReviewTake&, const Json::DateCoding&);
Json::Value toJson(const BrowserReviewPayload&, const Json::DateCoding& = {});
void fromJson(const Json::Value&, BrowserReviewPayload&, const Json::DateCoding&);

namespace ReviewPage {

// The page is the first half, the Base64 text of the data, then the second half. The data sits in a
// single-quoted script string; Base64 has neither a quote nor "<", so nothing in a title or a lyric can
// end the string or close the script element.
const QByteArray& firstHalf();
const QByteArray& secondHalf();

// The whole page for `payload`, UTF-8.
QByteArray html(const BrowserReviewPayload& payload);

// The embedded data read back from a page's text; nothing when the page does not hold any.
std::optional<BrowserReviewPayload> embeddedPayload(const QByteArray& page);

}  // namespace ReviewPage
}  // namespace zoduze
