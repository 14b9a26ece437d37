// GPU selection: the mode names, when presentation waits for the GPU, and what
// ApplyAssetGpuMode does to the environment and says on standard error (each case in a child
// process, so this test's own environment never changes).
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "asset_gpu_selection.h"
#include "child_process.h"
#include "temp_dir.h"

namespace {

using namespace tarvik::asset_library;
using asset_library_test::RunInChild;
using Env = std::map<std::string, std::optional<std::string>>;

// Compared as a whole against the child's standard error, the newline included, so any change of
// wording in the program has to be made here too.
constexpr const char* kNvidiaLine = "Tarvik Asset Library GPU mode: NVIDIA PRIME render offload requested.\n";
constexpr const char* kIntelLine = "Tarvik Asset Library GPU mode: Intel/integrated adapter requested.\n";

// Every variable the selection reads or writes.
const char* const kWatched[] = {"__NV_PRIME_RENDER_OFFLOAD", "__GLX_VENDOR_LIBRARY_NAME", "__EGL_VENDOR_LIBRARY_FILENAMES",
                                "__VK_LAYER_NV_optimus",     "SDL_VIDEODRIVER",           "DISPLAY",
                                "WAYLAND_DISPLAY",           "TARVIK_XWAYLAND_DISPLAY"};

// Names match exactly: case, surrounding blanks and a trailing newline all count, and nothing is
// trimmed or folded.
TEST(gpu_selection, ModeNames)
{
    for (const auto& [Text, Mode] : std::initializer_list<std::pair<const char*, AssetGpuMode>>{
             {"auto", AssetGpuMode::Auto}, {"intel", AssetGpuMode::Intel}, {"nvidia", AssetGpuMode::Nvidia}}) {
        // Out starts at a mode other than the expected one ("auto" starts from Nvidia, the other
        // two from Auto), so a call that returns true without writing Out fails the comparison.
        AssetGpuMode Out = Mode == AssetGpuMode::Auto ? AssetGpuMode::Nvidia : AssetGpuMode::Auto;
        EXPECT_TRUE(SetAssetGpuModeFromValue(Text, Out)) << Text;
        EXPECT_EQ(Out, Mode) << Text;
    }
    for (const char* Text : {"NVIDIA", "Nvidia", "nvidia ", " nvidia", "Auto", "INTEL", "", "amd", "nvidia\n"}) {
        // A rejected text must leave the caller's mode as it was, so a mode chosen earlier
        // survives a bad value.
        AssetGpuMode Out = AssetGpuMode::Intel;
        EXPECT_FALSE(SetAssetGpuModeFromValue(Text, Out)) << '"' << Text << '"';
        EXPECT_EQ(Out, AssetGpuMode::Intel) << "mode changed by " << Text;
    }
}

TEST(gpu_selection, PresentationWaitsOnlyForNvidiaOnX11)
{
    struct Case
    {
        const char* Driver;
        const char* Vendor;
        bool Waits;
    };
    // The driver must be exactly "x11", while the vendor need only contain "NVIDIA" or "Nvidia":
    // "Mesa/X.org NVIDIA-compatible" waits, lower-case "nvidia" does not. A null on either side
    // means no wait.
    for (const Case& C : {Case{"x11", "NVIDIA Corporation", true}, Case{"x11", "Nvidia", true},
                          Case{"x11", "Mesa/X.org NVIDIA-compatible", true}, Case{"x11", "nvidia", false},
                          Case{"x11", "Intel", false}, Case{"wayland", "NVIDIA Corporation", false},
                          Case{"X11", "NVIDIA Corporation", false}, Case{"x11 ", "NVIDIA", false},
                          Case{nullptr, "NVIDIA", false}, Case{"x11", nullptr, false}, Case{nullptr, nullptr, false}})
        EXPECT_EQ(AssetPresentationRequiresGpuCompletion(C.Driver, C.Vendor), C.Waits)
            << (C.Driver ? C.Driver : "(null)") << " / " << (C.Vendor ? C.Vendor : "(null)");
}

// The watched variables as "NAME=VALUE" or "NAME unset" lines.
std::string Describe(const Env& Values)
{
    std::string Text;
    // Walks kWatched rather than the map, so two reports have the same lines in the same order and
    // can be compared as plain text.
    for (const char* Name : kWatched) {
        const auto It = Values.find(Name);
        Text.append(Name);
        // A missing entry and a nullopt both read as "DISPLAY unset", while an empty string reads
        // as "DISPLAY=", so set-but-empty stays distinct from unset.
        if (It != Values.end() && It->second)
            Text.append("=").append(*It->second);
        else
            Text.append(" unset");
        Text.append("\n");
    }
    return Text;
}

// One ApplyAssetGpuMode run in a child: the watched variables before are Before (unset when not
// named), after they must be After (unchanged when not named), and standard error exactly Err.
struct ApplyCase
{
    // Becomes the last part of the test's name, so it must be unique among the cases and made of
    // letters, digits or underscores.
    const char* Name;
    AssetGpuMode Mode;
    Env Before;
    // Holds just the differences from Before. A nullopt demands that the variable be gone, and
    // "<vendor file>" stands for the path the test creates at run time.
    Env After;
    std::string Err;
    // Decides what lies at the path handed to ApplyAssetGpuMode; with "none" the path is passed
    // but nothing is created there.
    const char* VendorFile = "file"; // "file", "none", "directory" or "link"
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const ApplyCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class gpu_selection_apply : public testing::TestWithParam<ApplyCase>
{
};

// The parent prepares the vendor path and the expected variables, the child sets the starting
// environment, applies the mode and writes what it then sees to a file, and the parent compares
// that file with its expectation.
TEST_P(gpu_selection_apply, Environment)
{
    const ApplyCase& C = GetParam();
    tarvik_test::TempDir Dir("tarvik-gpu");
    std::filesystem::path Vendor = Dir / "10_nvidia.json";
    const std::string Kind = C.VendorFile;
    if (Kind == "file" || Kind == "link")
        tarvik_test::WriteFile(Vendor.string(), "{}\n");
    if (Kind == "link") {
        std::filesystem::create_symlink(Vendor, Dir / "link.json");
        // From here on Vendor is the link, so the expected variable holds the link's own path and
        // not the target's.
        Vendor = Dir / "link.json";
    }
    if (Kind == "directory")
        std::filesystem::create_directory(Vendor);

    // Starts as a full copy of Before, so a variable that After doesn't name is checked for being
    // left alone.
    Env Expected;
    for (const char* Name : kWatched) {
        const auto Given = C.Before.find(Name);
        Expected[Name] = Given == C.Before.end() ? std::nullopt : Given->second;
    }
    for (const auto& [Name, Value] : C.After)
        Expected[Name] = Value == std::optional<std::string>("<vendor file>") ? Vendor.string() : Value;

    // The child reports through a file because its standard output must stay empty and its
    // standard error must match exactly.
    const std::string Report = Dir / "env.txt";
    const auto Result = RunInChild([&] {
        // Variables the case doesn't name are removed, or the DISPLAY of the session running the
        // tests would leak into the result.
        for (const char* Name : kWatched) {
            const auto Given = C.Before.find(Name);
            if (Given != C.Before.end() && Given->second)
                ::setenv(Name, Given->second->c_str(), 1);
            else
                ::unsetenv(Name);
        }
        ApplyAssetGpuMode(C.Mode, Vendor);
        Env Now;
        // getenv gives null for an unset variable, which then stays out of Now and is described as
        // unset, just like a nullopt in Expected.
        for (const char* Name : kWatched)
            if (const char* Value = std::getenv(Name))
                Now[Name] = Value;
        tarvik_test::WriteFile(Report, Describe(Now));
        return 0;
    });
    // Stops here on failure, since a child that ended early may have left no report to read.
    ASSERT_EQ(Result.status, 0);
    EXPECT_EQ(Result.out, "");
    EXPECT_EQ(Result.err, C.Err);
    EXPECT_EQ(tarvik_test::ReadFile(Report), Describe(Expected));
}

// Each case appends the display and ".\n", such as ":3.\n"; this line comes before the NVIDIA
// line.
const std::string kXWaylandLine = "Tarvik Asset Library presentation: NVIDIA uses XWayland display ";

// What every NVIDIA run sets (the EGL vendor file only when it is there), plus Extra.
Env Offload(const Env& Extra = {}, bool VendorFile = true)
{
    Env All{{"__NV_PRIME_RENDER_OFFLOAD", "1"}, {"__GLX_VENDOR_LIBRARY_NAME", "nvidia"}, {"__VK_LAYER_NV_optimus", "NVIDIA_only"}};
    // When false the variable is left out of After, so it must keep its earlier value:
    // "/mine.json" stays "/mine.json".
    if (VendorFile)
        All["__EGL_VENDOR_LIBRARY_FILENAMES"] = "<vendor file>";
    // Applied last, so an entry in Extra replaces a default of the same name.
    for (const auto& [Name, Value] : Extra)
        All[Name] = Value;
    return All;
}

const Env kWaylandWithX{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":3"}};

// The NVIDIA cases pin down the display rules together. TARVIK_XWAYLAND_DISPLAY fills DISPLAY when
// that is unset or empty, even without Wayland, but an existing ":3" wins over ":7". SDL moves to
// x11, with the XWayland line printed, when WAYLAND_DISPLAY is set, an X display is known and
// SDL_VIDEODRIVER is unset or empty. An explicit driver leaves both SDL and DISPLAY alone.
INSTANTIATE_TEST_SUITE_P(
    , gpu_selection_apply,
    testing::Values(
        ApplyCase{"AutoChangesNothing", AssetGpuMode::Auto,
                  {{"__NV_PRIME_RENDER_OFFLOAD", "1"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":3"}}, {}, ""},
        ApplyCase{"IntelClearsNvidiaSelection", AssetGpuMode::Intel,
                  {{"__NV_PRIME_RENDER_OFFLOAD", "1"},
                   {"__GLX_VENDOR_LIBRARY_NAME", "nvidia"},
                   {"__EGL_VENDOR_LIBRARY_FILENAMES", "/x.json"},
                   {"__VK_LAYER_NV_optimus", "NVIDIA_only"},
                   {"WAYLAND_DISPLAY", "wayland-0"},
                   {"DISPLAY", ":3"}},
                  {{"__NV_PRIME_RENDER_OFFLOAD", std::nullopt},
                   {"__GLX_VENDOR_LIBRARY_NAME", std::nullopt},
                   {"__EGL_VENDOR_LIBRARY_FILENAMES", std::nullopt},
                   {"__VK_LAYER_NV_optimus", "non_NVIDIA_only"}},
                  kIntelLine},
        ApplyCase{"NvidiaOnX11WithVendorFile", AssetGpuMode::Nvidia, {{"DISPLAY", ":3"}}, Offload(), kNvidiaLine},
        ApplyCase{"NvidiaVendorFileThroughSymlink", AssetGpuMode::Nvidia, {{"DISPLAY", ":3"}}, Offload(), kNvidiaLine,
                  "link"},
        ApplyCase{"NvidiaWithoutVendorFileKeepsEglChoice", AssetGpuMode::Nvidia,
                  {{"__EGL_VENDOR_LIBRARY_FILENAMES", "/mine.json"}, {"__NV_PRIME_RENDER_OFFLOAD", "0"}},
                  Offload({}, false), kNvidiaLine, "none"},
        ApplyCase{"NvidiaVendorPathThatIsADirectory", AssetGpuMode::Nvidia, {}, Offload({}, false), kNvidiaLine,
                  "directory"},
        ApplyCase{"NvidiaOnWaylandMovesSdlToXWayland", AssetGpuMode::Nvidia, kWaylandWithX,
                  Offload({{"SDL_VIDEODRIVER", "x11"}}), kXWaylandLine + ":3.\n" + kNvidiaLine},
        ApplyCase{"NvidiaEmptySdlDriverCountsAsUnset", AssetGpuMode::Nvidia,
                  {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":3"}, {"SDL_VIDEODRIVER", ""}},
                  Offload({{"SDL_VIDEODRIVER", "x11"}}), kXWaylandLine + ":3.\n" + kNvidiaLine},
        ApplyCase{"NvidiaKeepsExplicitSdlDriver", AssetGpuMode::Nvidia,
                  {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":3"}, {"SDL_VIDEODRIVER", "wayland"},
                   {"TARVIK_XWAYLAND_DISPLAY", ":9"}},
                  Offload(), kNvidiaLine},
        ApplyCase{"NvidiaTakesXWaylandDisplayFromTarvikVariable", AssetGpuMode::Nvidia,
                  {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ""}, {"TARVIK_XWAYLAND_DISPLAY", ":7"}},
                  Offload({{"DISPLAY", ":7"}, {"SDL_VIDEODRIVER", "x11"}}), kXWaylandLine + ":7.\n" + kNvidiaLine},
        ApplyCase{"NvidiaKeepsExistingDisplay", AssetGpuMode::Nvidia,
                  {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":3"}, {"TARVIK_XWAYLAND_DISPLAY", ":7"}},
                  Offload({{"SDL_VIDEODRIVER", "x11"}}), kXWaylandLine + ":3.\n" + kNvidiaLine},
        ApplyCase{"NvidiaWithoutWaylandLeavesSdlAlone", AssetGpuMode::Nvidia, {{"TARVIK_XWAYLAND_DISPLAY", ":7"}},
                  Offload({{"DISPLAY", ":7"}}), kNvidiaLine},
        ApplyCase{"NvidiaOnWaylandWithoutXDisplay", AssetGpuMode::Nvidia, {{"WAYLAND_DISPLAY", "wayland-0"}}, Offload(),
                  kNvidiaLine}),
    [](const testing::TestParamInfo<ApplyCase>& Info) { return std::string(Info.param.Name); });

} // namespace
