/*
 * Hashes a file piece by piece and lists the regular files of a folder tree by recursion. Failures
 * while opening or reading a file are thrown with the path and Qt's error text; the listing
 * reports none and simply comes back shorter or empty.
 */
#include "Domain/FileDigest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zoduze {

FileAccessError::FileAccessError(QString operation, QString path, QString reason)
    : m_operation(std::move(operation)), m_path(std::move(path)), m_reason(std::move(reason))
{
}

QString FileAccessError::message() const
{
    return QStringLiteral("Could not %1 “%2”: %3").arg(m_operation, m_path, m_reason);
}

namespace FileDigest {

QString sha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw FileAccessError(QStringLiteral("open"), path, file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(chunkBytes, Qt::Uninitialized);
    for (;;) {
        // A read may return less than asked, so only `count` bytes are hashed: 2,500,000 bytes can
        // arrive as 1048576, 1048576 and 402848, then 0 ends the loop.
        const qint64 count = file.read(chunk.data(), chunkBytes);
        if (count < 0) throw FileAccessError(QStringLiteral("read"), path, file.errorString());
        if (count == 0) break;
        hash.addData(QByteArrayView(chunk.constData(), count));
    }
    return QString::fromLatin1(hash.result().toHex());
}

namespace {

void collect(const QString& folder, const QString& prefix, QStringList& out)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // Links are dropped before the `isDir` test, which follows them; a link to a parent folder
        // would otherwise recurse without end.
        if (name.startsWith(u'.') || entry.isSymLink()) continue;
        if (entry.isDir()) {
            collect(entry.filePath(), prefix + name + u'/', out);
        } else if (entry.isFile()) {
            out.append(prefix + name);
        }
    }
}

}  // namespace

QStringList regularFilePaths(const QString& root)
{
    QStringList paths;
    if (QFileInfo(root).isDir()) collect(root, QString(), paths);
    // Sorting whole paths puts "a-b.wav" before "a/x.wav", whatever order the folders were walked
    // in.
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace FileDigest
}  // namespace zoduze
