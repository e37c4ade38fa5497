#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace zoduze {

// A round avatar `size` pixels across: the PNG when one is given and readable, else the initials of the
// display name on a graphite disc.
class LocalProfileAvatarView final : public QWidget {
    Q_OBJECT
public:
    LocalProfileAvatarView(QString displayName, std::optional<QByteArray> avatarPNGData, int size,
                           QWidget* parent = nullptr);

    // Up to two letters: the first of the first word and of the last, in upper case.
    static QString initials(const QString& displayName);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_displayName;
    QImage m_image;
};

}  // namespace zoduze
