/*
 * Checks the sign-in sheet, the beta feedback sheet and the diagnostics document by filling named
 * fields, clicking and then reading texts, enabled states and results. Sheets are built on an
 * application model from a StudioTestFixture, whose environment decides whether the cloud is
 * configured and whether there is a session; that choice has to be stored in the fixture before
 * the model is asked for. Outside effects are replaced at the sheet: a link opener stands in for
 * the mail app, a scripted panel for the save dialog and, in the failing case, a throwing writer
 * for the disk.
 */
#include "DesignSystem/StudioAppearance.h"
#include "Domain/Coding/Text.h"
#include "Foundation/AppInfo.h"
#include "Foundation/FileError.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Sync/StudioCloudConfiguration.h"
#include "Views/Accounts/AuthenticationView.h"
#include "Views/Accounts/BetaFeedbackSheet.h"
#include "Views/Accounts/StudioBetaDiagnostics.h"
#include "common/DarkAppearance.h"
#include "common/PageChecks.h"
#include "common/Screenshot.h"
#include "common/ScriptedFilePanel.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// No test here presses a sign-in button, so these values only have to be present in an
// environment, not reachable.
const StudioCloudConfiguration cloudConfiguration{
    QUrl(QStringLiteral("https://backend.example.com")), QStringLiteral("publishable"),
    QUrl(QStringLiteral("zoduze-studio://auth/callback")), QUrl(QStringLiteral("https://review.example.com/review"))};

class AccountSheetsTest : public testing::DarkAppearanceTest {
protected:
    // Stores the adjustment first and then asks for a model that has finished loading, so the
    // environment already holds the choice when the model is made. Without a session argument the
    // environment keeps the session the fixture gave it.
    StudioAppModel& model(bool configured, std::optional<StudioSession> session = std::nullopt)
    {
        // The fixture keeps this function after the call returns, so both arguments are captured
        // by copy; references to them would dangle.
        fixture.adjustEnvironment = [=](StudioAppModel::Environment& environment) {
            if (configured) environment.cloudConfiguration = cloudConfiguration;
            if (session) environment.session = session;
        };
        return fixture.loadedAppModel();
    }

    StudioTestFixture fixture;
};

// The main button needs a configuration, a non-empty e-mail, a password of at least eight
// characters as a reader counts them, and a model that is not loading. The Google button needs
// only the configuration and the finished start-up.
TEST_F(AccountSheetsTest, SignInButtonsFollowConfigurationEmailPasswordLengthAndLoading)
{
    // Seven and eight grapheme clusters, one of them an emoji of several code points.
    const QString seven = QStringLiteral("abcde\U0001F469\u200D\U0001F3A4f");
    // The emoji is one cluster but five UTF-16 units (two surrogate pairs and a joiner), so
    // `seven` has a QString size of 5 + 5 + 1 = 11 and `eight` of 12. A check on size() would
    // accept both, and the row with `seven` would fail.
    const QString eight = seven + QStringLiteral("g");
    struct Row {
        bool configured;
        QString email;
        QString password;
        bool loading;
        bool mainEnabled;
    };
    // A lone space passes as an e-mail while an empty string does not, so the field is tested for
    // emptiness without trimming. The last four rows each break one condition of the first row, so
    // a failure points at that condition.
    const Row rows[] = {
        {true, QStringLiteral("a"), eight, false, true},
        {true, QStringLiteral(" "), eight, false, true},
        {true, QString(), eight, false, false},
        {true, QStringLiteral("a"), seven, false, false},
        {false, QStringLiteral("a"), eight, false, false},
        {true, QStringLiteral("a"), eight, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.configured << " '" << row.email.toStdString() << "' "
                                          << row.password.toStdString() << " loading " << row.loading);
        StudioTestFixture rowFixture;
        // A reference to `row` is enough here, since rowFixture is destroyed at the end of the
        // same pass and the array outlives it.
        rowFixture.adjustEnvironment = [&](StudioAppModel::Environment& environment) {
            if (row.configured) environment.cloudConfiguration = cloudConfiguration;
        };
        // A model still starting up is loading.
        StudioAppModel& model = row.loading ? rowFixture.appModel() : rowFixture.loadedAppModel();
        // Guards the row itself: if start-up had already ended, the loading row would only repeat
        // the first one.
        ASSERT_EQ(model.isLoading(), row.loading);
        AuthenticationView sheet(model);
        control<QLineEdit>(&sheet, QStringLiteral("authentication-email"))->setText(row.email);
        control<QLineEdit>(&sheet, QStringLiteral("authentication-password"))->setText(row.password);
        auto* main = control<QPushButton>(&sheet, QStringLiteral("authentication-main"));
        auto* google = control<QPushButton>(&sheet, QStringLiteral("authentication-google"));
        EXPECT_EQ(main->isEnabled(), row.mainEnabled);
        // The fields play no part here: with an empty e-mail or the short password, Google stays
        // enabled while the main button is disabled.
        EXPECT_EQ(google->isEnabled(), row.configured && !row.loading);
        EXPECT_EQ(control<QLineEdit>(&sheet, QStringLiteral("authentication-password"))->echoMode(),
                  QLineEdit::Password);
        // The same sheet is kept and nothing more is typed, so both buttons have to change through
        // the model alone.
        if (row.loading) {
            // The buttons follow the model when its start-up ends.
            ASSERT_TRUE(rowFixture.waitFor([&] { return !model.isLoading(); }));
            EXPECT_TRUE(main->isEnabled());
            EXPECT_TRUE(google->isEnabled());
        }
    }
}

// The mode can be switched without a configuration: the model here has none, so the texts change
// while the main button stays disabled.
TEST_F(AccountSheetsTest, ModeLinkSwapsTheTextsAndKeepsTheFieldsAndCancelOrEscapeCloses)
{
    AuthenticationView sheet(model(false));
    auto* email = control<QLineEdit>(&sheet, QStringLiteral("authentication-email"));
    auto* password = control<QLineEdit>(&sheet, QStringLiteral("authentication-password"));
    auto* main = control<QPushButton>(&sheet, QStringLiteral("authentication-main"));
    auto* link = control<QPushButton>(&sheet, QStringLiteral("authentication-mode"));
    email->setText(QStringLiteral("ada@example.com"));
    password->setText(QStringLiteral("long enough"));
    EXPECT_EQ(main->text(), QStringLiteral("Sign In"));
    link->click();
    EXPECT_TRUE(sheet.isCreatingAccount());
    EXPECT_EQ(main->text(), QStringLiteral("Request Account"));
    EXPECT_EQ(link->text(), QStringLiteral("I already have an account"));
    EXPECT_EQ(control<QLabel>(&sheet, QStringLiteral("authentication-title"))->text(),
              QStringLiteral("Request your Studio account"));
    EXPECT_EQ(email->text(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(password->text(), QStringLiteral("long enough"));
    // The e-mail is filled in and the password has eleven characters, so the missing configuration
    // is what holds the button back in this mode.
    EXPECT_FALSE(main->isEnabled());
    // expandedTo() takes the larger width and the larger height separately: a minimum of 1000 by
    // 600 would give 1000 by 650, so the contents are not squeezed in the picture.
    sheet.resize(sheet.minimumSizeHint().expandedTo(QSize(940, 650)));
    sheet.show();
    saveScreenshot(&sheet, QStringLiteral("request"));

    control<QPushButton>(&sheet, QStringLiteral("authentication-cancel"))->click();
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_FALSE(sheet.isVisible());
    // Cancel has hidden the sheet, so it is shown again; otherwise the check after Escape would
    // pass without the key doing anything.
    sheet.show();
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
}

// The walk looks only at visible, enabled controls, so each sheet is filled in first; a disabled
// button would drop out of the check unnoticed.
TEST_F(AccountSheetsTest, EveryControlOfTheSignInAndFeedbackSheetsIsReachedByTab)
{
    StudioAppModel& app = model(true);
    {
        // This block destroys the sign-in sheet before the feedback sheet opens, so the two
        // windows do not compete for activation.
        AuthenticationView sheet(app);
        auto* email = control<QLineEdit>(&sheet, QStringLiteral("authentication-email"));
        email->setText(QStringLiteral("ada@example.com"));
        control<QLineEdit>(&sheet, QStringLiteral("authentication-password"))->setText(QStringLiteral("long enough"));
        sheet.resize(940, 650);
        sheet.show();
        // Qt reports a focus widget only while one of the application's windows is active, and the
        // walk depends on that, so the test stops here if activation fails.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        expectFocusWalk(&sheet, email);
    }
    BetaFeedbackSheet sheet(app);
    sheet.setNotes(QStringLiteral("The count-in was late."));
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    expectFocusWalk(&sheet, control(&sheet, QStringLiteral("beta-feedback-done")));
}

TEST_F(AccountSheetsTest, FeedbackTemplateAndMailLinkEncodeEveryValue)
{
    BetaFeedbackSheet sheet(model(false));
    EXPECT_EQ(sheet.topic(), BetaFeedbackTopic::bug);
    EXPECT_FALSE(control<QPushButton>(&sheet, QStringLiteral("beta-feedback-copy"))->isEnabled());
    // Notes made of white space alone count as empty, so there is nothing to copy or send.
    sheet.setNotes(QStringLiteral(" \n\t "));
    EXPECT_FALSE(control<QPushButton>(&sheet, QStringLiteral("beta-feedback-copy"))->isEnabled());
    EXPECT_FALSE(control<QPushButton>(&sheet, QStringLiteral("beta-feedback-email"))->isEnabled());

    sheet.setTopic(BetaFeedbackTopic::idea);
    sheet.setNotes(QStringLiteral("  abc\n"));
    EXPECT_TRUE(control<QPushButton>(&sheet, QStringLiteral("beta-feedback-copy"))->isEnabled());
    // The notes "  abc\n" lose the white space at both ends, and the topic appears as its label,
    // not its enumerator name.
    EXPECT_EQ(sheet.feedbackTemplate(), QStringLiteral("Zazadu Vodoro beta feedback\nTopic: Feature idea\n\nabc"));

    sheet.setTopic(BetaFeedbackTopic::workflow);
    sheet.setNotes(QStringLiteral("a & b + c\nd"));
    // The body is the same text as the template, percent-encoded. A bare & would end the body
    // field early and a bare + may be read as a space, so they become %26 and %2B; the dash in the
    // subject is three UTF-8 bytes, %E2%80%94.
    const QByteArray expected = "mailto:" + BetaFeedbackSheet::supportEmail().toUtf8()
        + "?subject=Zazadu%20Vodoro%20beta%20feedback%20%E2%80%94%20Writing%20workflow"
          "&body=Zazadu%20Vodoro%20beta%20feedback%0ATopic%3A%20Writing%20workflow%0A%0A"
          "a%20%26%20b%20%2B%20c%0Ad";
    QUrl opened;
    // Returning true reports that the link was opened, which is the case in which the clipboard
    // must stay untouched.
    sheet.setLinkOpener([&](const QUrl& link) {
        opened = link;
        return true;
    });
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    sheet.emailFeedback();
    // toEncoded() keeps the escapes, whereas the default toString() would show %20 as a space and
    // hide a difference.
    EXPECT_EQ(opened.toEncoded(), expected);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
    EXPECT_FALSE(sheet.statusIsError());

    EXPECT_EQ(betaFeedbackTopic(QStringLiteral("Feature idea")), BetaFeedbackTopic::idea);
    EXPECT_EQ(betaFeedbackTopic(QStringLiteral("feature idea")), std::nullopt);
}

// An opener that returns false sends emailFeedback() to its fallback: the template goes to the
// clipboard and the status names the support address, so the writer can still send the text by
// hand.
TEST_F(AccountSheetsTest, AFailedEmailCopiesTheFeedbackAndShowsTheError)
{
    BetaFeedbackSheet sheet(model(false));
    sheet.setLinkOpener([](const QUrl&) { return false; });
    sheet.setNotes(QStringLiteral("It crashed when I pressed record."));
    sheet.emailFeedback();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), sheet.feedbackTemplate());
    EXPECT_TRUE(sheet.statusIsError());
    EXPECT_EQ(sheet.statusMessage(),
              QStringLiteral("Zoduze could not open an email app. The feedback was copied; email it to ")
                  + BetaFeedbackSheet::supportEmail() + QStringLiteral("."));
    auto* status = control(&sheet, QStringLiteral("beta-feedback-status"));
    EXPECT_EQ(status->accessibleName(), *sheet.statusMessage());
    sheet.show();
    EXPECT_TRUE(status->isVisible());
    saveScreenshot(&sheet, QStringLiteral("error"));

    // A copy that succeeds clears the error state left by the mail attempt.
    sheet.copyFeedback();
    EXPECT_FALSE(sheet.statusIsError());
}

TEST_F(AccountSheetsTest, DiagnosticsFileIsSortedIndentedAndEscapesSlashes)
{
    QVariantMap bundle{{QString::fromLatin1(AppInfo::versionKey), QStringLiteral("0.4.0")},
                       {QString::fromLatin1(AppInfo::buildKey), QStringLiteral("42")}};
    // The 250 milliseconds are there to be dropped: 09:30:00.250 has to be written as 09:30:00Z.
    const QDateTime now(QDate(2026, 3, 1), QTime(9, 30, 0, 250), Qt::UTC);
    // Keys come in alphabetical order with a space on both sides of the colon, and each slash is
    // written as \/, as in "GNU\/Linux".
    const QByteArray expected = "{\n"
                                "  \"appVersion\" : \"0.4.0\",\n"
                                "  \"buildNumber\" : \"42\",\n"
                                "  \"cloudFeatureState\" : \"local only\",\n"
                                "  \"createdAt\" : \"2026-03-01T09:30:00Z\",\n"
                                "  \"macOSVersion\" : \"Debian GNU\\/Linux 12 (bookworm) 6.1.0\",\n"
                                "  \"privacy\" : \"This diagnostic contains no song titles, lyrics, chords, "
                                "contributor details, file paths, audio, review comments, or account identifiers.\",\n"
                                "  \"schemaVersion\" : 1\n"
                                "}";
    const QByteArray written = StudioBetaDiagnostics::make(false, false, now, bundle,
                                                           QStringLiteral("Debian GNU/Linux 12 (bookworm) 6.1.0"))
                                   .encoded();
    EXPECT_EQ(written.trimmed(), expected) << written.toStdString();

    // Two ways to lack a usable value: the version is absent and the build is the number 42
    // instead of a string. Both fall back to "development".
    bundle.remove(QString::fromLatin1(AppInfo::versionKey));
    bundle.insert(QString::fromLatin1(AppInfo::buildKey), 42);
    const auto missing = StudioBetaDiagnostics::make(false, false, now, bundle, {});
    EXPECT_EQ(missing.appVersion, QStringLiteral("development"));
    EXPECT_EQ(missing.buildNumber, QStringLiteral("development"));

    // The second argument wins: with it set the state is "connected" even when the first is false.
    // The first matters only without it.
    EXPECT_EQ(StudioBetaDiagnostics::featureState(false, false), QStringLiteral("local only"));
    EXPECT_EQ(StudioBetaDiagnostics::featureState(false, true), QStringLiteral("connected"));
    EXPECT_EQ(StudioBetaDiagnostics::featureState(true, false), QStringLiteral("configured, not signed in"));
}

TEST_F(AccountSheetsTest, SavingDiagnosticsReportsOnTheStatusLine)
{
    const StudioSession cloud{Text::newUuid(), QStringLiteral("ada@example.com"), QStringLiteral("Ada"), false};
    // A session without a configuration, which is why the saved file must say "connected".
    BetaFeedbackSheet sheet(model(false, cloud));
    ScriptedFilePanel panel;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("diagnostics.json"));
    panel.saveTo(path);
    sheet.saveDiagnostics();
    ASSERT_EQ(panel.saveRequests.size(), 1);
    EXPECT_EQ(panel.saveRequests[0].acceptLabel, QStringLiteral("Save Diagnostics"));
    EXPECT_EQ(panel.saveRequests[0].nameFilters, QStringList{QStringLiteral("JSON (*.json)")});
    EXPECT_EQ(panel.saveRequests[0].proposedName, QStringLiteral("Zazadu Vodoro Diagnostics.json"));
    EXPECT_EQ(sheet.statusMessage(), QStringLiteral("Diagnostics saved locally. Attach them only if you choose to."));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // Closed so that the same QFile can be opened again after the failed write.
    file.close();
    EXPECT_TRUE(saved.contains("\"cloudFeatureState\" : \"connected\"")) << saved.toStdString();

    // A failed write leaves the file as it was and says why; a cancelled panel keeps that line.
    sheet.setFileWriter(
        [](const QString& target, const QByteArray&) { throw FileError(FileError::Kind::write, target, ENOSPC); });
    sheet.saveDiagnostics();
    EXPECT_TRUE(sheet.statusIsError());
    // Only the start is compared, because the reason after the colon comes from the thrown error.
    EXPECT_TRUE(sheet.statusMessage()->startsWith(QStringLiteral("Zoduze could not save diagnostics: ")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), saved);
    const auto failure = sheet.statusMessage();
    // An empty optional is the panel's answer for a cancelled dialog.
    panel.answerSave = [](const SavePanelRequest&) { return std::optional<QString>(); };
    sheet.saveDiagnostics();
    EXPECT_EQ(sheet.statusMessage(), failure);
    EXPECT_TRUE(sheet.statusIsError());
}

}  // namespace
}  // namespace zoduze::testing
