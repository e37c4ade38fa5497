/*
 * Checks that review feedback is recognised by extension and by being an existing file, and that a
 * panel's name filter lists its patterns in both cases.
 */
#include "Models/StudioContentTypes.h"
#include "common/TestHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

// What the importers' panels do not cover: the review mode's feedback file and the panels' name filters.
TEST(StudioContentTypes, ReviewFeedbackIsAFileUnderItsOwnExtension)
{
    testing::TestHome home;
    const auto place = [&](const QString& name) {
        QFile file(home.filePath(name));
        // Both bytes must be accepted; the file is flushed and closed when `file` goes out of
        // scope.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("{}") == 2);
        return file.fileName();
    };
    struct Row {
        QString path;
        bool accepted;
    };
    // A folder with the right extension: the name alone must not be enough.
    QDir().mkpath(home.filePath(QStringLiteral("Folder.zuvezidozirari")));
    const Row rows[] = {
        {place(QStringLiteral("Notes.zuvezidozirari")), true},
        {place(QStringLiteral("NOTES.ZUVEZIDOZIRARI")), true},
        {place(QStringLiteral("notes.json")), false},
        {home.filePath(QStringLiteral("Folder.zuvezidozirari")), false},
        {home.filePath(QStringLiteral("Missing.zuvezidozirari")), false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(StudioContentTypes::isReviewFeedback(row.path), row.accepted) << row.path.toStdString();
    }
    // Each extension appears in lower and then upper case, so `vtr` gives "*.vtr *.VTR", in the
    // order the extensions are listed.
    EXPECT_EQ(StudioContentTypes::nameFilter(QStringLiteral("Zoduze Project"),
                                             StudioContentTypes::projectPackageExtensions()),
              u"Zoduze Project (*.vtr *.VTR *.zoduze *.ZODUZE)");
}

}  // namespace
}  // namespace zoduze
