// The file browser's saved state is outside data (window-state files): any bytes parsed as
// JSON are applied to an initialised browser. Nothing may throw, the numbers land in their
// ranges, the filter is never empty, there are exactly four favourite slots, and what the
// browser writes back serialises.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "files/glfilesystembrowser.h"
#include "services/json_file_utils.h"

namespace {

using json = nlohmann::json;

void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Bytes, std::size_t Size)
{
    const json State = json::parse(Bytes, Bytes + Size, nullptr, false);
    if (State.is_discarded())
        return 0;
    GLFileSystemBrowser Browser(5);
    Check(Browser.Init());
    try {
        Browser.ApplyState(State, [](GLChildWindow*, const json&) { std::abort(); });
    } catch (...) {
        std::abort();
    }
    Check(Browser.GetSortColumn() >= 0 && Browser.GetSortColumn() <= 4);
    Check(Browser.GetMode() >= 0 && Browser.GetMode() <= 3);
    Check(!Browser.GetFilterPattern().empty());
    if (State.is_object() && State.contains("favourites") && State["favourites"].is_array())
        Check(Browser.GetFavourites().size() == 4);
    for (const auto& Favourite : Browser.GetFavourites())
        Check(Favourite.Path.empty() || !Favourite.Label.empty());
    json Out = json::object();
    try {
        Browser.SerializeState(Out, [](const GLChildWindow*) { return json(); });
        (void)tarvik_io::JsonFileText(Out);
    } catch (...) {
        std::abort();
    }
    Browser.Destroy();
    return 0;
}
