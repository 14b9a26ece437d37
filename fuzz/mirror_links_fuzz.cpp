// A mirror's listing is outside HTML: whatever its bytes, the link scan gives unique plain
// file names with a known archive extension, and the index built from them is sorted by
// lower-cased name with URLs that hold no raw blank.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "spring/contentsyncmanager.h"
#include "spring/contentsyncmanager_maps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string Html(reinterpret_cast<const char*>(Data), Size);
    const std::vector<std::string> Links = springlobby::ExtractMirrorArchiveLinks(Html);
    std::set<std::string> Unique;
    for (const std::string& Link : Links) {
        if (!Unique.insert(Link).second || !springlobby::IsPlainMapFileName(Link) ||
            !springlobby::HasKnownArchiveExtension(Link))
            std::abort();
    }
    const auto Entries = springlobby::BuildMirrorEntries("http://mirror.example/maps/", Links);
    if (Entries.size() != Links.size())
        std::abort();
    for (std::size_t I = 0; I < Entries.size(); ++I) {
        if (Entries[I].Url.find_first_of(" \t\r\n") != std::string::npos ||
            Entries[I].Url.rfind("http://mirror.example/maps/", 0) != 0)
            std::abort();
        if (I > 0 && springlobby::Lower(Entries[I].FileName) < springlobby::Lower(Entries[I - 1].FileName))
            std::abort();
    }
    return 0;
}
