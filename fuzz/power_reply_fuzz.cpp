// Bytes as reply lines of the CPU power helper: the interpretation never crashes, gives
// either no figure (-1) or a finite figure of 0 or more, stops the helper for every line it
// cannot read and never for a figure it accepted.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "monitor/systemstatssampler_internal.h"

namespace {

void Require(bool Condition)
{
    if (!Condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    std::string_view Input(reinterpret_cast<const char*>(Data), Size);
    // One line per reply, as the sampler cuts it at the newline.
    while (true) {
        const std::size_t End = Input.find('\n');
        const std::string_view Line = Input.substr(0, End);
        const system_stats::PowerHelperReply Reply = system_stats::InterpretPowerHelperReply(Line);
        Require(Reply.Watts == -1.0 || (std::isfinite(Reply.Watts) && Reply.Watts >= 0.0));
        if (Reply.Watts >= 0.0)
            Require(!Reply.bStopHelper && Line.substr(0, 6) == "power ");
        if (Line.substr(0, 6) != "power " && Line != "unavailable")
            Require(Reply.bStopHelper);
        if (End == std::string_view::npos)
            break;
        Input.remove_prefix(End + 1);
    }
    return 0;
}
