#include "video/deck_recorder_feed.h"

#include "deck/desktop_media_service.h"
#include "video/frame_recorder.h"

DeckRecorderFeed::DeckRecorderFeed(DesktopMediaService& InService, FrameRecorder& InRecorder)
    : Service(InService), Recorder(InRecorder)
{
    // Deck recordings have audio while this hook is installed; the recorder never calls it.
    Recorder.SetDeckAudioPCMCallback([this](const float* Samples, int Frames, int Rate, int Channels,
                                            std::int64_t PtsUs) {
        Recorder.QueueAudioPCM(Samples, Frames, Rate, Channels, PtsUs);
    });
    Arm();
}

DeckRecorderFeed::~DeckRecorderFeed()
{
    Recorder.SetStopDeckAudioCaptureCallback(nullptr);
    Recorder.SetDeckAudioPCMCallback(nullptr);
    Disarm();
}

std::uint64_t DeckRecorderFeed::ListenerToken() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return Token;
}

void DeckRecorderFeed::Arm()
{
    FrameRecorder* Target = &Recorder;
    const std::uint64_t Added = Service.AddPcmListener(
        [Target](const float* Samples, int Frames, int Rate, int Channels, std::int64_t PtsUs) {
            // Refused unless a recording with audio runs.
            Target->QueueAudioPCM(Samples, Frames, Rate, Channels, PtsUs);
        });
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Token = Added;
    }
    // The recorder consumes its stop hook with each recording; the hook arms the next one.
    Recorder.SetStopDeckAudioCaptureCallback([this] {
        Disarm();
        Arm();
    });
}

void DeckRecorderFeed::Disarm()
{
    std::uint64_t Old = 0;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Old = Token;
        Token = 0;
    }
    if (Old != 0)
        Service.RemovePcmListener(Old);
}
