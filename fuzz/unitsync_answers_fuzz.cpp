// The engine's content library answers the lobby's questions with counts, names, sizes, file
// bytes, listings and checksums; here a stand-in library (unitsync_answers_stub.c) gives
// whatever the input says. Loading it, reading a game's sides and a side's picture, and
// matching and filling map checksums must neither crash nor hang, and what comes back keeps
// its own rules: no empty side name, a picture's pixels fill its size, a checksum is decimal.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "spring/springlobby_models.h"
#include "spring/springlobby_settings.h"
#include "spring/springlobby_unitsync.h"
#include "fuzz_check.h"

namespace {

namespace fs = std::filesystem;

struct Engine
{
    fs::path base;
    springlobby::Settings settings;
    void (*setAnswers)(const unsigned char*, std::size_t) = nullptr;
};

Engine& TheEngine()
{
    static Engine Made = [] {
        Engine E;
        // Not the tmpfs work folder: the library is mapped from here, and /dev/shm may forbid it.
        E.base = fs::temp_directory_path() / ("unitsync-answers-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(E.base / "engine");
        fs::create_directories(E.base / "home");
        ::setenv("HOME", (E.base / "home").c_str(), 1);
        const fs::path Library = E.base / "engine" / "libunitsync.so";
        fs::copy_file(TARVIK_FUZZ_UNITSYNC_STUB, Library, fs::copy_options::overwrite_existing);
        // Opened here first, so that the reader's own open finds the same copy and its answers.
        void* Handle = dlopen(Library.c_str(), RTLD_NOW);
        if (!Handle)
            std::abort();
        E.setAnswers = reinterpret_cast<void (*)(const unsigned char*, std::size_t)>(dlsym(Handle, "StubSetAnswers"));
        if (!E.setAnswers)
            std::abort();
        E.settings.EngineExecutable = (E.base / "engine" / "spring").string();
        E.settings.ContentPaths.clear();
        return E;
    }();
    return Made;
}

struct Cleanup
{
    ~Cleanup()
    {
        std::error_code Ignored;
        fs::remove_all(fs::temp_directory_path() / ("unitsync-answers-fuzz-" + std::to_string(::getpid())), Ignored);
    }
} gCleanup;

bool Decimal(const std::string& Text)
{
    if (Text.empty())
        return false;
    for (const char C : Text)
        if (C < '0' || C > '9')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    Engine& E = TheEngine();
    E.setAnswers(Data, Size);
    UnitsyncSidePictureReader* Reader = UnitsyncReader();
    springlobby::LocalContentDatabase Content;
    if (!Reader->Load(E.settings, Content)) {
        E.setAnswers(nullptr, 0);
        return 0;
    }
    springlobby::LocalGame Game;
    Game.name = "Fuzz Game";
    Game.archiveName = "fuzzgame.sdz";
    Game.path = E.base / "fuzzgame.sdz";
    for (const std::string& Side : Reader->GetSides(Game))
        FUZZ_CHECK(!Side.empty());
    std::vector<std::uint8_t> Pixels;
    int Width = 0, Height = 0;
    if (Reader->LoadSidePicture(Game, "Arm", Pixels, Width, Height))
        FUZZ_CHECK(Width > 0 && Height > 0 && Pixels.size() == std::size_t(Width) * std::size_t(Height) * 4);

    std::vector<springlobby::LocalMap> Maps(2);
    Maps[0].name = "Fuzz Map";
    Maps[0].archiveName = "fuzzmap.sd7";
    Maps[0].path = E.base / "fuzzmap.sd7";
    Maps[1].archiveName = "other.sdz";
    Maps[1].checksum = "77";
    Maps[1].path = E.base / "other.sdz";
    (void)Reader->MapChecksumMatches(Maps[0], "Fuzz Map", 1234u);
    Reader->FillMapChecksums(Maps);
    for (const springlobby::LocalMap& Map : Maps)
        FUZZ_CHECK(Map.checksum.empty() || Decimal(Map.checksum));
    // The stand-in keeps no pointer into this input beyond the call.
    E.setAnswers(nullptr, 0);
    return 0;
}
