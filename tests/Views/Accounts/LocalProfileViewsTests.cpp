/*
 * Drives a writer's profile from typed fields to stored files, through the draft, the avatar
 * conversion, the editor sheet and the first-launch onboarding. Text typed into a field reaches a
 * draft, the draft builds a profile record, and a save through the app model ends in profile.json
 * and avatar.png or in an error shown on the sheet. The helpers at the top draw test pictures and
 * check any sheet for readable text and a complete Tab walk. Saves answer later, so a test waits
 * for a visible change before it reads the result.
 */
#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioPalette.h"
#include "Foundation/UserDefaults.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Views/Accounts/LocalProfileAvatarView.h"
#include "Views/Accounts/LocalProfileDraft.h"
#include "Views/Accounts/LocalProfileEditorSheet.h"
#include "Views/Accounts/LocalProfileIdentityEditor.h"
#include "Views/Accounts/LocalProfileOnboardingView.h"
#include "common/DarkAppearance.h"
#include "common/PageChecks.h"
#include "common/Screenshot.h"
#include "common/ScriptedFilePanel.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace zoduze::testing {
namespace {

// Encodes in memory, through a buffer that has to be open for writing before the image is saved
// into it. PNG loses nothing, so the tests can compare single pixels exactly after a round trip.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Left half red, right half blue; a green band across the middle third of the height.
QImage halves(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    // The blue half takes the odd column when the width is odd. The band is painted last, over
    // both halves: at a height of 512 it starts at y = 170 and is 170 rows high, so it ends at
    // 339.
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    painter.fillRect(0, height / 3, width, height / 3, Qt::green);
    return image;
}

// Bytes that cannot be decoded give a null image, whose size then fails the callers' check against
// 512 x 512. The fixed format keeps the alpha channel for the transparency probes.
QImage decoded(const QByteArray& bytes)
{
    return QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32);
}

// The colour that covers most of `area` of `image`: the backdrop under a text, which covers far less.
QColor backdrop(const QImage& image, const QRect& area)
{
    // Counts each colour inside the part of the area that lies on the picture. The area has to
    // overlap the picture, since the answer is read from at least one counted pixel.
    QHash<QRgb, int> counts;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y) {
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            ++counts[image.pixel(x, y)];
    }
    auto most = counts.cbegin();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Only a higher count replaces the leader, so between equal counts the first one met in
        // the hash's order stays, and that order is not fixed.
        if (it.value() > most.value()) most = it;
    }
    return QColor(most.key());
}

// Every visible text of `sheet` is drawn in a palette colour that stands 4.5:1 against what lies under it in
// the sheet's own picture.
void expectReadableText(QWidget* sheet)
{
    const QList<QColor> palette{StudioPalette::scoreBlack(),         StudioPalette::manuscriptIvory(),
                                StudioPalette::manuscriptMuted(),    StudioPalette::patinaBronze(),
                                StudioPalette::patinaBronzeBright(), StudioPalette::signalMoss(),
                                StudioPalette::signalRed()};
    const QImage picture = sheet->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Widget positions are in logical units while the grabbed picture is in device pixels. At a
    // scale of 2, a label at (10, 20) is looked up from pixel (20, 40).
    const qreal scale = picture.devicePixelRatio();
    int checked = 0;
    for (QWidget* widget : sheet->findChildren<QWidget*>()) {
        auto* label = qobject_cast<QLabel*>(widget);
        auto* button = qobject_cast<QPushButton*>(widget);
        if (!widget->isVisible() || (!label && !button)) continue;
        if (label && label->text().isEmpty()) continue;  // a picture
        // A button with the primary style is judged by the score black ink, not by its palette's
        // window text, which is what is read for labels and other buttons.
        const bool primary = button && qobject_cast<StudioPrimaryButtonStyle*>(button->style());
        const QColor ink = primary ? StudioPalette::scoreBlack()
                                   : widget->palette().color(QPalette::Active, QPalette::WindowText);
        const QString text = label ? label->text() : button->text();
        // Two separate demands: the ink must be one of the listed palette colours, and it must
        // also stand out from the backdrop found under it. A palette colour on a wrong surface
        // still fails the second.
        EXPECT_TRUE(palette.contains(ink)) << text.toStdString() << " in " << ink.name().toStdString();
        const QRect area(widget->mapTo(sheet, QPoint(0, 0)) * scale, widget->size() * scale);
        const QColor under = backdrop(picture, area);
        EXPECT_GE(contrastRatio(ink, under), 4.5) << text.toStdString() << " on " << under.name().toStdString();
        ++checked;
    }
    // Without this a sheet whose texts were not found would pass with nothing checked. At least
    // eleven texts have to be examined.
    EXPECT_GT(checked, 10);
}

// From the first control, Tab reaches `order` (object names) in that order and comes back round; each control
// is named for assistive technology and looks different while it holds the focus.
void expectProfileFocusWalk(QWidget* sheet, const QStringList& order)
{
    // Key presses and focus only behave as they do for a person while the window is active. An
    // ASSERT that fails in here leaves this helper alone; the calling test goes on after it.
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    QStringList focusable;
    for (QWidget* widget : sheet->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !(widget->focusPolicy() & Qt::TabFocus)) continue;
        focusable.append(widget->objectName());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << widget->objectName().toStdString();
    }
    // Children are found in the order of the object tree, not of the Tab chain, so both lists are
    // sorted and this compares only which controls there are. A control missing from the expected
    // list fails here, and the walk below checks the order.
    std::sort(focusable.begin(), focusable.end());
    QStringList expected = order;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(focusable, expected);

    // Into the first control with the Tab key, as a person comes to it.
    control(sheet, order.last())->setFocus(Qt::TabFocusReason);
    // The focus was put on the last control, so this one key press has to wrap round to the first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QStringList reached;
    // Reads one more control than there are names: for nine names ten are recorded, and the tenth
    // must be the first again. The key press of the last round then moves the focus on to the
    // second control, which is where the walk leaves it.
    for (int step = 0; step <= order.size(); ++step) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        reached.append(focused->objectName());
        EXPECT_TRUE(showsFocus(focused)) << focused->objectName().toStdString();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(reached, order + QStringList{order.first()});
}

// Gives each test a temporary folder for its picture files, removed with the fixture, and a way of
// typing that reaches the draft. The onboarding and editor fixtures below build on it.
class LocalProfileViewsTest : public testing::DarkAppearanceTest {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        return StudioTestFixture::placeFile(folder.filePath(name), bytes);
    }

    // Types into a field as a person would, so that the field's edit reaches the draft.
    static void type(QLineEdit* field, const QString& text)
    {
        // Clearing first makes the new text replace the old one instead of joining it. The signal
        // carries what the field holds afterwards, which need not be the text that was passed in.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        field->insert(text);
        emit field->textEdited(field->text());
    }

    QTemporaryDir folder;
};

// Builds one draft from nothing and one from a stored profile, then takes two records from the
// second to see which fields change between them.
TEST_F(LocalProfileViewsTest, TheDraftStartsFromTheProfileOrTheLocalUserAndBuildsAFreshRecord)
{
    const QUuid localUser = QUuid::createUuid();
    LocalProfileDraft empty(std::nullopt, std::nullopt, localUser);
    EXPECT_EQ(empty.id(), localUser);
    EXPECT_EQ(empty.primaryRole(), WriterPrimaryRole::songwriter);
    EXPECT_TRUE(empty.displayName().isEmpty() && empty.creditName().isEmpty() && empty.companyOrPublisher().isEmpty()
                && empty.location().isEmpty());
    EXPECT_FALSE(empty.errorMessage());
    // Five seconds of slack, in either direction, allow for a slow machine between making the
    // draft and reading the clock.
    EXPECT_LE(qAbs(empty.createdAt().secsTo(QDateTime::currentDateTimeUtc())), 5);

    LocalWriterProfileV1 stored = StudioTestFixture::makeProfile(QStringLiteral("Ada"), std::nullopt,
                                                                 WriterPrimaryRole::producer);
    stored.location = QStringLiteral("Lisbon");
    LocalProfileDraft draft(stored, QByteArray("bytes"), localUser);
    EXPECT_EQ(draft.id(), stored.id);
    EXPECT_EQ(draft.creditName(), QString());
    const LocalWriterProfileV1 first = draft.profile();
    // The stored profile had no credit name, yet the draft gives an empty string and not an absent
    // value. Code that compares a draft's record with a stored one has to allow for this.
    EXPECT_EQ(first.creditName, std::optional<QString>(QString()));
    EXPECT_EQ(first.location, std::optional<QString>(QStringLiteral("Lisbon")));
    EXPECT_EQ(first.primaryRole, WriterPrimaryRole::producer);
    EXPECT_EQ(first.createdAt, stored.createdAt);
    // The draft was given picture bytes, but its record names no avatar file: the bytes are read
    // from the draft apart from the record.
    EXPECT_FALSE(first.avatarFileName);
    // Date-times count in milliseconds, so two records built at once could carry the same update
    // time and the next check would fail by chance. Once that time is levelled below, the records
    // must be equal in all else.
    QTest::qSleep(2);
    LocalWriterProfileV1 second = draft.profile();
    EXPECT_NE(second.updatedAt, first.updatedAt);
    second.updatedAt = first.updatedAt;
    EXPECT_EQ(second, first);
}

// Each source shape is converted to a 512 x 512 square and probed at a few pixels. The probes stay
// away from the seams between colours, where scaling may blend the two sides.
TEST_F(LocalProfileViewsTest, AnAvatarFillsTheSquareCroppedEvenlyAndKeepsTransparency)
{
    struct Probe {
        QPoint at;
        QColor colour;
    };
    QImage clear(200, 200, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    // The unnamed painter ends with this statement, so the picture is complete before it is copied
    // into the table. The blue square covers 50 to 149 of 200; at scale 2.56 it starts at 128 and
    // ends before 384, leaving both probed corners clear.
    QPainter(&clear).fillRect(50, 50, 100, 100, Qt::blue);
    const struct {
        const char* name;
        QImage source;
        QList<Probe> probes;
    } rows[] = {
        // 1024 x 512 at scale 1 from x = -256: the middle square, red left of 256 and blue right of it.
        {"wide", halves(1024, 512), {{{250, 10}, Qt::red}, {{262, 10}, Qt::blue}, {{10, 256}, Qt::green}}},
        // 100 x 200 at scale 5.12 from y = -256: the middle band covers y from 85 to 427 or so.
        {"tall",
         halves(100, 200),
         {{{10, 10}, Qt::red}, {{10, 70}, Qt::red}, {{10, 100}, Qt::green}, {{500, 440}, Qt::blue}}},
        // 2000 x 2000 shrinks into the square, nothing cut off.
        {"large", halves(2000, 2000), {{{5, 5}, Qt::red}, {{506, 5}, Qt::blue}, {{5, 256}, Qt::green}}},
        {"transparent", clear, {{{5, 5}, Qt::transparent}, {{256, 256}, Qt::blue}, {{506, 506}, Qt::transparent}}},
    };
    // To trace a probe, undo the crop and the scale. In "wide", x = 250 is source column 506, left
    // of the seam at 512 and so red, while 262 is column 518 and blue. In "tall", y = 440 is
    // source row (440 + 256) / 5.12, about 136, just past the green band that ends at 131.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QImage avatar = decoded(
            LocalProfileIdentityEditor::avatarPNGData(write(QString::fromLatin1(row.name) + ".png", png(row.source))));
        ASSERT_EQ(avatar.size(), QSize(512, 512));
        // Comparing the packed value includes alpha, so a clear pixel that came out as opaque
        // black would fail.
        for (const Probe& probe : row.probes)
            EXPECT_EQ(avatar.pixelColor(probe.at).rgba(), probe.colour.rgba()) << probe.at.x() << "," << probe.at.y();
    }
}

// Pins the size limit from both sides, then feeds the editor files it cannot use, and last shows
// that it recovers with a good one.
TEST_F(LocalProfileViewsTest, AnUnusableAvatarFileIsReportedAndKeepsThePreviousPhoto)
{
    QByteArray limit = png(halves(64, 64));
    // The padding brings the file to exactly 20971520 bytes, that is 20 x 1024 x 1024, which is
    // still accepted. The first row below adds a single zero byte to the same data and has to be
    // refused.
    limit.append(QByteArray(20971520 - limit.size(), '\0'));  // a decoder stops at the image's end
    EXPECT_EQ(decoded(LocalProfileIdentityEditor::avatarPNGData(write("limit.png", limit))).size(), QSize(512, 512));

    const QByteArray photo = png(halves(32, 32));
    LocalProfileDraft draft(std::nullopt, photo, QUuid::createUuid());
    LocalProfileIdentityEditor editor(draft, true);
    ScriptedFilePanel panel;
    const QString unreadable = QStringLiteral("The selected avatar could not be read as an image.");
    const struct {
        const char* name;
        QString path;
        std::optional<QString> message;  // none: the file layer's own sentence
    } rows[] = {
        {"over the limit", write("over.png", limit + QByteArray(1, '\0')), unreadable},
        {"text with an image name", write("notes.png", "just some words"), unreadable},
        {"missing", folder.filePath("gone.png"), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the message of the row before, so that the one found after the click belongs to
        // this file. The scripted panel answers the button's file dialog with the row's path.
        draft.setErrorMessage(std::nullopt);
        panel.choose({row.path});
        QTest::mouseClick(control<QPushButton>(&editor, "profile-choose-photo"), Qt::LeftButton);
        ASSERT_TRUE(draft.errorMessage());
        // The first two files must give the exact sentence. For the missing one the wording comes
        // from elsewhere, so only the file name is looked for.
        if (row.message) EXPECT_EQ(*draft.errorMessage(), *row.message);
        else
            EXPECT_TRUE(draft.errorMessage()->contains(QStringLiteral("gone.png")))
                << draft.errorMessage()->toStdString();
        // The draft still holds the very bytes it was made with: a failed choice neither clears
        // nor changes the photo.
        EXPECT_EQ(draft.avatarPNGData(), photo);
        EXPECT_EQ(control(&editor, "profile-avatar-element")->accessibleName(),
                  QStringLiteral("Selected profile avatar"));
    }
    ASSERT_FALSE(panel.openRequests.isEmpty());
    EXPECT_TRUE(panel.openRequests.first().nameFilters.first().contains(QStringLiteral("*.png")));

    // A good photo clears the failure; removing it brings back the initials.
    panel.choose({write("good.png", png(halves(40, 40)))});
    QTest::mouseClick(control<QPushButton>(&editor, "profile-choose-photo"), Qt::LeftButton);
    EXPECT_FALSE(draft.errorMessage());
    EXPECT_NE(draft.avatarPNGData(), photo);
    QTest::mouseClick(control<QPushButton>(&editor, "profile-remove-photo"), Qt::LeftButton);
    EXPECT_FALSE(draft.avatarPNGData());
    EXPECT_EQ(control(&editor, "profile-avatar-element")->accessibleName(), QStringLiteral("Profile avatar, initials"));
    // The editor is never shown in this test, so isVisible would be false for each of its children
    // whatever happened. isHidden tells that this button itself was hidden.
    EXPECT_TRUE(control(&editor, "profile-remove-photo")->isHidden());
}

// Adds the onboarding view on a fresh app model. A test calls makeOnboarding first, since the
// button lookup searches inside the view it creates.
class LocalProfileOnboardingTest : public LocalProfileViewsTest {
protected:
    // Made as the shell makes it, from the loaded model of a first launch.
    LocalProfileOnboardingView& makeOnboarding()
    {
        StudioAppModel& model = fixture.loadedAppModel();
        // An EXPECT, because a function that returns a value cannot use ASSERT. A failure is
        // recorded and the view is still made.
        EXPECT_TRUE(model.shouldPresentProfileOnboarding());
        onboarding = std::make_unique<LocalProfileOnboardingView>(
            model, model.localProfile(), model.localProfileAvatarData(), model.localWriterID());
        onboarding->show();
        return *onboarding;
    }
    QPushButton* button(const char* name) { return control<QPushButton>(onboarding.get(), name); }

    // Declared before the view so that it is destroyed after it: members go in reverse order, and
    // the view was made from this fixture's model.
    StudioTestFixture fixture;
    std::unique_ptr<LocalProfileOnboardingView> onboarding;
};

// Walks through both steps with the mouse and follows the values to disk, where surrounding spaces
// are gone and blank fields are left out.
TEST_F(LocalProfileOnboardingTest, SavesANormalisedProfileAndEndsTheOnboarding)
{
    LocalProfileOnboardingView& view = makeOnboarding();
    EXPECT_EQ(view.size(), QSize(1180, 720));
    EXPECT_EQ(control(&view, "profile-onboarding-step-1")->accessibleName(),
              QStringLiteral("Step 1, Identity, current"));
    EXPECT_EQ(control(&view, "profile-onboarding-step-2")->accessibleName(), QStringLiteral("Step 2, Local & cloud"));
    auto* name = control<QLineEdit>(&view, "profile-name");
    // The sheet opens on the required name: the first keys typed are the writer's name.
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    EXPECT_EQ(QApplication::focusWidget(), name);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ada"));
    EXPECT_EQ(name->text(), u"Ada");
    // Spaces and a line break do not count as a name, so the way forward is closed while "later"
    // stays open.
    type(name, QStringLiteral("  \n "));
    EXPECT_FALSE(button("profile-onboarding-continue")->isEnabled());
    EXPECT_TRUE(button("profile-onboarding-later")->isEnabled());

    type(name, QStringLiteral("  Ada Lovelace "));
    type(control<QLineEdit>(&view, "profile-credit-name"), QStringLiteral("A. L."));
    ScriptedFilePanel panel;
    panel.choose({write("me.png", png(halves(300, 200)))});
    // The photo has to be chosen before the focus walk: the remove button is hidden without one,
    // and the expected order names it.
    QTest::mouseClick(control<QPushButton>(&view, "profile-choose-photo"), Qt::LeftButton);
    saveScreenshot(&view, QStringLiteral("identity"));
    expectProfileFocusWalk(&view,
                           {"profile-choose-photo", "profile-remove-photo", "profile-name", "profile-credit-name",
                            "profile-primary-role", "profile-company", "profile-location", "profile-onboarding-later",
                            "profile-onboarding-continue"});
    expectReadableText(&view);
    QTest::mouseClick(button("profile-onboarding-continue"), Qt::LeftButton);
    EXPECT_EQ(control(&view, "profile-onboarding-step-2")->accessibleName(),
              QStringLiteral("Step 2, Local & cloud, current"));
    EXPECT_EQ(control(&view, "profile-preview")->accessibleName(),
              QStringLiteral("Profile preview, Ada Lovelace, local workspace"));
    saveScreenshot(&view, QStringLiteral("localAndCloud"));
    // Only this step's two buttons may be reached. The first step's controls still exist but are
    // not visible, and one that still took the Tab key would make this list too long.
    expectProfileFocusWalk(&view, {"profile-onboarding-back", "profile-onboarding-enter"});
    expectReadableText(&view);

    StudioAppModel& model = fixture.appModel();
    QTest::mouseClick(button("profile-onboarding-enter"), Qt::LeftButton);
    // The save runs on after the click, so the files may be read only once the model has stopped
    // asking for the onboarding.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return !model.shouldPresentProfileOnboarding(); }));
    // The folder path already ends in a separator, which is why file names are added to it
    // directly.
    const QString folderPath = AppPaths::current()->writerProfile();
    QFile json(folderPath + QStringLiteral("profile.json"));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(json.readAll()).object();
    EXPECT_EQ(stored.value(QStringLiteral("displayName")).toString(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(stored.value(QStringLiteral("creditName")).toString(), QStringLiteral("A. L."));
    // The location was never filled in, and the stored object has no such key at all, not an empty
    // string.
    EXPECT_FALSE(stored.contains(QStringLiteral("location")));
    EXPECT_TRUE(QFile::exists(folderPath + QStringLiteral("avatar.png")));
    // A missing value counts as not seen, so this passes only if the flag was really written.
    EXPECT_TRUE(UserDefaults().boolean(StudioAppModel::profileOnboardingSeenKey).value_or(false));
}

// Each step takes the keyboard as it shows: Return from the name goes on to the second step with the keyboard on
// "Enter Studio", not on "Back", so that a second Return enters the studio; going back puts it on the name.
TEST_F(LocalProfileOnboardingTest, TheKeyboardGoesOnWithTheSteps)
{
    LocalProfileOnboardingView& view = makeOnboarding();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto* name = control<QLineEdit>(&view, "profile-name");
    ASSERT_EQ(QApplication::focusWidget(), name);
    QTest::keyClicks(name, QStringLiteral("Ada"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(button("profile-onboarding-enter")->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), button("profile-onboarding-enter"));
    // Return took the sheet a step on: the button the keyboard landed on shows it.
    EXPECT_TRUE(drawsFocusRing(button("profile-onboarding-enter")));
    saveScreenshot(button("profile-onboarding-enter")->parentWidget(), QStringLiteral("enter-studio-after-return"));

    button("profile-onboarding-back")->setFocus();
    QTest::keyClick(button("profile-onboarding-back"), Qt::Key_Space);
    ASSERT_TRUE(name->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), name);

    // The name typed earlier is still in the field, so Return can go straight on to the second
    // step.
    QTest::keyClick(name, Qt::Key_Return);
    StudioAppModel& model = fixture.appModel();
    // The key goes to whatever holds the focus now, not to a named button. If the step had put the
    // focus on "Back", the onboarding would not end and the wait below would run out.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return !model.shouldPresentProfileOnboarding(); }));
}

// Takes a name that is refused only at the save, follows the error through both steps, then leaves
// by "later" and checks that no profile exists.
TEST_F(LocalProfileOnboardingTest, SetUpLaterStoresNothingAndAFailedSaveStaysShown)
{
    LocalProfileOnboardingView& view = makeOnboarding();
    // 101 characters in words, as a long real name would come.
    const QString name = QStringLiteral("Augusta Ada King ").repeated(6).left(101);
    // The phrase has 17 characters, six of them make 102, and cutting at 101 drops just the last
    // space. The name is therefore one over the limit of 100 and ends in a letter, so trimming
    // cannot shorten it to a valid length.
    type(control<QLineEdit>(&view, "profile-name"), name);
    // The first step lets the long name through; its length is judged at the save that the next
    // click starts.
    QTest::mouseClick(button("profile-onboarding-continue"), Qt::LeftButton);
    QTest::mouseClick(button("profile-onboarding-enter"), Qt::LeftButton);
    const QString tooLong = QStringLiteral("Enter a name between 1 and 100 characters.");
    // Each step has its own error widget and both share one object name. Index 0 is the identity
    // step's and index 1 the second step's, in the order the view holds them.
    const auto errors = view.findChildren<QWidget*>(QStringLiteral("profile-error"));
    ASSERT_EQ(errors.size(), 2);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return button("profile-onboarding-enter")->isEnabled(); }));
    EXPECT_EQ(errors[1]->accessibleName(), tooLong);
    EXPECT_TRUE(errors[1]->isVisible());
    // The button's text came back with the answer; its row lays out again on the layout request that posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    saveScreenshot(&view, QStringLiteral("longNameError"));
    expectReadableText(&view);
    // The same refusal is also shown on the first step, beside the field that has to be changed.
    QTest::mouseClick(button("profile-onboarding-back"), Qt::LeftButton);
    EXPECT_TRUE(errors[0]->isVisible());
    saveScreenshot(&view, QStringLiteral("identityError"));
    EXPECT_EQ(errors[0]->accessibleName(), tooLong);

    StudioAppModel& model = fixture.appModel();
    QTest::mouseClick(button("profile-onboarding-later"), Qt::LeftButton);
    // No wait is needed here: "later" takes effect within the click. It marks the onboarding as
    // seen but leaves the model without a profile.
    EXPECT_FALSE(model.shouldPresentProfileOnboarding());
    EXPECT_FALSE(model.localProfile());
    EXPECT_TRUE(UserDefaults().boolean(StudioAppModel::profileOnboardingSeenKey).value_or(false));
    EXPECT_FALSE(QFile::exists(AppPaths::current()->writerProfile() + QStringLiteral("profile.json")));
}

// Opens the editor sheet on a loaded app model. The tests own the sheets as local variables, so a
// sheet is gone before the fixture and its model are.
class LocalProfileEditorTest : public LocalProfileViewsTest {
protected:
    // Each call reads the model's profile and avatar again, so a sheet opened after a save shows
    // what was stored and not what was typed.
    std::unique_ptr<LocalProfileEditorSheet> open()
    {
        StudioAppModel& model = fixture.loadedAppModel();
        auto sheet = std::make_unique<LocalProfileEditorSheet>(model, model.localProfile(),
                                                               model.localProfileAvatarData(), model.localWriterID());
        sheet->show();
        return sheet;
    }

    StudioTestFixture fixture;
};

// Stores a profile, cancels a change, has a save refused, corrects it in the same sheet and
// reopens to see the stored values.
TEST_F(LocalProfileEditorTest, CancelKeepsTheProfileAndASaveStoresTrimmedValues)
{
    StudioAppModel& model = fixture.loadedAppModel();
    LocalWriterProfileV1 profile = StudioTestFixture::makeProfile(QStringLiteral("Ada"), QStringLiteral("A. L."));
    // The photo saved here also matters for the focus walk below, which expects the remove button
    // to be visible.
    ASSERT_TRUE(StudioTestFixture::run(model.saveLocalProfile(profile, png(halves(64, 64)))));
    const std::optional<LocalWriterProfileV1> before = model.localProfile();

    auto sheet = open();
    EXPECT_EQ(sheet->size(), QSize(790, 640));
    saveScreenshot(sheet.get(), QStringLiteral("withPhoto"));
    expectProfileFocusWalk(sheet.get(),
                           {"profile-choose-photo", "profile-remove-photo", "profile-name", "profile-credit-name",
                            "profile-primary-role", "profile-company", "profile-location", "profile-editor-cancel",
                            "profile-editor-save"});
    expectReadableText(sheet.get());
    type(control<QLineEdit>(sheet.get(), "profile-name"), QStringLiteral("Changed"));
    QTest::mouseClick(control<QPushButton>(sheet.get(), "profile-editor-cancel"), Qt::LeftButton);
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    // Compares the whole record, update time included, so even a save that changed no field would
    // be noticed.
    EXPECT_EQ(model.localProfile(), before);

    sheet = open();
    auto* save = control<QPushButton>(sheet.get(), "profile-editor-save");
    // An optional field of 161 characters is refused with a message of its own. The sheet stays
    // open and its save button works again, so the text can be corrected.
    type(control<QLineEdit>(sheet.get(), "profile-company"), QString(161, QLatin1Char('c')));
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return save->isEnabled(); }));
    EXPECT_EQ(control(sheet.get(), "profile-error")->accessibleName(),
              QStringLiteral("One of the optional profile fields is too long."));
    EXPECT_TRUE(sheet->isVisible());
    saveScreenshot(sheet.get(), QStringLiteral("error"));

    type(control<QLineEdit>(sheet.get(), "profile-company"), QStringLiteral("  Moss Records "));
    // Blanks over a stored "A. L." remove it: the reopened sheet below has an empty credit name,
    // while the company has lost only its outer spaces.
    type(control<QLineEdit>(sheet.get(), "profile-credit-name"), QStringLiteral("   "));
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return !sheet->isVisible(); }));
    EXPECT_EQ(sheet->result(), QDialog::Accepted);

    sheet = open();
    EXPECT_EQ(control<QLineEdit>(sheet.get(), "profile-company")->text(), QStringLiteral("Moss Records"));
    EXPECT_EQ(control<QLineEdit>(sheet.get(), "profile-credit-name")->text(), QString());
    // An edit keeps the profile's id; only a first profile takes the local writer's, as the next
    // test shows.
    EXPECT_EQ(model.localProfile()->id, before->id);
}

// The sheet opens on the name, as the onboarding does: the first keys typed are the writer's name, and Return
// saves it, instead of Space choosing a photo.
TEST_F(LocalProfileEditorTest, AFirstProfileTakesTheLocalWriterID)
{
    auto sheet = open();
    auto* save = control<QPushButton>(sheet.get(), "profile-editor-save");
    // Without a stored profile the name starts empty, and that alone keeps the save button off.
    EXPECT_FALSE(save->isEnabled());
    saveScreenshot(sheet.get(), QStringLiteral("withoutPhoto"));
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    ASSERT_EQ(QApplication::focusWidget(), control<QLineEdit>(sheet.get(), "profile-name"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ada"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return !sheet->isVisible(); }));
    StudioAppModel& model = fixture.appModel();
    ASSERT_TRUE(model.localProfile());
    EXPECT_EQ(model.localProfile()->id, model.localWriterID());
}

}  // namespace
}  // namespace zoduze::testing
