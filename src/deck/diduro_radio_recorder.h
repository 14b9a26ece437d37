#pragma once
// One radio recording: the decoded blocks of the playing stream, handed over by a PCM
// listener, encoded as Ogg Vorbis into a file per title in one folder. The listener only
// copies a block into a bounded queue (dropping it, and counting the drop, when the queue
// is full), so the audio worker never waits on the encoder; a thread of the recorder's own
// encodes. A new title closes the segment and opens the next file at a block boundary.
// Files are named from the title (DIDuroRadioRecordingName) plus a number, reserved with
// O_CREAT | O_EXCL, so two recordings of one title never share a file.

#include <cstdint>
#include <memory>
#include <string>

#include "deck/desktop_media_service.h"

class DIDuroRadioRecorder
{
public:
    DIDuroRadioRecorder(std::string Directory, std::string Title, int Kbps);
    ~DIDuroRadioRecorder(); // Stop()
    DIDuroRadioRecorder(const DIDuroRadioRecorder&) = delete;
    DIDuroRadioRecorder& operator=(const DIDuroRadioRecorder&) = delete;

    // Reserves the first file and starts the encoder thread; false with a text otherwise.
    bool Start(std::string* ErrorMessage);
    // For the service's PCM listener: any thread, returns at once.
    void Push(const float* Samples, int Frames, int SampleRate, int Channels);
    // The next segment's title, taken at the next block; the current title changes nothing.
    void SetTitle(const std::string& Title);
    // Encodes what is queued, finishes the file and joins the thread. Idempotent.
    void Stop();
    DesktopMediaService::RadioRecordingSnapshot Snapshot() const;

private:
    struct Impl;
    std::unique_ptr<Impl> P;
};
