#pragma once

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zoduze::testing {

// Gives a test its own HOME for as long as it lives, and puts the one it found back afterwards. In Qt's
// test mode every standard location lies under HOME (~/.qttest/config, ~/.qttest/share, ...), so settings,
// application data and the trash of one test are never those of another, and tests run in parallel.
// Make it before anything that takes a location when it is made, such as UserDefaults.
class TestHome {
public:
    TestHome()
        : m_hadHome(qEnvironmentVariableIsSet("HOME"))
        , m_previousHome(qgetenv("HOME"))
    {
        EXPECT_TRUE(m_folder.isValid()) << "no temporary folder for HOME";
        QStandardPaths::setTestModeEnabled(true);
        qputenv("HOME", QFile::encodeName(m_folder.path()));
    }
    ~TestHome()
    {
        if (m_hadHome) qputenv("HOME", m_previousHome);
        else qunsetenv("HOME");
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString path() const { return m_folder.path(); }
    QString filePath(const QString& name) const { return m_folder.filePath(name); }

private:
    bool m_hadHome;
    QByteArray m_previousHome;
    QTemporaryDir m_folder;
};

}  // namespace zoduze::testing
