// Outside bytes as the CD ripper's settings file: a load never throws or crashes, leaves
// every clamped field in range, and what it loaded saves and loads back unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ripper/audiocdripperwindow.h"
#include "services/app_paths.h"
#include "work_folder.h"

namespace {

void Require(bool Condition)
{
    if (!Condition)
        std::abort();
}

// Compares field by field, so a setting added to CDRipSettings is covered by the round trip only
// once it is listed here.
bool Same(const CDRipSettings& A, const CDRipSettings& B)
{
    return A.OutputDirectory == B.OutputDirectory && A.NamingTemplate == B.NamingTemplate && A.Codec == B.Codec &&
           A.OggQuality == B.OggQuality && A.Mp3BitrateKbps == B.Mp3BitrateKbps &&
           A.FlacCompressionLevel == B.FlacCompressionLevel && A.OverwriteMode == B.OverwriteMode &&
           A.MetadataLookupEnabled == B.MetadataLookupEnabled && A.EjectAfterRip == B.EjectAfterRip &&
           A.VerifyAfterRip == B.VerifyAfterRip && A.CddbEmail == B.CddbEmail &&
           A.LastSelectedDrive == B.LastSelectedDrive;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    // Runs once per process, on the first input and before any window exists, so the roots are
    // already set when the settings path is asked for.
    static const std::string Runtime = [] {
        const std::filesystem::path Root = FuzzWorkFolder("tarvik-fuzz-ripper-settings");
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Root.string(), "", (Root / "runtime").string());
        // Made by hand because skeleton creation is switched off above and fopen creates no
        // folders.
        std::filesystem::create_directories(Root / "runtime" / "state");
        return (Root / "runtime").string();
    }();
    AudioCDRipperWindow Window;
    const std::string Path = Window.SettingsPath().string();
    // Mode "wb" truncates, so nothing of the previous input's file or of its saved settings
    // remains.
    FILE* File = std::fopen(Path.c_str(), "wb");
    Require(File != nullptr);
    Require(Size == 0 || std::fwrite(Data, 1, Size, File) == Size);
    // Closing flushes the buffered bytes; the load below would otherwise risk reading an
    // incomplete file.
    std::fclose(File);

    Window.LoadSettings();
    // A reference, not a copy: the final comparison sees the settings as they stand after
    // SaveSettings.
    const CDRipSettings& S = Window.Settings;
    Require(static_cast<int>(S.Codec) >= 0 && static_cast<int>(S.Codec) <= 2);
    Require(S.OggQuality >= 0 && S.OggQuality <= 10);
    Require(S.FlacCompressionLevel >= 0 && S.FlacCompressionLevel <= 8);
    Require(static_cast<int>(S.OverwriteMode) >= 0 && static_cast<int>(S.OverwriteMode) <= 2);

    // The file keeps the selected tab where the loaded drive index was.
    Window.SelectedTab = S.LastSelectedDrive;
    Window.SaveSettings();
    // A second window has none of the first one's loaded values in memory, so a field lost in
    // saving shows up as a difference unless its value equals the default.
    AudioCDRipperWindow Again;
    Again.LoadSettings();
    Require(Same(Again.Settings, S));
    return 0;
}
