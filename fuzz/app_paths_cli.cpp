// Arguments from outside: NUL-separated words handed to AppPaths::ConfigureFromCLI. The
// scan and the window-size parser must accept anything; the getters must then agree with
// the rules every configuration keeps.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "services/app_paths.h"

namespace {

std::string Scratch()
{
    const char* Base = std::getenv("TMPDIR");
    return std::string(Base && *Base ? Base : "/tmp") + "/tarvik-fuzz-paths-" + std::to_string(::getpid());
}

struct ScratchCleanup
{
    ~ScratchCleanup() { std::filesystem::remove_all(Scratch()); }
} Cleanup;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static const std::string Dir = Scratch();
    static const bool Ready = [] {
        AppPaths::SetCreateRuntimeSkeleton(false);
        return true;
    }();
    (void)Ready;

    std::vector<std::string> Args = {"tarvik_desktop"};
    std::string Word;
    for (std::size_t Index = 0; Index < Size; ++Index) {
        if (Data[Index] == 0) {
            Args.push_back(Word);
            Word.clear();
        } else {
            Word.push_back(static_cast<char>(Data[Index]));
        }
    }
    Args.push_back(Word);
    // The fuzzed words may name any folder; these later options keep every folder that a
    // configuration creates inside the scratch space. The first one is there to be eaten
    // by a fuzzed option that wants a value.
    for (const std::string& Fixed : {std::string("--fuzz-sentinel"), "--project-root=" + Dir,
                                     "--runtime-dir=" + Dir + "/rt", "--window-state=" + Dir + "/ws/w.json",
                                     "--info-log=" + Dir + "/log/i.txt"})
        Args.push_back(Fixed);

    std::vector<char*> Argv;
    for (std::string& Arg : Args)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    AppPaths::ConfigureFromCLI(static_cast<int>(Args.size()), Argv.data());

    int Width = 0, Height = 0;
    if (!AppPaths::StartupWindowSize(Width, Height) || Width < 320 || Height < 240)
        std::abort();
    const std::vector<std::string> Tokens = AppPaths::WindowSessionTokens();
    if (Tokens.empty() || Tokens.front() != AppPaths::WindowSessionName() || Tokens.front().empty())
        std::abort();
    const std::string SessionFile = AppPaths::WindowSessionStateFile();
    if (SessionFile.rfind(Dir + "/ws/window-state-session-", 0) != 0)
        std::abort();
    if (AppPaths::RuntimeDir() != Dir + "/rt")
        std::abort();
    return 0;
}
