// "quadrix.txt" is a file anyone can write: any bytes loaded as it, then walked and edited
// with the grid's moves (each input byte picks one), keep the line map equal to the text
// split at its line ends and the cursor on a real position inside the grid.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>


#include "services/app_paths.h"
#include "viewport/quadrix.h"
#include "fuzz_check.h"
#include "work_folder.h"

namespace {

// The program's folders inside a private work folder, configured once.
const std::string& Configured()
{
    static const std::string Path = [] {
        const std::string Work = FuzzWorkFolder("quadrix-text-fuzz").string();
        ::setenv("XDG_DATA_HOME", (Work + "/share").c_str(), 1);
        AppPaths::SetDefaultRoots(Work, "", Work + "/runtime");
        AppPaths::ConfigureFromCLI(0, nullptr);
        std::filesystem::create_directories(AppPaths::LocalShareDir());
        return Work;
    }();
    return Path;
}

void CheckInvariants(Quadrix& Grid)
{
    std::string Joined;
    int Expected = 0;
    for (const auto& [Number, Line] : Grid.StrMap) {
        FUZZ_CHECK(Number == Expected++);
        FUZZ_CHECK(!Line.empty() && Line.back() == ' ');
        if (Number > 0)
            Joined += '\n';
        Joined.append(Line, 0, Line.size() - 1);
    }
    FUZZ_CHECK(Grid.StrData.empty() ? Grid.StrMap.empty() : Joined == Grid.StrData);
    FUZZ_CHECK(Grid.StrPos <= Grid.StrData.size());
    if (!Grid.StrMap.empty()) {
        FUZZ_CHECK(Grid.Cursor.X >= 0 && Grid.Cursor.X < Grid.Grid_X);
        FUZZ_CHECK(Grid.Cursor.Y >= 0 && Grid.Cursor.Y < Grid.Grid_Y);
    }
    (void)Grid.GetChar();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    (void)Configured();
    const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
    {
        std::ofstream Out(AppPaths::LocalShareDir() + "/quadrix.txt", std::ios::binary | std::ios::trunc);
        Out.write(Bytes.data(), std::streamsize(Bytes.size()));
    }
    Quadrix Grid;
    Grid.Init();
    if (!Grid.Load())
        return 0;
    CheckInvariants(Grid);
    // At most a few hundred edits, so that an input's cost stays linear in its size.
    const std::size_t Steps = Size < 256 ? Size : 256;
    for (std::size_t Index = 0; Index < Steps; ++Index) {
        const unsigned char Op = Data[Index];
        switch (Op % 13) {
        case 0: Grid.CursorLeft(); break;
        case 1: Grid.CursorRight(); break;
        case 2: Grid.CursorUp(); break;
        case 3: Grid.CursorDown(); break;
        case 4: Grid.Home(); break;
        case 5: Grid.End(); break;
        case 6: Grid.PageUp(); break;
        case 7: Grid.PageDown(); break;
        case 8: Grid.Return(); break;
        case 9: Grid.Backspace(); break;
        case 10: Grid.Delete(); break;
        case 11: {
            const char Byte[2] = {char(Op), 0};
            Grid.AddCharacter(Byte);
            break;
        }
        default: Grid.SetCursorPos(double(Op % 40), double(Op / 40)); break;
        }
        CheckInvariants(Grid);
    }
    return 0;
}
