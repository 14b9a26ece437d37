/*
 * Runs the window around the ripper view: loads and saves the settings, sizes and places the view,
 * keeps the status bar current and ends the drive workers. Settings travel from the JSON file
 * through ApplySettingsKeys and then ClampSettings into the Settings member, and SaveSettings
 * writes the same keys back. Init loads them before it creates the view and scans the drives last.
 * Destroy and the destructor both go through StopAllWorkers, which may therefore run twice.
 */
#include "ripper/audiocdripperwindow.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "ripper/audiocdripperwindow_view.h"
#include "services/app_paths.h"
#include "services/json_file_utils.h"
#include "services/tool_runner.h"
#include "text/gltheme.h"
#include "ui/glwindow_text_fit.h"

namespace {

// File numbers are clamped into int before conversion: a huge or fractional value is never
// undefined behaviour.
int ClampToInt(const nlohmann::json& Value)
{
    // Unsigned goes first because is_number_integer() is true for unsigned values as well, and one
    // above the int64 range would change its value in the signed read below. For example,
    // 3000000000 becomes INT_MAX here.
    if (Value.is_number_unsigned())
        return Value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX
                                                                                 : static_cast<int>(Value.get<std::uint64_t>());
    if (Value.is_number_integer()) {
        const std::int64_t Number = Value.get<std::int64_t>();
        return Number > INT_MAX ? INT_MAX : Number < INT_MIN ? INT_MIN : static_cast<int>(Number);
    }
    // Fractions are cut toward zero, so 5.9 gives 5 and -0.5 gives 0. Both range checks must
    // precede the cast.
    const double Number = Value.get<double>();
    if (Number >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (Number <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(Number);
}

int Clamp(int Value, int Low, int High)
{
    return Value < Low ? Low : Value > High ? High : Value;
}

// Applies the file's keys in their order; false at the first key of the wrong type.
bool ApplySettingsKeys(const nlohmann::json& Root, CDRipSettings& S)
{
    // In all three readers a missing key counts as success and leaves the field as it was, which
    // is how defaults survive; only a present value of another type, null included, returns false.
    const auto Text = [&](const char* Key, auto&& Set) {
        const auto It = Root.find(Key);
        if (It == Root.end())
            return true;
        if (!It->is_string())
            return false;
        Set(It->template get<std::string>());
        return true;
    };
    const auto Number = [&](const char* Key, auto&& Set) {
        const auto It = Root.find(Key);
        if (It == Root.end())
            return true;
        if (!It->is_number())
            return false;
        Set(ClampToInt(*It));
        return true;
    };
    const auto Flag = [&](const char* Key, bool& Field) {
        const auto It = Root.find(Key);
        if (It == Root.end())
            return true;
        if (!It->is_boolean())
            return false;
        Field = It->get<bool>();
        return true;
    };
    // The && chain stops at the first false, and what was applied before it stays. With "codec"
    // given as a string, the directory and the template are taken over, while everything from
    // codec on keeps its former value. Codec and overwrite may hold any int until ClampSettings
    // has run.
    return Text("output_directory", [&](std::string V) { S.OutputDirectory = std::filesystem::path(V); }) &&
           Text("naming_template", [&](std::string V) { S.NamingTemplate = std::move(V); }) &&
           Number("codec", [&](int V) { S.Codec = static_cast<CDRipCodec>(V); }) &&
           Number("ogg_quality", [&](int V) { S.OggQuality = V; }) &&
           Number("mp3_bitrate", [&](int V) { S.Mp3BitrateKbps = V; }) &&
           Number("flac_compression", [&](int V) { S.FlacCompressionLevel = V; }) &&
           Number("overwrite", [&](int V) { S.OverwriteMode = static_cast<CDRipOverwriteMode>(V); }) &&
           Flag("metadata_lookup", S.MetadataLookupEnabled) && Flag("eject_after_rip", S.EjectAfterRip) &&
           Flag("verify_after_rip", S.VerifyAfterRip) &&
           Text("cddb_email", [&](std::string V) { S.CddbEmail = std::move(V); }) &&
           Number("last_selected_drive", [&](int V) { S.LastSelectedDrive = V; });
}

// Out-of-range values already in memory are corrected too, whatever the file held.
void ClampSettings(CDRipSettings& S)
{
    // The nearest bound is taken rather than a default: a codec of 7 becomes 2, and -1 becomes 0.
    S.Codec = static_cast<CDRipCodec>(Clamp(static_cast<int>(S.Codec), 0, 2));
    S.OggQuality = Clamp(S.OggQuality, 0, 10);
    S.FlacCompressionLevel = Clamp(S.FlacCompressionLevel, 0, 8);
    S.OverwriteMode = static_cast<CDRipOverwriteMode>(Clamp(static_cast<int>(S.OverwriteMode), 0, 2));
}

} // namespace

AudioCDRipperWindow::AudioCDRipperWindow() = default;

AudioCDRipperWindow::AudioCDRipperWindow(std::uint64_t ID) : GLWindow(ID) {}

AudioCDRipperWindow::~AudioCDRipperWindow()
{
    // Destroying a std::thread that is still joinable terminates the process, so the workers are
    // joined before Drives goes away, even if Destroy was never called.
    StopAllWorkers();
}

bool AudioCDRipperWindow::Init()
{
    if (!GLWindow::Init())
        return false;
    sTitleBarText = "Audio CD Ripper";
    bHasStatusBar = true;
    bInsetChildContentByBorder = false;
    if (pColor)
        *pColor = GLColor(kBack.R, kBack.G, kBack.B, 1.0f);
    if (pStatusBarTextColor)
        *pStatusBarTextColor = GLColor(kText.R, kText.G, kText.B, 1.0f);
    // The settings exist before the view draws them.
    LoadSettings();
    View = EmplaceChild<AudioCDRipperView>(kViewKey, kViewId, this);
    PlaceView();
    // Before the desktop places the window, which widens it to this size.
    UpdateMinimumSize();
    View->bHasFocus = true;
    RescanDrives();
    return true;
}

void AudioCDRipperWindow::Destroy()
{
    ClipboardRequest.Stop();
    // Saved before the joins below, which can block until the workers end.
    SaveSettings();
    StopAllWorkers();
    // From here on PlaceView and UpdateMinimumSize return early instead of using the child.
    View = nullptr;
    GLWindow::Destroy();
}

void AudioCDRipperWindow::Render(double DeltaX, double DeltaY)
{
    ApplyClipboardRequest();
    PlaceView();
    CheckRipCompletionNotifications();
    UpdateMinimumSize();
    const std::string Summary = ToolSummary();
    SetStatusBarText(Summary);
    // The ripper on the left, then the encoder; a narrow bar drops the lookup tool first, whole.
    FitStatusBarParts(GLWindowTextFit::SplitStatusParts(Summary), {1, 2});
    GLWindow::Render(DeltaX, DeltaY);
}

void AudioCDRipperWindow::UpdateMinimumSize()
{
    if (!View || !p || !p->pCoreSDL)
        return;
    double WidthPx = 0.0, HeightPx = 0.0;
    View->MinimumSizePx(WidthPx, HeightPx);
    // The title bar's height is NDC of the screen, drawn a border's width down (the view
    // starts below it); the status bar's height is pixels.
    const double ScreenH = std::max(p->pCoreSDL->Height, 1);
    // NDC covers the screen height with 2 units, hence the factor 0.5: a height of 0.1 on a 1080
    // pixel screen is 54 pixels.
    const double TitlePx =
        bHasTitleBar ? (GLTheme::GetUIScale() * TitleBarHeight + GetScaledBorderWidthNDCY()) * 0.5 * ScreenH : 0.0;
    // Rounded up so that the view never gets less than it asked for: 640.2 becomes 641.
    MinWidthPx = std::ceil(WidthPx);
    MinHeightPx = std::ceil(HeightPx + TitlePx + GetStatusBarHeightNDC() * 0.5 * ScreenH);
}

void AudioCDRipperWindow::PlaceView()
{
    if (!View)
        return;
    View->SX1 = 0.0;
    View->SY1 = 0.0;
    View->SX2 = 1.0;
    View->SY2 = 1.0;
}

std::filesystem::path AudioCDRipperWindow::SettingsPath() const
{
    return std::filesystem::path(AppPaths::RuntimeDir()) / "state" / "diduro_cd_ripper.json";
}

void AudioCDRipperWindow::LoadSettings()
{
    // Defaults come first, so a missing file, a failed parse or an absent key leaves them in
    // place.
    Settings.OutputDirectory = std::filesystem::path(AppPaths::RuntimeDir()) / "rips";
    Settings.MetadataLookupEnabled = true;

    std::ifstream File(SettingsPath(), std::ios::binary);
    if (File) {
        // One JSON value from the start of the file; whatever follows it is ignored.
        nlohmann::json Root;
        bool bParsed = true;
        try {
            File >> Root;
        } catch (const nlohmann::json::exception&) {
            bParsed = false;
        }
        // A file holding just a number or an array parses but has no keys to apply. The result is
        // ignored: a wrong type further down does not undo the keys already read.
        if (bParsed && Root.is_object())
            ApplySettingsKeys(Root, Settings);
    }
    ClampSettings(Settings);
}

void AudioCDRipperWindow::SaveSettings()
{
    // The key names must match those in ApplySettingsKeys; a name changed on one side only is
    // silently skipped on loading.
    nlohmann::json Root = nlohmann::json::object();
    Root["cddb_email"] = Settings.CddbEmail;
    // Enums are stored by number, so renumbering the enumerators changes what existing files mean.
    Root["codec"] = static_cast<int>(Settings.Codec);
    Root["eject_after_rip"] = Settings.EjectAfterRip;
    Root["flac_compression"] = Settings.FlacCompressionLevel;
    // Taken from the current tab, not from Settings.LastSelectedDrive, which loading fills.
    Root["last_selected_drive"] = SelectedTab;
    Root["metadata_lookup"] = Settings.MetadataLookupEnabled;
    Root["mp3_bitrate"] = Settings.Mp3BitrateKbps;
    Root["naming_template"] = Settings.NamingTemplate;
    Root["ogg_quality"] = Settings.OggQuality;
    Root["output_directory"] = Settings.OutputDirectory.string();
    Root["overwrite"] = static_cast<int>(Settings.OverwriteMode);
    Root["verify_after_rip"] = Settings.VerifyAfterRip;
    // Never a half-written file; the settings stay in memory when the write fails.
    tarvik_io::WriteJsonAtomically(SettingsPath().string(), Root);
}

void AudioCDRipperWindow::StopAllWorkers()
{
    for (const std::unique_ptr<CDRipDriveState>& State : Drives) {
        // Set before the join, so the request is already visible while this thread waits. The
        // joinable() test covers drives without a worker and a second call, where join() would
        // throw.
        State->CancelRequested = true;
        if (State->Worker.joinable())
            State->Worker.join();
    }
}

std::string AudioCDRipperWindow::ToolSummary() const
{
    const auto Found = [](const char* Name) {
        const std::string Path = FindTool(std::string(Name));
        return Path.empty() ? std::string("missing") : Path;
    };
    // Render splits this text and picks parts by index, so the order of the tools matters there.
    return "cdparanoia: " + Found("cdparanoia") + " | ffmpeg: " + Found("ffmpeg") + " | curl/CDDB: " + Found("curl");
}
