// Outside bytes as the radio station file through Load, then Save and Load again. Nothing may
// throw or crash. A list that loaded comes back unchanged (an empty one as the defaults); a
// list that failed to load leaves its file byte for byte until it changes, and then that file
// is kept as ".bad".
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "deck/diduro_radio.h"
#include "work_folder.h"

namespace {

namespace fs = std::filesystem;

void Require(bool Condition)
{
    if (!Condition)
        std::abort();
}

std::string Read(const fs::path& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
    const fs::path Path = FuzzWorkFolder("radio-stations-fuzz") / "stations.json";
    std::error_code Ignored;
    fs::remove(Path.string() + ".bad", Ignored);
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;

    DIDuroRadioStationStore Store;
    std::string Error;
    const bool bLoaded = Store.Load(Path, &Error);
    Require(bLoaded || !Error.empty());
    for (const DIDuroRadioStation& Station : Store.Stations)
        Require(!Station.Url.empty() && !Station.Name.empty());

    if (!bLoaded) {
        Require(Store.Save(Path, nullptr));
        Require(Read(Path) == Bytes);
        Store.Stations.push_back({"Added", "http://added", "", "", false, ""});
        Require(Store.Save(Path, nullptr));
        Require(Read(Path.string() + ".bad") == Bytes);
    } else {
        Require(Store.Save(Path, nullptr));
    }
    DIDuroRadioStationStore Back;
    Require(Back.Load(Path, nullptr));
    if (!Store.Stations.empty())
        Require(Back.Stations == Store.Stations);
    return 0;
}
