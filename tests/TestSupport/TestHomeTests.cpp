#include "Foundation/UserDefaults.h"

#include "common/TestHome.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// Each case is its own CTest test, so ctest runs the two in separate processes at the same time. Each
// writes the same setting, an application-data file and a trashed file, waits while the other does the same,
// and must still find only its own.
class TestHomeIsolation : public ::testing::TestWithParam<const char*> {};

TEST_P(TestHomeIsolation, ParallelTestsSeeOnlyTheirOwnSettingsDataAndTrash)
{
    const QString writer = QString::fromLatin1(GetParam());
    const QByteArray homeBefore = qgetenv("HOME");
    {
        testing::TestHome home;
        EXPECT_EQ(QDir::homePath(), home.path());
        for (const auto location : {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation,
                                    QStandardPaths::AppDataLocation, QStandardPaths::CacheLocation}) {
            EXPECT_TRUE(QStandardPaths::writableLocation(location).startsWith(home.path() + u'/')) << location;
        }

        UserDefaults().setString(QStringLiteral("com.zoduze.studio.local-writer-id"), writer);
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Zazadu Vodoro");
        ASSERT_TRUE(QDir().mkpath(data));
        QFile marker(data + u'/' + writer);
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.close();
        QFile trashed(home.filePath(writer + QStringLiteral(".vtr")));
        ASSERT_TRUE(trashed.open(QIODevice::WriteOnly));
        trashed.close();
        ASSERT_TRUE(trashed.moveToTrash());
        EXPECT_TRUE(trashed.fileName().startsWith(home.path() + u'/')) << trashed.fileName().toStdString();

        QTest::qWait(1'500);

        EXPECT_EQ(UserDefaults().string(QStringLiteral("com.zoduze.studio.local-writer-id")), writer);
        EXPECT_EQ(entries(data), QStringList{writer});
        const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Trash/files");
        EXPECT_EQ(entries(trash), QStringList{writer + QStringLiteral(".vtr")});
    }
    EXPECT_EQ(qgetenv("HOME"), homeBefore);
}

INSTANTIATE_TEST_SUITE_P(TwoWriters, TestHomeIsolation, ::testing::Values("First", "Second"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zoduze
