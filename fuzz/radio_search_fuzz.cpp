// Outside bytes as one Radio Browser answer through the station mapping and the
// de-duplication, twice over one seen set: nothing may throw or crash, every station taken
// has an http(s) stream and a name, no stream is taken twice, and the second pass takes none.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "deck_ui/gldeckpanel_radio_search.h"
#include "deck_ui/gldeckpanel_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    std::set<std::string> Seen;
    std::vector<DIDuroRadioStation> Found;
    std::string Error;
    gldeckpanel_detail::ParseRadioBrowserAnswer(Text, Seen, Found, &Error);
    std::set<std::string> Urls;
    for (const DIDuroRadioStation& Station : Found) {
        if (!gldeckpanel_detail::LooksLikeHttpUrl(Station.Url) || Station.Name.empty() || Station.bFavourite ||
            !Urls.insert(Station.Url).second || !Seen.count(Station.Url))
            std::abort();
    }
    const std::size_t Before = Found.size();
    gldeckpanel_detail::ParseRadioBrowserAnswer(Text, Seen, Found, nullptr);
    if (Found.size() != Before)
        std::abort();
    return 0;
}
