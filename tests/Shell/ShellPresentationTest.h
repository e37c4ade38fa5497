#pragma once

#include "DesignSystem/StudioAppearance.h"
#include "Navigation/NavigationStateStore.h"
#include "Shell/AppShellView.h"
#include "common/DarkAppearance.h"
#include "common/MemoryNavigationStore.h"
#include "common/StudioTestFixture.h"

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

namespace zoduze::testing {

// A primary window over the fixture's model, in the program's look, and what it presents.
class ShellPresentationTest : public testing::DarkAppearanceTest {
protected:
    void TearDown() override
    {
        shell.reset();
        DarkAppearanceTest::TearDown();
    }

    AppShellView& makeShell()
    {
        shell = std::make_unique<AppShellView>(fixture.appModel(), std::make_shared<MemoryNavigationStore>());
        shell->resize(1180, 760);
        shell->show();
        return *shell;
    }

    // The shell once start-up has ended and the writer has a profile, so that no onboarding comes first.
    AppShellView& makeLoadedShell()
    {
        StudioAppModel& model = fixture.loadedAppModel();
        EXPECT_TRUE(StudioTestFixture::run(
            model.saveLocalProfile(StudioTestFixture::makeProfile(QStringLiteral("Ada"), std::nullopt), std::nullopt)));
        return makeShell();
    }

    // The open presentation of that name, or null: a closed one may linger hidden until it is deleted.
    template <typename T = QDialog>
    T* presented(const QString& name) const
    {
        for (T* dialog : shell->findChildren<T*>(name))
            if (dialog->isVisible()) return dialog;
        return nullptr;
    }

    // The names of every open presentation.
    QStringList presentedNames() const
    {
        QStringList names;
        for (QDialog* dialog : shell->findChildren<QDialog*>())
            if (dialog->isVisible()) names.append(dialog->objectName());
        return names;
    }

    StudioTestFixture fixture;
    std::unique_ptr<AppShellView> shell;
};

}  // namespace zoduze::testing
