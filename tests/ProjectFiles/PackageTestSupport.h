#pragma once

#include "ProjectFiles/internal/PackageErrorCases.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

#include <gtest/gtest.h>

#include <sys/stat.h>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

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
};

class RecordingPackageErrors : public PackageErrorCases {
public:
    [[noreturn]] void invalidPackage(const QString& sentence) const override { throw RaisedPackageError{"invalidPackage", sentence}; }
    [[noreturn]] void unsupportedFormatVersion(long long v) const override { throw RaisedPackageError{"formatVersion", QString::number(v)}; }
    [[noreturn]] void unsupportedSchemaVersion(long long v) const override { throw RaisedPackageError{"schemaVersion", QString::number(v)}; }
    [[noreturn]] void unsafePath(const QString& path) const override { throw RaisedPackageError{"unsafePath", path}; }
    [[noreturn]] void fileInventoryMismatch() const override { throw RaisedPackageError{"fileInventoryMismatch", {}}; }
    [[noreturn]] void checksumMismatch(const QString& path) const override { throw RaisedPackageError{"checksumMismatch", path}; }
};

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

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
        const auto infos = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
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
