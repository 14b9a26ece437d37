// A disc's table of contents is outside data: any track range, positions, control bits and
// failing calls give sound track entries or one of the three messages, and every track of
// the disc a sound frame range and WAV size, or one of the transfer worker's sentences.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "commander/cdda_device.h"
#include "commander/divazaduvudcdda_path.h"
#include "commander/divazaduvudpane.h"
#include "commander/divazaduvudpane_internal.h"
#include "commander/divazaduvudtransfer_internal.h"

namespace {

void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

bool StartsWith(const std::string& Text, const std::string& Prefix)
{
    return Text.compare(0, Prefix.size(), Prefix) == 0;
}

} // namespace

// Layout: flags (bit 0 no disc, bit 1 open fails, bit 2 header fails), first track, last
// track, then 6-byte entries: track, control, minute, second, frame, failure (odd fails).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static const std::string Device = "/dev/tarvik-fuzz-sr0";
    if (Size < 3)
        return 0;
    auto Drive = std::make_shared<CddaMemoryDrive>();
    Drive->bHasDisc = (Data[0] & 1) == 0;
    Drive->OpenError = (Data[0] & 2) ? ENOENT : 0;
    Drive->HeaderError = (Data[0] & 4) ? EIO : 0;
    Drive->Header.FirstTrack = Data[1];
    Drive->Header.LastTrack = Data[2];
    for (std::size_t At = 3; At + 6 <= Size; At += 6) {
        CddaTocEntry Entry;
        Entry.Track = Data[At];
        Entry.Control = Data[At + 1];
        Entry.Minute = Data[At + 2];
        Entry.Second = Data[At + 3];
        Entry.Frame = Data[At + 4];
        Drive->Entries.push_back(Entry);
        if (Data[At + 5] & 1)
            Drive->EntryErrors[Entry.Track] = EIO;
    }
    CddaInstallMemoryDrive(Device, Drive);

    std::vector<DIVazaduvudEntry> Entries(1);
    std::string Message;
    const bool bRead = divazaduvudpane_internal::ReadCddaToc(Device, Entries, &Message);
    Check(bRead == !Entries.empty());
    if (!bRead) {
        Check(StartsWith(Message, "Could not open CD drive ") || StartsWith(Message, "No readable audio CD TOC in ") ||
              Message == "No audio tracks found in " + Device + ".");
    }
    for (const DIVazaduvudEntry& Entry : Entries) {
        const int Track = DIVazaduvudCddaTrackFromPath(Entry.Path);
        Check(Track >= 0 && Track <= 255);
        Check(DIVazaduvudCddaDeviceFromPath(Entry.Path) == Device);
        Check(Entry.TypeLabel == "CDDA" && Entry.bHasSize && !Entry.bDirectory);
        // Durations are never negative: at most the largest MSF position.
        Check(Entry.SizeBytes <= 255u * 4500 + 255 * 75 + 255);
        Check(Entry.SizeLabel.find('-') == std::string::npos);
        Check(Entry.SizeLabel == std::to_string(Entry.SizeBytes / 75 / 60) + ":" +
                                     (Entry.SizeBytes / 75 % 60 < 10 ? "0" : "") +
                                     std::to_string(Entry.SizeBytes / 75 % 60));
    }
    // Every track number the header can name, and one either side of it.
    for (int Track = 0; Track <= 256; ++Track) {
        int Start = -1;
        int End = -1;
        std::string Error;
        const std::string Source = DIVazaduvudMakeCddaPath(Device) + "/track" + std::to_string(Track);
        if (!divazaduvudtransfer_internal::CddaTrackFrameRange(Source, Start, End, Error)) {
            Check(!Error.empty());
            Check(Error == "Invalid audio CD track path." || StartsWith(Error, "Could not open CD drive ") ||
                  StartsWith(Error, "No readable audio CD TOC in ") ||
                  Error == "Audio CD track is outside the disc TOC." ||
                  StartsWith(Error, "Could not read audio CD track start: ") ||
                  StartsWith(Error, "Could not read audio CD track end: ") ||
                  Error == "Selected CD track is a data track, not audio." ||
                  Error == "Audio CD track has an invalid frame range.");
            continue;
        }
        Check(Track >= 1 && Track <= 255 && Error.empty());
        Check(Start >= 0 && End > Start);
        std::uint32_t DataBytes = 0;
        // MSF positions stay below 256 minutes: every track fits a WAV file.
        Check(divazaduvudtransfer_internal::CddaWavDataBytes(Start, End, DataBytes));
        Check(DataBytes == static_cast<std::uint64_t>(End - Start) * CddaBytesPerFrame);
        Check(DataBytes % CddaBytesPerFrame == 0 && DataBytes > 0);
    }
    return 0;
}
