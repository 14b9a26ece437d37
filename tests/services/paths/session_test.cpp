// Window session tokens, the session state file, graphics presets and the start-up size.
#include <memory>
#include <optional>

#include "paths_fixture.h"

using paths_test::Configure;
using tarvik_test::ScopedEnv;
namespace fs = std::filesystem;

using session = paths_test::PathsFixture;

namespace {

// Feeds command lines and environment variables to AppPaths in tables of rows and compares the
// session name, tokens, state file, preset and start-up size that come out. The looped tests
// configure anew for each row, so a row starts without the settings of the one before. Arguments
// outrank variables, and a usable size outranks the preset. Input that cannot be used falls back
// quietly here, while CommandLineProblem, tested last, puts the same kind of input into words.
struct SessionCase
{
    const char* Name;
    std::vector<std::string> Args;
    std::vector<std::pair<std::string, std::string>> Env;
    // The first token, byte for byte: "My Session!" stays as typed here, while the file name made
    // from it is folded.
    std::string SessionName;
    std::vector<std::string> Tokens;
    // Letters are lowered and each run of other bytes becomes one hyphen, so "Deck, Files" gives
    // deck-files and "--" gives a single "-". Hyphens at the ends stay.
    std::string SessionFile; // beside the window-state file
    // "4K" is reported as 2160p, in either case. Once a size is accepted, its text takes the
    // preset's place unchanged, blanks and signs included.
    std::string Preset;
    int Width;
    int Height;
};

} // namespace

TEST_F(session, SessionPresetAndSizeFromArgumentsAndEnvironment)
{
    using V = std::vector<std::string>;
    // Without a session or a windows spec the token is "all", which then names the file.
    const std::string All = "window-state-session-all.json";
    // clang-format off
    const std::vector<SessionCase> Cases = {
        {"nothing given", {}, {}, "all", {"all"}, All, "1440p", 2560, 1440},
        {"token list and 4K preset", {"--window-session", "work", "dev", "--gfxpreset", "4K"}, {},
         "work", {"work", "dev"}, "window-state-session-work.json", "2160p", 3840, 2160},
        {"variable is one token", {}, {{"TARVIK_WINDOW_SESSION", "a b"}},
         "a b", {"a b"}, "window-state-session-a-b.json", "1440p", 2560, 1440},
        {"variable keeps commas", {}, {{"TARVIK_WINDOW_SESSION", "x,y"}},
         "x,y", {"x,y"}, "window-state-session-x-y.json", "1440p", 2560, 1440},
        {"windows spec names the file", {"--windows", "Deck, Files", "--window-session", "main"}, {},
         "main", {"main"}, "window-state-session-deck-files.json", "1440p", 2560, 1440},
        {"trailing hyphen kept", {"--window-session", "My Session!"}, {},
         "My Session!", {"My Session!"}, "window-state-session-my-session-.json", "1440p", 2560, 1440},
        {"any bytes", {"--window-session", "\xC3\xA4ra\x01Z\xFF"}, {},
         "\xC3\xA4ra\x01Z\xFF", {"\xC3\xA4ra\x01Z\xFF"}, "window-state-session--ra-z-.json", "1440p", 2560, 1440},
        {"only punctuation", {"--windows", "--"}, {}, "all", {"all"}, "window-state-session--.json", "1440p", 2560, 1440},
        {"tokens accumulate, first names", {"--window-session=a", "--window-session", "b", "c", "--window-session=d"}, {},
         "a", {"a", "b", "c", "d"}, "window-state-session-a.json", "1440p", 2560, 1440},
        {"token list stops at --", {"--window-session", "", "-", "-x", "--", "ignored"}, {},
         "-", {"-", "-x"}, "window-state-session--.json", "1440p", 2560, 1440},
        {"empty list uses the variable", {"--window-session", "--window-session="}, {{"TARVIK_WINDOW_SESSION", "env"}},
         "env", {"env"}, "window-state-session-env.json", "1440p", 2560, 1440},
        {"tokens beat the variable", {"--window-session", "cli"}, {{"TARVIK_WINDOW_SESSION", "env"}},
         "cli", {"cli"}, "window-state-session-cli.json", "1440p", 2560, 1440},
        {"unknown preset", {"--gfxpreset", "720p"}, {}, "all", {"all"}, All, "1440p", 2560, 1440},
        {"preset 2160p", {"--gfxpreset=2160P"}, {}, "all", {"all"}, All, "2160p", 3840, 2160},
        {"preset 1080p", {"--gfxpreset", "1080p"}, {}, "all", {"all"}, All, "1080p", 1920, 1080},
        {"size 1920x1080", {"--window-size", "1920x1080"}, {}, "all", {"all"}, All, "1920x1080", 1920, 1080},
        {"size 1920X1080", {"--window-size", "1920X1080"}, {}, "all", {"all"}, All, "1920X1080", 1920, 1080},
        {"size 1920,1080", {"--window-size", "1920,1080"}, {}, "all", {"all"}, All, "1920,1080", 1920, 1080},
        {"size 1920x1080x2", {"--window-size", "1920x1080x2"}, {}, "all", {"all"}, All, "1920x1080x2", 1920, 1080},
        {"size with blanks and signs", {"--window-size", " +800x 600"}, {}, "all", {"all"}, All, " +800x 600", 800, 600},
        {"size with trailing text", {"--window-size", "\t800 ,600px"}, {}, "all", {"all"}, All, "\t800 ,600px", 800, 600},
        {"largest size", {"--window-size", "2147483647x2147483647"}, {}, "all", {"all"}, All, "2147483647x2147483647", 2147483647, 2147483647},
        {"size beats the preset", {"--gfxpreset", "4k", "--window-size", "1024x768"}, {}, "all", {"all"}, All, "1024x768", 1024, 768},
        {"size from the variables", {}, {{"TARVIK_GFX_PRESET", "1080p"}, {"TARVIK_WINDOW_SIZE", "1024,768"}},
         "all", {"all"}, All, "1024,768", 1024, 768},
        {"too narrow", {"--window-size", "319x1000"}, {}, "all", {"all"}, All, "1440p", 2560, 1440},
        {"too low", {"--window-size", "1000x239"}, {}, "all", {"all"}, All, "1440p", 2560, 1440},
        {"no separator", {"--window-size", "1920"}, {}, "all", {"all"}, All, "1440p", 2560, 1440},
        {"no width", {"--window-size", "x1080"}, {}, "all", {"all"}, All, "1440p", 2560, 1440},
        {"no height", {"--window-size", "1920x"}, {}, "all", {"all"}, All, "1440p", 2560, 1440},
        {"negative width", {"--window-size", "-800x600"}, {}, "all", {"all"}, All, "1440p", 2560, 1440},
        {"sign without digits", {"--window-size", "+x600"}, {}, "all", {"all"}, All, "1440p", 2560, 1440},
        {"beyond 32 bits", {"--window-size", "99999999999x600"}, {}, "all", {"all"}, All, "1440p", 2560, 1440},
        {"just beyond 32 bits", {"--window-size", "800x2147483648"}, {}, "all", {"all"}, All, "1440p", 2560, 1440},
        {"rejected size keeps the preset", {"--gfxpreset", "1080p", "--window-size", "319x1000"}, {},
         "all", {"all"}, All, "1080p", 1920, 1080},
    };
    // clang-format on
    for (const SessionCase& Case : Cases) {
        // The rows share the same checks, so only this name tells which one failed.
        SCOPED_TRACE(Case.Name);
        // Held outside the inner loop so the variables stay set through the checks below and end
        // with the row. Pointers let the vector grow without moving a guard.
        std::vector<std::unique_ptr<ScopedEnv>> Env;
        for (const auto& [Name, Value] : Case.Env)
            Env.push_back(std::make_unique<ScopedEnv>(Name, Value));
        // The variables are set first, so they count whether they are read here or in a later
        // call.
        Configure(Case.Args);
        EXPECT_EQ(AppPaths::WindowSessionName(), Case.SessionName);
        // An option takes words up to the next one starting with "--", so "-x" is a token. Empty
        // words are dropped and repeated options add to the list. The variable is used only if no
        // token remains, and is never split: "x,y" is one token.
        EXPECT_EQ(AppPaths::WindowSessionTokens(), V(Case.Tokens));
        // A --windows spec names the file ahead of the session: "Deck, Files" with session main
        // gives deck-files. Otherwise the first token does.
        EXPECT_EQ(AppPaths::WindowSessionStateFile(), Work + "/runtime/state/" + Case.SessionFile);
        EXPECT_EQ(AppPaths::GfxPresetName(), Case.Preset);
        // No row expects -1, so a call that returned true without writing both values would fail.
        int Width = -1, Height = -1;
        // True for rejected sizes too, because the preset then supplies the numbers: 319x1000
        // alone ends as 2560x1440.
        EXPECT_TRUE(AppPaths::StartupWindowSize(Width, Height));
        // Blanks and a plus sign may precede a number, and text after the height is ignored, so
        // 1920x1080x2 gives 1920x1080. 2147483647 is the largest number taken; one more rejects
        // the whole size.
        EXPECT_EQ(Width, Case.Width);
        EXPECT_EQ(Height, Case.Height);
    }
}

// The session file takes its folder from the window-state file and its name from the session, and
// the two change independently.
TEST_F(session, SessionFileFollowsTheWindowStateFile)
{
    Configure({"--window-state", At("states/main.json"), "--window-session", "Dev"});
    EXPECT_EQ(AppPaths::WindowSessionStateFile(), At("states/window-state-session-dev.json"));
    // The folder must exist by now, or a later write of the state file would fail.
    EXPECT_TRUE(fs::is_directory(At("states")));
    // No new Configure follows: the next call must see the new folder and still use the session
    // "dev".
    AppPaths::SetWindowStateFile(At("elsewhere/w.json"));
    EXPECT_EQ(AppPaths::WindowSessionStateFile(), At("elsewhere/window-state-session-dev.json"));
}

TEST_F(session, DefaultStartupSizeOverride)
{
    struct Case
    {
        int Width, Height;
        // False if either side is below the 320x240 minimum; the preset then stays in force.
        bool Taken;
    };
    // 320x240 is the smallest size taken. 300x600 fails by its width alone and 800x239 by its
    // height alone.
    const Case Cases[] = {{800, 600, true}, {320, 240, true}, {300, 600, false}, {800, 239, false}, {-800, -600, false}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Width) + "x" + std::to_string(C.Height));
        // Drops the override of the previous row, so a refused size shows as 1920x1080 and not as
        // the last accepted one.
        Configure({"--gfxpreset", "1080p"});
        AppPaths::SetDefaultStartupWindowSize(C.Width, C.Height);
        int Width = 0, Height = 0;
        EXPECT_TRUE(AppPaths::StartupWindowSize(Width, Height));
        EXPECT_EQ(Width, C.Taken ? C.Width : 1920);
        EXPECT_EQ(Height, C.Taken ? C.Height : 1080);
        // An accepted override also replaces the name, 800 and 600 giving "800x600", even though
        // the preset came from the command line.
        EXPECT_EQ(AppPaths::GfxPresetName(), C.Taken ? std::to_string(C.Width) + "x" + std::to_string(C.Height) : "1080p");
    }
    // Lasts until the next configuration.
    AppPaths::SetDefaultStartupWindowSize(800, 600);
    Configure({});
    EXPECT_EQ(AppPaths::GfxPresetName(), "1440p");
}

// Arguments are checked from left to right and the first problem wins: with --bogus before a size
// of 10x10, only --bogus is named. An option that needs a value takes the next word even if it
// starts with hyphens.
TEST_F(session, CommandLineProblemNamesTheFirstArgumentThatCannotBeTaken)
{
    // A size in the variable is not the command line's.
    ScopedEnv Size("TARVIK_WINDOW_SIZE", "10x10");
    struct Case
    {
        std::vector<std::string> Args;
        // The whole expected text, empty if every argument can be taken. A readable size below the
        // minimum, such as 10x10, is worded differently from one that cannot be read, such as 1920
        // or a number beyond 32 bits.
        std::string Problem;
    };
    // clang-format off
    const std::vector<Case> Cases = {
        {{}, ""},
        {{"--windows", "Deck, Files", "--window-session", "a", "-b", "c", "--gfxpreset=4K", "--window-size", " +800x 600",
          "--video=", "--help", "-h"}, ""},
        {{"--window-size", "1920x1080x2", "--gfxpreset", "1080P", "--project-root", "--weird-but-a-value"}, ""},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--windows", "Quadrix", "stray"}, "unexpected argument 'stray'"},
        {{"--window-size"}, "--window-size needs a value"},
        {{"--bogus", "--window-size", "10x10"}, "unknown option '--bogus'"},
        {{"--window-size", "10x10"}, "--window-size 10x10 is smaller than the smallest usable size, 320x240"},
        {{"--window-size=1000x239"}, "--window-size 1000x239 is smaller than the smallest usable size, 320x240"},
        {{"--window-size", "1920"}, "--window-size '1920' is not WIDTHxHEIGHT (at least 320x240)"},
        {{"--window-size", "99999999999x600"}, "--window-size '99999999999x600' is not WIDTHxHEIGHT (at least 320x240)"},
        {{"--gfxpreset", "720p"}, "--gfxpreset '720p' is none of 1080p, 1440p, 2160p, 4k"},
        // Control bytes of a quoted argument are shown, so the problem stays one plain line.
        {{"--bogus\n--help"}, "unknown option '--bogus\\x0A--help'"},
        {{"--gfxpreset", "\x1b[31m4k"}, "--gfxpreset '\\x1B[31m4k' is none of 1080p, 1440p, 2160p, 4k"},
    };
    // clang-format on
    for (const Case& C : Cases) {
        // These rows have no name, so the arguments themselves identify a failure.
        SCOPED_TRACE(testing::PrintToString(C.Args));
        EXPECT_EQ(paths_test::WithArgv(C.Args, AppPaths::CommandLineProblem), C.Problem);
    }
}
