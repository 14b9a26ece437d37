// "quadrix.txt" is a file anyone can write: any bytes loaded as it, then walked and edited
// with the grid's moves (each input byte picks one), keep the line map equal to the text
// split at its line ends and the cursor on a real position inside the grid.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <stdlib.h>

#include "services/app_paths.h"
#include "viewport/quadrix.h"

namespace {

struct Folder
{
    Folder()
    {
        char Template[] = "/tmp/quadrix-text-fuzz-XXXXXX";
        if (const char* Made = ::mkdtemp(Template))
            Path = Made;
        ::setenv("XDG_DATA_HOME", (Path + "/share").c_str(), 1);
        AppPaths::SetDefaultRoots(Path, "", Path + "/runtime");
        AppPaths::ConfigureFromCLI(0, nullptr);
        std::filesystem::create_directories(AppPaths::LocalShareDir());
    }
    ~Folder()
    {
        std::error_code Code;
        if (!Path.empty())
            std::filesystem::remove_all(Path, Code);
    }
    std::string Path;
};

void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

void CheckInvariants(Quadrix& Grid)
{
    std::string Joined;
    int Expected = 0;
    for (const auto& [Number, Line] : Grid.StrMap) {
        Check(Number == Expected++);
        Check(!Line.empty() && Line.back() == ' ');
        if (Number > 0)
            Joined += '\n';
        Joined.append(Line, 0, Line.size() - 1);
    }
    Check(Grid.StrData.empty() ? Grid.StrMap.empty() : Joined == Grid.StrData);
    Check(Grid.StrPos <= Grid.StrData.size());
    if (!Grid.StrMap.empty()) {
        Check(Grid.Cursor.X >= 0 && Grid.Cursor.X < Grid.Grid_X);
        Check(Grid.Cursor.Y >= 0 && Grid.Cursor.Y < Grid.Grid_Y);
    }
    (void)Grid.GetChar();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static Folder Share;
    if (Share.Path.empty())
        return 0;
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
