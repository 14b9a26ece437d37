// tarvik_desktop refuses a command line it cannot take: the usage line and the reason on
// standard error, status 2, before it opens a window or creates a folder. It runs here
// without a display, where a start that went on would end with status 1 instead.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

using tarvik_test::ReadFile;
using tarvik_test::ScopedEnv;

std::string Quoted(const std::string& Text)
{
    std::string Out = "'";
    for (const char C : Text)
        Out += C == '\'' ? std::string("'\\''") : std::string(1, C);
    return Out + "'";
}

} // namespace

TEST(options, AnUnknownOptionOrAMalformedValueEndsWithStatusTwoAndTheReason)
{
    tarvik_test::TempDir Dir{"tarvik-desktop-options"};
    ScopedEnv NoDisplay{"DISPLAY", std::nullopt};
    ScopedEnv Home{"HOME", Dir / "home"};
    ScopedEnv Runtime{"TARVIK_RUNTIME_DIR", Dir / "runtime"};
    struct Case
    {
        std::vector<std::string> Args;
        const char* Reason;
    };
    const Case Cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--windows", "Quadrix", "stray"}, "unexpected argument 'stray'"},
        {{"--window-size", "10x10"}, "--window-size 10x10 is smaller than the smallest usable size, 320x240"},
        {{"--window-size=319x240"}, "smaller than the smallest usable size, 320x240"},
        {{"--window-size", "wide"}, "--window-size 'wide' is not WIDTHxHEIGHT (at least 320x240)"},
        {{"--gfxpreset", "720p"}, "--gfxpreset '720p' is none of 1080p, 1440p, 2160p, 4k"},
        {{"--window-size", "800x600", "--windows"}, "--windows needs a value"},
    };
    for (const Case& C : Cases) {
        std::string Command = Quoted(tarvik_test::BuildPath("desktop"));
        for (const std::string& Arg : C.Args)
            Command += " " + Quoted(Arg);
        SCOPED_TRACE(Command);
        const std::string Out = Dir / "out.txt", Err = Dir / "err.txt";
        EXPECT_EQ(tarvik_test::RunShell(Command + " >" + Quoted(Out) + " 2>" + Quoted(Err)), 2);
        const std::string Said = ReadFile(Err);
        EXPECT_EQ(Said.rfind("Usage: tarvik_desktop [options]\n", 0), 0u) << Said;
        EXPECT_NE(Said.find(C.Reason), std::string::npos) << Said;
        EXPECT_EQ(ReadFile(Out), "");
        EXPECT_FALSE(std::filesystem::exists(Dir / "runtime")) << "the runtime tree was made";
    }
    // The usage itself is no mistake.
    EXPECT_EQ(tarvik_test::RunShell(Quoted(tarvik_test::BuildPath("desktop")) + " --bogus --help >/dev/null"), 0);
}
