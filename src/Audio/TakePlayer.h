#pragma once

#include "Foundation/StudioError.h"

#include <QString>

#include <functional>
#include <memory>

namespace zoduze {

// What the take playback controller asks of the player of one take's file. The player plays from its
// position to the end of the file and stops there by itself; releasing it ends its playback. A fake
// stands in for it in tests.
class TakePlayer {
public:
    virtual ~TakePlayer() = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    // Seconds from the start of the file.
    virtual double currentTime() const = 0;
    virtual void setCurrentTime(double seconds) = 0;
    // The file's length in seconds; 0 when the file does not state it.
    virtual double duration() const = 0;
};

// Opens a player on the file at a path; throws a StudioError whose message says why the file cannot be played.
using TakePlayerFactory = std::function<std::unique_ptr<TakePlayer>(const QString& filePath)>;

// A player that decodes the file as it plays and sounds it on the default audio output. Opening reads the
// file's header only and throws FileError or AudioDecodingError; the output is opened on the first
// `play()`, which leaves the player paused when no output can be opened. At the end of the file the
// player stops and rewinds to the start, so that playing again plays the take again.
std::unique_ptr<TakePlayer> openDeviceTakePlayer(const QString& filePath);

}  // namespace zoduze
