#pragma once

// The stand-in's inside: everything here lives on the stand-in's own thread.

#include "common/BackendStandIn/BackendStandIn.h"

#include <QHash>
#include <QPointer>

#include <map>
#include <optional>
#include <variant>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace zoduze::testing {

struct StandInResponse {
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    bool drop = false;  // close the connection instead of answering

    static StandInResponse json(int status, const Json::Value& value);
    static StandInResponse empty(int status);
    // What an answering fault says instead of the service.
    static StandInResponse ofFault(const StandInFault& fault);
    // The database layer's error shape, {"code","message","details","hint"}, which the remote procedures'
    // own refusals share.
    static StandInResponse databaseError(int status, const QString& code, const QString& message);
};

Json::Value databaseErrorBody(const QString& code, const QString& message);

class StandInServer final : public QObject {
    Q_OBJECT
public:
    explicit StandInServer(QUrl reviewBase);

    // On the server's thread.
    quint16 listen();
    void shutdown(QThread* backTo);

    // State the facade reads and sets through `BackendStandIn::onServer`.
    QDateTime now;
    std::map<QString, StandInAccount> accountsByEmail;
    bool signUpStartsSession = false;
    std::optional<QUuid> googleAccount;
    qint64 accessTokenLifetime = 3600;
    StandInState data;
    int pullPageSize = 1000;
    QHash<QString, StandInFault> faults;
    bool refuseJoins = false;
    bool answerHeartbeats = true;
    QList<StandInRequest> log;
    QList<Json::Value> frames;

    struct PendingSignUp {
        QUuid userID;
        QUrl redirect;
        QString codeChallenge;
    };
    QHash<QString, PendingSignUp> pendingSignUps;  // by e-mail

    const StandInAccount* account(const QUuid& id) const;
    std::optional<QUrl> confirmSignUp(const QString& email);
    void seedSong(const SongRecord& song, long long serverRevision, const QList<StandInMember>& members);
    void seedFeedback(const ReviewFeedback& feedback);
    void dropRealtimeSockets();
    int openRealtimeSockets() const { return int(m_connections.size()); }

signals:
    void requestHandled(const QString& method, const QString& path);
    void frameReceived(const QString& topic, const QString& event);

private:
    // ---- HTTP ----
    void acceptConnection();
    void readRequests(QTcpSocket* socket);
    static std::optional<StandInRequest> parseHead(const QByteArray& head);
    // Hands a realtime socket to the WebSocket server, or refuses it over HTTP.
    void upgrade(QTcpSocket* socket, const StandInRequest& request, qsizetype headLength);
    void answer(QTcpSocket* socket, const StandInResponse& response);
    StandInResponse route(const StandInRequest& request);
    // A fault set for `name` that applies now, taking one of its uses.
    std::optional<StandInFault> takeFault(const QString& name);

    // ---- Authorisation ----
    struct Caller {
        std::optional<QUuid> userID;  // absent when the bearer is the publishable key
    };
    // Checks "apikey" and the bearer; an error response when either is wrong or the token has expired.
    std::variant<Caller, StandInResponse> authorise(const StandInRequest& request);

    // ---- Auth endpoints ----
    StandInResponse token(const StandInRequest& request);
    StandInResponse signUp(const StandInRequest& request);
    StandInResponse authorize(const StandInRequest& request);
    StandInResponse logout(const StandInRequest& request);
    StandInResponse user(const StandInRequest& request);
    Json::Value sessionFor(const QUuid& userID);
    Json::Value userJson(const StandInAccount& account) const;
    QString issueCode(const QUuid& userID, const QString& challenge);

    struct AccessToken {
        QUuid userID;
        QDateTime expiresAt;
    };
    QHash<QString, AccessToken> m_accessTokens;
    QHash<QString, QUuid> m_refreshTokens;  // the live ones
    struct AuthCode {
        QUuid userID;
        QString challenge;
    };
    QHash<QString, AuthCode> m_codes;

    // ---- Remote procedures ----
    StandInResponse procedure(const QString& name, const StandInRequest& request, const QUuid& caller);
    StandInResponse runProcedure(const QString& name, const Json::Value& parameters, const QUuid& caller);
    std::map<std::pair<QUuid, QUuid>, StandInResponse> m_idempotentAnswers;  // by caller and key
    long long m_changeSequence = 0;
    QHash<QUuid, long long> m_songChangeSequence;  // keeps the pull's order stable within a millisecond

    bool maySee(const QUuid& songID, const QUuid& userID) const;
    std::optional<SongRole> roleOf(const QUuid& songID, const QUuid& userID) const;

    // ---- Storage ----
    StandInResponse storage(const StandInRequest& request, const Caller& caller);
    StandInResponse storageWork(const StandInRequest& request, const QString& path);

    // ---- Realtime ----
    void acceptWebSocket();
    void readFrame(QWebSocket* socket, const QString& text);
    void send(QWebSocket* socket, const Json::Value& joinRef, const Json::Value& ref, const QString& topic,
              const QString& event, Json::Value payload);
    // Tells every channel whose filter matches, and whose writer may see the song, that a row changed.
    void publishChange(const QString& table, const QString& eventType, const Json::Object& row, const QUuid& songID);
    std::optional<QUuid> userOfToken(const Json::Value* token) const;

    struct Subscription {
        long long id = 0;
        QString event;
        QString schema;
        QString table;
        QString filterColumn;  // empty: every row
        QString filterValue;
    };
    struct Channel {
        Json::Value joinRef;
        QUuid userID;
        QList<Subscription> subscriptions;
    };
    // The reply to a join; the channel is added to `channels` when it is "ok".
    Json::Value join(QMap<QString, Channel>& channels, const QString& topic, const Json::Value& joinRef,
                     const Json::Value& payload);
    struct Connection {
        QPointer<QWebSocket> socket;
        QMap<QString, Channel> channels;  // by topic
    };
    QList<Connection> m_connections;
    long long m_subscriptionSequence = 0;

    QUrl m_reviewBase;
    QTcpServer* m_http = nullptr;
    QWebSocketServer* m_webSockets = nullptr;
};

}  // namespace zoduze::testing
