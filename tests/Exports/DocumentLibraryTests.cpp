/*
 * Checks the errors that reach a person when an archive or the document library itself cannot be
 * used. The first test opens a text file as an archive, then writes a real one and reads it back
 * through the same reader. The second asks for a library that does not exist and looks at the
 * message of the error thrown.
 */
#include "Exports/internal/DocumentsModule.h"
#include "Exports/internal/ZipArchive.h"
#include "Foundation/LateLibrary.h"
#include "LyricSheetFixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace zoduze {
namespace {

// What the archive library says about a file reaches the person as it says it, with the file named.
TEST(DocumentLibrary, ArchiveFailuresKeepTheLibrarysReason)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.docx"));
    test::writeFile(text, "not a zip");
    try {
        const ZipArchive::Reader reader(text);
        // Reached only when the constructor accepts the file, since a throw leaves the block
        // before this line.
        ADD_FAILURE() << "a text file opened as an archive";
    } catch (const ZipArchiveError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The archive “%1” could not be used: Not a zip archive").arg(text));
    }

    const QString archive = dir.filePath(QStringLiteral("sheet.docx"));
    test::writeFile(archive, ZipArchive::stored({{QStringLiteral("word/document.xml"), QByteArray("<w:document/>")}}));
    const ZipArchive::Reader reader(archive);
    EXPECT_TRUE(reader.contains(QStringLiteral("word/document.xml")));
    // Entry names are matched with their case, so a capital D names another entry.
    EXPECT_FALSE(reader.contains(QStringLiteral("word/Document.xml")));
    EXPECT_EQ(reader.extract(QStringLiteral("word/document.xml")), QByteArray("<w:document/>"));
    try {
        reader.extract(QStringLiteral("word/styles.xml"));
        ADD_FAILURE() << "a missing entry was extracted";
    } catch (const ZipArchiveError& error) {
        // Here reason() is compared, the library's words alone, where message() above wraps them
        // in a sentence with the archive's path.
        EXPECT_EQ(error.reason(), QStringLiteral("No such file"));
    }
}

// A program installed without its document library says so where a sheet is made or checked.
TEST(DocumentLibrary, SaysWhenItCannotBeLoaded)
{
    const char* missing = "zoduze-no-such-documents.so";
    try {
        internal::loadDocuments(missing);
        ADD_FAILURE() << "a missing library was loaded";
    } catch (const LateLibraryError& error) {
        // Only the opening words and the path are fixed; what else the loader reports differs
        // between systems.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("The document library could not be loaded: ")))
            << qPrintable(error.message());
        EXPECT_TRUE(error.message().contains(LateLibrary::modulePath(QString::fromLatin1(missing))))
            << qPrintable(error.message());
    }
}

}  // namespace
}  // namespace zoduze
