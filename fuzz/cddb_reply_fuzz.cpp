// Network bytes as CDDB replies: the query and read parsers and the usability test never
// crash or throw, and what they give stays within the reply's size and the track bound.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string Reply(reinterpret_cast<const char*>(Data), Size);
    const auto Matches = AudioCDRipperService::ParseCddbQueryResponse(Reply);
    std::size_t Bytes = 0;
    for (const auto& Match : Matches) {
        Require(!Match.Category.empty() && !Match.DiscID.empty());
        Bytes += Match.Category.size() + Match.DiscID.size() + Match.DisplayTitle.size();
    }
    Require(Bytes <= Reply.size());

    const CDRipCddbEntry Entry = AudioCDRipperService::ParseCddbReadResponse(Reply, "rock", "970a380c");
    Require(Entry.Category == "rock" && Entry.DiscId == "970a380c");
    Require(Entry.TrackTitles.size() <= 99);
    Require(Entry.AlbumArtist.size() + Entry.AlbumTitle.size() + Entry.Year.size() + Entry.Genre.size() <=
            Reply.size() + 16);
    Require(IsUsableCddbEntry(Entry) == (!Entry.AlbumTitle.empty() || !Entry.TrackTitles.empty()));
    Require(Entry.AlbumTitle.empty() == Entry.AlbumArtist.empty());
    return 0;
}
