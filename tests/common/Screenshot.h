#pragma once

#include <QDir>
#include <QLayout>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include "common/TestPaths.h"

namespace zoduze::testing {

// Saves what `widget` shows as <build>/screenshots/<Suite>.<Test>.<name>.png (without ".<name>" when the
// name is empty) and returns the file's path, so that a person can look at each state a view test reaches.
// At twice the scale (the second run of the view and shell tests, under QT_SCALE_FACTOR=2) the file is
// <Suite>.<Test>.<name>@2x.png beside the first.
inline QString saveScreenshot(QWidget* widget, const QString& name = {})
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QString fileName = QString::fromUtf8(test->test_suite_name()) + u'.' + QString::fromUtf8(test->name());
    if (!name.isEmpty()) fileName += u'.' + name;
    // Parameterised tests put "/" into their names.
    fileName.replace(u'/', u'_');
    if (qFuzzyCompare(widget->devicePixelRatioF(), 2.0)) fileName += QStringLiteral("@2x");
    const QDir folder(QString::fromUtf8(screenshotDirectory()));
    EXPECT_TRUE(folder.mkpath(QStringLiteral(".")));
    const QString path = folder.filePath(fileName + QStringLiteral(".png"));
    // A widget that was never shown has not laid out its children yet.
    widget->ensurePolished();
    if (auto* layout = widget->layout()) layout->activate();
    EXPECT_TRUE(widget->grab().save(path)) << "could not save " << path.toStdString();
    return path;
}

}  // namespace zoduze::testing
