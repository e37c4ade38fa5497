/*
 * Sorts paths into the kinds of content the program opens, from what lies on disk, the name's
 * extension and the desktop's MIME database. Package tests want an existing folder with a matching
 * extension. File tests either take the database's type and look through its ancestors, or compare
 * the extension, and the importers' tests combine these. Nothing is remembered between calls, so
 * an answer holds only while the path stays as it was. Apart from the further ChordPro ones, the
 * extensions come from the package stores, the review pack and the export formats, and the tests
 * follow them.
 */
#include "Models/StudioContentTypes.h"

#include "Exports/LocalReviewPack.h"
#include "Exports/StudioExportFormat.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>

#include <algorithm>

namespace zoduze::StudioContentTypes {

namespace {

bool hasExtension(const QFileInfo& info, const QString& extension)
{
    // Only what follows the last full stop counts: "Demo.v2.MD" has the suffix "MD" and matches
    // "md". The extension must come without its full stop, or nothing would match.
    return info.suffix().compare(extension, Qt::CaseInsensitive) == 0;
}

bool hasAnyExtension(const QFileInfo& info, const QStringList& extensions)
{
    return std::any_of(extensions.cbegin(), extensions.cend(),
                       [&info](const QString& extension) { return hasExtension(info, extension); });
}

bool isFolderWithExtension(const QString& path, const QStringList& extensions)
{
    const QFileInfo info(path);
    // A path that is not there is no folder, so it fails here whatever its name.
    return info.isDir() && hasAnyExtension(info, extensions);
}

bool isFileWithExtension(const QString& path, const QString& extension)
{
    const QFileInfo info(path);
    return info.isFile() && hasExtension(info, extension);
}

bool hasPackageExtension(const QFileInfo& info)
{
    return hasAnyExtension(info,
                           projectPackageExtensions() + QStringList{ideaPackageExtension(), songPackageExtension()});
}

// The file's type by its name, and by its content when the name says nothing; null for a folder or a path
// that is not there. A file under one of the program's package names is a damaged or stray package, not a
// text or a sound, whatever its bytes look like.
QMimeType mimeTypeOfFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || hasPackageExtension(info)) return {};
    return QMimeDatabase().mimeTypeForFile(info);
}

bool isOrDerivesFrom(const QMimeType& type, const QString& name)
{
    // The null type of a folder, a package name or a missing path matches nothing.
    return type.isValid() && (type.name() == name || type.inherits(name));
}

bool hasTopLevel(const QMimeType& type, QStringView topLevel)
{
    if (!type.isValid()) return false;
    if (type.name().startsWith(topLevel)) return true;
    // A type can be text without saying so in its own name: a shell script is
    // application/x-shellscript, with text/plain among its ancestors.
    for (const QString& ancestor : type.allAncestors()) {
        if (ancestor.startsWith(topLevel)) return true;
    }
    return false;
}

}  // namespace

QStringList projectPackageExtensions()
{
    return ZoduzeProjectPackageStore::supportedFileExtensions();
}

QString ideaPackageExtension()
{
    return ZoduzeIdeaPackageStore::fileExtension;
}

QString songPackageExtension()
{
    return ExportFormat::fileExtension(StudioExportFormat::zoduzeSong);
}

QString reviewFeedbackExtension()
{
    return LocalReviewPack::feedbackFileExtension;
}

QString markdownExtension()
{
    return ExportFormat::fileExtension(StudioExportFormat::markdown);
}

QString chordProExtension()
{
    return ExportFormat::fileExtension(StudioExportFormat::chordPro);
}

QStringList chordProExtensions()
{
    return {chordProExtension(), QStringLiteral("chopro"), QStringLiteral("chordpro"), QStringLiteral("crd"),
            QStringLiteral("pro")};
}

bool isProjectPackage(const QString& path)
{
    return isFolderWithExtension(path, projectPackageExtensions());
}

bool isIdeaPackage(const QString& path)
{
    return isFolderWithExtension(path, {ideaPackageExtension()});
}

bool isSongPackage(const QString& path)
{
    return isFolderWithExtension(path, {songPackageExtension()});
}

bool isPlainText(const QString& path)
{
    // Derived types pass as well, so a Markdown file is plain text here too.
    return isOrDerivesFrom(mimeTypeOfFile(path), QStringLiteral("text/plain"));
}

bool isText(const QString& path)
{
    // Plain text and everything derived from it are under the text top level too.
    return hasTopLevel(mimeTypeOfFile(path), u"text/");
}

bool isAudio(const QString& path)
{
    return hasTopLevel(mimeTypeOfFile(path), u"audio/");
}

bool isMarkdown(const QString& path)
{
    // The extension decides where the database gives some other type. It is asked of files only,
    // so a folder named "notes.md" is not Markdown.
    return isOrDerivesFrom(mimeTypeOfFile(path), QStringLiteral("text/markdown"))
        || isFileWithExtension(path, markdownExtension());
}

bool isChordPro(const QString& path)
{
    return isFileWithExtension(path, chordProExtension());
}

bool isReviewFeedback(const QString& path)
{
    return isFileWithExtension(path, reviewFeedbackExtension());
}

bool isSongImport(const QString& path)
{
    // A plain file under the song package's extension passes neither test: it is no folder, and
    // mimeTypeOfFile gives it no type.
    return isSongPackage(path) || isText(path);
}

bool isArchiveFile(const QString& path)
{
    // The last two tests add files that the database does not count as text but whose extension is
    // known.
    return isAudio(path) || isText(path) || isMarkdown(path) || isChordPro(path);
}

QString nameFilter(const QString& title, const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& extension : extensions) {
        // The title "Text" with md and txt gives "Text (*.md *.MD *.txt *.TXT)". A mixed spelling
        // such as "Md" has no pattern of its own, though hasExtension would take it.
        patterns << QStringLiteral("*.") + extension.toLower() << QStringLiteral("*.") + extension.toUpper();
    }
    return title + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

}  // namespace zoduze::StudioContentTypes
