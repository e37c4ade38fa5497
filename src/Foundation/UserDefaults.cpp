#include "Foundation/UserDefaults.h"

#include "Foundation/FileError.h"
#include "Foundation/Files.h"
#include "Foundation/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QVariant>

#include <algorithm>
#include <charconv>

namespace zoduze {

namespace {

// The stored value as one piece of text. Read from the file every value is text, a list or data; values
// written by this process stay in their own type until the file is read again.
std::optional<QString> textOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return value.toString();
    default: return std::nullopt;
    }
}

std::optional<qint64> integerOf(QStringView text)
{
    // An optional sign, then ASCII digits; from_chars takes a minus sign but no plus.
    if (text.startsWith(u'+')) {
        text = text.sliced(1);
        if (text.startsWith(u'-')) return std::nullopt;
    }
    const QByteArray bytes = text.toLatin1();
    const char* const end = bytes.constData() + bytes.size();
    qint64 value = 0;
    const auto [stop, error] = std::from_chars(bytes.constData(), end, value);
    if (bytes.isEmpty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

}  // namespace

UserDefaults::UserDefaults()
    : m_path(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/'
             + QLatin1StringView(fileName))
    , m_settings(makeSettings())
{
}

std::unique_ptr<QSettings> UserDefaults::makeSettings() const
{
    auto settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    // Replaced in one step, so a write that fails part way leaves the previous file whole.
    settings->setAtomicSyncRequired(true);
    return settings;
}

namespace {

std::optional<QByteArray> fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

QString comparable(const QVariant& value)
{
    return value.typeId() == QMetaType::QByteArray ? QString::fromLatin1(value.toByteArray().toBase64())
                                                   : value.toString();
}

// Whether the file at `path` holds every value `settings` holds. The settings writer does not notice a write
// that the disk cuts short (a full disk, a file-size limit): it reports success and puts the cut file in
// place. So the file is read back, from a copy under a name of its own that no settings object has cached,
// made beside it: the same file system, which took the file itself a moment ago.
bool fileHoldsAll(const QString& path, const QSettings& settings)
{
    const std::optional<QByteArray> written = fileBytes(path);
    if (!written) return false;
    const QFileInfo file(path);
    QTemporaryFile copy(file.dir().filePath(u'.' + file.fileName() + QStringLiteral("-check-XXXXXX")));
    if (!copy.open() || copy.write(*written) != written->size() || !copy.flush()) return false;
    copy.close();
    const QSettings readBack(copy.fileName(), QSettings::IniFormat);
    if (readBack.status() != QSettings::NoError) return false;
    const QStringList keys = settings.allKeys();
    return std::all_of(keys.begin(), keys.end(), [&](const QString& key) {
        return readBack.contains(key) && comparable(readBack.value(key)) == comparable(settings.value(key));
    });
}

// Why the file at `path` was not written, as a clause of a sentence.
QString unsavedReasonFor(const QString& path, QSettings::Status status)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.path());
    if (!folder.isDir()) return QStringLiteral("the folder “%1” could not be made").arg(folder.filePath());
    if (file.isDir()) return QStringLiteral("a folder stands where the file “%1” belongs").arg(path);
    if (file.exists() && !file.isWritable()) return QStringLiteral("the file “%1” is read-only").arg(path);
    if (!folder.isWritable()) return QStringLiteral("the folder “%1” is read-only").arg(folder.filePath());
    if (status == QSettings::NoError)
        return QStringLiteral("the file “%1” was cut short as it was written (the disk may be full)").arg(path);
    return QStringLiteral("the file “%1” could not be written (the disk may be full)").arg(path);
}

// Changes that could not be stored, by settings file: what every object on that file reads for the rest of
// the session (an absent value is a removal), and why they were not stored. Settings are written from more
// than one thread (navigation writes on its own), so the table has a lock of its own.
struct HeldChanges {
    QHash<QString, std::optional<QVariant>> values;
    QString reason;
};

class HeldSettings {
public:
    static HeldSettings& shared()
    {
        static HeldSettings held;
        return held;
    }

    std::optional<std::optional<QVariant>> value(const QString& path, const QString& key)
    {
        const QMutexLocker lock(&m_mutex);
        const auto file = m_files.constFind(path);
        if (file == m_files.cend()) return std::nullopt;
        const auto value = file->values.constFind(key);
        if (value == file->values.cend()) return std::nullopt;
        return *value;
    }

    QHash<QString, std::optional<QVariant>> values(const QString& path)
    {
        const QMutexLocker lock(&m_mutex);
        return m_files.value(path).values;
    }

    std::optional<QString> reason(const QString& path)
    {
        const QMutexLocker lock(&m_mutex);
        const auto file = m_files.constFind(path);
        return file == m_files.cend() ? std::nullopt : std::optional<QString>(file->reason);
    }

    void hold(const QString& path, const QHash<QString, std::optional<QVariant>>& values, const QString& reason)
    {
        const QMutexLocker lock(&m_mutex);
        HeldChanges& file = m_files[path];
        file.values.insert(values);
        file.reason = reason;
    }

    // `key` and the changes that were held (`wereHeld`) are in the file now; a change held since by another
    // object stays held.
    void stored(const QString& path, const QString& key, const QHash<QString, std::optional<QVariant>>& wereHeld)
    {
        const QMutexLocker lock(&m_mutex);
        const auto file = m_files.find(path);
        if (file == m_files.end()) return;
        file->values.remove(key);
        for (auto value = wereHeld.cbegin(); value != wereHeld.cend(); ++value) {
            const auto held = file->values.constFind(value.key());
            if (held != file->values.cend() && *held == *value) file->values.erase(held);
        }
        if (file->values.isEmpty()) m_files.erase(file);
    }

private:
    QMutex m_mutex;
    QHash<QString, HeldChanges> m_files;
};

}  // namespace

bool UserDefaults::change(const QString& key, std::optional<QVariant> value)
{
    // A settings object keeps a failure for good, also one met while it was being made on a full disk.
    if (m_settings->status() != QSettings::NoError) m_settings = makeSettings();
    const bool existed = QFileInfo::exists(m_path);
    const std::optional<QByteArray> previousFile = fileBytes(m_path);
    // What an earlier write could not store goes with this one: it reaches the file once the file takes writes.
    const QHash<QString, std::optional<QVariant>> held = HeldSettings::shared().values(m_path);
    QHash<QString, std::optional<QVariant>> changes = held;
    changes.insert(key, std::move(value));
    QHash<QString, QVariant> before;
    for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
        before.insert(change.key(), m_settings->value(change.key()));
        if (*change) m_settings->setValue(change.key(), **change);
        else m_settings->remove(change.key());
    }
    m_settings->sync();
    const QSettings::Status status = m_settings->status();
    if (status == QSettings::NoError && fileHoldsAll(m_path, *m_settings)) {
        HeldSettings::shared().stored(m_path, key, held);
        return true;
    }
    // Every settings object of the process shares the file's pending changes, and a failed one stays pending:
    // put the values back as the file holds them, so that nothing is written later behind the held changes.
    // The object's status stays failed for good, so a new one takes its place.
    for (auto value = before.cbegin(); value != before.cend(); ++value) {
        if (value->isValid()) m_settings->setValue(value.key(), *value);
        else m_settings->remove(value.key());
    }
    m_settings.reset();
    // A file the writer cut short goes back to what it held, with every write checked.
    if (!existed) {
        QFile::remove(m_path);
    } else if (previousFile && fileBytes(m_path) != previousFile) {
        try {
            writeAtomically(m_path, *previousFile);
        } catch (const FileError& error) {
            qWarning("The settings file could not be put back: %s", qUtf8Printable(error.message()));
        }
    }
    m_settings = makeSettings();
    const QString reason = unsavedReasonFor(m_path, status);
    HeldSettings::shared().hold(m_path, changes, reason);
    NotificationCenter::defaultCenter().post(NotificationName::settingsNotSaved, reason);
    return false;
}

QVariant UserDefaults::value(const QString& key) const
{
    if (const auto held = HeldSettings::shared().value(m_path, key)) return held->value_or(QVariant());
    return m_settings->value(key);
}

std::optional<QString> UserDefaults::unsavedReason() const
{
    return HeldSettings::shared().reason(m_path);
}

UserDefaults::~UserDefaults() = default;

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    return textOf(value(key));
}

std::optional<bool> UserDefaults::boolean(const QString& key) const
{
    const auto text = string(key);
    if (text == u"true") return true;
    if (text == u"false") return false;
    return std::nullopt;
}

std::optional<qint64> UserDefaults::integer(const QString& key) const
{
    const auto text = string(key);
    return text ? integerOf(*text) : std::nullopt;
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QByteArray) return std::nullopt;
    return stored.toByteArray();
}

bool UserDefaults::setString(const QString& key, const QString& value)
{
    return change(key, QVariant(value));
}

bool UserDefaults::setBoolean(const QString& key, bool value)
{
    return change(key, QVariant(value));
}

bool UserDefaults::setInteger(const QString& key, qint64 value)
{
    return change(key, QVariant(value));
}

bool UserDefaults::setData(const QString& key, const QByteArray& value)
{
    return change(key, QVariant(value));
}

bool UserDefaults::remove(const QString& key)
{
    return change(key, std::nullopt);
}

}  // namespace zoduze
