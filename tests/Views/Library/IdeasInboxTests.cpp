/*
 * Drives the Ideas list of the library view through its widgets, with mouse and key events and
 * menu actions, and reads the outcome from labels, the app model and the library's selection. Two
 * tests need no fixture and pin the text helpers of the row. The others seed ideas, show the inbox
 * through showInbox() and reach a card by its idea's id. The model settles after the call that
 * changes it, so trigger() and the search and archive steps wait for it to be idle before its list
 * is read.
 */
#include "DesignSystem/ContentUnavailableView.h"
#include "LibraryTesting.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Views/Common/RecyclingList.h"
#include "Views/Library/IdeaLibraryRow.h"
#include "Views/Library/IdeasInbox.h"
#include "common/Screenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>

namespace zoduze::testing {
namespace {

// The helpers below go through the library view, so a test calls showInbox() before it uses
// inbox(), card(), countText() or trigger().
class IdeasInboxTest : public LibraryTest {
protected:
    LibraryView& showInbox(LibraryActions actions = {})
    {
        // The route is chosen before the view is shown, so the view opens on the inbox and no test
        // has to switch to it.
        navigation.selectLibrary(LibraryRoute::ideas());
        refresh();
        return showLibrary(std::move(actions));
    }

    IdeasInbox* inbox() const { return library->ideasInbox(); }
    // The cast does not check the type: it relies on the inbox filling its list with
    // IdeaLibraryRow widgets only. A null from rowWidget() stays null, which is why tests assert
    // on the card before they use it.
    IdeaLibraryRow* card(const QUuid& id) const { return static_cast<IdeaLibraryRow*>(inbox()->list()->rowWidget(id)); }
    QString countText() const { return control<QLabel>(inbox(), "ideas-count")->text(); }

    // Compares the whole text, so a label that ends in an ellipsis must be passed with that
    // character. A missing entry is recorded as a failure here and gives null, which trigger()
    // checks before it runs the action.
    QAction* entry(QMenu* menu, const QString& text) const
    {
        for (QAction* action : menu->actions())
            if (action->text() == text) return action;
        ADD_FAILURE() << "no entry " << text.toStdString();
        return nullptr;
    }

    // Builds a new menu from the record as passed, runs one entry and waits for the model. The
    // unique_ptr holds the menu until that wait is over, so the action outlives the work it
    // starts.
    void trigger(const IdeaRecordV1& idea, const QString& text)
    {
        std::unique_ptr<QMenu> menu(inbox()->ideaMenu(idea, library.get()));
        if (QAction* action = entry(menu.get(), text)) action->trigger();
        EXPECT_TRUE(waitForIdle(fixture.loadedAppModel()));
    }
};

TEST(IdeaLibraryRowText, DurationFloorsToMinutesAndSeconds)
{
    // 125.9 loses its fraction and gives 2 * 60 + 5, and 59.99 stays at 0:59 instead of rounding
    // up to 1:00. 3725 is 62 * 60 + 5, since minutes do not roll over into hours. A negative
    // length is shown as zero.
    const struct {
        double seconds;
        const char* text;
    } rows[] = {{125.9, "2:05"}, {59.99, "0:59"}, {3725, "62:05"}, {-1, "0:00"}, {0, "0:00"}};
    for (const auto& row : rows) EXPECT_EQ(IdeaLibraryRow::duration(row.seconds), row.text) << row.seconds;
}

TEST(IdeaLibraryRowText, FactLineShowsTempoAndBadgesOnlyUnderTheirConditions)
{
    IdeaRecordV1 idea;
    idea.id = QUuid::createUuid();
    idea.text = QStringLiteral("a line");
    EXPECT_EQ(IdeaLibraryRow::facts(idea), QStringList{"LYRIC FRAGMENT"}) << "no duration or tempo without one";

    // The tempo is rounded to a whole number: 92.5 goes up to 93, and 92.4 below goes down to 92.
    // The provenance set here is present but asks for nothing, so its mere presence must not add
    // REVIEW. Once it does ask, REVIEW comes before ARCHIVED.
    idea.bpm = 92.5;
    idea.convertedSongID = QUuid::createUuid();
    idea.archivedAt = QDateTime::currentDateTimeUtc();
    idea.importProvenance = IdeaImportProvenance{};
    EXPECT_EQ(IdeaLibraryRow::facts(idea), (QStringList{"LYRIC FRAGMENT", "93 BPM", "SONG", "ARCHIVED"}))
        << "REVIEW only when the provenance asks for confirmation";
    idea.importProvenance->metadataRequiresConfirmation = true;
    idea.bpm = 92.4;
    EXPECT_EQ(IdeaLibraryRow::facts(idea), (QStringList{"LYRIC FRAGMENT", "92 BPM", "SONG", "REVIEW", "ARCHIVED"}));
}

TEST_F(IdeasInboxTest, CardsShowTheIdeasWithTheHeaderCountAndThreeChips)
{
    // Five strings are seeded, but the card shows only the first three, in the order given.
    const IdeaRecordV1 first = seedIdea(QStringLiteral("Hook"), {"a", "b", "c", "d", "e"});
    showInbox();
    EXPECT_EQ(countText(), u"1 capture \u00B7 local and unforced");
    IdeaLibraryRow* row = card(first.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->chips(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(row->objectName(), QStringLiteral("idea-row-") + Text::uuidText(first.id));
    EXPECT_EQ(row->accessibleName(), u"Hook, Lyric fragment");
    EXPECT_EQ(row->accessibleDescription(), u"Double-click to open this Idea");

    // The inbox is already on screen, so the refresh has to update the label in place, and its
    // wording goes from singular to plural.
    seedIdea(QStringLiteral("Verse"));
    refresh();
    EXPECT_EQ(countText(), u"2 captures \u00B7 local and unforced");
    EXPECT_EQ(inbox()->list()->keys().size(), 2);
}

TEST_F(IdeasInboxTest, EmptyInboxKeepsItsHeaderAndChoosesItsTextBySearch)
{
    fixture.loadedAppModel();
    showInbox();
    EXPECT_EQ(countText(), u"0 captures \u00B7 local and unforced");
    EXPECT_TRUE(control<QWidget>(inbox(), "ideas-header")->isVisible());
    EXPECT_TRUE(control<QCheckBox>(inbox(), "ideas-show-archived")->isVisible());
    auto* empty = control<ContentUnavailableView>(inbox(), "ideas-empty-state");
    EXPECT_EQ(empty->title(), u"Ideas arrive here");
    saveScreenshot(library.get(), QStringLiteral("empty"));

    // A single space already counts as a search here, so the text is chosen without trimming. The
    // empty state is looked up again afterwards, so the test does not depend on the widget
    // surviving the search.
    navigation.setSearch(QStringLiteral(" "));
    EXPECT_TRUE(waitForIdle(fixture.loadedAppModel()));
    empty = control<ContentUnavailableView>(inbox(), "ideas-empty-state");
    EXPECT_EQ(empty->title(), u"No matching Ideas");
    EXPECT_EQ(empty->description(), u"Try a word from the Idea, a tag, or a chord symbol.");
}

TEST_F(IdeasInboxTest, ShowArchivedListsArchivedIdeasAndRestoreBringsThemBack)
{
    // The last argument seeds the idea as archived. The model's own list is empty until the box is
    // ticked, so the filter lies in the model and not just in the cards.
    const IdeaRecordV1 idea = seedIdea(QStringLiteral("Old hook"), {}, true);
    showInbox();
    ASSERT_TRUE(fixture.loadedAppModel().ideas().isEmpty());
    auto* box = control<QCheckBox>(inbox(), "ideas-show-archived");
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    EXPECT_TRUE(waitForIdle(fixture.loadedAppModel()));
    EXPECT_TRUE(box->isChecked());
    ASSERT_EQ(fixture.loadedAppModel().ideas().size(), 1);
    // Taken as a copy, because Restore changes the model's list and a reference into it might not
    // outlast that.
    const IdeaRecordV1 listed = fixture.loadedAppModel().ideas().constFirst();
    EXPECT_TRUE(IdeaLibraryRow::facts(listed).contains(QStringLiteral("ARCHIVED")));

    trigger(listed, QStringLiteral("Restore"));
    // The box is still ticked, so the list holds active ideas as well as archived ones: the
    // restored idea stays listed, now without its archive date.
    ASSERT_EQ(fixture.loadedAppModel().ideas().size(), 1);
    EXPECT_FALSE(fixture.loadedAppModel().ideas().constFirst().archivedAt);
    Q_UNUSED(idea);
}

TEST_F(IdeasInboxTest, MenuEntriesReachTheModel)
{
    const IdeaRecordV1 idea = seedIdea(QStringLiteral("Hook"));
    int opened = 0;
    LibraryActions actions;
    actions.onOpenIdea = [&](const IdeaRecordV1&) { ++opened; };
    showInbox(std::move(actions));
    StudioAppModel& model = fixture.loadedAppModel();

    {
        // Only this local copy is marked as converted. The disabled entry therefore has to come
        // from the record handed to ideaMenu(), not from the model's record with the same id.
        IdeaRecordV1 converted = idea;
        converted.convertedSongID = QUuid::createUuid();
        std::unique_ptr<QMenu> menu(inbox()->ideaMenu(converted, library.get()));
        EXPECT_FALSE(entry(menu.get(), QStringLiteral("Convert to Song\u2026"))->isEnabled());
        QAction* open = entry(menu.get(), QStringLiteral("Open"));
        EXPECT_TRUE(open->isEnabled());
        open->trigger();
        EXPECT_EQ(opened, 1);
    }

    trigger(idea, QStringLiteral("Duplicate"));
    QStringList titles;
    for (const IdeaRecordV1& listed : model.ideas()) titles.append(listed.displayTitle());
    EXPECT_TRUE(titles.contains(QStringLiteral("Hook Copy"))) << titles.join(u',').toStdString();

    // The fixture's file manager notes the path it is asked to reveal. Case is ignored because the
    // test asks whose package it is, not how the id is spelled in the path.
    trigger(idea, QStringLiteral("Reveal Source Package"));
    ASSERT_EQ(fixture.fileManager->revealed.size(), 1);
    EXPECT_TRUE(fixture.fileManager->revealed.constFirst().contains(Text::uuidText(idea.id), Qt::CaseInsensitive))
        << fixture.fileManager->revealed.constFirst().toStdString();

    trigger(idea, QStringLiteral("Archive"));
    EXPECT_FALSE(titles.isEmpty());
    for (const IdeaRecordV1& listed : model.ideas()) EXPECT_NE(listed.id, idea.id) << "archived Ideas are hidden";

    // Archiving the original leaves its duplicate in the list, so there is still a first idea to
    // ask the deletion for.
    const qsizetype before = model.ideas().size();
    trigger(model.ideas().constFirst(), QStringLiteral("Delete\u2026"));
    ASSERT_TRUE(library->pendingIdeaDelete());
    EXPECT_EQ(model.ideas().size(), before) << "nothing is deleted before the confirmation";
}

// An idea that leaves the list while its card has the keyboard hands it to the card that takes its place, else to
// the one before: the keys go on in the list.
TEST_F(IdeasInboxTest, AnIdeaThatGoesHandsTheKeyboardToTheNearestCard)
{
    for (const char* title : {"Hook", "Verse", "Bridge"}) seedIdea(QString::fromLatin1(title));
    showInbox();
    RecyclingList* list = inbox()->list();
    // The keys are copied in the list's own order before anything leaves it, so the neighbours
    // expected below do not depend on how the ideas are sorted.
    const QList<QUuid> keys = list->keys();
    ASSERT_EQ(keys.size(), 3);
    // Fetches the record as it is now, since the model's list changes with each archive. An id no
    // longer listed gives an empty record.
    const auto idea = [&](const QUuid& id) {
        for (const IdeaRecordV1& listed : fixture.loadedAppModel().ideas())
            if (listed.id == id) return listed;
        return IdeaRecordV1();
    };
    list->focusRow(keys[1]);
    ASSERT_EQ(QApplication::focusWidget(), card(keys[1]));
    // With cards 0, 1, 2 and card 1 gone, card 2 moves into its place and takes the focus. In the
    // list 0, 2 that remains, card 2 is the last, so its going sends the focus back to card 0.
    trigger(idea(keys[1]), QStringLiteral("Archive"));
    EXPECT_EQ(list->currentKey(), keys[2]);
    EXPECT_EQ(QApplication::focusWidget(), card(keys[2]));
    // The last card goes: the one before it takes the keyboard.
    trigger(idea(keys[2]), QStringLiteral("Archive"));
    EXPECT_EQ(list->currentKey(), keys[0]);
    EXPECT_EQ(QApplication::focusWidget(), card(keys[0]));
}

TEST_F(IdeasInboxTest, ClickSelectsAndDoubleClickOrReturnOpens)
{
    const IdeaRecordV1 first = seedIdea(QStringLiteral("Hook"), {"night", "road"});
    const IdeaRecordV1 second = seedIdea(QStringLiteral("Verse"));
    QList<QUuid> opened;
    LibraryActions actions;
    actions.onOpenIdea = [&](const IdeaRecordV1& idea) { opened.append(idea.id); };
    showInbox(std::move(actions));

    IdeaLibraryRow* row = card(first.id);
    ASSERT_NE(row, nullptr);
    // Clicks aim at the middle of cardRect(), the part of the row that holds the card, rather than
    // at the middle of the whole widget.
    QTest::mouseClick(row, Qt::LeftButton, {}, row->cardRect().center());
    EXPECT_EQ(library->selectedIdeaID(), first.id);
    EXPECT_EQ(library->focusedIdeaID(), first.id);
    EXPECT_TRUE(row->isSelected());
    EXPECT_TRUE(row->hasFocus());
    EXPECT_TRUE(opened.isEmpty());

    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(opened, QList<QUuid>{first.id});

    IdeaLibraryRow* other = card(second.id);
    QTest::mouseDClick(other, Qt::LeftButton, {}, other->cardRect().center());
    EXPECT_EQ(library->selectedIdeaID(), second.id);
    EXPECT_EQ(opened.last(), second.id);
    EXPECT_FALSE(row->isSelected());
    // The focused card draws the ring that tells focus from selection.
    ASSERT_TRUE(other->hasFocus());
    // The same card is grabbed with and without the focus, and the two pictures must differ. The
    // focus goes back afterwards, so the screenshot at the end has it on the second card.
    const QImage focused = other->grab().toImage();
    row->setFocus(Qt::OtherFocusReason);
    EXPECT_NE(other->grab().toImage(), focused);
    other->setFocus(Qt::OtherFocusReason);

    const QPointF at = row->cardRect().center();
    // The event is built by hand and sent straight to the row, so the hover does not depend on
    // where the real pointer is. Its three positions are relative to the row, the library view and
    // the screen; mapTo() requires the view to be an ancestor of the row.
    QEnterEvent enter(at, row->mapTo(library.get(), at), row->mapToGlobal(at));
    QApplication::sendEvent(row, &enter);
    EXPECT_TRUE(row->isHovered());
    saveScreenshot(library.get(), QStringLiteral("cards"));
}

}  // namespace
}  // namespace zoduze::testing
