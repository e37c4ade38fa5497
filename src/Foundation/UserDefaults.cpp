#include "Foundation/UserDefaults.h"

#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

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
    : m_settings(std::make_unique<QSettings>(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                                 + u'/' + QLatin1StringView(fileName),
                                             QSettings::IniFormat))
{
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

void UserDefaults::setString(const QString& key, const QString& value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
}

void UserDefaults::setBoolean(const QString& key, bool value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
}

void UserDefaults::setInteger(const QString& key, qint64 value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
}

void UserDefaults::setData(const QString& key, const QByteArray& value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
}

void UserDefaults::remove(const QString& key)
{
    m_settings->remove(key);
    m_settings->sync();
}

}  // namespace zoduze
