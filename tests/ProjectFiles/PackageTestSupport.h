#pragma once

#include "common/TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

#include <gtest/gtest.h>

#include <sys/stat.h>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace zoduze::testing {

// Every name in a folder, hidden ones included, in code-point order.
inline QStringList entriesOf(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end());
    return names;
}

// A store's error as the shared checks raise it, for tests of the shared checks alone.
struct RaisedPackageError {
    QString kind;
    QString payload;

    static RaisedPackageError invalidPackage(const QString& sentence) { return {"invalidPackage", sentence}; }
    static RaisedPackageError unsupportedFormatVersion(long long v) { return {"formatVersion", QString::number(v)}; }
    static RaisedPackageError unsupportedSchemaVersion(long long v) { return {"schemaVersion", QString::number(v)}; }
    static RaisedPackageError unsafePath(const QString& path) { return {"unsafePath", path}; }
    static RaisedPackageError fileInventoryMismatch() { return {"fileInventoryMismatch", {}}; }
    static RaisedPackageError checksumMismatch(const QString& path) { return {"checksumMismatch", path}; }
};

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Puts a special file in a package file's place, as an unpacked archive or a share may hold: reading
// a link to a device never ends, and opening a pipe waits for a writer.
inline void replaceWithDeviceLink(const QString& path)
{
    QFile::remove(path);
    ASSERT_TRUE(QFile::link("/dev/zero", path));
}

inline void replaceWithPipe(const QString& path)
{
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

// Every entry below a folder, hidden ones included: relative path to bytes (folders map to "<dir>").
inline QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> entries;
    const QDir base(root);
    const auto walk = [&](const auto& self, const QString& folder) -> void {
        const auto infos = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                      | QDir::NoDotAndDotDot);
        for (const QFileInfo& info : infos) {
            const QString relative = base.relativeFilePath(info.filePath());
            if (info.isDir() && !info.isSymLink()) {
                entries.insert(relative, "<dir>");
                self(self, info.filePath());
            } else {
                entries.insert(relative, readFile(info.filePath()));
            }
        }
    };
    walk(walk, root);
    return entries;
}

}  // namespace zoduze::testing
