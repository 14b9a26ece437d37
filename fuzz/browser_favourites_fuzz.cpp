// The favourites file is outside data: any bytes in it are loaded by an initialised browser.
// Nothing may throw, there are exactly four slots with a label on every filled one, the
// slots save again (text that is not UTF-8 replaced) and what was saved loads again.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "files/glfilesystembrowser.h"
#include "services/app_paths.h"
#include "widgets/glbutton.h"
#include "work_folder.h"

namespace {

void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}

std::string FavouritesFile()
{
    static const std::string Path = [] {
        const std::filesystem::path& Work = FuzzWorkFolder("browser-favourites");
        ::setenv("HOME", Work.c_str(), 1);
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots((Work / "root").string(), (Work / "assets").string(), (Work / "runtime").string());
        AppPaths::ConfigureFromCLI(0, nullptr);
        std::filesystem::create_directories(Work / "runtime" / "state");
        return (std::filesystem::path(AppPaths::RuntimeDir()) / "state" / "filesystem-browser-favourites.json")
            .string();
    }();
    return Path;
}

void CheckSlots(const GLFileSystemBrowser& Browser)
{
    Check(Browser.GetFavourites().size() == 4);
    Check(Browser.FavouriteButtons.size() == 4);
    for (const auto& Favourite : Browser.GetFavourites())
        Check(Favourite.Path.empty() || !Favourite.Label.empty());
    for (const GLButton* Button : Browser.FavouriteButtons)
        Check(!Button->sText.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Bytes, std::size_t Size)
{
    const std::string Path = FavouritesFile();
    {
        std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
        Out.write(reinterpret_cast<const char*>(Bytes), static_cast<std::streamsize>(Size));
    }
    try {
        GLFileSystemBrowser Browser(5);
        Check(Browser.Init());
        CheckSlots(Browser);
        // "+" saves the loaded slots with the home folder added.
        Browser.pAddFavouriteButton->EventMouseClick(0, 0.0, 0.0);
        CheckSlots(Browser);
        Browser.Destroy();

        GLFileSystemBrowser Reader(6);
        Check(Reader.Init());
        CheckSlots(Reader);
        Reader.Destroy();
    } catch (...) {
        std::abort();
    }
    return 0;
}
