// The source recorder's job queue (filled by the decode thread) and its encoder worker.
#include "video/glvideorecorder.h"

#include "video/glvideo.h"
#include "video/recorder_encoder_session.h"

namespace {

// Steps shared by the picture and the audio queue: Audio also needs an audio encoder, and
// only a refused picture counts as dropped.
bool QueueSourceJob(GLVideo& Video, GLVideo::EncodeJob::Kind Kind, const AVFrame* Frame, std::int64_t PtsUs)
{
    if (!Frame)
        return false;
    const bool bAudio = Kind == GLVideo::EncodeJob::Audio;
    const auto Accepting = [&] {
        return Video.bRecording && !Video.bRecordingWorkerFailed &&
               (!bAudio || (Video.pRecordingSession && Video.pRecordingSession->AudioCodecContext));
    };
    {
        std::lock_guard<std::mutex> Lock(Video.RecordingMutex);
        if (!Accepting())
            return false;
        if (Video.EncodeJobs.size() >= GLVideo::MaxEncodeQueueDepth) {
            if (!bAudio)
                ++Video.RecordingDroppedFrames;
            return false;
        }
    }
    // The reference is made outside the lock; the depth is not tested again.
    AVFrame* Ref = av_frame_alloc();
    if (!Ref || av_frame_ref(Ref, Frame) < 0) {
        av_frame_free(&Ref);
        return false;
    }
    {
        std::unique_lock<std::mutex> Lock(Video.RecordingMutex);
        if (!Accepting()) {
            Lock.unlock();
            av_frame_free(&Ref);
            return false;
        }
        GLVideo::EncodeJob Job;
        Job.JobKind = Kind;
        Job.FrameRef = Ref;
        Job.PtsUs = PtsUs;
        Video.EncodeJobs.push_back(Job);
        if (!bAudio)
            ++Video.RecordingCapturedFrames;
    }
    Video.RecordingCV.notify_one();
    return true;
}

} // namespace

namespace GLVideoRecorderInternal {

void HoldRecordingWorker(GLVideo& Video, bool bHold)
{
    {
        std::lock_guard<std::mutex> Lock(Video.RecordingMutex);
        Video.bHoldRecordingWorker = bHold;
    }
    Video.RecordingCV.notify_all();
}

} // namespace GLVideoRecorderInternal

bool GLVideo::QueueRecordingFrameRef(const AVFrame* Frame, std::int64_t PtsUs)
{
    return QueueSourceJob(*this, EncodeJob::Video, Frame, PtsUs);
}

bool GLVideo::QueueRecordingAudioFrameRef(const AVFrame* Frame, std::int64_t PtsUs)
{
    return QueueSourceJob(*this, EncodeJob::Audio, Frame, PtsUs);
}

void GLVideo::ClearRecordingJobs()
{
    for (EncodeJob& Job : EncodeJobs)
        av_frame_free(&Job.FrameRef);
    EncodeJobs.clear();
}

void GLVideo::RecordingLoop()
{
    std::unique_lock<std::mutex> Lock(RecordingMutex);
    for (;;) {
        RecordingCV.wait(Lock, [this] {
            return bStopRecordingWorker || (!EncodeJobs.empty() && !bHoldRecordingWorker);
        });
        if (EncodeJobs.empty())
            break;
        // Strict queue order: audio has no priority.
        EncodeJob Job = EncodeJobs.front();
        EncodeJobs.pop_front();
        Lock.unlock();
        std::string Error;
        const bool bEncoded = EncodeFrameJob(Job, &Error);
        av_frame_free(&Job.FrameRef);
        Lock.lock();
        if (!bEncoded) {
            // The file keeps no trailer: a failed job ends the worker at once.
            if (RecordingLastError.empty())
                RecordingLastError = Error;
            bStopRecordingWorker = bRecordingWorkerFailed = true;
            Lock.unlock();
            RecordingCV.notify_all();
            return;
        }
    }
    Lock.unlock();
    FinishRecordingSession();
}
