// Outside bytes as the deck's state file "diduro-state.json", in a runtime directory of its
// own beside three playlists the deck wrote: the deck loads it, then saves. Nothing may throw
// or crash, the deck never stays in its applying state, and every playlist file that was
// readable still holds at least the tracks it held before.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "deck_ui/gldeckpanel.h"
#include "services/app_paths.h"

namespace {

namespace fs = std::filesystem;

void Require(bool Condition)
{
    if (!Condition)
        std::abort();
}

const char* const kDeckFuzzLists[] = {"House", "Dub", "Reggae"};

// A runtime directory of this process, set up once.
const fs::path& DeckFuzzRoot()
{
    static const fs::path Root = [] {
        const fs::path Dir = fs::temp_directory_path() / ("tarvik-deck-state-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(Dir);
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Dir / "root", Dir / "assets", Dir / "runtime");
        AppPaths::ConfigureFromCLI(0, nullptr);
        ::setenv("XDG_DATA_HOME", (Dir / "share").c_str(), 1);
        return Dir;
    }();
    // Removed when the run ends.
    static const struct Cleanup
    {
        ~Cleanup()
        {
            std::error_code Ignored;
            fs::remove_all(Root, Ignored);
        }
    } RemoveAtExit;
    return Root;
}

// The three lists as the deck writes them, two tracks each.
void DeckFuzzWriteLists(const DIDuroPanel& Deck)
{
    fs::create_directories(Deck.RuntimePlaylistDirectory());
    for (const char* Name : kDeckFuzzLists) {
        DIDuroPlaylist List{Name, {}, -1};
        for (int i = 0; i < 2; ++i)
            List.Tracks.push_back(Deck.BuildTrackEntry(std::string("/music/") + Name + std::to_string(i) + ".ogg"));
        Deck.SavePlaylistM3U8(List, Deck.PlaylistPathForName(Name));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    DeckFuzzRoot();
    {
        const DIDuroPanel Writer;
        std::error_code Ignored;
        fs::remove_all(Writer.RuntimeDeckDirectory(), Ignored);
        DeckFuzzWriteLists(Writer);
        std::ofstream(Writer.RuntimeStateFile(), std::ios::binary)
            .write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
    }

    DIDuroPanel Deck;
    std::string Error;
    Deck.LoadRuntimeState(&Error);
    Require(!Deck.bSuppressAutoSave);
    Require(Deck.FavouritePaths.size() <= 2 || Deck.FavouritePaths.empty());
    Deck.SaveRuntimeState(&Error);

    // Every list file still holds its two tracks (the deck may have added none, or more).
    for (const char* Name : kDeckFuzzLists) {
        DIDuroPlaylist Back{Name, {}, -1};
        Deck.LoadPlaylistM3U8(Back, Deck.PlaylistPathForName(Name));
        int Found = 0;
        for (const DIDuroTrackEntry& Track : Back.Tracks)
            for (int i = 0; i < 2; ++i)
                Found += Track.FullPath == std::string("/music/") + Name + std::to_string(i) + ".ogg";
        Require(Found >= 2);
    }
    return 0;
}
