#pragma once
// One Video4Linux2 camera: opens a capture device in a chosen mode, converts every frame to
// tightly packed RGBA on a capture thread, keeps the latest frame for readers on other
// threads, measures the frame rate, keeps a status sentence, records to Matroska and saves
// PNG snapshots. The static operations list the machine's cameras with their modes and read
// and change a camera's common controls without an object.
//
// Modules: v4l2_capture (object, latest frame, status, snapshot), v4l2_capture_device
// (enumeration, controls), v4l2_capture_stream (open, capture thread, conversion),
// v4l2_capture_recording (Matroska). Device access: v4l2_device_ops.h.
//
// Threads: the owner (UI or streaming code) calls the public operations; the capture thread
// publishes frames, the rate and status texts; the encoder worker touches only the recording
// members. FrameMutex, StatusMutex and RecordingMutex are never held together.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct v4l2_frmsize_stepwise;
struct SwsContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;

class V4L2Capture
{
public:
    struct ModeInfo
    {
        uint32_t PixelFormat = 0; // V4L2 fourcc, first character in the lowest byte
        std::string PixelFormatName;
        int Width = 0;
        int Height = 0;
        // The frame interval in seconds (V4L2 style): the rate is FpsDenominator / FpsNumerator.
        int FpsNumerator = 1;
        int FpsDenominator = 30;
        std::string Label; // "640x480 YUYV @30"
    };

    struct DeviceInfo
    {
        std::string Path;
        std::string Name; // the driver's card name, possibly empty
        std::string Label; // path, two spaces, card name or "Camera"
        std::vector<ModeInfo> Modes;
    };

    struct ControlOption
    {
        int64_t Value = 0; // the menu index
        std::string Label;
    };

    enum ControlType : uint32_t
    {
        ControlInteger = 0,
        ControlBoolean = 1,
        ControlMenu = 2,
        ControlButton = 3,
        ControlInteger64 = 4,
    };

    struct ControlInfo
    {
        uint32_t ID = 0;
        std::string Name;
        ControlType Type = ControlInteger;
        int64_t Minimum = 0;
        int64_t Maximum = 0;
        int64_t Step = 0;
        int64_t DefaultValue = 0;
        int64_t Value = 0;
        bool bReadOnly = false;
        std::vector<ControlOption> Options; // menu controls only
    };

    struct RecordingStatus
    {
        bool bRecording = false;
        double CaptureFPS = 0.0;
        uint64_t CapturedFrames = 0;
        uint64_t EncodedFrames = 0;
        uint64_t DroppedFrames = 0;
        std::string FileName;
        std::string DisplayPath;
        std::string LastError;
    };

    V4L2Capture();
    ~V4L2Capture();
    V4L2Capture(const V4L2Capture&) = delete;
    V4L2Capture& operator=(const V4L2Capture&) = delete;

    // --- Devices and controls (no object needed; each call opens and closes the device) ---
    static std::vector<DeviceInfo> EnumerateDevices(std::string* OutError);
    static std::vector<ControlInfo> EnumerateCommonControls(const std::string& DevicePath, std::string* OutError);
    static bool SetDeviceControlValue(const std::string& DevicePath, uint32_t ControlID, int64_t Value,
                                      std::string* OutError);
    static bool TriggerDeviceControl(const std::string& DevicePath, uint32_t ControlID, std::string* OutError);

    // --- Capture ---------------------------------------------------------------------------
    bool Start(const std::string& DevicePath, const ModeInfo& Mode, std::string* OutError);
    void Stop();
    bool IsRunning() const { return bRunning.load(); }

    // --- Latest frame and status --------------------------------------------------------
    uint64_t GetLatestFrameRevision() const { return FrameRevision.load(); }
    // False, with the outputs untouched, while no frame of positive size exists.
    bool CopyLatestFrameRGBA(std::vector<unsigned char>& OutPixels, int& OutWidth, int& OutHeight,
                             uint64_t& OutRevision) const;
    std::string GetStatusText() const;
    // Called on the capture thread after each new frame (widgets report damage from it, so an
    // idle desktop draws the frame). Returns a token for RemoveFrameListener; removal waits
    // for a running call to end.
    int AddFrameListener(std::function<void()> Listener);
    void RemoveFrameListener(int Token);
    double GetMeasuredFPS() const { return MeasuredFPS.load(); }
    std::string GetStatusSummary() const;

    bool SaveCurrentFramePNG(std::string& OutSavePath, std::string& OutDisplayPath, std::string& OutError) const;

    // --- Recording --------------------------------------------------------------------------
    bool ToggleRecording(bool& OutStarted, RecordingStatus& OutStatus, std::string* OutError);
    bool IsRecording() const;
    RecordingStatus GetRecordingStatus() const;

    // No lock: meant for the thread that starts and stops the camera.
    const std::string& GetActiveDevicePath() const { return ActiveDevicePath; }
    const ModeInfo& GetActiveMode() const { return ActiveModeInfo; }

private:
    friend struct V4L2CaptureTestAccess;

    struct MMapBuffer
    {
        void* Start = nullptr;
        std::size_t Length = 0;
    };

    struct RecordingRequest
    {
        std::string SavePath;
        std::string FileName;
        std::string DisplayPath;
    };

    struct EncodeJob
    {
        std::vector<unsigned char> Pixels;
        int WidthPx = 0;
        int HeightPx = 0;
    };

    struct EncoderSession;

    static constexpr std::size_t MaxEncodeQueueDepth = 8;

    void SetStatusText(const std::string& Text);

    bool OpenAndConfigure(const std::string& DevicePath, const ModeInfo& Mode, std::string& OutError);
    void CloseDevice();
    void CaptureLoop();
    bool PrepareYUYVConverter(std::string& OutError);
    bool PrepareMJPEGDecoder(std::string& OutError);
    bool ConvertFrameToRGBA(const void* Data, std::size_t BytesUsed, std::vector<unsigned char>& OutPixels,
                            int& OutWidth, int& OutHeight);
    bool ConvertYUYVToRGBA(const void* Data, std::size_t BytesUsed, std::vector<unsigned char>& OutPixels,
                           int& OutWidth, int& OutHeight);
    bool ConvertMJPEGToRGBA(const void* Data, std::size_t BytesUsed, std::vector<unsigned char>& OutPixels,
                            int& OutWidth, int& OutHeight);

    RecordingRequest BuildRecordingRequest();
    bool StartRecording(RecordingStatus* OutStatus, std::string* OutError);
    bool StopRecording(RecordingStatus* OutStatus, std::string* OutError);
    bool InitRecordingSession(const std::string& SavePath, int WidthPx, int HeightPx, double CaptureFPS,
                              std::string* OutError);
    void DestroyRecordingSession();
    void RecordingLoop();
    bool EncodeFrameJob(const EncodeJob& Job, std::string* OutError);
    bool DrainRecordingPackets(std::string* OutError);
    bool QueueEncodeFrame(const std::vector<unsigned char>& Pixels, int WidthPx, int HeightPx);
    void HandleRecordingFailure();

    int FD = -1;
    std::string ActiveDevicePath;
    ModeInfo ActiveModeInfo;
    std::vector<MMapBuffer> Buffers;
    // Row pitch of the negotiated format (the driver may pad rows); 0 when closed.
    uint32_t ActiveBytesPerLine = 0;
    // A YUYV frame with room behind it for the scaler (capture thread only).
    std::vector<unsigned char> YUYVScratch;

    mutable std::mutex FrameMutex;
    std::vector<unsigned char> LatestFrameRGBA;
    int LatestFrameWidth = 0;
    int LatestFrameHeight = 0;
    std::atomic<uint64_t> FrameRevision{0};
    // Raises FrameRevision and tells the listeners.
    void NotifyNewFrame();
    mutable std::mutex ListenerMutex;
    std::map<int, std::function<void()>> FrameListeners;
    int NextListenerToken = 1;

    mutable std::mutex StatusMutex;
    std::string StatusText;
    std::atomic<double> MeasuredFPS{0.0};
    std::atomic<bool> bRunning{false};
    std::atomic<bool> bStopRequested{false};
    std::thread CaptureThread;

    SwsContext* pYUYVSws = nullptr;
    AVCodecContext* pMJPEGCodecContext = nullptr;
    AVPacket* pMJPEGPacket = nullptr;
    AVFrame* pMJPEGFrame = nullptr;
    SwsContext* pMJPEGSws = nullptr;

    mutable std::mutex RecordingMutex;
    std::condition_variable RecordingCV;
    std::thread RecordingThread;
    std::deque<EncodeJob> EncodeJobs;
    bool bRecording = false;
    bool bStopRecordingWorker = false;
    bool bRecordingWorkerFailed = false;
    int NextRecordingIndex = -1;
    double RecordingCaptureFPS = 0.0;
    uint64_t RecordingCapturedFrames = 0;
    uint64_t RecordingEncodedFrames = 0;
    uint64_t RecordingDroppedFrames = 0;
    std::string RecordingOutputPath;
    std::string RecordingOutputFileName;
    std::string RecordingOutputDisplayPath;
    std::string RecordingLastError;
    EncoderSession* pRecordingSession = nullptr;
    // A stop runs once: a second caller (the capture thread and the UI thread may both stop)
    // waits on RecordingStopCV and gets the first one's status. The worker-running flag stands
    // in for the thread's joinable(), which only the stopping thread may look at.
    bool bRecordingStopping = false;
    bool bRecordingWorkerRunning = false;
    std::condition_variable RecordingStopCV;
    RecordingStatus LastStopStatus;
    bool bHoldRecordingWorker = false; // tests: the worker takes no job while set
};

// The one-line status of GetStatusSummary from its parts: the status text while not running,
// else the device's last path component ("camera" for an empty path), two spaces, the mode
// label, "  |  FPS " with one decimal for a finite rate above 0, and "  |  REC" while recording.
std::string FormatCameraStatusSummary(bool bRunning, const std::string& StatusText, const std::string& DevicePath,
                                      const std::string& ModeLabel, double MeasuredFPS, bool bRecording);
