#include "ProjectFiles/internal/PackageDigestRecord.h"

#include "Domain/Coding/Json.h"
#include "Domain/Coding/Text.h"
#include "Foundation/Files.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <exception>

namespace zoduze::PackageFolder {

namespace {

// Enough for the takes of many songs; older entries make way for newer ones.
constexpr qsizetype maximumEntries = 4096;
// Far more than `maximumEntries` entries take, so a file that is not a record is refused unread.
constexpr qint64 maximumRecordFileBytes = 4 * 1024 * 1024;
constexpr long long recordFormat = 1;

template <typename Integer>
std::optional<Integer> integerField(const Json::Object& object, QLatin1StringView key)
{
    const Json::Value* value = object.find(key);
    if (!value || !value->isNumber()) return std::nullopt;
    const QByteArray text = value->numberText().toLatin1();
    Integer result{};
    const auto [end, error] = std::from_chars(text.constData(), text.constData() + text.size(), result);
    if (error != std::errc() || end != text.constData() + text.size()) return std::nullopt;
    return result;
}

Json::Value integerValue(auto value)
{
    return Json::Number{QString::number(value)};
}

bool isDigestText(const QString& text)
{
    return text.size() == 64
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() || (c >= u'a' && c <= u'f'); });
}

// Puts `bytes` in the file's place by a rename, so that a reader finds the previous record or the whole
// new one. The record is not flushed: it only saves reading audio again, and what a crash can leave of an
// unflushed file is the previous record (still judged by its own write time), an empty or cut file (which
// loads as no record), never entries vouching for other stat data. Waiting for the disk on every save would
// cost more than the record saves. False when the record could not be replaced.
bool replaceUnflushed(const QString& path, const QByteArray& bytes) noexcept
{
    try {
        const QByteArray target = QFile::encodeName(path);
        const QByteArray partial = QFile::encodeName(path + QLatin1Char('.') + Text::uuidText(Text::newUuid())
                                                     + QStringLiteral(".partial"));
        const int fd = ::open(partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        bool written = true;
        for (qsizetype done = 0; written && done < bytes.size();) {
            const ssize_t step = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (step < 0 && errno == EINTR) continue;
            written = step > 0;
            if (written) done += step;
        }
        written = ::close(fd) == 0 && written;
        if (written && ::rename(partial.constData(), target.constData()) == 0) return true;
        ::unlink(partial.constData());
    } catch (...) {
        // Only the paths' conversion can throw; nothing was written.
    }
    return false;
}

}  // namespace

DigestRecord::DigestRecord(QString path)
    : m_path(std::move(path))
{
}

std::optional<QString> DigestRecord::trusted(const FileStatus& status)
{
    refresh();
    for (const Entry& entry : std::as_const(m_entries)) {
        if (entry.status == status) return entry.digest;
    }
    return std::nullopt;
}

void DigestRecord::update(const QList<std::pair<QString, QString>>& files, const VerifiedDigests& verified)
{
    refresh();
    QList<Entry> fresh;
    for (const auto& [path, digest] : files) {
        const auto status = FileStatus::of(path);
        if (status && verified.digest(status->identity) == digest) fresh.append({*status, digest});
    }
    if (std::all_of(fresh.begin(), fresh.end(), [this](const Entry& entry) { return m_entries.contains(entry); }))
        return;

    QList<Entry> entries = fresh;
    for (const Entry& entry : std::as_const(m_entries)) {
        if (entries.size() >= maximumEntries) break;
        const bool replaced = std::any_of(fresh.begin(), fresh.end(), [&](const Entry& newer) {
            return newer.status.identity.device == entry.status.identity.device
                && newer.status.identity.inode == entry.status.identity.inode;
        });
        if (!replaced) entries.append(entry);
    }
    entries.resize(std::min(entries.size(), maximumEntries));

    Json::Array array;
    array.reserve(size_t(entries.size()));
    for (const Entry& entry : std::as_const(entries)) {
        Json::Object object;
        object.set(QStringLiteral("device"), integerValue(entry.status.identity.device));
        object.set(QStringLiteral("inode"), integerValue(entry.status.identity.inode));
        object.set(QStringLiteral("size"), integerValue(entry.status.identity.size));
        object.set(QStringLiteral("modified"), integerValue(entry.status.identity.modifiedNanoseconds));
        object.set(QStringLiteral("changed"), integerValue(entry.status.changedNanoseconds));
        object.set(QStringLiteral("digest"), entry.digest);
        array.push_back(std::move(object));
    }
    Json::Object record;
    record.set(QStringLiteral("format"), Json::Value::integer(recordFormat));
    record.set(QStringLiteral("files"), std::move(array));
    if (!replaceUnflushed(m_path, Json::write(record, Json::WriteOptions{true, false, false})))
        return;  // the previous record is left as it was and stays valid
    m_seen = FileIdentity::of(m_path);
    m_entries.clear();
    if (!m_seen) return;
    for (const Entry& entry : std::as_const(entries)) {
        if (entry.status.identity.modifiedNanoseconds < m_seen->modifiedNanoseconds) m_entries.append(entry);
    }
}

void DigestRecord::refresh()
{
    const auto current = FileIdentity::of(m_path);
    if (!current || current != m_seen) load();
}

void DigestRecord::load()
{
    m_seen.reset();
    m_entries.clear();
    const auto before = FileIdentity::of(m_path);
    if (!before) return;
    QList<Entry> entries;
    try {
        const Json::Value json = Json::parse(readRegularFile(m_path, maximumRecordFileBytes));
        const Json::Value* files = json.find(u"files");
        if (!json.isObject() || integerField<long long>(json.asObject(), QLatin1StringView("format")) != recordFormat
            || !files || !files->isArray())
            return;
        for (const Json::Value& file : files->asArray()) {
            if (!file.isObject()) return;
            const Json::Object& object = file.asObject();
            const auto device = integerField<quint64>(object, QLatin1StringView("device"));
            const auto inode = integerField<quint64>(object, QLatin1StringView("inode"));
            const auto size = integerField<qint64>(object, QLatin1StringView("size"));
            const auto modified = integerField<qint64>(object, QLatin1StringView("modified"));
            const auto changed = integerField<qint64>(object, QLatin1StringView("changed"));
            const Json::Value* digest = object.find(QLatin1StringView("digest"));
            if (!device || !inode || !size || !modified || !changed || !digest || !digest->isString()
                || !isDigestText(digest->asString()))
                return;
            entries.append({{{*device, *inode, *size, *modified}, *changed}, digest->asString()});
        }
    } catch (const std::exception&) {
        return;  // damaged or unreadable: rebuilt by the next update
    }
    // A record replaced while it was read is judged again next time, against its own write time.
    if (FileIdentity::of(m_path) != before) return;
    m_seen = before;
    for (const Entry& entry : std::as_const(entries)) {
        if (entry.status.identity.modifiedNanoseconds < before->modifiedNanoseconds) m_entries.append(entry);
    }
}

}  // namespace zoduze::PackageFolder
