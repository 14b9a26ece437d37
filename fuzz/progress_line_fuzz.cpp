// Tool output is outside data: any bytes, cut into chunks anywhere, go through the streaming
// line splitter, the line trim and the percentage reader. The lines do not depend on where
// the chunks were cut, come out trimmed and free of line breaks, percentages stay within
// 0 to 100 or are -1, and nothing throws.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "spring/contentsyncmanager_runner.h"

namespace {

void ProgressFuzzCheckLine(const std::string& Line)
{
    if (Line.empty() || Line.find_first_of("\r\n") != std::string::npos)
        std::abort();
    if (springlobby::TrimProgressLine(Line) != Line)
        std::abort();
    const int Percent = springlobby::ExtractPercent(Line);
    if (Percent != -1 && (Percent < 0 || Percent > 100))
        std::abort();
}

std::vector<std::string> ProgressFuzzSplit(std::string_view Input, std::size_t Step)
{
    std::vector<std::string> Lines;
    const auto Keep = [&](const std::string& Line) { Lines.push_back(Line); };
    springlobby::ProgressLineSplitter Splitter;
    for (std::size_t At = 0; At < Input.size(); At += Step)
        Splitter.Feed(Input.substr(At, Step), Keep);
    Splitter.Finish(Keep);
    return Lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    // The first byte chooses the chunk length, as a pipe would cut the stream.
    if (Size == 0)
        return 0;
    const std::size_t Step = 1 + Data[0] % 64;
    const std::string_view Input(reinterpret_cast<const char*>(Data) + 1, Size - 1);
    const std::vector<std::string> Chunked = ProgressFuzzSplit(Input, Step);
    if (Chunked != ProgressFuzzSplit(Input, Input.size() + 1))
        std::abort();
    for (const std::string& Line : Chunked)
        ProgressFuzzCheckLine(Line);
    const int Whole = springlobby::ExtractPercent(std::string(Input));
    if (Whole != -1 && (Whole < 0 || Whole > 100))
        std::abort();
    return 0;
}
