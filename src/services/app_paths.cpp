// AppPaths: every path and the start-up session resolved once from the 17 command-line options,
// their TARVIK_ variables, HOME / XDG_DATA_HOME and the defaults below the project root; then
// the runtime directory tree created and the old map archive cache moved into it. The result is
// one static record that the getters read.
//
// Sections, in order: [Record], [Helpers], [CommandLine], [Session], [Roots], [Migration],
// [Configure], [AppPaths]
#include "services/app_paths.h"
#include "services/printable_text.h"

// Every file-system call uses its error-code form: configuration must not throw, and a
// failing call only leaves a path unresolved or a directory missing.

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// ----
// [Record]
// ----
// RuntimePaths, the default roots and the skeleton switch.

struct RuntimePaths
{
    bool Configured = false;
    fs::path Root;
    fs::path Assets;
    fs::path RuntimeDir;
    fs::path CacheDir;
    fs::path LocalShareDir;
    fs::path ProjectsDir;
    fs::path AudioEnvelopeCacheDir;
    fs::path VideoThumbnailCacheDir;
    fs::path SpringMapCacheDir;
    fs::path SpringMapArchiveCacheDir;
    fs::path LogsDir;
    fs::path RecordingsDir;
    fs::path Video;
    fs::path Pictures;
    fs::path DemoOBJ;
    fs::path OBJFilter;
    fs::path MenuJson;
    fs::path DemoImage;
    fs::path RuntimeImage;
    fs::path FontMedium;
    fs::path WindowState;
    fs::path AppConfig;
    fs::path Keybindings;
    fs::path InfoLog;
    std::string WindowSession = "all";
    std::vector<std::string> WindowSessionTokens;
    std::string WindowSessionWindows;
    std::string GfxPreset = "1440p";
    std::int32_t StartupWindowWidth = 2560;
    std::int32_t StartupWindowHeight = 1440;
};

RuntimePaths gPaths;
fs::path gDefaultProjectRoot;
fs::path gDefaultAssetsDir;
fs::path gDefaultRuntimeDir;
bool gCreateRuntimeSkeleton = true;

// The top-level build description: found in the checkout, and in its parent when the
// program runs from build/.
constexpr const char* kProjectMarker = "CMakeLists.txt";
// Lives in the user's Videos folder; nothing ships it, the video window reports it missing.
constexpr const char* kDefaultVideoFileName = "demo.mp4";
constexpr int kMinStartupWidth = 320;
constexpr int kMinStartupHeight = 240;

// ----
// [Helpers]
// ----
// Environment, home, canonical paths, existence, project root detection.

std::string Env(const char* Name)
{
    const char* Value = std::getenv(Name);
    return Value ? std::string(Value) : std::string();
}

// The home directory of the real user's passwd entry, empty without one.
std::string PasswdHome()
{
    long Hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> Buffer(Hint > 0 ? static_cast<std::size_t>(Hint) : 16384);
    passwd Entry{};
    passwd* Found = nullptr;
    while (::getpwuid_r(::getuid(), &Entry, Buffer.data(), Buffer.size(), &Found) == ERANGE &&
           Buffer.size() < (1u << 20))
        Buffer.resize(Buffer.size() * 2);
    if (!Found || !Found->pw_dir)
        return {};
    return Found->pw_dir;
}

// HOME, else the passwd home. Never a literal "$HOME": a relative stand-in would make later
// writers create a directory named "$HOME" wherever the program was started.
std::string HomeDir()
{
    std::string Home = Env("HOME");
    return Home.empty() ? PasswdHome() : Home;
}

void EnsureDir(const fs::path& Path)
{
    if (Path.empty())
        return;
    std::error_code Ignored;
    fs::create_directories(Path, Ignored);
}

// Resolves the longest existing leading part (links, "." and ".."), keeps the rest as
// written; the path unchanged when resolution fails.
fs::path CanonicalOrOriginal(const fs::path& Path)
{
    if (Path.empty())
        return Path;
    std::error_code Error;
    fs::path Result = fs::weakly_canonical(Path, Error);
    return Error ? Path : Result;
}

// Empty when the working directory cannot be read (for example after it was removed).
fs::path CurrentDirOrEmpty()
{
    std::error_code Error;
    fs::path Cwd = fs::current_path(Error);
    return Error ? fs::path() : Cwd;
}

// A status that cannot be read counts as absence.
bool PathExists(const fs::path& Path)
{
    std::error_code Error;
    const fs::file_status Status = fs::status(Path, Error);
    return !Error && fs::exists(Status);
}

bool IsDirectory(const fs::path& Path)
{
    std::error_code Error;
    const fs::file_status Status = fs::status(Path, Error);
    return !Error && fs::is_directory(Status);
}

bool LooksLikeProjectRoot(const fs::path& Dir)
{
    return !Dir.empty() && PathExists(Dir / kProjectMarker);
}

// With an unreadable working directory and no default root this is empty, and the
// defaults below it stay relative.
fs::path DetectProjectRoot()
{
    if (!gDefaultProjectRoot.empty())
        return CanonicalOrOriginal(gDefaultProjectRoot);
    const fs::path Cwd = CurrentDirOrEmpty();
    if (LooksLikeProjectRoot(Cwd))
        return Cwd;
    if (LooksLikeProjectRoot(Cwd.parent_path()))
        return Cwd.parent_path();
    return Cwd;
}

fs::path DefaultUserDataPath()
{
    const fs::path DataHome = Env("XDG_DATA_HOME");
    if (!DataHome.empty() && DataHome.has_root_directory())
        return DataHome / "tarvik";
    const std::string Home = HomeDir();
    if (!Home.empty())
        return fs::path(Home) / ".local" / "share" / "tarvik";
    return {};
}

bool ConsumeKV(const std::string& Arg, const std::string& Key, std::string& Out)
{
    if (Arg.size() <= Key.size() || Arg.compare(0, Key.size(), Key) != 0 || Arg[Key.size()] != '=')
        return false;
    Out = Arg.substr(Key.size() + 1);
    return true;
}

// ----
// [CommandLine]
// ----
// The 17 options, their TARVIK_ variables and the argument scan.

enum Option : std::size_t {
    OptProjectRoot,
    OptAssetsDir,
    OptRuntimeDir,
    OptLogsDir,
    OptVideo,
    OptObj,
    OptObjFilter,
    OptMenuJson,
    OptDemoImage,
    OptRuntimeImage,
    OptFont,
    OptWindowState,
    OptInfoLog,
    OptWindowSession,
    OptWindows,
    OptGfxPreset,
    OptWindowSize,
    OptionCount
};

struct OptionSpec
{
    const char* Flag;
    const char* EnvVar;
};

// Order matters twice: name=value forms are tried in this order, and the environment
// fallback runs in it.
constexpr std::array<OptionSpec, OptionCount> kOptions = {{
    {"--project-root", "TARVIK_PROJECT_ROOT"},
    {"--assets-dir", "TARVIK_ASSETS_DIR"},
    {"--runtime-dir", "TARVIK_RUNTIME_DIR"},
    {"--logs-dir", "TARVIK_LOGS_DIR"},
    {"--video", "TARVIK_VIDEO_FILE"},
    {"--obj", "TARVIK_OBJ_FILE"},
    {"--obj-filter", "TARVIK_OBJ_FILTER_FILE"},
    {"--menu-json", "TARVIK_MENU_JSON_FILE"},
    {"--demo-image", "TARVIK_DEMO_IMAGE_FILE"},
    {"--runtime-image", "TARVIK_RUNTIME_IMAGE_FILE"},
    {"--font", "TARVIK_FONT_FILE"},
    {"--window-state", "TARVIK_WINDOW_STATE_FILE"},
    {"--info-log", "TARVIK_INFO_LOG_FILE"},
    {"--window-session", "TARVIK_WINDOW_SESSION"},
    {"--windows", "TARVIK_WINDOWS"},
    {"--gfxpreset", "TARVIK_GFX_PRESET"},
    {"--window-size", "TARVIK_WINDOW_SIZE"},
}};

struct OptionValues
{
    std::array<std::string, OptionCount> Values;
    std::vector<std::string> SessionTokens;
    // The first argument the scan could not take, said for the user; empty when none.
    std::string Problem;
};

void NoteProblem(OptionValues& Options, const std::string& Problem)
{
    if (Options.Problem.empty())
        Options.Problem = Problem;
}

void AppendWindowSessionValue(OptionValues& Options, const std::string& Value)
{
    if (Value.empty())
        return;
    if (Options.Values[OptWindowSession].empty())
        Options.Values[OptWindowSession] = Value;
    Options.SessionTokens.push_back(Value);
}

// Ends a bare --window-session token list; a single "-" or "-word" is still a token.
bool StartsWithDoubleDash(const std::string& Arg)
{
    return Arg.size() >= 2 && Arg[0] == '-' && Arg[1] == '-';
}

// The 17 option values the command line gives, with the session tokens.
OptionValues ScanArguments(int argc, char** argv)
{
    OptionValues Options;
    // A null entry inside the vector reads as empty text.
    const auto ArgAt = [&](int Index) { return argv[Index] ? std::string(argv[Index]) : std::string(); };
    int Index = 1;
    while (argv && Index < argc) {
        const std::string Arg = ArgAt(Index++);
        if (Arg == kOptions[OptWindowSession].Flag) {
            while (Index < argc && !StartsWithDoubleDash(ArgAt(Index)))
                AppendWindowSessionValue(Options, ArgAt(Index++));
            continue;
        }
        bool Matched = false;
        for (std::size_t Opt = 0; Opt < OptionCount && !Matched; ++Opt) {
            if (Arg == kOptions[Opt].Flag) {
                Matched = true;
                if (Index < argc)
                    Options.Values[Opt] = ArgAt(Index++);
                else
                    NoteProblem(Options, std::string(kOptions[Opt].Flag) + " needs a value");
            }
        }
        for (std::size_t Opt = 0; Opt < OptionCount && !Matched; ++Opt) {
            std::string Value;
            if (ConsumeKV(Arg, kOptions[Opt].Flag, Value)) {
                Matched = true;
                Options.Values[Opt] = Value;
                if (Opt == OptWindowSession)
                    AppendWindowSessionValue(Options, Value);
            }
        }
        if (!Matched && Arg != "--help" && Arg != "-h")
            NoteProblem(Options, StartsWithDoubleDash(Arg) || (Arg.size() > 1 && Arg[0] == '-')
                                     ? "unknown option '" + Arg + "'"
                                     : "unexpected argument '" + Arg + "'");
    }
    return Options;
}

// The same after the TARVIK_ fallback.
OptionValues ReadOptions(int argc, char** argv)
{
    OptionValues Options = ScanArguments(argc, argv);
    for (std::size_t Opt = 0; Opt < OptionCount; ++Opt)
        if (Options.Values[Opt].empty())
            Options.Values[Opt] = Env(kOptions[Opt].EnvVar);
    return Options;
}

// ----
// [Session]
// ----
// Window-size parsing, graphics presets, the session file key.

bool IsAsciiDigit(unsigned char C) { return C >= '0' && C <= '9'; }
bool IsAsciiAlnum(unsigned char C) { return IsAsciiDigit(C) || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
char AsciiLower(unsigned char C) { return static_cast<char>(C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C); }
// White space as the C locale's isspace sees it.
bool IsCSpace(char C) { return C == ' ' || (C >= '\t' && C <= '\r'); }

std::string ToLowerCopy(const std::string& Text)
{
    std::string Lower = Text;
    for (char& C : Lower)
        C = AsciiLower(static_cast<unsigned char>(C));
    return Lower;
}

// strtol-like: blanks, an optional sign, digits; what follows the digits is ignored.
// False without digits or outside the signed 32-bit range.
bool ParseLeadingInt32(std::string_view Text, std::int32_t& Out)
{
    std::size_t Pos = 0;
    while (Pos < Text.size() && IsCSpace(Text[Pos]))
        ++Pos;
    bool Negative = false;
    if (Pos < Text.size() && (Text[Pos] == '+' || Text[Pos] == '-'))
        Negative = Text[Pos++] == '-';
    const std::size_t DigitsStart = Pos;
    std::int64_t Magnitude = 0;
    constexpr std::int64_t kLimit = std::int64_t(INT32_MAX) + 1; // |INT32_MIN|
    for (; Pos < Text.size() && IsAsciiDigit(static_cast<unsigned char>(Text[Pos])); ++Pos) {
        Magnitude = Magnitude * 10 + (Text[Pos] - '0');
        if (Magnitude > kLimit)
            return false;
    }
    if (Pos == DigitsStart || (!Negative && Magnitude == kLimit))
        return false;
    Out = static_cast<std::int32_t>(Negative ? -Magnitude : Magnitude);
    return true;
}

// "<w>x<h>", "<w>X<h>" or "<w>,<h>", whatever the sizes.
bool ParseWindowSizeText(const std::string& Value, std::int32_t& Width, std::int32_t& Height)
{
    const std::size_t Separator = Value.find_first_of("xX,");
    if (Separator == std::string::npos)
        return false;
    const std::string_view Text(Value);
    return ParseLeadingInt32(Text.substr(0, Separator), Width) && ParseLeadingInt32(Text.substr(Separator + 1), Height);
}

// The same, at least the smallest start-up size. A rejected value leaves both outputs
// unchanged.
bool ParseWindowSize(const std::string& Value, int& OutWidth, int& OutHeight)
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    if (!ParseWindowSizeText(Value, Width, Height) || Width < kMinStartupWidth || Height < kMinStartupHeight)
        return false;
    OutWidth = Width;
    OutHeight = Height;
    return true;
}

struct GfxPreset
{
    const char* Value; // lower-case spelling accepted on the command line
    const char* Name;
    int Width;
    int Height;
};

constexpr GfxPreset kGfxPresets[] = {
    {"4k", "2160p", 3840, 2160},
    {"2160p", "2160p", 3840, 2160},
    {"1440p", "1440p", 2560, 1440},
    {"1080p", "1080p", 1920, 1080},
};
// Any other value, empty included.
constexpr GfxPreset kFallbackPreset = {"", "1440p", 2560, 1440};

const GfxPreset& ResolveGfxPreset(const std::string& Value)
{
    const std::string Lower = ToLowerCopy(Value);
    for (const GfxPreset& Preset : kGfxPresets)
        if (Lower == Preset.Value)
            return Preset;
    return kFallbackPreset;
}

// Why a value the command line gives cannot be used; empty when it can.
std::string ValueProblem(const OptionValues& Given)
{
    const std::string& Size = Given.Values[OptWindowSize];
    int Width = 0, Height = 0;
    std::int32_t AnyWidth = 0, AnyHeight = 0;
    if (!Size.empty() && !ParseWindowSize(Size, Width, Height)) {
        const std::string Least = std::to_string(kMinStartupWidth) + "x" + std::to_string(kMinStartupHeight);
        if (ParseWindowSizeText(Size, AnyWidth, AnyHeight))
            return "--window-size " + Size + " is smaller than the smallest usable size, " + Least;
        return "--window-size '" + Size + "' is not WIDTHxHEIGHT (at least " + Least + ")";
    }
    const std::string& Preset = Given.Values[OptGfxPreset];
    if (!Preset.empty() && &ResolveGfxPreset(Preset) == &kFallbackPreset)
        return "--gfxpreset '" + Preset + "' is none of 1080p, 1440p, 2160p, 4k";
    return {};
}

// Letters and digits lower-cased, every other byte a hyphen, hyphen runs folded to one.
std::string SessionFileKey(const std::string& Source)
{
    std::string Key;
    for (const char Byte : Source) {
        const unsigned char C = static_cast<unsigned char>(Byte);
        const char Mapped = IsAsciiAlnum(C) ? AsciiLower(C) : '-';
        if (Mapped == '-' && !Key.empty() && Key.back() == '-')
            continue;
        Key.push_back(Mapped);
    }
    return Key.empty() ? "session" : Key;
}

void ResolveSession(RuntimePaths& Paths, const OptionValues& Options)
{
    std::vector<std::string> Tokens = Options.SessionTokens;
    if (Tokens.empty()) {
        // A value from the environment is one token, blanks and commas included.
        const std::string& Value = Options.Values[OptWindowSession];
        Tokens.push_back(Value.empty() ? "all" : Value);
    }
    Paths.WindowSessionTokens = Tokens;
    Paths.WindowSession = Tokens.front();
    Paths.WindowSessionWindows = Options.Values[OptWindows];
}

void ResolveGfxPresetAndSize(RuntimePaths& Paths, const OptionValues& Options)
{
    const GfxPreset& Preset = ResolveGfxPreset(Options.Values[OptGfxPreset]);
    Paths.GfxPreset = Preset.Name;
    Paths.StartupWindowWidth = Preset.Width;
    Paths.StartupWindowHeight = Preset.Height;
    const std::string& Size = Options.Values[OptWindowSize];
    if (!Size.empty() && ParseWindowSize(Size, Paths.StartupWindowWidth, Paths.StartupWindowHeight))
        Paths.GfxPreset = Size;
}

// ----
// [Roots]
// ----
// Finding the project root from the executable's location.

// Empty when the path is relative (or empty) and the working directory cannot be read:
// there is nothing to resolve it against.
fs::path ResolvePathFromCurrentDir(const fs::path& Path)
{
    if (Path.empty())
        return CurrentDirOrEmpty();
    if (Path.has_root_directory())
        return CanonicalOrOriginal(Path);
    const fs::path Cwd = CurrentDirOrEmpty();
    return Cwd.empty() ? fs::path() : CanonicalOrOriginal(Cwd / Path);
}

// The first of StartPath (or its directory, for a file) and its ancestors that holds
// MarkerRelativePath, which may name a file or a directory and have several components.
fs::path FindAncestorContaining(const fs::path& StartPath, const fs::path& MarkerRelativePath)
{
    if (MarkerRelativePath.empty())
        return {};
    fs::path Candidate = StartPath;
    if (!IsDirectory(Candidate))
        Candidate = Candidate.parent_path();
    while (!Candidate.empty()) {
        if (PathExists(Candidate / MarkerRelativePath))
            return CanonicalOrOriginal(Candidate);
        fs::path Parent = Candidate.parent_path();
        if (Parent == Candidate)
            break;
        Candidate = std::move(Parent);
    }
    return {};
}

// ----
// [Migration]
// ----
// Moving the old Spring map archive cache into the current one.

// Also true for two spellings of one file (a link to the other, or a bind mount): moving
// such an entry "into" itself would delete the only copy.
bool SamePath(const fs::path& A, const fs::path& B)
{
    if (A == B)
        return true;
    std::error_code Error;
    const bool Equivalent = fs::equivalent(A, B, Error);
    return !Error && Equivalent;
}

// A listing that fails part-way ends early; the entries it did not reach stay where they
// are. Collected first so that moving entries out does not disturb the listing.
std::vector<fs::path> ListEntries(const fs::path& Dir)
{
    std::vector<fs::path> Entries;
    std::error_code Error;
    fs::directory_iterator It(Dir, Error);
    const fs::directory_iterator End;
    while (!Error && It != End) {
        Entries.push_back(It->path());
        It.increment(Error);
    }
    return Entries;
}

void RemoveAllQuietly(const fs::path& Path)
{
    std::error_code Ignored;
    fs::remove_all(Path, Ignored);
}

// A plain removal: fails, harmlessly, while the directory still holds something.
void RemoveIfEmpty(const fs::path& Dir)
{
    std::error_code Ignored;
    fs::remove(Dir, Ignored);
}

// Enclosed in double quotes, with '"' and '\' escaped by a backslash.
std::string Quoted(const std::string& Text)
{
    std::string Out = "\"";
    for (const char C : Text) {
        if (C == '"' || C == '\\')
            Out.push_back('\\');
        Out.push_back(C);
    }
    Out.push_back('"');
    return Out;
}

void ReportFailedMigration(const fs::path& From, const fs::path& To, const std::error_code& Error)
{
    const std::string Line = "Tarvik: failed to migrate Spring map cache entry from " + Quoted(From.native()) +
                             " to " + Quoted(To.native()) + ": " + Error.message() + "\n";
    std::fwrite(Line.data(), 1, Line.size(), stderr);
    std::fflush(stderr);
}

// Moves From to To, merging directories level by level. Where both hold an entry, the
// one at To wins; a failed copy leaves From intact for the next start.
void MovePathIntoCache(const fs::path& From, const fs::path& To)
{
    if (From.empty() || To.empty() || SamePath(From, To) || !PathExists(From))
        return;
    EnsureDir(To.parent_path());
    if (!PathExists(To)) {
        std::error_code Error;
        fs::rename(From, To, Error);
        if (!Error)
            return;
        // Typically EXDEV: the two caches sit on different file systems.
        Error.clear();
        fs::copy(From, To, fs::copy_options::recursive | fs::copy_options::overwrite_existing, Error);
        if (!Error) {
            RemoveAllQuietly(From);
            return;
        }
        // To did not exist before, so everything there is this copy's partial output. Left
        // in place it would shadow the intact From at the next start.
        RemoveAllQuietly(To);
        ReportFailedMigration(From, To, Error);
        return;
    }
    if (IsDirectory(From) && IsDirectory(To)) {
        for (const fs::path& Entry : ListEntries(From))
            MovePathIntoCache(Entry, To / Entry.filename());
        RemoveIfEmpty(From);
        return;
    }
    RemoveAllQuietly(From);
}

void MigrateSpringMapArchiveCache(const fs::path& OldDir, const fs::path& NewDir)
{
    if (OldDir.empty() || NewDir.empty() || SamePath(OldDir, NewDir) || !PathExists(OldDir))
        return;
    EnsureDir(NewDir);
    for (const fs::path& Entry : ListEntries(OldDir))
        MovePathIntoCache(Entry, NewDir / Entry.filename());
    RemoveIfEmpty(OldDir);
}

// ----
// [Configure]
// ----
// Resolution order and the runtime directory tree.

// A non-empty option or variable value in canonical form, else the default as given.
fs::path PathOr(const std::string& Value, const fs::path& Default)
{
    return Value.empty() ? Default : CanonicalOrOriginal(Value);
}

void CreateRuntimeTree(const RuntimePaths& Paths)
{
    if (gCreateRuntimeSkeleton) {
        for (const fs::path& Dir : {Paths.RuntimeDir, Paths.RuntimeDir / "state", Paths.CacheDir,
                                    Paths.LocalShareDir, Paths.ProjectsDir, Paths.AudioEnvelopeCacheDir,
                                    Paths.VideoThumbnailCacheDir, Paths.SpringMapCacheDir,
                                    Paths.SpringMapArchiveCacheDir, Paths.RuntimeDir / "temp",
                                    Paths.RuntimeDir / "snapshots", Paths.RuntimeDir / "screenshots",
                                    Paths.RecordingsDir, Paths.LogsDir})
            EnsureDir(Dir);
        MigrateSpringMapArchiveCache(Paths.CacheDir / "spring-map-archives", Paths.SpringMapArchiveCacheDir);
    } else {
        EnsureDir(Paths.ProjectsDir);
    }
    EnsureDir(Paths.WindowState.parent_path());
    EnsureDir(Paths.InfoLog.parent_path());
}

void EnsureConfigured()
{
    if (!gPaths.Configured)
        AppPaths::ConfigureFromCLI(0, nullptr);
}

std::string Get(fs::path RuntimePaths::*Field)
{
    EnsureConfigured();
    return (gPaths.*Field).native();
}

} // namespace

// ----
// [AppPaths]
// ----
// The public setters and getters.

void AppPaths::ConfigureFromCLI(int argc, char** argv)
{
    const OptionValues Options = ReadOptions(argc, argv);
    const auto& Value = Options.Values;

    RuntimePaths Paths;
    const fs::path Detected = DetectProjectRoot();
    Paths.Root = PathOr(Value[OptProjectRoot], Detected);
    const fs::path DefaultAssets =
        gDefaultAssetsDir.empty() ? Paths.Root / "assets" : CanonicalOrOriginal(gDefaultAssetsDir);
    Paths.Assets = PathOr(Value[OptAssetsDir], DefaultAssets);
    const fs::path DefaultRuntime =
        gDefaultRuntimeDir.empty() ? Paths.Root / "runtime" : CanonicalOrOriginal(gDefaultRuntimeDir);
    Paths.RuntimeDir = PathOr(Value[OptRuntimeDir], DefaultRuntime);
    const std::string Home = HomeDir();
    Paths.CacheDir = Paths.RuntimeDir / "cache";
    const fs::path UserData = DefaultUserDataPath();
    Paths.LocalShareDir = UserData.empty() ? Paths.RuntimeDir / "data" : UserData;
    Paths.ProjectsDir = Paths.RuntimeDir / "projects";
    Paths.AudioEnvelopeCacheDir = Paths.CacheDir / "audio-envelope";
    Paths.VideoThumbnailCacheDir = Paths.CacheDir / "video-thumbnails";
    Paths.SpringMapCacheDir = Paths.LocalShareDir / "spring-maps";
    Paths.SpringMapArchiveCacheDir = Paths.SpringMapCacheDir / "archives";
    Paths.LogsDir = PathOr(Value[OptLogsDir], Paths.RuntimeDir / "logs");
    Paths.RecordingsDir = Paths.RuntimeDir / "recordings";
    Paths.Video = PathOr(Value[OptVideo], Home.empty() ? fs::path(kDefaultVideoFileName)
                                                       : fs::path(Home) / "Videos" / kDefaultVideoFileName);
    Paths.Pictures = Home.empty() ? fs::path() : CanonicalOrOriginal(fs::path(Home) / "Pictures");
    Paths.DemoOBJ = PathOr(Value[OptObj], Paths.Assets / "blender-282.obj");
    Paths.OBJFilter = PathOr(Value[OptObjFilter], Paths.Assets / "blender-282.filter.txt");
    Paths.MenuJson = PathOr(Value[OptMenuJson], Paths.Assets / "menu_window2.json");
    Paths.DemoImage = PathOr(Value[OptDemoImage], Paths.Assets / "window2_image_button.jpg");
    Paths.RuntimeImage = PathOr(Value[OptRuntimeImage], Paths.Root / "image.png");
    Paths.FontMedium = PathOr(Value[OptFont], Paths.Assets / "JetBrainsMono-Medium.ttf");
    Paths.WindowState = PathOr(Value[OptWindowState], Paths.RuntimeDir / "state" / "window-state.json");
    Paths.AppConfig = Paths.RuntimeDir / "state" / "app-config.json";
    Paths.Keybindings = Paths.RuntimeDir / "state" / "keybindings.json";
    Paths.InfoLog = PathOr(Value[OptInfoLog], Paths.LogsDir / "infolog.txt");
    ResolveSession(Paths, Options);
    ResolveGfxPresetAndSize(Paths, Options);

    CreateRuntimeTree(Paths);
    Paths.Configured = true;
    gPaths = std::move(Paths);
}

std::string AppPaths::CommandLineProblem(int argc, char** argv)
{
    const OptionValues Given = ScanArguments(argc, argv);
    return tarvik_text::VisibleControls(Given.Problem.empty() ? ValueProblem(Given) : Given.Problem);
}

void AppPaths::SetDefaultRoots(const std::string& projectRoot, const std::string& assetsDir,
                               const std::string& runtimeDir)
{
    gDefaultProjectRoot = CanonicalOrOriginal(projectRoot);
    gDefaultAssetsDir = CanonicalOrOriginal(assetsDir);
    gDefaultRuntimeDir = CanonicalOrOriginal(runtimeDir);
    gPaths.Configured = false;
}

bool AppPaths::SetDefaultRootsFromExecutable(const std::string& ExecutablePath,
                                             const std::string& RootMarkerRelativePath,
                                             const std::string& AssetsRelativePath,
                                             const std::string& RuntimeRelativePath)
{
    const fs::path Resolved = ResolvePathFromCurrentDir(ExecutablePath);
    const fs::path Root = FindAncestorContaining(Resolved, RootMarkerRelativePath);
    if (Root.empty())
        return false;
    const fs::path Assets = AssetsRelativePath.empty() ? fs::path() : Root / AssetsRelativePath;
    const fs::path Runtime = RuntimeRelativePath.empty() ? fs::path() : Root / RuntimeRelativePath;
    SetDefaultRoots(Root.native(), Assets.native(), Runtime.native());
    return true;
}

void AppPaths::SetCreateRuntimeSkeleton(bool create)
{
    gCreateRuntimeSkeleton = create;
    gPaths.Configured = false;
}

std::string AppPaths::DefaultUserDataDir()
{
    return DefaultUserDataPath().native();
}

std::string AppPaths::HomeDirectory()
{
    return HomeDir();
}

void AppPaths::SetWindowStateFile(const std::string& path)
{
    EnsureConfigured();
    if (!path.empty())
        gPaths.WindowState = path;
}

void AppPaths::SetDefaultVideoFile(const std::string& path)
{
    EnsureConfigured();
    if (!path.empty())
        gPaths.Video = CanonicalOrOriginal(path);
}

void AppPaths::SetDefaultPicturesDir(const std::string& path)
{
    EnsureConfigured();
    if (!path.empty())
        gPaths.Pictures = CanonicalOrOriginal(path);
}

std::string AppPaths::ProjectRoot() { return Get(&RuntimePaths::Root); }
std::string AppPaths::AssetsDir() { return Get(&RuntimePaths::Assets); }
std::string AppPaths::RuntimeDir() { return Get(&RuntimePaths::RuntimeDir); }
std::string AppPaths::CacheDir() { return Get(&RuntimePaths::CacheDir); }
std::string AppPaths::LocalShareDir() { return Get(&RuntimePaths::LocalShareDir); }
std::string AppPaths::ProjectsDir() { return Get(&RuntimePaths::ProjectsDir); }
std::string AppPaths::AudioEnvelopeCacheDir() { return Get(&RuntimePaths::AudioEnvelopeCacheDir); }
std::string AppPaths::VideoThumbnailCacheDir() { return Get(&RuntimePaths::VideoThumbnailCacheDir); }
std::string AppPaths::SpringMapCacheDir() { return Get(&RuntimePaths::SpringMapCacheDir); }
std::string AppPaths::SpringMapArchiveCacheDir() { return Get(&RuntimePaths::SpringMapArchiveCacheDir); }
std::string AppPaths::LogsDir() { return Get(&RuntimePaths::LogsDir); }
std::string AppPaths::RecordingsDir() { return Get(&RuntimePaths::RecordingsDir); }
std::string AppPaths::DefaultPicturesDir() { return Get(&RuntimePaths::Pictures); }
std::string AppPaths::DefaultVideoFile() { return Get(&RuntimePaths::Video); }
std::string AppPaths::DemoOBJFile() { return Get(&RuntimePaths::DemoOBJ); }
std::string AppPaths::OBJFilterPresetFile() { return Get(&RuntimePaths::OBJFilter); }
std::string AppPaths::MenuJsonFile() { return Get(&RuntimePaths::MenuJson); }
std::string AppPaths::DemoImageFile() { return Get(&RuntimePaths::DemoImage); }
std::string AppPaths::RuntimeImageFile() { return Get(&RuntimePaths::RuntimeImage); }
std::string AppPaths::FontFileMedium() { return Get(&RuntimePaths::FontMedium); }
std::string AppPaths::WindowStateFile() { return Get(&RuntimePaths::WindowState); }
std::string AppPaths::AppConfigFile() { return Get(&RuntimePaths::AppConfig); }
std::string AppPaths::KeybindingsFile() { return Get(&RuntimePaths::Keybindings); }
std::string AppPaths::InfoLogFile() { return Get(&RuntimePaths::InfoLog); }

std::string AppPaths::WindowSessionName()
{
    EnsureConfigured();
    return gPaths.WindowSession;
}

std::vector<std::string> AppPaths::WindowSessionTokens()
{
    EnsureConfigured();
    return gPaths.WindowSessionTokens;
}

std::string AppPaths::WindowSessionWindowsSpec()
{
    EnsureConfigured();
    return gPaths.WindowSessionWindows;
}

std::string AppPaths::WindowSessionStateFile()
{
    EnsureConfigured();
    const std::string& Source =
        gPaths.WindowSessionWindows.empty() ? gPaths.WindowSession : gPaths.WindowSessionWindows;
    const std::string Name = "window-state-session-" + SessionFileKey(Source) + ".json";
    return (gPaths.WindowState.parent_path() / Name).native();
}

std::string AppPaths::GfxPresetName()
{
    EnsureConfigured();
    return gPaths.GfxPreset;
}

bool AppPaths::StartupWindowSize(int& OutWidth, int& OutHeight)
{
    EnsureConfigured();
    OutWidth = gPaths.StartupWindowWidth;
    OutHeight = gPaths.StartupWindowHeight;
    return OutWidth > 0 && OutHeight > 0;
}

void AppPaths::SetDefaultStartupWindowSize(int Width, int Height)
{
    EnsureConfigured();
    if (Width < kMinStartupWidth || Height < kMinStartupHeight)
        return;
    gPaths.StartupWindowWidth = Width;
    gPaths.StartupWindowHeight = Height;
    gPaths.GfxPreset = std::to_string(Width) + "x" + std::to_string(Height);
}
