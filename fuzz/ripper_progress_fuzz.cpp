// Outside bytes as a ripping tool's output, fed in chunks of fuzzed sizes: the whole-text
// progress parsers and their incremental forms never crash, and agree after every chunk
// whenever no digit or blank run outgrows the incremental carry-over.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "ripper/audio_cd_ripper_internal.h"

namespace {

void Require(bool Condition)
{
    if (!Condition)
        std::abort();
}

// Tells whether the incremental parsers can be held to exact agreement. Each counter measures the
// run that ends at the current character and drops to 0 on any other one, so a run of exactly
// kProgressExactRunBytes still passes and one byte more fails. A pass for the whole text also
// covers every prefix of it.
bool RunsAreShort(std::string_view Text)
{
    std::size_t Digits = 0;
    std::size_t Blanks = 0;
    for (const char C : Text) {
        Digits = C >= '0' && C <= '9' ? Digits + 1 : 0;
        // The cast matters because std::isspace is undefined for negative values, which bytes from
        // 0x80 up become where char is signed.
        Blanks = std::isspace(static_cast<unsigned char>(C)) ? Blanks + 1 : 0;
        if (Digits > kProgressExactRunBytes || Blanks > kProgressExactRunBytes)
            return false;
    }
    return true;
}

// Turns the parser's bool and out-parameter into an optional, so that "nothing found" on both
// sides compares equal and an unset value is never compared.
template <typename Parser>
std::optional<double> LastOf(const Parser& P)
{
    double Value = 0.0;
    return P.Last(Value) ? std::optional<double>(Value) : std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size < 2)
        return 0;
    // The first two bytes steer the chunk sizes; the rest is the output.
    std::uint32_t Seed = Data[0] | (static_cast<std::uint32_t>(Data[1]) << 8) | 1u;
    const std::string_view Text(reinterpret_cast<const char*>(Data + 2), Size - 2);
    const bool bExact = RunsAreShort(Text);

    IncrementalPercentParser Percent;
    IncrementalFfmpegTimeParser Window(FfmpegMicrosecondKeys::UsOverMs);
    IncrementalFfmpegTimeParser Service(FfmpegMicrosecondKeys::LastOfEither);
    std::size_t At = 0;
    while (At < Text.size()) {
        Seed = Seed * 1103515245u + 12345u;
        // Takes 1 to 300 bytes, cut to what is left, so the loop advances on every turn. With both
        // steering bytes 0, Seed starts at 1 and becomes 1103527590; shifted right by 16 that is
        // 16838, and 16838 % 300 + 1 gives a first chunk of 39 bytes.
        const std::size_t Chunk = std::min<std::size_t>(1 + (Seed >> 16) % 300, Text.size() - At);
        const std::string_view Piece = Text.substr(At, Chunk);
        Percent.Feed(Piece);
        Window.Feed(Piece);
        Service.Feed(Piece);
        At += Chunk;

        const std::string_view Seen = Text.substr(0, At);
        // Shared by the three whole-text calls below; it is read only after a call returned true,
        // so a result left by an earlier call cannot leak into a later one.
        double Value = 0.0;
        const std::optional<double> WholePercent =
            ExtractLastPercent(Seen, Value) ? std::optional<double>(Value) : std::nullopt;
        if (WholePercent)
            Require(*WholePercent >= 0.0 && *WholePercent <= 100.0);
        const std::optional<double> WholeWindow =
            ExtractLastFfmpegOutTimeSeconds(Seen, Value, FfmpegMicrosecondKeys::UsOverMs) ? std::optional<double>(Value)
                                                                                         : std::nullopt;
        const std::optional<double> WholeService =
            ExtractLastFfmpegOutTimeSeconds(Seen, Value, FfmpegMicrosecondKeys::LastOfEither)
                ? std::optional<double>(Value)
                : std::nullopt;
        // Longer runs are still parsed for crashes and the percent range, but the results may then
        // differ, so equality is not required.
        if (bExact) {
            Require(LastOf(Percent) == WholePercent);
            Require(LastOf(Window) == WholeWindow);
            Require(LastOf(Service) == WholeService);
        }
    }
    return 0;
}
