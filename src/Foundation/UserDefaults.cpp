#include "Foundation/UserDefaults.h"

#include "Foundation/FileError.h"
#include "Foundation/Files.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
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
// place. So the file is read back, from a copy under a name of its own that no settings object has cached.
bool fileHoldsAll(const QString& path, const QSettings& settings)
{
    const std::optional<QByteArray> written = fileBytes(path);
    QTemporaryDir folder;
    if (!written || !folder.isValid()) return false;
    const QString copy = folder.filePath(QStringLiteral("check.conf"));
    QFile file(copy);
    if (!file.open(QIODevice::WriteOnly) || file.write(*written) != written->size() || !file.flush()) return false;
    file.close();
    const QSettings readBack(copy, QSettings::IniFormat);
    if (readBack.status() != QSettings::NoError) return false;
    const QStringList keys = settings.allKeys();
    return std::all_of(keys.begin(), keys.end(), [&](const QString& key) {
        return readBack.contains(key) && comparable(readBack.value(key)) == comparable(settings.value(key));
    });
}

}  // namespace

bool UserDefaults::change(const QString& key, const std::function<void(QSettings&)>& apply)
{
    // A settings object keeps a failure for good, also one met while it was being made on a full disk.
    if (m_settings->status() != QSettings::NoError) m_settings = makeSettings();
    const bool existed = QFileInfo::exists(m_path);
    const std::optional<QByteArray> previousFile = fileBytes(m_path);
    const QVariant before = m_settings->value(key);
    apply(*m_settings);
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError && fileHoldsAll(m_path, *m_settings)) return true;
    // Every settings object of the process shares the file's pending changes, and a failed one stays pending:
    // put the value back as the file holds it, so the change is neither shown nor written later. The object's
    // status stays failed for good, so a new one takes its place.
    if (before.isValid()) m_settings->setValue(key, before);
    else m_settings->remove(key);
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
    return false;
}

UserDefaults::~UserDefaults() = default;

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    return textOf(m_settings->value(key));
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
    const QVariant value = m_settings->value(key);
    if (value.typeId() != QMetaType::QByteArray) return std::nullopt;
    return value.toByteArray();
}

bool UserDefaults::setString(const QString& key, const QString& value)
{
    return change(key, [&](QSettings& settings) { settings.setValue(key, value); });
}

bool UserDefaults::setBoolean(const QString& key, bool value)
{
    return change(key, [&](QSettings& settings) { settings.setValue(key, value); });
}

bool UserDefaults::setInteger(const QString& key, qint64 value)
{
    return change(key, [&](QSettings& settings) { settings.setValue(key, value); });
}

bool UserDefaults::setData(const QString& key, const QByteArray& value)
{
    return change(key, [&](QSettings& settings) { settings.setValue(key, value); });
}

bool UserDefaults::remove(const QString& key)
{
    return change(key, [&](QSettings& settings) { settings.remove(key); });
}

}  // namespace zoduze
