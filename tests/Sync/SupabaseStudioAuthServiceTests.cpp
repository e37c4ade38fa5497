#include "Sync/SupabaseStudioAuthService.h"

#include "Sync/InMemoryKeychain.h"
#include "common/BackendStandIn/SignedInStandIn.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// The account service and its backend client against the stand-in on 127.0.0.1.
namespace zoduze::testing {
namespace {

// The keychain service name under which the tests count stored items; it has to match the one the
// account service writes to.
const QString vaultService = QStringLiteral("com.zoduze.studio.cloud");
const QString authPassword = QStringLiteral(" secret12");  // the leading blank is part of it

// The failure of a future that had to fail: its typed error's kind and message.
template <typename T>
std::optional<std::pair<BackendError::Kind, QString>> backendFailure(QFuture<T> future)
{
    try {
        // Waiting on a failed future throws its error again, which is how the typed error gets
        // here. Another type of exception passes through and fails the test.
        settled(std::move(future)).waitForFinished();
    } catch (const BackendError& error) {
        return std::pair(error.kind(), error.message());
    }
    // The future succeeded. A comparison with an expected failure then reports the mismatch.
    return std::nullopt;
}

// Reads one text field from a request's JSON body; a missing field and one of another type both
// give an empty string.
QString field(const StandInRequest& request, QStringView key)
{
    const Json::Value body = Json::parse(request.body);
    const Json::Value* value = body.find(key);
    return value && value->isString() ? value->asString() : QString();
}

// One object of this class is one machine: its backend and keychain outlive the services a test
// makes and drops.
class AccountServiceTest : public ::testing::Test {
protected:
    std::unique_ptr<SupabaseStudioAuthService> makeService()
    {
        // The page may be opened after the test has ended; the shared opener is empty by then.
        return std::make_unique<SupabaseStudioAuthService>(
            configuration,
            BackendEnvironment{keychain, [opener = opener](const QUrl& page) { return *opener && (*opener)(page); }});
    }

    // Empties the function that the services' openers share. They keep a copy of the shared
    // pointer, so a late call finds an empty function and returns false instead of reaching into
    // the finished test.
    ~AccountServiceTest() override { *opener = nullptr; }

    QList<StandInRequest> requestsTo(const QString& path) const
    {
        QList<StandInRequest> found;
        for (const StandInRequest& request : backend->requests())
            if (request.path == path) found.append(request);
        return found;
    }

    // Sign-in and code exchange use the same path as refreshing, so the requests are told apart by
    // their grant type.
    int refreshes() const
    {
        int count = 0;
        for (const StandInRequest& request : requestsTo(QStringLiteral("/auth/v1/token")))
            count += request.query.queryItemValue(QStringLiteral("grant_type")) == u"refresh_token";
        return count;
    }

    // Held by pointer so that a test can destroy it and be offline.
    std::unique_ptr<BackendStandIn> backend = std::make_unique<BackendStandIn>();
    const std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    // Initialised after the backend, whose address it takes.
    const StudioCloudConfiguration configuration{
        backend->url(), BackendStandIn::publishableKey(), StudioCloudConfiguration::signInRedirectURL(), {}};
    // Claims to have opened the page but does nothing, so a web sign-in stays pending unless a
    // test sets an opener of its own.
    const std::shared_ptr<std::function<bool(const QUrl&)>> opener = std::make_shared<std::function<bool(const QUrl&)>>(
        [](const QUrl&) { return true; });
    const QString email = QStringLiteral("writer@example.com");
    // The initialiser registers the account, so it exists before any test body runs.
    const QUuid writer = backend->addAccount(email, authPassword, QStringLiteral("Writer"));
};

TEST_F(AccountServiceTest, SignInSendsTheNormalisedEmailAndTheExactPasswordThenFetchesTheAccount)
{
    const auto service = makeService();
    // The blank, the capitals and the line break must be gone from the e-mail that is sent, while
    // the leading blank of the password must stay.
    const StudioSession session = await(service->signIn(QStringLiteral(" Writer@Example.COM\n"), authPassword));
    EXPECT_EQ(session, (StudioSession{writer, email, QStringLiteral("Writer"), false}));
    const auto signIns = requestsTo(QStringLiteral("/auth/v1/token"));
    ASSERT_EQ(signIns.size(), 1);
    EXPECT_EQ(field(signIns.front(), u"email"), email);
    // Compared as a plain truth value, so a failure prints the message and not the password.
    EXPECT_TRUE(field(signIns.front(), u"password") == authPassword) << "the password was changed on the way";
    EXPECT_EQ(keychain->itemCount(vaultService), 1);

    // The account answer decides the session: its e-mail as written there, extra keys ignored; a missing or
    // unusable key fails the sign-in, whose backend session stays stored.
    struct Row {
        // An account answer, with %1 standing for the writer's id, and the e-mail the session must
        // then carry; no e-mail means the sign-in has to fail.
        const char* answer;
        std::optional<const char*> email;
    };
    const QString id = writer.toString(QUuid::WithoutBraces);
    const Row rows[] = {
        {R"({"user_id":"%1","email":"Writer@Example.com","display_name":"W","plan":"pro"})", "Writer@Example.com"},
        {R"({"user_id":"%1","email":"writer@example.com"})", std::nullopt},
        {R"({"user_id":"%1","email":"writer@example.com","display_name":null})", std::nullopt},
        {R"({"user_id":"not-a-uuid","email":"writer@example.com","display_name":"W"})", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        // Replaces the answer of the account procedure, so the credentials are still accepted and
        // just the step after them changes.
        backend->setFault(QStringLiteral("current_studio_account"),
                          StandInFault::answer(QString::fromLatin1(row.answer).replace(u"%1"_qs, id).toUtf8()));
        auto signedIn = settled(service->signIn(email, authPassword));
        if (row.email) {
            EXPECT_EQ(signedIn.result().email, QString::fromLatin1(*row.email));
            EXPECT_FALSE(signedIn.result().isLocalDevelopment);
        } else {
            EXPECT_THROW(signedIn.waitForFinished(), Json::DecodingError);
            EXPECT_EQ(keychain->itemCount(vaultService), 1);
        }
    }

    backend->clearRequests();
    // The same password without its leading blank is refused, which shows that the blank was
    // really sent and checked before.
    EXPECT_EQ(backendFailure(service->signIn(email, QStringLiteral("secret12"))),
              std::pair(BackendError::Kind::refused, QStringLiteral("Invalid login credentials")));
}

TEST_F(AccountServiceTest, RestoresTheStoredSessionAcrossARestartAndAfterAFailedFetch)
{
    auto service = makeService();
    EXPECT_FALSE(await(service->restoredSession()).has_value());
    // With nothing stored there is nothing to ask the backend about.
    EXPECT_TRUE(backend->requests().isEmpty());

    const StudioSession session = await(service->signIn(email, authPassword));
    service.reset();  // the process ends; the keychain stays

    service = makeService();
    backend->setFault(QStringLiteral("current_studio_account"),
                      StandInFault::error(503, QStringLiteral("XX000"), QStringLiteral("down")));
    // A failed account fetch gives no session but must not erase the stored one: the next call,
    // answered normally, brings back the same session.
    EXPECT_FALSE(await(service->restoredSession()).has_value());
    EXPECT_EQ(await(service->restoredSession()), session);
}

TEST_F(AccountServiceTest, SignUpFetchesNoAccountAndItsLinkStillWorksAfterARestart)
{
    // The backend may start a session at once or wait for a confirmation by mail. Each round uses
    // its own address, since the backend lives through both.
    for (const bool startsSession : {true, false}) {
        SCOPED_TRACE(startsSession ? "signed in at once" : "awaiting confirmation");
        backend->setSignUpStartsSession(startsSession);
        const QString newcomer = startsSession ? QStringLiteral("at-once@example.com")
                                               : QStringLiteral("new@example.com");
        auto service = makeService();
        await(service->signUp(QStringLiteral("  ") + newcomer.toUpper(), authPassword));
        EXPECT_TRUE(requestsTo(QStringLiteral("/rest/v1/rpc/current_studio_account")).isEmpty());
        // The list grows over both rounds, so the newest request is the one to look at.
        const auto signUps = requestsTo(QStringLiteral("/auth/v1/signup"));
        ASSERT_FALSE(signUps.isEmpty());
        EXPECT_EQ(field(signUps.back(), u"email"), newcomer);
        // The redirect address travels percent-encoded inside the query and is decoded before it
        // is compared.
        EXPECT_EQ(QUrl(signUps.back().query.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded)),
                  configuration.redirectURL);
    }

    const auto link = backend->confirmSignUp(QStringLiteral("new@example.com"));
    ASSERT_TRUE(link.has_value());
    // The service that signed up is gone by now, so what the link needs must have been kept
    // outside it, and the keychain is what they share.
    const auto service = makeService();  // a later process
    const StudioSession session = await(service->consumeCallback(*link));
    EXPECT_EQ(session.email, u"new@example.com");
    // The code was spent, and the proof with it.
    EXPECT_EQ(backendFailure(service->consumeCallback(*link))->first, BackendError::Kind::invalidCallback);
}

TEST_F(AccountServiceTest, GoogleSignInCompletesWhenItsCallbackArrives)
{
    backend->setGoogleAccount(writer);
    const auto service = makeService();
    QNetworkAccessManager browser;
    // Filled in by the opener's handler once the redirect has arrived; it is read after the
    // sign-in has completed.
    QFuture<StudioSession> callback;
    *opener = [&](const QUrl& page) {
        // The browser: the authorize page answers with a redirect to the application, which hands it on.
        QNetworkRequest request(page);
        // The redirect leads to the application's own scheme, which the network manager cannot
        // follow, so the test reads the address itself.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = browser.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
            // This is what completes the waiting signInWithGoogle: the callback's code is
            // exchanged and both futures finish with the same session.
            callback = service->consumeCallback(QUrl::fromEncoded(reply->rawHeader("Location")));
            // Deleted later because the reply is still emitting its signal here.
            reply->deleteLater();
        });
        return true;
    };
    const StudioSession session = await(service->signInWithGoogle());
    EXPECT_EQ(session.userID, writer);
    EXPECT_EQ(await(callback), session);

    const auto authorize = requestsTo(QStringLiteral("/auth/v1/authorize"));
    const auto exchanges = requestsTo(QStringLiteral("/auth/v1/token"));
    ASSERT_EQ(authorize.size(), 1);
    // The callback and the waiting sign-in share one exchange; a second one would show up as
    // another request.
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_EQ(authorize.front().query.queryItemValue(QStringLiteral("provider")), u"google");
    // The challenge goes out with the first request and the verifier with the exchange. Hashing
    // the verifier must give the challenge: 32 bytes in base64url without padding are 43
    // characters.
    const QString challenge = authorize.front().query.queryItemValue(QStringLiteral("code_challenge"));
    const QByteArray digest = QCryptographicHash::hash(field(exchanges.front(), u"code_verifier").toUtf8(),
                                                       QCryptographicHash::Sha256);
    EXPECT_TRUE(
        challenge.size() == 43
        && challenge
            == QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)))
        << "the challenge is not the SHA-256 of the verifier";
}

TEST_F(AccountServiceTest, RefusesCallbacksThatAreNotACodeOfAPendingFlow)
{
    const auto service = makeService();
    const auto refusal = [&](const char* url) {
        return backendFailure(service->consumeCallback(QUrl(QString::fromLatin1(url))));
    };
    // No sign-in is pending, so even a well-formed link with a code is refused.
    EXPECT_EQ(refusal("zoduze-studio://auth/callback?code=1234")->first, BackendError::Kind::invalidCallback);

    // A pending web sign-in; a newer one replaces it, and the older fails.
    const QFuture<StudioSession> replaced = service->signInWithGoogle();
    const QFuture<StudioSession> pending = service->signInWithGoogle();
    // One web sign-in can be pending at a time. The older future must end, or its caller would
    // wait for good.
    EXPECT_EQ(backendFailure(replaced)->first, BackendError::Kind::signInReplaced);
    // A link that carries tokens is refused for them, also beside a code that would otherwise be exchanged.
    const auto carriesTokens = std::pair(
        BackendError::Kind::invalidCallback,
        QStringLiteral("This sign-in link carries tokens and cannot be used. Sign in from Zazadu Vodoro."));
    // The tokens appear in the fragment, in the query and beside a code, since each place has to
    // be looked at on its own.
    for (const char* url : {"zoduze-studio://auth/callback#access_token=abc&refresh_token=def&token_type=bearer",
                            "zoduze-studio://auth/callback?access_token=abc",
                            "zoduze-studio://auth/callback?code=1234#access_token=abc&refresh_token=def",
                            "zoduze-studio://auth/callback?code=1234&refresh_token=def"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(refusal(url), carriesTokens);
    }
    // Carries neither a code nor an error, so there is nothing to act on.
    EXPECT_EQ(refusal("zoduze-studio://auth/callback?state=1")->first, BackendError::Kind::invalidCallback);
    // The path and the code fit, but the scheme and host are not the application's.
    EXPECT_EQ(refusal("https://elsewhere.example/auth/callback?code=1234")->first, BackendError::Kind::invalidCallback);
    // None of the refused links led to an exchange, although a sign-in was pending the whole time.
    EXPECT_TRUE(requestsTo(QStringLiteral("/auth/v1/token")).isEmpty());

    // The service's own refusal ends the pending flow with its description.
    const auto cancelled = std::pair(BackendError::Kind::refused, QStringLiteral("The sign-in was cancelled"));
    EXPECT_EQ(
        refusal("zoduze-studio://auth/callback?error=access_denied&error_description=The%20sign-in%20was%20cancelled"),
        cancelled);
    // The pending sign-in outlived the refused links above and ends here, with the same error the
    // callback's caller got.
    EXPECT_EQ(backendFailure(pending), cancelled);

    // A service that goes away ends the web sign-in it started, while the other service's client lives on.
    auto leaving = makeService();
    const QFuture<StudioSession> abandoned = leaving->signInWithGoogle();
    // Destroying the service must finish the future it handed out, which would otherwise stay open
    // without an owner.
    leaving.reset();
    EXPECT_EQ(backendFailure(abandoned)->first, BackendError::Kind::signInReplaced);
}

TEST_F(AccountServiceTest, RefreshesOnceWhenTheServiceRefusesAnExpiredToken)
{
    const auto service = makeService();
    await(service->signIn(email, authPassword));
    const auto other = makeService();  // another service of the same configuration shares the session

    backend->advance(3601 * 1000);
    backend->clearRequests();
    EXPECT_EQ(await(service->client().rpc(QStringLiteral("current_studio_account"))).find(u"email")->asString(), email);
    EXPECT_EQ(refreshes(), 1);

    // Both clients call at once with a token the service no longer takes: one refresh, and both succeed.
    backend->advance(3601 * 1000);
    backend->clearRequests();
    // Started without waiting in between, so both clients hold the same expired token when they
    // are refused.
    auto first = service->client().rpc(QStringLiteral("current_studio_account"));
    auto second = other->client().rpc(QStringLiteral("current_studio_account"));
    EXPECT_NO_THROW(settled(first).waitForFinished());
    EXPECT_NO_THROW(settled(second).waitForFinished());
    // Two refreshes would mean that each client renewed the shared session for itself.
    EXPECT_EQ(refreshes(), 1);

    // The one stored session is the live one: a later process restores it.
    backend->advance(3601 * 1000);
    // The new service has just the keychain to go on, and the access token has expired again.
    // Restoring therefore works only if the last refresh was written back.
    const auto restarted = makeService();
    EXPECT_TRUE(await(restarted->restoredSession()).has_value());
}

TEST_F(AccountServiceTest, RefreshesTheSessionByItselfAMinuteBeforeItRunsOut)
{
    // Six seconds of the token's life are left once the minute before its end is taken off.
    backend->setAccessTokenLifetime(66);
    const auto service = makeService();
    await(service->signIn(email, authPassword));
    // Drops the sign-in's own requests, so that the total can be compared with the number of
    // refreshes below.
    backend->clearRequests();
    const QDateTime signedIn = QDateTime::currentDateTimeUtc();

    // The refresh is due after about 6 s; 30 s leaves room for a slow machine. The wait keeps the
    // event loop running, which the client's timer may need.
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes() >= 1; }, 30'000)) << "no refresh came without a call";
    // One second less than the expected six, because the starting time is taken after the sign-in
    // has ended.
    EXPECT_GE(signedIn.msecsTo(QDateTime::currentDateTimeUtc()), 5'000) << "refreshed long before the minute";
    EXPECT_EQ(backend->requests().size(), refreshes()) << "nothing but the refresh was asked for";
}

TEST_F(AccountServiceTest, ProceduresAndStorageGoAsTheSignedInWriter)
{
    const auto service = makeService();
    await(service->signIn(email, authPassword));
    BackendClient& client = service->client();

    // The backend's own message must reach the caller in the typed error, not a general text for
    // status 503.
    backend->setFault(QStringLiteral("current_studio_account"),
                      StandInFault::error(503, QStringLiteral("XX000"), QStringLiteral("The database is down")));
    EXPECT_EQ(backendFailure(client.rpc(QStringLiteral("current_studio_account"))),
              std::pair(BackendError::Kind::refused, QStringLiteral("The database is down")));

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Take 3.m4a"));
    QFile audio(file);
    ASSERT_TRUE(audio.open(QIODevice::WriteOnly));
    const QByteArray bytes(300'000, 'a');
    audio.write(bytes);
    audio.close();
    // The object's path contains a blank, so it has to be encoded on the way and come out the same
    // in the store.
    const QString path = QStringLiteral("S/T-Take 3.m4a");
    await(client.upload(QStringLiteral("studio_audio"), path, file,
                        {QStringLiteral("3600"), QStringLiteral("audio/mp4"), true}));
    const StandInObject stored = backend->state().objects.value(path);
    // Compared as a truth value, so a failure does not print 300,000 bytes.
    EXPECT_TRUE(stored.bytes == bytes);
    EXPECT_EQ(stored.contentType, "audio/mp4");
    // The upload was given the bare number of seconds; the stored header has to carry it as
    // max-age.
    EXPECT_EQ(stored.cacheControl, "max-age=3600");
    await(client.remove(QStringLiteral("studio_audio"), {path}));
    EXPECT_TRUE(backend->state().objects.isEmpty());
}

TEST_F(AccountServiceTest, SignOutEndsEverySessionAndForgetsTheStoredOneEvenOffline)
{
    auto service = makeService();
    await(service->signIn(email, authPassword));
    await(service->signOut());
    const auto signOuts = requestsTo(QStringLiteral("/auth/v1/logout"));
    ASSERT_EQ(signOuts.size(), 1);
    // The global scope asks the backend to end the account's sessions on other devices as well.
    EXPECT_EQ(signOuts.front().query.queryItemValue(QStringLiteral("scope")), u"global");
    EXPECT_EQ(keychain->itemCount(vaultService), 0);

    await(service->signIn(email, authPassword));
    backend.reset();  // offline
    EXPECT_EQ(backendFailure(service->signOut())->first, BackendError::Kind::unreachable);
    // The caller learns of the failure, yet the stored session is gone: signing out on this
    // machine must not depend on the network.
    EXPECT_EQ(keychain->itemCount(vaultService), 0);
    EXPECT_FALSE(await(service->restoredSession()).has_value());
}

}  // namespace
}  // namespace zoduze::testing
