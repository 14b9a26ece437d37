#pragma once
// Audio-CD drives as the file manager reads them: the table of contents in minute, second,
// frame form and raw audio frames. The real drive speaks the ioctls of linux/cdrom.h; an
// in-memory drive installed for a device path stands in for it everywhere in the process
// (also in children forked afterwards), so machines without an optical drive can run the
// listing, the extraction and their tests.

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <utility>
#include <map>
#include <memory>
#include <string>
#include <vector>

// First and last track number of the disc.
struct CddaTocHeader
{
    unsigned char FirstTrack = 0;
    unsigned char LastTrack = 0;
};

// One table-of-contents entry in minute, second, frame form.
struct CddaTocEntry
{
    unsigned char Track = 0;
    unsigned char Control = 0; // CddaDataTrackBit marks a data track
    unsigned char Minute = 0; // as the drive reports them: one byte each
    unsigned char Second = 0;
    unsigned char Frame = 0;
};

inline constexpr unsigned char CddaDataTrackBit = 4;
inline constexpr unsigned char CddaLeadOutTrack = 0xAA;
inline constexpr int CddaFramesPerSecond = 75;
inline constexpr int CddaBytesPerFrame = 2352;

// An open drive. Every call answers 0 or the errno value of its failure.
class CddaDevice
{
public:
    virtual ~CddaDevice() = default;
    virtual int ReadTocHeader(CddaTocHeader& Header) = 0;
    // Track is a track number or CddaLeadOutTrack; the answer is in MSF form.
    virtual int ReadTocEntry(unsigned char Track, CddaTocEntry& Entry) = 0;
    // Frames raw audio frames (CddaBytesPerFrame bytes each) from the logical block Lba.
    virtual int ReadAudio(int Lba, int Frames, unsigned char* Buffer) = 0;
};

// Opens the drive at DevicePath read-only and non-blocking: the in-memory drive installed
// for that exact path, else the real device. Null with Errno set on failure.
std::unique_ptr<CddaDevice> CddaOpenDevice(const std::string& DevicePath, int& Errno);

// A disc in memory. Entries holds the table as the drive would answer it, the lead-out
// (Track CddaLeadOutTrack) included; a track number without an entry fails with EIO. Failures
// are injected per call with an errno value (0 means the call works).
struct CddaMemoryDrive
{
    bool bHasDisc = true;          // without a disc the header fails with ENOMEDIUM
    int OpenError = 0;
    int HeaderError = 0;
    CddaTocHeader Header;
    std::vector<CddaTocEntry> Entries;
    std::map<unsigned char, int> EntryErrors; // track number to errno
    int AudioError = 0;
    // A read request that covers this logical block fails with AudioErrorAtLbaErrno (EIO by
    // default); -1 turns it off.
    int AudioErrorAtLba = -1;
    int AudioErrorAtLbaErrno = EIO;
    // Every audio read request as (logical block, frame count), in order, when set.
    struct RequestLog
    {
        std::mutex Mutex;
        std::vector<std::pair<int, int>> Requests;
    };
    std::shared_ptr<RequestLog> AudioRequests;
    // Deterministic samples: byte i of frame f is (f * 7 + i) & 0xFF.
    static unsigned char SampleByte(int Frame, int Index) { return static_cast<unsigned char>((Frame * 7 + Index) & 0xFF); }

    // A disc of audio tracks 1..Lengths.size() starting at 0:02:00, each Lengths[i] frames
    // long, followed by its lead-out.
    static CddaMemoryDrive AudioDisc(const std::vector<int>& LengthsInFrames);
};

// Installs Drive for DevicePath process-wide, replacing an earlier one; null removes it.
// Install before forking so that forked children see it too.
void CddaInstallMemoryDrive(const std::string& DevicePath, std::shared_ptr<const CddaMemoryDrive> Drive);

// Minute, second and frame as one frame count (4500, 75, 1 frames).
inline int CddaMsfToFrames(int Minute, int Second, int Frame)
{
    return Minute * 4500 + Second * 75 + Frame;
}
