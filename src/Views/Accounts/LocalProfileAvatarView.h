#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace zoduze {

// A round avatar `size` pixels across: the PNG when one is given and readable, else the initials of the
// display name on a bronze disc. It only repeats the name shown beside it, so assistive technology skips it.
class LocalProfileAvatarView final : public QWidget {
    Q_OBJECT
public:
    LocalProfileAvatarView(QString displayName, std::optional<QByteArray> avatarPNGData, int size,
                           QWidget* parent = nullptr);

    void setDisplayName(const QString& displayName);
    void setAvatarPNGData(const std::optional<QByteArray>& avatarPNGData);
    const QString& displayName() const { return m_displayName; }
    // Whether a readable picture is shown instead of the initials.
    bool showsPicture() const { return !m_image.isNull(); }

    // The first user-perceived character of each of the first two words (words are separated by any white
    // space), in upper case; "V" for a name with no word at all.
    static QString initials(const QString& displayName);
    // The initials' pixel size for an avatar `size` pixels across.
    static qreal initialsPixelSize(qreal size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_displayName;
    QImage m_image;
};

}  // namespace zoduze
