#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioPalette.h"
#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongDocumentEditor.h"
#include "InspectorTesting.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Views/Inspector/ChordWorkbenchView.h"
#include "Views/Inspector/InspectorEmptyState.h"
#include "Views/Inspector/InspectorNotice.h"
#include "Views/Inspector/ScaleChordButton.h"
#include "Views/Inspector/WritingInspectorView.h"
#include "Views/Inspector/WritingMetric.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/ManuscriptEditorView.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "Views/Workspace/WorkspaceInspector.h"
#include "common/LayoutRequests.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// The chord workbench of the writing inspector: its builder, typed chords, used chords and the keyboard.
class ChordWorkbenchTest : public InspectorTest {};

// A workbench on a song whose caret sits in line `caretLine`, every command of that line answered by `handled`
// and written down.
struct WorkbenchHarness {
    std::shared_ptr<SongWorkspaceModel> workspace;
    LyricEditingSession session;
    std::unique_ptr<WorkspaceInspector> rail;
    QList<LyricEditorCommand> commands;
    bool handled = true;

    explicit WorkbenchHarness(std::shared_ptr<SongWorkspaceModel> model)
        : workspace(std::move(model))
        , session(workspace->songID())
    {
    }
    ChordWorkbenchView* open()
    {
        rail = std::make_unique<WorkspaceInspector>(*workspace, session);
        rail->resize(320, 1400);
        rail->show();
        return rail->writingInspector()->chordWorkbench();
    }
    void placeCaret(std::optional<SelectedChordToken> token = std::nullopt)
    {
        const SongSection section = workspace->song()->document.sections().first();
        const QUuid lineID = section.lines.first().id;
        session.handlers().insert(lineID, {QUuid::createUuid(), [this](const LyricEditorCommand& command) {
                                               commands.append(command);
                                               return handled;
                                           }});
        session.updateContext(LyricEditingContext{workspace->songID(), section.id, lineID, 1, {0, 0}, token});
    }
    QStringList inserted() const
    {
        QStringList chords;
        for (const LyricEditorCommand& command : commands)
            if (command.kind == LyricEditorCommand::Kind::insertOrReplaceChord) chords.append(command.chord);
        return chords;
    }
};

void setCapo(SongWorkspaceModel& model, std::optional<long long> capo)
{
    ZoduzeSongDocumentV1 document = model.song()->document;
    document.properties.capo = capo;
    model.updateDocument(document);
}

void choose(QPushButton* menu, const QString& title)
{
    for (QAction* action : menu->menu()->actions())
        if (action->text() == title) return action->trigger();
    ADD_FAILURE() << "no item " << title.toStdString();
}

// The selected chord's row, coming and going with the caret, has the rail laid out at its new height in the same
// turn: no frame shows the other parts squeezed into the old one.
TEST_F(ChordWorkbenchTest, TheSelectedChordsRowResizesTheRailBeforeTheNextFrame)
{
    WorkbenchHarness harness(songWith({QStringLiteral("[Am]one [C]two")}));
    harness.open();
    harness.rail->resize(320, 400);
    harness.placeCaret();
    QCoreApplication::processEvents();
    WritingInspectorView* inspector = harness.rail->writingInspector();
    auto* guide = control<QWidget>(inspector, QStringLiteral("line-guide"));
    const int before = inspector->height();

    // What the turn leaves is what the later layouts would give: nothing moves after it.
    const auto settledInTurn = [&] {
        const QList<int> now{inspector->height(), guide->height(), harness.rail->widget()->height()};
        QCoreApplication::processEvents();
        return now == QList<int>{inspector->height(), guide->height(), harness.rail->widget()->height()};
    };
    harness.placeCaret(SelectedChordToken{{0, 4}, QStringLiteral("Am")});
    EXPECT_GE(inspector->height(), before + control<QWidget>(inspector, QStringLiteral("selected-chord"))->height());
    EXPECT_TRUE(settledInTurn());
    harness.placeCaret();
    EXPECT_EQ(inspector->height(), before);
    EXPECT_TRUE(settledInTurn());
    EXPECT_TRUE(waitForIdle(*harness.workspace));
}

TEST_F(ChordWorkbenchTest, TheUsedChordsAndTheBuilderNotesFollowTheSongAndItsKey)
{
    std::shared_ptr<SongWorkspaceModel> workspace = songWith(
        {QStringLiteral("[Am]one [C]two"), QStringLiteral("[am]three [G]four [AM]five [N.C.]six")});
    EXPECT_EQ(songUsedChords(workspace->song()),
              (QStringList{QStringLiteral("Am"), QStringLiteral("C"), QStringLiteral("G"), QStringLiteral("N.C.")}));
    EXPECT_TRUE(songUsedChords(std::nullopt).isEmpty());
    QString fifteen;
    const QStringList roots{"C", "D", "E", "F", "G"};
    for (const QString& root : roots)
        for (const QString& quality : {QString(), QStringLiteral("m"), QStringLiteral("7")})
            fifteen += QLatin1Char('[') + root + quality + QStringLiteral("]la ");
    std::shared_ptr<SongWorkspaceModel> many = songWith({fifteen});
    const QStringList used = songUsedChords(many->song());
    ASSERT_EQ(used.size(), 12);
    EXPECT_EQ(used.first(), u"C");
    EXPECT_EQ(used.last(), u"F7");

    const QStringList flats{"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    const QStringList sharps{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    EXPECT_EQ(builderNotes(MusicalKey::parse(QStringLiteral("Eb"))), flats);
    EXPECT_EQ(builderNotes(MusicalKey::parse(QStringLiteral("F"))), sharps);
    EXPECT_EQ(builderNotes(std::nullopt), sharps);
    EXPECT_TRUE(waitForIdle(*workspace));
    EXPECT_TRUE(waitForIdle(*many));
}

TEST_F(ChordWorkbenchTest, ATypedChordIsReadyCustomOrRefusedAndABracketIsNeverAChord)
{
    const QString refused = QStringLiteral("Enter a root A–G, with an optional quality and slash bass.");
    const struct {
        QString typed;
        QString message;
    } cases[] = {
        {QStringLiteral("c#m7"), QStringLiteral("Ready to insert C♯m7.")},
        {QStringLiteral("Cmin7"), QStringLiteral("Ready to insert Cmin7.")},
        {QStringLiteral("C7#9"), QStringLiteral("The custom suffix will be preserved exactly.")},
        {QStringLiteral("C/"), refused},
        {QStringLiteral("C/H"), refused},
        {QStringLiteral("H7"), refused},
        {QStringLiteral("C maj7"), refused},
        {QString(65, QLatin1Char('C')), refused},
        {QStringLiteral("   "), refused},
        {QStringLiteral("C]x"), refused},
        {QStringLiteral("C["), refused},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.typed.toStdString());
        EXPECT_EQ(typedChordMessage(row.typed), row.message);
    }

    // Whatever control sends it, a text that would split the token or the line reaches no line view.
    std::shared_ptr<SongWorkspaceModel> workspace = songWith({QStringLiteral("Hold the light")});
    WorkbenchHarness harness(workspace);
    harness.placeCaret();
    for (const QString& text : {QStringLiteral("C]x"), QStringLiteral("[C"), QStringLiteral("C\nD")})
        EXPECT_FALSE(harness.session.insertOrReplaceChord(text)) << text.toStdString();
    EXPECT_TRUE(harness.commands.isEmpty());
    EXPECT_TRUE(harness.session.recentChords().isEmpty());
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(ChordWorkbenchTest, TheWorkbenchInsertsScaleBuiltAndTypedChordsAtTheCaret)
{
    std::shared_ptr<SongWorkspaceModel> workspace = songWith(
        {QStringLiteral("Hold [Em]the light"), QStringLiteral("[D]Down the [N.C.]road")}, QStringLiteral("G"));
    setCapo(*workspace, 2);
    WorkbenchHarness harness(workspace);
    ChordWorkbenchView* workbench = harness.open();
    ASSERT_NE(workbench, nullptr);
    auto* typed = control<QLineEdit>(workbench, QStringLiteral("typed-chord"));
    auto* insertTyped = control<QPushButton>(workbench, QStringLiteral("insert-typed-chord"));
    auto* insertBuilt = control<QPushButton>(workbench, QStringLiteral("insert-built-chord"));

    // Without a caret: the notice, every insert control disabled, Return keeps the text.
    EXPECT_NE(workbench->findChild<InspectorNotice*>(), nullptr);
    QList<ScaleChordButton*> scale = workbench->findChildren<ScaleChordButton*>();
    ASSERT_EQ(scale.size(), 7);
    EXPECT_FALSE(scale.first()->isEnabled());
    EXPECT_FALSE(insertBuilt->isEnabled());
    typed->setFocus();
    QTest::keyClicks(typed, QStringLiteral("am7"));
    QTest::keyClick(typed, Qt::Key_Return);
    EXPECT_EQ(typed->text(), u"am7");

    harness.placeCaret();
    scale = workbench->findChildren<ScaleChordButton*>();
    ASSERT_TRUE(scale.first()->isEnabled());
    EXPECT_EQ(control<QLabel>(workbench, QStringLiteral("capo"))->text(), u"Capo 2");
    scale.first()->click();
    EXPECT_EQ(harness.inserted(), QStringList{QStringLiteral("G")}) << "the sounding chord, not its shape";

    // Built: C#, Minor 7, bass G#; then "No bass"; then A major with its capo shape.
    auto* root = control<QPushButton>(workbench, QStringLiteral("root-menu"));
    auto* quality = control<QPushButton>(workbench, QStringLiteral("quality-menu"));
    auto* bass = control<QPushButton>(workbench, QStringLiteral("bass-menu"));
    choose(root, QStringLiteral("C♯"));
    choose(quality, QStringLiteral("Minor 7"));
    choose(bass, QStringLiteral("G♯"));
    EXPECT_EQ(insertBuilt->accessibleName(), u"Insert C♯m7/G♯");
    // The chord leads the button.
    auto* insertTitle = control<QLabel>(workbench, QStringLiteral("insert-built-chord-title"));
    EXPECT_EQ(insertTitle->text(), u"Insert C♯m7/G♯");
    EXPECT_LT(insertTitle->geometry().center().x(), insertBuilt->width() / 2);
    EXPECT_GE(insertTitle->width(), insertTitle->sizeHint().width()) << "the whole chord shows";
    insertBuilt->click();
    choose(bass, QStringLiteral("No bass"));
    choose(root, QStringLiteral("A"));
    choose(quality, QStringLiteral("Major"));
    EXPECT_EQ(control<QLabel>(workbench, QStringLiteral("shape"))->text(), u"shape G");
    insertBuilt->click();
    EXPECT_EQ(harness.inserted().mid(1), (QStringList{QStringLiteral("C#m7/G#"), QStringLiteral("A")}));

    // Typed: refused text stays, an unhandled insertion keeps it, a handled one empties the field.
    auto* message = control<QLabel>(workbench, QStringLiteral("typed-chord-message"));
    typed->clear();
    QTest::keyClicks(typed, QStringLiteral("C]x"));
    EXPECT_FALSE(insertTyped->isEnabled());
    EXPECT_EQ(message->palette().color(QPalette::WindowText), StudioPalette::signalRed());
    QTest::keyClick(typed, Qt::Key_Return);
    EXPECT_EQ(typed->text(), u"C]x");
    typed->selectAll();
    QTest::keyClicks(typed, QStringLiteral("c#m7"));
    EXPECT_EQ(message->text(), u"Ready to insert C♯m7.");
    harness.handled = false;
    QTest::keyClick(typed, Qt::Key_Return);
    EXPECT_EQ(typed->text(), u"c#m7");
    harness.handled = true;
    insertTyped->click();
    EXPECT_TRUE(typed->text().isEmpty());
    EXPECT_TRUE(message->isHidden());
    EXPECT_EQ(harness.inserted().last(), u"C#m7");

    // Quick chords insert their text as listed.
    harness.session.insertOrReplaceChord(QStringLiteral("N.C."));
    auto* used = control<QWidget>(workbench, QStringLiteral("used-chords"));
    QStringList titles;
    for (QPushButton* chip : used->findChildren<QPushButton*>()) titles.append(chip->text());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Em"), QStringLiteral("D"), QStringLiteral("N.C.")}));
    used->findChildren<QPushButton*>().last()->click();
    EXPECT_EQ(harness.inserted().last(), u"N.C.");
    EXPECT_NE(control<QWidget>(workbench, QStringLiteral("recent-chords")), nullptr);

    // A selected token shows its display spelling and is removed through the session.
    harness.placeCaret(SelectedChordToken{{5, 6}, QStringLiteral("Bbm7")});
    EXPECT_EQ(control<QLabel>(workbench, QStringLiteral("selected-chord-symbol"))->text(), u"B♭m7");
    saveScreenshot(harness.rail.get(), QStringLiteral("workbench"));
    control<QPushButton>(workbench, QStringLiteral("remove-selected-chord"))->click();
    EXPECT_EQ(harness.commands.last().kind, LyricEditorCommand::Kind::removeSelectedChord);
    EXPECT_TRUE(waitForIdle(*workspace));
}

// Clicks `line` just before its character at `position`, as a person placing the caret does, and waits for the
// session to hear of it.
void clickInto(LyricEditingSession& session, LyricLineTextView* line, int position)
{
    QTextCursor cursor = line->textView()->textCursor();
    cursor.setPosition(position);
    const QPoint point = line->textView()->cursorRect(cursor).center() + QPoint(1, 0);
    QTest::mouseClick(line->textView()->viewport(), Qt::LeftButton, {}, point);
    EXPECT_TRUE(StudioTestFixture::waitFor([&] {
        const auto& context = session.context();
        return context && context->lineID == line->configuration().lineID && context->selection.location == position;
    })) << "the caret at "
        << position;
    // A caret that went to another line shows in the inspector in the turn after the manuscript's frame.
    QCoreApplication::processEvents();
}

TEST_F(ChordWorkbenchTest, ChordsFromTheWorkbenchLandInTheClickedLyricLineAndTheSavedPackage)
{
    SongRecord song = fixture.makeSong(QStringLiteral("Harbour Lights"));
    song.document = ChordPro::parse(QStringLiteral("{key: G}\n{capo: 2}\n{start_of_verse}\nHold [Bbm7]the light\n"
                                                   "Down the road\n{end_of_verse}\n"))
                        .document;
    const QString path = fixture.writeSongPackage(song);
    std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
    // The manuscript and the inspector side by side over one editing session, as a song's workspace has them.
    LyricEditingSession session(song.id);
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    // Made first, the rail goes first, before the lines it follows.
    auto* rail = new WorkspaceInspector(*workspace, session, &window);
    auto* editor = new ManuscriptEditorView(*workspace, session, &window);
    rail->setFixedWidth(320);
    row->addWidget(editor, 1);
    row->addWidget(rail);
    window.resize(1100, 1400);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ChordWorkbenchView* workbench = rail->writingInspector()->chordWorkbench();
    const SongSection verse = workspace->song()->document.sections().first();
    LyricLineTextView* first = editor->lineView(verse.id, verse.lines.at(0).id);
    LyricLineTextView* second = editor->lineView(verse.id, verse.lines.at(1).id);
    ASSERT_TRUE(first && second);
    const auto stored = [&](qsizetype index) {
        return workspace->song()->document.sections().first().lines.at(index).inlineChordText();
    };

    // The I button of G with capo 2 inserts the sounding G where the caret was clicked.
    clickInto(session, second, 5);
    QList<ScaleChordButton*> scale = workbench->findChildren<ScaleChordButton*>();
    ASSERT_EQ(scale.size(), 7);
    QTest::mouseClick(scale.first(), Qt::LeftButton);
    EXPECT_EQ(second->text(), u"Down [G]the road");
    EXPECT_EQ(stored(1), u"Down [G]the road");
    auto* recent = control<QWidget>(workbench, QStringLiteral("recent-chords"));
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->findChild<QPushButton*>(QStringLiteral("quick-chord"))->text(), u"G");

    // The builder's A major, with its capo shape.
    clickInto(session, second, 12);
    choose(control<QPushButton>(workbench, QStringLiteral("root-menu")), QStringLiteral("A"));
    EXPECT_EQ(control<QLabel>(workbench, QStringLiteral("shape"))->text(), u"shape G");
    QTest::mouseClick(control<QPushButton>(workbench, QStringLiteral("insert-built-chord")), Qt::LeftButton);
    EXPECT_EQ(stored(1), u"Down [G]the [A]road");

    // A typed chord, spelled as typed once it parses.
    clickInto(session, second, 0);
    auto* typed = control<QLineEdit>(workbench, QStringLiteral("typed-chord"));
    typed->setFocus();
    QTest::keyClicks(typed, QStringLiteral("c#m7"));
    QTest::keyClick(typed, Qt::Key_Return);
    EXPECT_TRUE(typed->text().isEmpty());
    EXPECT_EQ(stored(1), u"[C#m7]Down [G]the [A]road");

    // A token under the caret shows its display spelling, and removing it leaves the line without it.
    clickInto(session, first, 7);
    ASSERT_TRUE(session.context()->selectedChordToken.has_value());
    EXPECT_EQ(control<QLabel>(workbench, QStringLiteral("selected-chord-symbol"))->text(), u"B♭m7");
    QTest::mouseClick(control<QPushButton>(workbench, QStringLiteral("remove-selected-chord")), Qt::LeftButton);
    EXPECT_EQ(stored(0), u"Hold the light");

    ASSERT_TRUE(fixture.waitFor([&] { return workspace->saveState().kind == LocalSaveState::Kind::saved; }));
    const SongRecord saved = TestAccess::projectStore(fixture.appModel())->read(path).result().song;
    const QList<SongLine> lines = saved.document.sections().first().lines;
    EXPECT_EQ(lines.at(0).inlineChordText(), u"Hold the light");
    EXPECT_EQ(lines.at(1).inlineChordText(), u"[C#m7]Down [G]the [A]road");
    EXPECT_TRUE(waitForIdle(*workspace));
}

// The workbench's controls the keyboard can reach, top to bottom and left to right as they are laid out.
QList<QWidget*> readingOrder(QWidget* workbench)
{
    QList<QWidget*> controls;
    for (QWidget* widget : workbench->findChildren<QWidget*>())
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus))
            controls.append(widget);
    const auto place = [workbench](QWidget* widget) {
        return QRect(widget->mapTo(workbench, QPoint(0, 0)), widget->size());
    };
    // Controls whose middles are level sit in one row however tall each is.
    std::sort(controls.begin(), controls.end(), [&](QWidget* a, QWidget* b) {
        const QRect first = place(a);
        const QRect second = place(b);
        if (2 * std::abs(first.center().y() - second.center().y()) < std::min(first.height(), second.height()))
            return first.x() < second.x();
        return first.center().y() < second.center().y();
    });
    return controls;
}

// Tabs from the first control through the rest, each showing that it has the focus.
QList<QWidget*> tabbedOrder(const QList<QWidget*>& controls)
{
    QList<QWidget*> reached;
    controls.first()->setFocus(Qt::TabFocusReason);
    for (qsizetype step = 0; step < controls.size(); ++step) {
        QWidget* focused = QApplication::focusWidget();
        reached.append(focused);
        const QImage withFocus = focused->grab().toImage();
        focused->clearFocus();
        EXPECT_NE(withFocus, focused->grab().toImage()) << focused->accessibleName().toStdString();
        EXPECT_FALSE(focused->accessibleName().isEmpty()) << focused->objectName().toStdString();
        focused->setFocus(Qt::TabFocusReason);
        if (step + 1 < controls.size()) QTest::keyClick(focused, Qt::Key_Tab);
    }
    return reached;
}

TEST_F(ChordWorkbenchTest, TabFollowsTheWorkbenchInReadingOrderAndAChipKeepsTheFocusAsItsGridChanges)
{
    std::shared_ptr<SongWorkspaceModel> workspace = songWith({QStringLiteral("[Em]Hold the [D]light")},
                                                             QStringLiteral("G"));
    WorkbenchHarness harness(workspace);
    ChordWorkbenchView* workbench = harness.open();
    harness.rail->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(harness.rail.get()));
    harness.placeCaret(SelectedChordToken{{0, 4}, QStringLiteral("Em")});
    harness.session.insertOrReplaceChord(QStringLiteral("Am7"));
    QTest::keyClicks(control<QLineEdit>(workbench, QStringLiteral("typed-chord")), QStringLiteral("C7"));

    // Remove, seven scale chords, three menus, insert, the typed field and its button, one recent, two used.
    QList<QWidget*> expected = readingOrder(workbench);
    EXPECT_EQ(expected.size(), 1 + 7 + 3 + 1 + 2 + 1 + 2);
    EXPECT_EQ(tabbedOrder(expected), expected);

    // Rebuilt parts (a new token row, scale chords, a new first recent chip) keep the reading order.
    harness.placeCaret();
    changeKey(*workspace, QStringLiteral("D"));
    harness.placeCaret(SelectedChordToken{{0, 4}, QStringLiteral("Em")});
    harness.session.insertOrReplaceChord(QStringLiteral("Bm"));
    QTest::keyClicks(control<QLineEdit>(workbench, QStringLiteral("typed-chord")), QStringLiteral("C7"));
    expected = readingOrder(workbench);
    EXPECT_EQ(expected.size(), 1 + 7 + 3 + 1 + 2 + 2 + 2);
    EXPECT_EQ(tabbedOrder(expected), expected);

    // A chip keeps its widget, and so the focus, while its chord stays listed.
    const auto chip = [&](const char* section, const QString& chord) -> QPushButton* {
        for (QPushButton* button :
             control<QWidget>(workbench, QString::fromLatin1(section))->findChildren<QPushButton*>())
            if (button->property("chord") == chord) return button;
        return nullptr;
    };
    QPointer<QPushButton> recent = chip("recent-chords", QStringLiteral("Am7"));
    ASSERT_TRUE(recent);
    recent->setFocus(Qt::TabFocusReason);
    harness.session.insertOrReplaceChord(QStringLiteral("F"));
    ASSERT_TRUE(recent);
    EXPECT_EQ(QApplication::focusWidget(), recent.data());
    EXPECT_GT(recent->x(), chip("recent-chords", QStringLiteral("Bm"))->x()) << "moved to its new place";

    QPointer<QPushButton> used = chip("used-chords", QStringLiteral("D"));
    ASSERT_TRUE(used);
    used->setFocus(Qt::TabFocusReason);
    const SongSection section = workspace->song()->document.sections().first();
    workspace->updateDocument(SongDocumentEditor::replacingLineText(
        workspace->song()->document, section.id, section.lines.first().id, QStringLiteral("[G]Hold [Em]the [D]light")));
    ASSERT_NE(chip("used-chords", QStringLiteral("G")), nullptr);
    EXPECT_TRUE(used);
    EXPECT_EQ(QApplication::focusWidget(), used.data());
    // Its chord gone from the song, the chip hands the focus to the chip now in its place.
    workspace->updateDocument(SongDocumentEditor::replacingLineText(
        workspace->song()->document, section.id, section.lines.first().id, QStringLiteral("[G]Hold [Em]the light")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QApplication::focusWidget(), chip("used-chords", QStringLiteral("Em")));

    // A scale chord's button hands the focus to the same degree's new button when the key is rebuilt.
    control<QWidget>(workbench, QStringLiteral("scale-chord-5"))->setFocus(Qt::TabFocusReason);
    changeKey(*workspace, QStringLiteral("A"));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"scale-chord-5");
    EXPECT_EQ(qobject_cast<ScaleChordButton*>(QApplication::focusWidget())->chordText(), u"E");
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(ChordWorkbenchTest, ANegativeCapoAndAKeyThatDoesNotParseShowNeitherLabelNorButtons)
{
    std::shared_ptr<SongWorkspaceModel> workspace = songWith({QStringLiteral("Hold the light")}, QStringLiteral("G"));
    setCapo(*workspace, -1);
    WorkbenchHarness harness(workspace);
    ChordWorkbenchView* workbench = harness.open();
    EXPECT_EQ(workbench->capo(), 0);
    EXPECT_EQ(workbench->findChild<QLabel*>(QStringLiteral("capo")), nullptr);
    EXPECT_EQ(workbench->findChildren<ScaleChordButton*>().first()->capo(), 0);
    EXPECT_EQ(control<QWidget>(workbench, QStringLiteral("shape"))->isVisible(), false);

    changeKey(*workspace, QStringLiteral("H"));
    EXPECT_TRUE(workbench->findChildren<ScaleChordButton*>().isEmpty());
    EXPECT_NE(workbench->findChild<QWidget*>(QStringLiteral("key-notice")), nullptr);
    // Capo 2 without a valid key shows no shape.
    setCapo(*workspace, 2);
    EXPECT_FALSE(control<QWidget>(workbench, QStringLiteral("shape"))->isVisible());
    EXPECT_TRUE(waitForIdle(*workspace));
}

}  // namespace
}  // namespace zoduze::testing
