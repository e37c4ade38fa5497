#pragma once

// What the library's view tests share: the dark look, songs and Ideas seeded with tags, and a library view
// over the fixture's model and an in-memory navigation.

#include "DesignSystem/StudioAccessibility.h"
#include "DesignSystem/StudioAppearance.h"
#include "Domain/Coding/Text.h"
#include "Navigation/AppNavigationModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "Views/Library/LibraryView.h"
#include "common/DarkAppearance.h"
#include "common/MemoryNavigationStore.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace zoduze::testing {

class LibraryTest : public testing::DarkAppearanceTest {
protected:
    void TearDown() override
    {
        library.reset();
        StudioAccessibility::setIncreaseContrast(false);
        DarkAppearanceTest::TearDown();
    }

    // A catalogued song with `tags`; the library lists it after the next refresh.
    SongRecord seedSong(const QString& title, const QStringList& tags = {}, SongStatus status = SongStatus::writing)
    {
        SongRecord song = StudioTestFixture::makeSong(title);
        song.tags = tags;
        song.status = status;
        fixture.writeSongPackage(song);
        return song;
    }

    // A text Idea with `tags`, archived when `archived`, as a committed capture leaves it.
    IdeaRecordV1 seedIdea(const QString& title, const QStringList& tags = {}, bool archived = false)
    {
        StudioAppModel& model = fixture.loadedAppModel();
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), Qt::UTC);
        const IdeaRecordV1 idea = IdeaRecordV1::make(zoduzeIdeaSchemaVersion, Text::newUuid(), now, now, title,
                                                     QStringLiteral("a line"), {}, {}, std::nullopt, tags,
                                                     IdeaSource::quickCapture, std::nullopt, std::nullopt,
                                                     archived ? std::optional<QDateTime>(now) : std::nullopt);
        IdeaRecordV1 written = TestAccess::ideaStore(model)->write(idea, {}, {}).result();
        TestAccess::repository(model)->saveIdea(written).waitForFinished();
        return written;
    }

    void refresh() { fixture.run(fixture.loadedAppModel().refreshLibrary()); }

    // The library over the loaded model, shown as a window of its own and settled.
    LibraryView& showLibrary(LibraryActions actions = {}, QSize size = QSize(1000, 640))
    {
        library = std::make_unique<LibraryView>(fixture.loadedAppModel(), navigation, std::move(actions));
        library->resize(size);
        library->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(library.get()));
        // Keyboard focus goes only to the active window.
        library->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(library.get()));
        EXPECT_TRUE(waitForIdle(fixture.loadedAppModel()));
        return *library;
    }

    StudioTestFixture fixture;
    std::shared_ptr<MemoryNavigationStore> store = std::make_shared<MemoryNavigationStore>();
    AppNavigationModel navigation{store};
    std::unique_ptr<LibraryView> library;
};

}  // namespace zoduze::testing
