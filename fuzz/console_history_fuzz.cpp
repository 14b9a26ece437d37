// The console's command history is a plain text file the user may edit: any bytes loaded
// as that file keep at most the configured number of entries, each one line of the file
// (never empty, never holding a line end), the newest last, in the file's order.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>


#include "services/app_paths.h"
#include "tools/debug_console_window.h"
#include "work_folder.h"

namespace {

// The program's folders inside a private work folder, configured once.
const std::string& Configured()
{
    static const std::string Path = [] {
        const std::string Work = FuzzWorkFolder("console-history-fuzz").string();
        AppPaths::SetDefaultRoots(Work, "", Work + "/runtime");
        AppPaths::ConfigureFromCLI(0, nullptr);
        std::filesystem::create_directories(Work + "/runtime/state");
        return Work;
    }();
    return Path;
}

// The file's non-empty lines as a reader of lines sees them.
std::vector<std::string> Lines(const std::string& Bytes)
{
    std::vector<std::string> Out;
    std::size_t From = 0;
    while (From < Bytes.size()) {
        std::size_t End = Bytes.find('\n', From);
        if (End == std::string::npos)
            End = Bytes.size();
        if (End > From)
            Out.push_back(Bytes.substr(From, End - From));
        From = End + 1;
    }
    return Out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string& Work = Configured();
    if (Size == 0)
        return 0;
    // The first byte sets the history's length; the rest is the file.
    const std::size_t Max = std::size_t(Data[0]) + 1;
    const std::string Bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
    // Two files in turn, so that every input counts as a newly chosen history file.
    static int Turn = 0;
    const std::string File = Work + "/history-" + std::to_string(Turn++ & 1) + ".txt";
    {
        std::ofstream Out(File, std::ios::binary | std::ios::trunc);
        Out.write(Bytes.data(), std::streamsize(Bytes.size()));
    }
    static DebugConsoleWindow* Window = [] {
        auto* W = new DebugConsoleWindow(1);
        W->ApplyDeveloperSettings(15, 16, false, true, "");
        W->Init();
        return W;
    }();
    Window->ApplyDeveloperSettings(15, Max, true, true, File);
    const std::vector<std::string> History = Window->CommandHistorySnapshot();
    const std::vector<std::string> Expected = Lines(Bytes);
    if (History.size() > Max)
        std::abort();
    const std::size_t Kept = Expected.size() < Max ? Expected.size() : Max;
    if (History.size() != Kept)
        std::abort();
    for (std::size_t Index = 0; Index < Kept; ++Index) {
        const std::string& Entry = History[Index];
        if (Entry.empty() || Entry.find('\n') != std::string::npos || Entry != Expected[Expected.size() - Kept + Index])
            std::abort();
    }
    return 0;
}
