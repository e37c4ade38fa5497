#include "Foundation/UserDefaults.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Shell/AppShellView.h"
#include "Shell/ZazaduVodoroApp.h"
#include "Views/Inspector/SectionRhymePatternView.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/ManuscriptEditorView.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "common/DarkAppearance.h"
#include "common/HarbourSong.h"
#include "common/MemoryNavigationStore.h"
#include "common/ModelIdle.h"
#include "common/PaintCounter.h"
#include "common/StudioTestFixture.h"

#include <QApplication>
#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace zoduze::testing {
namespace {

class KeyRepaintTest : public DarkAppearanceTest {
protected:
    // Types each case into the middle of a song of each length and takes it back, asking what each key drew.
    void typeAndTakeBack(std::initializer_list<int> lengths);

    // Waits until the page has made the sections it reads ahead after its first frames and a tenth of a second
    // then passes with nothing drawn: the first key meets a window whose first show is over.
    static bool waitUntilSettled(const ManuscriptEditorView& page)
    {
        PaintCounter paints;
        return QTest::qWaitFor(
            [&] {
                if (page.readsAhead()) return false;
                paints.reset();
                QTest::qWait(100);
                return paints.events() == 0 && !page.readsAhead();
            },
            30000);
    }

    void SetUp() override
    {
        DarkAppearanceTest::SetUp();
        UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, true);
    }

    StudioTestFixture fixture;
    std::unique_ptr<ZazaduVodoroApp> app;
};

// Which widgets inside `page` were drawn wholly above `top` (in the coordinates of `page`'s window), while it
// lives: when a lyric line takes another row, what lies above it has not moved.
class DrawnAbove final : public QObject {
public:
    DrawnAbove(const QWidget& page, int top)
        : m_page(page)
        , m_top(top)
    {
        qApp->installEventFilter(this);
    }
    ~DrawnAbove() override { qApp->removeEventFilter(this); }
    DrawnAbove(const DrawnAbove&) = delete;
    DrawnAbove& operator=(const DrawnAbove&) = delete;

    const QStringList& names() const { return m_names; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != &m_page && !m_page.isAncestorOf(widget)) return false;
        const QRect drawn = static_cast<QPaintEvent*>(event)->region().boundingRect();
        if (widget->mapTo(m_page.window(), drawn.bottomLeft()).y() < m_top)
            m_names.append(PaintCounter::nameOf(*widget));
        return false;
    }

private:
    const QWidget& m_page;
    int m_top;
    QStringList m_names;
};

// How a key in the window is drawn: what the keys typed into the first line of the verse in the middle of a song,
// and taken back with Backspace, repainted, with the saves they schedule.
struct TypedAndTakenBack {
    const char* name;
    QString typed;           // typed at the caret, then taken back one Backspace a character
    QString lineEnd;         // added to the line's last segment before the song opens
    long long caret;         // where the caret stands in the line; -1 for its end
    bool changesWordCounts;  // the words, syllables and rhyme ending change on the way
};

const TypedAndTakenBack typedCases[] = {
    {"a letter and Backspace in the middle of a line", QStringLiteral("a"), QString(), 10, false},
    {"words at the end of a line", QStringLiteral(" and the harbour"), QString(), -1, true},
    {"words at the end of a line that wraps", QStringLiteral(" and the harbour"),
     QStringLiteral(" while the sailors sing of the long way home and the lanterns swing above the water where the "
                    "gulls cry out over the quay"),
     -1, true},
};

// Each typing in a long song and in a short one, whose sections are all made: a key is drawn by the same rules
// whatever the song's length. In the short one the typed line fills its row, so that a letter takes it onto
// another.
std::vector<std::pair<int, TypedAndTakenBack>> typedCasesOfEachLength(std::initializer_list<int> lengths)
{
    std::vector<std::pair<int, TypedAndTakenBack>> cases;
    for (const int lines : lengths)
        for (const TypedAndTakenBack& typing : typedCases) cases.emplace_back(lines, typing);
    return cases;
}

// The key's own paints: the line and its caret, the save state (edited, saving, saved), and in the inspector the
// focused line's lyric and its row of the section's pattern; where the words change, each label or count that
// shows them: the line's syllable and rhyme badges on the page, the inspector's counts and rhyme ending, the
// section's rhyme scheme and the pattern's rows. Nothing behind them (a card, a section, the page), no row of
// the line's section but its own, and no label or count drawn more than once for one key. A key that takes the line
// onto another row moves what lies under it, which is drawn again once; nothing above the line is.
void KeyRepaintTest::typeAndTakeBack(std::initializer_list<int> lengths)
{
    for (const auto& [lines, typing] : typedCasesOfEachLength(lengths)) {
        SCOPED_TRACE(std::to_string(lines) + " lines, " + typing.name);
        const int typedSection = lines / 40 * 2;
        SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour Lights"));
        song.document = harbourDocument(lines);
        SongSection& section = *song.document.blocks[typedSection].section();
        section.lines.first().segments.last().lyric += typing.lineEnd;
        const SongLine typedLine = section.lines.first();
        const long long caret = typing.caret >= 0 ? typing.caret : typedLine.inlineChordText().size();
        fixture.writeSongPackage(song);
        StudioTestFixture::run(fixture.loadedAppModel().refreshLibrary());
        app = std::make_unique<ZazaduVodoroApp>(fixture.loadedAppModel(), QVariantMap{},
                                                std::make_shared<MemoryNavigationStore>());
        PrimaryWindow& window = app->primaryWindow();
        window.resize(1440, 900);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        StudioTestFixture::run(window.shell().openIndexedSong(song.id));
        SongWorkspaceView* workspace = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            workspace = window.findChild<SongWorkspaceView*>();
            return workspace && workspace->model().song() && !workspace->model().isLoading();
        }));
        ASSERT_TRUE(workspace->editingSession().focus(typedLine.id, LyricTextSelection{caret, 0}));
        QWidget* line = QApplication::focusWidget();
        ASSERT_NE(line, nullptr);
        auto* lineView = qobject_cast<LyricLineTextView*>(line->parentWidget());
        ASSERT_NE(lineView, nullptr);
        // The page settles: the caret's line shown, the song saved, the sections near the view made, every frame
        // drawn.
        ASSERT_TRUE(waitForIdle(workspace->model()));
        auto* page = window.findChild<ManuscriptEditorView*>(QStringLiteral("manuscript-editor"));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitUntilSettled(*page));
        const int wrappedHeight = lineView->height();
        if (!typing.lineEnd.isEmpty()) {
            ASSERT_GT(wrappedHeight, 2 * lineView->fontMetrics().height()) << "the line does not wrap";
        }

        auto* saveState = window.findChild<QWidget*>(QStringLiteral("save-state-label"));
        auto* inspector = window.findChild<QWidget*>(QStringLiteral("song-workspace-inspector-rail"));
        auto* lyric = window.findChild<QWidget*>(QStringLiteral("focused-line-lyric"));
        ASSERT_TRUE(saveState && inspector && lyric);
        static const QStringList wordLabels{
            QStringLiteral("focused-line-words"),    QStringLiteral("focused-line-syllables"),
            QStringLiteral("focused-line-rhyme"),    QStringLiteral("focused-line-rhyme-ending-value"),
            QStringLiteral("rhyme-scheme"),          QStringLiteral("manuscript-line-syllables"),
            QStringLiteral("manuscript-line-rhyme"),
        };
        // A key whose lyric takes another row in the inspector moves what lies under it there, which is drawn
        // again; a key whose line takes another row on the page moves the lines under it (asked below).
        const auto changed = [&](QWidget* widget, bool inspectorMoved) {
            if (lineView->isAncestorOf(widget) || widget == saveState || saveState->isAncestorOf(widget)) return true;
            if (inspectorMoved && (widget == inspector || inspector->isAncestorOf(widget))) return true;
            if (widget == lyric) return true;
            if (auto* row = qobject_cast<RhymePatternRow*>(widget))
                return row->isFocusedLine() || typing.changesWordCounts;
            if (!typing.changesWordCounts || !wordLabels.contains(widget->objectName())) return false;
            // The page's syllable badge of the typed line only; a rhyme letter of any line may change with it.
            return widget->objectName() != u"manuscript-line-syllables"
                || lineView->parentWidget()->isAncestorOf(widget);
        };
        QList<Qt::Key> keys;
        for (const QChar character : typing.typed) keys.append(Qt::Key(character.toUpper().unicode()));
        for (qsizetype count = 0; count < typing.typed.size(); ++count) keys.append(Qt::Key_Backspace);
        QStringList unexpected;
        bool linePainted = false;
        int rowChanges = 0;
        PaintCounter paints;
        for (qsizetype index = 0; index < keys.size(); ++index) {
            const Qt::Key key = keys.at(index);
            paints.reset();
            const int lyricHeight = lyric->height();
            const int lineHeight = lineView->height();
            const DrawnAbove above(*page, lineView->mapTo(&window, QPoint(0, 0)).y());
            if (key == Qt::Key_Backspace) QTest::keyClick(window.windowHandle(), key);
            else QTest::keyClick(window.windowHandle(), char(QChar(key).toLower().unicode()));
            ASSERT_TRUE(waitForIdle(workspace->model()));
            QTest::qWait(100);
            const bool inspectorMoved = lyric->height() != lyricHeight;
            if (lineView->height() != lineHeight) {
                ++rowChanges;
                for (const QString& name : above.names())
                    unexpected.append(
                        QStringLiteral("key %1, another row: %2 above the line").arg(index + 1).arg(name));
                for (const PaintCounter::Painted& each : paints.painted()) {
                    if (!each.widget) continue;
                    linePainted = linePainted || lineView->isAncestorOf(each.widget);
                    if (each.events > 1 && !lineView->isAncestorOf(each.widget) && each.widget != saveState
                        && !saveState->isAncestorOf(each.widget) && !inspectorMoved)
                        unexpected.append(QStringLiteral("key %1, another row: ").arg(index + 1)
                                          + PaintCounter::nameOf(*each.widget)
                                          + QStringLiteral(" x%1 (%2 px)").arg(each.events).arg(each.pixels));
                }
                continue;
            }
            for (const PaintCounter::Painted& each : paints.painted()) {
                if (!each.widget) continue;
                linePainted = linePainted || lineView->isAncestorOf(each.widget);
                // The save state shows three texts for each key: edited, saving, saved.
                // A lyric that takes another row in the inspector moves what lies under it once, in the key's own
                // frame: nothing there is drawn squeezed first and then again.
                const bool once = each.events == 1 || lineView->isAncestorOf(each.widget) || each.widget == saveState
                    || saveState->isAncestorOf(each.widget);
                if (!changed(each.widget, inspectorMoved) || !once)
                    unexpected.append(QStringLiteral("key %1: ").arg(index + 1) + PaintCounter::nameOf(*each.widget)
                                      + QStringLiteral(" x%1 (%2 px)").arg(each.events).arg(each.pixels));
            }
        }
        EXPECT_EQ(workspace->model().song()->document.sections().at(typedSection).lines.first().inlineChordText(),
                  typedLine.inlineChordText());
        EXPECT_TRUE(unexpected.isEmpty()) << keys.size() << " keys; drawn and not asked for, or more than once:\n"
                                          << unexpected.join(u'\n').toStdString();
        // The typed words take the line onto one more row and back at most once each way.
        EXPECT_LE(rowChanges, 2);
        EXPECT_TRUE(linePainted);
        EXPECT_EQ(lineView->height(), wrappedHeight);
        app.reset();
    }
}

TEST_F(KeyRepaintTest, ATypedKeyRepaintsOnlyWhatItChanged)
{
    typeAndTakeBack({400});
}

// In a short song whose sections are all made, a line that takes another row or gives one back moves every section
// under it and changes the page's height: what lies above it is still not drawn again.
TEST_F(KeyRepaintTest, ATypedKeyInAShortSongRepaintsOnlyWhatItChanged)
{
    typeAndTakeBack({60});
}

}  // namespace
}  // namespace zoduze::testing
