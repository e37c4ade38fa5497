/*
 * Drives the review page of a song and the static rules behind its texts, from anchor labels and
 * import messages to the choice of version and of create form. The rule tests call static
 * functions and need no window, while the page tests share a fixture that opens a song first and
 * then builds the page on its workspace model. Feedback enters as a JSON file written to the
 * fixture's home and picked through a scripted file panel. Links are put straight into the
 * repository and reach the page once the model loads again. Model work finishes in its own time,
 * so the tests wait on a condition before they read the widgets.
 */
#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "Domain/Coding/Json.h"
#include "Domain/Coding/Text.h"
#include "Domain/Review/ReviewFeedbackExchange.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Persistence/LocalStudioRepository.h"
#include "Sync/StudioCloudConfiguration.h"
#include "Views/Review/ReviewStudioView.h"
#include "common/AudioFixtures.h"
#include "common/DarkAppearance.h"
#include "common/PageChecks.h"
#include "common/Screenshot.h"
#include "common/ScriptedFilePanel.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <limits>

namespace zoduze::testing {
namespace {

TEST(ReviewStudioRules, AnchorLabelsShowAudioTimesInMinutesAndSeconds)
{
    // The take's id has no part in the expected texts: the label comes from the name stored in the
    // anchor and from the time alone.
    const QUuid take = QUuid::createUuid();
    const QString label = QStringLiteral("Take 1");
    // Times round to the nearest second before they are split into minutes, so 59.49 stays 0:59
    // while 59.5 becomes 60 seconds and reads 1:00. Minutes are not carried into hours: 3725 = 62
    // × 60 + 5 reads 62:05. A negative time counts as zero. NaN, infinity and 1e19, which is
    // beyond a 64-bit integer, have no whole second to show, so the name stands alone.
    const struct {
        double seconds;
        const char* expected;
    } rows[] = {{0, "Take 1 \u00B7 0:00"},
                {0.5, "Take 1 \u00B7 0:01"},
                {59.49, "Take 1 \u00B7 0:59"},
                {59.5, "Take 1 \u00B7 1:00"},
                {65.4, "Take 1 \u00B7 1:05"},
                {600, "Take 1 \u00B7 10:00"},
                {3725, "Take 1 \u00B7 62:05"},
                {-3, "Take 1 \u00B7 0:00"},
                {std::numeric_limits<double>::quiet_NaN(), "Take 1"},
                {std::numeric_limits<double>::infinity(), "Take 1"},
                {1e19, "Take 1"}};
    for (const auto& row : rows)
        EXPECT_EQ(ReviewStudioView::anchorLabel(FeedbackAnchor::audio(take, row.seconds, label)),
                  QString::fromUtf8(row.expected))
            << row.seconds;
    // A line anchor has no time, so its stored label comes back unchanged.
    EXPECT_EQ(ReviewStudioView::anchorLabel(FeedbackAnchor::line(QUuid::createUuid(), QUuid::createUuid(),
                                                                 QStringLiteral("Chorus \u00B7 line 2"))),
              QStringLiteral("Chorus \u00B7 line 2"));
}

TEST(ReviewStudioRules, ImportStatusSelectionAndVariant)
{
    const std::optional<QString> earlier = QStringLiteral("earlier");
    // No count means that no import came about, and the earlier message stays. A count of 0 is a
    // result of its own and replaces the message, so the two must not be folded into one case.
    EXPECT_EQ(ReviewStudioView::importStatusAfter(earlier, std::nullopt), earlier);
    EXPECT_EQ(ReviewStudioView::importStatusAfter(earlier, 0), QStringLiteral("This feedback was already imported."));
    EXPECT_EQ(ReviewStudioView::importStatusAfter(std::nullopt, 1),
              QStringLiteral("Imported 1 review comment into this local project."));
    // One and three are both tried because the noun changes with the count.
    EXPECT_EQ(ReviewStudioView::importStatusAfter(std::nullopt, 3),
              QStringLiteral("Imported 3 review comments into this local project."));

    SongVersion newer;
    newer.id = QUuid::createUuid();
    SongVersion older;
    older.id = QUuid::createUuid();
    // With nothing selected the first version of the list is taken, so the order in which the
    // versions are passed decides. A selection that is already there is kept even when it is not
    // the first, and an empty list gives no selection.
    EXPECT_EQ(ReviewStudioView::defaultSelection(std::nullopt, {newer, older}), newer.id);
    EXPECT_EQ(ReviewStudioView::defaultSelection(older.id, {newer, older}), older.id);
    EXPECT_EQ(ReviewStudioView::defaultSelection(std::nullopt, {}), std::nullopt);

    using Variant = ReviewStudioView::CreateVariant;
    // The first argument outweighs the second: without the cloud the answer is the same with or
    // without versions. Only when the first is true does the second choose between the form and
    // the hint that there are no versions.
    EXPECT_EQ(ReviewStudioView::createVariant(false, true), Variant::cloudUnavailable);
    EXPECT_EQ(ReviewStudioView::createVariant(false, false), Variant::cloudUnavailable);
    EXPECT_EQ(ReviewStudioView::createVariant(true, false), Variant::noVersions);
    EXPECT_EQ(ReviewStudioView::createVariant(true, true), Variant::form);
}

class ReviewStudioViewTest : public testing::DarkAppearanceTest {
protected:
    // Has to run before showPage, which dereferences the workspace set here. The wait covers both
    // the song's arrival and the end of loading, so a test doesn't start on a half-filled model.
    // It checks with EXPECT because gtest's ASSERT macros return without a value and so can't
    // stand in a function that returns one.
    SongWorkspaceModel& openSong()
    {
        song = fixture.addSong(QStringLiteral("Night Bus"));
        workspace = fixture.workspaceModel(song.id);
        EXPECT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
        return *workspace;
    }

    // Builds a new page on the workspace as it is at this moment, so a test that needs data from
    // the start prepares it before this call. The events are processed once more after the window
    // is exposed, to let work posted while showing it run before the first check.
    ReviewStudioView* showPage()
    {
        page = std::make_unique<ReviewStudioView>(*workspace);
        page->resize(1100, 1100);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        QCoreApplication::processEvents();
        return page.get();
    }

    // The titles of the buttons a row shows.
    static QStringList shownButtons(const QWidget* row)
    {
        // isVisibleTo asks whether a button would show if the row did, so a button hidden by the
        // row itself is left out, whatever the state of the widgets around the row.
        QStringList titles;
        for (const QPushButton* button : row->findChildren<QPushButton*>())
            if (button->isVisibleTo(row)) titles.append(button->text());
        return titles;
    }

    // Looks below the current page, so showPage must have run. The name is looked up afresh on
    // each call, which is how a test finds out whether a row is still the same widget after an
    // update.
    template <typename T = QWidget>
    T* at(const QString& name)
    {
        return control<T>(page.get(), name);
    }

    // A feedback file for `version` with `comments`, as the review page writes it.
    QString feedbackFile(const QString& name, const QUuid& songID, const SongVersion& version,
                         const QList<ReviewFeedback>& comments)
    {
        // The file is dated one minute back, which places it after the comments that the import
        // test dates five minutes back.
        const ReviewFeedbackExchangeV1 exchange{zoduzeReviewFeedbackFormat,
                                                zoduzeReviewFeedbackFormatVersion,
                                                songID,
                                                version.id,
                                                QDateTime::currentDateTimeUtc().addSecs(-60),
                                                comments};
        const QByteArray text = Json::encode(exchange, Json::DateCoding{Json::DateForm::Iso8601Fractional});
        const QString path = fixture.home.filePath(name);
        QFile file(path);
        // Comparing the count with the text's size catches a short write as well as a failed one.
        // The file is closed when `file` goes out of scope, so the bytes are on disk before the
        // caller can use the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        return path;
    }

    // Members are destroyed from the last to the first, so the page goes before the workspace it
    // refers to, and the workspace before the fixture it came from. A new member that refers to
    // another belongs below it.
    StudioTestFixture fixture;
    ScriptedFilePanel panels;
    SongRecord song;
    std::shared_ptr<SongWorkspaceModel> workspace;
    std::unique_ptr<ReviewStudioView> page;
};

TEST_F(ReviewStudioViewTest, WithoutCloudOrVersionsOffersNothingButTheComingSoonNote)
{
    openSong();
    showPage();
    EXPECT_TRUE(at(QStringLiteral("review-cloud-banner"))->isVisible());
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("review-banner-local")), nullptr);
    EXPECT_EQ(control<QLabel>(at(QStringLiteral("review-create-note")), QStringLiteral("text"))->text(),
              QStringLiteral("Cloud review is coming soon in this beta."));
    // findChild finds hidden widgets too, so a null result means that these buttons were not
    // created at all, which is more than not being visible.
    for (const char* absent :
         {"review-banner-sign-in", "review-create-sign-in", "review-create-prepare-pack", "review-banner-prepare-pack"})
        EXPECT_EQ(page->findChild<QWidget*>(QString::fromLatin1(absent)), nullptr) << absent;
    EXPECT_FALSE(at(QStringLiteral("review-links-panel"))->isVisible());
    // The counter shows a zero where there is no feedback, while the import status has no text to
    // give yet and stays hidden.
    EXPECT_EQ(at<QLabel>(QStringLiteral("review-open-count"))->text(), QStringLiteral("0 OPEN"));
    EXPECT_GE(at(QStringLiteral("review-feedback-empty"))->height(), 270);
    EXPECT_FALSE(at(QStringLiteral("review-import-status"))->isVisible());
    saveScreenshot(page.get(), QStringLiteral("no-versions"));

    // A first version arriving while the page is shown brings the way to the local review pack.
    fixture.run(workspace->createVersion(QStringLiteral("Demo"), std::nullopt, {}));
    ASSERT_FALSE(workspace->versions().isEmpty());
    // Nobody picked a version here: the page takes up the new one by itself, as defaultSelection
    // does for a list with no earlier selection.
    EXPECT_EQ(page->selectedVersionID(), workspace->versions().first().id);
    // The same button was checked to be absent above, so finding it now shows that the page was
    // updated in place. The click changes the mode of the model, not of the page, which is why the
    // result is read from the workspace.
    at<QPushButton>(QStringLiteral("review-create-prepare-pack"))->click();
    EXPECT_EQ(workspace->mode(), WorkspaceMode::handoff);
}

TEST_F(ReviewStudioViewTest, AControlReachedByTabFromOutsideThePageIsScrolledIntoView)
{
    openSong();
    // The page below a field of the window, as the song window's toolbar stands above a mode.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Qt's Tab order starts out as the order of creation, so the field has to be made before the
    // page for Tab to lead from one into the other.
    auto* outside = new QLineEdit(&window);
    outside->setObjectName(QStringLiteral("outside"));
    auto* review = new ReviewStudioView(*workspace, &window);
    layout->addWidget(outside);
    layout->addWidget(review, 1);
    // The height of 420 is what makes the page scroll. In a window tall enough for the whole page
    // the import button would be in view from the start and the test would show nothing, which the
    // ASSERT below guards against.
    window.resize(900, 420);
    window.show();
    window.activateWindow();
    // Keyboard focus belongs to the active window, so QApplication::focusWidget() can't be relied
    // on before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QCoreApplication::processEvents();
    QWidget* import = control(review, QStringLiteral("review-import-button"));
    // Maps the control's top left corner into the viewport and asks for the whole rectangle to
    // fit, so a control that is cut off at an edge doesn't count as in view.
    const auto inView = [&](QWidget* control) {
        const QRect shown(control->mapTo(review->viewport(), QPoint()), control->size());
        return review->viewport()->rect().contains(shown);
    };
    ASSERT_FALSE(inView(import)) << "the page is taller than its window";

    // Shift+Tab from the field goes round to the page's last control, at its foot.
    outside->setFocus(Qt::TabFocusReason);
    QTest::keyClick(outside, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), import);
    EXPECT_TRUE(inView(import));
    saveScreenshot(&window, QStringLiteral("import-focused-from-outside"));
    // Tab from there leaves the page; Tab again comes back to its first control, scrolled to.
    QTest::keyClick(import, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), outside);
    QTest::keyClick(outside, Qt::Key_Tab);
    QWidget* first = QApplication::focusWidget();
    // The ancestor check comes before inView, whose mapTo needs the viewport to be a parent of the
    // control.
    ASSERT_TRUE(first && review->isAncestorOf(first));
    EXPECT_TRUE(inView(first)) << first->objectName().toStdString();
}

TEST_F(ReviewStudioViewTest, ConfiguredWithoutSessionAsksForSignInFromBothPlaces)
{
    // Set before openSong, the first call here that asks the fixture for a song and its model. The
    // configuration alone makes the cloud configured but not available, as no session goes with
    // it, and that is the state in which the page asks for a sign-in.
    fixture.adjustEnvironment = [](StudioAppModel::Environment& environment) {
        environment.cloudConfiguration = StudioCloudConfiguration{
            QUrl(QStringLiteral("https://backend.example.com")), QStringLiteral("publishable"),
            QUrl(QStringLiteral("zoduze-studio://auth/callback")), QUrl(QStringLiteral("https://review.example.com"))};
    };
    openSong();
    ASSERT_TRUE(workspace->isCloudConfigured());
    ASSERT_FALSE(workspace->isCloudAvailable());
    showPage();
    // The page only sends a signal and leaves the account to its owner. One spy counts both
    // buttons, so two clicks must give exactly two requests.
    QSignalSpy requests(page.get(), &ReviewStudioView::cloudAccountRequested);
    EXPECT_EQ(control<QLabel>(at(QStringLiteral("review-create-note")), QStringLiteral("text"))->text(),
              QStringLiteral("Sign in to create a review link."));
    at<QPushButton>(QStringLiteral("review-banner-sign-in"))->click();
    at<QPushButton>(QStringLiteral("review-create-sign-in"))->click();
    EXPECT_EQ(requests.count(), 2);
    saveScreenshot(page.get(), QStringLiteral("sign-in"));
}

TEST_F(ReviewStudioViewTest, ImportsResolvesAndManagesLinks)
{
    openSong();
    // A take of a little over two minutes, so that a comment can point 125 seconds into it.
    const QString audio = fixture.home.filePath(QStringLiteral("take.wav"));
    // 8000 × 126 frames at 8000 a second last 126 seconds, so the comment at 125 seconds still
    // falls inside the take.
    writeAudioFile(audio, wav16, 8000, 1, 8000 * 126, sine(440, 8000));
    ASSERT_TRUE(fixture.run(workspace->importAudio(audio, TakeSource::imported)));
    ASSERT_EQ(workspace->takes().size(), 1);
    const SongTake take = workspace->takes().first();
    // The version contains the take, so the audio comment below points at something that the
    // version holds.
    fixture.run(workspace->createVersion(QStringLiteral("Demo"), std::nullopt, {take.id}));
    ASSERT_EQ(workspace->versions().size(), 1);
    const SongVersion version = workspace->versions().first();

    const QList<SongSection> sections = version.document->sections();
    ASSERT_FALSE(sections.isEmpty());
    // A reference into the local list `sections`, which therefore has to stay alive as long as
    // `chorus` is used. It is simply the first section: the wording shown later comes from the
    // anchor's own label.
    const SongSection& chorus = sections.first();
    ASSERT_GE(chorus.lines.size(), 1);
    const QDateTime written = QDateTime::currentDateTimeUtc().addSecs(-300);
    const QList<ReviewFeedback> comments{
        {QUuid::createUuid(), song.id, version.id, QStringLiteral("Ada"),
         FeedbackAnchor::line(chorus.id, chorus.lines.last().id, QStringLiteral("Chorus \u00B7 line 2")),
         QStringLiteral("The rhyme lands early."), std::nullopt, written},
        {QUuid::createUuid(), song.id, version.id, QStringLiteral("Ben"),
         FeedbackAnchor::audio(take.id, 125, QStringLiteral("Take 1")), QStringLiteral("Lovely breath here."),
         std::nullopt, written.addSecs(10)}};
    const QString file = feedbackFile(QStringLiteral("notes.zuvezidozirari"), song.id, version, comments);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    // `order` puts the last date that many seconds back, so the three links get different times
    // and don't tie when they are sorted by it.
    const auto link = [&](std::optional<QUrl> url, QDateTime expires, int order) {
        return ReviewLink{QUuid::createUuid(), song.id, version.id, std::move(url), expires, false, std::nullopt,
                          now.addSecs(-order)};
    };
    const ReviewLink active = link(QUrl(QStringLiteral("https://review.example.com/r/1")), now.addDays(7), 1);
    const ReviewLink expired = link(QUrl(QStringLiteral("https://review.example.com/r/2")), now.addDays(-1), 2);
    const ReviewLink withoutAddress = link(std::nullopt, now.addDays(3), 3);
    // Written past the workspace model, which knows nothing of these links until the load below.
    // Each save is waited for, so that the load finds all three.
    for (const ReviewLink& seeded : {active, expired, withoutAddress})
        TestAccess::repository(fixture.loadedAppModel())->saveReviewLink(seeded).waitForFinished();
    fixture.run(workspace->load());
    showPage();

    // Import through the panel, then again.
    panels.choose({file});
    at<QPushButton>(QStringLiteral("review-import-button"))->click();
    // The click only starts the import. The page has no status before the first one, so the
    // presence of any status marks its end.
    ASSERT_TRUE(fixture.waitFor([&] { return page->importStatus().has_value(); }));
    EXPECT_EQ(at<QLabel>(QStringLiteral("review-import-status"))->text(),
              QStringLiteral("Imported 2 review comments into this local project."));
    EXPECT_EQ(at<QLabel>(QStringLiteral("review-open-count"))->text(), QStringLiteral("2 OPEN"));
    QStringList anchors;
    for (QLabel* label : page->findChildren<QLabel*>(QStringLiteral("review-comment-anchor")))
        anchors.append(label->text());
    // 125 seconds are 2 × 60 + 5 and read 2:05. The check looks for the labels anywhere in the
    // list and so doesn't depend on the order of the comments.
    EXPECT_TRUE(anchors.contains(QStringLiteral("Take 1 \u00B7 2:05"))) << anchors.join(u'|').toStdString();
    EXPECT_TRUE(anchors.contains(QStringLiteral("Chorus \u00B7 line 2")));
    // The panel gets no new script, so the same file is chosen again. Its comments are already
    // there, which makes this the count of zero and not a second pair.
    at<QPushButton>(QStringLiteral("review-import-button"))->click();
    ASSERT_TRUE(fixture.waitFor([&] { return page->importStatus() == "This feedback was already imported."; }));

    // A file of another song: the model says why, the status line stays.
    const QString foreign = feedbackFile(QStringLiteral("other.zuvezidozirari"), QUuid::createUuid(), version, {});
    panels.choose({foreign});
    at<QPushButton>(QStringLiteral("review-import-button"))->click();
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->errorMessage().has_value(); }));
    // The version is the right one and the comment list is empty, so the song id is what the
    // refusal rests on. The error goes to the model, and the page treats it like an import without
    // a count: the last status stays.
    EXPECT_EQ(workspace->errorMessage(), QStringLiteral("This feedback belongs to a different song."));
    EXPECT_EQ(page->importStatus(), QStringLiteral("This feedback was already imported."));

    // Links: the active one expires in a week; the others read as the rules say.
    const QString activeID = Text::uuidText(active.id);
    // The pointer is kept to the end of the test, where it is compared with a fresh lookup. By now
    // a little less than seven days are left, and the text still says 7, so the remainder is not
    // cut down to whole days.
    auto* activeRow = at(QStringLiteral("review-link-") + activeID);
    EXPECT_EQ(control<QLabel>(activeRow, QStringLiteral("review-link-expiry"))->text(),
              QStringLiteral("Expires in 7 days"));
    auto* expiredRow = at(QStringLiteral("review-link-") + Text::uuidText(expired.id));
    EXPECT_EQ(control<QLabel>(expiredRow, QStringLiteral("review-link-expiry"))->text(),
              QStringLiteral("Expired or revoked"));
    // An expired link can still be copied but has nothing left to revoke. The link without an
    // address is the reverse: there is nothing to copy, yet it can be revoked.
    EXPECT_EQ(shownButtons(expiredRow), QStringList{QStringLiteral("Copy")});
    auto* bareRow = at(QStringLiteral("review-link-") + Text::uuidText(withoutAddress.id));
    EXPECT_EQ(control<QLabel>(bareRow, QStringLiteral("review-link-address"))->text(),
              QStringLiteral("Review link unavailable"));
    EXPECT_EQ(shownButtons(bareRow), QStringList{QStringLiteral("Revoke")});

    saveScreenshot(page.get(), QStringLiteral("links-and-comments"));

    // Every control has a name a screen reader can speak, Tab reaches each, and the focus shows on each.
    QList<QWidget*> controls;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (!widget->isVisible() || (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QComboBox*>(widget)))
            continue;
        controls.append(widget);
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
    }
    // Two ways to the review pack, Copy twice, Revoke twice, Resolve twice and the import.
    EXPECT_EQ(controls.size(), 2 + 2 + 2 + 2 + 1);
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    // Nine controls allow 18 steps, enough to go round the page and past other widgets that take
    // the focus on the way.
    const FocusWalk walk = walkFocus(at(QStringLiteral("review-banner-prepare-pack")), 2 * int(controls.size()));
    for (QWidget* widget : controls) EXPECT_TRUE(walk.reached.contains(widget)) << widget->objectName().toStdString();
    EXPECT_TRUE(walk.focusNotShown.isEmpty()) << walk.focusNotShown.join(u' ').toStdString();

    // Text takes the palette's colours, and reads on its backdrop: the panels and link rows are tape brown,
    // the banner an amber wash on score black, the rest score black.
    const QList<QColor> inks{StudioPalette::manuscriptIvory(), StudioPalette::manuscriptMuted(),
                             StudioPalette::patinaBronze(),    StudioPalette::patinaBronzeBright(),
                             StudioPalette::signalMoss(),      StudioPalette::signalAmber()};
    // Climbs from the widget to the nearest parent that paints a known background, so the
    // innermost one wins. The amber is laid over score black at 8 percent, because contrast has to
    // be measured against the colour that is seen and not against the wash alone.
    const auto backdrop = [](const QWidget* widget) {
        for (const QWidget* up = widget; up; up = up->parentWidget()) {
            if (qobject_cast<const StudioPanel*>(up) || up->objectName().startsWith(u"review-link-"))
                return StudioPalette::tapeBrown();
            if (up->objectName() == u"review-cloud-banner")
                return composed(StudioPalette::withAlpha(StudioPalette::signalAmber(), 0.08),
                                StudioPalette::scoreBlack());
        }
        return StudioPalette::scoreBlack();
    };
    int checked = 0;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        auto* label = qobject_cast<QLabel*>(widget);
        auto* button = qobject_cast<QPushButton*>(widget);
        // A flat button usually paints no background of its own, so its text stands on what lies
        // behind it, as a label's does. Other buttons are left out, since the backdrop found here
        // would not be theirs.
        const bool rowButton = button && button->isFlat();
        if (!widget->isVisible() || !(label || rowButton)) continue;
        if (label && label->text().isEmpty()) continue;
        const QColor ink = widget->palette().color(QPalette::Active,
                                                   label ? QPalette::WindowText : QPalette::ButtonText);
        const QString text = label ? label->text() : button->text();
        EXPECT_TRUE(inks.contains(ink)) << text.toStdString();
        // 4.5 to 1 is the contrast that the WCAG level AA asks for text of normal size.
        EXPECT_GE(contrastRatio(ink, backdrop(widget)), 4.5) << text.toStdString();
        ++checked;
    }
    // Keeps the loop from passing with nothing checked, should the filters above ever skip too
    // much.
    EXPECT_GT(checked, 20);

    // Put there first, so that the address found afterwards can only come from the click.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    at<QPushButton>(QStringLiteral("review-link-copy-") + activeID)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://review.example.com/r/1"));

    // Revoking one link keeps the other rows, and the focus on the expired link's Copy.
    auto* expiredCopy = at<QPushButton>(QStringLiteral("review-link-copy-") + Text::uuidText(expired.id));
    expiredCopy->setFocus(Qt::TabFocusReason);
    at<QPushButton>(QStringLiteral("review-link-revoke-") + activeID)->click();
    // Reads through the pointer taken before the revocation, so the row must be updated in place.
    // Once revoked it offers the same single button as the expired link.
    ASSERT_TRUE(fixture.waitFor([&] { return shownButtons(activeRow) == QStringList{QStringLiteral("Copy")}; }));
    EXPECT_EQ(control<QLabel>(activeRow, QStringLiteral("review-link-expiry"))->text(),
              QStringLiteral("Expired or revoked"));
    EXPECT_EQ(at(QStringLiteral("review-link-") + activeID), activeRow);
    EXPECT_EQ(QApplication::focusWidget(), expiredCopy);

    // Resolve, then reopen. The other comment's row stays as it was, with the keyboard focus on its button.
    const QString resolveName = QStringLiteral("review-comment-resolve-") + Text::uuidText(comments[0].id);
    auto* otherButton = at<QPushButton>(QStringLiteral("review-comment-resolve-") + Text::uuidText(comments[1].id));
    otherButton->setFocus(Qt::TabFocusReason);
    // Takes the comment as the model holds it after the import, not the local one it was made
    // from. The iterators come from separate calls of feedback(), which works only while each call
    // returns the same list.
    const auto held = std::find_if(workspace->feedback().begin(), workspace->feedback().end(),
                                   [&](const ReviewFeedback& comment) { return comment.id == comments[0].id; });
    ASSERT_NE(held, workspace->feedback().end());
    // Goes through the model, so the page must follow a change that it didn't start. The way back
    // below uses the button, which covers the other direction.
    fixture.run(workspace->resolve(*held));
    ASSERT_TRUE(fixture.waitFor([&] { return at<QLabel>(QStringLiteral("review-open-count"))->text() == "1 OPEN"; }));
    EXPECT_EQ(at<QPushButton>(resolveName)->text(), QStringLiteral("Reopen"));
    EXPECT_EQ(at<QPushButton>(QStringLiteral("review-comment-resolve-") + Text::uuidText(comments[1].id)), otherButton);
    EXPECT_EQ(QApplication::focusWidget(), otherButton);
    at<QPushButton>(resolveName)->click();
    ASSERT_TRUE(fixture.waitFor([&] { return at<QLabel>(QStringLiteral("review-open-count"))->text() == "2 OPEN"; }));
}

}  // namespace
}  // namespace zoduze::testing
