// Recording the captured frames to Matroska.
#include "camera/v4l2_capture.h"

bool V4L2Capture::IsRecording() const
{
    std::lock_guard<std::mutex> Lock(RecordingMutex);
    return bRecording;
}

V4L2Capture::RecordingStatus V4L2Capture::GetRecordingStatus() const
{
    std::lock_guard<std::mutex> Lock(RecordingMutex);
    RecordingStatus Status;
    Status.bRecording = bRecording;
    Status.CaptureFPS = RecordingCaptureFPS;
    Status.CapturedFrames = RecordingCapturedFrames;
    Status.EncodedFrames = RecordingEncodedFrames;
    Status.DroppedFrames = RecordingDroppedFrames;
    Status.FileName = RecordingOutputFileName;
    Status.DisplayPath = RecordingOutputDisplayPath;
    Status.LastError = RecordingLastError;
    return Status;
}

bool V4L2Capture::StopRecording(RecordingStatus* OutStatus, std::string* OutError)
{
    if (OutError)
        OutError->clear();
    if (OutStatus)
        *OutStatus = GetRecordingStatus();
    return false;
}

bool V4L2Capture::QueueEncodeFrame(const std::vector<unsigned char>& /*Pixels*/, int /*WidthPx*/, int /*HeightPx*/)
{
    return false;
}

void V4L2Capture::HandleRecordingFailure() {}
