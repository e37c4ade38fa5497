#pragma once

#include <QString>
#include <QStringList>

namespace zoduze {

// The kinds of file the program opens, in one place so that every panel and drop target agrees. The program's
// own packages are folders told apart by their name's extension, in any letter case; other files are judged
// by the type the desktop's MIME database gives them, with the extension as the fallback where the database
// knows no better.
namespace StudioContentTypes {

// Extensions without their full stop, in lower case.
QStringList projectPackageExtensions();  // the current one first, then the legacy one
QString ideaPackageExtension();
QString songPackageExtension();
QString reviewFeedbackExtension();
QString markdownExtension();
QString chordProExtension();
// Every extension a ChordPro song goes by, the one the program writes first.
QStringList chordProExtensions();

// Package folders.
bool isProjectPackage(const QString& path);
bool isIdeaPackage(const QString& path);
bool isSongPackage(const QString& path);

// Files (never folders).
bool isPlainText(const QString& path);
// Any text type, plain text included.
bool isText(const QString& path);
bool isAudio(const QString& path);
bool isMarkdown(const QString& path);
bool isChordPro(const QString& path);
// A reviewer's feedback file, a JSON document under its own extension.
bool isReviewFeedback(const QString& path);

// What the song importer takes: a song package or a text file.
bool isSongImport(const QString& path);
// What the archive importer takes: audio, text, Markdown or ChordPro files.
bool isArchiveFile(const QString& path);

// A panel's name filter, "<title> (*.ext1 *.ext2)", matching the extensions in both letter cases.
QString nameFilter(const QString& title, const QStringList& extensions);

}  // namespace StudioContentTypes

}  // namespace zoduze
