// The signals that ask the program to end go through the Quit command's path, which saves the open songs.
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Shell/QuitSignals.h"
#include "Shell/ZazaduVodoroApp.h"
#include "Views/Capture/QuickCaptureView.h"
#include "Views/Common/CommandRegistry.h"
#include "Views/Common/StudioCommandTable.h"
#include "Views/Common/TypedText.h"
#include "Views/Credits/CreditsStudioView.h"
#include "Views/Versions/VersionsStudioView.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "common/MemoryNavigationStore.h"
#include "common/StudioTestFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <stdexcept>

namespace zoduze::testing {
namespace {

// The Quick Capture sheet of the primary window once it shows; null when it does not.
QuickCaptureView* shownCapture(ZazaduVodoroApp& app)
{
    QuickCaptureView* capture = nullptr;
    const bool shown = StudioTestFixture::waitFor([&] {
        capture = app.primaryWindow().findChild<QuickCaptureView*>(QStringLiteral("quick-capture-sheet"));
        return capture && capture->isVisible();
    });
    return shown ? capture : nullptr;
}

// "Ada Writer", credited on `song` as its one contributor.
Contributor creditedWriter(StudioTestFixture& fixture, const SongRecord& song)
{
    Contributor writer;
    writer.id = Text::newUuid();
    writer.songID = song.id;
    writer.displayName = QStringLiteral("Ada Writer");
    std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
    EXPECT_TRUE(StudioTestFixture::run(workspace->saveContributor(writer)));
    return writer;
}

// A window of `song` in `mode`, once the song has loaded; null when it does not load.
QMainWindow* openSongIn(ZazaduVodoroApp& app, const SongRecord& song, WorkspaceMode mode)
{
    auto* window = qobject_cast<SongWindowRoot*>(app.openSongWindow(ProjectWindowRequest{Text::newUuid(), song.id}));
    if (!window || !StudioTestFixture::waitFor([&] { return window->model()->song().has_value(); })) return nullptr;
    window->model()->setMode(mode);
    return window;
}

// Raises SIGTERM from the event loop and runs it until the program ends; the exit code.
int runUntilTheSignalEnds()
{
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    QTimer::singleShot(30000, [] { QCoreApplication::exit(1); });  // a hung quit fails the test, not the run
    return QApplication::exec();
}

TEST(QuitSignals, ASignalToEndSavesTheOpenSongsEditAndQuitsNormally)
{
    StudioTestFixture fixture;
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    const QString path = *TestAccess::repository(fixture.appModel())->projectPath(song.id).result();
    ZazaduVodoroApp app(fixture.loadedAppModel(), QVariantMap{}, std::make_shared<MemoryNavigationStore>());
    auto* window = qobject_cast<SongWindowRoot*>(app.openSongWindow(ProjectWindowRequest{Text::newUuid(), song.id}));
    ASSERT_TRUE(window && StudioTestFixture::waitFor([&] { return window->model()->song().has_value(); }));
    QuitSignals ending([&app] { app.quit(); });
    ASSERT_TRUE(ending.isInstalled());

    // Typed just before the session ends, well inside the save delay.
    window->model()->updateSongTitle(QStringLiteral("Typed before logout"));
    EXPECT_EQ(runUntilTheSignalEnds(), 0);

    EXPECT_EQ(TestAccess::projectStore(fixture.appModel())->read(path).result().song.title,
              QStringLiteral("Typed before logout"));
    EXPECT_FALSE(fixture.appModel().errorMessage());
}

// Ctrl+Q in a window without menus (the Quick Capture sheet, the settings window) ends the program as Quit does: the
// capture's idea is saved first, and the program ends normally.
TEST(QuitSignals, CtrlQFromQuickCaptureOrTheSettingsWindowEndsTheProgram)
{
    for (const bool fromSettings : {false, true}) {
        SCOPED_TRACE(fromSettings ? "the settings window" : "Quick Capture");
        StudioTestFixture fixture;
        StudioAppModel& model = fixture.loadedAppModel();
        const QString idea = QStringLiteral("a hook hummed before quitting");
        {
            ZazaduVodoroApp app(model, QVariantMap{}, std::make_shared<MemoryNavigationStore>());
            CommandRegistry::of(app.primaryWindow()).run(CommandID::quickCapture);
            QuickCaptureView* capture = shownCapture(app);
            ASSERT_NE(capture, nullptr);
            auto* text = capture->findChild<QPlainTextEdit*>(QStringLiteral("quick-capture-text"));
            ASSERT_NE(text, nullptr);
            QTest::keyClicks(text, idea);
            // Pressed as the windowing system hands a key in, to whatever the window gives the keyboard.
            QWidget* pressedIn = fromSettings ? &app.showSettings() : capture;
            pressedIn->activateWindow();
            QTimer::singleShot(
                0, [window = pressedIn->windowHandle()] { QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier); });
            QTimer::singleShot(30000, [] { QCoreApplication::exit(1); });  // a quit that never comes fails here
            EXPECT_EQ(QApplication::exec(), 0);
        }
        StudioTestFixture::run(model.refreshLibrary());
        ASSERT_EQ(model.ideas().size(), 1);
        EXPECT_EQ(model.ideas().first().text, idea);
    }
}

// Nobody is there to answer Quick Capture's question when the session ends: the typed idea is saved to Ideas
// and the program ends normally. When Ideas does not take it, it is kept as a draft that the next start offers
// back, and the program ends all the same.
TEST(QuitSignals, ASignalToEndSavesTheIdeaTypedInQuickCapture)
{
    for (const bool ideasRefuse : {false, true}) {
        SCOPED_TRACE(ideasRefuse ? "Ideas refuses the write" : "Ideas takes it");
        StudioTestFixture fixture;
        // Shared with the stores, which may still write as the fixture ends.
        auto failWrites = std::make_shared<std::atomic<bool>>(ideasRefuse);
        fixture.adjustEnvironment = [failWrites](StudioAppModel::Environment& environment) {
            environment.ideaWriteCheckpoint = [failWrites](ZoduzeIdeaWriteCheckpoint) {
                if (*failWrites) throw std::runtime_error("The disk is full.");
            };
        };
        StudioAppModel& model = fixture.loadedAppModel();
        // Past the first start: no profile sheet stands in front of what the next start offers.
        LocalWriterProfileV1 profile = StudioTestFixture::makeProfile(QStringLiteral("Ada"), QStringLiteral("Ada"));
        profile.id = model.localWriterID();
        ASSERT_TRUE(StudioTestFixture::run(model.saveLocalProfile(profile, std::nullopt)));
        const QString idea = QStringLiteral("a hook hummed at logout");
        {
            ZazaduVodoroApp app(model, QVariantMap{}, std::make_shared<MemoryNavigationStore>());
            CommandRegistry::of(app.primaryWindow()).run(CommandID::quickCapture);
            QuickCaptureView* capture = shownCapture(app);
            ASSERT_NE(capture, nullptr);
            auto* text = capture->findChild<QPlainTextEdit*>(QStringLiteral("quick-capture-text"));
            ASSERT_NE(text, nullptr);
            QTest::keyClicks(text, idea);
            QuitSignals ending([&app] { app.quit(); });
            ASSERT_TRUE(ending.isInstalled());
            EXPECT_EQ(runUntilTheSignalEnds(), 0);
        }
        StudioTestFixture::run(model.refreshLibrary());
        if (!ideasRefuse) {
            EXPECT_FALSE(model.errorMessage());
            ASSERT_EQ(model.ideas().size(), 1);
            EXPECT_EQ(model.ideas().first().text, idea);
            EXPECT_FALSE(QuickCaptureView::hasKeptDraft());
            continue;
        }
        EXPECT_TRUE(model.ideas().isEmpty());
        ASSERT_TRUE(QuickCaptureView::hasKeptDraft());
        *failWrites = false;
        model.setErrorMessage(std::nullopt);
        ZazaduVodoroApp next(model, QVariantMap{}, std::make_shared<MemoryNavigationStore>());
        QuickCaptureView* offered = shownCapture(next);
        ASSERT_NE(offered, nullptr) << "the next start offers nothing back";
        EXPECT_EQ(offered->findChild<QPlainTextEdit*>(QStringLiteral("quick-capture-text"))->toPlainText(), idea);
    }
}

// Ideas refuses a capture without words, audio or chords, and nobody is there to answer Quick Capture's question
// when the session ends: a capture holding only a title, tags or a tempo is kept, and the next start offers it
// back in Quick Capture.
TEST(QuitSignals, ASignalToEndKeepsACaptureOfOnlyATitleTagsOrATempoForTheNextStart)
{
    struct Row {
        const char* field;
        const char* typed;
    };
    const Row rows[] = {
        {"quick-capture-title", "Harbour at dusk"},
        {"quick-capture-tags", "night, sea"},
        {"quick-capture-bpm", "92"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        const QString field = QString::fromLatin1(row.field);
        const QString typed = QString::fromLatin1(row.typed);
        StudioTestFixture fixture;
        StudioAppModel& model = fixture.loadedAppModel();
        // Past the first start: no profile sheet stands in front of what the next start offers.
        LocalWriterProfileV1 profile = StudioTestFixture::makeProfile(QStringLiteral("Ada"), QStringLiteral("Ada"));
        profile.id = model.localWriterID();
        ASSERT_TRUE(StudioTestFixture::run(model.saveLocalProfile(profile, std::nullopt)));
        {
            ZazaduVodoroApp app(model, QVariantMap{}, std::make_shared<MemoryNavigationStore>());
            CommandRegistry::of(app.primaryWindow()).run(CommandID::quickCapture);
            QuickCaptureView* capture = shownCapture(app);
            ASSERT_NE(capture, nullptr);
            auto* edit = capture->findChild<QLineEdit*>(field);
            ASSERT_NE(edit, nullptr);
            QTest::keyClicks(edit, typed);
            QuitSignals ending([&app] { app.quit(); });
            ASSERT_TRUE(ending.isInstalled());
            EXPECT_EQ(runUntilTheSignalEnds(), 0);
            EXPECT_FALSE(model.errorMessage());
        }
        StudioTestFixture::run(model.refreshLibrary());
        EXPECT_TRUE(model.ideas().isEmpty());

        ZazaduVodoroApp next(model, QVariantMap{}, std::make_shared<MemoryNavigationStore>());
        QuickCaptureView* offered = shownCapture(next);
        ASSERT_NE(offered, nullptr) << "the next start offers nothing back";
        auto* edit = offered->findChild<QLineEdit*>(field);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), typed);
        EXPECT_TRUE(offered->holdsWork()) << "closing it would ask again";
    }
}

// Text typed into fields that Return would save, with the windows not the active ones when the session ends:
// a take's new name reaches the package, and the contributor form and a share, which only the writer adds or
// publishes, are kept for the credits page's next showing.
TEST(QuitSignals, ASignalToEndSavesATakeNameAndKeepsTheCreditsTypedWithoutReturn)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    SongRecord taken = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    const SongTake take = fixture.placeTake(taken, QStringLiteral("Room take"));
    const QString takenPath = fixture.writeSongPackage(taken, {take});
    const SongRecord credited = fixture.addSong(QStringLiteral("Lighthouse"));
    const Contributor writer = creditedWriter(fixture, credited);

    {
        ZazaduVodoroApp app(model, QVariantMap{}, std::make_shared<MemoryNavigationStore>());
        const auto openIn = [&](const SongRecord& song, WorkspaceMode mode) { return openSongIn(app, song, mode); };
        QMainWindow* takes = openIn(taken, WorkspaceMode::takes);
        QMainWindow* credits = openIn(credited, WorkspaceMode::credits);
        ASSERT_TRUE(takes && credits);
        QLineEdit* name = nullptr;
        QLineEdit* contributor = nullptr;
        QLineEdit* share = nullptr;
        ASSERT_TRUE(StudioTestFixture::waitFor([&] {
            name = takes->findChild<QLineEdit*>(QStringLiteral("take-name"));
            contributor = credits->findChild<QLineEdit*>(QStringLiteral("credits-name"));
            share = credits->findChild<QLineEdit*>(QStringLiteral("credits-composition-") + Text::uuidText(writer.id));
            return name && contributor && share && contributor->isVisible();
        }));
        for (QLineEdit* edit : {name, contributor, share}) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
        }
        QTest::keyClicks(name, QStringLiteral("Kitchen vocal"));
        QTest::keyClicks(contributor, QStringLiteral("Bo Cowriter"));
        QTest::keyClicks(share, QStringLiteral("60"));
        QuitSignals ending([&app] { app.quit(); });
        ASSERT_TRUE(ending.isInstalled());
        EXPECT_EQ(runUntilTheSignalEnds(), 0);
        EXPECT_FALSE(model.errorMessage()) << model.errorMessage().value_or(QString()).toStdString();
    }

    const QList<SongTake> packaged = TestAccess::projectStore(model)->read(takenPath).result().takes;
    ASSERT_EQ(packaged.size(), 1);
    EXPECT_EQ(packaged.first().label, QStringLiteral("Kitchen vocal"));

    std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(credited.id);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
    EXPECT_EQ(workspace->contributors().size(), 1) << "nobody is added for the writer";
    CreditsStudioView page(*workspace);
    page.show();
    EXPECT_EQ(page.findChild<QLineEdit*>(QStringLiteral("credits-name"))->text(), QStringLiteral("Bo Cowriter"));
    EXPECT_EQ(page.compositionValues().value(writer.id), QStringLiteral("60"));
}

// What the writer typed alone into one field, with nothing else on the page, is kept all the same when the session
// ends: a share with the contributor form untouched, and a version's note without a name. Each page's next showing
// offers it back.
TEST(QuitSignals, ASignalToEndKeepsAShareOrAVersionNoteTypedAlone)
{
    StudioTestFixture fixture;
    StudioAppModel& model = fixture.loadedAppModel();
    const SongRecord credited = fixture.addSong(QStringLiteral("Lighthouse"));
    const SongRecord versioned = fixture.addSong(QStringLiteral("Harbour"));
    const Contributor writer = creditedWriter(fixture, credited);

    {
        ZazaduVodoroApp app(model, QVariantMap{}, std::make_shared<MemoryNavigationStore>());
        const auto openIn = [&](const SongRecord& song, WorkspaceMode mode) { return openSongIn(app, song, mode); };
        QMainWindow* credits = openIn(credited, WorkspaceMode::credits);
        QMainWindow* versions = openIn(versioned, WorkspaceMode::versions);
        ASSERT_TRUE(credits && versions);
        QLineEdit* share = nullptr;
        QTextEdit* note = nullptr;
        ASSERT_TRUE(StudioTestFixture::waitFor([&] {
            share = credits->findChild<QLineEdit*>(QStringLiteral("credits-composition-") + Text::uuidText(writer.id));
            note = versions->findChild<QTextEdit*>(QStringLiteral("decision-note-field"));
            return share && note && share->isVisible() && note->isVisible();
        }));
        // The contributor form holds only what the page filled in itself.
        ASSERT_FALSE(credits->findChild<QLineEdit*>(QStringLiteral("credits-name"))->isModified());
        share->selectAll();
        QTest::keyClick(share, Qt::Key_Backspace);
        QTest::keyClicks(share, QStringLiteral("60"));
        QTest::keyClicks(note, QStringLiteral("The bridge lands on the IV."));
        QuitSignals ending([&app] { app.quit(); });
        ASSERT_TRUE(ending.isInstalled());
        EXPECT_EQ(runUntilTheSignalEnds(), 0);
    }

    std::shared_ptr<SongWorkspaceModel> creditedSong = fixture.workspaceModel(credited.id);
    std::shared_ptr<SongWorkspaceModel> versionedSong = fixture.workspaceModel(versioned.id);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] {
        return creditedSong->song() && !creditedSong->isLoading() && versionedSong->song()
            && !versionedSong->isLoading();
    }));
    CreditsStudioView creditsPage(*creditedSong);
    creditsPage.show();
    EXPECT_EQ(creditsPage.compositionValues().value(writer.id), QStringLiteral("60")) << "the share was not kept";
    VersionsStudioView versionsPage(*versionedSong);
    versionsPage.show();
    EXPECT_EQ(versionsPage.findChild<QTextEdit*>(QStringLiteral("decision-note-field"))->toPlainText(),
              QStringLiteral("The bridge lands on the IV."))
        << "the note was not kept";
}

}  // namespace
}  // namespace zoduze::testing
