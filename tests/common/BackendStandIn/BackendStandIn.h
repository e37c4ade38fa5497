#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Contracts/SyncExchange.h"
#include "Domain/Review/Credits.h"
#include "Domain/Review/ReviewRecords.h"
#include "Domain/Song/SongTake.h"
#include "Domain/Song/SongVersion.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <functional>
#include <limits>
#include <optional>

class QThread;

namespace zoduze::testing {

class StandInServer;

// The dates of the cloud wire: records written in UTC with milliseconds and no zone, and read with or
// without a fraction and with or without a zone.
inline constexpr Json::DateCoding cloudWireDates{Json::DateForm::Iso8601FractionalZoneless, false, true};

// One HTTP request as it reached the stand-in.
struct StandInRequest {
    QByteArray method;
    QString path;       // percent-decoded, without the query
    QByteArray target;  // the request line's target as sent, still percent-encoded
    QUrlQuery query;
    QList<std::pair<QByteArray, QByteArray>> headers;  // in the order sent
    QByteArray body;

    // The first header of that name, in any letter case; empty when there is none.
    QByteArray header(QByteArrayView name) const;
};

// An account of the service's fixture.
struct StandInAccount {
    QUuid id;
    QString email;
    QString password;
    QString displayName;
    bool confirmed = true;
};

// An object in file storage.
struct StandInObject {
    QByteArray bytes;
    QByteArray contentType;
    QByteArray cacheControl;
};

// A member of a song as the service keeps it.
struct StandInMember {
    QUuid userID;
    SongRole role = SongRole::viewer;
    QDateTime joinedAt;
};

// A copy of what the service holds, for tests to look at.
struct StandInState {
    QMap<QUuid, RemoteSongEnvelope> songs;
    QMap<QUuid, QList<StandInMember>> members;  // by song
    QMap<QUuid, SongTake> takes;
    QMap<QUuid, SongVersion> versions;
    QMap<QUuid, Contributor> contributors;
    QMap<QUuid, SplitProposal> proposals;
    QMap<QUuid, ReviewLink> reviewLinks;
    QMap<QUuid, ReviewFeedback> feedback;
    QMap<QString, StandInObject> objects;  // by path in the bucket "studio_audio"
};

// What a procedure or storage call does instead of its normal answer.
struct StandInFault {
    enum class Kind {
        answer,         // answers `status` with `body` and does nothing
        dropAfterWork,  // does the work, then closes the connection without answering
    };
    Kind kind = Kind::answer;
    int status = 500;
    QByteArray body;
    int times = 1;  // how many calls it hits; then the call works again

    // An error of the service's database layer: {"code","message","details","hint"}.
    static StandInFault error(int status, const QString& code, const QString& message);
    static StandInFault answer(QByteArray body, int status = 200);
    static StandInFault dropAfterWork();
    StandInFault always() const
    {
        auto copy = *this;
        copy.times = std::numeric_limits<int>::max();
        return copy;
    }
};

// A local stand-in of the cloud service on 127.0.0.1, on a port of its own, for tests of the cloud
// client. It speaks the service's published HTTP and WebSocket interface as the client uses it and keeps
// its state in memory. It runs in a thread of its own, so a test may block on a reply; tests wait on its
// signals, never on time.
class BackendStandIn final : public QObject {
    Q_OBJECT
public:
    // Starts listening at once. `reviewBase` is where review links point.
    explicit BackendStandIn(QUrl reviewBase = QUrl(QStringLiteral("https://review.stand-in.test/review")),
                            QObject* parent = nullptr);
    ~BackendStandIn() override;

    // "http://127.0.0.1:<port>".
    QUrl url() const { return m_url; }
    // The publishable key every request must carry as "apikey".
    static QString publishableKey();

    // ---- Clock: every time the service records or checks is read from it ----
    QDateTime now() const;
    void setNow(const QDateTime& now);
    void advance(qint64 milliseconds);

    // ---- Accounts ----
    // A confirmed account that may sign in with the password at once.
    QUuid addAccount(const QString& email, const QString& password, const QString& displayName);
    // Off by default: a sign-up then answers the new user without a session, awaiting confirmation.
    void setSignUpStartsSession(bool startsSession);
    // The link of the confirmation e-mail of a sign-up: the sign-up's redirect with "?code=…", to be
    // exchanged with the sign-up's code verifier. Confirms the account. Nothing when no sign-up awaits.
    std::optional<QUrl> confirmSignUp(const QString& email);
    // The account that the Google sign-in page signs in; without one it sends the user back with an error.
    void setGoogleAccount(std::optional<QUuid> userID);
    // How long an access token lives; 3600 s unless set.
    void setAccessTokenLifetime(qint64 seconds);

    // ---- Data ----
    // Puts a song in place as if a writer had saved it at `now()`; `members` may read it besides its owner.
    void seedSong(const SongRecord& song, long long serverRevision, const QList<StandInMember>& members = {});
    // A reviewer's comment, as the review page would add it.
    void seedFeedback(const ReviewFeedback& feedback);
    StandInState state() const;
    // The largest number of songs one pull answers; 1000 unless set.
    void setPullPageSize(int size);

    // ---- Faults ----
    // `name` is a procedure's name, "storage.upload" or "storage.remove".
    void setFault(const QString& name, const StandInFault& fault);
    void clearFaults();

    // ---- Realtime switches ----
    void setRefuseJoins(bool refuse);
    void setAnswerHeartbeats(bool answer);
    // Closes every realtime socket now, without a closing handshake.
    void dropRealtimeSockets();
    // How many realtime sockets are open now.
    int openRealtimeSockets() const;

    // ---- Log ----
    QList<StandInRequest> requests() const;
    void clearRequests();
    // Every realtime frame received, as [join_ref, ref, topic, event, payload].
    QList<Json::Value> receivedFrames() const;

signals:
    // After the answer to a request was sent (or the connection dropped).
    void requestHandled(const QString& method, const QString& path);
    void frameReceived(const QString& topic, const QString& event);

private:
    // Runs `work` on the stand-in's thread and waits for it.
    void onServer(const std::function<void(StandInServer&)>& work) const;

    QThread* m_thread = nullptr;
    StandInServer* m_server = nullptr;
    QUrl m_url;
};

}  // namespace zoduze::testing
