/*
 * Tests the rail that lists a song's sections, adds new ones and counts sections and lyric lines
 * at its foot. A test opens a song through the fixture, builds the rail over its workspace model,
 * and then acts from either side: through the rail's rows, menus and accessible actions, checking
 * the model, or through updateDocument, checking the rows. Rows are expected to follow the model
 * as soon as a call returns, so most checks come straight after the change. Tests that change the
 * song end by waiting for the model to become idle before everything is torn down.
 */
#include "DesignSystem/StudioAppearance.h"
#include "Domain/Coding/Text.h"
#include "Domain/Song/ChordPro.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Persistence/LocalStudioRepository.h"
#include "Views/Workspace/SectionOutlineView.h"
#include "common/DarkAppearance.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zoduze::testing {
namespace {

class SectionOutlineViewTest : public testing::DarkAppearanceTest {
protected:
    // The rail over the real model of a song with `document`, held in `role`.
    void open(const ZoduzeSongDocumentV1& document, SongRole role = SongRole::owner)
    {
        // The record keeps the ID made by the fixture while its document and role are replaced, so
        // the model can be opened by that ID below.
        SongRecord song = fixture.makeSong(QStringLiteral("Harbour Lights"));
        song.document = document;
        song.currentRole = role;
        // The song has to be stored before its model is asked for, since the model loads it by ID.
        // An owner's song is written as a package, while a song held in another role is saved
        // through the repository of the loaded app, and that save is waited for.
        if (role == SongRole::owner) {
            fixture.writeSongPackage(song);
        } else {
            TestAccess::repository(fixture.loadedAppModel())->saveSong(song, false).waitForFinished();
        }
        workspace = fixture.workspaceModel(song.id);
        ASSERT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
        // Built after loading has finished, so the rows exist as soon as open returns. The loading
        // state has a test of its own that does not use open.
        view = std::make_unique<SectionOutlineView>(*workspace);
        view->resize(240, 640);
        view->show();
    }

    static ZoduzeSongDocumentV1 parsed(const QString& text) { return ChordPro::parse(text).document; }

    // Sections of `labels` (verses unless named Chorus), with a raw block after the first when `raw` is set.
    static ZoduzeSongDocumentV1 sections(const QStringList& labels, bool raw = false)
    {
        ZoduzeSongDocumentV1 document;
        for (const QString& label : labels) {
            const SongSectionType type = label.startsWith(u"Chorus") ? SongSectionType::chorus : SongSectionType::verse;
            document.blocks.append(SongBlock(SongSection::make(Text::newUuid(), type, label)));
            // The size is 1 just after the first section, so one raw block goes in at that point.
            // Two labels with raw set give section, raw block, section.
            if (raw && document.blocks.size() == 1)
                document.blocks.append(SongBlock(RawChordProBlock{Text::newUuid(), QStringLiteral("{tab}")}));
        }
        return document;
    }

    QStringList rowTexts() const
    {
        QStringList texts;
        // Joins number and label as they read in the rail, such as "01 Verse 1", so one comparison
        // covers numbering, labels and order.
        for (SectionOutlineRow* row : view->rows()) texts.append(row->numberText() + u' ' + row->text());
        return texts;
    }

    // The words of a count; its row says them to assistive technology as well.
    QString footer(const char* name) const
    {
        QWidget* row = control(view.get(), QString::fromLatin1(name));
        const QString text = row->findChild<QLabel*>(QStringLiteral("text"))->text();
        // Checked on each call, so every test that reads a count also makes sure that the spoken
        // words match the shown ones.
        EXPECT_EQ(row->accessibleName(), text);
        return text;
    }

    // Returns null when the menu has no entry with this title.
    QAction* addItem(const QString& title) const
    {
        for (QAction* action : view->addMenu()->actions())
            if (action->text() == title) return action;
        return nullptr;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // view goes before the model it refers to, and the model before the fixture it came from.
    StudioTestFixture fixture;
    std::shared_ptr<SongWorkspaceModel> workspace;
    std::unique_ptr<SectionOutlineView> view;
};

TEST_F(SectionOutlineViewTest, NewSectionsAreLabelledByTypeAppendedAfterEveryBlockAndMadeActive)
{
    open(sections({QStringLiteral("Verse 1"), QStringLiteral("Verse 3")}, true));
    QStringList menu;
    for (QAction* action : view->addMenu()->actions()) menu.append(action->text());
    EXPECT_EQ(menu,
              (QStringList{"Intro", "Verse", "Pre-Chorus", "Chorus", "Post-Chorus", "Bridge", "Instrumental", "Outro",
                           "Custom"}));
    // The rows build on each other, as every added section stays in the song. Two verses are there
    // at first, so the next is "Verse 3" even though that label is already in use. The first
    // chorus gets a number as well, while Bridge and Custom stay without one, even for a second
    // bridge.
    const struct {
        const char* item;
        const char* label;
    } rows[] = {
        {"Verse", "Verse 3"},  // counts the verses there are, not the numbers in their labels
        {"Chorus", "Chorus 1"}, {"Bridge", "Bridge"}, {"Bridge", "Bridge"}, {"Custom", "Custom"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        // Remembered for each row because adding a section makes it active but must not switch the
        // workspace to another mode.
        const WorkspaceMode mode = workspace->mode();
        addItem(QString::fromLatin1(row.item))->trigger();
        const ZoduzeSongDocumentV1& document = workspace->song()->document;
        const SongSection* added = document.blocks.constLast().section();
        ASSERT_NE(added, nullptr) << "appended after every block, raw ones included";
        EXPECT_EQ(added->label, QString::fromLatin1(row.label));
        // A new section starts with four empty lines to write in.
        EXPECT_EQ(added->lines.size(), 4);
        for (const SongLine& line : added->lines) EXPECT_TRUE(line.inlineChordText().isEmpty());
        EXPECT_EQ(workspace->activeSectionID(), added->id);
        EXPECT_EQ(workspace->mode(), mode);
        // The rail must mark the new section's row as well, which comes last like its block.
        EXPECT_TRUE(view->rows().constLast()->isActive());
    }
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(SectionOutlineViewTest, RowsNumberSectionsOnlyAndTheFooterCountsThem)
{
    ZoduzeSongDocumentV1 document = parsed(QStringLiteral(
        "{start_of_verse: Verse 1}\nSalt\nTide\n{end_of_verse}\n{start_of_chorus}\nHold\n{end_of_chorus}\n"));
    // Index 1 puts the raw block between the verse and the chorus. The chorus must still be number
    // 02, and the text of the raw block must not add to the lyric lines: two in the verse and one
    // in the chorus make 3.
    document.blocks.insert(1, SongBlock(RawChordProBlock{Text::newUuid(), QStringLiteral("{start_of_tab}\ne|--\n")}));
    open(document);
    EXPECT_EQ(rowTexts(), (QStringList{"01 Verse 1", "02 Chorus"}));
    EXPECT_EQ(footer("section-outline-section-count"), u"2 sections");
    EXPECT_EQ(footer("section-outline-line-count"), u"3 lyric lines");
    EXPECT_EQ(view->accessibleName(), u"Song Form sidebar");

    // Sets the active section in the model rather than by a click, to show that the rows follow
    // it.
    workspace->setActiveSectionID(workspace->song()->document.sections().at(1).id);
    EXPECT_TRUE(view->rows().at(1)->isActive());
    EXPECT_FALSE(view->rows().at(0)->isActive());
    saveScreenshot(view.get(), QStringLiteral("outline"));

    // A hundred sections take three digits at the end.
    QStringList labels;
    for (int index = 1; index <= 100; ++index) labels.append(QStringLiteral("Verse %1").arg(index));
    workspace->updateDocument(sections(labels));
    ASSERT_EQ(view->rows().size(), 100);
    // Rows are counted from 0, so index 8 is the ninth section. Numbers are padded to two digits
    // and grow to three when they need to: 09, 99, 100.
    EXPECT_EQ(view->rows().at(8)->numberText(), u"09");
    EXPECT_EQ(view->rows().at(98)->numberText(), u"99");
    EXPECT_EQ(view->rows().at(99)->numberText(), u"100");
    EXPECT_EQ(footer("section-outline-section-count"), u"100 sections");
    // One of each is counted in the singular.
    workspace->updateDocument(parsed(QStringLiteral("{start_of_verse: Verse 1}\nSalt\n{end_of_verse}\n")));
    EXPECT_EQ(footer("section-outline-section-count"), u"1 section");
    EXPECT_EQ(footer("section-outline-line-count"), u"1 lyric line");
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(SectionOutlineViewTest, TheContextMenuIsEnabledBySectionPlaceAndEditRight)
{
    // Builds the row's menu and returns which entries are enabled, in the order earlier, later,
    // duplicate, delete. The titles are checked on each call, so the four flags can be read by
    // position. The menu has no parent, so the unique pointer deletes it.
    const auto enabled = [](SectionOutlineRow* row) {
        std::unique_ptr<QMenu> menu(row->makeContextMenu(nullptr));
        QList<bool> result;
        QStringList titles;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            titles.append(action->text());
            result.append(action->isEnabled());
        }
        EXPECT_EQ(titles, (QStringList{"Move Earlier", "Move Later", "Duplicate Section", "Delete Section"}));
        return result;
    };
    open(sections({QStringLiteral("Verse 1")}));
    // A single section has nowhere to move and cannot be deleted, which leaves duplication as the
    // one entry enabled.
    EXPECT_EQ(enabled(view->rows().at(0)), (QList<bool>{false, false, true, false})) << "the only section";

    // A raw block between them does not count as a place.
    workspace->updateDocument(
        sections({QStringLiteral("Verse 1"), QStringLiteral("Verse 2"), QStringLiteral("Verse 3")}, true));
    ASSERT_EQ(view->rows().size(), 3);
    EXPECT_EQ(enabled(view->rows().at(0)), (QList<bool>{false, true, true, true}));
    EXPECT_EQ(enabled(view->rows().at(1)), (QList<bool>{true, true, true, true}));
    EXPECT_EQ(enabled(view->rows().at(2)), (QList<bool>{true, false, true, true}));

    // The ID is taken before the move, because the row at index 2 may stand for another section
    // afterwards.
    const QUuid last = view->rows().at(2)->sectionID();
    std::unique_ptr<QMenu> menu(view->rows().at(2)->makeContextMenu(nullptr));
    // The entry at index 0 is Move Earlier, which takes the third section to the second place.
    menu->actions().at(0)->trigger();
    EXPECT_EQ(workspace->song()->document.sections().at(1).id, last);
    EXPECT_EQ(view->rows().at(1)->sectionID(), last) << "the rows follow the new order";
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(SectionOutlineViewTest, PressingARowSelectsItAndOpensWriteEvenForAViewer)
{
    open(sections({QStringLiteral("Verse 1"), QStringLiteral("Chorus")}), SongRole::viewer);
    ASSERT_FALSE(workspace->canEdit());
    // Starts from another mode, so that arriving in Write can be credited to the press.
    workspace->setMode(WorkspaceMode::takes);
    SectionOutlineRow* chorus = view->rows().at(1);
    QTest::mouseClick(chorus, Qt::LeftButton);
    EXPECT_EQ(workspace->activeSectionID(), chorus->sectionID());
    EXPECT_EQ(workspace->mode(), WorkspaceMode::write);
    EXPECT_TRUE(chorus->isActive());

    // The keyboard reaches a row and presses it as the mouse does.
    workspace->setMode(WorkspaceMode::takes);
    SectionOutlineRow* verse = view->rows().at(0);
    // The key goes to the row that has the focus, and Space presses it like a button.
    verse->setFocus();
    QTest::keyClick(verse, Qt::Key_Space);
    EXPECT_EQ(workspace->activeSectionID(), verse->sectionID());
    EXPECT_EQ(workspace->mode(), WorkspaceMode::write);

    EXPECT_FALSE(control<QToolButton>(view.get(), QStringLiteral("section-outline-add"))->isEnabled());
    std::unique_ptr<QMenu> menu(chorus->makeContextMenu(nullptr));
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }

    // The named actions reach the model, which keeps a viewer's document as it is.
    const ZoduzeSongDocumentV1 before = workspace->song()->document;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(chorus);
    ASSERT_NE(accessible, nullptr);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The names are offered to a viewer too, so the edit right has to be enforced where the action
    // is carried out.
    EXPECT_TRUE(actions->actionNames().contains(QStringLiteral("Move section earlier")));
    EXPECT_TRUE(actions->actionNames().contains(QStringLiteral("Duplicate section")));
    actions->doAction(QStringLiteral("Move section earlier"));
    EXPECT_EQ(workspace->song()->document, before);
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(SectionOutlineViewTest, NamedActionsMoveAndDuplicateForAnEditor)
{
    open(sections({QStringLiteral("Verse 1"), QStringLiteral("Chorus")}));
    SectionOutlineRow* chorus = view->rows().at(1);
    const QUuid id = chorus->sectionID();
    // Fetched once and used for both actions, although the first one moves the row. This relies on
    // the rail keeping a section's row when the order changes.
    QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(chorus)->actionInterface();
    actions->doAction(QStringLiteral("Move section earlier"));
    EXPECT_EQ(workspace->song()->document.sections().at(0).id, id);
    actions->doAction(QStringLiteral("Duplicate section"));
    // Two sections and the copy make three.
    EXPECT_EQ(workspace->song()->document.sections().size(), 3);
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(SectionOutlineViewTest, AFocusedRowKeepsItsFocusWhileOtherSectionsAreRenamedAddedAndMoved)
{
    open(sections({QStringLiteral("Verse 1"), QStringLiteral("Chorus"), QStringLiteral("Verse 2")}));
    view->activateWindow();
    // A widget has keyboard focus only while its window is active, so the focus checks have to
    // wait for the activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    SectionOutlineRow* chorus = view->rows().at(1);
    chorus->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(fixture.waitFor([&] { return chorus->hasFocus(); }));
    const QUuid chorusID = chorus->sectionID();

    // Changes a copy of the current document and hands it back whole, the way an edit from
    // elsewhere reaches the rail.
    const auto edit = [&](const std::function<void(ZoduzeSongDocumentV1&)>& change) {
        ZoduzeSongDocumentV1 document = workspace->song()->document;
        change(document);
        workspace->updateDocument(document);
    };
    // Each change starts from the result of the one before. After the rename and the new intro the
    // order is Intro, Verse One, Chorus, Verse 2; moving index 3 to index 0 then gives Verse 2,
    // Intro, Verse One, Chorus. The chorus itself is not edited, but its number goes from 02 to 03
    // to 04.
    const struct {
        const char* change;
        std::function<void(ZoduzeSongDocumentV1&)> apply;
        QStringList shown;
    } rows[] = {
        {"another section renamed",
         [](ZoduzeSongDocumentV1& document) {
             // The first block is a section here, because these labels were made without a raw
             // block; std::get would throw on any other kind.
             std::get<SongSection>(document.blocks[0].value).label = QStringLiteral("Verse One");
         },
         {"01 Verse One", "02 Chorus", "03 Verse 2"}},
        {"a section added before it",
         [](ZoduzeSongDocumentV1& document) {
             document.blocks.prepend(
                 SongBlock(SongSection::make(Text::newUuid(), SongSectionType::intro, QStringLiteral("Intro"))));
         },
         {"01 Intro", "02 Verse One", "03 Chorus", "04 Verse 2"}},
        {"the last section moved to the top",
         [](ZoduzeSongDocumentV1& document) { document.blocks.move(document.blocks.size() - 1, 0); },
         {"01 Verse 2", "02 Intro", "03 Verse One", "04 Chorus"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.change);
        edit(row.apply);
        EXPECT_EQ(rowTexts(), row.shown);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }));
        // Compares the widget itself and not just its section: a row that was rebuilt for the same
        // section would have lost the focus.
        EXPECT_EQ(QApplication::focusWidget(), chorus) << "the same row, still focused";
        EXPECT_EQ(chorus->sectionID(), chorusID);

        // Tab goes through the rows as they now read, from the first one.
        const QList<SectionOutlineRow*> shown = view->rows();
        shown.constFirst()->setFocus(Qt::TabFocusReason);
        QList<SectionOutlineRow*> walked{shown.constFirst()};
        // Other controls may come between the rows in the tab order, so a press that does not
        // reach a new row is simply passed over. The limit of three presses for each row, 9 for
        // three rows and 12 for four, ends the walk if some row cannot be reached.
        for (int press = 0; press < 3 * shown.size() && walked.size() < shown.size(); ++press) {
            // Sent to the window rather than to a certain widget, so Tab moves on from wherever
            // the focus is.
            QTest::keyClick(view->windowHandle(), Qt::Key_Tab);
            auto* reached = qobject_cast<SectionOutlineRow*>(QApplication::focusWidget());
            if (reached && !walked.contains(reached)) walked.append(reached);
        }
        EXPECT_EQ(walked, shown);
        // The walk leaves the focus on another widget. It goes back to the chorus because the next
        // change expects to find it there.
        chorus->setFocus(Qt::TabFocusReason);
    }
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(SectionOutlineViewTest, WhileTheSongLoadsTheFooterShowsOnlyItsTitle)
{
    SongRecord song = fixture.makeSong(QStringLiteral("Harbour Lights"));
    fixture.writeSongPackage(song);
    workspace = fixture.workspaceModel(song.id);
    // The rest of the test depends on the song still being on its way, so it stops here if loading
    // is already over.
    ASSERT_TRUE(workspace->isLoading());
    // The rail is made while the model has no song to show yet, and has to fill itself once
    // loading ends.
    view = std::make_unique<SectionOutlineView>(*workspace);
    view->show();
    EXPECT_TRUE(view->rows().isEmpty());
    // The title has its place from the start, while the counts stay hidden so that they do not
    // claim the song has no sections.
    EXPECT_TRUE(control(view.get(), QStringLiteral("section-outline-document"))->isVisible());
    EXPECT_FALSE(control(view.get(), QStringLiteral("section-outline-counts"))->isVisible());
    ASSERT_TRUE(fixture.waitFor([&] { return !workspace->isLoading(); }));
    EXPECT_TRUE(control(view.get(), QStringLiteral("section-outline-counts"))->isVisible());
    // The two sections come from the song as the fixture makes it; no document was put in its
    // place here.
    EXPECT_EQ(view->rows().size(), 2);
    EXPECT_TRUE(waitForIdle(*workspace));
}

}  // namespace
}  // namespace zoduze::testing
