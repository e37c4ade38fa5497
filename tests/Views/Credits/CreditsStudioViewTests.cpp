/*
 * Drives the credits page through its named controls and compares what it shows with what the
 * workspace holds and, for published splits, with the project package read back from disk. A test
 * first opens a song, which fills in the workspace, and then shows the page over it; the lookup
 * helpers search the page shown last. Clicks start work that ends later on the event loop, so the
 * tests wait for the model or a widget to change before they read it. Stored data that the form
 * cannot produce, such as a member or a viewer's role, is written to the repository directly. The
 * percentage filter and the total are also tested on their own, without a page.
 */
#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "Domain/Coding/Text.h"
#include "Domain/Review/SplitProposalLogic.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageError.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Views/Common/TypedText.h"
#include "Views/Credits/CreditsStudioView.h"
#include "common/DarkAppearance.h"
#include "common/PageChecks.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace zoduze::testing {
namespace {

// Used for the local writer's profile and for the contributors meant to be that writer. Without an
// e-mail the page links a contributor by name, so the two must stay the same text.
const QString creditName = QStringLiteral("Ada Writer");

// Holds one song, its workspace and one page for each test. The helpers build on each other:
// opening a song sets the workspace, and showing the page, finding controls and adding
// contributors need it.
class CreditsStudioViewTest : public testing::DarkAppearanceTest {
protected:
    // The local writer's profile is saved first: the workspace copies its id and credit name when made. The
    // profile takes the local writer's id, as the profile onboarding gives it.
    void saveProfile()
    {
        profile = StudioTestFixture::makeProfile(QStringLiteral("Ada"), creditName);
        profile.id = fixture.loadedAppModel().localWriterID();
        EXPECT_TRUE(fixture.run(fixture.loadedAppModel().saveLocalProfile(profile, std::nullopt)));
    }

    // Opens a song the writer owns, from a package on disk. The package path is kept so that a
    // test can read back what was really written.
    SongWorkspaceModel& openSong()
    {
        saveProfile();
        song = StudioTestFixture::makeSong(QStringLiteral("Harbour Lights"));
        packagePath = fixture.writeSongPackage(song);
        // The package was put on disk without the app model's knowledge, so the library has to be
        // refreshed before a workspace is asked for by the song's id.
        fixture.run(fixture.loadedAppModel().refreshLibrary());
        return loaded();
    }

    // A song shared with the writer as a viewer, which lives in the catalogue only, with two credited writers
    // and an open proposal: a package on disk would make the writer its owner.
    SongWorkspaceModel& openSharedAsViewer()
    {
        saveProfile();
        song = StudioTestFixture::makeSong(QStringLiteral("Borrowed Tune"));
        song.currentRole = SongRole::viewer;
        const std::shared_ptr<StudioRepository> repository = TestAccess::repository(fixture.loadedAppModel());
        repository->saveSong(song, false).waitForFinished();
        // The owner is a made-up user, distinct from the local profile. The second contributor is
        // linked to that profile, which gives the writer a share to decide on.
        const QUuid owner = Text::newUuid();
        QList<SplitEntry> entries;
        for (const auto& [name, linked] :
             {std::pair{QStringLiteral("Owner"), owner}, std::pair{creditName, profile.id}}) {
            Contributor contributor;
            contributor.id = Text::newUuid();
            contributor.songID = song.id;
            contributor.linkedUserID = linked;
            contributor.displayName = name;
            repository->saveContributor(contributor, false).waitForFinished();
            // Two contributors with 50 for each right make four entries, and each right adds up to
            // 50 + 50 = 100. The split is therefore whole, and an incomplete total cannot be what
            // keeps publishing off.
            for (const RightsType type : {RightsType::composition, RightsType::master})
                entries.append(SplitEntry{.id = Text::newUuid(),
                                          .contributorID = contributor.id,
                                          .rightsType = type,
                                          .percentage = Decimal(50),
                                          .notes = std::nullopt});
        }
        repository->saveSplitProposal(SplitProposalLogic::makeProposal(song.id, entries, owner), false)
            .waitForFinished();
        return loaded();
    }

    // Makes the workspace for the current song and returns once it has settled. The song's id must
    // be set and the song already stored, or the wait runs out.
    SongWorkspaceModel& loaded()
    {
        workspace = fixture.workspaceModel(song.id);
        EXPECT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
        // Loading may leave further work running. Waiting for it here means that a change seen
        // later comes from the test's own step.
        EXPECT_TRUE(waitForIdle(*workspace));
        return *workspace;
    }

    // Makes a page over the current workspace in place of any earlier one. The new page is built
    // before the old one is destroyed, so a test that wants the old one gone first resets it
    // itself. The fixed size keeps layout and screenshots comparable.
    CreditsStudioView* showPage()
    {
        page = std::make_unique<CreditsStudioView>(*workspace);
        page->resize(1180, 1100);
        page->show();
        return page.get();
    }

    // Looks the control up afresh at each call. Rows and panels can be made anew when the model
    // changes, so a pointer kept from before may no longer be on the page.
    template <typename T = QWidget>
    T* at(const QString& name)
    {
        return control<T>(page.get(), name);
    }

    // The kind is "composition" or "master", and the name ends in the contributor's id, as in
    // "credits-master-" followed by the uuid. Two contributors of the same name still have
    // separate fields.
    QLineEdit* field(const char* kind, const Contributor& contributor)
    {
        return at<QLineEdit>(QStringLiteral("credits-") + QLatin1String(kind) + u'-' + Text::uuidText(contributor.id));
    }

    // Adds a contributor through the form, as the writer does.
    void add(const QString& name, const QString& email = {})
    {
        // The count is taken before the click, so the helper works however many contributors there
        // are already. The second wait matters as well: the form is emptied after the contributor
        // arrives, and a test that typed at once could lose its text to that.
        const qsizetype before = workspace->contributors().size();
        at<QLineEdit>(QStringLiteral("credits-name"))->setText(name);
        at<QLineEdit>(QStringLiteral("credits-email"))->setText(email);
        at<QPushButton>(QStringLiteral("credits-add"))->click();
        ASSERT_TRUE(fixture.waitFor([&] { return workspace->contributors().size() == before + 1; }));
        ASSERT_TRUE(fixture.waitFor([&] { return at<QLineEdit>(QStringLiteral("credits-name"))->text().isEmpty(); }));
    }

    // Replaces the field's text through key events, so each character passes through the handling
    // of typed input as it would for a writer. Setting the text from code would not count as an
    // edit by the user in Qt.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // Members are destroyed in reverse order, and these are declared to suit: the page goes first,
    // then the workspace it refers to, then the fixture whose app model both rest on. Keep that
    // order when adding one.
    StudioTestFixture fixture;
    LocalWriterProfileV1 profile;
    SongRecord song;
    QString packagePath;
    std::shared_ptr<SongWorkspaceModel> workspace;
    std::unique_ptr<CreditsStudioView> page;
};

TEST(CreditsPercentageText, KeepsNumeralsAndFullStopsAndReadsOnlyAsciiDecimals)
{
    struct Case {
        QString typed;
        QString kept;
    };
    // Numerals and full stops stay, everything else goes, and the result ends at seven characters:
    // "12a,5" gives "125" and "12345678" loses its 8. Numerals of other scripts and fractions pass
    // the filter too, although the total below does not count them.
    for (const Case& row :
         {Case{QStringLiteral("12a,5"), QStringLiteral("125")},
          Case{QStringLiteral("12345678"), QStringLiteral("1234567")}, Case{QStringLiteral("-5"), QStringLiteral("5")},
          Case{QStringLiteral("1.2.3"), QStringLiteral("1.2.3")},
          Case{QStringLiteral("\u4E09 5"), QStringLiteral("\u4E095")},
          Case{QStringLiteral("\u00BD"), QStringLiteral("\u00BD")}}) {
        SCOPED_TRACE(row.typed.toStdString());
        EXPECT_EQ(CreditsStudioView::filterPercentage(row.typed), row.kept);
    }

    struct Sum {
        QStringList texts;
        QString total;
    };
    // A text that is not a plain ASCII decimal counts as zero instead of spoiling the sum: "050",
    // "1.2.3" and a Chinese three give 50 + 0 + 0 = 50. An empty field and a lone full stop are
    // zero as well, while ".5" and "5." are read as 0.5 and 5. The result drops needless zeros, so
    // "100.0" totals "100".
    for (const Sum& row :
         {Sum{{"33.3", "33.3", "33.4"}, "100"}, Sum{{"50", "49"}, "99"}, Sum{{"", "."}, "0"}, Sum{{"100.0"}, "100"},
          Sum{{"99.5", "0.5"}, "100"}, Sum{{"050", "1.2.3", "\u4E09"}, "50"}, Sum{{".5", "5."}, "5.5"}}) {
        SCOPED_TRACE(row.texts.join(u'+').toStdString());
        CreditsStudioView::PercentageMap values;
        // Each text needs a key of its own, since inserting under a key already in the map would
        // replace the earlier text and shrink the sum.
        for (const QString& text : row.texts) values.insert(QUuid::createUuid(), text);
        EXPECT_EQ(CreditsStudioView::total(values).toString(), row.total);
    }
}

// Follows the counters from no contributor to two. The wording changes with the number:
// "contributor" stands for one only, while zero and two both read "contributors".
TEST_F(CreditsStudioViewTest, MetricsAndEmptyStateFollowTheContributors)
{
    openSong();
    showPage();
    const auto text = [&](const char* name) { return at<QLabel>(QLatin1String(name))->text(); };
    EXPECT_TRUE(at(QStringLiteral("credits-empty"))->isVisible());
    // With nobody credited there is nothing to split, so the publish button is hidden, not merely
    // disabled.
    EXPECT_FALSE(at(QStringLiteral("credits-publish"))->isVisible());
    EXPECT_EQ(text("credits-metric-room-value"), "0");
    EXPECT_EQ(text("credits-metric-room-detail"), "contributors");
    EXPECT_EQ(text("credits-metric-proposal-value"), "DRAFT");
    EXPECT_EQ(text("credits-metric-proposal-detail"), "set the split before approval");
    EXPECT_EQ(text("credits-metric-responses-detail"), "no linked replies outstanding");
    // The progress area carries its numbers in its accessible name, so that they can be heard as
    // well as seen. It is checked again after two additions, because it has to change along with
    // the labels.
    EXPECT_EQ(at(QStringLiteral("credits-progress"))->accessibleName(),
              "Credits progress: 0 contributors, 0 approval responses");
    saveScreenshot(page.get(), QStringLiteral("empty"));

    // The form is pre-filled with the local writer.
    EXPECT_EQ(at<QLineEdit>(QStringLiteral("credits-name"))->text(), creditName);
    add(creditName);
    EXPECT_EQ(text("credits-metric-room-value"), "1");
    EXPECT_EQ(text("credits-metric-room-detail"), "contributor");
    EXPECT_FALSE(at(QStringLiteral("credits-empty"))->isVisible());
    add(QStringLiteral("Bo Cowriter"));
    EXPECT_EQ(text("credits-metric-room-detail"), "contributors");
    EXPECT_EQ(at(QStringLiteral("credits-progress"))->accessibleName(),
              "Credits progress: 2 contributors, 0 approval responses");
}

// Enters two contributors and their shares from the keyboard alone. Keys go to whatever widget has
// the focus, never to a named field, so a share typed into the wrong row would show in the checks
// at the end.
TEST_F(CreditsStudioViewTest, ReturnAddsAContributorWhoseFirstShareTakesTheNextKeys)
{
    openSong();
    showPage();
    page->activateWindow();
    // Qt reports a focus widget only in an active window. Without this wait there might be nothing
    // to send the keys to.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    // Selects what the focused field holds before typing, because a new share starts as "0" and
    // the digits would otherwise be added to it.
    const auto typeOver = [](const QString& text) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), text);
    };

    // Return on the focused button adds the writer the form holds.
    at(QStringLiteral("credits-add"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->contributors().size() == 1; }));
    const Contributor writer = workspace->contributors().constFirst();
    // The row is made after the contributor reaches the model, so the focus arrives later than the
    // count does and needs a wait of its own.
    ASSERT_TRUE(fixture.waitFor([&] { return QApplication::focusWidget() == field("composition", writer); }));
    typeOver(QStringLiteral("70"));

    // Return in the name field adds a co-writer, whose share, not the writer's, takes what is typed next.
    at(QStringLiteral("credits-name"))->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Bo Cowriter"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->contributors().size() == 2; }));
    Contributor cowriter;
    // Finds the co-writer as the one who is not the first writer. The list's order does not tell
    // who was added last.
    for (const Contributor& contributor : workspace->contributors())
        if (contributor.id != writer.id) cowriter = contributor;
    EXPECT_EQ(cowriter.displayName, u"Bo Cowriter");
    ASSERT_TRUE(fixture.waitFor([&] { return QApplication::focusWidget() == field("composition", cowriter); }));
    typeOver(QStringLiteral("30"));
    EXPECT_EQ(field("composition", writer)->text(), u"70");
    EXPECT_EQ(field("composition", cowriter)->text(), u"30");
    // The 70 and the 30 add up to 100 only if the second share went to the co-writer. Had it
    // replaced the writer's 70, the total would be 30%.
    EXPECT_EQ(at<QLabel>(QStringLiteral("credits-total-composition"))->text(), u"100%");
}

// What the writer typed into the contributor form and the worksheet, neither added nor published, is kept as the
// song's draft when the window keeps what its fields hold, and the page's next showing offers it back, to be
// kept again at the next ending. The form as the page fills it in keeps nothing.
TEST_F(CreditsStudioViewTest, TypedFormAndSharesAreKeptForThePagesNextShowing)
{
    openSong();
    showPage();
    // The draft is stored under a key made from the song's id, so what is typed for one song is
    // not offered in another.
    const QString key = CreditsStudioView::draftKey(song.id);
    TypedText::keepUnder(*page);
    EXPECT_FALSE(TypedText::hasDraft(key)) << "the pre-filled form is not the writer's";

    add(creditName);
    const Contributor writer = workspace->contributors().constFirst();
    type(field("composition", writer), QStringLiteral("60"));
    type(at<QLineEdit>(QStringLiteral("credits-name")), QStringLiteral("Bo Cowriter"));
    type(at<QLineEdit>(QStringLiteral("credits-email")), QStringLiteral("bo@example.com"));
    // The texts are gathered from the living fields, so they have to be kept before the page is
    // destroyed on the next line.
    TypedText::keepUnder(*page);
    page.reset();

    showPage();
    // The form and the worksheet both come back. The total is worked out again from the restored
    // share, which makes it 60%.
    EXPECT_EQ(at<QLineEdit>(QStringLiteral("credits-name"))->text(), u"Bo Cowriter");
    EXPECT_EQ(at<QLineEdit>(QStringLiteral("credits-email"))->text(), u"bo@example.com");
    EXPECT_EQ(field("composition", writer)->text(), u"60");
    EXPECT_EQ(at<QLabel>(QStringLiteral("credits-total-composition"))->text(), u"60%");
    EXPECT_EQ(workspace->contributors().size(), 1) << "nobody is added for the writer";
    // Showing the page uses the draft up, so it is not offered a second time from the store. Until
    // it is kept again, as the next lines do, the fields are its only copy.
    EXPECT_FALSE(TypedText::hasDraft(key)) << "taken back";
    TypedText::keepUnder(*page);
    EXPECT_TRUE(TypedText::hasDraft(key));
}

// A draft's shares of contributors the song does not have (removed on another machine since, or a draft edited by
// hand, thousands of them) are dropped as it is taken back: the totals count the song's contributors only.
TEST_F(CreditsStudioViewTest, ADraftsSharesOfContributorsTheSongLacksAreDropped)
{
    openSong();
    showPage();
    add(creditName);
    const Contributor writer = workspace->contributors().constFirst();
    type(field("composition", writer), QStringLiteral("60"));
    // Keeping the page first gives a draft in the page's own format, into which the foreign shares
    // are then worked.
    TypedText::keepUnder(*page);
    page.reset();

    const QString key = CreditsStudioView::draftKey(song.id);
    Json::Value draft = *TypedText::readDraft(key);
    std::vector<Json::Object::Member> strangers;
    // Each stranger claims 40, so counting them would make the total 800,060 instead of 60. The
    // number is also large enough for a slow way of taking the draft back to be felt.
    for (int index = 0; index < 20000; ++index)
        strangers.emplace_back(Text::uuidText(Text::newUuid()), QStringLiteral("40"));
    Json::Object composition = draft.asObject().find(u"composition")->asObject();
    // The writer's own share is put behind the 20,000 strangers, so it is found only if the page
    // looks through them all and does not stop early.
    for (const auto& member : composition) strangers.push_back(member);
    draft.asObject().set(QStringLiteral("composition"), Json::Object(std::move(strangers)));
    ASSERT_TRUE(TypedText::keepDraft(key, draft));

    showPage();
    EXPECT_EQ(field("composition", writer)->text(), u"60");
    // The map itself must hold one share. A correct label alone could hide strangers that were
    // kept but left out of the sum.
    EXPECT_EQ(page->compositionValues().size(), 1);
    EXPECT_EQ(at<QLabel>(QStringLiteral("credits-total-composition"))->text(), u"60%");
}

// A contributor is linked to a user in two ways: by the local writer's name when no e-mail is
// given, or by an e-mail that belongs to a known user. Otherwise the result is no link, and never
// a guess.
TEST_F(CreditsStudioViewTest, LinksOnlyTheLocalWriterOrAKnownEmail)
{
    openSong();
    showPage();
    auto* name = at<QLineEdit>(QStringLiteral("credits-name"));
    struct Case {
        QString name;
        QString email;
        std::optional<QUuid> linked;
    };
    // Spaces around the name are ignored, and an e-mail of spaces counts as none, so the second
    // row still finds the local writer. The last row has an e-mail that belongs to nobody here and
    // stays unlinked.
    for (const Case& row : {Case{creditName, QString(), profile.id},
                            Case{QStringLiteral(" Ada Writer "), QStringLiteral("  "), profile.id},
                            Case{QStringLiteral("Bo"), QString(), std::nullopt},
                            Case{QStringLiteral("Bo"), QStringLiteral("nobody@example.com"), std::nullopt}}) {
        SCOPED_TRACE(row.name.toStdString() + "/" + row.email.toStdString());
        name->setText(row.name);
        // The name is read from the form, while the e-mail is passed in. That is why the name
        // field is set before each call.
        EXPECT_EQ(page->linkedUserID(row.email), row.linked);
    }
    // Applies only when the workspace has a session with an e-mail; otherwise this check is passed
    // over. Upper case shows that the letter case does not matter.
    if (workspace->session() && !workspace->session()->email.isEmpty()) {
        EXPECT_EQ(page->linkedUserID(workspace->session()->email.toUpper()), workspace->session()->userID);
    }

    // A member of the song is found by the e-mail, in any letter case and with surrounding spaces, and a
    // contributor added with it is linked to that member.
    const StudioMember member{.songID = song.id,
                              .userID = Text::newUuid(),
                              .displayName = QStringLiteral("Cy Member"),
                              .email = QStringLiteral("cy@example.com"),
                              .role = SongRole::editor,
                              .joinedAt = QDateTime::currentDateTimeUtc()};
    TestAccess::repository(fixture.loadedAppModel())->saveMember(member).waitForFinished();
    // The member was saved in the repository behind the workspace's back, and only loading again
    // makes it known there.
    fixture.run(workspace->load());
    ASSERT_EQ(workspace->members().size(), 1);
    // "Cy" is not the local writer's name, so a link found now can only come from the e-mail.
    name->setText(QStringLiteral("Cy"));
    EXPECT_EQ(page->linkedUserID(QStringLiteral(" CY@Example.com ")), member.userID);
    add(QStringLiteral("Cy"), QStringLiteral("Cy@Example.com"));
    EXPECT_EQ(workspace->contributors().back().linkedUserID, member.userID);
    // Ignoring letter case is for the comparison only: the contributor keeps the address as it was
    // typed.
    EXPECT_EQ(workspace->contributors().back().email, QStringLiteral("Cy@Example.com"));
}

TEST_F(CreditsStudioViewTest, ASongOpenedBeforeTheFirstProfileOffersTheWriterNamedAfterIt)
{
    // A first start with a file: the song opens before the writer has a profile.
    song = StudioTestFixture::makeSong(QStringLiteral("Harbour Lights"));
    packagePath = fixture.writeSongPackage(song);
    fixture.run(fixture.loadedAppModel().refreshLibrary());
    loaded();
    showPage();
    auto* name = at<QLineEdit>(QStringLiteral("credits-name"));
    auto* role = at<QLineEdit>(QStringLiteral("credits-role"));
    EXPECT_EQ(name->text(), StudioAppModel::localWriterName);

    // The page is open while the profile is saved, and nothing is reloaded in between. The
    // workspace has to take the profile over by itself, and the form has to follow.
    saveProfile();
    EXPECT_EQ(workspace->localProfileID(), profile.id);
    EXPECT_EQ(name->text(), creditName);
    EXPECT_EQ(role->text(), workspace->localCreditRole());
    EXPECT_EQ(page->linkedUserID(QString()), profile.id);

    // Once the workspace has the writer's profile, a later change of it does not reach the workspace.
    LocalWriterProfileV1 renamed = StudioTestFixture::makeProfile(QStringLiteral("Bo"), QStringLiteral("Bo Writer"));
    // The id stays the same, so this is the same writer under a new name and not a second profile.
    renamed.id = profile.id;
    EXPECT_TRUE(fixture.run(fixture.loadedAppModel().saveLocalProfile(renamed, std::nullopt)));
    EXPECT_EQ(workspace->localCreditName(), creditName);
    EXPECT_EQ(name->text(), creditName);
}

// A viewer may answer a proposal but not change the credits. The stored split shows as usual,
// adding and publishing are off, and approving and declining are on.
TEST_F(CreditsStudioViewTest, AViewerSeesTheSplitButMayOnlyDecide)
{
    openSharedAsViewer();
    ASSERT_FALSE(workspace->canEdit());
    showPage();
    ASSERT_EQ(workspace->contributors().size(), 2);
    ASSERT_TRUE(page->activeProposal().has_value());
    // The stored split is whole, and the form holds a name: only the role keeps both buttons off.
    EXPECT_EQ(at<QLabel>(QStringLiteral("credits-total-composition"))->text(), "100%");
    EXPECT_EQ(at<QLabel>(QStringLiteral("credits-total-master"))->text(), "100%");
    // An empty name would switch the add button off for anyone, so a name is filled in to leave
    // the role as the only reason.
    at<QLineEdit>(QStringLiteral("credits-name"))->setText(QStringLiteral("Someone"));
    EXPECT_FALSE(at<QPushButton>(QStringLiteral("credits-add"))->isEnabled());
    EXPECT_FALSE(at<QPushButton>(QStringLiteral("credits-publish"))->isEnabled());
    EXPECT_TRUE(at<QPushButton>(QStringLiteral("credits-approve"))->isEnabled());
    EXPECT_TRUE(at<QPushButton>(QStringLiteral("credits-decline"))->isEnabled());
}

// Each title is tied to its field in three ways: the same words as the accessible name, a buddy
// link, and its place above the field.
TEST_F(CreditsStudioViewTest, EachFieldOfTheContributorFormIsTitledAboveItself)
{
    openSong();
    showPage();
    for (const char* name : {"credits-name", "credits-email", "credits-role", "credits-society", "credits-ipi"}) {
        SCOPED_TRACE(name);
        auto* edit = at<QLineEdit>(QString::fromLatin1(name));
        auto* label = at<QLabel>(QString::fromLatin1(name) + QStringLiteral("-label"));
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->text(), edit->accessibleName());
        EXPECT_EQ(label->buddy(), edit);
        // Both positions are turned into the page's coordinates, since label and field may have
        // different parents. The label's lower edge may touch the field's upper edge but not pass
        // it.
        EXPECT_LE(label->mapTo(page.get(), QPoint(0, label->height())).y(), edit->mapTo(page.get(), QPoint()).y());
    }
}

TEST_F(CreditsStudioViewTest, CompositionAndMasterSharesKeepToTheirOwnColumnsAndRights)
{
    openSong();
    showPage();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    add(creditName);
    add(QStringLiteral("Aaron Cowriter"));
    // A copy, so the indices below keep meaning the same people after publishing changes the
    // workspace. "Aaron Cowriter" sorts before "Ada Writer" and has index 0, although he was added
    // second.
    const QList<Contributor> contributors = workspace->contributors();
    ASSERT_EQ(contributors.size(), 2);
    struct Share {
        const char* rights;
        RightsType type;
        QString first;
        QString second;
    };
    // The four numbers all differ, so a share that lands with the wrong person or the wrong right
    // is noticed. With 50 everywhere a swap would go unseen.
    const Share shares[] = {{"composition", RightsType::composition, QStringLiteral("70"), QStringLiteral("30")},
                            {"master", RightsType::master, QStringLiteral("40"), QStringLiteral("60")}};
    for (const Share& share : shares) {
        type(field(share.rights, contributors[0]), share.first);
        type(field(share.rights, contributors[1]), share.second);
    }
    auto* publish = at<QPushButton>(QStringLiteral("credits-publish"));
    ASSERT_TRUE(publish->isEnabled());
    // Published from the keyboard: Space presses the button that has the focus.
    publish->setFocus(Qt::TabFocusReason);
    QTest::keyClick(publish, Qt::Key_Space);
    ASSERT_TRUE(fixture.waitFor([&] { return page->activeProposal().has_value(); }));

    // Read from the package on disk rather than from the workspace, so the check covers what was
    // saved. If there were no proposal, value(0) would give an empty one, and the shares would
    // read "none" instead of the test crashing.
    const SplitProposal stored =
        TestAccess::projectStore(fixture.loadedAppModel())->read(packagePath).result().splitProposals.value(0);
    const auto storedShare = [&](const Contributor& contributor, RightsType type) {
        for (const SplitEntry& entry : stored.entries)
            if (entry.contributorID == contributor.id && entry.rightsType == type) return entry.percentage.toString();
        return QStringLiteral("none");
    };
    // The composition column stands left of the master column, in each row and in the totals, once the rows
    // the proposal made anew are laid out.
    EXPECT_TRUE(waitForIdle(*workspace));
    // Layout work is posted to the event queue. Positions read before it has run could still be
    // those of rows not yet placed.
    QCoreApplication::sendPostedEvents();
    // Measures from the page's left edge, because the fields and the totals sit in different
    // parents and their own x values cannot be compared.
    const auto left = [&](QWidget* widget) { return widget->mapTo(page.get(), QPoint()).x(); };
    for (const Share& share : shares) {
        SCOPED_TRACE(share.rights);
        EXPECT_EQ(storedShare(contributors[0], share.type), share.first);
        EXPECT_EQ(storedShare(contributors[1], share.type), share.second);
        // Read back from the stored proposal into the same column.
        EXPECT_EQ(field(share.rights, contributors[0])->text(), share.first);
        EXPECT_EQ(field(share.rights, contributors[1])->text(), share.second);
        EXPECT_EQ(at<QLabel>(QStringLiteral("credits-total-") + QLatin1String(share.rights))->text(), "100%");
    }
    for (const Contributor& contributor : contributors)
        EXPECT_LT(left(field("composition", contributor)), left(field("master", contributor)));
    EXPECT_LT(left(at(QStringLiteral("credits-total-composition"))), left(at(QStringLiteral("credits-total-master"))));
    saveScreenshot(page.get(), QStringLiteral("uneven-shares"));
}

// Follows one split from empty shares through publishing to approval and then refusal, checking
// after each step what the page shows or stores. The steps build on one another, so their order
// matters. The last part looks at names, focus and colours while every panel is filled.
TEST_F(CreditsStudioViewTest, TotalsGatePublishingAndTheProposalIsRecordedAndApproved)
{
    openSong();
    showPage();
    add(creditName);
    // The co-writer sorts first and has no e-mail: it must not be linked to the local writer.
    add(QStringLiteral("Aaron Cowriter"));
    ASSERT_EQ(workspace->contributors().size(), 2);
    // Kept as a copy because the order of this list is compared with the order of the stored
    // entries later on.
    const QList<Contributor> contributors = workspace->contributors();
    for (const Contributor& contributor : contributors) {
        EXPECT_EQ(field("composition", contributor)->text(), "0");
        if (contributor.displayName == creditName) {
            EXPECT_EQ(contributor.linkedUserID, profile.id);
        } else {
            EXPECT_EQ(contributor.linkedUserID, std::nullopt);
        }
    }
    auto* publish = at<QPushButton>(QStringLiteral("credits-publish"));
    auto* compositionTotal = at<QLabel>(QStringLiteral("credits-total-composition"));
    EXPECT_FALSE(publish->isEnabled());

    // Typing keeps only numerals, with the caret where it was typed.
    QLineEdit* first = field("composition", contributors[0]);
    // The letter and the hyphen are dropped as they are typed, leaving "50" with the caret after
    // its second digit. A caret left at 4, where the typed text would have ended, or thrown back
    // to the start would be wrong.
    type(first, QStringLiteral("5a-0"));
    EXPECT_EQ(first->text(), "50");
    EXPECT_EQ(first->cursorPosition(), 2);
    // 50 + 49 is 99, so the total turns red. The "050" typed below counts as 50 and brings it to
    // 100 and to the green, without the field's text having to be rewritten.
    type(field("composition", contributors[1]), QStringLiteral("49"));
    EXPECT_EQ(compositionTotal->text(), "99%");
    EXPECT_EQ(compositionTotal->palette().color(QPalette::WindowText), StudioPalette::signalRed());
    type(field("composition", contributors[1]), QStringLiteral("050"));
    EXPECT_EQ(compositionTotal->text(), "100%");
    EXPECT_EQ(compositionTotal->palette().color(QPalette::WindowText), StudioPalette::signalMoss());
    // The composition is whole, but the master shares are still 0. Both rights must reach 100
    // before publishing is allowed.
    EXPECT_FALSE(publish->isEnabled());
    type(field("master", contributors[0]), QStringLiteral("50"));
    type(field("master", contributors[1]), QStringLiteral("50"));
    ASSERT_TRUE(publish->isEnabled());
    EXPECT_EQ(publish->text(), "Request Approvals");

    publish->click();
    ASSERT_TRUE(fixture.waitFor([&] { return page->activeProposal().has_value(); }));
    const ZoduzeProjectV1 written = TestAccess::projectStore(fixture.loadedAppModel())->read(packagePath).result();
    ASSERT_EQ(written.splitProposals.size(), 1);
    const SplitProposal& stored = written.splitProposals.front();
    EXPECT_FALSE(stored.supersededAt);
    ASSERT_EQ(stored.entries.size(), 4);
    // Entries lie contributor by contributor, composition before master: index 2 is the second
    // contributor's composition and index 3 the same person's master share.
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(stored.entries[index].contributorID, contributors[index / 2].id);
        EXPECT_EQ(stored.entries[index].rightsType, index % 2 ? RightsType::master : RightsType::composition);
    }
    EXPECT_FALSE(stored.proposalHash.isEmpty());
    EXPECT_EQ(at<QLabel>(QStringLiteral("credits-hash"))->text(), QStringLiteral("HASH  ") + stored.proposalHash);
    // The worksheet reads back the stored numbers: the typed 050 comes back as 50.
    EXPECT_EQ(field("composition", contributors[1])->text(), "50");
    EXPECT_EQ(publish->text(), "Publish Revised Proposal");
    EXPECT_EQ(at<QLabel>(QStringLiteral("credits-metric-proposal-value"))->text(), "ACTIVE");

    // The spaces around the note are there to be trimmed: the approval has to store "Fair split"
    // alone.
    at<QLineEdit>(QStringLiteral("credits-note"))->setText(QStringLiteral("  Fair split  "));
    at<QPushButton>(QStringLiteral("credits-approve"))->click();
    ASSERT_TRUE(
        fixture.waitFor([&] { return page->activeProposal() && page->activeProposal()->approvals.size() == 1; }));
    const SplitApproval approval = page->activeProposal()->approvals.front();
    EXPECT_EQ(approval.userID, profile.id);
    EXPECT_EQ(approval.note, QStringLiteral("Fair split"));
    EXPECT_TRUE(fixture.waitFor([&] { return at<QLineEdit>(QStringLiteral("credits-note"))->text().isEmpty(); }));
    EXPECT_EQ(at<QLabel>(QStringLiteral("credits-approved-count"))->text(), "1 APPROVED");
    EXPECT_EQ(at<QLabel>(QStringLiteral("credits-approval-name"))->text(), creditName);
    EXPECT_EQ(at<QLabel>(QStringLiteral("credits-metric-responses-value"))->text(), "1");
    saveScreenshot(page.get(), QStringLiteral("active-proposal-approved"));
    // The rows the approval rebuilt are shown by events the layout posts: let the save end and those run.
    EXPECT_TRUE(waitForIdle(*workspace));
    QCoreApplication::sendPostedEvents();

    // Every control has a name (a percentage field its contributor's and column's), Tab reaches each, and the
    // focus shows on each.
    EXPECT_EQ(field("master", contributors[0])->accessibleName(), contributors[0].displayName + ", Master");
    QList<QWidget*> controls;
    // Gathers what can be operated from the widgets on the page, not from a list of names, so a
    // control added without an accessible name is caught here.
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (!widget->isVisible() || (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QLineEdit*>(widget)))
            continue;
        controls.append(widget);
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
    }
    // Five form fields and Add, four percentages and publishing, the note and the two decisions.
    EXPECT_EQ(controls.size(), 6 + 5 + 3);
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    const FocusWalk walk = walkFocus(at(QStringLiteral("credits-name")), 2 * int(controls.size()));
    // "Add Contributor" is off while the name is empty, and so out of the walk.
    for (QWidget* widget : controls)
        EXPECT_EQ(walk.reached.contains(widget), widget->isEnabled()) << widget->objectName().toStdString();
    EXPECT_TRUE(walk.focusNotShown.isEmpty()) << walk.focusNotShown.join(u' ').toStdString();

    // Typing elsewhere on the page leaves the approvals panel as it is; a decision made from the keyboard
    // keeps the focus on its button in the panel the decision makes anew.
    QPointer<QWidget> approvals = at(QStringLiteral("credits-approvals"));
    QTest::keyClicks(at<QLineEdit>(QStringLiteral("credits-name")), QStringLiteral("Z"));
    EXPECT_EQ(at(QStringLiteral("credits-approvals")), approvals.data());
    // The letter typed a moment ago is removed again, so the form is back as it was before the
    // decision.
    at<QLineEdit>(QStringLiteral("credits-name"))->clear();
    at(QStringLiteral("credits-decline"))->setFocus(Qt::TabFocusReason);
    // The panel and the button pressed here are replaced as a result, so the focus is checked
    // afterwards by object name and not by pointer.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(fixture.waitFor(
        [&] { return page->activeProposal()->approvals.front().decision == ApprovalDecision::declined; }));
    EXPECT_FALSE(approvals) << "made anew";
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"credits-decline");
    EXPECT_TRUE(waitForIdle(*workspace));
    QCoreApplication::sendPostedEvents();

    // Text takes the palette's colours and reads on its backdrop: tape brown in the panels, a moss wash on
    // score black in the disclaimer, score black elsewhere.
    const QList<QColor> inks{StudioPalette::manuscriptIvory(), StudioPalette::manuscriptMuted(),
                             StudioPalette::patinaBronze(),    StudioPalette::signalMoss(),
                             StudioPalette::signalAmber(),     StudioPalette::signalRed()};
    // Counts the labels really examined. If they were hidden or empty, the loop would check
    // nothing and still pass, which the last check rules out.
    int checked = 0;
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        QColor backdrop = StudioPalette::scoreBlack();
        // Climbs from the label towards the page, and the nearest panel or disclaimer on the way
        // decides the backdrop. If neither is met, score black stands.
        for (const QWidget* up = label; up; up = up->parentWidget()) {
            if (qobject_cast<const StudioPanel*>(up)) {
                backdrop = StudioPalette::tapeBrown();
                break;
            }
            if (up->objectName() == u"credits-disclaimer") {
                // The wash is almost transparent, so it is mixed with the colour beneath it first.
                // The contrast has to be measured against the colour that is really seen.
                backdrop = composed(StudioPalette::withAlpha(StudioPalette::signalMoss(), 0.07), backdrop);
                break;
            }
        }
        // Asks for the active colours by name, so the result does not depend on whether the window
        // happens to be active at this moment.
        const QColor ink = label->palette().color(QPalette::Active, QPalette::WindowText);
        EXPECT_TRUE(inks.contains(ink)) << label->text().toStdString();
        EXPECT_GE(contrastRatio(ink, backdrop), 4.5) << label->text().toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

// A decision that cannot be stored keeps the note the writer typed, to decide again.
TEST_F(CreditsStudioViewTest, AFailedDecisionKeepsTheTypedNote)
{
    // Shared with the stores, which may still write as the fixture ends.
    auto failWrites = std::make_shared<std::atomic<bool>>(false);
    // Set before the song is opened, so the stores are made with the hook in place. Writes go
    // through until the flag is turned on, which lets the song, the contributor and the proposal
    // be stored first.
    fixture.adjustEnvironment = [failWrites](StudioAppModel::Environment& environment) {
        environment.projectWriteCheckpoint = [failWrites](ZoduzeProjectWriteCheckpoint) {
            if (*failWrites) throw ZoduzeProjectPackageError::coordinationFailed(QStringLiteral("disk full"));
        };
    };
    openSong();
    // Saved through the workspace instead of the form, since only a proposal to decide on is
    // needed and the page is not shown yet.
    const Contributor writer{.id = Text::newUuid(),
                             .songID = song.id,
                             .linkedUserID = profile.id,
                             .displayName = creditName,
                             .email = std::nullopt,
                             .role = std::nullopt,
                             .proName = std::nullopt,
                             .ipiCAE = std::nullopt,
                             .society = std::nullopt};
    ASSERT_TRUE(fixture.run(workspace->saveContributor(writer)));
    QList<SplitEntry> entries;
    // A single writer holding 100 of each right makes a whole split with the fewest entries, two.
    for (const RightsType type : {RightsType::composition, RightsType::master})
        entries.append(SplitEntry{.id = Text::newUuid(),
                                  .contributorID = writer.id,
                                  .rightsType = type,
                                  .percentage = Decimal(100),
                                  .notes = std::nullopt});
    ASSERT_TRUE(fixture.run(workspace->publishSplitProposal(entries)));
    showPage();
    ASSERT_TRUE(page->activeProposal());

    at<QLineEdit>(QStringLiteral("credits-note"))->setText(QStringLiteral("Fair split"));
    *failWrites = true;
    at<QPushButton>(QStringLiteral("credits-approve"))->click();
    // The error message is the sign that the decision has failed. Reading the note before it
    // appears would prove nothing, as the field is not emptied until a decision has been stored.
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->errorMessage().has_value(); }));
    EXPECT_TRUE(waitForIdle(*workspace));
    EXPECT_EQ(at<QLineEdit>(QStringLiteral("credits-note"))->text(), QStringLiteral("Fair split"));
    // The failed approval must not linger in memory either, or the page would show a decision that
    // is not on disk.
    EXPECT_TRUE(page->activeProposal()->approvals.isEmpty());

    *failWrites = false;
    workspace->setErrorMessage(std::nullopt);
    // Nothing is typed again before this second attempt, so the note found in the approval is the
    // one that outlived the failure.
    at<QPushButton>(QStringLiteral("credits-approve"))->click();
    ASSERT_TRUE(
        fixture.waitFor([&] { return page->activeProposal() && page->activeProposal()->approvals.size() == 1; }));
    EXPECT_EQ(page->activeProposal()->approvals.front().note, QStringLiteral("Fair split"));
    EXPECT_TRUE(fixture.waitFor([&] { return at<QLineEdit>(QStringLiteral("credits-note"))->text().isEmpty(); }));
}

// A new contributor adds a row to the worksheet while another row is being typed in. The row in
// use has to remain the same widget, because one made anew would lose focus and caret.
TEST_F(CreditsStudioViewTest, AShareBeingTypedKeepsItsFocusAndCaretWhileAnotherContributorArrives)
{
    openSong();
    showPage();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    add(QStringLiteral("Bo Writer"));
    const Contributor bo = workspace->contributors().constFirst();
    const QPointer<QLineEdit> share = field("composition", bo);
    type(share, QStringLiteral("425"));
    // Moves the caret from the end to between the 2 and the 5. At the end, where setting a text
    // also leaves it, a lost position would go unnoticed.
    QTest::keyClick(share, Qt::Key_Left);
    ASSERT_TRUE(share->hasFocus());
    ASSERT_EQ(share->cursorPosition(), 2);

    // A co-writer is credited meanwhile, as a synced change adds one.
    Contributor cy;
    cy.id = Text::newUuid();
    cy.songID = workspace->songID();
    cy.displayName = QStringLiteral("Cy Writer");
    ASSERT_TRUE(fixture.run(workspace->saveContributor(cy)));
    // Looks for the child directly, because the row does not exist at first and findChild gives
    // null until it does.
    ASSERT_TRUE(fixture.waitFor(
        [&] { return page->findChild<QLineEdit*>(QStringLiteral("credits-composition-") + Text::uuidText(cy.id)); }));
    // A widget given up with deleteLater stays alive until this event is handled. Handling it now
    // makes a replaced field show as null in the next check instead of passing as still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(share.isNull());
    EXPECT_EQ(field("composition", bo), share.data());
    EXPECT_TRUE(share->hasFocus());
    EXPECT_EQ(share->text(), u"425");
    EXPECT_EQ(share->cursorPosition(), 2);
    // The digit goes in at the caret, turning "425" into "4205". It would read "4250" had the
    // caret moved to the end. The value is kept as typed, even though it is far above 100.
    QTest::keyClicks(share, QStringLiteral("0"));
    EXPECT_EQ(page->compositionValues().value(bo.id), u"4205");
}

}  // namespace
}  // namespace zoduze::testing
