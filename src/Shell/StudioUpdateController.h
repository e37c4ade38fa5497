#pragma once

#include <QObject>

namespace zoduze {

// The software updater of a build that carries an update signing key. It is started when it is made and
// checks, downloads and installs nothing by itself.
class StudioUpdateController final : public QObject {
    Q_OBJECT
public:
    explicit StudioUpdateController(QObject* parent = nullptr);

    bool isStarted() const { return m_started; }

private:
    bool m_started = false;
};

}  // namespace zoduze
