// Outside bytes through the deck's track text rules: as a cached duration text to the
// parser, as a file name to the artist/title split and the music-file test, as a double to
// the duration formatter and as a 64-bit byte count to the size formatter. Nothing may throw
// or crash, and every result keeps its shape.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "deck_ui/gldeckpanel.h"
#include "deck_ui/gldeckpanel_text.h"

namespace {

void Require(bool Condition)
{
    if (!Condition)
        std::abort();
}

// "--:--", or digits and colons that parse back to a whole number of seconds.
void RequireDurationShape(const std::string& Text)
{
    if (Text == "--:--")
        return;
    Require(!Text.empty() && Text.size() < 64);
    for (const char C : Text)
        Require((C >= '0' && C <= '9') || C == ':');
    const double Back = gldeckpanel_detail::ParseDurationTextSeconds(Text);
    Require(Back >= 0.0 && Back <= gldeckpanel_detail::DurationDisplayLimitSeconds + 1.0);
}

template <typename T>
T ValueFromBytes(const std::uint8_t* Data, std::size_t Size)
{
    T Value{};
    if (Size > 0)
        std::memcpy(&Value, Data, Size < sizeof(T) ? Size : sizeof(T));
    return Value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static const DIDuroPanel Panel;
    const std::string Bytes(reinterpret_cast<const char*>(Data), Size);

    const double Parsed = gldeckpanel_detail::ParseDurationTextSeconds(Bytes);
    Require(!std::isnan(Parsed) && Parsed >= 0.0);
    RequireDurationShape(gldeckpanel_detail::FormatDurationSeconds(Parsed));

    const gldeckpanel_detail::TrackNameParts Parts = gldeckpanel_detail::SplitTrackArtistTitle(Bytes);
    Require(Parts.Artist.size() <= Bytes.size() && Parts.Title.size() <= Bytes.size());
    (void)Panel.IsSupportedAudioPath(Bytes);
    (void)Panel.BuildPlaylistRows();

    RequireDurationShape(gldeckpanel_detail::FormatDurationSeconds(ValueFromBytes<double>(Data, Size)));

    const std::string SizeText = gldeckpanel_detail::FormatTrackSize(ValueFromBytes<std::uint64_t>(Data, Size));
    Require(!SizeText.empty() && SizeText.size() < 64);
    Require(SizeText.back() == 'B');
    return 0;
}
