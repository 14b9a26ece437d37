// The command palette's filter over 10,000 generated commands, the query typed one keystroke
// at a time into its search field (each keystroke refilters the whole list), against
// LC_ALL=C grep -iF -c (the same ASCII case folding) over the same 10,000
// "label keywords category" lines, per keystroke, side by side in one run. The two match
// counts are compared for every prefix first. Its own main:
//   build/bench/palette_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_args.h"
#include "widgets/glcommandpalette.h"
#include "widgets/glsearchbox.h"
#include "widgets/gltextinput.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCommands = 10000;
constexpr int kRuns = 7;
const std::string kQuery = "Export SELECTION";

std::vector<GLCommandPalette::Command> Generate()
{
    const char* const Verbs[] = {"Open", "Save", "Export", "Import", "Toggle", "Show", "Hide", "Close",
                                 "Rename", "Delete", "Copy", "Move", "Sort", "Find", "Replace", "Run"};
    const char* const Objects[] = {"File", "Selection", "Window", "Panel", "Layer", "Track", "Clip", "Marker",
                                   "Bookmark", "Terminal", "Sidebar", "Tab", "Project", "Preset", "Theme"};
    const char* const Keywords[] = {"", "disk write", "history recent", "visibility", "clipboard", "order",
                                    "search", "caf\xc3\xa9 r\xc3\xa9sum\xc3\xa9"};
    const char* const Categories[] = {"File", "Edit", "View", "Tools", "Window", "Help", ""};
    std::vector<GLCommandPalette::Command> Out;
    Out.reserve(kCommands);
    for (int i = 0; i < kCommands; ++i) {
        GLCommandPalette::Command C;
        C.ID = i;
        C.Label = std::string(Verbs[i % 16]) + " " + Objects[(i / 16) % 15] + " " + std::to_string(i);
        C.Keywords = Keywords[(i / 7) % 8];
        C.Category = Categories[(i / 3) % 7];
        C.bEnabled = true;
        Out.push_back(std::move(C));
    }
    return Out;
}

// grep's count of the lines holding Query, read from its standard output; -1 on failure.
long GrepCount(const std::string& Query, const std::string& Path)
{
    int Ends[2];
    if (::pipe2(Ends, O_CLOEXEC) != 0)
        return -1;
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::dup2(Ends[1], STDOUT_FILENO);
        ::setenv("LC_ALL", "C", 1);
        ::execlp("grep", "grep", "-iF", "-c", "--", Query.c_str(), Path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(Ends[1]);
    std::string Output;
    char Buffer[256];
    ssize_t Got = 0;
    while ((Got = ::read(Ends[0], Buffer, sizeof(Buffer))) > 0)
        Output.append(Buffer, static_cast<size_t>(Got));
    ::close(Ends[0]);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    // grep exits 1 when nothing matched and still prints 0.
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) > 1)
        return -1;
    return std::strtol(Output.c_str(), nullptr, 10);
}

// Median over runs of the time for the whole query, typed key by key.
double MedianUs(const std::function<void()>& Work)
{
    Work(); // warm-up, not timed
    std::vector<double> Times;
    for (int Run = 0; Run < kRuns; ++Run) {
        const auto Start = Clock::now();
        Work();
        Times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - Start).count());
    }
    std::sort(Times.begin(), Times.end());
    return Times[Times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    bench::Args(argc, argv, {});
    const std::vector<GLCommandPalette::Command> Commands = Generate();
    const char* Base = std::getenv("TMPDIR");
    const std::string Path =
        std::string(Base && *Base ? Base : "/tmp") + "/tarvik-palette-bench-" + std::to_string(::getpid()) + ".txt";
    {
        std::ofstream Lines(Path, std::ios::binary);
        for (const auto& C : Commands)
            Lines << C.Label << ' ' << C.Keywords << ' ' << C.Category << '\n';
    }

    GLCommandPalette Palette(1);
    Palette.Init();
    Palette.SetCommands(Commands);
    Palette.Open();
    GLTextInput* Input = Palette.pSearchBox->GetInput();

    // Both must agree on every prefix before anything is timed.
    for (size_t Length = 1; Length <= kQuery.size(); ++Length) {
        const std::string Prefix = kQuery.substr(0, Length);
        Palette.pSearchBox->SetText(Prefix, true);
        const long Ours = static_cast<long>(Palette.FilteredIndices.size());
        const long Grep = GrepCount(Prefix, Path);
        if (Ours != Grep) {
            std::fprintf(stderr, "counts differ for '%s': ours %ld, grep %ld\n", Prefix.c_str(), Ours, Grep);
            std::remove(Path.c_str());
            return 1;
        }
    }
    const long Final = static_cast<long>(Palette.FilteredIndices.size());

    const double Keys = static_cast<double>(kQuery.size());
    const double Ours = MedianUs([&] {
        Palette.pSearchBox->SetText(std::string(), false); // silent: no filter run
        for (char C : kQuery)
            Input->HandleTextInputChar(C);
    }) / Keys;
    const double Grep = MedianUs([&] {
        for (size_t Length = 1; Length <= kQuery.size(); ++Length)
            (void)GrepCount(kQuery.substr(0, Length), Path);
    }) / Keys;
    std::printf("%-12s %8s %10s %14s %14s\n", "case", "commands", "keystrokes", "ours_us/key", "grep_us/key");
    std::printf("%-12s %8d %10zu %14.1f %14.1f\n", "filter_10k", kCommands, kQuery.size(), Ours, Grep);
    std::printf("matches after the last key: %ld\n", Final);
    std::printf("ratio palette filter_10k ours/grep=%.3f\n", Ours / Grep);
    std::remove(Path.c_str());
    Palette.Destroy();
    return 0;
}
