#pragma once

#include "Audio/TakePlayer.h"

#include <QFileInfo>
#include <QList>

#include <memory>
#include <utility>

namespace zoduze::testing {

// What a fake player was told, kept after the controller has released it.
struct PlayerLog {
    bool playing = false;
    double time = 0;
    double duration = 0;
    bool released = false;
    int seeks = 0;
};

class FakeTakePlayer final : public TakePlayer {
public:
    explicit FakeTakePlayer(std::shared_ptr<PlayerLog> log)
        : m_log(std::move(log))
    {
    }
    ~FakeTakePlayer() override
    {
        m_log->released = true;
        m_log->playing = false;
    }
    void play() override { m_log->playing = true; }
    void pause() override { m_log->playing = false; }
    void stop() override { m_log->playing = false; }
    bool isPlaying() const override { return m_log->playing; }
    double currentTime() const override { return m_log->time; }
    void setCurrentTime(double seconds) override
    {
        m_log->time = seconds;
        ++m_log->seeks;
    }
    double duration() const override { return m_log->duration; }

private:
    std::shared_ptr<PlayerLog> m_log;
};

// Opens a fake for every file that exists, lasting `duration` seconds, and keeps the logs in the order the
// players were opened. A missing file goes to the device player, which refuses it with its own error before
// it opens any output.
class FakeTakePlayers {
public:
    explicit FakeTakePlayers(double duration = 60)
        : m_duration(duration)
    {
    }

    TakePlayerFactory factory()
    {
        return [this](const QString& filePath) -> std::unique_ptr<TakePlayer> {
            if (!QFileInfo::exists(filePath)) return openDeviceTakePlayer(filePath);
            auto log = std::make_shared<PlayerLog>();
            log->duration = m_duration;
            players.append(log);
            return std::make_unique<FakeTakePlayer>(log);
        };
    }

    QList<std::shared_ptr<PlayerLog>> players;

private:
    double m_duration;
};

}  // namespace zoduze::testing
