// Outside bytes as a playlist file through LoadM3U8, and the loaded playlist saved again
// through SaveM3U8 (its name taken from the bytes, so control bytes reach the writer). Nothing
// may throw or crash; the saved file loads back to the same track paths, less those holding a
// line break, which the save refuses and names.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "deck/diduro_playlist_storage.h"
#include "work_folder.h"

namespace {

namespace fs = std::filesystem;

void Require(bool Condition)
{
    if (!Condition)
        std::abort();
}

std::vector<std::string> Paths(const DIDuroPlaylist& Playlist)
{
    std::vector<std::string> Result;
    for (const DIDuroTrackEntry& Track : Playlist.Tracks)
        Result.push_back(Track.FullPath);
    return Result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
    const fs::path Input = FuzzWorkFolder("m3u8-fuzz") / "in.m3u8";
    const fs::path Output = FuzzWorkFolder("m3u8-fuzz") / "out.m3u8";
    std::ofstream(Input, std::ios::binary | std::ios::trunc) << Bytes;

    // Every other track is refused; the kept ones carry labels cut from the line.
    int Seen = 0;
    const DIDuroPlaylistTrackLoader Loader = [&](const fs::path& Path, DIDuroTrackEntry& Entry) {
        Entry.FullPath = Path.string();
        const std::string Name = Path.filename().string();
        Entry.Artist = Name.substr(0, Name.size() / 2);
        Entry.Title = Name.substr(Name.size() / 2);
        return ++Seen % 2 == 1;
    };
    DIDuroPlaylist Playlist;
    Playlist.Name = Bytes.substr(0, 32);
    std::string Error;
    if (!DIDuroPlaylistStorage::LoadM3U8(Playlist, Input, Loader, &Error)) {
        Require(!Error.empty());
        return 0;
    }
    Require(Playlist.SelectedIndex == (Playlist.Tracks.empty() ? -1 : 0));

    std::vector<std::string> Storable;
    bool bBroken = false;
    for (const std::string& Path : Paths(Playlist)) {
        if (Path.find_first_of("\r\n") != std::string::npos)
            bBroken = true;
        else
            Storable.push_back(Path);
    }
    Error.clear();
    Require(DIDuroPlaylistStorage::SaveM3U8(Playlist, Output, &Error) == !bBroken);
    Require(bBroken == (Error.rfind("Track path contains a line break: ", 0) == 0));

    DIDuroPlaylist Back;
    Require(DIDuroPlaylistStorage::LoadM3U8(
        Back, Output,
        [](const fs::path& Path, DIDuroTrackEntry& Entry) {
            Entry.FullPath = Path.string();
            return true;
        },
        nullptr));
    Require(Paths(Back) == Storable);
    (void)DIDuroPlaylistStorage::SanitizeFilename(Playlist.Name);
    return 0;
}
