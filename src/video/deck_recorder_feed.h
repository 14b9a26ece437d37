#pragma once
// The deck's audio feed of the screen recorder: the media service's PCM blocks reach
// FrameRecorder::QueueAudioPCM through a PCM listener of the service, never a second tap on
// its player, so the service's other listeners keep theirs.
//
// While connected the recorder holds both deck hooks: the PCM hook marks that Deck
// recordings have a feed, the stop hook (called when a recording ends) removes the listener
// and arms a fresh one with a new stop hook, so the next Deck recording keeps its audio.

#include <cstdint>
#include <mutex>

class DesktopMediaService;
class FrameRecorder;

class DeckRecorderFeed
{
public:
    // Both must outlive the feed.
    DeckRecorderFeed(DesktopMediaService& Service, FrameRecorder& Recorder);
    // Takes both hooks back from the recorder and removes the listener.
    ~DeckRecorderFeed();
    DeckRecorderFeed(const DeckRecorderFeed&) = delete;
    DeckRecorderFeed& operator=(const DeckRecorderFeed&) = delete;

    // The listener's token; 0 while none is added. For tests.
    std::uint64_t ListenerToken() const;

private:
    void Arm();
    void Disarm();

    DesktopMediaService& Service;
    FrameRecorder& Recorder;
    mutable std::mutex Mutex;
    std::uint64_t Token = 0;
};
