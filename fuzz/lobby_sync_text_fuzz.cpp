// Download tools' messages and the map mirror's file names are outside text. The input's first
// line is a download message and a battle map name, every further line a mirror file name.
// An input beginning "#big\n" is grown: line k becomes (1 MiB >> k) bytes, all but its last
// byte cycled and the last byte once at the end ("ab" becomes "aaa…ab"), the shape that makes
// a plain substring search quadratic. The percentage stays within -1 to 100 and is -1 without
// a "%" or without the keyword; the identity match answers -1 or a position that a list cut
// after it still gives; close matches are at most five of the files in list order.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "spring/springlobbywindow.h"
#include "spring/springlobbywindow_downloads.h"

namespace {

using SyncTextEntry = springlobby::DownloadManager::MapMirrorEntry;

std::vector<std::string> SyncTextLines(std::string_view Text)
{
    std::vector<std::string> Lines;
    std::size_t Begin = 0;
    while (Begin <= Text.size()) {
        const std::size_t End = Text.find('\n', Begin);
        if (End == std::string_view::npos) {
            Lines.emplace_back(Text.substr(Begin));
            break;
        }
        Lines.emplace_back(Text.substr(Begin, End - Begin));
        Begin = End + 1;
    }
    return Lines;
}

std::string SyncTextGrow(const std::string& Line, std::size_t Target)
{
    if (Line.empty() || Target <= Line.size())
        return Line;
    if (Line.size() == 1)
        return std::string(Target, Line[0]);
    const std::string_view Body(Line.data(), Line.size() - 1);
    std::string Out;
    Out.reserve(Target);
    while (Out.size() + 1 < Target)
        Out += Body.substr(0, Target - 1 - Out.size());
    Out += Line.back();
    return Out;
}

void SyncTextCheckPercent(const std::string& Message, const std::string& Keyword)
{
    const int Percent = SpringLobbyWindow::ParseDownloadPercent(Message, Keyword);
    if (Percent < -1 || Percent > 100)
        std::abort();
    if (Percent != -1 && Message.find('%') == std::string::npos)
        std::abort();
    if (Percent != -1 && !Keyword.empty() && Message.find(Keyword) == std::string::npos)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    const bool bGrow = Text.substr(0, 5) == "#big\n";
    if (bGrow)
        Text.remove_prefix(5);
    std::vector<std::string> Lines = SyncTextLines(Text);
    if (bGrow) {
        for (std::size_t K = 0; K < Lines.size() && K < 8; ++K)
            Lines[K] = SyncTextGrow(Lines[K], std::size_t(1) << (20 - K));
    }
    const std::string& First = Lines.front();

    for (const char* Keyword : {"", "engine download ", "game download ", "map download ", "%"})
        SyncTextCheckPercent(First, Keyword);
    if (Lines.size() > 1 && Lines[1].size() <= 64)
        SyncTextCheckPercent(First, Lines[1]);

    std::vector<SyncTextEntry> Entries;
    for (std::size_t K = 1; K < Lines.size(); ++K)
        Entries.push_back({Lines[K], "", ""});

    const int Position = springlobby::FindBestTrunmelMapEntry(First, Entries);
    if (Position < -1 || Position >= static_cast<int>(Entries.size()))
        std::abort();
    if (Position >= 0) {
        const std::vector<SyncTextEntry> Cut(Entries.begin(), Entries.begin() + Position + 1);
        if (springlobby::FindBestTrunmelMapEntry(First, Cut) != Position)
            std::abort();
    }

    const std::vector<std::string> Matches = springlobby::FindTrunmelCloseMatches(First, Entries, 5);
    if (Matches.size() > 5)
        std::abort();
    std::size_t From = 0;
    for (const std::string& Match : Matches) {
        while (From < Entries.size() && Entries[From].FileName != Match)
            ++From;
        if (From == Entries.size())
            std::abort();
        ++From;
    }
    return 0;
}
