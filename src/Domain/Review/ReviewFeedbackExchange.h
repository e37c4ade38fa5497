#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Review/ReviewRecords.h"
#include "Domain/Song/SongTake.h"
#include "Domain/Song/SongVersion.h"
#include "Foundation/KindedError.h"

#include <QByteArray>
#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUuid>

namespace zoduze {

inline const QString zoduzeReviewFeedbackFormat = QStringLiteral("com.zoduze.studio.review-feedback");
inline constexpr long long zoduzeReviewFeedbackFormatVersion = 1;

// The comments a reviewer downloads from a review pack's page and sends back.
struct ReviewFeedbackExchangeV1 {
    QString format;
    long long formatVersion = 0;
    QUuid songID;
    QUuid versionID;
    QDateTime exportedAt;
    QList<ReviewFeedback> feedback;

    friend bool operator==(const ReviewFeedbackExchangeV1&, const ReviewFeedbackExchangeV1&);
};

Json::Value toJson(const ReviewFeedbackExchangeV1&, const Json::DateCoding& = {});
void fromJson(const Json::Value&, ReviewFeedbackExchangeV1&, const Json::DateCoding&);

class ReviewFeedbackExchangeError : public KindedError<ReviewFeedbackExchangeError> {
public:
    enum class Kind {
        invalidFile,
        unsupportedFormat,
        wrongSong,
        versionUnavailable,
        tooManyComments,
        duplicateCommentIdentifiers,
        mismatchedComment,
        invalidComment,
        invalidAnchor,
    };

    explicit ReviewFeedbackExchangeError(Kind kind)
        : KindedError(kind)
    {
    }

    QString message() const override;

    friend bool operator==(const ReviewFeedbackExchangeError& a, const ReviewFeedbackExchangeError& b)
    {
        return a.kind() == b.kind();
    }

private:
};

size_t qHash(const ReviewFeedbackExchangeError& error, size_t seed = 0);

// Reads a feedback file and checks every comment against the project before anything is stored.
// Every failure is one ReviewFeedbackExchangeError; nothing is ever returned in part.
namespace ReviewFeedbackExchangeLogic {

inline constexpr qsizetype maximumComments = 500;
inline constexpr qsizetype maximumAuthorNameLength = 120;
inline constexpr qsizetype maximumBodyLength = 5000;
inline constexpr qsizetype maximumAnchorLabelLength = 180;
// How far ahead of this computer's clock a reviewer's clock may run.
inline constexpr qint64 allowedClockLeadSeconds = 86'400;
// The file comes from outside. Five hundred comments at their longest stay well below this; anything
// larger is refused before it is parsed, so a hostile file cannot make the reader build a huge tree.
inline constexpr qsizetype maximumFileBytes = 16 * 1024 * 1024;

// The bytes of the feedback file at `path`, its size taken from the file system before anything is read and
// the read bounded by `maximumFileBytes`, so a huge file or a device in its place is never taken in. A file
// over the limit is invalidFile, as its bytes would be; a missing, unreadable or non-regular file throws
// the FileError that says why. The writer picks the file, so a symbolic link they picked leads to its
// target, to which the same rules apply.
QByteArray readFile(const QString& path);

// Reads the JSON form only (to learn the song, for instance); throws invalidFile on any failure.
ReviewFeedbackExchangeV1 decode(const QByteArray& data);

// The file's comments exactly as read and in file order, once the file and every comment pass.
QList<ReviewFeedback> decodeAndValidate(const QByteArray& data, const QUuid& songID, const QList<SongVersion>& versions,
                                        const QList<SongTake>& takes);
// The same, with the clock already read.
QList<ReviewFeedback> decodeAndValidate(const QByteArray& data, const QUuid& songID, const QList<SongVersion>& versions,
                                        const QList<SongTake>& takes, const QDateTime& now);

// Throws at the first rule the comment breaks.
void validate(const ReviewFeedback& comment, const SongVersion& version, const QList<SongTake>& takes);

}  // namespace ReviewFeedbackExchangeLogic

}  // namespace zoduze
