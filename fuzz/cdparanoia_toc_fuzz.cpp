// Outside bytes as cdparanoia's table of contents: both parser variants and both time
// parsers never crash, and every track they give is numbered 1..99, sorted, unique, selected.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ripper/audio_cd_ripper_service_internal.h"

namespace {

void Require(bool Condition)
{
    if (!Condition)
        std::abort();
}

void CheckTracks(const std::vector<CDTrackInfo>& Tracks)
{
    int Previous = 0;
    for (const CDTrackInfo& Track : Tracks) {
        Require(Track.Number >= 1 && Track.Number <= 99 && Track.Number > Previous);
        Require(Track.Selected && Track.LengthFrames >= 0 && Track.Artist.empty());
        Require(Track.Title.size() == 8 && Track.Title.rfind("Track ", 0) == 0);
        Previous = Track.Number;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    const std::vector<CDTrackInfo> Engine = AudioCDRipperService::ParseCdparanoiaToc(Text);
    CheckTracks(Engine);
    for (const CDTrackInfo& Track : Engine)
        Require(Track.StartFrame >= 0 && Track.DurationSeconds >= 0);
    const std::vector<CDTrackInfo> Window = ParseCdparanoiaTocWith(Text, ParseCddbTimeToFrame);
    CheckTracks(Window);
    Require(Window.size() == Engine.size());
    Require(ParseTimeToFrames(Text) >= 0);
    (void)ParseCddbTimeToFrame(Text);
    return 0;
}
