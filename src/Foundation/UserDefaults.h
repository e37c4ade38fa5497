#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QSettings;
class QVariant;

namespace zoduze {

// The user's settings: one INI file, "Zazadu Vodoro.conf", under the configuration location. Every
// setting of the application goes through here, under the key the setting is known by.
//
// The file's location is taken when the object is made, so a test that moves HOME first gets its own.
// The file is text and may have been edited by hand or written by another version, so each read asks for
// one type and a value that does not read as that type is absent: a boolean is "true" or "false", an
// integer is an optional sign and ASCII digits within 64 bits, data is a byte array, and text is any single
// value that is not data (booleans and integers read as text too).
class UserDefaults final {
public:
    static constexpr auto fileName = "Zazadu Vodoro.conf";

    UserDefaults();
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    QString filePath() const;

    std::optional<QString> string(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;

    // Each write reaches the file before it returns, and says whether it did. When the file cannot be
    // written (a full disk, a folder that cannot be made) it returns false and the file keeps what it held,
    // but the change holds for the rest of the session: every object of the process on the same file reads
    // it, and every later write tries to store it again. Each such failure is posted as
    // `NotificationName::settingsNotSaved`, with the reason (`unsavedReason`) as its object.
    bool setString(const QString& key, const QString& value);
    bool setBoolean(const QString& key, bool value);
    bool setInteger(const QString& key, qint64 value);
    bool setData(const QString& key, const QByteArray& value);
    bool remove(const QString& key);

    // Why changes to this file are held only for the session, as a clause ("the folder … is read-only");
    // absent while every change has been stored.
    std::optional<QString> unsavedReason() const;

private:
    // Stores `value` under `key`, or removes the key when it is absent.
    bool change(const QString& key, std::optional<QVariant> value);
    QVariant value(const QString& key) const;
    std::unique_ptr<QSettings> makeSettings() const;

    QString m_path;
    std::unique_ptr<QSettings> m_settings;
};

}  // namespace zoduze
