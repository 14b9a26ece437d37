// Sections, in order: [The real drive], [The in-memory drive]
#include "commander/cdda_device.h"

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

// The request numbers and values this module relies on.
static_assert(CDROMREADTOCHDR == 0x5305);
static_assert(CDROMREADTOCENTRY == 0x5306);
static_assert(CDROMREADAUDIO == 0x530e);
static_assert(CDROM_LBA == 1);
static_assert(CDROM_MSF == 2);
static_assert(CDROM_DATA_TRACK == CddaDataTrackBit);
// CddaLeadOutTrack is handed to the driver as a track number without conversion, so both values
// must be equal.
static_assert(CDROM_LEADOUT == CddaLeadOutTrack);
static_assert(CD_FRAMESIZE_RAW == CddaBytesPerFrame);

namespace {

// ----
// [The real drive]
// ----

int IoctlRetry(int Descriptor, unsigned long Request, void* Argument)
{
    int Result;
    do
        Result = ::ioctl(Descriptor, Request, Argument);
    while (Result < 0 && errno == EINTR);
    // errno means something only after a negative result, so it is read right here and becomes the
    // return value; callers never look at errno themselves.
    return Result < 0 ? errno : 0;
}

// Owns the descriptor it is given and closes it on destruction. Copying is deleted because two
// objects would close the same descriptor number twice.
class LinuxCddaDevice final : public CddaDevice
{
public:
    explicit LinuxCddaDevice(int Descriptor) : Descriptor(Descriptor) {}
    ~LinuxCddaDevice() override { ::close(Descriptor); }
    LinuxCddaDevice(const LinuxCddaDevice&) = delete;
    LinuxCddaDevice& operator=(const LinuxCddaDevice&) = delete;

    int ReadTocHeader(CddaTocHeader& Header) override
    {
        cdrom_tochdr Raw{};
        // Header is written only after success, so a failed read leaves the caller's values alone.
        if (const int Error = IoctlRetry(Descriptor, CDROMREADTOCHDR, &Raw))
            return Error;
        Header.FirstTrack = Raw.cdth_trk0;
        Header.LastTrack = Raw.cdth_trk1;
        return 0;
    }

    int ReadTocEntry(unsigned char Track, CddaTocEntry& Entry) override
    {
        cdrom_tocentry Raw{};
        Raw.cdte_track = Track;
        // The format asked for decides which member of the cdte_addr union the kernel fills; the
        // msf fields read below are valid only with this one.
        Raw.cdte_format = CDROM_MSF;
        if (const int Error = IoctlRetry(Descriptor, CDROMREADTOCENTRY, &Raw))
            return Error;
        Entry.Track = Raw.cdte_track;
        Entry.Control = Raw.cdte_ctrl;
        Entry.Minute = Raw.cdte_addr.msf.minute;
        Entry.Second = Raw.cdte_addr.msf.second;
        Entry.Frame = Raw.cdte_addr.msf.frame;
        return 0;
    }

    int ReadAudio(int Lba, int Frames, unsigned char* Buffer) override
    {
        cdrom_read_audio Raw{};
        // addr is a union as well, and addr_format makes the driver read it as a block number.
        // Buffer must hold Frames * CddaBytesPerFrame bytes, so 10 frames need 23520.
        Raw.addr.lba = Lba;
        Raw.addr_format = CDROM_LBA;
        Raw.nframes = Frames;
        Raw.buf = Buffer;
        return IoctlRetry(Descriptor, CDROMREADAUDIO, &Raw);
    }

private:
    int Descriptor;
};

// ----
// [The in-memory drive]
// ----

class MemoryCddaDevice final : public CddaDevice
{
public:
    // Shares the disc description, so an open device keeps its disc even after the path's drive is
    // replaced or removed.
    explicit MemoryCddaDevice(std::shared_ptr<const CddaMemoryDrive> Drive) : Drive(std::move(Drive)) {}

    int ReadTocHeader(CddaTocHeader& Header) override
    {
        if (!Drive->bHasDisc)
            return ENOMEDIUM;
        if (Drive->HeaderError)
            return Drive->HeaderError;
        Header = Drive->Header;
        return 0;
    }

    int ReadTocEntry(unsigned char Track, CddaTocEntry& Entry) override
    {
        if (!Drive->bHasDisc)
            return ENOMEDIUM;
        // A track listed with the value 0 counts as working and goes on to the table lookup.
        if (const auto Failing = Drive->EntryErrors.find(Track); Failing != Drive->EntryErrors.end() && Failing->second)
            return Failing->second;
        for (const CddaTocEntry& Candidate : Drive->Entries) {
            if (Candidate.Track == Track) {
                Entry = Candidate;
                return 0;
            }
        }
        return EIO;
    }

    int ReadAudio(int Lba, int Frames, unsigned char* Buffer) override
    {
        if (!Drive->bHasDisc)
            return ENOMEDIUM;
        // Logged before the injected errors and the range check, so a request that fails there is
        // in the log too; only a missing disc keeps one out. The log has a mutex of its own
        // because several devices may share one drive.
        if (Drive->AudioRequests) {
            std::lock_guard Lock(Drive->AudioRequests->Mutex);
            Drive->AudioRequests->Requests.emplace_back(Lba, Frames);
        }
        if (Drive->AudioError)
            return Drive->AudioError;
        if (Lba < 0 || Frames < 0)
            return EINVAL;
        // The range is half open: a request for 10 frames from block 100 covers 100 to 109 and not
        // 110. The value -1 never matches, since Lba is at least 0 by now.
        if (Drive->AudioErrorAtLba >= Lba && Drive->AudioErrorAtLba < Lba + Frames)
            return Drive->AudioErrorAtLbaErrno;
        for (int FrameIndex = 0; FrameIndex < Frames; ++FrameIndex)
            for (int Byte = 0; Byte < CddaBytesPerFrame; ++Byte)
                Buffer[static_cast<std::size_t>(FrameIndex) * CddaBytesPerFrame + Byte] =
                    CddaMemoryDrive::SampleByte(Lba + FrameIndex, Byte);
        return 0;
    }

private:
    std::shared_ptr<const CddaMemoryDrive> Drive;
};

// Guards the map that Drives() returns; hold it for each access to that map.
std::mutex& DrivesMutex()
{
    static std::mutex Mutex;
    return Mutex;
}

std::map<std::string, std::shared_ptr<const CddaMemoryDrive>>& Drives()
{
    static std::map<std::string, std::shared_ptr<const CddaMemoryDrive>> Installed;
    return Installed;
}

} // namespace

// Start runs on from track to track. Lengths of 300 and 450 frames give track 1 at frame 150
// (0:02:00), track 2 at 450 (0:06:00) and the lead-out at 900 (0:12:00).
CddaMemoryDrive CddaMemoryDrive::AudioDisc(const std::vector<int>& LengthsInFrames)
{
    CddaMemoryDrive Drive;
    Drive.Header.FirstTrack = 1;
    Drive.Header.LastTrack = static_cast<unsigned char>(LengthsInFrames.size());
    int Start = 2 * CddaFramesPerSecond; // the usual two-second pre-gap
    auto MakeEntry = [](unsigned char Track, int Frames) {
        CddaTocEntry Entry;
        Entry.Track = Track;
        // A minute has 60 * 75 = 4500 frames. Frame 4726 becomes minute 1, second 63 % 60 = 3 and
        // frame 1, which CddaMsfToFrames turns back into 4726.
        Entry.Minute = static_cast<unsigned char>(Frames / 4500);
        Entry.Second = static_cast<unsigned char>(Frames / 75 % 60);
        Entry.Frame = static_cast<unsigned char>(Frames % 75);
        return Entry;
    };
    for (std::size_t Index = 0; Index < LengthsInFrames.size(); ++Index) {
        Drive.Entries.push_back(MakeEntry(static_cast<unsigned char>(Index + 1), Start));
        Start += LengthsInFrames[Index];
    }
    Drive.Entries.push_back(MakeEntry(CddaLeadOutTrack, Start));
    return Drive;
}

void CddaInstallMemoryDrive(const std::string& DevicePath, std::shared_ptr<const CddaMemoryDrive> Drive)
{
    std::lock_guard Lock(DrivesMutex());
    if (Drive)
        Drives()[DevicePath] = std::move(Drive);
    else
        Drives().erase(DevicePath);
}

std::unique_ptr<CddaDevice> CddaOpenDevice(const std::string& DevicePath, int& Errno)
{
    std::shared_ptr<const CddaMemoryDrive> Memory;
    {
        // The lock covers only the lookup; the shared_ptr copied out keeps the drive alive after
        // it is released.
        std::lock_guard Lock(DrivesMutex());
        if (const auto Found = Drives().find(DevicePath); Found != Drives().end())
            Memory = Found->second;
    }
    if (Memory) {
        // Only OpenError fails the open itself. A drive without a disc opens normally and answers
        // ENOMEDIUM from its later calls.
        if (Memory->OpenError) {
            Errno = Memory->OpenError;
            return nullptr;
        }
        return std::make_unique<MemoryCddaDevice>(std::move(Memory));
    }
    // On Linux, O_NONBLOCK lets a CD drive be opened with no disc in it, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int Descriptor = ::open(DevicePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (Descriptor < 0) {
        Errno = errno;
        return nullptr;
    }
    return std::make_unique<LinuxCddaDevice>(Descriptor);
}
