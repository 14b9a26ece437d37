// The desktop's TARVIK_* variables come from whoever starts it, and its command line is
// judged before anything opens. The input's first byte picks the reader: even, the rest is
// NUL-separated values given to the variables in order, and a configuration from them alone
// (beside the fixed folders below) keeps every rule a configuration keeps; odd, the rest is
// NUL-separated words that the command-line check judges: the same words always get the same
// answer, and words it accepts configure a sound start.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "services/app_paths.h"
#include "fuzz_check.h"
#include "work_folder.h"

namespace {

// Every variable the options read, in the order they are looked up.
constexpr const char* kVariables[] = {
    "TARVIK_PROJECT_ROOT", "TARVIK_ASSETS_DIR",    "TARVIK_RUNTIME_DIR",      "TARVIK_LOGS_DIR",
    "TARVIK_VIDEO_FILE",   "TARVIK_OBJ_FILE",      "TARVIK_OBJ_FILTER_FILE",  "TARVIK_MENU_JSON_FILE",
    "TARVIK_DEMO_IMAGE_FILE", "TARVIK_RUNTIME_IMAGE_FILE", "TARVIK_FONT_FILE", "TARVIK_WINDOW_STATE_FILE",
    "TARVIK_INFO_LOG_FILE", "TARVIK_WINDOW_SESSION", "TARVIK_WINDOWS",         "TARVIK_GFX_PRESET",
    "TARVIK_WINDOW_SIZE"};

std::vector<std::string> Words(const std::uint8_t* Data, std::size_t Size)
{
    std::vector<std::string> Out(1);
    for (std::size_t Index = 0; Index < Size; ++Index) {
        if (Data[Index] == 0)
            Out.emplace_back();
        else
            Out.back().push_back(char(Data[Index]));
    }
    return Out;
}

std::vector<char*> Argv(std::vector<std::string>& Args)
{
    std::vector<char*> Out;
    for (std::string& Arg : Args)
        Out.push_back(Arg.data());
    Out.push_back(nullptr);
    return Out;
}

// The rules of every configuration whose folders the fixed options below set.
void CheckConfiguration(const std::string& Dir)
{
    int Width = 0, Height = 0;
    FUZZ_CHECK(AppPaths::StartupWindowSize(Width, Height) && Width >= 320 && Height >= 240);
    const std::vector<std::string> Tokens = AppPaths::WindowSessionTokens();
    FUZZ_CHECK(!Tokens.empty() && !Tokens.front().empty() && Tokens.front() == AppPaths::WindowSessionName());
    FUZZ_CHECK(AppPaths::WindowSessionStateFile().rfind(Dir + "/ws/window-state-session-", 0) == 0);
    FUZZ_CHECK(AppPaths::RuntimeDir() == Dir + "/rt");
    (void)AppPaths::GfxPresetName();
    (void)AppPaths::WindowSessionWindowsSpec();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static const std::string Dir = FuzzWorkFolder("tarvik-fuzz-env").string();
    static const bool Ready = [] {
        AppPaths::SetCreateRuntimeSkeleton(false);
        return true;
    }();
    (void)Ready;
    if (Size == 0)
        return 0;
    const std::vector<std::string> Given = Words(Data + 1, Size - 1);
    // The folders every run keeps inside the scratch space, given last so that they win.
    std::vector<std::string> Fixed = {"tarvik_desktop", "--project-root=" + Dir, "--runtime-dir=" + Dir + "/rt",
                                      "--window-state=" + Dir + "/ws/w.json", "--info-log=" + Dir + "/log/i.txt"};

    if (Data[0] % 2 == 0) {
        std::size_t Next = 0;
        for (const char* Name : kVariables) {
            if (Next < Given.size())
                ::setenv(Name, Given[Next++].c_str(), 1);
            else
                ::unsetenv(Name);
        }
        std::vector<char*> Args = Argv(Fixed);
        AppPaths::ConfigureFromCLI(int(Fixed.size()), Args.data());
        CheckConfiguration(Dir);
        for (const char* Name : kVariables)
            ::unsetenv(Name);
        return 0;
    }

    std::vector<std::string> Words = {"tarvik_desktop"};
    Words.insert(Words.end(), Given.begin(), Given.end());
    std::vector<char*> Args = Argv(Words);
    const std::string Problem = AppPaths::CommandLineProblem(int(Words.size()), Args.data());
    std::vector<char*> Again = Argv(Words);
    FUZZ_CHECK(AppPaths::CommandLineProblem(int(Words.size()), Again.data()) == Problem);
    FUZZ_CHECK(Problem.find('\n') == std::string::npos);
    if (!Problem.empty())
        return 0;
    Words.insert(Words.end(), Fixed.begin() + 1, Fixed.end());
    std::vector<char*> Full = Argv(Words);
    AppPaths::ConfigureFromCLI(int(Words.size()), Full.data());
    CheckConfiguration(Dir);
    return 0;
}
