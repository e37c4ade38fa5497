#include "common/BackendStandIn/StandInServer.h"

#include <QCryptographicHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>

namespace zoduze::testing {

namespace {

// The two prefixes end in a slash, so cutting one off a path leaves the bare procedure name, or
// the bucket and object path.
const QString restPrefix = QStringLiteral("/rest/v1/rpc/");
const QString storagePrefix = QStringLiteral("/storage/v1/object/");
const QString realtimePath = QStringLiteral("/realtime/v1/websocket");

Json::Object object(std::initializer_list<std::pair<const char*, Json::Value>> members)
{
    Json::Object result;
    for (const auto& [key, value] : members) result.set(QString::fromLatin1(key), value);
    return result;
}

// The authentication endpoints' error shape.
StandInResponse authError(int status, const char* code, const QString& message)
{
    // The status is repeated in the body as a number, while storageError sends it as a string.
    return StandInResponse::json(
        status,
        object({{"code", Json::Value::integer(status)}, {"error_code", QString::fromLatin1(code)}, {"msg", message}}));
}

StandInResponse databaseError(int status, const char* code, const QString& message)
{
    return StandInResponse::databaseError(status, QString::fromLatin1(code), message);
}

StandInResponse storageError(int status, const char* error, const QString& message)
{
    return StandInResponse::json(
        status,
        object({{"statusCode", QString::number(status)}, {"error", QString::fromLatin1(error)}, {"message", message}}));
}

// A status without its own case gets a general phrase: 429 gives "Client Error", 503 gives "Server
// Error".
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    default: return status < 500 ? "Client Error" : "Server Error";
    }
}

QString randomToken(const char* prefix)
{
    // Id128 prints the UUID as 32 hex digits without braces or dashes, so "access-" yields a token
    // of 39 characters.
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128);
}

// Turns the parser's exception into an empty result, which the handlers answer with a 400.
std::optional<Json::Value> jsonBody(const QByteArray& body)
{
    try {
        return Json::parse(body);
    } catch (const Json::DecodingError&) {
        return std::nullopt;
    }
}

// Takes the result of find() directly: a missing member and one that is not a string both give a
// null string.
QString text(const Json::Value* value)
{
    return value && value->isString() ? value->asString() : QString();
}

// PKCE with the S256 method: the challenge is the unpadded base64url SHA-256 of the verifier.
bool verifierMatches(const QString& verifier, const QString& challenge)
{
    // The 32-byte digest becomes 43 characters without padding. An empty challenge therefore
    // matches no verifier, which is how a sign-up without S256 ends up with a code that cannot be
    // exchanged.
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        == challenge;
}

// Where the request at the start of `pending` ends, and its body; nothing until all of it has arrived.
struct Framing {
    // Counted from the start of the head, so it is exactly what readRequests has to take out of
    // the socket.
    qsizetype totalLength = 0;
    QByteArray body;
};

// Keeps no state between calls: an empty result means that more bytes are needed, and the next
// call starts again from the whole pending data. Chunked encoding takes precedence over a
// Content-Length.
std::optional<Framing> frame(const QByteArray& pending, const QList<std::pair<QByteArray, QByteArray>>& headers,
                             qsizetype headLength)
{
    QByteArray length;
    bool chunked = false;
    for (const auto& [name, value] : headers) {
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) length = value;
        if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0 && value.toLower().contains("chunked"))
            chunked = true;
    }
    if (!chunked) {
        // Without a length header the request ends with its head, as a plain GET does. With a head
        // of 120 bytes and a length of 30, the request is complete at 150 bytes.
        const qsizetype bodyLength = length.isEmpty() ? 0 : length.toLongLong();
        if (pending.size() < headLength + bodyLength) return std::nullopt;
        return Framing{headLength + bodyLength, pending.mid(headLength, bodyLength)};
    }
    QByteArray body;
    qsizetype at = headLength;
    // Each pass takes one chunk. For the lines "5", "hello", "0" and an empty one, each ended by
    // CRLF, the position moves from 0 to 3 past the first size, to 10 past the data and to 13 past
    // the zero; the last CRLF ends the body at 15.
    for (;;) {
        const qsizetype lineEnd = pending.indexOf("\r\n", at);
        if (lineEnd < 0) return std::nullopt;
        bool ok = false;
        // Chunk sizes are hexadecimal and may be followed by an extension after a semicolon, which
        // is cut off: "1a;x=y" means 26 bytes.
        const qsizetype size = pending.mid(at, lineEnd - at).split(';').front().trimmed().toLongLong(&ok, 16);
        // A size that cannot be read uses up everything pending and gives an empty body, since
        // waiting for more bytes would not make it readable.
        if (!ok) return Framing{pending.size(), {}};
        at = lineEnd + 2;
        if (size == 0) {
            const qsizetype end = pending.indexOf("\r\n", at);
            if (end < 0) return std::nullopt;
            return Framing{end + 2, body};
        }
        // The extra 2 is the CRLF behind the data. It must have arrived too, or the next size line
        // would be looked for in the wrong place.
        if (pending.size() < at + size + 2) return std::nullopt;
        body += pending.mid(at, size);
        at += size + 2;
    }
}

}  // namespace

StandInResponse StandInResponse::json(int status, const Json::Value& value)
{
    // The last member is drop; false means that the response is really written.
    return {status,
            Json::write(value, {.sortedKeys = false, .indented = false}),
            {{"Content-Type", "application/json"}},
            false};
}

// Has no Content-Type because there is no body. authorize adds its Location header to such a
// response.
StandInResponse StandInResponse::empty(int status)
{
    return {status, {}, {}, false};
}

StandInResponse StandInResponse::ofFault(const StandInFault& fault)
{
    // The fault's body is sent as it stands, without passing through the JSON writer.
    return {fault.status, fault.body, {{"Content-Type", "application/json"}}, false};
}

Json::Value databaseErrorBody(const QString& code, const QString& message)
{
    // details and hint are sent as explicit nulls, so the object has all four members whatever the
    // error.
    return object({{"code", code}, {"message", message}, {"details", nullptr}, {"hint", nullptr}});
}

StandInResponse StandInResponse::databaseError(int status, const QString& code, const QString& message)
{
    return json(status, databaseErrorBody(code, message));
}

// now is a stored moment that starts at the current time in UTC. Token expiry and the timestamps
// in answers follow whatever this member holds.
StandInServer::StandInServer(QUrl reviewBase)
    : now(QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), Qt::UTC))
    , m_reviewBase(std::move(reviewBase))
{
}

// The servers are created here and not in the constructor, because as children of this object they
// must be made in the thread it lives in by then.
quint16 StandInServer::listen()
{
    m_http = new QTcpServer(this);
    // This server does not listen on a port of its own; upgrade hands it sockets that m_http
    // accepted.
    m_webSockets = new QWebSocketServer(QStringLiteral("stand-in"), QWebSocketServer::NonSecureMode, this);
    connect(m_http, &QTcpServer::newConnection, this, &StandInServer::acceptConnection);
    connect(m_webSockets, &QWebSocketServer::newConnection, this, &StandInServer::acceptWebSocket);
    // Port 0 lets the system choose a free one, so several servers can run side by side. The
    // caller learns it from the return value.
    m_http->listen(QHostAddress::LocalHost, 0);
    return m_http->serverPort();
}

// Must run in the thread the object lives in, because moveToThread can only push an object away
// from the current thread. The sockets and servers go first, so none of them is moved along.
void StandInServer::shutdown(QThread* backTo)
{
    for (const Connection& connection : std::as_const(m_connections)) delete connection.socket.data();
    m_connections.clear();
    delete m_webSockets;
    m_webSockets = nullptr;
    delete m_http;  // with the sockets it accepted
    m_http = nullptr;
    moveToThread(backTo);
}

// ---- HTTP ----

void StandInServer::acceptConnection()
{
    while (QTcpSocket* socket = m_http->nextPendingConnection()) {
        // The receiver is this object here and the socket itself in the next connection, so
        // upgrade has to cut the two separately.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequests(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// Handles as many complete requests as have arrived, one per pass. Returning early means waiting
// for the next readyRead, with the unfinished bytes still in the socket.
void StandInServer::readRequests(QTcpSocket* socket)
{
    // Peeked rather than read, so that a WebSocket upgrade reaches the socket server untouched.
    while (socket->state() == QAbstractSocket::ConnectedState) {
        const QByteArray pending = socket->peek(socket->bytesAvailable());
        const qsizetype headEnd = pending.indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        auto request = parseHead(pending.left(headEnd));
        if (!request) {
            // A request line that cannot be split into three parts ends the connection without an
            // answer.
            socket->abort();
            return;
        }
        if (request->header("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
            // Comes before any read, as the WebSocket handshake needs the head that is still in
            // the socket. The 4 covers the blank line that ends the head.
            upgrade(socket, *request, headEnd + 4);
            return;
        }
        const auto framing = frame(pending, request->headers, headEnd + 4);
        if (!framing) return;
        // Takes out this request alone; the bytes of one that follows stay for the next pass.
        socket->read(framing->totalLength);
        request->body = framing->body;
        // Logged before routing, so requests that are refused or meet a fault are in the log as
        // well.
        log.append(*request);
        answer(socket, route(*request));
        emit requestHandled(QString::fromLatin1(request->method), request->path);
    }
}

std::optional<StandInRequest> StandInServer::parseHead(const QByteArray& head)
{
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.front().trimmed().split(' ');
    if (requestLine.size() != 3) return std::nullopt;
    StandInRequest request;
    request.method = requestLine[0];
    const QByteArray target = requestLine[1];
    request.target = target;
    const qsizetype question = target.indexOf('?');
    // "/auth/v1/token?grant_type=pkce" gives the path "/auth/v1/token" and the query
    // "grant_type=pkce". The path is percent-decoded, while target keeps the raw form.
    request.path = QUrl::fromPercentEncoding(target.left(question < 0 ? target.size() : question));
    if (question >= 0) request.query = QUrlQuery(QString::fromUtf8(target.mid(question + 1)));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Splits at the first colon only, so "Host: localhost:8080" keeps its port. A line without
        // a name before the colon is skipped.
        if (colon > 0) request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return request;
}

// Decides between handing the socket over and refusing it. A refusal is an ordinary HTTP answer,
// for which the head is first read away.
void StandInServer::upgrade(QTcpSocket* socket, const StandInRequest& request, qsizetype headLength)
{
    log.append(request);
    StandInResponse refusal;
    if (request.path != realtimePath) {
        refusal = StandInResponse::json(404, object({{"message", QStringLiteral("no route")}}));
    } else if (request.query.queryItemValue(QStringLiteral("apikey")) != BackendStandIn::publishableKey()) {
        refusal = StandInResponse::json(401, object({{"message", QStringLiteral("Invalid API key")}}));
    } else if (request.query.queryItemValue(QStringLiteral("vsn")) != u"2.0.0") {
        refusal = StandInResponse::json(400, object({{"message", QStringLiteral("unsupported vsn")}}));
    } else {
        // From here the socket belongs to the socket server and the WebSocket it makes.
        disconnect(socket, nullptr, this, nullptr);
        // The call above matches connections whose receiver is this object; this one has the
        // socket as receiver and would still delete it on disconnect.
        disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Without this the socket would remain a child of m_http and be deleted with it.
        socket->setParent(nullptr);
        m_webSockets->handleConnection(socket);
        emit requestHandled(QString::fromLatin1(request.method), request.path);
        return;
    }
    socket->read(headLength);
    answer(socket, refusal);
    // Closes only after the refusal has been written out, whereas abort would throw it away.
    socket->disconnectFromHost();
    emit requestHandled(QString::fromLatin1(request.method), request.path);
}

void StandInServer::answer(QTcpSocket* socket, const StandInResponse& response)
{
    // The client sees a broken connection and cannot tell whether its request was carried out.
    if (response.drop) {
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    // Sent for an empty body too, because the connection stays open and the client needs to know
    // where the answer ends.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    socket->write(head + "\r\n" + response.body);
}

StandInResponse StandInServer::route(const StandInRequest& request)
{
    const QString& path = request.path;
    // Checked before the key header, because a browser opens this address by navigation and sends
    // no such header.
    if (path == u"/auth/v1/authorize" && request.method == "GET") return authorize(request);
    if (path.startsWith(u"/auth/v1/")) {
        if (request.header("apikey") != BackendStandIn::publishableKey().toUtf8())
            return authError(401, "no_api_key", QStringLiteral("Invalid API key"));
        if (path == u"/auth/v1/token" && request.method == "POST") return token(request);
        if (path == u"/auth/v1/signup" && request.method == "POST") return signUp(request);
        if (path == u"/auth/v1/logout" && request.method == "POST") return logout(request);
        if (path == u"/auth/v1/user" && request.method == "GET") return user(request);
        return authError(404, "not_found", QStringLiteral("no route"));
    }
    // The paths below share this check. The auth endpoints above return earlier, so logout and
    // user call authorise themselves.
    const auto authorised = authorise(request);
    if (const auto* refusal = std::get_if<StandInResponse>(&authorised)) return *refusal;
    const Caller caller = std::get<Caller>(authorised);
    if (path.startsWith(restPrefix) && request.method == "POST") {
        const QString name = path.mid(restPrefix.size());
        // A caller who sent only the publishable key passes authorise but has no user, and
        // procedures need one.
        if (!caller.userID)
            return databaseError(401, "42501", QStringLiteral("permission denied for function %1").arg(name));
        return procedure(name, request, *caller.userID);
    }
    if (path.startsWith(storagePrefix)) return storage(request, caller);
    return databaseError(404, "PGRST125", QStringLiteral("Invalid path specified in request URL"));
}

// Hands out a fault and counts it down. With times at 2, the first call leaves 1 and the second
// reaches 0 and removes it; the largest int is never counted down, so that fault stays.
std::optional<StandInFault> StandInServer::takeFault(const QString& name)
{
    auto found = faults.find(name);
    if (found == faults.end()) return std::nullopt;
    // Copied first, as erasing the entry makes the iterator invalid.
    StandInFault fault = *found;
    if (found->times != std::numeric_limits<int>::max() && --found->times <= 0) faults.erase(found);
    return fault;
}

// ---- Authorisation ----

std::variant<StandInServer::Caller, StandInResponse> StandInServer::authorise(const StandInRequest& request)
{
    // Storage and the database report errors in different shapes, so the path decides which one a
    // refusal takes.
    const bool storageRequest = request.path.startsWith(storagePrefix);
    const auto refuse = [&](const QString& message) -> StandInResponse {
        if (storageRequest) return storageError(401, "Unauthorized", message);
        return databaseError(401, "PGRST301", message);
    };
    if (request.header("apikey") != BackendStandIn::publishableKey().toUtf8())
        return refuse(QStringLiteral("Invalid API key"));
    const QByteArray authorization = request.header("authorization");
    if (!authorization.startsWith("Bearer ")) return refuse(QStringLiteral("No bearer token"));
    const QString bearer = QString::fromUtf8(authorization.mid(7));
    // The key used as bearer token stands for a caller who is not signed in: accepted, but with an
    // empty userID.
    if (bearer == BackendStandIn::publishableKey()) return Caller{};
    const auto found = m_accessTokens.constFind(bearer);
    if (found == m_accessTokens.cend()) return refuse(QStringLiteral("Invalid JWT"));
    if (now >= found->expiresAt) return refuse(QStringLiteral("JWT expired"));
    return Caller{found->userID};
}

// ---- Auth endpoints ----

const StandInAccount* StandInServer::account(const QUuid& id) const
{
    // The map is keyed by email, so an id is found by going through it. The pointer leads into the
    // map and is null for an unknown id.
    for (const auto& [email, account] : accountsByEmail)
        if (account.id == id) return &account;
    return nullptr;
}

Json::Value StandInServer::userJson(const StandInAccount& account) const
{
    const QString time = Json::formatIso8601(now, true);
    Json::Object user = object({{"id", account.id.toString(QUuid::WithoutBraces)},
                                {"aud", QStringLiteral("authenticated")},
                                {"role", QStringLiteral("authenticated")},
                                {"email", account.email},
                                {"app_metadata", object({{"provider", QStringLiteral("email")}})},
                                {"user_metadata", Json::Object()},
                                {"created_at", time},
                                {"updated_at", time}});
    // The member is left out, not set to null, until the account is confirmed.
    if (account.confirmed) user.set(QStringLiteral("email_confirmed_at"), time);
    return user;
}

// userID must belong to a stored account, because the result of account() is dereferenced. Earlier
// sessions of the same user stay valid beside the new one.
Json::Value StandInServer::sessionFor(const QUuid& userID)
{
    const QString access = randomToken("access-");
    const QString refresh = randomToken("refresh-");
    const QDateTime expiresAt = now.addSecs(accessTokenLifetime);
    m_accessTokens.insert(access, {userID, expiresAt});
    m_refreshTokens.insert(refresh, userID);
    return object({{"access_token", access},
                   {"token_type", QStringLiteral("bearer")},
                   {"expires_in", Json::Value::integer(accessTokenLifetime)},
                   {"expires_at", Json::Value::integer(expiresAt.toSecsSinceEpoch())},
                   {"refresh_token", refresh},
                   {"user", userJson(*account(userID))}});
}

// Ties the code to a user and a challenge; the pkce grant in token looks both up and hands over a
// session.
QString StandInServer::issueCode(const QUuid& userID, const QString& challenge)
{
    const QString code = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_codes.insert(code, {userID, challenge});
    return code;
}

// Exchanges a password, a code or a refresh token for a session. Each grant checks its own proof
// and then ends in sessionFor.
StandInResponse StandInServer::token(const StandInRequest& request)
{
    const auto parsed = jsonBody(request.body);
    if (!parsed) return authError(400, "bad_json", QStringLiteral("Could not parse request body as JSON"));
    const Json::Value& body = *parsed;
    const QString grant = request.query.queryItemValue(QStringLiteral("grant_type"));
    if (grant == u"password") {
        const auto found = accountsByEmail.find(text(body.find(u"email")));
        // An unknown email and a wrong password get the same answer. Whether the account is
        // confirmed is revealed only after the password matched.
        if (found == accountsByEmail.end() || found->second.password != text(body.find(u"password")))
            return authError(400, "invalid_credentials", QStringLiteral("Invalid login credentials"));
        if (!found->second.confirmed)
            return authError(400, "email_not_confirmed", QStringLiteral("Email not confirmed"));
        return StandInResponse::json(200, sessionFor(found->second.id));
    }
    if (grant == u"pkce") {
        const auto found = m_codes.constFind(text(body.find(u"auth_code")));
        if (found == m_codes.cend())
            return authError(404, "flow_state_not_found",
                             QStringLiteral("invalid flow state, no valid flow state found"));
        if (!verifierMatches(text(body.find(u"code_verifier")), found->challenge))
            return authError(400, "bad_code_verifier",
                             QStringLiteral("code challenge does not match previously saved code verifier"));
        // Copied before the erase invalidates the iterator. The code is spent only here, so an
        // attempt with a wrong verifier leaves it usable.
        const QUuid userID = found->userID;
        m_codes.erase(found);
        return StandInResponse::json(200, sessionFor(userID));
    }
    if (grant == u"refresh_token") {
        // Refresh tokens rotate: the one just used is spent.
        const auto found = m_refreshTokens.constFind(text(body.find(u"refresh_token")));
        if (found == m_refreshTokens.cend())
            return authError(400, "refresh_token_not_found",
                             QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
        const QUuid userID = *found;
        m_refreshTokens.erase(found);
        return StandInResponse::json(200, sessionFor(userID));
    }
    return authError(400, "validation_failed", QStringLiteral("unsupported grant_type"));
}

StandInResponse StandInServer::signUp(const StandInRequest& request)
{
    const auto parsed = jsonBody(request.body);
    if (!parsed) return authError(400, "bad_json", QStringLiteral("Could not parse request body as JSON"));
    const Json::Value& body = *parsed;
    const QString email = text(body.find(u"email"));
    const QString password = text(body.find(u"password"));
    if (!email.contains(u'@'))
        return authError(400, "validation_failed", QStringLiteral("Unable to validate email address"));
    if (password.size() < 6)
        return authError(422, "weak_password", QStringLiteral("Password should be at least 6 characters."));
    if (accountsByEmail.count(email))
        return authError(422, "user_already_exists", QStringLiteral("User already registered"));
    // The fourth value is the part of the email before the @, so "song@host" gives "song". The
    // account counts as confirmed at once if sign-up starts a session.
    StandInAccount account{QUuid::createUuid(), email, password, email.section(u'@', 0, 0), signUpStartsSession};
    // Must come before sessionFor, which looks the account up by its id.
    accountsByEmail[email] = account;
    if (signUpStartsSession) return StandInResponse::json(200, sessionFor(account.id));
    const QString method = text(body.find(u"code_challenge_method"));
    // Kept until confirmSignUp is called for this email; the redirect and the challenge are needed
    // then to build the link.
    pendingSignUps.insert(
        email,
        {account.id, QUrl(request.query.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded)),
         method.compare(u"s256", Qt::CaseInsensitive) == 0 ? text(body.find(u"code_challenge")) : QString()});
    return StandInResponse::json(200, userJson(account));
}

// Plays the part of opening the confirmation mail: it confirms the account and returns the
// redirect with a code to exchange. A second call for the same sign-up finds nothing.
std::optional<QUrl> StandInServer::confirmSignUp(const QString& email)
{
    const auto pending = pendingSignUps.constFind(email);
    if (pending == pendingSignUps.cend()) return std::nullopt;
    accountsByEmail[email].confirmed = true;
    QUrl link = pending->redirect;
    // Starting from the link's own query keeps the parameters that the client put in its redirect.
    QUrlQuery query(link);
    query.addQueryItem(QStringLiteral("code"), issueCode(pending->userID, pending->codeChallenge));
    link.setQuery(query);
    pendingSignUps.erase(pending);
    return link;
}

StandInResponse StandInServer::authorize(const StandInRequest& request)
{
    const QUrl redirect(request.query.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded));
    if (request.query.queryItemValue(QStringLiteral("provider")) != u"google" || !redirect.isValid()
        || redirect.isEmpty())
        return authError(400, "validation_failed", QStringLiteral("Unsupported provider or missing redirect"));
    if (request.query.queryItemValue(QStringLiteral("code_challenge_method")).compare(u"s256", Qt::CaseInsensitive)
        != 0)
        return authError(400, "validation_failed", QStringLiteral("code challenge method must be s256"));
    QUrl back = redirect;
    QUrlQuery query(back);
    // With no account chosen, or one that is not stored, the redirect carries the error of a
    // cancelled sign-in instead of a code.
    const StandInAccount* signedIn = googleAccount ? account(*googleAccount) : nullptr;
    if (signedIn) {
        query.addQueryItem(QStringLiteral("code"),
                           issueCode(signedIn->id, request.query.queryItemValue(QStringLiteral("code_challenge"))));
    } else {
        query.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
        query.addQueryItem(QStringLiteral("error_description"), QStringLiteral("The sign-in was cancelled"));
    }
    back.setQuery(query);
    auto response = StandInResponse::empty(302);
    response.headers.append({"Location", back.toEncoded()});
    return response;
}

StandInResponse StandInServer::logout(const StandInRequest& request)
{
    const auto authorised = authorise(request);
    const auto* caller = std::get_if<Caller>(&authorised);
    if (!caller || !caller->userID) return authError(401, "bad_jwt", QStringLiteral("invalid JWT"));
    // The cut at 7 is sound because authorise accepted the request, and so the header starts with
    // "Bearer ".
    const QString bearer = QString::fromUtf8(request.header("authorization").mid(7));
    const bool global = request.query.queryItemValue(QStringLiteral("scope")) == u"global";
    // A global sign-out ends every session of the account; otherwise only the one presented.
    for (auto it = m_accessTokens.begin(); it != m_accessTokens.end();)
        it = (it.key() == bearer || (global && it->userID == *caller->userID)) ? m_accessTokens.erase(it) : ++it;
    if (global) {
        for (auto it = m_refreshTokens.begin(); it != m_refreshTokens.end();)
            it = *it == *caller->userID ? m_refreshTokens.erase(it) : ++it;
    }
    return StandInResponse::empty(204);
}

StandInResponse StandInServer::user(const StandInRequest& request)
{
    const auto authorised = authorise(request);
    const auto* caller = std::get_if<Caller>(&authorised);
    if (!caller || !caller->userID) return authError(401, "bad_jwt", QStringLiteral("invalid JWT"));
    return StandInResponse::json(200, userJson(*account(*caller->userID)));
}

// ---- Storage ----

StandInResponse StandInServer::storage(const StandInRequest& request, const Caller& caller)
{
    if (!caller.userID)
        return storageError(403, "Unauthorized", QStringLiteral("new row violates row-level security policy"));
    // "studio_audio/a/b.ogg" gives the bucket "studio_audio" and the path "a/b.ogg". With the
    // bucket alone the path is empty, which is the form a removal takes.
    const QString rest = request.path.mid(storagePrefix.size());
    const QString bucket = rest.section(u'/', 0, 0);
    const QString path = rest.section(u'/', 1);
    if (bucket != u"studio_audio") return storageError(404, "Bucket not found", QStringLiteral("Bucket not found"));

    const auto fault = takeFault(request.method == "DELETE" ? QStringLiteral("storage.remove")
                                                            : QStringLiteral("storage.upload"));
    // A fault of this kind replaces the work, so the stored objects do not change.
    if (fault && fault->kind == StandInFault::Kind::answer) return StandInResponse::ofFault(*fault);
    auto response = storageWork(request, path);
    // With another kind of fault the work has been done and only its answer is lost, so a client
    // that tries again meets the object it already stored.
    if (fault) response.drop = true;
    return response;
}

StandInResponse StandInServer::storageWork(const StandInRequest& request, const QString& path)
{
    if (request.method == "POST" && !path.isEmpty()) {
        const bool upsert = request.header("x-upsert") == "true";
        // Only the exact header value "true" allows an existing object to be replaced.
        if (data.objects.contains(path) && !upsert)
            return storageError(409, "Duplicate", QStringLiteral("The resource already exists"));
        data.objects.insert(path, {request.body, request.header("content-type"), request.header("cache-control")});
        return StandInResponse::json(200,
                                     object({{"Key", QStringLiteral("studio_audio/") + path},
                                             {"Id", QUuid::createUuid().toString(QUuid::WithoutBraces)}}));
    }
    if (request.method == "DELETE" && path.isEmpty()) {
        const auto body = jsonBody(request.body);
        const Json::Value* prefixes = body ? body->find(u"prefixes") : nullptr;
        if (!prefixes || !prefixes->isArray())
            return storageError(400, "Invalid Input", QStringLiteral("prefixes required"));
        Json::Array removed;
        for (const Json::Value& name : prefixes->asArray()) {
            // Names that are not stored are passed over without an error, so a name listed twice
            // appears once in the answer.
            if (!name.isString() || !data.objects.remove(name.asString())) continue;
            removed.push_back(object({{"name", name.asString()}, {"bucket_id", QStringLiteral("studio_audio")}}));
        }
        return StandInResponse::json(200, removed);
    }
    return storageError(400, "Invalid Request", QStringLiteral("unsupported storage request"));
}

}  // namespace zoduze::testing
